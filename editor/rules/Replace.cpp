#include "Replace.h"

#include <QStringMatcher>

namespace quillon {

// Built piece by piece into a fresh string: QString::replace moves the tail of
// the text once per batch of matches, which grows with the square of the page.
QString replaceAll(const QString &text, const QString &find, const QString &with)
{
    if (find.isEmpty())
        return text;
    const QStringMatcher matcher(find, Qt::CaseSensitive);
    qsizetype at = matcher.indexIn(text, 0);
    if (at < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    const QStringView source(text);
    while (at >= 0) {
        out.append(source.mid(from, at - from));
        out.append(with);
        from = at + find.size();
        at = matcher.indexIn(source, from);
    }
    out.append(source.mid(from));
    return out;
}

std::optional<QString> replacedText(const QString &text, const QString &find, const QString &with)
{
    if (find.isEmpty() || with.isEmpty())
        return std::nullopt;
    return replaceAll(text, find, with);
}

} // namespace quillon
