#include "Paths.h"

namespace quillon {

void Split(QString &path, QString &folder, QString &name)
{
    if (path.startsWith(QLatin1Char('"')))
        path = path.size() >= 2 ? path.mid(1, path.size() - 2) : QString();
    folder.clear();
    name.clear();
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return;
    folder = path.left(slash);
    name = path.mid(slash + 1, 1000);
}

QString corrcpath(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder;
}

QString previewFilePath(const QString &currentFolder)
{
    return currentFolder + QStringLiteral("/tmp.htm");
}

} // namespace quillon
