/*
 * Checks replacementFor, which finds non-overlapping, case-sensitive matches from left to right
 * and returns their sorted positions, the match length and the replacement text. It returns
 * nothing when the command would leave the text alone. applied rebuilds the text from that result,
 * and each row compares it. longPage checks that 100000 matches are found and that the reverse
 * replacement restores the page exactly.
 */
#include "Replace.h"

#include <QtTest>

using namespace quillon;

class TestReplace : public QObject {
    Q_OBJECT

private slots:
    void replace_data();
    void replace();
    void longPage();
};

void TestReplace::replace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("with");
    QTest::addColumn<QString>("expected"); // null: the command leaves the text alone

    QTest::newRow("aa by b in aaaa") << "aaaa"
                                     << "aa"
                                     << "b"
                                     << "bb";
    QTest::newRow("aa by b in aaa") << "aaa"
                                    << "aa"
                                    << "b"
                                    << "ba";
    // In ababa, aba matches at 0; the candidate at 2 overlaps it and is skipped, giving Xba.
    QTest::newRow("overlaps not matched") << "ababa"
                                          << "aba"
                                          << "X"
                                          << "Xba";
    QTest::newRow("a by aa doubles once") << "abca"
                                          << "a"
                                          << "aa"
                                          << "aabcaa";
    // Positions refer to the original text, so the inserted xyx is never searched again.
    QTest::newRow("inserted text not searched") << "xy"
                                                << "x"
                                                << "xyx"
                                                << "xyxy";
    QTest::newRow("Td is not td") << "<td>Td</TD>"
                                  << "Td"
                                  << "th"
                                  << "<td>th</TD>";
    // Matching is case-sensitive in Cyrillic too: only the lower-case тд is replaced.
    QTest::newRow("cyrillic case counts") << "Тд тд ТД"
                                          << "тд"
                                          << "ячейка"
                                          << "Тд ячейка ТД";
    QTest::newRow("ё is not е") << "ёе"
                                << "е"
                                << "Е"
                                << "ёЕ";
    QTest::newRow("not found") << "abc"
                               << "z"
                               << "y"
                               << "abc";
    // An empty with, an empty find, or both, give no replacement at all, so this command cannot
    // delete text.
    QTest::newRow("cannot delete") << "abc"
                                   << "abc"
                                   << "" << QString();
    QTest::newRow("line breaks") << "a\r\nb\r\n"
                                 << "\r\n"
                                 << "<br>\r\n"
                                 << "a<br>\r\nb<br>\r\n";
    QTest::newRow("longer than text") << "ab"
                                      << "abc"
                                      << "x"
                                      << "ab";
    QTest::newRow("empty find") << "abc"
                                << ""
                                << "x" << QString();
    QTest::newRow("empty with") << "abc"
                                << "b"
                                << "" << QString();
    QTest::newRow("both empty") << "abc"
                                << ""
                                << "" << QString();
}

namespace {

// The text with the replacement made, as the source box makes it.
QString applied(QString text, const Replacement &replacement)
{
    // Replacing from the last position back keeps earlier positions valid, since each edit only
    // shifts the text after it. For example, aaaa with matches at 0 and 2 becomes aab and then bb.
    for (auto at = replacement.at.crbegin(); at != replacement.at.crend(); ++at)
        text.replace(*at, replacement.length, replacement.with);
    return text;
}

} // namespace

void TestReplace::replace()
{
    QFETCH(QString, text);
    QFETCH(QString, find);
    QFETCH(QString, with);
    QFETCH(QString, expected);

    const std::optional<Replacement> replacement = replacementFor(text, find, with);
    QCOMPARE(replacement.has_value(), !expected.isNull());
    if (replacement) {
        QCOMPARE(applied(text, *replacement), expected);
        // applied walks the positions backwards, which is only correct when they are sorted.
        QVERIFY(std::is_sorted(replacement->at.cbegin(), replacement->at.cend()));
    }
}

void TestReplace::longPage()
{
    const QString unit = QStringLiteral("<p>x</p>\r\n");
    // Each unit holds p> twice, so 50000 units give the 100000 matches checked below.
    const QString page = unit.repeated(50000);
    const std::optional<Replacement> there = replacementFor(page, QStringLiteral("p>"), QStringLiteral("P >"));
    QVERIFY(there);
    QCOMPARE(there->at.size(), 100000);
    const QString result = applied(page, *there);
    QCOMPARE(result, QStringLiteral("<P >x</P >\r\n").repeated(50000));
    const std::optional<Replacement> back = replacementFor(result, QStringLiteral("P >"), QStringLiteral("p>"));
    QVERIFY(back);
    QCOMPARE(applied(result, *back), page);
}

QTEST_MAIN(TestReplace)
#include "tst_replace.moc"
