// Copied beside an installed program and run there: prints the data folder the
// program would use and fails unless its default tag list and help pages load
// from that folder.
#include "HelpPages.h"
#include "HelperFile.h"
#include "QtHost.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    quillon::QtHost host(QCoreApplication::arguments());
    const QString folder = host.programFolder();
    QTextStream out(stdout);
    QTextStream err(stderr);
    out << folder << Qt::endl;

    quillon::TagList tags;
    quillon::HelperFile helper(host.userDataFolder(), folder);
    if (!helper.load(tags)) {
        err << helper.loadFailureMessage() << Qt::endl;
        return 1;
    }
    if (tags.count() == 0) {
        err << "the default tag list is empty" << Qt::endl;
        return 1;
    }
    for (const QString &tail : {QStringLiteral("/Help/about.htm"), QStringLiteral("/Help/html.htm")}) {
        const QString page = quillon::helpPagePath(folder, tail);
        if (!QFileInfo(page).isFile()) {
            err << "no help page " << page << Qt::endl;
            return 1;
        }
    }
    return 0;
}
