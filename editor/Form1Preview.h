#pragma once

#include <QWebEnginePage>

namespace quillon {

// The preview's page: it tells the main window about link clicks instead of
// deciding them itself, and never lets the preview browse the web.
class PreviewPage : public QWebEnginePage {
    Q_OBJECT

public:
    explicit PreviewPage(QObject *parent = nullptr);

signals:
    // A link clicked in the main frame, to another document. The preview has
    // not moved; the main window decides.
    void linkClicked(const QUrl &address);
    // A page asked for a new window: the address goes to the user's browser.
    void windowRequested(const QUrl &address);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
};

} // namespace quillon
