/*
 * Checks two helpers that keep editor state in step with edits, where an edit is a start, a count
 * of removed code units and a count of added ones. positionAfter carries one position through such
 * an edit. changeBetween reduces two texts to one edit covering all that lies between their common
 * start and common end. Both tests are driven by data tables, and the second also applies the edit
 * it gets, to prove that the edit rebuilds the new text.
 */
#include "TextChange.h"

#include <QTest>

using namespace quillon;

class TestTextChange : public QObject {
    Q_OBJECT
private slots:
    // A problem's place follows edits as a cursor kept in the document would.
    void placeFollowsAChange_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("after");
        // Typing strictly after the position leaves it alone, while typing at or before it pushes
        // it on by the added length, so 10 becomes 13.
        QTest::newRow("typed after it") << 10 << 11 << 0 << 3 << 10;
        QTest::newRow("typed right at it") << 10 << 10 << 0 << 3 << 13;
        QTest::newRow("typed before it") << 10 << 2 << 0 << 3 << 13;
        QTest::newRow("deleted before it") << 10 << 2 << 4 << 0 << 6;
        QTest::newRow("deleted up to it") << 10 << 6 << 4 << 0 << 6;
        // A position inside a replaced range stays where it is unless the new text ends sooner,
        // and then it lands on that end. From 8 with 1 added, 10 clamps to 9; with 9 added, 10
        // stays below the end at 17; with nothing added, it falls to 8.
        QTest::newRow("deleted around it") << 10 << 8 << 5 << 0 << 8;
        QTest::newRow("replaced by shorter text around it") << 10 << 8 << 5 << 1 << 9;
        QTest::newRow("replaced by longer text around it") << 10 << 8 << 5 << 9 << 10;
        QTest::newRow("recoloured around it") << 10 << 0 << 40 << 40 << 10;
        QTest::newRow("whole text replaced by a shorter one") << 30 << 0 << 40 << 12 << 12;
    }
    void placeFollowsAChange()
    {
        QFETCH(int, position);
        QFETCH(int, from);
        QFETCH(int, removed);
        QFETCH(int, added);
        QFETCH(int, after);
        QCOMPARE(positionAfter(position, {from, removed, added}), after);
    }

    // What was typed while a big page came in: all between the common start and end.
    void oneChangeBetweenTwoTexts_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("added");
        // Identical texts give an empty change placed at their length, here 8.
        QTest::newRow("same") << "<p>a</p>"
                              << "<p>a</p>" << 8 << 0 << 0;
        QTest::newRow("one word") << "<p>Глава 1</p>\n<p>x</p>"
                                  << "<p>Часть 1</p>\n<p>x</p>" << 3 << 5 << 5;
        QTest::newRow("first and last lines") << "a\nb\nc"
                                              << "x\nb\ny" << 0 << 5 << 5;
        // The common start and common end never overlap. aaaa and aa share a start of 2, which
        // leaves no room for a common end, so two letters are removed at 2.
        QTest::newRow("repeated letters meet once") << "aaaa"
                                                    << "aa" << 2 << 2 << 0;
        QTest::newRow("grown at the end") << "ab"
                                          << "abab" << 2 << 0 << 2;
        QTest::newRow("all") << "abc"
                             << "xyz" << 0 << 3 << 3;
        // U+1F600 and U+1F601 share their first code unit, U+1F3A8 and U+1F4A8 their last.
        QTest::newRow("a pair of code units differing in its second")
            << QStringLiteral("a\U0001F600b") << QStringLiteral("a\U0001F601b") << 1 << 2 << 2;
        // In both surrogate rows only one code unit differs, yet the change covers both units of
        // the pair, so it never starts or ends inside a character.
        QTest::newRow("a pair of code units differing in its first")
            << QStringLiteral("a\U0001F3A8b") << QStringLiteral("a\U0001F4A8b") << 1 << 2 << 2;
    }

    void oneChangeBetweenTwoTexts()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        const TextChange change = changeBetween(before, after);
        QTEST(change.from, "from");
        QTEST(change.removed, "removed");
        QTEST(change.added, "added");
        // Replacing the removed span of the old text with the added span, taken from the new text
        // at the same start, must give the new text exactly.
        QCOMPARE(QString(before).replace(change.from, change.removed, after.mid(change.from, change.added)), after);
    }
};

QTEST_MAIN(TestTextChange)
#include "tst_textchange.moc"
