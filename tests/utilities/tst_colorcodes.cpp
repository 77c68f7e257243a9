/*
 * Checks the colour helpers: packing channels into a ColorValue, the decimal and web codes written
 * for a value, and readColorCode parsing typed text. codes reads back every code it writes, so the
 * writers and the reader are held to one format. The picture tests use pictureColorAt on the
 * 202×135 colour picture. They cover the solid swatch rows at the top, the hue run with its tint
 * and shade rows below, and the area isPickable accepts.
 */
#include "ColorCodes.h"
#include "ColorPicture.h"

#include <QtTest>

using namespace quillon;

// Lets std::optional<ColorValue> be used as a data column and as a QTEST expected value.
Q_DECLARE_METATYPE(std::optional<quillon::ColorValue>)

namespace {

// Channels within one unit, as the tint and shade bands allow.
bool nearlyEqual(ColorValue actual, ColorValue expected)
{
    // Each channel is compared on its own; a difference of 2 in any one channel fails.
    return qAbs(redOf(actual) - redOf(expected)) <= 1 && qAbs(greenOf(actual) - greenOf(expected)) <= 1
           && qAbs(blueOf(actual) - blueOf(expected)) <= 1;
}

} // namespace

class TestColorCodes : public QObject {
    Q_OBJECT
private slots:
    void channelsOfValue();
    void codes_data();
    void codes();
    void readTypedCode_data();
    void readTypedCode();
    void swatches_data();
    void swatches();
    void gradient_data();
    void gradient();
    void hueRunStaysSaturatedAndSmooth();
    void pickableArea_data();
    void pickableArea();
};

void TestColorCodes::channelsOfValue()
{
    // Red sits in the lowest byte and blue in the highest. So 255, 128, 0 packs to 0x0080FF, and
    // 0x123456 splits into red 0x56, green 0x34 and blue 0x12.
    const ColorValue orange = colorFromChannels(255, 128, 0);
    QCOMPARE(orange, ColorValue(0x0080FF));
    QCOMPARE(redOf(0x123456), 0x56);
    QCOMPARE(greenOf(0x123456), 0x34);
    QCOMPARE(blueOf(0x123456), 0x12);
    // Each channel clamps to 255 on its own, from 256 up to 32767.
    QCOMPARE(colorFromChannels(300, 256, 32767), ColorValue(0xFFFFFF));
    QCOMPARE(colorFromQColor(QColor(10, 11, 12)), ColorValue(0x0C0B0A));
    QCOMPARE(toQColor(0x0C0B0A), QColor(10, 11, 12));
}

void TestColorCodes::codes_data()
{
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("web");

    // Decimal codes put a blank before each channel. Web codes are six upper-case hex digits with
    // red first, the reverse of the byte order in the packed value.
    QTest::newRow("black") << 0 << 0 << 0 << " 0, 0, 0"
                           << "000000";
    QTest::newRow("15") << 15 << 15 << 15 << " 15, 15, 15"
                        << "0F0F0F";
    QTest::newRow("16") << 16 << 16 << 16 << " 16, 16, 16"
                        << "101010";
    QTest::newRow("white") << 255 << 255 << 255 << " 255, 255, 255"
                           << "FFFFFF";
    QTest::newRow("orange") << 255 << 128 << 0 << " 255, 128, 0"
                            << "FF8000";
    QTest::newRow("leading zeros") << 10 << 11 << 12 << " 10, 11, 12"
                                   << "0A0B0C";
    QTest::newRow("channel order") << 0 << 15 << 255 << " 0, 15, 255"
                                   << "000FFF";
    QTest::newRow("mixed edges") << 255 << 16 << 15 << " 255, 16, 15"
                                 << "FF100F";
}

void TestColorCodes::codes()
{
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    const ColorValue color = colorFromChannels(red, green, blue);
    QTEST(decimalCode(color), "decimal");
    QTEST(webCode(color), "web");
    // Both written codes must read back to the very value they were written from.
    QCOMPARE(readColorCode(decimalCode(color)), std::optional<ColorValue>(color));
    QCOMPARE(readColorCode(webCode(color)), std::optional<ColorValue>(color));
}

