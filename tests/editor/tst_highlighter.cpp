/*
 * Checks the HTML highlighter at two levels. At the first, scanHtmlLine runs line by line, with
 * the state each line ends in fed into the next, and the coloured spans are compared as
 * letter-tagged text. At the second, an HtmlHighlighter is attached to a document, and the colours
 * each block's layout holds are compared with those a fresh scan of the whole text gives. These
 * slots cover edits that ripple across many lines, colouring the first screen at once and the rest
 * in idle time, pausing, moving to another document, and limiting idle colouring to lines near
 * those shown. They also check that undo and the modified flag are left alone, and that every
 * format keeps enough contrast on light and dark bases.
 */
#include "HtmlHighlighter.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QtTest>

#include <cmath>

using namespace quillon;

namespace {

// Maps each part to one letter for compact expected strings. Count is not a real part and falls
// through to "?".
QString partLetter(HtmlPart part)
{
    switch (part) {
    case HtmlPart::Tag: return QStringLiteral("T");
    case HtmlPart::AttributeName: return QStringLiteral("N");
    case HtmlPart::AttributeValue: return QStringLiteral("V");
    case HtmlPart::Comment: return QStringLiteral("C");
    case HtmlPart::Entity: return QStringLiteral("E");
    case HtmlPart::Doctype: return QStringLiteral("D");
    case HtmlPart::Count: break;
    }
    return QStringLiteral("?");
}

// The coloured stretches of the last line of text, as "T:<a N:href V:'x' T:>".
QString describeLastLine(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Every line is scanned in order because a line's spans depend on the state the previous line
    // ended in. spans is cleared each time, so only the last line's spans remain.
    int state = kHtmlLineStart;
    QList<HtmlSpan> spans;
    for (const QString &line : lines) {
        spans.clear();
        state = scanHtmlLine(line, state, spans);
    }
    QStringList parts;
    for (const HtmlSpan &span : spans)
        parts << partLetter(span.part) + QLatin1Char(':') + lines.last().mid(span.start, span.length);
    return parts.join(QLatin1Char(' '));
}

using LineColours = QList<QPair<QPair<int, int>, QColor>>;

// Reads the colours actually applied to a block's layout, as (start, length) with a foreground
// colour, in the same shape freshColours builds.
LineColours layoutColours(const QTextBlock &block)
{
    LineColours colours;
    for (const QTextLayout::FormatRange &range : block.layout()->formats())
        colours.append({{range.start, range.length}, range.format.foreground().color()});
    return colours;
}

// Every line's colours as a fresh scan of the whole text gives them.
QList<LineColours> freshColours(const QString &text, const QPalette &palette)
{
    // htmlFormats returns one format per HtmlPart, indexed by the part's value.
    const auto formats = htmlFormats(palette);
    QList<LineColours> result;
    int state = kHtmlLineStart;
    QList<HtmlSpan> spans;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        spans.clear();
        state = scanHtmlLine(line, state, spans);
        LineColours colours;
        for (const HtmlSpan &span : spans)
            colours.append({{span.start, span.length}, formats[size_t(span.part)].foreground().color()});
        result.append(colours);
    }
    return result;
}

// Collects layout colours block by block, one list per line, so it lines up index for index with
// freshColours.
QList<LineColours> documentColours(QTextDocument *document)
{
    QList<LineColours> result;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        result.append(layoutColours(block));
    return result;
}

// The highlighter is parented to the document it colours, which is how it is found here; the
// document-switch case checks that parent directly.
HtmlHighlighter *highlighterOf(QTextDocument *document)
{
    return document->findChild<HtmlHighlighter *>();
}

void waitUntilComplete(QTextDocument *document)
{
    // Idle colouring runs through the event loop. QTRY_VERIFY keeps processing events until
    // isComplete holds, failing after 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(highlighterOf(document)->isComplete(), 20000);
}

QString repeatedLines(const QString &line, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += line + QLatin1Char('\n');
    return text;
}

