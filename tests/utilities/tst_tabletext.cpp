/*
 * Tests the table helpers from TableText.h. leadingWholeNumber reads the number at the start of a
 * string as an int, isNumber accepts a whole string only in a narrow decimal form, tableTooLarge
 * bounds rows times cells, and tableText renders a TableOptions into HTML table markup with CRLF
 * line ends. Each test slot runs once for every row of its _data slot.
 */
#include "TableText.h"

#include <QtTest>

#include <limits>

using namespace quillon;

class TestTableText : public QObject {
    Q_OBJECT

private slots:
    void leadingNumber_data();
    void leadingNumber();
    void number_data();
    void number();
    void tooLarge_data();
    void tooLarge();
    void text_data();
    void text();
};

void TestTableText::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");

    QTest::newRow("whole") << "12" << 12;
    // The number is floored rather than truncated: 2.9 gives 2, and -2.5 gives -3.
    QTest::newRow("fraction rounded down") << "2.9" << 2;
    QTest::newRow("negative rounded down") << "-2.5" << -3;
    QTest::newRow("plus sign") << "+4" << 4;
    // Only leading blanks are skipped; reading stops at the first character that is not an
    // optional sign, a Latin digit or a single decimal point.
    QTest::newRow("leading blanks skipped") << "   7" << 7;
    QTest::newRow("stops at other character") << "3abc" << 3;
    QTest::newRow("stops at second point") << "3.5.1" << 3;
    QTest::newRow("exponent not read") << "2e3" << 2;
    QTest::newRow("blank inside ends it") << "1 000" << 1;
    QTest::newRow("comma ends it") << "2,9" << 2;
    QTest::newRow("letters") << "abc" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("sign alone") << "-" << 0;
    // A fraction with no whole digits reads as 0, like any string that does not start with a
    // digit.
    QTest::newRow("fraction only") << ".5" << 0;
    QTest::newRow("non-latin digits") << "٣" << 0;
    // Values beyond int are held at its limits instead of wrapping around.
    QTest::newRow("huge held at int's end") << "99999999999999999999" << std::numeric_limits<int>::max();
    QTest::newRow("huge negative") << "-99999999999999999999" << std::numeric_limits<int>::min();
}

void TestTableText::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(leadingWholeNumber(text), expected);
}

void TestTableText::number_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");

    QTest::newRow("whole") << "2" << true;
    QTest::newRow("signed") << "-3" << true;
    QTest::newRow("plus") << "+3" << true;
    QTest::newRow("fraction") << "2.5" << true;
    QTest::newRow("letters") << "abc" << false;
    QTest::newRow("number then letters") << "3abc" << false;
    QTest::newRow("empty") << "" << false;
    // isNumber takes the text exactly as given: surrounding blanks, a trailing or leading point, a
    // comma, an exponent, a hex prefix and a trailing newline all fail.
    QTest::newRow("blank around") << " 2" << false;
    QTest::newRow("trailing point") << "2." << false;
    QTest::newRow("leading point") << ".5" << false;
    QTest::newRow("comma") << "2,5" << false;
    QTest::newRow("exponent") << "1e3" << false;
    QTest::newRow("hex") << "0x10" << false;
    QTest::newRow("non-latin digits") << "٣" << false;
    QTest::newRow("line break after") << "2\n" << false;
}

void TestTableText::number()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(isNumber(text), expected);
}

void TestTableText::tooLarge_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cells");
    QTest::addColumn<bool>("expected");

    // The bound is one million cells: 1000 by 1000 passes, while 1000001 by 1 and 1001 by 1000 do
    // not.
    QTest::newRow("bound itself") << 1000 << 1000 << false;
    QTest::newRow("one past") << 1000001 << 1 << true;
    QTest::newRow("product past") << 1001 << 1000 << true;
    // Multiplying two maximal ints must not overflow into a small or negative product that slips
    // under the bound.
    QTest::newRow("largest ints") << std::numeric_limits<int>::max() << std::numeric_limits<int>::max() << true;
    // Zero and negative row counts pass whatever the cell count.
    QTest::newRow("no rows, any cells") << 0 << std::numeric_limits<int>::max() << false;
    QTest::newRow("negative rows") << -5 << 5000000 << false;
    // Rows count toward the bound even without cells: 2000000 rows with 0 cells are too many,
    // while 1000000 rows with -1 cells stay within it.
    QTest::newRow("empty rows count too") << 2000000 << 0 << true;
    QTest::newRow("empty rows within") << 1000000 << -1 << false;
}