void TestColorCodes::readTypedCode_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<std::optional<ColorValue>>("expected");

    const std::optional<ColorValue> refused;
    const auto rgb = [](int r, int g, int b) { return std::optional<ColorValue>(colorFromChannels(r, g, b)); };
    QTest::newRow("lower-case web") << "ff8000" << rgb(255, 128, 0);
    QTest::newRow("upper-case web") << "FF8000" << rgb(255, 128, 0);
    QTest::newRow("leading zeros") << "0A0B0C" << rgb(10, 11, 12);
    QTest::newRow("initial text") << "000000" << rgb(0, 0, 0);
    // A web code must be exactly six hex digits, with no prefix and no surrounding blanks. Decimal
    // parts, by contrast, tolerate blanks around them.
    QTest::newRow("hash prefix") << "#FF8000" << refused;
    QTest::newRow("five digits") << "FF800" << refused;
    QTest::newRow("&H prefix") << "&HFF8000" << refused;
    QTest::newRow("not hex") << "12345G" << refused;
    QTest::newRow("blank around web") << " FF8000" << refused;
    QTest::newRow("plain decimal") << "255,128,0" << rgb(255, 128, 0);
    QTest::newRow("decimal from a code field") << " 255, 128, 0" << rgb(255, 128, 0);
    QTest::newRow("blanks everywhere") << "  1 ,2  ,  3  " << rgb(1, 2, 3);
    // A part above 255 clamps to 255 as long as it is at most 32767. From 32768 up the whole code
    // is refused.
    QTest::newRow("above 255") << "300,0,0" << rgb(255, 0, 0);
    QTest::newRow("largest part") << "0,32767,0" << rgb(0, 255, 0);
    // Six characters that contain two commas are read as decimal, not as a web code.
    QTest::newRow("six characters, two commas") << "1,2,34" << rgb(1, 2, 34);
    QTest::newRow("one comma") << "1,2" << refused;
    QTest::newRow("three commas") << "1,2,3," << refused;
    QTest::newRow("no comma") << "255 128 0" << refused;
    QTest::newRow("empty text") << "" << refused;
    QTest::newRow("empty part") << "1,,3" << refused;
    QTest::newRow("blank part") << "1, ,3" << refused;
    QTest::newRow("letters") << "a,b,c" << refused;
    QTest::newRow("negative") << "-1,0,0" << refused;
    QTest::newRow("plus sign") << "+1,0,0" << refused;
    QTest::newRow("fraction") << "1.5,0,0" << refused;
    QTest::newRow("too large") << "0,0,32768" << refused;
    QTest::newRow("far too large") << "99999999999,0,0" << refused;
    QTest::newRow("blank inside a number") << "1 2,0,0" << refused;
    QTest::newRow("non-ASCII digits") << QString::fromUtf8("١,2,3") << refused;
}

void TestColorCodes::readTypedCode()
{
    QFETCH(QString, typed);
    QTEST(readColorCode(typed), "expected");
}

void TestColorCodes::swatches_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("codes");

    QTest::newRow("1") << 0
                       << "FF0000 FFFF00 00FF00 00FFFF 0000FF FF00FF FFFFFF EDEDED E5E5E5 DCDCDC D2D2D2 C9C9C9 BFBFBF "
                          "B5B5B5 AAAAAA A0A0A0 CDAA72 986C34";
    QTest::newRow("2") << 1
                       << "E60013 FFF000 009945 00A0E9 1B2188 E4007E 959595 898989 7C7C7C 6F6F6F 626262 535353 434343 "
                          "323232 1B1B1B 000000 B38851 80511A";
    QTest::newRow("3") << 2
                       << "F39B75 F6B380 F9CD89 FFF79A CCE199 ACD599 8AC897 84CCC9 7FCDF2 89ACD9 8E97CB 9283BC AC88BC "
                          "C590BF F19FC2 F29C9E CFBEA3 6A3908";
    QTest::newRow("4") << 3
                       << "EC6940 F29049 F7B451 FFF45C B3D466 81C269 36B16C 15B5B3 00B6EE 4889C9 566EB3 5F519F 8957A1 "
                          "AF5DA1 EB67A1 EA6977 A4937B 000000";
    QTest::newRow("5") << 4
                       << "E60013 EC5F00 F49800 FFF000 91C31D 22AB37 009945 009D95 00A0E9 0069B7 00469C 1B2188 611986 "
                          "940583 E4007E E50050 7F6B59 000000";
    QTest::newRow("6") << 5
                       << "A40002 A64300 AC6B00 B7AB00 658C0C 0C7D26 007132 00736D 0075A9 004A85 002E72 130A63 450062 "
                          "69005F A4005B A30037 5B483D 000000";
    QTest::newRow("7") << 6
                       << "7D0000 7F2E00 844E00 8C8100 486B00 005E16 005620 005852 005A83 003467 001C58 03004C 31004A "
                          "500047 7E0043 7E0023 362F2C 000000";
}

