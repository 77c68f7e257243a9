/*
 * Computes where the main window's areas stand, in twips: fixed starting rectangles, a rule that
 * places them for a given outer size and helper state, and a helper that cuts a bar off the bottom
 * of a rectangle.
 */
#include "Layout.h"

namespace quillon {

namespace {

void setWidth(QRect &r, int width)
{
    if (width >= 0)
        r.setWidth(width);
}

void setHeight(QRect &r, int height)
{
    if (height >= 0)
        r.setHeight(height);
}

} // namespace

WindowGeometry initialGeometry()
{
    WindowGeometry g;
    g.text1 = QRect(60, 60, 9855, 2835);
    g.list1 = QRect(8220, 60, 1695, 2835);
    g.webBrowser1 = QRect(60, 2940, 9855, 3375);
    g.frame1 = QRect(120, 6300, 7575, 975);
    return g;
}

// With W=10000, H=8000 and the helper shown: text1 becomes 8000×2750, list1 moves to left 8100
// with height 2750, the browser becomes 9750×3300 at top 2850, and the frame moves to top 6150.
WindowGeometry ArrangeWindow(int W, int H, bool helperVisible, const WindowGeometry &previous)
{
    WindowGeometry g = previous;
    const int half = H / 2;
    setWidth(g.webBrowser1, W - 250);
    setHeight(g.text1, half - 1250);
    if (helperVisible) {
        setWidth(g.text1, W - 2000);
        setHeight(g.list1, g.text1.height());
        g.list1Visible = true;
        g.list1.moveLeft(W - 1900);
    } else {
        setWidth(g.text1, W - 250);
        g.list1Visible = false;
    }
    setHeight(g.webBrowser1, half - 700);
    g.webBrowser1.moveTop(half - 1150);
    g.frame1.moveTop(H - 1850);
    return g;
}

QRect takeBarFromBottom(QRect &box, int barHeight)
{
    // A negative bar takes nothing and a bar taller than the box takes all of it, so a 3000-high
    // box at top 0 asked for 500 keeps 2500 and the bar starts at 2500.
    const int taken = qBound(0, barHeight, box.height());
    box.setHeight(box.height() - taken);
    return QRect(box.left(), box.bottom() + 1, box.width(), taken);
}

} // namespace quillon
