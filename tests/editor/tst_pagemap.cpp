/*
 * Tests a map of an HTML page's elements and the builder that makes it. Each PageMap parses a text
 * into nodes; pathAt turns a caret offset into an element path and startOf turns a path back into
 * the offset where that element starts. planPatch compares the maps before and after an edit and
 * plans which children of one parent to replace. PageMap::updated makes the next map from the one
 * before, and the tests hold it to the whole parse, node for node. parseLimitPassed finds where
 * nesting or attributes pass a limit, such a page gets no nodes, and ParseArena hands out the
 * parse's memory. PageMapBuilder builds maps after changes, asks for the text through a callback
 * and can be paused.
 */
#include "PageMap.h"
#include "PageMapBuilder.h"
#include "ParseArena.h"
#include "support/BuilderWithTextAtHand.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace quillon;

// ElementPath is used as a QTest column type and fetched with QFETCH, which needs it registered as
// a metatype.
Q_DECLARE_METATYPE(ElementPath)

namespace {

// A text with two marks taken out: | where the caret is, ^ where the element found there starts.
struct Marked {
    // The text with both marks removed, so offsets into it are the ones the map sees.
    QString text;
    // -1 when the text has no '|'.
    qsizetype caret = -1;
    // -1 when the text has no '^'.
    qsizetype start = -1;
};

// Each mark records the length of the text kept so far, which is the offset of the next real
// character. For example "a^b|c" gives the text "abc", with start 1 and caret 2.
Marked marked(const QString &withMarks)
{
    Marked m;
    // Steps through UTF-16 units as QString does, so a character outside the basic plane moves the
    // offsets by two.
    for (const QChar c : withMarks) {
        if (c == QLatin1Char('|'))
            m.caret = m.text.size();
        else if (c == QLatin1Char('^'))
            m.start = m.text.size();
        else
            m.text += c;
    }
    return m;
}

} // namespace

