#pragma once

#include <QString>

namespace quillon {

// The source box's font sizes in points, one step at a time; direction 0 goes
// back to the size the box started with.
constexpr int kSmallestFontPoints = 6;
constexpr int kLargestFontPoints = 48;
int nextFontPoints(int current, int direction, int initial);

// The preview's zoom factors, a step at a time through the usual ladder
// (50 % … 300 %); direction 0 goes back to 100 %.
constexpr double kSmallestZoom = 0.5;
constexpr double kLargestZoom = 3.0;
double nextZoomFactor(double current, int direction);

// The answer to "go to line": the line's 0-based number, or a Russian reason.
struct LineAnswer {
    int line = -1;
    QString error;
};
LineAnswer readLineNumber(const QString &answer, int lineCount);

} // namespace quillon
