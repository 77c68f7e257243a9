/*
 * Checks small comfort rules. It covers the RecentPages list of recently opened pages, with its
 * storage under numbered settings keys and its menu captions. It also covers zoom and font size
 * stepping, parsing of a line number the user types, and carving a find bar from the bottom of a
 * rectangle. Each slot works on plain values or a temporary folder; QTEST_GUILESS_MAIN gives only
 * a core application.
 */
#include "EditorSteps.h"
#include "Layout.h"
#include "RecentPages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quillon;

class TestComfortRules : public QObject {
    Q_OBJECT
private slots:
    void recentPagesNewestFirstAtMostTen()
    {
        RecentPages recent;
        // Twelve pages are added; with p12 first and p3 last, the list keeps the newest ten and p1
        // and p2 fall off.
        for (int i = 1; i <= 12; ++i)
            recent.add(QStringLiteral("/site/p%1.htm").arg(i));
        QCOMPARE(recent.paths().size(), RecentPages::kLimit);
        QCOMPARE(recent.paths().first(), QStringLiteral("/site/p12.htm"));
        QCOMPARE(recent.paths().last(), QStringLiteral("/site/p3.htm"));
        // Opening one again moves it to the top instead of listing it twice.
        recent.add(QStringLiteral("/site/sub/../p5.htm"));
        // The path is normalised before matching, so "sub/.." collapses and the entry matches the
        // listed p5.
        QCOMPARE(recent.paths().first(), QStringLiteral("/site/p5.htm"));
        QCOMPARE(recent.paths().count(QStringLiteral("/site/p5.htm")), 1);
        QCOMPARE(recent.paths().size(), RecentPages::kLimit);
    }

    void recentPagesSurviveTheSettings()
    {
        RecentPages recent;
        recent.add(QStringLiteral("/a.htm"));
        recent.add(QStringLiteral("/b.htm"));
        // stored() pads to kLimit entries, putting empty strings after the real paths.
        const QStringList stored = recent.stored();
        QCOMPARE(stored.size(), RecentPages::kLimit);
        QCOMPARE(stored.mid(0, 3), (QStringList{"/b.htm", "/a.htm", ""}));
        RecentPages again;
        // read() skips empty entries and keeps only the first copy of a duplicate, in order.
        again.read(QStringList{"", "/b.htm", "/a.htm", "/b.htm"});
        QCOMPARE(again.paths(), (QStringList{"/b.htm", "/a.htm"}));
        // Keys are numbered from one: index 0 maps to recent1 and index 9 to recent10.
        QCOMPARE(RecentPages::key(0), QStringLiteral("recent1"));
        QCOMPARE(RecentPages::key(9), QStringLiteral("recent10"));
    }

    void recentCaptionsShowAmpersands()
    {
        // Captions are numbered from 1, and the ampersand is doubled so that a Qt menu shows it
        // instead of taking it as a shortcut marker.
        QCOMPARE(RecentPages::caption(0, QStringLiteral("/a&b/p.htm")), QStringLiteral("1. /a&&b/p.htm"));
        QTemporaryDir dir;
        const QString page = dir.filePath(QStringLiteral("p.htm"));
        // isAvailable is false for a missing path and for a folder, and true once the file exists.
        QVERIFY(!RecentPages::isAvailable(page));
        QFile f(page);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(RecentPages::isAvailable(page));
        QVERIFY(!RecentPages::isAvailable(dir.path()));
    }

    void fontAndZoomSteps_data()
    {
        QTest::addColumn<double>("current");
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("next");
        // Direction 1 moves one step up, -1 one step down, and 0 returns to 1.0.
        QTest::newRow("bigger") << 1.0 << 1 << 1.1;
        QTest::newRow("smaller") << 1.0 << -1 << 0.9;
        QTest::newRow("normal") << 2.5 << 0 << 1.0;
        // The ends of the range stay where they are.
        QTest::newRow("largest stays") << 3.0 << 1 << 3.0;
        QTest::newRow("smallest stays") << 0.5 << -1 << 0.5;
        // 1.2 lies between the steps 1.1 and 1.25, so up goes to the next step above it and down
        // to the next step below.
        QTest::newRow("between steps up") << 1.2 << 1 << 1.25;
        QTest::newRow("between steps down") << 1.2 << -1 << 1.1;
    }
    void fontAndZoomSteps()
    {
        QFETCH(double, current);
        QFETCH(int, direction);
        QFETCH(double, next);
        QCOMPARE(nextZoomFactor(current, direction), next);
        // The arguments are current size, direction and normal size; direction 0 returns the third
        // argument, here 9.
        QCOMPARE(nextFontPoints(10, 1, 9), 11);
        QCOMPARE(nextFontPoints(10, -1, 9), 9);
        QCOMPARE(nextFontPoints(14, 0, 9), 9);
        QCOMPARE(nextFontPoints(kLargestFontPoints, 1, 9), kLargestFontPoints);
        QCOMPARE(nextFontPoints(kSmallestFontPoints, -1, 9), kSmallestFontPoints);
    }

    void lineNumberAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("error");
        QTest::newRow("first") << "1" << 0 << "";
        // Answers are trimmed and read as one-based numbers. The result is zero-based, and -1
        // means the answer was refused with an error.
        QTest::newRow("last with blanks") << " 40 " << 39 << "";
        QTest::newRow("zero") << "0" << -1 << "Строки 0 нет: в странице строк от 1 до 40.";
        QTest::newRow("beyond") << "41" << -1 << "Строки 41 нет: в странице строк от 1 до 40.";
        QTest::newRow("negative") << "-3" << -1 << "Строки -3 нет: в странице строк от 1 до 40.";
        QTest::newRow("words") << "десять" << -1 << "«десять» — не номер строки. Введите целое число от 1 до 40.";
        // A number too big for an int is reported as not a number, not as out of range.
        QTest::newRow("huge") << "99999999999999999999" << -1
                              << "«99999999999999999999» — не номер строки. Введите целое число от 1 до 40.";
        // Placeholder-like text in the answer must appear literally in the message.
        QTest::newRow("a place marker") << "%2" << -1 << "«%2» — не номер строки. Введите целое число от 1 до 40.";
    }
    void lineNumberAnswers()
    {
        QFETCH(QString, answer);
        const LineAnswer a = readLineNumber(answer, 40);
        QTEST(a.line, "line");
        QTEST(a.error, "error");
    }

    void findBarTakesTheBottomOfTheSourceBox()
    {
        // takeBarFromBottom shrinks the box in place and returns the strip it took. Here 2835 -
        // 810 leaves 2025, so the bar starts at 60 + 2025 = 2085.
        QRect box(60, 60, 9000, 2835);
        const QRect bar = takeBarFromBottom(box, 810);
        QCOMPARE(box, QRect(60, 60, 9000, 2025));
        QCOMPARE(bar, QRect(60, 2085, 9000, 810));
        QRect tiny(60, 60, 9000, 300);
        // When the box is shorter than the bar, the bar gets the whole box and the box is left
        // with zero height.
        const QRect squeezed = takeBarFromBottom(tiny, 810);
        QCOMPARE(tiny.height(), 0);
        QCOMPARE(squeezed, QRect(60, 60, 9000, 300));
    }
};

QTEST_GUILESS_MAIN(TestComfortRules)
#include "tst_comfortrules.moc"