// One edit replaces removed characters, starting at position, with inserted.
struct Edit {
    int position;
    int removed;
    QString inserted;
};

// WCAG contrast ratio of two colours.
double contrast(const QColor &a, const QColor &b)
{
    // Relative luminance uses the sRGB channel curve. The ratio adds 0.05 to both values and puts
    // the lighter over the darker, so it runs from 1 for equal colours to 21 for black on white.
    auto luminance = [](const QColor &c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

} // namespace

// Registering QList<Edit> lets it serve as a column type in followsEdits_data.
Q_DECLARE_METATYPE(QList<Edit>)

class TestHighlighter : public QObject {
    Q_OBJECT

private slots:
    void scansLine_data();
    void scansLine();
    void followsEdits_data();
    void followsEdits();
    void coloursFirstScreenAtOnceAndTheRestInIdleTime();
    void pausedColoursOnlyWhatChanges();
    void anotherDocumentIsColouredWhereShownAtOnce();
    void coloursLinesNearThoseShown();
    void leavesTextUndoAndModifiedFlagAlone_data();
    void leavesTextUndoAndModifiedFlagAlone();
    void addsNoUndoSteps();
    void readableOnLightAndDarkPalettes_data();
    void readableOnLightAndDarkPalettes();
};

void TestHighlighter::scansLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lastLine");

    // Expected strings list spans as letter, colon and covered text; an empty string means nothing
    // is coloured. A '<' followed by a space or a digit stays plain text.
    QTest::newRow("plain text") << "Просто текст, 1 < 2 и a<1"
                                << "";
    // Quotes belong to the value span, and a closing tag gives two spans, "</a" and ">".
    QTest::newRow("tag with quoted values") << "<a href=\"x.htm\" target='_blank'>ссылка</a>"
                                            << "T:<a N:href V:\"x.htm\" N:target V:'_blank' T:> T:</a T:>";
    // The slash of a self-closing tag is a Tag span of its own, and an empty quoted value is still
    // coloured.
    QTest::newRow("unquoted value, empty value, self-closing") << "<IMG SRC=pic.gif alt=\"\" />"
                                                               << "T:<IMG N:SRC V:pic.gif N:alt V:\"\" T:/ T:>";
    QTest::newRow("attribute without value") << "<input checked>"
                                             << "T:<input N:checked T:>";
    QTest::newRow("spaces around equals") << "<td width = \"50\">"
                                          << "T:<td N:width V:\"50\" T:>";
    // A '>' inside quotes does not end the tag.
    QTest::newRow("angle bracket inside a quoted value") << "<a title=\"a>b\">x"
                                                         << "T:<a N:title V:\"a>b\" T:>";
    // Only complete references are coloured. A lone "&", "&nope" without a semicolon, "&#;" and
    // "&#xZ;" stay plain.
    QTest::newRow("entities and lone ampersands") << "a &amp; b &#160; &#x41; & c &nope d &#; &#xZ;"
                                                  << "E:&amp; E:&#160; E:&#x41;";
    QTest::newRow("doctype") << "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\">"
                             << "D:<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\">";
    QTest::newRow("comment within a line hides tags") << "a <!-- <b>x</b> --> <i>"
                                                      << "C:<!-- <b>x</b> --> T:<i T:>";
    // The state carried from the first line keeps the whole second line inside the comment, tags
    // and entities included.
    QTest::newRow("comment goes on to the next line") << "<!-- начало\nсередина <b>&amp;"
                                                      << "C:середина <b>&amp;";
    QTest::newRow("comment ends on a later line") << "<!-- начало\nсередина\nконец --> <p>"
                                                  << "C:конец --> T:<p T:>";
    QTest::newRow("closed comment leaves the next line alone") << "<!-- x -->\n<p>"
                                                               << "T:<p T:>";
    // A declaration left open at a line end continues on the next line, and a tag after it is
    // coloured normally.
    QTest::newRow("declaration across lines") << "<!DOCTYPE html PUBLIC\n\"-//W3C//DTD HTML 4.01//EN\"> <p>"
                                              << "D:\"-//W3C//DTD HTML 4.01//EN\"> T:<p T:>";
    // Inside a tag carried over from the line before, the next line begins with attribute names,
    // with no tag opener.
    QTest::newRow("tag goes on to the next line") << "<table\n  border=1 class=\"t\">x"
                                                  << "N:border V:1 N:class V:\"t\" T:>";
    QTest::newRow("quoted value goes on to the next line") << "<a title=\"first\nsecond\" href=x>"
                                                           << "V:second\" N:href V:x T:>";
    // After an "=" that ends a line, the value is looked for on the next line.
    QTest::newRow("value on the line after the equals sign") << "<a href=\n'y.htm'>"
                                                             << "V:'y.htm' T:>";
    // Between <script> and </script> nothing is coloured, not even text that looks like tags or
    // entities.
    QTest::newRow("script contents stay plain") << "<script>if (a<b && c) s = \"<i>&amp;\";</script><b>"
                                                << "T:<script T:> T:</script T:> T:<b T:>";
    QTest::newRow("script across lines stays plain") << "<script type=\"text/javascript\">\nif (a<b) s = '<!--';"
                                                     << "";
    QTest::newRow("script closing tag in capitals ends it") << "<script>\nvar a = 1;\n</SCRIPT> <p>"
                                                            << "T:</SCRIPT T:> T:<p T:>";
    QTest::newRow("style contents stay plain") << "<style>\np > a { color: red }"
                                               << "";
    // The raw-text state begins when the opening tag closes, even if it closes on a later line.
    QTest::newRow("script opened by a tag spread over lines") << "<script\nsrc=\"a.js\">\nx<y"
                                                              << "";
    // A closing script tag does not enter the script state.
    QTest::newRow("closing tag of a script does not open one") << "</script>\n<b>"
                                                               << "T:<b T:>";
    // None of these start a tag: "</ " followed by a space, "<" followed by a digit, and an empty
    // pair.
    QTest::newRow("not a tag") << "</ > <1> <>"
                               << "";
}

