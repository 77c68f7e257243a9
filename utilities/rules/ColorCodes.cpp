/*
 * Packs and unpacks ColorValue, which keeps red in the low byte, green in the next and blue in the
 * third. Converts it to QColor and to the two text forms the colour dialog shows: a decimal triple
 * and an upper-case six-digit hex code. readColorCode parses either form back, clamping each
 * channel into 0..255.
 */
#include "ColorCodes.h"

#include <QStringList>

#include <algorithm>

namespace quillon {

namespace {

// Decimal parts above this are rejected rather than clamped, so long digit strings cannot overflow
// value.
constexpr int kLargestDecimalPart = 32767;

int boundedChannel(int channel)
{
    return qBound(0, channel, 255);
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// A whole decimal number from 0 to kLargestDecimalPart with blanks around it.
std::optional<int> readDecimalPart(const QString &part)
{
    const QString digits = part.trimmed();
    if (digits.isEmpty())
        return std::nullopt;
    int value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // The check after each digit stops the growth: at most 32767*10+9 is computed before a
        // part is rejected.
        value = value * 10 + (c.unicode() - u'0');
        if (value > kLargestDecimalPart)
            return std::nullopt;
    }
    return value;
}

} // namespace

int redOf(ColorValue color)
{
    return color & 0xFF;
}

int greenOf(ColorValue color)
{
    return (color >> 8) & 0xFF;
}

int blueOf(ColorValue color)
{
    return (color >> 16) & 0xFF;
}

ColorValue colorFromChannels(int red, int green, int blue)
{
    // Channels are clamped first, so colorFromChannels(300, -1, 16) gives red 255, green 0 and
    // blue 16.
    return ColorValue(boundedChannel(red)) | ColorValue(boundedChannel(green)) << 8
           | ColorValue(boundedChannel(blue)) << 16;
}

ColorValue colorFromQColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return colorFromChannels(rgb.red(), rgb.green(), rgb.blue());
}

QColor toQColor(ColorValue color)
{
    return QColor(redOf(color), greenOf(color), blueOf(color));
}

QString decimalCode(ColorValue color)
{
    // The leading blank and the comma-blank separators are part of the shown code, as in " 255, 0,
    // 16"; readColorCode accepts this text back because it trims each part.
    return QStringLiteral(" %1, %2, %3").arg(redOf(color)).arg(greenOf(color)).arg(blueOf(color));
}

QString webCode(ColorValue color)
{
    // Each channel becomes two zero-padded hex digits and the result is upper-cased: red 255,
    // green 0, blue 16 gives FF0010.
    return QStringLiteral("%1%2%3")
        .arg(redOf(color), 2, 16, QLatin1Char('0'))
        .arg(greenOf(color), 2, 16, QLatin1Char('0'))
        .arg(blueOf(color), 2, 16, QLatin1Char('0'))
        .toUpper();
}

std::optional<ColorValue> readColorCode(const QString &typed)
{
    // The digits are checked as typed: upper-casing first would turn a
    // character such as the ligature "ﬀ" into two hexadecimal digits.
    if (typed.size() == 6 && std::all_of(typed.begin(), typed.end(), isHexDigit)) {
        return colorFromChannels(typed.mid(0, 2).toInt(nullptr, 16), typed.mid(2, 2).toInt(nullptr, 16),
                                 typed.mid(4, 2).toInt(nullptr, 16));
    }
    // Text that is not six hex digits must be exactly three comma-separated decimals; values up to
    // 32767 parse and are then clamped to 255.
    const QStringList parts = typed.split(u',');
    if (parts.size() != 3)
        return std::nullopt;
    const std::optional<int> red = readDecimalPart(parts[0]);
    const std::optional<int> green = readDecimalPart(parts[1]);
    const std::optional<int> blue = readDecimalPart(parts[2]);
    if (!red || !green || !blue)
        return std::nullopt;
    return colorFromChannels(*red, *green, *blue);
}

} // namespace quillon