void TestColorCodes::swatches()
{
    QFETCH(int, row);
    QFETCH(QString, codes);
    // Splitting on single blanks gives the 18 expected codes of the row, one per swatch column.
    const QStringList expected = codes.split(u' ');
    QCOMPARE(colorPicture().size(), QSize(202, 135));
    for (int column = 0; column < expected.size(); ++column) {
        // Swatches are 11 pixels square and the centre sits at offset 5. Column 2 of row 0 is
        // centred at (27, 5), and its corners are 5 pixels away on each side.
        const QPoint centre(column * 11 + 5, row * 11 + 5);
        QCOMPARE(webCode(pictureColorAt(centre)), expected[column]);
        // Solid from corner to corner.
        QCOMPARE(pictureColorAt(centre + QPoint(-5, -5)), pictureColorAt(centre));
        QCOMPARE(pictureColorAt(centre + QPoint(5, 5)), pictureColorAt(centre));
    }
    // The 18 swatches end at x = 18 × 11 = 198, so columns 198 to 201 are expected to be black on
    // every swatch row.
    for (int x = 198; x < 202; ++x)
        QCOMPARE(webCode(pictureColorAt(QPoint(x, row * 11 + 5))), QStringLiteral("000000"));
}

void TestColorCodes::gradient_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<QString>("web");

    // The fixed points of the hue run, on the four rows of pure colour.
    const QList<QPair<int, const char *>> fixedPoints = {
        {0, "FF0700"},   {33, "FFFF00"},  {66, "00FF00"},  {67, "00FF00"},  {100, "00FFF9"},
        {101, "00F9FF"}, {134, "0000FF"}, {135, "0000FF"}, {168, "FF00FF"}, {201, "FF0007"},
    };
    // Each fixed point of the hue run must hold on all four rows from 105 to 108.
    for (const auto &[x, web] : fixedPoints) {
        for (int y = 105; y <= 108; ++y)
            QTest::addRow("pure %d,%d", x, y) << x << y << web;
    }
    // Tints run upward from row 104 and shades downward from row 109, two rows per fifteenth. Row
    // 120 gives 14 − (120 − 109) / 2 = 9, and 9/15 of 255 is 153 = 0x99. Row 77 gives 14/15 white,
    // so a zero channel becomes 238 = 0xEE.
    QTest::newRow("14/15 white, first row") << 33 << 77 << "FFFFEE";
    QTest::newRow("14/15 white, second row") << 0 << 78 << "FFEEEE";
    QTest::newRow("13/15 white") << 134 << 79 << "DDDDFF";
    QTest::newRow("1/15 white") << 33 << 104 << "FFFF11";
    QTest::newRow("14/15 dark") << 0 << 109 << "EE0600";
    QTest::newRow("9/15 dark") << 168 << 120 << "990099";
    QTest::newRow("2/15 dark, last row") << 201 << 134 << "220000";
    QTest::newRow("3/15 dark, last pickable row") << 0 << 132 << "330100";
}

void TestColorCodes::gradient()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QString, web);
    const ColorValue actual = pictureColorAt(QPoint(x, y));
    // The expected codes are all valid, so dereferencing readColorCode's result is sound here. On
    // failure, the actual code is printed.
    QVERIFY2(nearlyEqual(actual, *readColorCode(web)), qPrintable(webCode(actual)));
}

void TestColorCodes::hueRunStaysSaturatedAndSmooth()
{
    // previous starts at column 0, so the first step compares the column with itself.
    ColorValue previous = pictureColorAt(QPoint(0, 105));
    for (int x = 0; x < 202; ++x) {
        const ColorValue pure = pictureColorAt(QPoint(x, 105));
        const int channels[] = {redOf(pure), greenOf(pure), blueOf(pure)};
        // Every column of the pure row keeps one channel at 255 and one at 0. Neighbouring columns
        // may differ by at most 8 in each channel.
        QCOMPARE(*std::max_element(std::begin(channels), std::end(channels)), 255);
        QCOMPARE(*std::min_element(std::begin(channels), std::end(channels)), 0);
        QVERIFY2(qAbs(redOf(pure) - redOf(previous)) <= 8 && qAbs(greenOf(pure) - greenOf(previous)) <= 8
                     && qAbs(blueOf(pure) - blueOf(previous)) <= 8,
                 qPrintable(QStringLiteral("column %1: %2").arg(x).arg(webCode(pure))));
        previous = pure;
    }
}

void TestColorCodes::pickableArea_data()
{
    QTest::addColumn<QPoint>("innerPos");
    QTest::addColumn<bool>("pickable");

    // The pickable area spans 0 to 198 across and 0 to 132 down in inner coordinates. Column 199,
    // row 133 and any negative coordinate lie outside it.
    QTest::newRow("top-left") << QPoint(0, 0) << true;
    QTest::newRow("bottom-right") << QPoint(198, 132) << true;
    QTest::newRow("left of the field") << QPoint(-1, 10) << false;
    QTest::newRow("above the field") << QPoint(10, -1) << false;
    QTest::newRow("first hidden column") << QPoint(199, 10) << false;
    QTest::newRow("first hidden row") << QPoint(10, 133) << false;
}

void TestColorCodes::pickableArea()
{
    QFETCH(QPoint, innerPos);
    QTEST(isPickable(innerPos), "pickable");
}

QTEST_MAIN(TestColorCodes)
#include "tst_colorcodes.moc"
