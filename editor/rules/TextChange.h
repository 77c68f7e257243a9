#pragma once

#include <QStringView>

namespace quillon {

// One change of the source box's text as its document reports it: at from,
// removed characters gave way to added others.
struct TextChange {
    int from = 0;
    int removed = 0;
    int added = 0;
};

// Where a position of the text stands after the change, as a cursor kept in
// the document would: before the change it stays; after the stretch taken away
// it moves by the difference; inside that stretch it stays as far as the new
// text reaches (a change of colours reports the same stretch taken away and put
// back), else it goes to the new text's end.
int positionAfter(int position, const TextChange &change);

// The one change that turns before into after: all between their common
// start and their common end, a character of two code units taken whole.
TextChange changeBetween(QStringView before, QStringView after);

} // namespace quillon
