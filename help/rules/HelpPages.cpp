#include "HelpPages.h"

#include <QDir>
#include <QFileInfo>

namespace quillon {

namespace {

// The entry of folder whose name equals name without regard to letter case;
// name itself when it exists as written or when nothing matches.
QString matchingEntry(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    if (dir.exists(name))
        return name;
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return name;
}

} // namespace

QString helpPagePath(const QString &programFolder, const QString &tail)
{
    QString path = QDir::cleanPath(programFolder);
    const QStringList parts = tail.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QString entry = matchingEntry(path, part);
        path = path.endsWith(QLatin1Char('/')) ? path + entry : path + QLatin1Char('/') + entry;
    }
    return path;
}

} // namespace quillon
