/*
 * Finds where the replace command would change the text, without changing it.
 */
#include "Replace.h"

#include <QStringMatcher>

namespace quillon {

std::optional<Replacement> replacementFor(const QString &text, const QString &find, const QString &with)
{
    if (find.isEmpty() || with.isEmpty())
        return std::nullopt;
    Replacement replacement{{}, find.size(), with};
    const QStringMatcher matcher(find, Qt::CaseSensitive);
    // The search resumes past each match, so looking for "aa" in "aaaa" gives 0 and 2, never
    // overlapping.
    for (qsizetype at = matcher.indexIn(text, 0); at >= 0; at = matcher.indexIn(text, at + find.size()))
        replacement.at.append(at);
    return replacement;
}

} // namespace quillon