void TestHighlighter::scansLine()
{
    QFETCH(QString, text);
    QFETCH(QString, lastLine);
    QCOMPARE(describeLastLine(text), lastLine);
}

void TestHighlighter::followsEdits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<Edit>>("edits");

    // Each row is 27 characters including its newline, so rowLength * n is the offset where row n
    // starts.
    const QString rows = repeatedLines(QStringLiteral("<p class=\"x\">a &amp; b</p>"), 1200);
    const int rowLength = 27;
    QTest::newRow("comment opened above every line") << rows << QList<Edit>{{0, 0, "<!--"}};
    // The +4 allows for the four characters inserted by the first edit, so "-->" goes at the start
    // of row 900.
    QTest::newRow("comment opened, then closed far below")
        << rows << QList<Edit>{{0, 0, "<!--"}, {900 * rowLength + 4, 0, "-->"}};
    QTest::newRow("comment opened, then its opener deleted") << rows << QList<Edit>{{0, 0, "<!--"}, {0, 4, QString()}};
    // Removes 400 rows beginning at row 1, directly below the comment opener.
    QTest::newRow("comment opened, then lines above the unchecked ones removed")
        << rows << QList<Edit>{{0, 0, "<!--"}, {rowLength, 400 * rowLength, QString()}};
    // Starts at row 10, shifted by the four inserted characters, and removes 90 rows.
    QTest::newRow("comment opened, then coloured lines just above the unchecked ones removed")
        << rows << QList<Edit>{{0, 0, "<!--"}, {10 * rowLength + 4, 90 * rowLength, QString()}};
    // 500 lines that open a quoted value without closing it are pasted in at row 600.
    QTest::newRow("lines pasted in the middle")
        << rows << QList<Edit>{{600 * rowLength, 0, repeatedLines(QStringLiteral("<b title='t"), 500)}};
    // After the quote is inserted at offset 3, deleting the character at offset 1 removes the "a"
    // after "<", so the first line no longer opens a tag.
    QTest::newRow("quote opened in a tag split over lines")
        << QStringLiteral("<a\nhref=x\n>y\n<b>") << QList<Edit>{{3, 0, "title=\""}, {1, 1, QString()}};
    QTest::newRow("script element opened and closed")
        << rows << QList<Edit>{{rowLength, 0, "<script>\n"}, {500 * rowLength, 0, "</script>"}};
    // Replaces the whole text with three short lines, one of them inside a comment.
    QTest::newRow("everything replaced") << rows << QList<Edit>{{0, int(rows.size()), "<!-- a\nb -->\n<i>"}};
}

