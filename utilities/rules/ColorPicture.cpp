/*
 * Builds once, and then serves, the picture shown in the colour field. Its top 77 rows are a 7 by
 * 18 grid of 11-pixel swatches taken from fixed web codes. The rows below hold a hue gradient
 * across the columns: tints towards white come first, then a pure band, then shades towards black.
 * colorPicture caches the image in a function-local static, and pictureColorAt converts one of its
 * pixels into a ColorValue. isPickable, buttonState and pickTarget decide whether a pointer event
 * sets a colour, and which one.
 */
#include "ColorPicture.h"

#include <array>

namespace quillon {

namespace {

constexpr int kSwatchSize = 11;
constexpr int kSwatchColumns = 18;
constexpr int kSwatchRows = 7;
// The gradient starts right under the swatch grid, at row 7 * 11 = 77. The grid is 18 * 11 = 198
// pixels wide, so the last 4 columns of those rows keep the black fill.
constexpr int kGradientTop = kSwatchRows * kSwatchSize;
// Rows 77 to 104 are 14 tint bands of 2 rows each. Rows 105 to 108 hold the pure colour. Rows 109
// to 134 are 13 shade bands.
constexpr int kPureTop = 105;
constexpr int kShadeTop = 109;
constexpr int kBandHeight = 2;
constexpr int kBandSteps = 15;

using SwatchRow = std::array<const char *, kSwatchColumns>;

constexpr std::array<SwatchRow, kSwatchRows> kSwatches = {{
    {"FF0000", "FFFF00", "00FF00", "00FFFF", "0000FF", "FF00FF", "FFFFFF", "EDEDED", "E5E5E5", "DCDCDC", "D2D2D2",
     "C9C9C9", "BFBFBF", "B5B5B5", "AAAAAA", "A0A0A0", "CDAA72", "986C34"},
    {"E60013", "FFF000", "009945", "00A0E9", "1B2188", "E4007E", "959595", "898989", "7C7C7C", "6F6F6F", "626262",
     "535353", "434343", "323232", "1B1B1B", "000000", "B38851", "80511A"},
    {"F39B75", "F6B380", "F9CD89", "FFF79A", "CCE199", "ACD599", "8AC897", "84CCC9", "7FCDF2", "89ACD9", "8E97CB",
     "9283BC", "AC88BC", "C590BF", "F19FC2", "F29C9E", "CFBEA3", "6A3908"},
    {"EC6940", "F29049", "F7B451", "FFF45C", "B3D466", "81C269", "36B16C", "15B5B3", "00B6EE", "4889C9", "566EB3",
     "5F519F", "8957A1", "AF5DA1", "EB67A1", "EA6977", "A4937B", "000000"},
    {"E60013", "EC5F00", "F49800", "FFF000", "91C31D", "22AB37", "009945", "009D95", "00A0E9", "0069B7", "00469C",
     "1B2188", "611986", "940583", "E4007E", "E50050", "7F6B59", "000000"},
    {"A40002", "A64300", "AC6B00", "B7AB00", "658C0C", "0C7D26", "007132", "00736D", "0075A9", "004A85", "002E72",
     "130A63", "450062", "69005F", "A4005B", "A30037", "5B483D", "000000"},
    {"7D0000", "7F2E00", "844E00", "8C8100", "486B00", "005E16", "005620", "005852", "005A83", "003467", "001C58",
     "03004C", "31004A", "500047", "7E0043", "7E0023", "362F2C", "000000"},
}};

// The hue run: fixed columns with their pure colours (as web codes, 0xRRGGBB);
// the columns between two fixed points change linearly.
struct HuePoint {
    int column;
    QRgb rgb;
};

// Consecutive points never share a column, so no segment has zero steps and between never divides
// by zero.
constexpr std::array<HuePoint, 10> kHueRun = {{
    {0, 0xFF0700},
    {33, 0xFFFF00},
    {66, 0x00FF00},
    {67, 0x00FF00},
    {100, 0x00FFF9},
    {101, 0x00F9FF},
    {134, 0x0000FF},
    {135, 0x0000FF},
    {168, 0xFF00FF},
    {201, 0xFF0007},
}};

int between(int from, int to, int step, int steps)
{
    // Rounds to the nearest integer. For example, going from 255 to 0 at step 17 of 33 gives 255 -
    // 131.36 = 123.64, which becomes 124.
    return qRound(from + double(to - from) * step / steps);
}

QRgb pureColor(int column)
{
    for (std::size_t i = 1; i < kHueRun.size(); ++i) {
        const HuePoint &from = kHueRun[i - 1];
        const HuePoint &to = kHueRun[i];
        // Segments are searched in order and the first one whose end is not before the column is
        // used. Column 66 therefore ends the 33 to 66 segment, and column 67 lies in the 66 to 67
        // segment. Column 50 gives qRgb(124, 255, 0).
        if (column > to.column)
            continue;
        const int step = column - from.column;
        const int steps = to.column - from.column;
        return qRgb(between(qRed(from.rgb), qRed(to.rgb), step, steps),
                    between(qGreen(from.rgb), qGreen(to.rgb), step, steps),
                    between(qBlue(from.rgb), qBlue(to.rgb), step, steps));
    }
    // Reached only for columns beyond 201, which the 202-wide picture never asks for.
    return kHueRun.back().rgb;
}

// A white share of whiteParts fifteenths, rounded to a whole number.
int tint(int channel, int whiteParts)
{
    // Adding kBandSteps before dividing by 30 rounds half up. For example, channel 0 with 14 parts
    // gives (7140 + 15) / 30 = 238.
    return channel + ((255 - channel) * whiteParts * 2 + kBandSteps) / (2 * kBandSteps);
}

// keptParts fifteenths of the channel, the fraction dropped.
int shade(int channel, int keptParts)
{
    // For example, channel 255 with 2 kept parts gives 510 / 15 = 34.
    return channel * keptParts / kBandSteps;
}

QRgb gradientColor(int column, int row)
{
    const QRgb pure = pureColor(column);
    if (row < kPureTop) {
        // Row 77 gets 14 white parts and rows 103 to 104 get 1, so the tint bands lighten towards
        // the top.
        const int whiteParts = kBandSteps - 1 - (row - kGradientTop) / kBandHeight;
        return qRgb(tint(qRed(pure), whiteParts), tint(qGreen(pure), whiteParts), tint(qBlue(pure), whiteParts));
    }
    if (row < kShadeTop)
        return pure;
    // Row 109 keeps 14 fifteenths and rows 133 to 134 keep 2, so the darkest band still holds some
    // colour.
    const int keptParts = kBandSteps - 1 - (row - kShadeTop) / kBandHeight;
    return qRgb(shade(qRed(pure), keptParts), shade(qGreen(pure), keptParts), shade(qBlue(pure), keptParts));
}

QImage generatePicture()
{
    QImage picture(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    picture.fill(Qt::black);
    for (int row = 0; row < kSwatchRows; ++row) {
        for (int column = 0; column < kSwatchColumns; ++column) {
            // Parses the six hex digits as 0xRRGGBB and sets the alpha byte, matching the layout
            // of Format_RGB32 pixels.
            const QRgb rgb = 0xFF000000 | QByteArray(kSwatches[row][column]).toUInt(nullptr, 16);
            for (int y = 0; y < kSwatchSize; ++y) {
                // With Format_RGB32, each scan line is an array of QRgb, so a swatch row is filled
                // with a straight run of 11 pixels.
                auto *line = reinterpret_cast<QRgb *>(picture.scanLine(row * kSwatchSize + y));
                std::fill_n(line + column * kSwatchSize, kSwatchSize, rgb);
            }
        }
    }
    for (int y = kGradientTop; y < kPictureHeight; ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < kPictureWidth; ++x)
            line[x] = gradientColor(x, y);
    }
    return picture;
}

} // namespace

const QImage &colorPicture()
{
    // The image is generated on the first call only. Later calls return the same image.
    static const QImage picture = generatePicture();
    return picture;
}

ColorValue pictureColorAt(QPoint innerPos)
{
    // The position must lie inside the picture. Form3 calls this only after isPickable has
    // accepted the position.
    const QRgb rgb = colorPicture().pixel(innerPos);
    return colorFromChannels(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

bool isPickable(QPoint innerPos)
{
    // Accepts x from 0 to 198 and y from 0 to 132, measured from the inner area's corner.
    return innerPos.x() >= 0 && innerPos.x() <= kFieldWidth - 5 && innerPos.y() >= 0
           && innerPos.y() <= kFieldHeight - 5;
}

int buttonState(Qt::MouseButtons buttons)
{
    // For example, holding left and middle together gives 1 + 4 = 5.
    return (buttons.testFlag(Qt::LeftButton) ? 1 : 0) + (buttons.testFlag(Qt::RightButton) ? 2 : 0)
           + (buttons.testFlag(Qt::MiddleButton) ? 4 : 0);
}

int pickTarget(int buttonState)
{
    // Any combination of buttons, the middle button alone, or no button at all gives 0. For
    // example, a state of 3 or 5 sets nothing.
    return buttonState == 1 || buttonState == 2 ? buttonState : 0;
}

} // namespace quillon
