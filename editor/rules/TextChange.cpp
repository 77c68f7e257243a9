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

} // namespace quillon
