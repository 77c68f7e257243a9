#pragma once

#include <QString>

namespace quillon {

// The number a size box begins with, rounded down: leading blanks skipped, an
// optional sign, decimal digits and an optional fraction after "."; the reading
// stops at the first other character, and a text not beginning with a number
// reads as 0. Values beyond the range of int are held at its ends.
int leadingWholeNumber(const QString &text);

// An optionally signed decimal number with an optional fraction after ".",
// nothing else around it.
bool isNumber(const QString &text);

// The most cells a table may have; a row without cells counts as one, since its
// lines take room too. A larger table would exhaust memory.
inline constexpr qint64 kMaxTableCells = 1000000;
bool tableTooLarge(int rows, int cellsPerRow);

// The contents of the table dialog's boxes: sizes already read, the attribute
// texts exactly as typed (an empty text leaves its attribute out).
struct TableOptions {
    int rows = 0;
    int cellsPerRow = 0;
    QString cellColour;
    QString tableColour;
    QString spacing;
    QString border;
};

// The table skeleton, every line ended by CR LF; each cell holds its number
// within the row, a hyphen and the row's number.
QString tableText(const TableOptions &options);

} // namespace quillon
