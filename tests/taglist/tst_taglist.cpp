/*
 * Tests how TagList reads file text into entries with use counts, and how it writes, counts uses
 * and sorts. The rows show that fields form one comma-separated stream and are paired as tag and
 * count across line ends. A pair is skipped when its tag is empty or starts with "#", or when its
 * count is not a number. Entries are kept in descending count, with ties in file order. A failed
 * read leaves the list as it was and reports a line and a reason.
 */
#include "TagList.h"

#include <QtTest>

using quillon::TagList;
using quillon::TagReadFailure;

namespace {

// These are exactly the four lines TagList writes before its entries, with CRLF line ends.
const QString kHeader = QStringLiteral("#Список часто используемых тегов и атрибутов\r\n"
                                       "#Представлен в формате\r\n"
                                       "#[тег или другое слово]{запятая}[число использований]\r\n"
                                       "#Число использований определяет позицию в списке\r\n");

// The entries as "text=count", in slot order.
QStringList describe(const TagList &list)
{
    QStringList lines;
    for (const auto &entry : list.entries())
        lines << entry.text + QLatin1Char('=') + QString::number(entry.count);
    return lines;
}

TagList listOf(const QString &fileText)
{
    // qFatal ends the whole run, because a fixture that does not read would make every later
    // comparison meaningless.
    TagList list;
    TagReadFailure failure;
    if (!list.read(fileText, &failure))
        qFatal("test list does not read: line %d, %s", failure.line, qPrintable(failure.reason));
    return list;
}

// For example, entryLines(3) gives "t1, 0 \r\nt2, 0 \r\nt3, 0 \r\n".
QString entryLines(int count, const QString &prefix = QStringLiteral("t"))
{
    QString text;
    for (int i = 1; i <= count; ++i)
        text += prefix + QString::number(i) + QStringLiteral(", 0 \r\n");
    return text;
}

} // namespace

class TagListTest : public QObject {
    Q_OBJECT

private slots:
    void readsFields_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("entries");

