#pragma once

#include "ColorCodes.h"

#include <QImage>
#include <QPoint>

namespace quillon {

// The picture of the colour field: a grid of swatches above a hue gradient
// with tints towards white and shades towards black.
inline constexpr int kPictureWidth = 202;
inline constexpr int kPictureHeight = 135;

// Outer size of the colour field in pixels, its sunken border included.
inline constexpr int kFieldWidth = 203;
inline constexpr int kFieldHeight = 137;
inline constexpr int kFieldBorder = 2;

// Generated once; every pick reads its pixels.
const QImage &colorPicture();

ColorValue pictureColorAt(QPoint innerPos);

// A pick counts only inside the field's inner area (positions measured from
// its top-left corner); the rest of the picture is hidden under the border.
bool isPickable(QPoint innerPos);

// The button state of a pick: 1 left, 2 right, 4 middle, summed when several are held.
int buttonState(Qt::MouseButtons buttons);

// The colour a pick sets: 1 for the left button alone, 2 for the right alone, 0 for none.
int pickTarget(int buttonState);

} // namespace quillon
