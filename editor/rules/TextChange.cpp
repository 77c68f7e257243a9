/*
 * Tracks positions through one edit and finds the single edit separating two strings, counting
 * UTF-16 code units.
 */
#include "TextChange.h"

#include <algorithm>

namespace quillon {

int positionAfter(int position, const TextChange &change)
{
    if (position < change.from)
        return position;
    if (position >= change.from + change.removed)
        return position + change.added - change.removed;
    return std::min(position, change.from + change.added);
}

TextChange changeBetween(QStringView before, QStringView after)
{
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype head = 0;
    while (head < shorter && before[head] == after[head])
        ++head;
    qsizetype tail = 0;
    // Bounding tail by shorter minus head keeps the common start and end from overlapping: "aa" to
    // "aaa" gives head 2 and tail 0, so the change is {2, 0, 1}.
    while (tail < shorter - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    // Stepping back keeps a surrogate pair whole when only its low half differs.
    if (head > 0 && before[head - 1].isHighSurrogate())
        --head;
    if (tail > 0 && before[before.size() - tail].isLowSurrogate())
        --tail;
    return {int(head), int(before.size() - head - tail), int(after.size() - head - tail)};
}

} // namespace quillon
