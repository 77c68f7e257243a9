// Typed colour codes and table sizes that no one should type but someone will:
// long, signed, fractional, exponent, non-Latin digits, empty.
#include "ColorCodes.h"
#include "TableText.h"

#include <QtTest>

#include <limits>
#include <optional>

using namespace quillon;

// Registers std::optional<ColorValue> as a metatype so it can serve as a QTest data column.
Q_DECLARE_METATYPE(std::optional<quillon::ColorValue>)

namespace {

// These are the bounds that leadingWholeNumber is expected to saturate at when the text overflows
// int.
constexpr int kLargest = std::numeric_limits<int>::max();
constexpr int kSmallest = std::numeric_limits<int>::min();
// An empty optional, the expected result whenever readColorCode rejects the text.
const std::optional<ColorValue> refused;

QString megabyteOf(QChar c)
{
    return QString(1 << 20, c);
}

} // namespace

class CodesHostileTest : public QObject {
    Q_OBJECT

private slots:
    void colourCode_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<ColorValue>>("expected");

        // Wraps colorFromChannels in an optional, so a row can compare directly against
        // readColorCode's result.
        const auto rgb = [](int r, int g, int b) { return std::optional(colorFromChannels(r, g, b)); };
        QTest::newRow("blanks only") << "   " << refused;
        QTest::newRow("seven hex digits") << "FF80000" << refused;
        QTest::newRow("signed zero part") << "-0,0,0" << refused;
        QTest::newRow("exponent part") << "1e2,0,0" << refused;
        // Six hex digits with no commas read as a web code: 1E, 2E and 3E become red, green and
        // blue. The text is not taken as a number with an exponent.
        QTest::newRow("exponent hex-like") << "1E2E3E" << rgb(0x1E, 0x2E, 0x3E);
        QTest::newRow("full-width decimal digits") << QString::fromUtf8("１,２,３") << refused;
        QTest::newRow("full-width hex digits") << QString::fromUtf8("ＦＦ８０００") << refused;
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("٣,٤,٥") << refused;
        // Each ligature upper-cases to "FF", so case mapping would produce six hex digits. The row
        // expects refusal, so a web code must be judged on the text as typed.
        QTest::newRow("ligature upper-casing to FF") << QString::fromUtf8("ﬀﬀﬀ") << refused;
        // Leading zeros do not make a part too long: this 18-digit part still reads as 1.
        QTest::newRow("leading zeros of a long part") << "000000000000000001,2,3" << rgb(1, 2, 3);
        QTest::newRow("long part") << QString(40, u'9') + ",0,0" << refused;
        QTest::newRow("megabyte of digits") << megabyteOf(u'7') << refused;
        QTest::newRow("megabyte of commas") << megabyteOf(u',') << refused;
        // The explicit size of 6 keeps the NUL between "1" and the first comma.
        QTest::newRow("NUL inside") << QString::fromUtf8("1\0,2,3", 6) << refused;
        // No-break spaces around a decimal part are accepted the same way as ordinary blanks.
        QTest::newRow("no-break blanks around") << QString::fromUtf8("\u00a01\u00a0,2,3") << rgb(1, 2, 3);
    }

    void colourCode()
    {
        QFETCH(QString, typed);
        QFETCH(std::optional<ColorValue>, expected);
        QCOMPARE(readColorCode(typed), expected);
    }

    void tableSize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");

        // Fractions are floored, not truncated. -0.5 gives -1, 2.99999 gives 2 and 2147483646.5
        // gives 2147483646.
        QTest::newRow("negative fraction rounds down") << "-0.5" << -1;
        QTest::newRow("signed zero") << "-0" << 0;
        QTest::newRow("two signs") << "+-5" << 0;
        QTest::newRow("sign then blank") << "- 5" << 0;
        QTest::newRow("capital exponent") << "1E3" << 1;
        // Reading stops at the exponent letter, so "7e-2" gives 7, not 0.07.
        QTest::newRow("exponent with sign") << "7e-2" << 7;
        QTest::newRow("not a number word") << "nan" << 0;
        QTest::newRow("infinity word") << "inf" << 0;
        QTest::newRow("hexadecimal") << "0x1F" << 0;
        QTest::newRow("full-width digits") << QString::fromUtf8("１２") << 0;
        QTest::newRow("Arabic-Indic after a digit") << QString::fromUtf8("1٣") << 1;
        QTest::newRow("NUL after digits") << QString::fromUtf8("25\0"
                                                               "9",
                                                               4)
                                          << 25;
        // A leading line break is not skipped, so nothing is read and the result is 0.
        QTest::newRow("line break before") << "\n5" << 0;
        QTest::newRow("largest int") << "2147483647" << kLargest;
        // Values beyond int saturate. 2147483648 gives kLargest. -2147483648.5 floors below int
        // and gives kSmallest.
        QTest::newRow("one past the largest") << "2147483648" << kLargest;
        QTest::newRow("largest with a fraction") << "2147483647.99" << kLargest;
        QTest::newRow("just below with a half") << "2147483646.5" << 2147483646;
        QTest::newRow("smallest int") << "-2147483648" << kSmallest;
        QTest::newRow("below the smallest") << "-2147483648.5" << kSmallest;
        QTest::newRow("fraction of nines") << "2.99999" << 2;
        QTest::newRow("long leading zeros") << QString(10000, u'0') + "42" << 42;
        QTest::newRow("megabyte of digits") << megabyteOf(u'9') << kLargest;
        QTest::newRow("megabyte of fraction digits") << "3." + megabyteOf(u'1') << 3;
    }

    void tableSize()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(leadingWholeNumber(text), expected);
    }

    // Sizes read from hostile boxes either refuse the table or build exactly
    // the rows and cells asked for; nothing overflows.
    void tableFromTypedSizes_data()
    {
        QTest::addColumn<QString>("cellsText");
        QTest::addColumn<QString>("rowsText");
        QTest::addColumn<bool>("tooLarge");
        QTest::addColumn<int>("lines");

        // The expected line counts fit 2 + rows × (2 + cells), with negative sizes counting as
        // zero. For example, "2.9" and "1.9" floor to 2 cells and 1 row, giving 2 + 1 × (2 + 2) =
        // 6 CRLFs.
        QTest::newRow("both huge") << "99999999999999999999"
                                   << "99999999999999999999" << true << 0;
        // "1e9999" reads as only 1 cell, so it is the 1,000,001 rows alone that make tableTooLarge
        // refuse.
        QTest::newRow("huge cells, one row") << "1e9999"
                                             << "1000001" << true << 0;
        QTest::newRow("huge negative rows") << "5"
                                            << "-99999999999999999999" << false << 2;
        QTest::newRow("huge negative cells") << "-99999999999999999999"
                                             << "3" << false << 2 + 3 * 2;
        QTest::newRow("fractions") << "2.9"
                                   << "1.9" << false << 2 + 1 * (2 + 2);
        QTest::newRow("empty boxes") << ""
                                     << "" << false << 2;
    }

    void tableFromTypedSizes()
    {
        QFETCH(QString, cellsText);
        QFETCH(QString, rowsText);
        QFETCH(bool, tooLarge);
        QFETCH(int, lines);
        // Both sizes go through the same reader the boxes use. tableText is built only when
        // tableTooLarge accepts the pair.
        const int cells = leadingWholeNumber(cellsText);
        const int rows = leadingWholeNumber(rowsText);
        QCOMPARE(tableTooLarge(rows, cells), tooLarge);
        if (!tooLarge)
            QCOMPARE(tableText({rows, cells, {}, {}, {}, {}}).count(QStringLiteral("\r\n")), lines);
    }
};

QTEST_MAIN(CodesHostileTest)
#include "tst_codes_hostile.moc"
