/*
 * Path helpers that treat only "/" as a separator. Split("/a/b.htm") gives folder "/a" and name
 * "b.htm", and "/x" gives folder "" and name "x".
 */
#include "Paths.h"

namespace quillon {

void Split(QString &path, QString &folder, QString &name)
{
    // The first and last characters are dropped whatever the last one is; a lone quote leaves an
    // empty path.
    if (path.startsWith(QLatin1Char('"')))
        path = path.size() >= 2 ? path.mid(1, path.size() - 2) : QString();
    folder.clear();
    name.clear();
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return;
    folder = path.left(slash);
    // The length argument caps the name at 1000 characters.
    name = path.mid(slash + 1, 1000);
}

QString corrcpath(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder;
}

QString withPageExtension(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QStringView name = QStringView(path).mid(slash + 1);
    if (name.isEmpty() || name.endsWith(QLatin1Char('.')))
        return name.isEmpty() ? path : path + QStringLiteral("htm");
    // A dot at the start names a hidden file, not an extension.
    return name.lastIndexOf(QLatin1Char('.')) > 0 ? path : path + QStringLiteral(".htm");
}

QString previewFilePath(const QString &currentFolder)
{
    return currentFolder + QStringLiteral("/tmp.htm");
}

} // namespace quillon
