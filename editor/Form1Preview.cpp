#include "editor/Form1Preview.h"

#include <QWebEngineSettings>

namespace quillon {

namespace {

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme != QLatin1String("file") && scheme != QLatin1String("about")
           && scheme != QLatin1String("data") && scheme != QLatin1String("blob");
}

// Catches the address of a window a page tried to open, then goes away.
class WindowCatcher : public QWebEnginePage {
public:
    WindowCatcher(PreviewPage *owner) : QWebEnginePage(owner), m_owner(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        emit m_owner->windowRequested(url);
        deleteLater();
        return false;
    }

private:
    PreviewPage *m_owner;
};

} // namespace

PreviewPage::PreviewPage(QObject *parent) : QWebEnginePage(parent)
{
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
}

bool PreviewPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (!isMainFrame)
        return true;
    const bool samePage = url.adjusted(QUrl::RemoveFragment) == this->url().adjusted(QUrl::RemoveFragment);
    if (type == NavigationTypeLinkClicked && !samePage) {
        emit linkClicked(url);
        return false;
    }
    // The editor's own navigations and reloads are local; anything else that
    // would take the preview onto the web stays out.
    return !isWebAddress(url);
}

QWebEnginePage *PreviewPage::createWindow(WebWindowType)
{
    return new WindowCatcher(this);
}

} // namespace quillon