        QTest::newRow("as written") << kHeader + "<br>, 12 \r\n<p>,-3 \r\n" << QStringList{"<br>=12", "<p>=-3"};
        QTest::newRow("header only") << kHeader << QStringList{};
        QTest::newRow("empty file") << QString() << QStringList{};
        // The line ends do not matter here, but the counts do: c (3) comes before b (2), which
        // comes before a (1).
        QTest::newRow("LF and CR line ends, none at the end") << "a,1\nb,2\rc,3" << QStringList{"c=3", "b=2", "a=1"};
        // The tag keeps its trailing blank, giving "<a ", while the blanks and tab around the
        // count are ignored.
        QTest::newRow("leading blanks skipped, trailing kept") << "  <a , \t4" << QStringList{"<a =4"};
        // "<p>" on one line and "4" on the next form one pair, while the single line "a,1,b,2"
        // yields two pairs.
        QTest::newRow("pairs ignore lines") << "<p>\r\n4\r\na,1,b,2\r\n" << QStringList{"<p>=4", "b=2", "a=1"};
        QTest::newRow("quoted comma and line end") << "\"a,b\", 2\r\n\"x\r\ny\",1" << QStringList{"a,b=2", "x\r\ny=1"};
        // A quoted field ends at its next quote, and any text after that quote, up to the comma,
        // is appended as it stands. So `" class=""` reads as ` class="` and `"""q` reads as `"q`.
        QTest::newRow("text after closing quote")
            << "\" class=\"\", 0 \r\n\"\"\"q, 0 " << QStringList{" class=\"=0", "\"q=0"};
        QTest::newRow("quotes inside unquoted text") << "<a href=\", 1" << QStringList{"<a href=\"=1"};
        // Quotes may also wrap a count; the blanks inside them are ignored.
        QTest::newRow("quoted count") << "<p>,\" 5 \"" << QStringList{"<p>=5"};
        QTest::newRow("empty tag skipped") << ",5\r\n<p>,1" << QStringList{"<p>=1"};
        QTest::newRow("commented-out entry skipped") << "#<p>,5\r\n<b>,1" << QStringList{"<b>=1"};
        // Only the "#" at the start of the text counts, so quoting the tag does not stop it from
        // being a comment.
        QTest::newRow("quoted # still a comment") << "\"#x\",5\r\n<b>,1" << QStringList{"<b>=1"};
        QTest::newRow("empty and text counts skipped") << "<p>,\r\n<b>,x\r\n<i>,1" << QStringList{"<i>=1"};
        // The header lines hold no comma, so each is one field, and they pair off into two comment
        // pairs. The fields then pair as (#extra, x), which is skipped, (" 1 ", "2"), which gives
        // "1 " with count 2, and (" 3 ", "y"), which is skipped because y is not a number.
        QTest::newRow("extra comment line shifts pairing")
            << kHeader + "#extra\r\nx, 1 \r\n2, 3 \r\ny" << QStringList{"1 =2"};
        QTest::newRow("duplicates kept") << "a,1\r\na,1" << QStringList{"a=1", "a=1"};
        QTest::newRow("equal counts keep file order") << "a,5\r\nb,7\r\nc,5" << QStringList{"b=7", "a=5", "c=5"};
        // Negative counts sort below zero, down to the bottom of the 16-bit range.
        QTest::newRow("negative below zero") << "n,-3\r\nz,0\r\nm,-32768" << QStringList{"z=0", "n=-3", "m=-32768"};
        QTest::newRow("Cyrillic text") << "<абв>, 1 " << QStringList{"<абв>=1"};
        // Blank lines yield no fields at all.
        QTest::newRow("blank lines skipped") << "\r\n" + kHeader + "\r\n<p>, 1 \r\n  \t \r\n\n<b>, 2 \r\n\r\n"
                                             << QStringList{"<b>=2", "<p>=1"};
        QTest::newRow("blank line at the very end, no line end") << "<p>,1\n   " << QStringList{"<p>=1"};
        // The empty field after "<p>," is its count, so <p> is skipped and is not paired with
        // "<b>".
        QTest::newRow("field after a final comma still empty") << "<p>,\r\n\r\n<b>,1" << QStringList{"<b>=1"};
    }
    void readsFields()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, entries);
        TagList list;
        TagReadFailure failure;
        QVERIFY2(list.read(file, &failure), qPrintable(failure.reason));
        QCOMPARE(describe(list), entries);
        QCOMPARE(list.texts().size(), entries.size());
    }

    void readsCounts_data()
    {
        QTest::addColumn<QString>("field");
        // The sentinel -1000000 marks rows where the pair is dropped and the read still succeeds.
        QTest::addColumn<int>("count"); // -1000000: not a number, the pair is skipped

        const int skipped = -1000000;
        QTest::newRow("plain") << " 12 " << 12;
        QTest::newRow("plus sign") << "+7" << 7;
        QTest::newRow("leading zeros") << "0007" << 7;
        // A fraction rounds half to even: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2, while
        // anything above one half rounds away from zero.
        QTest::newRow("half to even, down") << "2.5" << 2;
        QTest::newRow("half to even, up") << "3.5" << 4;
        QTest::newRow("negative half") << "-2.5" << -2;
        QTest::newRow("above half") << "2.5001" << 3;
        QTest::newRow("below half") << "2.4999" << 2;
        QTest::newRow("minus zero point four") << "-0.4" << 0;
        QTest::newRow("trailing point") << "5." << 5;
        QTest::newRow("no integer digits") << ".5" << 0;
        QTest::newRow("top fraction") << "32767.4" << 32767;
        // -32768.5 rounds to the even -32768, so it stays within range.
        QTest::newRow("bottom half") << "-32768.5" << -32768;
        // Only plain decimal digits with an optional sign and point count as a number; anything
        // else drops the pair rather than failing the read.
        QTest::newRow("exponent") << "1e3" << skipped;
        QTest::newRow("hexadecimal") << "0x10" << skipped;
        QTest::newRow("two numbers") << "1 2" << skipped;
        QTest::newRow("sign alone") << "-" << skipped;
        QTest::newRow("point alone") << "." << skipped;
        QTest::newRow("non-ASCII digits") << "١٢" << skipped;
    }
    void readsCounts()
    {
        QFETCH(QString, field);
        QFETCH(int, count);
        TagList list;
        QVERIFY(list.read("t," + field));
        const QStringList expected = count == -1000000 ? QStringList{} : QStringList{"t=" + QString::number(count)};
        QCOMPARE(describe(list), expected);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("reason");

        const QString odd = QStringLiteral("нечётное число полей: после последнего тега нет числа использований");
        const QString range = QStringLiteral("число использований %1 вне пределов от -32768 до 32767");
        QTest::newRow("one field") << "a" << 1 << odd;
        QTest::newRow("odd field on the last line") << "a,1\r\nb" << 2 << odd;
        QTest::newRow("extra comment line leaves one field over") << kHeader + "#extra\r\n<p>, 1 \r\n<b>, 2 \r\n"
                                                                  << 7 << odd;
        // The comma at the end of the line opens an empty third field, so the field count is odd.
        QTest::newRow("comma ending the last line") << "a,1,\r\n" << 1 << odd;
        QTest::newRow("40000") << "a,1\r\nb, 40000 " << 2 << range.arg("40000");
        QTest::newRow("below range") << "b,-32769" << 1 << range.arg("-32769");
        // 32767.5 rounds to the even 32768, which is out of range, and the reason quotes the field
        // as written.
        QTest::newRow("rounds out of range") << "b,32767.5" << 1 << range.arg("32767.5");
        QTest::newRow("many digits") << "b,123456789012345678901" << 1 << range.arg("123456789012345678901");
        // The range is checked before the comment tag is looked at, so even a pair that would be
        // skipped can fail the read.
        QTest::newRow("range checked in a skipped pair") << "#b,40000" << 1 << range.arg("40000");
        QTest::newRow("skipped blank lines counted") << "a,1\r\n\r\n \r\nb, 40000" << 4 << range.arg("40000");
        QTest::newRow("line counted inside quotes") << "\"a\r\nb\",1\r\n\"c\nd\",99999" << 4 << range.arg("99999");
        QTest::newRow("1001 entries") << kHeader + entryLines(1001) << 1005 << QStringLiteral("записей больше 1000");
    }
    void failures()
    {
        QFETCH(QString, file);
        QFETCH(int, line);
        QFETCH(QString, reason);
        // Starting from a non-empty list shows that a failure changes nothing already held.
        TagList list = listOf("old,3\r\nolder,1");
        TagReadFailure failure;
        QVERIFY(!list.read(file, &failure));
        QCOMPARE(failure.line, line);
        QCOMPARE(failure.reason, reason);
        // A failed read leaves the list as it was: entries, counts and order.
        QCOMPARE(describe(list), (QStringList{"old=3", "older=1"}));
    }

    void capacity_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("count");

        QTest::newRow("1000 entries") << kHeader + entryLines(1000) << 1000;
        // Pairs that are skipped past the 1000th entry do not count against the capacity.
        QTest::newRow("1000 entries and skipped pairs") << kHeader + entryLines(1000) + "#t1001, 0 \r\nt1002,x\r\n"
                                                        << 1000;
    }
    void capacity()
    {
        QFETCH(QString, file);
        QFETCH(int, count);
        TagList list;
        QVERIFY(list.read(file));
        QCOMPARE(list.count(), count);
        // at() counts from 1; all counts are 0, so file order is kept, and the first and last
        // entries are t1 and t1000.
        QCOMPARE(list.at(1).text, QStringLiteral("t1"));
        QCOMPARE(list.at(count).text, QStringLiteral("t1000"));
    }

    void writes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("written"); // the entry lines after the header

        // A count of zero or more gets a blank on each side, while a negative one puts its minus
        // where the leading blank would be; z (0) is written before n (-3).
        QTest::newRow("number blanks") << "<br>,12\r\nn,-3\r\nz,0"
                                       << "<br>, 12 \r\nz, 0 \r\nn,-3 \r\n";
        QTest::newRow("written in slot order") << "a,1\r\nb,5"
                                               << "b, 5 \r\na, 1 \r\n";
        QTest::newRow("limits") << "a,32767\r\nb,-32768"
                                << "a, 32767 \r\nb,-32768 \r\n";
        QTest::newRow("quotes inside kept as they stand") << "<a href=\",1"
                                                          << "<a href=\", 1 \r\n";
        // A trailing blank needs no quotes because reading keeps trailing blanks.
        QTest::newRow("trailing blank") << "<a ,1"
                                        << "<a , 1 \r\n";
        QTest::newRow("comma quoted") << "\"a,b\",3"
                                      << "\"a,b\", 3 \r\n";
        QTest::newRow("line end quoted") << "\"x\r\ny\",1\r\n\"p\nq\",1"
                                         << "\"x\r\ny\", 1 \r\n\"p\nq\", 1 \r\n";
        // When quotes are needed, only the text before its first quote is quoted, and the rest
        // follows the closing quote, so the reader's appending rule gives back the same text.
        QTest::newRow("leading blank quoted") << "\" class=\"\",0"
                                              << "\" class=\"\", 0 \r\n";
        QTest::newRow("leading quote") << "\"\"\"q,0"
                                       << "\"\"\"q, 0 \r\n";
        // The text `a,bc"d` is written as the quoted `a,bc` followed by `"d`.
        QTest::newRow("comma before a quote") << "\"a,b\"c\"d,0"
                                              << "\"a,bc\"\"d, 0 \r\n";
        QTest::newRow("Cyrillic") << "<абв>,1"
                                  << "<абв>, 1 \r\n";
    }
    void writes()
    {
        QFETCH(QString, file);
        QFETCH(QString, written);
        const TagList list = listOf(file);
        QCOMPARE(list.fileText(), kHeader + written);

        // The written file reads back to the same entries in the same order.
        TagList reread;
        // Reading the written text back must give the same entries and then the same bytes.
        QVERIFY(reread.read(list.fileText()));
        QCOMPARE(describe(reread), describe(list));
        QCOMPARE(reread.fileText(), list.fileText());
    }

    void emptyListWritesHeaderOnly() { QCOMPARE(TagList().fileText(), kHeader); }

    void useCountsFirstEqualEntryWithoutReordering()
    {
        TagList list = listOf("a,2\r\nx,1\r\nX,1\r\nx,1");
        // use() raises the first entry that matches exactly, so "X" is left alone; an unknown text
        // changes nothing, and the order holds until sort().
        list.use("x");
        list.use("x");
        list.use("missing");
        QCOMPARE(describe(list), (QStringList{"a=2", "x=3", "X=1", "x=1"}));
        list.sort();
        QCOMPARE(describe(list), (QStringList{"x=3", "a=2", "X=1", "x=1"}));
    }

    void useStopsAtTheTopCount()
    {
        TagList list = listOf("a,32766");
        list.use("a");
        list.use("a");
        // The count stops at 32767 instead of going past it.
        QCOMPARE(describe(list), QStringList{"a=32767"});
    }

    void sortMovesOnlyStrictlyGreater()
    {
        // After use(), c and d have 4 while a and b keep 3; sort() moves c and d ahead and keeps
        // the file order within each count.
        TagList list = listOf("a,3\r\nb,3\r\nc,3\r\nd,3");
        list.use("c");
        list.use("d");
        list.sort();
        QCOMPARE(list.texts(), (QStringList{"c", "d", "a", "b"}));
    }
};

QTEST_MAIN(TagListTest)
#include "tst_taglist.moc"
