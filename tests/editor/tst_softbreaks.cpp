/*
 * Tests how the source box shows pages with very long lines. shownText cuts each over-long line
 * into pieces and markContinuingBlocks flags the blocks that continue a line. pageText, lineCount
 * and textBetween then read the page back as if those breaks were not there. PageLine,
 * shownPosition, joinedOffset and SoftBreakIndex map between document positions, where each soft
 * break takes one separator, and offsets in the joined page. Later tests check that
 * insertShownText keeps real line ends, that undo restores the pieces, and that an index updated
 * through changedFrom agrees with a freshly built one.
 */
#include "SoftBreaks.h"

#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

using namespace quillon;

namespace {

// A document filled the way the source box fills it with a page.
void fill(QTextDocument &document, const QString &text, int longest, int piece)
{
    const ShownText shown = shownText(text, longest, piece);
    document.setPlainText(shown.text);
    markContinuingBlocks(document, shown.continuing);
}

QStringList blockTexts(const QTextDocument &document)
{
    QStringList texts;
    for (QTextBlock b = document.firstBlock(); b.isValid(); b = b.next())
        texts << (continuesLine(b) ? QStringLiteral("+") : QString()) + b.text();
    return texts;
}

// A line of tags, 40 characters a tag.
QString tagLine(int tags)
{
    QString line;
    for (int i = 0; i < tags; ++i)
        line += QStringLiteral("<p class=\"c%1\">текст абзаца</p>").arg(i % 10, 2, 10, QLatin1Char('0'));
    return line;
}

} // namespace

