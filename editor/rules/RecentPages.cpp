/*
 * Holds the recent pages in memory and converts them to and from the ten settings values; add
 * normalizes paths, while read takes them as stored.
 */
#include "RecentPages.h"

#include <QDir>
#include <QFileInfo>

namespace quillon {

QString RecentPages::key(int i)
{
    // Keys count from 1: place 0 is "recent1".
    return QStringLiteral("recent%1").arg(i + 1);
}

void RecentPages::read(const QStringList &stored)
{
    m_paths.clear();
    for (const QString &path : stored) {
        // Later repeats are dropped and the limit is kept, so the first ten distinct non-empty
        // values win.
        if (!path.isEmpty() && !m_paths.contains(path) && m_paths.size() < kLimit)
            m_paths.append(path);
    }
}

QStringList RecentPages::stored() const
{
    QStringList values = m_paths;
    while (values.size() < kLimit)
        values.append(QString());
    return values;
}

void RecentPages::add(const QString &path)
{
    // The cleaned absolute form makes one page reached by different relative paths a single entry.
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    m_paths.removeAll(clean);
    m_paths.prepend(clean);
    while (m_paths.size() > kLimit)
        m_paths.removeLast();
}

QString RecentPages::caption(int i, const QString &path)
{
    QString shown = path;
    // Doubling "&" keeps the menu from taking a character of the path as an access key.
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return QStringLiteral("%1. %2").arg(i + 1).arg(shown);
}

bool RecentPages::isAvailable(const QString &path)
{
    return QFileInfo(path).isFile();
}

} // namespace quillon
