#include "Form1.h"
#include "PageMapBuilder.h"
#include "PlacedControl.h"
#include "PreviewSync.h"
#include "QtHost.h"
#include "SessionSignals.h"
#include "SourceEdit.h"
#include "WebViewDrawing.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>

#include <array>
#include <cstdio>

namespace {

void say(const char *line)
{
    fputs(line, stdout);
    fflush(stdout);
}

// For measuring the start from outside: says on standard output once the
// source box has painted its first screen, once the whole page is in it, and
// once the page map of the whole page is made.
class FirstScreenReport : public QObject {
public:
    FirstScreenReport(quillon::SourceEdit *box, quillon::PageMapBuilder &builder)
        : QObject(box), m_box(box), m_builder(builder)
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
                    connect(m_box, &quillon::SourceEdit::pageFilled, this, &FirstScreenReport::wholePage,
                            Qt::SingleShotConnection);
                else
                    wholePage();
            });
        }
        return false;
    }

private:
    void wholePage()
    {
        say("whole page\n");
        // The map is made once the whole page is in the box.
        if (m_builder.current())
            say("page map\n");
        else
            connect(
                &m_builder, &quillon::PageMapBuilder::built, this, [] { say("page map\n"); }, Qt::SingleShotConnection);
    }

    quillon::SourceEdit *m_box;
    quillon::PageMapBuilder &m_builder;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    quillon::chooseWebViewDrawing();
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

    // Qt's own texts (standard buttons, file dialogs, the preview's menu) in Russian.
    std::array<QTranslator, 2> qtTexts;
    const std::array<QString, 2> qtTextFiles = {QStringLiteral("qtbase"), QStringLiteral("qtwebengine")};
    for (size_t i = 0; i < qtTexts.size(); ++i) {
        if (qtTexts[i].load(QLocale(QLocale::Russian), qtTextFiles[i], QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QApplication::installTranslator(&qtTexts[i]);
    }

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
        new FirstScreenReport(qobject_cast<quillon::SourceEdit *>(window.Text1), window.previewSync()->builder());
    return app.exec();
}