void TestTableText::tooLarge()
{
    QFETCH(int, rows);
    QFETCH(int, cells);
    QFETCH(bool, expected);
    QCOMPARE(tableTooLarge(rows, cells), expected);
}

void TestTableText::text_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cells");
    QTest::addColumn<QStringList>("attributes"); // cell colour, table colour, spacing, border
    QTest::addColumn<QString>("expected");

    QTest::newRow("cell colour alone") << 2 << 3 << QStringList{"#ABCDEF", "", "", ""}
                                       << "<table>\r\n"
                                          "    <tr>\r\n"
                                          "        <td bgcolor=#ABCDEF>1-1</td>\r\n"
                                          "        <td bgcolor=#ABCDEF>2-1</td>\r\n"
                                          "        <td bgcolor=#ABCDEF>3-1</td>\r\n"
                                          "    </tr>\r\n"
                                          "    <tr>\r\n"
                                          "        <td bgcolor=#ABCDEF>1-2</td>\r\n"
                                          "        <td bgcolor=#ABCDEF>2-2</td>\r\n"
                                          "        <td bgcolor=#ABCDEF>3-2</td>\r\n"
                                          "    </tr>\r\n"
                                          "</table>\r\n";
    // The table attributes come in the fixed order bgcolor, cellspacing, border and are written
    // unquoted, so a blank border value yields "border= ".
    QTest::newRow("all attributes in order") << 1 << 1 << QStringList{"red", "#00FF00", "2", " "}
                                             << "<table bgcolor=#00FF00 cellspacing=2 border= >\r\n"
                                                "    <tr>\r\n"
                                                "        <td bgcolor=red>1-1</td>\r\n"
                                                "    </tr>\r\n"
                                                "</table>\r\n";
    QTest::newRow("no attributes") << 1 << 1 << QStringList{"", "", "", ""}
                                   << "<table>\r\n    <tr>\r\n        <td>1-1</td>\r\n    </tr>\r\n</table>\r\n";
    // With no rows the cell count plays no part, and only the opening and closing table lines
    // remain.
    QTest::newRow("no rows") << 0 << 3 << QStringList{"", "", "", "1"} << "<table border=1>\r\n</table>\r\n";
    // A negative cell count renders rows with no cells in them.
    QTest::newRow("rows without cells") << 2 << -1 << QStringList{"", "", "", ""}
                                        << "<table>\r\n    <tr>\r\n    </tr>\r\n    <tr>\r\n    </tr>\r\n</table>\r\n";
    // Builds the expected text in a loop, checking that cell labels read column-row and that row
    // numbers go up to 10 without padding.
    QTest::newRow("two-digit numbers") << 10 << 1 << QStringList{"", "", "", ""} << [] {
        QString t = "<table>\r\n";
        for (int r = 1; r <= 10; ++r)
            t += QString("    <tr>\r\n        <td>1-%1</td>\r\n    </tr>\r\n").arg(r);
        return t + "</table>\r\n";
    }();
}

void TestTableText::text()
{
    QFETCH(int, rows);
    QFETCH(int, cells);
    QFETCH(QStringList, attributes);
    QFETCH(QString, expected);
    TableOptions options;
    options.rows = rows;
    options.cellsPerRow = cells;
    // The attribute list is unpacked by position, in the order the column comment gives.
    options.cellColour = attributes[0];
    options.tableColour = attributes[1];
    options.spacing = attributes[2];
    options.border = attributes[3];
    QCOMPARE(tableText(options), expected);
}

QTEST_MAIN(TestTableText)
#include "tst_tabletext.moc"
