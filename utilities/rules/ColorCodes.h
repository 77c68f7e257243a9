#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace quillon {

// A colour as the picker keeps it: red in the lowest byte, then green, then
// blue, top byte 0 (0x00BBGGRR).
using ColorValue = quint32;

int redOf(ColorValue color);
int greenOf(ColorValue color);
int blueOf(ColorValue color);

// Channels above 255 count as 255, below 0 as 0.
ColorValue colorFromChannels(int red, int green, int blue);

ColorValue colorFromQColor(const QColor &color);
QColor toQColor(ColorValue color);

// " r, g, b": every number preceded by one blank, no other blanks.
QString decimalCode(ColorValue color);
// "RRGGBB": upper-case hexadecimal pairs, no prefix.
QString webCode(ColorValue color);

// Reads a code typed by the user: six hexadecimal digits in either case, or
// three decimal whole numbers (0 to 32767, blanks around each allowed)
// separated by exactly two commas. Nothing when the text is neither.
std::optional<ColorValue> readColorCode(const QString &typed);

} // namespace quillon
