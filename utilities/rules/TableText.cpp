/*
 * Reads the numeric size boxes of the table dialog, caps the table's cell count, and writes the
 * HTML table skeleton. leadingWholeNumber and isNumber parse the box texts, tableTooLarge guards
 * the size, and tableText builds the markup from the resulting TableOptions.
 */
#include "TableText.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillon {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

int leadingWholeNumber(const QString &text)
{
    qsizetype i = 0;
    // Only spaces and tabs count as leading blanks.
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    // Digits are accumulated in a double, so a long digit run cannot overflow before the clamp.
    // For example, "  -12.7abc" reads 12.7, stops at "a", and floors -12.7 to -13; rounding goes
    // down rather than towards zero.
    double value = 0;
    for (; i < text.size() && isAsciiDigit(text[i]); ++i)
        value = value * 10 + text[i].digitValue();
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        double scale = 0.1;
        for (++i; i < text.size() && isAsciiDigit(text[i]); ++i, scale /= 10)
            value += scale * text[i].digitValue();
    }
    const double rounded = std::floor(negative ? -value : value);
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    // Clamping before the cast keeps out-of-range values defined. For example, "99999999999" gives
    // 2147483647.
    return static_cast<int>(std::clamp(rounded, lowest, highest));
}

bool isNumber(const QString &text)
{
    // \A and \z anchor the whole text, so blanks, "1." and ".5" are all rejected. The expression
    // is compiled once and kept in a static.
    static const QRegularExpression number(QStringLiteral("\\A[+-]?[0-9]+(\\.[0-9]+)?\\z"));
    return number.match(text).hasMatch();
}

bool tableTooLarge(int rows, int cellsPerRow)
{
    if (rows <= 0)
        return false;
    // The product is taken in qint64, so large counts cannot overflow int. For example, 1000 rows
    // of 1001 cells make 1,001,000, which is too large. Zero or negative rows are never too large.
    return qint64(rows) * std::max(cellsPerRow, 1) > kMaxTableCells;
}

QString tableText(const TableOptions &options)
{
    const QString crlf = QStringLiteral("\r\n");
    QString text = QStringLiteral("<table");
    // Attribute values are written without quotes, exactly as typed.
    if (!options.tableColour.isEmpty())
        text += QStringLiteral(" bgcolor=") + options.tableColour;
    if (!options.spacing.isEmpty())
        text += QStringLiteral(" cellspacing=") + options.spacing;
    if (!options.border.isEmpty())
        text += QStringLiteral(" border=") + options.border;
    text += QLatin1Char('>') + crlf;

    QString cellStart = QStringLiteral("        <td");
    if (!options.cellColour.isEmpty())
        cellStart += QStringLiteral(" bgcolor=") + options.cellColour;
    cellStart += QLatin1Char('>');
    const QString cellEnd = QStringLiteral("</td>") + crlf;
    const QString rowStart = QStringLiteral("    <tr>") + crlf;
    const QString rowEnd = QStringLiteral("    </tr>") + crlf;

    // With rows at 0 or below, only the opening and closing table lines are written. For example,
    // cell 3 of row 2 reads "        <td>3-2</td>" plus CR LF.
    for (int row = 1; row <= options.rows; ++row) {
        text += rowStart;
        const QString rowNumber = QString::number(row);
        for (int cell = 1; cell <= options.cellsPerRow; ++cell) {
            text += cellStart;
            text += QString::number(cell);
            text += QLatin1Char('-');
            text += rowNumber;
            text += cellEnd;
        }
        text += rowEnd;
    }
    text += QStringLiteral("</table>") + crlf;
    return text;
}

} // namespace quillon
