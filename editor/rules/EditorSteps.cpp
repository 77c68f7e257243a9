/*
 * Moves the source font size and the preview zoom one step at a time, and reads the answer to "go
 * to line" as a 0-based line or a Russian reason for refusing it.
 */
#include "EditorSteps.h"

#include <QtGlobal>

#include <iterator>

namespace quillon {

namespace {

const double kZoomFactors[] = {kSmallestZoom, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, kLargestZoom};

} // namespace

int nextFontPoints(int current, int direction, int initial)
{
    if (direction == 0)
        return initial;
    // Each step is one point, clamped to 6..48; going up from 48 stays at 48.
    return qBound(kSmallestFontPoints, current + (direction > 0 ? 1 : -1), kLargestFontPoints);
}

double nextZoomFactor(double current, int direction)
{
    if (direction == 0)
        return 1.0;
    // A stored factor between two steps goes to the neighbouring step.
    if (direction > 0) {
        for (double f : kZoomFactors) {
            // The 0.001 margin treats a factor within rounding of a step as that step: going up
            // from 1.0 gives 1.1, and from 1.05 it gives 1.1 while going down gives 1.0.
            if (f > current + 0.001)
                return f;
        }
        return kZoomFactors[std::size(kZoomFactors) - 1];
    }
    for (auto it = std::rbegin(kZoomFactors); it != std::rend(kZoomFactors); ++it) {
        if (*it < current - 0.001)
            return *it;
    }
    return kZoomFactors[0];
}

LineAnswer readLineNumber(const QString &answer, int lineCount)
{
    const QString trimmed = answer.trimmed();
    bool ok = false;
    const qlonglong number = trimmed.toLongLong(&ok);
    // Anything other than an optionally signed integer, such as "3.5" or "", is refused with the
    // valid range.
    if (!ok)
        return {-1, QStringLiteral("«%1» — не номер строки. Введите целое число от 1 до %2.")
                        .arg(trimmed, QString::number(lineCount))};
    if (number < 1 || number > lineCount)
        return {-1, QStringLiteral("Строки %1 нет: в странице строк от 1 до %2.").arg(number).arg(lineCount)};
    return {int(number - 1), QString()};
}

} // namespace quillon