class TestSoftBreaks : public QObject {
    Q_OBJECT
private slots:
    // With longest 8 and piece 5, a line over 8 characters is cut. Each block ends at the first >
    // past the piece length if that keeps it within 8, and otherwise takes exactly 5. For example,
    // <a>xx<b>yy… ends its first block at the > at index 7, while abcdefgh> has its > at index 8,
    // out of reach, so abcde is cut. A remainder of 8 or fewer, such as jklmnopq, stays whole.
    // Cutting at 5 in abcd😀 would split the surrogate pair, so that block stops at 4.
    void breaksOnlyLongLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("blocks");
        QTest::newRow("short lines stay") << QStringLiteral("<a>\n<b>\n") << QStringList{"<a>", "<b>", ""};
        QTest::newRow("after the first tag end past the piece")
            << QStringLiteral("<a>xx<b>yy<c>zz<d>") << QStringList{"<a>xx<b>", "+yy<c>", "+zz<d>"};
        QTest::newRow("no tag end near: a piece of fixed length")
            << QStringLiteral("abcdefghijklmn") << QStringList{"abcde", "+fghij", "+klmn"};
        QTest::newRow("tag end at the edge of reach")
            << QStringLiteral("abcdefg>ijklmnopq") << QStringList{"abcdefg>", "+ijklm", "+nopq"};
        QTest::newRow("tag end just out of reach")
            << QStringLiteral("abcdefgh>ijklmnopq") << QStringList{"abcde", "+fgh>i", "+jklmnopq"};
        QTest::newRow("never between the halves of a pair")
            << QStringLiteral("abcd\U0001F600fghijklmn")
            << QStringList{"abcd", QStringLiteral("+\U0001F600fgh"), "+ijklmn"};
        QTest::newRow("real line ends between broken lines")
            << QStringLiteral("<a>xx<b>yy<c>\nshort\n<a>xx<b>yy<c>")
            << QStringList{"<a>xx<b>", "+yy<c>", "short", "<a>xx<b>", "+yy<c>"};
    }
    void breaksOnlyLongLines()
    {
        QFETCH(QString, text);
        QTextDocument document;
        // Small limits of 8 and 5 keep the cuts readable; longPageRoundTrip uses the real
        // constants.
        fill(document, text, 8, 5);
        QFETCH(QStringList, blocks);
        QCOMPARE(blockTexts(document), blocks);
        // Taken back whole, and counted as the lines they are.
        QCOMPARE(pageText(document), text);
        QCOMPARE(lineCount(document), int(text.count(QLatin1Char('\n'))) + 1);
    }

    void longPageRoundTrip()
    {
        const QString text = QStringLiteral("<html>\n") + tagLine(60000) + QStringLiteral("\n</html>");
        QTextDocument document;
        fill(document, text, kLongestShownLine, kShownPieceLength);
        QVERIFY(document.blockCount() > 1000);
        for (QTextBlock b = document.firstBlock(); b.isValid(); b = b.next())
            QVERIFY(b.length() <= kLongestShownLine + 1);
        QCOMPARE(pageText(document), text);
        QCOMPARE(lineCount(document), 3);
        SoftBreakIndex index;
        index.setDocument(&document);
        QCOMPARE(index.lineOfBlock(document.lastBlock()), 2);
        QCOMPARE(firstBlockOfLine(document, 2).text(), QStringLiteral("</html>"));
    }

    void stretchesAcrossSoftBreaks_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("text");
        // Blocks "<a>xx<b>", "yy<c>", "zz<d>", "end": the separators at 8 and 14
        // are soft, the one at 20 a real line end.
        QTest::newRow("across a soft break") << 6 << 11 << QStringLiteral("b>yy");
        QTest::newRow("across a real line end") << 18 << 23 << QStringLiteral("d>\nen");
        QTest::newRow("all") << 0 << 24 << QStringLiteral("<a>xx<b>yy<c>zz<d>\nend");
    }
    // textBetween drops soft separators and keeps real ones as \n. From 6 to 11 covers b> at 6 and
    // 7, the soft separator at 8 and yy at 9 and 10, which gives b>yy.
    void stretchesAcrossSoftBreaks()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QTextDocument document;
        fill(document, QStringLiteral("<a>xx<b>yy<c>zz<d>\nend"), 8, 5);
        QTEST(textBetween(document, from, to), "text");
    }

    void placesOfTheJoinedLine()
    {
        QTextDocument document;
        fill(document, QStringLiteral("<a>xx<b>yy<c>zz<d>\nend"), 8, 5);
        // Built from the middle block, the line spans blocks 0 to 2. position adds one for each
        // soft break passed: offset 8 becomes 9, and offset 15, past both breaks, becomes 17.
        const PageLine line(document.findBlockByNumber(1));
        QCOMPARE(line.text(), QStringLiteral("<a>xx<b>yy<c>zz<d>"));
        QCOMPARE(line.firstBlock().blockNumber(), 0);
        QCOMPARE(line.lastBlock().blockNumber(), 2);
        QCOMPARE(line.position(7), 7);
        QCOMPARE(line.position(8), 9);
        // An end at the break stays before it, so a selection takes no separator.
        QCOMPARE(line.position(8, true), 8);
        QCOMPARE(line.position(15), 17);

        // A copy of the page that joined the pieces: breaks taken out at 8 and 13.
        const QList<int> breaks{8, 13};
        for (int offset : {0, 7, 8, 12, 13, 18}) {
            const int box = shownPosition(breaks, offset);
            QCOMPARE(textBetween(document, box, box + 1), pageText(document).mid(offset, 1));
            QCOMPARE(joinedOffset(breaks, box), offset);
        }
        QCOMPARE(shownPosition(breaks, 8, true), 8);

        // The index of the document finds the same breaks.
        SoftBreakIndex index;
        index.setDocument(&document);
        for (int offset : {0, 7, 8, 12, 13, 18}) {
            QCOMPARE(index.positionAtPageOffset(offset), shownPosition(breaks, offset));
            QCOMPARE(index.positionAtPageOffset(offset, true), shownPosition(breaks, offset, true));
        }
        for (int box = 0; box < document.characterCount(); ++box)
            QCOMPARE(index.pageOffsetAt(box), joinedOffset(breaks, box));
        QCOMPARE(index.lineOfBlock(document.findBlockByNumber(2)), 0);
        QCOMPARE(index.lineOfBlock(document.findBlockByNumber(3)), 1);
    }

    // What is typed or pasted keeps its real line ends; undo brings the pieces back.
    void insertingKeepsLineEnds_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("page");
        QTest::newRow("line end inside a piece")
            << 10 << QStringLiteral("\n") << QStringLiteral("<a>xx<b>y\ny<c>zz<d>\nend");
        QTest::newRow("lines pasted into a piece")
            << 10 << QStringLiteral("1\r\n2\r3") << QStringLiteral("<a>xx<b>y1\n2\n3y<c>zz<d>\nend");
        QTest::newRow("text pasted at a line's start")
            << 21 << QStringLiteral("<q>ab<q>cd<q>ef") << QStringLiteral("<a>xx<b>yy<c>zz<d>\n<q>ab<q>cd<q>efend");
    }
    // Inside a piece, \r\n and \r become real line ends. Text pasted at a line's start joins that
    // line. One undo removes the whole insertion and restores the four blocks.
    void insertingKeepsLineEnds()
    {
        QFETCH(int, at);
        QFETCH(QString, typed);
        QTextDocument document;
        const QString before = QStringLiteral("<a>xx<b>yy<c>zz<d>\nend");
        fill(document, before, 8, 5);
        QTextCursor cursor(&document);
        cursor.setPosition(at);
        insertShownText(cursor, typed);
        QTEST(pageText(document), "page");
        document.undo();
        QCOMPARE(pageText(document), before);
        QCOMPARE(document.blockCount(), 4);
    }

    // Deleting 7 to 10 removes the >, the soft separator and one y. Undo must restore the
    // separator still marked as continuing, not as a real line end.
    void undoKeepsTheBreakSoft()
    {
        QTextDocument document;
        fill(document, QStringLiteral("<a>xx<b>yy<c>zz<d>"), 8, 5);
        QTextCursor cursor(&document);
        cursor.setPosition(7);
        cursor.setPosition(10, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        QCOMPARE(pageText(document), QStringLiteral("<a>xx<by<c>zz<d>"));
        document.undo();
        QCOMPARE(pageText(document), QStringLiteral("<a>xx<b>yy<c>zz<d>"));
        QVERIFY(continuesLine(document.findBlockByNumber(1)));
    }

    // An index asked along the way and told of each change answers as one
    // made afresh for the document as it now is.
    void indexFollowsChanges_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("undone");
        QTest::newRow("letter in a piece") << 10 << 0 << QStringLiteral("y") << false;
        QTest::newRow("letter at a piece's start") << 9 << 0 << QStringLiteral("y") << false;
        QTest::newRow("break taken out") << 7 << 3 << QString() << false;
        QTest::newRow("break taken out, undone") << 7 << 3 << QString() << true;
        QTest::newRow("line end typed in a piece") << 11 << 0 << QStringLiteral("\n") << false;
        QTest::newRow("long line pasted") << 24 << 0 << QStringLiteral("<a>xx<b>yy<c>zz<d>") << false;
        QTest::newRow("long line pasted, undone") << 24 << 0 << QStringLiteral("<a>xx<b>yy<c>zz<d>") << true;
        QTest::newRow("everything replaced") << 0 << 27 << QStringLiteral("<q>ab<q>cd<q>ef") << false;
    }
    // The page has soft breaks in its first and third real lines. Every contentsChange calls
    // changedFrom with the first changed position. After the edit, and after an undo in some rows,
    // every mapping of kept must equal that of a fresh index.
    void indexFollowsChanges()
    {
        QFETCH(int, from);
        QFETCH(int, removed);
        QFETCH(QString, typed);
        QFETCH(bool, undone);
        QTextDocument document;
        fill(document, QStringLiteral("<a>xx<b>yy<c>zz<d>\nend\n<e>xx<f>yy<g>"), 8, 5);
        // Only a document with a layout tells of its changes.
        document.documentLayout();
        SoftBreakIndex kept;
        kept.setDocument(&document);
        QObject::connect(&document, &QTextDocument::contentsChange, &document,
                         [&kept](int position, int, int) { kept.changedFrom(position); });
        // This query makes kept build its state before any edit, which is the case changedFrom has
        // to handle. The last position maps to the page's length.
        QCOMPARE(kept.pageOffsetAt(document.characterCount() - 1), int(pageText(document).size()));
        QTextCursor cursor(&document);
        cursor.setPosition(from);
        // The selection end is clamped to characterCount - 1, so it never covers the document's
        // final separator.
        cursor.setPosition(std::min(from + removed, document.characterCount() - 1), QTextCursor::KeepAnchor);
        insertShownText(cursor, typed);
        if (undone)
            document.undo();

        SoftBreakIndex fresh;
        fresh.setDocument(&document);
        const int end = document.characterCount();
        for (int box = 0; box < end; ++box)
            QCOMPARE(kept.pageOffsetAt(box), fresh.pageOffsetAt(box));
        for (int offset = 0; offset <= int(pageText(document).size()); ++offset)
            QCOMPARE(kept.positionAtPageOffset(offset), fresh.positionAtPageOffset(offset));
        for (QTextBlock b = document.firstBlock(); b.isValid(); b = b.next())
            QCOMPARE(kept.lineOfBlock(b), fresh.lineOfBlock(b));
        // The fresh index agrees with the page's text.
        const QString page = pageText(document);
        for (int offset = 0; offset < int(page.size()); ++offset) {
            const int box = fresh.positionAtPageOffset(offset);
            QCOMPARE(textBetween(document, box, box + 1), page.mid(offset, 1));
        }
    }

    // Without soft breaks a stretch is taken whole from the document; a long
    // one from its raw text.
    void stretchesOfAPageWithoutSoftBreaks_data()
    {
        QTest::addColumn<int>("repeats");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("less");
        QTest::newRow("short, inside a line") << 1 << 1 << 2;
        QTest::newRow("short, across a line end") << 3 << 4 << 3;
        QTest::newRow("long, from the start") << 20000 << 0 << 1;
        QTest::newRow("long, inside") << 20000 << 7 << 9;
    }
    // Lines of 6 characters never reach 8, so no block is continuing and mayHaveSoftBreaks is
    // false. The no-break space, U+2028 and tab must come back from textBetween as the page has
    // them, in a short page and in a 20000-line one.
    void stretchesOfAPageWithoutSoftBreaks()
    {
        QFETCH(int, repeats);
        QFETCH(int, from);
        QFETCH(int, less);
        const QString page = QStringLiteral("a\u00a0b\u2028\tc\n").repeated(repeats);
        QTextDocument document;
        fill(document, page, 8, 5);
        QVERIFY(!mayHaveSoftBreaks(document));
        const int to = int(page.size()) - less;
        QCOMPARE(textBetween(document, from, to), page.mid(from, to - from));
    }

    // A page with no line over 8 characters keeps its no-break space in pageText.
    void pageWithoutLongLinesIsLeftAlone()
    {
        QTextDocument document;
        fill(document, QStringLiteral("a\u00a0b\nc"), 8, 5);
        QVERIFY(!mayHaveSoftBreaks(document));
        QCOMPARE(pageText(document), QStringLiteral("a\u00a0b\nc"));
    }
};

QTEST_MAIN(TestSoftBreaks)
#include "tst_softbreaks.moc"
