/*
 * Exercises the text search. TextMatcher finds matches of a plain or regular-expression pattern
 * under case and whole-word switches, and each case checks that stepping forward with next(),
 * collecting line by line with appendLineMatches() and stepping back with previous() all give the
 * same list. Free helpers pick the next or previous match index with wrap-around and format the
 * match count. BackgroundSearch takes locate and count requests and reports through its found and
 * counted signals, and the tests check that only the newest request of each kind answers.
 */
#include "BackgroundSearch.h"
#include "TextSearch.h"

#include <QSignalSpy>
#include <QTest>

using namespace quillon;

// Registering these types lets them sit in QTest data columns and come back out of the QVariant
// arguments that a QSignalSpy records.
Q_DECLARE_METATYPE(quillon::TextMatch)
Q_DECLARE_METATYPE(quillon::SearchOptions)

namespace {

using Matches = QList<TextMatch>;

// Every match of the text, found by stepping with next().
Matches allByNext(const TextMatcher &m, const QString &text)
{
    Matches out;
    // Each search resumes at the end of the last match, so matches never overlap, and the loop
    // stops at the first invalid match.
    for (TextMatch found = m.next(text, 0); found.isValid(); found = m.next(text, found.end()))
        out.append(found);
    return out;
}

SearchOptions opts(bool matchCase, bool wholeWords, bool regularExpression)
{
    // The braces fill SearchOptions in this order, so swapping the arguments swaps the switches.
    return {matchCase, wholeWords, regularExpression};
}

} // namespace

