#include "Form1.h"
#include "PlacedControl.h"
#include "QtHost.h"
#include "SessionSignals.h"
#include "SourceEdit.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>

#include <cstdio>

namespace {

void say(const char *line)
{
    fputs(line, stdout);
    fflush(stdout);
}

// For measuring the start from outside: says on standard output once the
// source box has painted its first screen, and once the whole page is in it.
class FirstScreenReport : public QObject {
public:
    explicit FirstScreenReport(quillon::SourceEdit *box) : QObject(box), m_box(box)
    {
        box->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Said after the paint event has been handled, not before it.
            QTimer::singleShot(0, this, [this] {
                say("first screen\n");
                if (m_box->isFilling())
                    connect(
                        m_box, &quillon::SourceEdit::pageFilled, this, [] { say("whole page\n"); },
                        Qt::SingleShotConnection);
                else
                    say("whole page\n");
            });
        }
        return false;
    }

private:
    quillon::SourceEdit *m_box;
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
        new FirstScreenReport(qobject_cast<quillon::SourceEdit *>(window.Text1));
    return app.exec();
}