void TestHighlighter::followsEdits()
{
    QFETCH(QString, text);
    QFETCH(QList<Edit>, edits);

    // Each edit list runs twice: once with the edits back to back before idle colouring catches
    // up, and once letting colouring finish after each edit.
    for (const bool settleBetweenEdits : {false, true}) {
        QTextDocument document;
        document.setPlainText(text);
        new HtmlHighlighter(&document, QPalette());
        // Colouring finishes before the first edit, so every edit starts from a fully coloured
        // document.
        waitUntilComplete(&document);
        for (const Edit &edit : edits) {
            QTextCursor cursor(&document);
            cursor.setPosition(edit.position);
            cursor.setPosition(edit.position + edit.removed, QTextCursor::KeepAnchor);
            cursor.insertText(edit.inserted);
            if (settleBetweenEdits)
                waitUntilComplete(&document);
        }
        waitUntilComplete(&document);
        // Every block's colours must equal those of a fresh scan of the resulting text.
        QCOMPARE(documentColours(&document), freshColours(document.toPlainText(), QPalette()));
    }
}

void TestHighlighter::coloursFirstScreenAtOnceAndTheRestInIdleTime()
{
    QTextDocument document;
    // The highlighter is attached before the text is set, so loading 20000 lines is itself the
    // change to colour.
    new HtmlHighlighter(&document, QPalette());
    document.setPlainText(repeatedLines(QStringLiteral("<p>x</p>"), 20000));

    QVERIFY(!layoutColours(document.findBlockByNumber(100)).isEmpty());
    QVERIFY(layoutColours(document.findBlockByNumber(19999)).isEmpty());
    QVERIFY(!highlighterOf(&document)->isComplete());
    waitUntilComplete(&document);
    QCOMPARE(documentColours(&document), freshColours(document.toPlainText(), QPalette()));
}

// While a big page comes into the box the idle colouring waits; what the user
// changes meanwhile is coloured at once, and the rest follows once resumed.
void TestHighlighter::pausedColoursOnlyWhatChanges()
{
    QTextDocument document;
    auto *highlighter = new HtmlHighlighter(&document, QPalette());
    highlighter->setPaused(true);
    document.setPlainText(repeatedLines(QStringLiteral("<p>x</p>"), 20000));
    QTextCursor(document.findBlockByNumber(15000)).insertText(QStringLiteral("<b>y</b>"));
    // Far more turns of the event loop than the colouring of this page takes.
    for (int turn = 0; turn < 500; ++turn)
        QCoreApplication::processEvents();
    QVERIFY(!highlighter->isComplete());
    QVERIFY(layoutColours(document.findBlockByNumber(10000)).isEmpty());
    QCOMPARE(layoutColours(document.findBlockByNumber(15000)),
             freshColours(document.findBlockByNumber(15000).text(), QPalette()).first());
    highlighter->setPaused(false);
    waitUntilComplete(&document);
    QCOMPARE(documentColours(&document), freshColours(document.toPlainText(), QPalette()));
}

