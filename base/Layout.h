#pragma once

#include <QRect>

namespace quillon {

// Twips per pixel on the 96-dpi screens the window's measures are made for.
constexpr int kTwipsPerPixel = 15;

// A classic sizable window with a menu bar is this much larger than its client area.
constexpr int kFrameWidthTwips = 120;
constexpr int kFrameHeightTwips = 705;

inline int twipsToPixels(int twips)
{
    return twips / kTwipsPerPixel;
}

inline QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

inline QRect twipsRect(const QRect &twips)
{
    return twipsRect(twips.x(), twips.y(), twips.width(), twips.height());
}

// Where the main window's four areas stand, in twips of the client area.
struct WindowGeometry {
    QRect text1;
    QRect list1;
    QRect webBrowser1;
    QRect frame1;
    bool list1Visible = false;

    bool operator==(const WindowGeometry &o) const
    {
        return text1 == o.text1 && list1 == o.list1 && webBrowser1 == o.webBrowser1 && frame1 == o.frame1
               && list1Visible == o.list1Visible;
    }
};

// The geometry the main window opens with, before the first arrangement.
WindowGeometry initialGeometry();

// Lays the window out for an outer size of W × H twips. A width or height that
// would come out negative keeps its previous value, so a tiny window never
// garbles the controls; the next arrangement puts everything right again.
WindowGeometry ArrangeWindow(int W, int H, bool helperVisible, const WindowGeometry &previous);

// Takes a bar of the given height (twips) off the bottom of the source box and
// returns where the bar goes; the box keeps a height of at least zero.
QRect takeBarFromBottom(QRect &box, int barHeight);

} // namespace quillon
