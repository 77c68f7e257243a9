/*
 * Tests how edits in the source box reach the web preview: patched into the live page where
 * possible, reloaded otherwise, and after a patch the page's body must equal what a fresh load of
 * the same text gives. Other tests cover a page that hangs or tries to navigate away, opening a
 * file, Alt-click in the preview moving the caret to the element's start tag, and the caret-follow
 * box drawn over the caret's element. The Editor fixture starts and shows the form and stops
 * Timer1, so each tick comes from the tests' own UpdatePreview calls. Its show and load helpers
 * wait until the PreviewSync is done before a test inspects the page. Its caret helpers convert
 * between offsets in the page text and positions in the box, which splits a long line over several
 * blocks.
 */
#include "PageMapBuilder.h"
#include "PreviewSync.h"
#include "SoftBreaks.h"
#include "SourceEdit.h"
#include "support/EditorFixture.h"
#include "support/PageScript.h"
#include "support/WebTestMain.h"

#include <QAction>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>

using namespace quillon;

namespace {

// The form comes from EditorFixture; every helper below reads the page and the sync object through
// it.
struct Editor : EditorFixture {
    Editor()
    {
        start();
        form->show();
        form->Timer1->stop();
    }
    QWebEnginePage *page() const { return form->WebBrowser1->page(); }
    PreviewSync *sync() const { return form->previewSync(); }
    // The DOM as it stands after any scripts ran, serialised, so two calls compare rendered
    // results rather than source text.
    QString body() const { return evaluate(page(), QStringLiteral("document.body.outerHTML")).toString(); }
    // Puts text in the source box and runs the preview's tick until the preview shows it.
    bool show(const QString &text)
    {
        // Both spies exist before the text changes, so a patch or load fired inside UpdatePreview
        // is still counted.
        QSignalSpy patched(sync(), &PreviewSync::patched);
        QSignalSpy loaded(page(), &QWebEnginePage::loadFinished);
        form->Text1->setPlainText(text);
        form->UpdatePreview();
        // Either way of showing counts, but only once busy() is false again; returns false if 10
        // seconds pass first.
        return QTest::qWaitFor([&] { return patched.count() + loaded.count() > 0 && !sync()->busy(); }, 10000);
    }
    // Shows text by a full reload, as an opened page first appears.
    bool load(const QString &text)
    {
        QSignalSpy loaded(page(), &QWebEnginePage::loadFinished);
        static_cast<SourceEdit *>(form->Text1)->setPageText(text);
        form->refreshCommand();
        // A finished load alone is not enough: the helper also waits until the sync reports the
        // page patchable, so the next edit can be patched.
        return loaded.wait(10000) && QTest::qWaitFor([&] { return sync()->patchable(); }, 5000);
    }
    // Where the caret is in the page's text, and a caret put at an offset of
    // it: the box shows a long line in pieces, each separated like a line.
    qsizetype caretInPage() const
    {
        // The length of textBetween from the document start to the caret, not the raw cursor
        // position. Qt counts one separator per block boundary, but pieces of one long line add
        // nothing to the page text.
        return textBetween(*form->Text1->document(), 0, form->Text1->textCursor().position()).size();
    }
    void placeCaretInPage(qsizetype offset)
    {
        // blockStart holds the page offset where the current block begins, walking block by block
        // from the first.
        QTextBlock block = form->Text1->document()->firstBlock();
        for (qsizetype blockStart = 0;; block = block.next()) {
            // A block that starts a new page line adds one for the newline before it; a block
            // continuing the previous line's pieces adds nothing.
            if (block.position() > 0 && !continuesLine(block))
                ++blockStart;
            // block.length() includes its separator, hence the -1. The last block takes any offset
            // past the end. Example: blocks "ab" and "cd", offset 3. The first block covers 0..2,
            // so blockStart becomes 2. If "cd" is a new line, blockStart becomes 3 and the caret
            // goes to position 3+0. If it continues the line, blockStart stays 2 and the caret
            // goes to position 3+1, after 'c'.
            if (offset <= blockStart + block.length() - 1 || !block.next().isValid()) {
                QTextCursor caret(block);
                caret.setPosition(block.position() + int(offset - blockStart));
                form->Text1->setTextCursor(caret);
                return;
            }
            blockStart += block.length() - 1;
        }
    }
    QPoint centreOf(const QString &id) const
    {
        // Viewport coordinates of the element's centre, which is what a mouse click on the view
        // uses.
        const QVariantList c = evaluate(page(), QStringLiteral("(function(){var r=document.getElementById('%1')"
                                                               ".getBoundingClientRect();return [r.left+r.width/2,"
                                                               "r.top+r.height/2];})()")
                                                    .arg(id))
                                   .toList();
        // (-1,-1) whenever the script does not return a two-element list.
        return c.size() == 2 ? QPoint(c[0].toInt(), c[1].toInt()) : QPoint(-1, -1);
    }
};

// Ids p, c, i and low give the tests targets: a paragraph with a <br>, a table cell, a sized
// image, and a paragraph pushed far below by the 2000px div so the page can scroll.
const QString kPage =
    QStringLiteral("<!DOCTYPE html>\n<html><head><title>T</title></head>\n<body>\n<p id=\"p\">Первый<br>абзац</p>\n"
                   "<table><tr><td>a</td><td id=\"c\">ячейка</td></tr></table>\n"
                   "<p>картинка: <img id=\"i\" src=\"x.png\" width=\"40\" height=\"30\"></p>\n"
                   "<div style=\"height:2000px\">длинный</div>\n<p id=\"low\">внизу</p>\n</body></html>");

// A minified page: words in elements on one long line, which the source box
// shows broken into pieces.
QString longLinePage()
{
    QString line;
    // 400 elements e0..e399 on a single line, so e390 sits in one of the last pieces the box
    // breaks it into.
    for (int i = 0; i < 400; ++i)
        line += QStringLiteral("<i id=\"e%1\">x</i> ").arg(i);
    return QStringLiteral("<!DOCTYPE html>\n<html><body>\n<p>") + line + QStringLiteral("</p>\n</body></html>");
}

} // namespace

