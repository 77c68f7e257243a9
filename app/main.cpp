#include "Form1.h"
#include "PlacedControl.h"
#include "QtHost.h"
#include "SessionSignals.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTranslator>

#include <cstdio>

namespace {

// For measuring the start from outside: says on standard output once the
// source box has painted its first screen.
class FirstScreenReport : public QObject {
public:
    explicit FirstScreenReport(QWidget *box) : QObject(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Said after the paint event has been handled, not before it.
            QTimer::singleShot(0, [] {
                fputs("first screen\n", stdout);
                fflush(stdout);
            });
        }
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillon"));
    // Ties the windows to the menu entry, so the desktop shows its name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("quillon"));
    QIcon icon;
    for (const QFileInfo &size : QDir(QStringLiteral(":/icons")).entryInfoList(QDir::Files))
        icon.addFile(size.filePath());
    QApplication::setWindowIcon(icon);
    // The windows are measured for a small, narrow dialog face at 96 dpi; this
    // size and width let every caption fit its box.
    QApplication::setFont(quillon::dialogFace(QApplication::font()));

    // Qt's own texts (standard buttons, file dialogs) in Russian.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    quillon::QtHost host(QApplication::arguments());
    quillon::Form1 window(host);
    QObject::connect(&window, &quillon::Form1::ended, &app, &QApplication::quit, Qt::QueuedConnection);
    // The end of the desktop session must not cost the last seconds of typing.
    quillon::SessionSignals sessionEnd;
    QObject::connect(&sessionEnd, &quillon::SessionSignals::received, &window, &quillon::Form1::endAtSessionEnd);
    if (!window.startUp())
        return 0;
    window.show();
    if (qEnvironmentVariableIsSet("QUILLON_REPORT_FIRST_SCREEN"))
        new FirstScreenReport(window.Text1->viewport());
    return app.exec();
}