// A document built aside takes the place of the one coloured: the lines on
// screen are coloured at once, the rest in idle time, and the highlighter goes
// with its new document.
void TestHighlighter::anotherDocumentIsColouredWhereShownAtOnce()
{
    auto *first = new QTextDocument;
    // The first document is deleted after setDocument, so the parent check below shows the
    // highlighter moved to the second document rather than dying with the first.
    auto *highlighter = new HtmlHighlighter(first, QPalette());
    highlighter->setPaused(true);
    QTextDocument second;
    second.setPlainText(repeatedLines(QStringLiteral("<p>x</p>"), 20000));
    highlighter->setDocument(&second);
    delete first;
    // colourThrough colours lines up to and including 12000 at once, and stops there.
    highlighter->colourThrough(12000);
    QCOMPARE(layoutColours(second.findBlockByNumber(12000)),
             freshColours(second.findBlockByNumber(12000).text(), QPalette()).first());
    QVERIFY(layoutColours(second.findBlockByNumber(12001)).isEmpty());
    QCOMPARE(highlighter->parent(), &second);
    highlighter->setPaused(false);
    waitUntilComplete(&second);
    QCOMPARE(documentColours(&second), freshColours(second.toPlainText(), QPalette()));
}

// Told which lines are shown, the idle colouring gives colours only to lines
// near them and to lines coloured before; every line still gets the state it
// ends in, and a line shown gets its colours at once.
void TestHighlighter::coloursLinesNearThoseShown()
{
    QTextDocument document;
    auto *highlighter = new HtmlHighlighter(&document, QPalette());
    document.setPlainText(repeatedLines(QStringLiteral("<p>x</p>"), 20000));
    highlighter->showLines(15000, 15040);
    highlighter->showLines(0, 40);
    waitUntilComplete(&document);
    QVERIFY(!layoutColours(document.findBlockByNumber(290)).isEmpty());
    QVERIFY(layoutColours(document.findBlockByNumber(5000)).isEmpty());

    // A comment opened at the top reaches every line below it.
    QTextCursor(document.findBlockByNumber(10)).insertText(QStringLiteral("<!--"));
    waitUntilComplete(&document);
    const QList<LineColours> fresh = freshColours(document.toPlainText(), QPalette());
    QCOMPARE(htmlContext(htmlStateBefore(document.findBlockByNumber(5000))), HtmlContext::Comment);
    QVERIFY(layoutColours(document.findBlockByNumber(5000)).isEmpty());
    // Lines shown before, far from the screen now, keep colours that match their text.
    QCOMPARE(layoutColours(document.findBlockByNumber(15020)), fresh[15020]);
    highlighter->showLines(5000, 5040);
    for (int line : {5000, 5040})
        QCOMPARE(layoutColours(document.findBlockByNumber(line)), fresh[line]);
}

void TestHighlighter::leavesTextUndoAndModifiedFlagAlone_data()
{
    QTest::addColumn<bool>("attachBeforeLoad");
    QTest::newRow("highlighter attached, then page loaded") << true;
    QTest::newRow("page loaded, then highlighter attached") << false;
}

