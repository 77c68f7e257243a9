#pragma once

#include "Host.h"

#include <QWidget>

class QLabel;
class QWebEngineView;

namespace quillon {

// The help window "О программе": the program's own help pages in a web view,
// five page buttons, the version line and "ОК". Its close box only hides it
// (a closed QWidget is not destroyed), so the version line written at start-up
// survives; the window keeps its page while hidden.
class Form2 : public QWidget {
    Q_OBJECT
public:
    explicit Form2(Host &host, QWidget *parent = nullptr);

    // Points the view at the program folder + tail ("/Help/History.htm"),
    // the file name matched without regard to letter case.
    void showPage(const QString &tail);
    // "Вызов справки" and "Справка по HTML": the page, then the window shown
    // (not modal) and brought to the front.
    void openPage(const QString &tail);

    QLabel *Label5; // the version line, written by the main window at start-up
    QWebEngineView *WebBrowser1;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void addPageButton(const char *name, const QString &caption, QRect geometry, const QString &tail);

    Host &m_host;
    bool m_placed = false;
};

} // namespace quillon