class TestPreviewSync : public QObject {
    Q_OBJECT
private slots:
    // Each row loads "before", shows each edit in order, and then expects the last way used to be
    // Patch when "patched" is true and Reload when it is false. Rows that change the head or carry
    // scripts that change the page expect Reload.
    void patchedLikeReloaded_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<bool>("patched");
        auto edited = [](QString from, QString to) { return QString(kPage).replace(from, to); };
        QTest::newRow("text changed") << kPage << QStringList{edited("Первый", "Второй")} << true;
        QTest::newRow("attribute changed") << kPage << QStringList{edited("width=\"40\"", "width=\"60\"")} << true;
        QTest::newRow("element inserted")
            << kPage << QStringList{edited("</table>\n", "</table>\n<h2>новый</h2>\n")} << true;
        QTest::newRow("element deleted") << kPage << QStringList{edited("<p id=\"p\">Первый<br>абзац</p>\n", "")}
                                         << true;
        QTest::newRow("cell text") << kPage << QStringList{edited(">ячейка<", ">клетка<")} << true;
        // The first edit leaves an unclosed "<span", the second completes it; only the final state
        // is checked.
        QTest::newRow("tag half-typed, then finished")
            << kPage << QStringList{edited("Первый<br>", "Первый<span<br>"), edited("Первый<br>", "Первый<span><br>")}
            << true;
        QTest::newRow("in the head") << kPage << QStringList{edited("<title>T", "<title>Title")} << false;
        QTest::newRow("script rewrites the page once loaded")
            << kPage
                   + QStringLiteral("<script>addEventListener('load',function(){"
                                    "document.getElementById('low').textContent='скрипт';});</script>")
            << QStringList{edited("Первый", "Второй")
                           + QStringLiteral("<script>addEventListener('load',function(){"
                                            "document.getElementById('low').textContent='скрипт';});</script>")}
            << false;
        QTest::newRow("script adds elements as the page loads")
            << QString(kPage).replace(QStringLiteral("</body>"),
                                      QStringLiteral("<script>document.body.appendChild("
                                                     "document.createElement('section'));</script></body>"))
            << QStringList{QString(kPage)
                               .replace(QStringLiteral("Первый"), QStringLiteral("Второй"))
                               .replace(QStringLiteral("</body>"),
                                        QStringLiteral("<script>document.body.appendChild("
                                                       "document.createElement('section'));</script></body>"))}
            << false;
    }
    // A patch the page never answered: the window closes all the same.
    void windowClosesWithAPatchUnanswered()
    {
        Editor e;
        // 300 ms after loading, the page sets its title and then loops forever, so it stops
        // answering anything sent to it.
        const QString hang = QStringLiteral(
            "<script>setTimeout(function () { document.title = 'looping'; for (;;) {} }, 300);</script>");
        QVERIFY(e.load(QStringLiteral("<p>one</p>") + hang));
        // Waiting for the title ensures the loop is running before the edit is made.
        QTRY_COMPARE_WITH_TIMEOUT(e.page()->title(), QStringLiteral("looping"), 10000);
        const QString edited = QStringLiteral("<p>one and two</p>") + hang;
        e.form->Text1->setPlainText(edited);
        e.form->UpdatePreview();
        // The patch goes to the page as soon as the changed text is mapped.
        QTRY_VERIFY_WITH_TIMEOUT(
            e.sync()->builder().current() && e.sync()->builder().current()->textLength() == edited.size(), 10000);
        // The patch has gone out and has no answer yet; destroying the form below must still
        // return, or the test hangs.
        QVERIFY(e.sync()->busy());
        e.form.reset();
    }

    void patchedLikeReloaded()
    {
        QFETCH(QString, before);
        QFETCH(QStringList, edits);
        QFETCH(bool, patched);
        Editor e;
        QVERIFY(e.load(before));
        // What the user looks at stays where it is on the screen.
        QVERIFY(evaluate(e.page(), QStringLiteral("window.scrollTo(0, 300); window.scrollY")).toInt() > 0);
        const QString onScreen =
            QStringLiteral("Math.round(document.getElementById('low').getBoundingClientRect().top)");
        const int scrolled = evaluate(e.page(), onScreen).toInt();
        for (const QString &edit : edits)
            QVERIFY(e.show(edit));
        QCOMPARE(e.sync()->lastWay(), patched ? PreviewSync::Way::Patch : PreviewSync::Way::Reload);
        if (patched)
            QCOMPARE(evaluate(e.page(), onScreen).toInt(), scrolled);
        const QString shown = e.body();
        // Reloads the final text from scratch and requires the same body as the patched page.
        QVERIFY(e.load(edits.last()));
        QCOMPARE(shown, e.body());
    }

    // A page that tries to go elsewhere as it loads stays where it is: the
    // preview refuses the navigation, and the next change is still patched in.
    void aPageThatTriesToLeaveIsStillPatched_data()
    {
        QTest::addColumn<QString>("leaving");
        QTest::newRow("script once loaded")
            << QStringLiteral("<script>addEventListener('load', function() { setTimeout(function() { "
                              "location.href = 'http://example.org/away'; }, 0); });</script>");
        QTest::newRow("refresh") << QStringLiteral(
            "<meta http-equiv=\"refresh\" content=\"0;url=http://example.org/refresh\">");
    }
    void aPageThatTriesToLeaveIsStillPatched()
    {
        QFETCH(QString, leaving);
        Editor e;
        const QString page =
            QString(kPage).replace(QStringLiteral("<title>T</title>"), QStringLiteral("<title>T</title>") + leaving);
        // Created before the load so the refused navigation's loadFinished(false) is not missed.
        QSignalSpy finished(e.page(), &QWebEnginePage::loadFinished);
        QVERIFY(e.load(page));
        // The refused navigation has ended, unfinished.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::any_of(finished.cbegin(), finished.cend(), [](const QList<QVariant> &f) { return !f[0].toBool(); }),
            10000);
        QSignalSpy started(e.page(), &QWebEnginePage::loadStarted);
        QVERIFY(e.show(QString(page).replace(QStringLiteral("внизу"), QStringLiteral("в самом низу"))));
        QCOMPARE(e.sync()->lastWay(), PreviewSync::Way::Patch);
        // No loadStarted after the edit means it was patched, not reloaded.
        QCOMPARE(started.count(), 0);
        QVERIFY(e.body().contains(QStringLiteral("в самом низу")));
    }

    // Opening a page changes the text and shows it: the tick after it finds
    // the view showing that very text and leaves the page alone (a reload would
    // load a big page twice and run its scripts again). The next change is
    // patched into the page as it was.
    void tickAfterOpeningLeavesThePageAlone()
    {
        Editor e;
        QVERIFY(writeAll(e.path(QStringLiteral("a.htm")), kPage.toUtf8()));
        QSignalSpy loaded(e.page(), &QWebEnginePage::loadFinished);
        QVERIFY(e.open(e.path(QStringLiteral("a.htm"))));
        QVERIFY(loaded.wait(10000));
        // The open left a preview tick pending, which the UpdatePreview call below runs.
        QVERIFY(e.form->PreviewPending);
        // A value set in the page's scripting state; it survives only if the page is never
        // reloaded.
        evaluate(e.page(), QStringLiteral("window.mark = 7; 0"));
        QSignalSpy started(e.page(), &QWebEnginePage::loadStarted);
        e.form->UpdatePreview();
        QVERIFY(QTest::qWaitFor([&] { return e.sync()->patchable(); }, 10000));
        QVERIFY(e.show(e.form->sourceText().replace(QStringLiteral("внизу"), QStringLiteral("в самом низу"))));
        QCOMPARE(e.sync()->lastWay(), PreviewSync::Way::Patch);
        QCOMPARE(started.count(), 0);
        // The mark is still there, so neither the tick nor the patch reloaded the page.
        QCOMPARE(evaluate(e.page(), QStringLiteral("window.mark")).toInt(), 7);
    }

    void altClickPutsCaretAtStartTag_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("startTag");
        // startTag is searched in the page; its first index is the offset the caret must land on.
        // The image row stops before the tag's end because attributes follow.
        QTest::newRow("paragraph") << kPage << "p"
                                   << "<p id=\"p\">";
        QTest::newRow("table cell") << kPage << "c"
                                    << "<td id=\"c\">";
        QTest::newRow("image") << kPage << "i"
                               << "<img id=\"i\"";
        QTest::newRow("late in a long line") << longLinePage() << "e390"
                                             << "<i id=\"e390\">";
    }
    void altClickPutsCaretAtStartTag()
    {
        QFETCH(QString, page);
        QFETCH(QString, id);
        QFETCH(QString, startTag);
        Editor e;
        QVERIFY(e.load(page));
        const QPoint at = e.centreOf(id);
        // Clicks go to the view's focus proxy, the widget that actually receives mouse input.
        QWidget *surface = e.form->WebBrowser1->focusProxy();
        QVERIFY(surface);
        QTest::mouseClick(surface, Qt::LeftButton, Qt::AltModifier, at);
        // Compared in page-text terms, so the long-line row checks that the pieces are mapped back
        // correctly.
        QTRY_COMPARE_WITH_TIMEOUT(e.caretInPage(), page.indexOf(startTag), 5000);
        // The click must also move keyboard focus to the source box.
        QCOMPARE(e.form->focusWidget(), e.form->Text1);
    }

    void caretOutlinesItsElement_data()
    {
        // "inside" is text within the element; the caret is placed two characters into it.
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("inside");
        QTest::newRow("table cell") << kPage << "c"
                                    << "ячейка";
        QTest::newRow("paragraph far below") << kPage << "low"
                                             << "внизу";
        QTest::newRow("image") << kPage << "i"
                               << "<img id=\"i\" src";
        QTest::newRow("late in a long line") << longLinePage() << "e390"
                                             << "<i id=\"e390\">";
    }
    void caretOutlinesItsElement()
    {
        QFETCH(QString, page);
        QFETCH(QString, id);
        QFETCH(QString, inside);
        Editor e;
        QVERIFY(e.load(page));
        e.action(QStringLiteral("следовать"))->setChecked(true);
        // Turning the action on is also written to the settings as "True".
        QCOMPARE(e.host.settings.value(QStringLiteral("followcaret")), QStringLiteral("True"));
        e.placeCaretInPage(page.indexOf(inside) + 2);
        // The box lies over the element, which is scrolled into view.
        const QString outlined =
            QStringLiteral(
                "(function(){var b=document.documentElement.lastElementChild;var r=document.getElementById('%1')"
                ".getBoundingClientRect();return b.tagName=='DIV'&&b.style.display=='block'"
                "&&Math.abs(parseFloat(b.style.left)-(r.left+scrollX))<1&&Math.abs(parseFloat(b.style.top)-(r.top+"
                "scrollY))<1"
                "&&Math.abs(parseFloat(b.style.width)-r.width)<1&&r.top>=0&&r.bottom<=innerHeight;})()")
                .arg(id);
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(e.page(), outlined).toBool(), 5000);
        // Nothing of it is in the body.
        QVERIFY(!e.body().contains(QStringLiteral("outline")));
        e.action(QStringLiteral("следовать"))->setChecked(false);
        // Turning the action off hides the box and writes "False".
        QTRY_VERIFY_WITH_TIMEOUT(
            evaluate(e.page(), QStringLiteral("document.documentElement.lastElementChild.style.display")).toString()
                == QStringLiteral("none"),
            5000);
        QCOMPARE(e.host.settings.value(QStringLiteral("followcaret")), QStringLiteral("False"));
    }
};

QUILLON_WEB_TEST_MAIN(TestPreviewSync)
#include "tst_previewsync.moc"