class TestTextSearch : public QObject {
    Q_OBJECT
private slots:
    void matches_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<SearchOptions>("options");
        // Each expected match is a start and a length in UTF-16 code units.
        QTest::addColumn<Matches>("expected");
        const SearchOptions plain = opts(false, false, false);
        QTest::newRow("plain ignores case") << "Td td TD"
                                            << "td" << plain << Matches{{0, 2}, {3, 2}, {6, 2}};
        QTest::newRow("plain Cyrillic ignores case") << "Дом дом"
                                                     << "ДОМ" << plain << Matches{{0, 3}, {4, 3}};
        QTest::newRow("case counts") << "Td td TD"
                                     << "td" << opts(true, false, false) << Matches{{3, 2}};
        QTest::newRow("case counts in Cyrillic") << "Дом дом"
                                                 << "дом" << opts(true, false, false) << Matches{{4, 3}};
        QTest::newRow("no overlap") << "aaaa"
                                    << "aa" << plain << Matches{{0, 2}, {2, 2}};
        QTest::newRow("no match") << "<p>text</p>"
                                  << "div" << plain << Matches{};
        // In td tdx xtd td_ td only the words at 0 and 15 count, so an underscore joins a word
        // while a space does not.
        QTest::newRow("whole word") << "td tdx xtd td_ td"
                                    << "td" << opts(false, true, false) << Matches{{0, 2}, {15, 2}};
        // The period after the last дом ends that word, so it matches at 10, while домик at 4 does
        // not.
        QTest::newRow("whole word Cyrillic") << "дом домик дом."
                                             << "дом" << opts(false, true, false) << Matches{{0, 3}, {10, 3}};
        QTest::newRow("whole word skips to the next") << "ab ab"
                                                      << "ab" << opts(false, true, false) << Matches{{0, 2}, {3, 2}};
        QTest::newRow("expression") << "<td>1</td><td>22</td>"
                                    << "<td>\\d+" << opts(false, false, true) << Matches{{0, 5}, {10, 6}};
        QTest::newRow("expression case") << "Ab ab"
                                         << "a." << opts(true, false, true) << Matches{{3, 2}};
        QTest::newRow("expression whole word") << "cat cats cat"
                                               << "ca\\w" << opts(false, true, true) << Matches{{0, 3}, {9, 3}};
        QTest::newRow("expression \\w knows Cyrillic") << "слово"
                                                       << "\\w+" << opts(false, false, true) << Matches{{0, 5}};
        // a* also matches empty at 0, 3 and 4, but only the non-empty run aa at 1 is reported.
        QTest::newRow("empty matches are skipped") << "baab"
                                                   << "a*" << opts(false, false, true) << Matches{{1, 2}};
        QTest::newRow("a line start anchors each line") << "ab\nab"
                                                        << "^a" << opts(false, false, true) << Matches{{0, 1}, {3, 1}};
        // Lines are searched apart, so \s never reaches the line end between them.
        QTest::newRow("never across a line end") << "a\nb"
                                                 << "a\\sb" << opts(false, false, true) << Matches{};
        QTest::newRow("plain at the very end") << "xx\n\nend"
                                               << "end" << plain << Matches{{4, 3}};
    }
    void matches()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(SearchOptions, options);
        QFETCH(Matches, expected);
        const TextMatcher m(pattern, options);
        QVERIFY(m.isValid());
        QCOMPARE(allByNext(m, text), expected);
        // The line-by-line count finds the same matches.
        Matches byLines;
        int offset = 0;
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            m.appendLineMatches(line, offset, byLines);
            // One is added for each line end dropped by split: in xx, an empty line, then end, the
            // lines start at 0, 3 and 4, which places end at 4.
            offset += int(line.size()) + 1;
        }
        QCOMPARE(byLines, expected);
        // Going backwards from the end meets them in reverse.
        Matches backwards;
        // Each backward step searches only before the start of the match just found, and
        // prepending restores the forward order.
        for (TextMatch found = m.previous(text, int(text.size())); found.isValid();
             found = m.previous(text, found.start))
            backwards.prepend(found);
        QCOMPARE(backwards, expected);
    }

    void badExpressionSaysWhyInRussian_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("reason");
        QTest::newRow("open parenthesis") << "(td"
                                          << "не хватает закрывающей скобки «)»";
        QTest::newRow("closing parenthesis") << "td)"
                                             << "лишняя закрывающая скобка «)»";
        QTest::newRow("class") << "[a-"
                               << "не хватает скобки «]»";
        QTest::newRow("nothing to repeat") << "*td"
                                           << "повторять нечего";
        QTest::newRow("trailing backslash") << "td\\"
                                            << "выражение кончается знаком «\\»";
    }
    void badExpressionSaysWhyInRussian()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, reason);
        const TextMatcher m(pattern, opts(false, false, true));
        QVERIFY(!m.isValid());
        // Every message opens with the same fixed prefix, which is asserted before looking for the
        // reason specific to the pattern.
        QVERIFY2(m.error().startsWith(QStringLiteral("Неверное выражение (знак ")), qPrintable(m.error()));
        QVERIFY2(m.error().contains(reason), qPrintable(m.error()));
        // An invalid matcher finds nothing, even in text that holds the pattern literally.
        QVERIFY(!m.next(QStringLiteral("(td td)"), 0).isValid());
        // The same text is an ordinary search without the switch.
        QVERIFY(TextMatcher(pattern, opts(false, false, false)).isValid());
    }

    void stepsGoRoundTheEnds_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("wrapped");
        QTest::newRow("next from the top") << true << 0 << 0 << false;
        // With matches at 2, 10 and 20, a forward step from 10 takes the match that starts there,
        // while from 21 it wraps to the first and says so.
        QTest::newRow("next at a match") << true << 10 << 1 << false;
        QTest::newRow("next after the last") << true << 21 << 0 << true;
        // A backward step from 10 skips the match starting at 10 and returns the one at 2. From 0
        // it wraps to the last, and from past the text it reaches the last without wrapping.
        QTest::newRow("previous before a match") << false << 10 << 0 << false;
        QTest::newRow("previous from the top") << false << 0 << 2 << true;
        QTest::newRow("previous from the end") << false << 99 << 2 << false;
    }
    void stepsGoRoundTheEnds()
    {
        QFETCH(bool, forward);
        QFETCH(int, from);
        const Matches matches{{2, 3}, {10, 3}, {20, 3}};
        const Step s = forward ? nextIndex(matches, from) : previousIndex(matches, from);
        QTEST(s.index, "index");
        QTEST(s.wrapped, "wrapped");
        // An empty list gives index -1.
        QCOMPARE(nextIndex({}, 0).index, -1);
        QCOMPARE(indexOfMatch(matches, {10, 3}), 1);
        // Lookup needs both start and length to be equal, so {10, 2} is not found.
        QCOMPARE(indexOfMatch(matches, {10, 2}), -1);
    }

    void countText()
    {
        // The index is zero-based and shown one higher, and -1 means no current match. The last
        // argument tells whether counting has finished, which decides between the not-found text
        // and the still-counting text when the count is 0.
        QCOMPARE(matchCountText(2, 12, true), QStringLiteral("3 из 12"));
        QCOMPARE(matchCountText(-1, 12, true), QStringLiteral("найдено: 12"));
        QCOMPARE(matchCountText(-1, 0, true), QStringLiteral("не найдено"));
        QCOMPARE(matchCountText(-1, 0, false), QStringLiteral("идёт подсчёт…"));
    }

    void backgroundSearchAnswersTheLatestRequestOnly()
    {
        QString page;
        // Twenty thousand rows make each request slow enough that later requests arrive while
        // earlier ones are still pending.
        for (int i = 0; i < 20000; ++i)
            page += QStringLiteral("<tr><td>строка %1</td></tr>\n").arg(i);
        BackgroundSearch search;
        QSignalSpy found(&search, &BackgroundSearch::found);
        QSignalSpy counted(&search, &BackgroundSearch::counted);
        search.count(page, QStringLiteral("td"), {});
        search.locate(page, QStringLiteral("строка 5"), {}, 0);
        const int locate = search.locate(page, QStringLiteral("строка 19999"), {}, 0);
        // Only row 1 holds строка 1 as a whole word, since in every higher row whose number starts
        // with 1 a digit follows, so the count is 1.
        const int count = search.count(page, QStringLiteral("строка 1"), opts(false, true, false));
        QTRY_COMPARE(counted.size(), 1);
        QTRY_COMPARE(found.size(), 1);
        // After the worker is idle and queued signals are delivered, the spies still hold one
        // entry each, so the superseded requests were dropped, not merely late.
        search.waitForIdle();
        QCoreApplication::processEvents();
        QCOMPARE(found.size(), 1);
        QCOMPARE(counted.size(), 1);
        // found carries the request number that locate returned, then the match, then the wrap
        // flag; counted carries its request number first and the count third.
        QCOMPARE(found[0][0].toInt(), locate);
        QCOMPARE(found[0][1].value<TextMatch>().start, int(page.indexOf(QStringLiteral("строка 19999"))));
        QCOMPARE(found[0][2].toBool(), false);
        QCOMPARE(counted[0][0].toInt(), count);
        QCOMPARE(counted[0][2].toInt(), 1);
    }

    void backgroundLocateWrapsToTheTop()
    {
        const QString page = QStringLiteral("<b>x</b>\n<i>y</i>\n");
        BackgroundSearch search;
        QSignalSpy found(&search, &BackgroundSearch::found);
        // From 12 there is no later <b>, so the search wraps to the one at 0 and sets the wrap
        // flag.
        search.locate(page, QStringLiteral("<b>"), {}, 12);
        QTRY_COMPARE(found.size(), 1);
        QCOMPARE(found[0][1].value<TextMatch>(), (TextMatch{0, 3}));
        QCOMPARE(found[0][2].toBool(), true);
        search.locate(page, QStringLiteral("<u>"), {}, 5);
        QTRY_COMPARE(found.size(), 2);
        // A pattern with no match still gets an answer, holding an invalid match.
        QVERIFY(!found[1][1].value<TextMatch>().isValid());
    }

    void cancelledSearchNeverAnswers()
    {
        QString page;
        for (int i = 0; i < 2000; ++i)
            page += QStringLiteral("abc\n");
        BackgroundSearch search;
        QSignalSpy counted(&search, &BackgroundSearch::counted);
        search.count(page, QStringLiteral("b"), {});
        // Cancelling right after the request means no counted signal arrives, even once the worker
        // stops and queued events are processed.
        search.cancel();
        search.waitForIdle();
        QCoreApplication::processEvents();
        QCOMPARE(counted.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTextSearch)
#include "tst_textsearch.moc"
