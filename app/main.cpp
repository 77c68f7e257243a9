#include "Form1.h"
#include "PlacedControl.h"
#include "QtHost.h"
#include "SessionSignals.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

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
    return app.exec();
}