void TestHighlighter::leavesTextUndoAndModifiedFlagAlone()
{
    // Both orders are checked: the highlighter may find the text already there, or receive it
    // while the page loads.
    QFETCH(bool, attachBeforeLoad);
    QPlainTextEdit edit;
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    edit.resize(600, 400);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    // The main window's text-change rule, in miniature.
    bool isSaved = true;
    connect(&edit, &QPlainTextEdit::textChanged, &edit, [&isSaved] { isSaved = false; });
    const QString page = QStringLiteral("<!DOCTYPE html>\n<html>\n<!-- примечание\nещё -->\n")
                         + repeatedLines(QStringLiteral("<td align=right>1&nbsp;руб.</td>"), 3000)
                         + QStringLiteral("</html>\n");

    if (attachBeforeLoad)
        new HtmlHighlighter(edit.document(), edit.palette());
    edit.setPlainText(page);
    // isSaved is reset after loading, so only a change caused by the highlighter could mark the
    // page unsaved.
    isSaved = true;
    QSignalSpy textChanged(&edit, &QPlainTextEdit::textChanged);
    QSignalSpy contentsChange(edit.document(), &QTextDocument::contentsChange);
    // The spies are connected before a late attach, so any change signal from colouring the
    // existing text is counted.
    if (!attachBeforeLoad)
        new HtmlHighlighter(edit.document(), edit.palette());
    QCoreApplication::processEvents();
    // Scrolling to the middle and then to the end brings new lines into view for colouring.
    edit.verticalScrollBar()->setValue(1500);
    QCoreApplication::processEvents();
    waitUntilComplete(edit.document());
    edit.verticalScrollBar()->setValue(edit.verticalScrollBar()->maximum());

    // The text ends with a newline, so the last block is empty and the block before it is the last
    // line with text.
    QTRY_VERIFY(!layoutColours(edit.document()->lastBlock().previous()).isEmpty());
    QCOMPARE(textChanged.count(), 0);
    QCOMPARE(contentsChange.count(), 0);
    QVERIFY(isSaved);
    // No undo step, no modified flag and unchanged text: the colours reach the blocks only as
    // layout formats.
    QVERIFY(!edit.document()->isUndoAvailable());
    QVERIFY(!edit.document()->isModified());
    QCOMPARE(edit.toPlainText(), page);
}

void TestHighlighter::addsNoUndoSteps()
{
    const QString page = repeatedLines(QStringLiteral("<p class=\"x\">a &amp; b</p>"), 1000);
    QList<int> undoSteps;
    QList<int> textChanges;
    // The same typing and undo run with and without a highlighter. Matching counts show colouring
    // adds no undo step and no text-change signal.
    for (const bool highlighted : {false, true}) {
        QPlainTextEdit edit;
        edit.setPlainText(page);
        if (highlighted)
            new HtmlHighlighter(edit.document(), edit.palette());
        QSignalSpy textChanged(&edit, &QPlainTextEdit::textChanged);
        edit.moveCursor(QTextCursor::Start);
        // "<!--" typed at the top turns everything below into a comment, and the "-->" typed at
        // the end closes it again.
        QTest::keyClicks(&edit, QStringLiteral("<!--"));
        QCoreApplication::processEvents();
        edit.moveCursor(QTextCursor::End);
        QTest::keyClicks(&edit, QStringLiteral("-->"));
        if (highlighted)
            waitUntilComplete(edit.document());
        edit.undo();
        if (highlighted)
            waitUntilComplete(edit.document());
        undoSteps << edit.document()->availableUndoSteps();
        textChanges << textChanged.count();
    }
    QCOMPARE(undoSteps[1], undoSteps[0]);
    QCOMPARE(textChanges[1], textChanges[0]);
}

void TestHighlighter::readableOnLightAndDarkPalettes_data()
{
    QTest::addColumn<QColor>("base");
    QTest::newRow("white") << QColor(Qt::white);
    QTest::newRow("light grey") << QColor(0xf0, 0xf0, 0xf0);
    QTest::newRow("dark grey") << QColor(0x2b, 0x2b, 0x2b);
    QTest::newRow("black") << QColor(Qt::black);
}

void TestHighlighter::readableOnLightAndDarkPalettes()
{
    QFETCH(QColor, base);
    QPalette palette;
    // Only the base colour is set, and htmlFormats takes the palette, so the foreground colours it
    // picks can follow the base.
    palette.setColor(QPalette::Base, base);
    const auto formats = htmlFormats(palette);
    for (size_t part = 0; part < formats.size(); ++part) {
        const double ratio = contrast(formats[part].foreground().color(), base);
        // Every part's colour must reach at least 4.5:1 against the base; the message names the
        // part and its ratio.
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("part %1: contrast %2").arg(part).arg(ratio)));
    }
}

QTEST_MAIN(TestHighlighter)
#include "tst_highlighter.moc"
