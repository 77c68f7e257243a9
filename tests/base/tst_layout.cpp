/*
 * Tests ArrangeWindow, which lays out the window's boxes from its width, its height, whether the
 * tag list shows, and the geometry from before. A table of window sizes checks the rectangles of
 * the source box, list and web view, the frame's top, and the frame's fixed size. Two further
 * tests check that showing and hiding the list can be undone, and how the web view's bottom
 * follows the height.
 */
#include "Layout.h"

#include <QTest>

using namespace quillon;

class TestLayout : public QObject {
    Q_OBJECT
private slots:
    void arrange_data()
    {
        QTest::addColumn<int>("W");
        QTest::addColumn<int>("H");
        QTest::addColumn<bool>("helper");
        QTest::addColumn<QRect>("text1");
        QTest::addColumn<QRect>("list1");
        QTest::addColumn<QRect>("web");
        QTest::addColumn<int>("frameTop");
        // Where the list is hidden its rectangle stays as in the start geometry. A too small
        // window keeps the start sizes.
        const WindowGeometry start = initialGeometry();
        QTest::newRow("design size") << 10095 << 8145 << false << QRect(60, 60, 9845, 2822) << start.list1
                                     << QRect(60, 2922, 9845, 3372) << 6295;
        // Showing the list takes 1750 from the source box's width. The list starts 40 past the
        // box's right edge: 60 + 8095 − 1 + 1 + 40 = 8195.
        QTest::newRow("design size with list") << 10095 << 8145 << true << QRect(60, 60, 8095, 2822)
                                               << QRect(8195, 60, 1695, 2822) << QRect(60, 2922, 9845, 3372) << 6295;
        QTest::newRow("odd height rounds the half down") << 10095 << 8146 << false << QRect(60, 60, 9845, 2823)
                                                         << start.list1 << QRect(60, 2923, 9845, 3373) << 6296;
        // The sizes stay, but positions still follow the window, so the list and the web view land
        // at negative coordinates.
        QTest::newRow("tiny window keeps previous sizes")
            << 200 << 1000 << true << QRect(60, 60, start.text1.width(), start.text1.height())
            << QRect(-1700, 60, 1695, start.text1.height())
            << QRect(60, -650, start.webBrowser1.width(), start.webBrowser1.height()) << -850;
        // The source box shrinks to zero height, and the web view ends at 650 = 2500 − 1850.
        QTest::newRow("height 2500 gives an empty source box")
            << 10095 << 2500 << false << QRect(60, 60, 9845, 0) << start.list1 << QRect(60, 100, 9845, 550) << 650;
    }
    void arrange()
    {
        QFETCH(int, W);
        QFETCH(int, H);
        QFETCH(bool, helper);
        const WindowGeometry g = ArrangeWindow(W, H, helper, initialGeometry());
        QTEST(g.text1, "text1");
        QTEST(g.list1, "list1");
        QTEST(g.webBrowser1, "web");
        QTEST(g.frame1.top(), "frameTop");
        // The frame's size is the same in every row.
        QCOMPARE(g.frame1.size(), QSize(7575, 975));
        QCOMPARE(g.list1Visible, helper);
    }

    void showingAndHidingTheListIsReversible()
    {
        const WindowGeometry hidden = ArrangeWindow(12000, 9000, false, initialGeometry());
        const WindowGeometry shown = ArrangeWindow(12000, 9000, true, hidden);
        QCOMPARE(shown.text1.width(), 12000 - 2000);
        QCOMPARE(shown.text1.right() + 1 + 40, shown.list1.left());
        // Hiding the list again gives back exactly the source box it had before.
        QCOMPARE(ArrangeWindow(12000, 9000, false, shown).text1, hidden.text1);
    }

    void webViewEndsAtTheFrame()
    {
        for (int H : {8144, 8145, 9001}) {
            const WindowGeometry g = ArrangeWindow(10095, H, false, initialGeometry());
            // 8144 and 8145 both give 2*(H/2) = 8144, so an odd height loses one unit. Example: H
            // = 8145 ends the web view at 2922 + 3372 = 6294.
            QCOMPARE(g.webBrowser1.top() + g.webBrowser1.height(), 2 * (H / 2) - 1850);
            // The web view starts 40 below the source box.
            QCOMPARE(g.text1.top() + g.text1.height() + 40, g.webBrowser1.top());
        }
    }
};

QTEST_APPLESS_MAIN(TestLayout)
#include "tst_layout.moc"