class TestPageMap : public QObject {
    Q_OBJECT
private slots:
    // A path's first index picks the child of the root element, so head is 0 and body is 1 even
    // where neither tag is written.
    void elementAtCaret_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<ElementPath>("path");
        // body 1, div 0, p 0, then the bold element 0 inside the paragraph; ^ stands before "<b".
        QTest::newRow("nested") << "<html><body><div><p>a^<b>x|y</b></p></div></body></html>"
                                << ElementPath{1, 0, 0, 0};
        // A caret inside an attribute name of a start tag still counts as within that element,
        // whose start is its '<'.
        QTest::newRow("caret on the start tag") << "<div>^<p cl|ass=x>a</p></div>" << ElementPath{1, 0, 0};
        // The parser puts a tbody between table and tr, so the cell is five levels down although
        // the text shows four tags.
        QTest::newRow("implied tbody") << "<table><tr>^<td>a|</td></tr></table>" << ElementPath{1, 0, 0, 0, 0};
        // The second <p> closes the first, so it is the second child of body rather than a child
        // of the first paragraph.
        QTest::newRow("auto-closed p") << "<p>one^<p>t|wo" << ElementPath{1, 1};
        QTest::newRow("end tag left out") << "<ul><li>one\n^<li>tw|o</ul>" << ElementPath{1, 0, 1};
        // The </div> closes the open bold and the div, so the <p> that follows is body's second
        // child.
        QTest::newRow("misnested end tag") << "<div><b>bold</div>^<p|>x" << ElementPath{1, 1};
        // The unfinished "<di" still makes an element, and the caret inside it resolves to that
        // element.
        QTest::newRow("half-typed tag") << "<p>abc</p>^<di|\n<p>next</p>" << ElementPath{1, 1};
        QTest::newRow("head") << "<!DOCTYPE html><html><head>^<title>T|</title></head><body></body></html>"
                              << ElementPath{0, 0};
        // Everything after "<!--" is comment text, so the caret resolves only to body, whose start
        // is the first tag, the one that opened it.
        QTest::newRow("unclosed comment") << "^<p>a</p><!-- x <p>|b</p>" << ElementPath{1};
        // The Cyrillic text and the surrogate pairs before the caret check that positions are
        // counted in UTF-16 units.
        QTest::newRow("characters outside the basic plane") << "<p>привет 😀</p>^<p>😀|x</p>" << ElementPath{1, 1};
    }
    // Both directions are checked: caret to path, and that path back to the start mark.
    void elementAtCaret()
    {
        QFETCH(QString, page);
        QFETCH(ElementPath, path);
        const Marked m = marked(page);
        const PageMap map(m.text);
        QCOMPARE(map.pathAt(m.caret), path);
        QCOMPARE(map.startOf(path), m.start);
    }

    // Offsets and paths that reach no element give an empty path or -1.
    void nothingOutsideTheRoot()
    {
        const PageMap map(QStringLiteral("<!DOCTYPE html><html><body>x</body></html>"));
        // Offset 3 lies inside the doctype, before the root element.
        QCOMPARE(map.pathAt(3), ElementPath());
        // The root has only head and body, so there is no child 5.
        QCOMPARE(map.startOf({5}), -1);
        // body holds only the text "x", so it has no element child 0.
        QCOMPARE(map.startOf({1, 0}), -1);
        // A map made from nothing has no nodes at all.
        QCOMPARE(PageMap().pathAt(0), ElementPath());
    }

    // Each faulty row has its ^ before the markup that should raise a fault.
    void faultsWithPositions_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("faults");
        QTest::newRow("clean") << "<!DOCTYPE html><html><head><title>t</title></head><body><p>x</p></body></html>" << 0;
        QTest::newRow("unclosed comment") << "<!DOCTYPE html><body><p>a</p>^<!-- x" << 1;
        QTest::newRow("stray end tag") << "<!DOCTYPE html><body><p>a^</div></p>" << 1;
    }
    void faultsWithPositions()
    {
        QFETCH(QString, page);
        QFETCH(int, faults);
        const Marked m = marked(page);
        const PageMap map(m.text);
        // At least the given number is asked for, so faults the parser reports beyond the expected
        // ones still pass.
        QVERIFY(map.faults().size() >= faults);
        if (faults == 0)
            return;
        bool near = false;
        for (const MarkupFault &f : map.faults())
            near = near || (f.position >= m.start && f.position <= m.text.size());
        QVERIFY(near);
    }

    // parent is the element whose children are replaced, from the index of the first replaced
    // child, and removed and added the numbers of old and new children.
    void patchPlan_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("patched");
        QTest::addColumn<ElementPath>("parent");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("added");
        // Body's children count the newline text nodes between tags: 0 "\n", 1 p, 2 "\n", 3 p
        // id=a, 4 "\n", 5 script, 6 "\n".
        const QString page = QStringLiteral("<html><head><title>T</title></head><body>\n<p>one</p>\n<p id=a>two</p>\n"
                                            "<script>var x;</script>\n</body></html>");
        auto edited = [&](const QString &from, const QString &to) { return QString(page).replace(from, to); };
        // Only the first paragraph's single text child changes, so the parent is {1, 0}.
        QTest::newRow("text") << page << edited("one", "once") << true << ElementPath{1, 0} << 0 << 1 << 1;
        QTest::newRow("attribute") << page << edited("id=a", "id=b") << true << ElementPath{1} << 3 << 1 << 1;
        // "<hr>\n" is inserted before child 3, so the plan replaces that one child with three: hr,
        // "\n" and the same p id=a.
        QTest::newRow("element inserted")
            << page << edited("</p>\n<p id", "</p>\n<hr>\n<p id") << true << ElementPath{1} << 3 << 1 << 3;
        // Children 1 to 3 (p, "\n", p id=a) become the single p id=a, because the p and newline
        // before it are gone.
        QTest::newRow("element deleted") << page << edited("<p>one</p>\n", "") << true << ElementPath{1} << 1 << 3 << 1;
        // "<b</p>" reads as one tag, which eats the paragraph's end tag, so no patch is planned.
        QTest::newRow("half-typed tag eats the end tag")
            << page << edited("one", "o<b") << false << ElementPath() << 0 << 0 << 0;
        QTest::newRow("in the head") << page << edited("T", "Title") << false << ElementPath() << 0 << 0 << 0;
        QTest::newRow("in a script") << page << edited("var x", "var y") << false << ElementPath() << 0 << 0 << 0;
        // A table left open takes in what comes after it, so the change reaches beyond its own
        // element and gets no patch.
        QTest::newRow("changes what follows")
            << page << edited("<p>one</p>", "<p>one</p><table>") << false << ElementPath() << 0 << 0 << 0;
        QTest::newRow("unchanged") << page << page << false << ElementPath() << 0 << 0 << 0;
    }
    void patchPlan()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, patched);
        const PageMap shown(before);
        const PageMap next(after);
        PreviewPatch patch;
        // The patch's fields are checked only when planPatch returns true.
        QCOMPARE(planPatch(before, shown, after, next, patch), patched);
        if (!patched)
            return;
        QTEST(patch.parent, "parent");
        QTEST(patch.from, "from");
        QTEST(patch.removed, "removed");
        QTEST(int(patch.added.size()), "added");
        // The counts must agree: body's children change by exactly added minus removed.
        QCOMPARE(patch.childNodesAfter - patch.childNodesBefore, int(patch.added.size()) - patch.removed);
    }

    // A map made from the map before a change must be the map a whole parse
    // makes, node for node; the piece is parsed alone only where that is sure.
    void updatedMapIsTheWholeParse_data()
    {
        // remade says whether PageMap::updated gives a map at all; where it does, the map must
        // equal the whole parse.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("remade");
        const QString page = QStringLiteral(
            "<!DOCTYPE html><html><head><title>T</title></head><body>\n<div class=d><p>one <b>bold</b></p>\n"
            "<p id=a>two &amp; 😀</p>\n<ul><li>x<li>y</ul>\n<table><tr><td>c1</td><td>c2</td></tr></table></div>\n"
            "<!-- note -->\n<p>last</p>\n</body></html>");
        auto edited = [&](const QString &from, const QString &to) { return QString(page).replace(from, to); };
        QTest::newRow("text in a paragraph") << page << edited("one", "once") << true;
        QTest::newRow("text in bold") << page << edited("bold", "bolder") << true;
        QTest::newRow("attribute") << page << edited("id=a", "id=b") << true;
        QTest::newRow("element inserted") << page << edited("<b>bold</b>", "<b>bold</b> <i>it</i>") << true;
        QTest::newRow("element deleted") << page << edited("<p>one <b>bold</b></p>\n", "") << true;
        QTest::newRow("table cell") << page << edited("c2", "c2 и ещё") << true;
        QTest::newRow("after a wide character") << page << edited("😀</p>", "😀!</p>") << true;
        QTest::newRow("half-typed tag") << page << edited("one", "one <sp") << false;
        // Here the text before already holds the half-typed tag, and finishing it is remade.
        QTest::newRow("tag finished") << edited("one", "one <sp") << edited("one", "one <span>s</span>") << true;
        // A <p> inside a paragraph closes the outer one, so the change reaches past its element.
        QTest::newRow("paragraph opened in a paragraph") << page << edited("one", "o<p>ne") << false;
        QTest::newRow("end tag of an outer element") << page << edited("bold</b>", "bold</b></div>") << false;
        // A new <li> closes the open item before it, inside the same list, and that is remade.
        QTest::newRow("item opened in an item") << page << edited("<li>y", "<li>y<li>z") << true;
        QTest::newRow("unclosed comment") << page << edited("one", "one <!-- x") << false;
        QTest::newRow("title in the head") << page << edited("T<", "Title<") << false;
        // The comment is a child of body itself, not of any element below it.
        QTest::newRow("change in the body's own text") << page << edited("<!-- note -->", "<!-- a note -->") << false;
        QTest::newRow("table without a document type")
            << edited("<!DOCTYPE html>", "") << edited("<!DOCTYPE html>", "").replace("one", "one<table></table>")
            << false;
        const QString fostered =
            QStringLiteral("<!DOCTYPE html><body><table><div>moved</div><tr><td>c</td></tr></table>");
        // The div inside the table is moved out in front of the table, so its text does not lie
        // where it is written.
        QTest::newRow("element moved out of a table")
            << fostered << QString(fostered).replace("moved", "moved too") << false;
        QTest::newRow("bold left open") << page << edited("one <b>bold</b>", "one <b>bold") << false;
        QTest::newRow("nested deeper than the browser nests")
            << page
            << edited("bold", "bold" + QStringLiteral("<i>").repeated(600) + QStringLiteral("</i>").repeated(600))
            << false;
        QTest::newRow("second body tag after the change")
            << edited("<!-- note -->", "<body class=late>")
            << edited("<!-- note -->", "<body class=late>").replace("one", "once") << false;
    }
    void updatedMapIsTheWholeParse()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, remade);
        // Held in a shared_ptr because PageMap::updated takes the map before in that form.
        const auto shown = std::make_shared<const PageMap>(before);
        const std::shared_ptr<const PageMap> updated = PageMap::updated(shown, before, after);
        QCOMPARE(bool(updated), remade);
        if (!updated)
            return;
        const PageMap whole(after);
        QCOMPARE(updated->nodes().size(), whole.nodes().size());
        for (size_t i = 0; i < whole.nodes().size(); ++i) {
            // The node index and its name are printed when a node differs.
            QVERIFY2(updated->nodes()[i] == whole.nodes()[i],
                     qPrintable(QStringLiteral("node %1 (%2)").arg(i).arg(whole.nodes()[i].name)));
            QVERIFY(updated->attributes(int(i)) == whole.attributes(int(i)));
        }
        QCOMPARE(updated->elementCount(), whole.elementCount());
        // Node 0 covers the whole tree, so its content must match too.
        QCOMPARE(updated->nodeJson(0), whole.nodeJson(0));
        QCOMPARE(updated->faults().size(), whole.faults().size());
        // An updated map names the map it was made from by that map's id.
        QCOMPARE(updated->remadeFrom(), shown->id());

        // The patch replaces the element made anew, and only it.
        PreviewPatch patch;
        // planPatch may still give no plan; when it does give one, exactly one child is replaced.
        if (planPatch(before, *shown, after, *updated, patch)) {
            QCOMPARE(patch.removed, 1);
            QCOMPARE(patch.elementsAfter, whole.elementCount());
        }
    }

    // The names of elements the parser does not know stay with each map made
    // from the one that found them, after that one is gone.
    void unknownElementNamesStayWithLaterMaps()
    {
        const QString first =
            QStringLiteral("<!DOCTYPE html><body>\n<my-card>card</my-card>\n<p>one <x-mark>m</x-mark></p>\n</body>");
        const QString second = QString(first).replace(QStringLiteral("one"), QStringLiteral("once"));
        const QString third = QString(second).replace(QStringLiteral("once"), QStringLiteral("once <x-new>n</x-new>"));
        std::shared_ptr<const PageMap> map = std::make_shared<const PageMap>(first);
        map = PageMap::updated(map, first, second);
        QVERIFY(map);
        map = PageMap::updated(map, second, third);
        QVERIFY(map);
        const PageMap whole(third);
        QCOMPARE(map->nodes().size(), whole.nodes().size());
        for (size_t i = 0; i < whole.nodes().size(); ++i)
            QVERIFY2(map->nodes()[i] == whole.nodes()[i], qPrintable(whole.nodes()[i].name.text()));
        // The unknown element's name must come through two updates after the map that first parsed
        // it is dropped.
        QCOMPARE(map->nodes()[size_t(map->nodeAt({1, 0}))].name.text(), QStringLiteral("my-card"));
    }

    // Edit after edit, each map made from the one before stays the whole
    // parse. Only the latest pieces' content is kept for building nodes anew:
    // editing a long while does not pile parse trees up.
    void updatesInARowStayTheWholeParse()
    {
        QString text = QStringLiteral("<!DOCTYPE html><html><head><title>T</title></head><body>\n");
        const int pieces = 10;
        // Each piece is numbered, so "text %1" finds exactly one place to edit.
        for (int i = 0; i < pieces; ++i)
            text += QStringLiteral("<div class=d%1><p>text %1 <b title=x>b</b></p></div>\n").arg(i);
        text += QStringLiteral("</body></html>");
        auto map = std::make_shared<const PageMap>(text);
        QList<int> remade;
        for (int i = 0; i < pieces; ++i) {
            // The edits take turns by i % 3: an element with an attribute, plain text, and quotes
            // with an entity.
            const QString edits[] = {QStringLiteral("text %1 <i lang=ru>it</i>"), QStringLiteral("text %1!"),
                                     QStringLiteral("text \"%1\" &amp;")};
            // Each edit lies further down the page than the one before, so the node indices in
            // remade stay valid in the later maps.
            const QString next = QString(text).replace(QStringLiteral("text %1").arg(i), edits[i % 3].arg(i));
            const std::shared_ptr<const PageMap> updated = PageMap::updated(map, text, next);
            QVERIFY2(updated, qPrintable(next));
            const PageMap whole(next);
            QVERIFY(updated->nodes() == whole.nodes());
            for (int n = 0; n < int(whole.nodes().size()); ++n)
                QVERIFY2(updated->attributes(n) == whole.attributes(n), qPrintable(QStringLiteral("node %1").arg(n)));
            // Content is asked for the node that was made anew, and must equal the whole parse's
            // content at that index.
            QCOMPARE(updated->nodeJson(updated->remadeNode()), whole.nodeJson(updated->remadeNode()));
            remade.append(updated->remadeNode());
            map = updated;
            text = next;
        }
        const PageMap whole(text);
        // The two oldest of the ten pieces are gone; the rest build as a whole parse does.
        for (int i = 0; i < pieces; ++i)
            QCOMPARE(map->nodeJson(remade[i]), i < 2 ? QByteArray() : whole.nodeJson(remade[i]));
    }

    // A page too big to keep its whole parse tree still offers the content of
    // what a change parsed anew, which is all a patch of that change needs.
    void bigPageKeepsOnlyThePiecesContent()
    {
        QString text = QStringLiteral("<!DOCTYPE html><html><head><title>T</title></head><body>\n");
        const QString paragraph = QStringLiteral("<p>Строка текста с <b>жирным</b> словом.</p>\n");
        // Paragraphs are added until the text passes two million UTF-16 units.
        while (text.size() <= 2'000'000)
            text += paragraph;
        text += QStringLiteral("<p>last</p>\n</body></html>");
        const auto map = std::make_shared<const PageMap>(text);
        // The first body element's content is not kept.
        QVERIFY(map->nodeJson(map->nodeAt({1, 0})).isEmpty());
        const QString next = QString(text).replace(QStringLiteral("<p>last"), QStringLiteral("<p>the last"));
        const std::shared_ptr<const PageMap> updated = PageMap::updated(map, text, next);
        QVERIFY(updated);
        // The remade paragraph's content is there: its name, then its attributes (none), then its
        // text.
        QCOMPARE(updated->nodeJson(updated->remadeNode()), QByteArray("[\"p\",0,[],\"the last\"]"));
        // Content outside the remade piece is still not kept after the update.
        QVERIFY(updated->nodeJson(updated->nodeAt({1, 0})).isEmpty());
    }

    // Where the browser stops nesting, told from the tags alone. With the root
    // element and the body around, the 511th element left open is the 513th level.
    void nestingTooDeep_data()
    {
        QTest::addColumn<QString>("text");
        // around is the number of levels already open around the text; tooDeepAt is the tag where
        // the limit is passed, or empty if it never is.
        QTest::addColumn<int>("around");
        QTest::addColumn<QString>("tooDeepAt");
        auto times = [](const char *markup, int n) { return QString::fromLatin1(markup).repeated(n); };
        const QString never;
        QTest::newRow("closed elements") << times("<div><p>a</p></div>", 2000) << 2 << never;
        // 510 divs and the one with id=x make 511 open elements.
        QTest::newRow("divs left open") << times("<div>", 510) + "<div id=x>" << 2 << "<div id=x>";
        QTest::newRow("just within") << times("<div>", 510) << 2 << never;
        QTest::newRow("upper case") << times("<DIV>", 510) + "<Div id=x>" << 2 << "<Div id=x>";
        QTest::newRow("bold left open") << times("<b>", 510) + "<b id=x>" << 2 << "<b id=x>";
        QTest::newRow("over several lines") << times("<div>\n", 510) + "<div id=x>" << 2 << "<div id=x>";
        QTest::newRow("quoted > in an attribute")
            << times("<div title=\"a>b\">", 510) + "<div id=x>" << 2 << "<div id=x>";
        // 502 levels around, 10 divs and the one with id=x make 513, as 2 + 510 + 1 do.
        QTest::newRow("what stands around counts") << times("<div>", 10) + "<div id=x>" << 502 << "<div id=x>";
        // The rows up to "headings left open" use elements that the next one of their kind closes,
        // so they never pile up.
        QTest::newRow("paragraphs left open") << times("<p>text", 2000) << 2 << never;
        QTest::newRow("list items left open") << "<ul>" + times("<li>a", 2000) << 2 << never;
        QTest::newRow("definitions left open") << "<dl>" + times("<dt>a<dd>b", 1000) << 2 << never;
        QTest::newRow("rows and cells left open") << "<table>" + times("<tr><td>a<td>b", 1000) << 2 << never;
        QTest::newRow("options left open") << "<select>" + times("<option>a", 2000) << 2 << never;
        QTest::newRow("links left open") << times("<a href=x>a", 2000) << 2 << never;
        QTest::newRow("headings left open") << times("<h2>a<h3>b", 1000) << 2 << never;
        // Each repetition opens two levels: 255 × 2 = 510, then the ul with id=x is the 511th.
        QTest::newRow("lists in items nest") << times("<ul><li>", 255) + "<ul id=x>" << 2 << "<ul id=x>";
        // Rows get the table's body around them, as in the browser.
        QTest::newRow("tables in cells nest") << times("<table><tr><td>", 127) + "<table><tr id=x>" << 2 << "<tr id=x>";
        // The row asks for 509 divs, then one link and the div with id=x, which make 511.
        QTest::newRow("divs left open in links") << times("<a><div>x", 509) + "<a><div id=x>" << 2 << "<div id=x>";
        QTest::newRow("divs left open in bold closed around them")
            << times("<b><div>x</b>", 509) + "<b><div id=x>" << 2 << "<div id=x>";
        QTest::newRow("paragraphs closed with the bold around them") << times("<b><p>x</b>", 2000) << 2 << never;
        QTest::newRow("an end tag closes what is open inside") << times("<div><span><i>text</div>", 2000) << 2 << never;
        // Void elements take no children, so they add no level.
        QTest::newRow("empty elements") << times("<br><img src=a><input>", 1000) << 2 << never;
        // Inside svg, "/>" closes the element at once.
        QTest::newRow("self-closed in a picture") << "<svg>" + times("<path d=x/>", 1000) << 2 << never;
        // Outside svg and math, "/>" does not close, so each <x/> stays open: 510 of them, then
        // the one with id=x.
        QTest::newRow("self-closed elsewhere stay open") << times("<x/>", 510) + "<x id=x/>" << 2 << "<x id=x/>";
        QTest::newRow("tables left open") << times("<table><div>f</div>", 1000) << 2 << never;
        QTest::newRow("selects left open") << times("<select><option>a", 1000) << 2 << never;
        QString reopened;
        for (int i = 0; i < 600; ++i)
            reopened += QStringLiteral("<font color=#%1>x<p>y%1").arg(i, 6, 10, QLatin1Char('0'));
        QTest::newRow("formatting opened again in each paragraph") << reopened << 2 << "<font color=#000509>";
        QTest::newRow("like formatting opened again three times at most")
            << times("<font color=red>x<p>y", 2000) << 2 << never;
        // replace changes reopened itself; the row above already holds its own copy.
        QTest::newRow("formatting closed by its cell") << "<table><tr>" + reopened.replace("<p>", "<td>") << 2 << never;
        // The last three rows hide tags in a comment, a script and a textarea, where they are text
        // and open nothing.
        QTest::newRow("tags in a comment") << "<!--" + times("<div>", 1000) + "-->" << 2 << never;
        QTest::newRow("tags in a script") << "<script>s = '" + times("<div>", 1000) + "';</script>" << 2 << never;
        QTest::newRow("tags in a text field") << "<textarea>" + times("<div>", 1000) + "</textarea>" << 2 << never;
    }
    void nestingTooDeep()
    {
        QFETCH(QString, text);
        QFETCH(int, around);
        QFETCH(QString, tooDeepAt);
        // A ParseLimit has kind None and at -1 when no limit is passed.
        const ParseLimit limit = parseLimitPassed(text, around);
        // at is the offset of the '<' that starts the tag passing the limit.
        QCOMPARE(limit.at, tooDeepAt.isEmpty() ? -1 : text.indexOf(tooDeepAt));
        QCOMPARE(limit.kind, tooDeepAt.isEmpty() ? ParseLimit::None : ParseLimit::Nesting);
    }

    // Attributes counted as the browser reads them, with three at the most here.
    void tooManyAttributes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("passedAt");
        QTest::newRow("three") << "<p a b=1 c='2'>x" << QString();
        // The first <p> has none; the second has id, a, b and c, one more than three.
        QTest::newRow("four") << "<p>x<p id=x a b=1 c='2'>"
                              << "<p id=x";
        QTest::newRow("spaces, = and > in values") << "<p a=\"x y=z\" b = 'q>r' c=d>" << QString();
        // Slashes part attribute names, so a, b, c and d make four.
        QTest::newRow("slashes part them") << "<img a/b/c/d>"
                                           << "<img";
        QTest::newRow("end tags and comments do not count") << "</p a b c d><!-- <p a b c d> -->" << QString();
    }
    void tooManyAttributes()
    {
        QFETCH(QString, text);
        QFETCH(QString, passedAt);
        // Nesting is left at kDeepestNesting, so only the attribute limit of 3 can be passed here.
        const ParseLimit limit = parseLimitPassed(text, 2, kDeepestNesting, 3);
        QCOMPARE(limit.kind, passedAt.isEmpty() ? ParseLimit::None : ParseLimit::Attributes);
        QCOMPARE(limit.at, passedAt.isEmpty() ? -1 : text.indexOf(passedAt));
    }

    // A page nested deeper than the browser nests is not parsed: the parser's
    // time grows with the square of the depth, and the browser builds such a
    // page otherwise. Its map has nothing to patch or point at.
    void tooDeepPageIsNotParsed()
    {
        const QString shallow = QStringLiteral("<!DOCTYPE html><body><p>x</p>");
        const QString deep = QStringLiteral("<!DOCTYPE html><body>") + QStringLiteral("<div>").repeated(20000)
                             + QStringLiteral("<p>x</p>");
        const PageMap shallowMap(shallow);
        QCOMPARE(shallowMap.limitPassed().kind, ParseLimit::None);
        const PageMap deepMap(deep);
        QCOMPARE(deepMap.limitPassed().kind, ParseLimit::Nesting);
        // "<div>" is five units long, so the 511th div starts 510 × 5 after the first.
        QCOMPARE(deepMap.limitPassed().at, deep.indexOf(QStringLiteral("<div>")) + 510 * 5);
        QVERIFY(deepMap.nodes().empty());
        QVERIFY(deepMap.pathAt(deep.size() - 3).isEmpty());
        QCOMPARE(deepMap.startOf({1, 0}), -1);
        PreviewPatch patch;
        // No patch is planned in either direction when one side was not parsed.
        QVERIFY(!planPatch(shallow, shallowMap, deep, deepMap, patch));
        QVERIFY(!planPatch(deep, deepMap, shallow, shallowMap, patch));
    }

    // The parser's time grows with the square of a tag's attributes: a page
    // with a tag of too many is not parsed either.
    void pageWithACrowdedTagIsNotParsed()
    {
        QString tag = QStringLiteral("<div");
        // The loop runs to kMostAttributes inclusive, which gives one attribute more than
        // kMostAttributes.
        for (int i = 0; i <= kMostAttributes; ++i)
            tag += QStringLiteral(" a%1=x").arg(i);
        const QString text = QStringLiteral("<!DOCTYPE html><body><p>x</p>") + tag + QStringLiteral(">y</div>");
        const PageMap map(text);
        QCOMPARE(map.limitPassed().kind, ParseLimit::Attributes);
        QCOMPARE(map.limitPassed().at, text.indexOf(QStringLiteral("<div")));
        QVERIFY(map.nodes().empty());
    }

    // The parse's memory. Blocks of every size are aligned, lie apart and are
    // the arena's, across more than one slab; a small block given back is the
    // next one of its size, a large one goes back to the system at once.
    void parseArenaBlocks_data()
    {
        // Sizes up to 4096 are small blocks; anything above is a large block.
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("large");
        // Size 0 must still give a block of its own.
        QTest::newRow("nothing") << 0 << false;
        QTest::newRow("one byte") << 1 << false;
        QTest::newRow("one step") << 8 << false;
        QTest::newRow("just over a step") << 9 << false;
        QTest::newRow("largest of the fine sizes") << 512 << false;
        QTest::newRow("just over them") << 513 << false;
        QTest::newRow("largest small block") << 4096 << false;
        QTest::newRow("smallest large block") << 4097 << true;
        QTest::newRow("larger than a slab") << 2 * 1024 * 1024 << true;
    }
    void parseArenaBlocks()
    {
        QFETCH(int, size);
        QFETCH(bool, large);
        ParseArena arena;
        // Small blocks fill 3 MiB, for example 3 × 1024 × 1024 / 8 = 393216 blocks of one step.
        // Size 0 is divided as 8, which also keeps the division off zero.
        const int count = large ? 3 : 3 * 1024 * 1024 / std::max(size, 8);
        std::vector<char *> blocks;
        for (int i = 0; i < count; ++i) {
            auto *block = static_cast<char *>(ParseArena::allocate(&arena, size_t(size)));
            QVERIFY(block);
            // Every block must be aligned to 8 bytes.
            QCOMPARE(reinterpret_cast<quintptr>(block) % 8, quintptr(0));
            QVERIFY(arena.holds(block));
            // Every byte of each block is written, so a block shorter than asked for would spill
            // into its neighbour.
            std::memset(block, i, size_t(size));
            blocks.push_back(block);
        }
        std::vector<char *> sorted = blocks;
        std::sort(sorted.begin(), sorted.end());
        // Sorted blocks must lie at least their size apart, and at least one byte apart when the
        // size is 0, so no two blocks share an address.
        for (size_t i = 1; i < sorted.size(); ++i)
            QVERIFY(sorted[i] - sorted[i - 1] >= std::max(size, 1));

        char *given = blocks[blocks.size() / 2];
        ParseArena::deallocate(&arena, given);
        // Giving back a null block must be accepted.
        ParseArena::deallocate(&arena, nullptr);
        // A small block given back stays in the arena's memory; a large one does not.
        QCOMPARE(arena.holds(given), !large);
        auto *again = static_cast<char *>(ParseArena::allocate(&arena, size_t(size)));
        // The next small block of the same size must be the one just given back.
        if (!large)
            QCOMPARE(again, given);
        QVERIFY(arena.holds(again));

        int onTheStack = 0;
        void *elsewhere = std::malloc(16);
        // Neither stack memory nor memory from malloc belongs to the arena.
        QVERIFY(!arena.holds(&onTheStack));
        QVERIFY(!arena.holds(elsewhere));
        std::free(elsewhere);
    }

    void nodeContent()
    {
        const PageMap map(QStringLiteral("<p class=\"a&amp;b\">x &lt; \"y\"<!--c--><br></p>"));
        // Entities in the attribute and the text are decoded, the comment becomes an object under
        // "m", and <br> is a nested element with no attributes.
        QCOMPARE(map.nodeJson(map.nodeAt({1, 0})),
                 QByteArray("[\"p\",0,[[\"class\",\"a&b\",0]],\"x < \\\"y\\\"\",{\"m\":\"c\"},[\"br\",0,[]]]"));
    }

    void builderKeepsTheLatestText()
    {
        QString text = QStringLiteral("<p>one</p>");
        BuilderWithTextAtHand builder(text);
        QSignalSpy built(&builder, &PageMapBuilder::built);
        // Two changes in a row before the build must give one build of the latest text.
        builder.textChanged();
        text = QStringLiteral("<div>two</div>");
        builder.textChanged();
        // The build runs after the change returns, so no map is there yet.
        QVERIFY(!builder.current());
        // QTRY_VERIFY runs the event loop until the map arrives or the wait runs out.
        QTRY_VERIFY(builder.current());
        QCOMPARE(builder.currentText(), text);
        QCOMPARE(builder.current()->nodes()[size_t(builder.current()->nodeAt({1, 0}))].name, QStringLiteral("div"));
        // Only one map was built for the two changes.
        QCOMPARE(built.count(), 1);

        // A change whose build starts at once: the map of the text before is not the current one.
        text = QStringLiteral("<p>three</p>");
        builder.textChanged();
        // The change clears the current map at once, even though a map of the text before exists.
        QVERIFY(!builder.current());
        QTRY_VERIFY(builder.current());
        QCOMPARE(builder.currentText(), text);
    }

    // Another page put into the box: the map of the page before is let go at
    // once, and the next map is a whole parse of the new page.
    void builderForgetsTheMapOfAReplacedPage()
    {
        QString text = QStringLiteral("<p>one</p>");
        BuilderWithTextAtHand builder(text);
        QSignalSpy built(&builder, &PageMapBuilder::built);
        builder.textChanged();
        builder.buildNow();
        QVERIFY(built.wait(5000));
        // forgetCurrent drops the map and its text, so both read as empty.
        builder.forgetCurrent();
        QVERIFY(!builder.current());
        QVERIFY(builder.currentText().isNull());
        text = QStringLiteral("<div>two</div>");
        builder.textChanged();
        builder.buildNow();
        QVERIFY(built.wait(5000));
        QCOMPARE(builder.currentText(), text);
        // remadeFrom 0 marks a whole parse, not one made from an earlier map.
        QCOMPARE(builder.current()->remadeFrom(), quint64(0));
    }

    // The text may come a while after the builder asks for it (a big page is
    // copied out in slices); a text offered for an earlier state is not built.
    void builderWaitsForTheText()
    {
        int asked = 0;
        // The callback counts how often the builder asks for the text.
        PageMapBuilder builder([&] { ++asked; });
        QSignalSpy built(&builder, &PageMapBuilder::built);
        builder.textChanged();
        // With no text given, buildNow asks for it through the callback and builds nothing yet.
        builder.buildNow();
        QCOMPARE(asked, 1);
        QVERIFY(!builder.current());
        // Text offered later is built.
        builder.buildNow(QStringLiteral("<p>one</p>"));
        QVERIFY(built.wait(5000));
        QCOMPARE(builder.currentText(), QStringLiteral("<p>one</p>"));

        builder.textChanged();
        builder.buildNow(QStringLiteral("<p>two</p>"));
        // This change makes the text just offered belong to an earlier state, so it is not built.
        builder.textChanged();
        QVERIFY(!builder.current());
        // The builder asks again for the text of the latest state.
        QTRY_COMPARE(asked, 2);
        QVERIFY(!builder.current());
    }

    void pausedBuilderStartsWhenThePauseEnds()
    {
        int asked = 0;
        PageMapBuilder builder([&] { ++asked; });
        QSignalSpy built(&builder, &PageMapBuilder::built);
        builder.setPaused(true);
        builder.textChanged();
        // While paused, the builder does not ask for the text.
        builder.buildNow();
        QCOMPARE(asked, 0);
        builder.setPaused(false);
        // Ending the pause asks at once.
        QCOMPARE(asked, 1);

        // Text offered during the pause is the text built once it ends.
        builder.setPaused(true);
        // Offered while paused, the text is kept and built only when the pause ends.
        builder.buildNow(QStringLiteral("<p>one</p>"));
        QCOMPARE(built.count(), 0);
        builder.setPaused(false);
        QVERIFY(built.wait(5000));
        // The offered text is used, so the builder does not ask again.
        QCOMPARE(asked, 1);
        QCOMPARE(builder.currentText(), QStringLiteral("<p>one</p>"));
        builder.setPaused(true);
        // A pause with no change in it asks for nothing.
        builder.setPaused(false);
        QCOMPARE(asked, 1);
    }
};

// QTEST_GUILESS_MAIN gives a QCoreApplication, whose event loop QSignalSpy::wait and QTRY_VERIFY
// need.
QTEST_GUILESS_MAIN(TestPageMap)
#include "tst_pagemap.moc"
