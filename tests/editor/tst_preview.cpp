/*
 * Drives the editor form end to end with a live web engine preview. Link decisions and
 * address-to-path conversion are checked by table. The Editor fixture starts the form, types text
 * or triggers actions, then watches three things: tmp.htm on disk, the page's loadFinished signal,
 * and the messages and launches the host records. Script results come back through evaluate, which
 * turns the asynchronous runJavaScript callback into a blocking call. Tests that follow links
 * first write a.htm and b.htm into the fixture's folder and open a.htm with openShown, so the
 * preview has finished loading before anything is clicked.
 */
#include "editor/Links.h"
#include "support/EditorFixture.h"
#include "support/WebTestMain.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

using namespace quillon;

namespace {

// Spins the event loop in 10 ms steps until the callback fires or about 5 s pass. On timeout it
// returns an invalid QVariant, so toInt gives 0 and toString gives an empty string, and QTRY
// callers simply retry.
QVariant evaluate(QWebEnginePage *page, const QString &script)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    for (int waited = 0; !done && waited < 5000; waited += 10)
        QTest::qWait(10);
    return result;
}

// Each test builds its own Editor. page() and shownAddress() read the WebBrowser1 preview on every
// call, so they reflect the latest navigation rather than a value taken at construction.
struct Editor : EditorFixture {
    Editor()
    {
        start();
        form->show();
    }
    QWebEnginePage *page() const { return form->WebBrowser1->page(); }
    QString shownAddress() const { return form->WebBrowser1->url().toString(); }
    // Opens a page and waits until the preview shows it.
    void openShown(const QString &name)
    {
        // The spy exists before open() is called, so a load that finishes while open() runs is
        // still counted. Without it, wait() could miss that load and time out.
        QSignalSpy loaded(page(), &QWebEnginePage::loadFinished);
        QVERIFY(open(path(name)));
        QVERIFY(loaded.wait(10000));
    }
};

// A local link with id b, a web link with id web, a 3000 px paragraph that lets the page scroll to
// 1500, and a second link to b.htm below it. refreshKeepsTheScrollPosition depends on that height.
const QByteArray kLinks =
    "<html><body><a id=\"b\" href=\"b.htm\">b</a> <a id=\"web\" href=\"https://example.org/x\">w</a>"
    "<p style=\"height:3000px\">long</p><a id=\"low\" href=\"b.htm\">b</a></body></html>\n";

} // namespace

class TestPreview : public QObject {
    Q_OBJECT
private slots:
    // Each row holds the clicked address, the page opened last and the trackers value. With
    // trackers 1, another local page opens in the editor; with 0 it stays. The page opened last
    // stays even with 1. A lower-case tmp.htm stays, but TMP.HTM counts as another page, so that
    // match is case-sensitive. http, https and mailto go outside whatever trackers holds;
    // javascript and data addresses are refused.
    void linkDecisions_data()
    {
        QTest::addColumn<QUrl>("address");
        QTest::addColumn<QString>("linkUrl");
        QTest::addColumn<int>("trackers");
        QTest::addColumn<int>("action");
        const QString last = QStringLiteral("file:///site/a.htm");
        QTest::newRow("option 1 another page") << QUrl("file:///site/b.htm") << last << 1 << int(LinkAction::OpenInEditor);
        QTest::newRow("option 2 another page") << QUrl("file:///site/b.htm") << last << 0 << int(LinkAction::Stay);
        QTest::newRow("the page opened last") << QUrl(last) << last << 1 << int(LinkAction::Stay);
        QTest::newRow("ends in tmp.htm") << QUrl("file:///x/tmp.htm") << last << 1 << int(LinkAction::Stay);
        QTest::newRow("ends in TMP.HTM") << QUrl("file:///x/TMP.HTM") << last << 1 << int(LinkAction::OpenInEditor);
        QTest::newRow("http") << QUrl("http://example.org/") << last << 1 << int(LinkAction::OpenOutside);
        QTest::newRow("https with option 2") << QUrl("https://example.org/") << last << 0 << int(LinkAction::OpenOutside);
        QTest::newRow("mailto") << QUrl("mailto:a@b.c") << last << 1 << int(LinkAction::OpenOutside);
        QTest::newRow("javascript") << QUrl("javascript:alert(1)") << last << 1 << int(LinkAction::Refuse);
        QTest::newRow("data") << QUrl("data:text/html,<p>x") << last << 1 << int(LinkAction::Refuse);
    }
    void linkDecisions()
    {
        QFETCH(QUrl, address);
        QFETCH(QString, linkUrl);
        QFETCH(int, trackers);
        // LinkAction travels through the table as int and is converted the same way here, so QTEST
        // compares plain integers.
        QTEST(int(linkAction(address, linkUrl, qint16(trackers))), "action");
    }

    // Percent escapes are decoded, so %20 becomes a space and %D0%96 becomes Ж. Query and fragment
    // are dropped, and a non-file address gives an empty string.
    void addressesBecomePaths_data()
    {
        QTest::addColumn<QUrl>("address");
        QTest::addColumn<QString>("path");
        QTest::newRow("escapes") << QUrl("file:///a%20b/%D0%96.htm") << "/a b/Ж.htm";
        QTest::newRow("fragment and query") << QUrl("file:///a/b.htm?x=1#top") << "/a/b.htm";
        QTest::newRow("web") << QUrl("https://example.org/b.htm") << "";
    }
    void addressesBecomePaths()
    {
        QFETCH(QUrl, address);
        QTEST(localPathOf(address), "path");
    }

    // Typed text must reach tmp.htm within 1.5 s. The file is checked by its leading bytes rather
    // than as a QString, against the exact bytes expected after <b>.
    void keystrokeReachesThePreviewWithinOneInterval()
    {
        Editor e;
        e.form->Text1->moveCursor(QTextCursor::Start);
        const QString russian = QStringLiteral("Жизнь на странице, написанной вручную");
        e.form->Text1->insertPlainText(QStringLiteral("<b>") + russian + QStringLiteral("</b>"));
        QTRY_VERIFY_WITH_TIMEOUT(readAll(e.path(QStringLiteral("tmp.htm"))).startsWith("<b>\xC6\xE8"), 1500);
        // Once the file holds the text, no preview load may still be pending. The shown page text
        // is then checked on its own, with a 3 s allowance.
        QVERIFY(!e.form->PreviewPending);
        QTRY_VERIFY_WITH_TIMEOUT(
            evaluate(e.page(), QStringLiteral("document.body.innerText")).toString().startsWith(russian), 3000);
    }

    // An empty box still gives a file holding one CRLF. A \n in the box is written as CRLF, so
    // a\nb becomes a\r\nb\r\n.
    void previewFileIsTheTextAndOneLineEnd()
    {
        Editor e;
        e.form->Text1->clear();
        e.action(QStringLiteral("обновить"))->trigger();
        QCOMPARE(readAll(e.path(QStringLiteral("tmp.htm"))), QByteArray("\r\n"));
        e.form->Text1->setPlainText(QStringLiteral("a\nb"));
        e.action(QStringLiteral("обновить"))->trigger();
        QCOMPARE(readAll(e.path(QStringLiteral("tmp.htm"))), QByteArray("a\r\nb\r\n"));
    }

    // After the action named вручную the timer is stopped, so a keystroke leaves tmp.htm unchanged
    // for 1.2 s. Only the обновить action writes it, and that write leaves PreviewPending set.
    void manualRefreshOnlyOnRequest()
    {
        Editor e;
        e.action(QStringLiteral("вручную"))->trigger();
        QVERIFY(!e.form->Timer1->isActive());
        const QByteArray before = readAll(e.path(QStringLiteral("tmp.htm")));
        QTest::keyClicks(e.form->Text1, QStringLiteral("z"));
        QTest::qWait(1200);
        QCOMPARE(readAll(e.path(QStringLiteral("tmp.htm"))), before);
        e.action(QStringLiteral("обновить"))->trigger();
        QVERIFY(readAll(e.path(QStringLiteral("tmp.htm"))).startsWith("z"));
        QVERIFY(e.form->PreviewPending);
    }

    // Actions are triggered in row order and the timer's final state is checked, so the last
    // choice wins. For example, а5с, вручную, а05с ends at 500 ms and running, while вручную after
    // а1с leaves the timer stopped with interval 0.
    void intervalCommands_data()
    {
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("active");
        QTest::newRow("5") << QStringList{"а5с"} << 5000 << true;
        QTest::newRow("2") << QStringList{"а2с"} << 2000 << true;
        QTest::newRow("1") << QStringList{"а1с"} << 1000 << true;
        QTest::newRow("5, manual, 0.5") << QStringList{"а5с", "вручную", "а05с"} << 500 << true;
        QTest::newRow("manual") << QStringList{"а1с", "вручную"} << 0 << false;
    }
    void intervalCommands()
    {
        QFETCH(QStringList, choices);
        Editor e;
        for (const QString &choice : choices) {
            e.action(choice)->trigger();
            // Each interval action must stay non-checkable after it is triggered.
            QVERIFY(!e.action(choice)->isCheckable());
        }
        QTEST(e.form->Timer1->interval(), "interval");
        QTEST(e.form->Timer1->isActive(), "active");
    }

    // Saving into gone/ ties the preview file to that folder, and removing the folder makes the
    // next write fail. A requested refresh reports exactly one message naming gone/tmp.htm.
    void refreshFailureIsReported()
    {
        Editor e;
        QDir(e.dir.path()).mkdir(QStringLiteral("gone"));
        QDir::setCurrent(e.path(QStringLiteral("gone")));
        e.host.savePaths.enqueue(e.path(QStringLiteral("gone/p.htm")));
        QVERIFY(e.form->saveDocumentAs());
        // The working directory is moved back out of gone before the folder is removed, so it
        // never points into a deleted folder.
        QDir::setCurrent(e.dir.path());
        QVERIFY(QDir(e.path(QStringLiteral("gone"))).removeRecursively());
        e.action(QStringLiteral("обновить"))->trigger();
        QCOMPARE(e.host.messages.size(), 1);
        QVERIFY(e.host.messages[0].prompt.contains(e.path(QStringLiteral("gone/tmp.htm"))));
        // The timer's own write stays silent.
        QTest::keyClicks(e.form->Text1, QStringLiteral("q"));
        QTest::qWait(800);
        QCOMPARE(e.host.messages.size(), 1);
    }

    // The action named пред launches xdg-open with tmp.htm's full path as the only argument. When
    // the host reports the launch failed, one message is shown.
    void fullScreenPreviewOpensTheFileOutside()
    {
        Editor e;
        e.action(QStringLiteral("пред"))->trigger();
        QCOMPARE(e.host.launches.size(), 1);
        QCOMPARE(e.host.launches[0].program, QStringLiteral("xdg-open"));
        QCOMPARE(e.host.launches[0].arguments, QStringList{e.path(QStringLiteral("tmp.htm"))});
        e.host.launchSucceeds = false;
        e.action(QStringLiteral("пред"))->trigger();
        QCOMPARE(e.host.messages.size(), 1);
    }

    void clickedLinkFollowsTheOption_data()
    {
        QTest::addColumn<bool>("openForEditing");
        QTest::newRow("open for editing") << true;
        QTest::newRow("do nothing") << false;
    }
    // With Option1 clicked, following b.htm loads it into the source box, names it in Text2 and
    // marks it saved, with no prompt, because a freshly opened a.htm has no unsaved work; the
    // preview stays on tmp.htm. Without Option1, the browser navigates to b.htm itself and the
    // editor still names a.htm.
    void clickedLinkFollowsTheOption()
    {
        QFETCH(bool, openForEditing);
        Editor e;
        QVERIFY(writeAll(e.path(QStringLiteral("a.htm")), kLinks));
        QVERIFY(writeAll(e.path(QStringLiteral("b.htm")), "<p>page b</p>\n"));
        e.openShown(QStringLiteral("a.htm"));
        if (openForEditing)
            QTest::mouseClick(e.form->Option1, Qt::LeftButton);
        QSignalSpy loaded(e.page(), &QWebEnginePage::loadFinished);
        // The trailing 0 makes the script's value a plain number instead of whatever click()
        // evaluates to.
        evaluate(e.page(), QStringLiteral("document.getElementById('b').click(); 0"));
        QVERIFY(loaded.wait(10000));
        if (openForEditing) {
            QCOMPARE(e.form->Text1->toPlainText(), QStringLiteral("<p>page b</p>\n"));
            QCOMPARE(e.form->Text2->text(), QStringLiteral("b.htm"));
            QVERIFY(e.form->IsSaved);
            QVERIFY(e.shownAddress().endsWith(QStringLiteral("/tmp.htm")));
            QVERIFY(!e.host.messages.size());
        } else {
            QCOMPARE(e.form->Text2->text(), QStringLiteral("a.htm"));
            QVERIFY(e.shownAddress().endsWith(QStringLiteral("/b.htm")));
        }
    }

    // A clicked https link and window.open both hand the address to the host as its only launch
    // argument and leave the shown address as it was. The waits use QTRY because the launch
    // happens after the click returns.
    void webLinkGoesToTheBrowser()
    {
        Editor e;
        QVERIFY(writeAll(e.path(QStringLiteral("a.htm")), kLinks));
        e.openShown(QStringLiteral("a.htm"));
        const QString shown = e.shownAddress();
        evaluate(e.page(), QStringLiteral("document.getElementById('web').click(); 0"));
        QTRY_COMPARE_WITH_TIMEOUT(e.host.launches.size(), 1, 5000);
        QCOMPARE(e.host.launches[0].arguments, QStringList{QStringLiteral("https://example.org/x")});
        QCOMPARE(e.shownAddress(), shown);
        evaluate(e.page(), QStringLiteral("window.open('https://example.org/w'); 0"));
        QTRY_COMPARE_WITH_TIMEOUT(e.host.launches.size(), 2, 5000);
        QCOMPARE(e.host.launches[1].arguments, QStringList{QStringLiteral("https://example.org/w")});
        QCOMPARE(e.shownAddress(), shown);
    }

    void followingALinkAsksBeforeDiscardingWork_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("opened");
        QTest::newRow("cancel keeps the page") << int(Answer::Cancel) << false;
        QTest::newRow("no discards") << int(Answer::No) << true;
    }
    // The queued answer is returned to the save prompt. Cancel keeps the typed work and leaves
    // IsSaved false; No discards the work and opens b.htm as saved.
    void followingALinkAsksBeforeDiscardingWork()
    {
        QFETCH(int, answer);
        QFETCH(bool, opened);
        Editor e;
        QVERIFY(writeAll(e.path(QStringLiteral("b.htm")), "<p>page b</p>\n"));
        QTest::mouseClick(e.form->Option1, Qt::LeftButton);
        QTest::keyClicks(e.form->Text1, QStringLiteral("work"));
        const QString work = e.form->Text1->toPlainText();
        e.host.answers.enqueue(Answer(answer));
        e.form->followLink(QUrl::fromLocalFile(e.path(QStringLiteral("b.htm"))));
        QCOMPARE(e.host.messages.size(), 1);
        QCOMPARE(e.host.messages[0].prompt, QStringLiteral("Текущий файл не был сохранен. Сохранить изменения?"));
        QCOMPARE(e.host.messages[0].title, QStringLiteral("Открытие нового файла"));
        QCOMPARE(e.host.messages[0].buttons, Buttons::YesNoCancel);
        // The text equals the typed work exactly when the link was not followed, hence the
        // comparison with !opened.
        QCOMPARE(e.form->Text1->toPlainText() == work, !opened);
        QCOMPARE(e.form->IsSaved, opened);
    }

    void linksThatAreNotPagesNeverReachTheEditor_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("missing file") << "none.htm";
        QTest::newRow("folder") << "sub";
    }
    // A missing file and a folder are neither loaded nor reported, and the form must not end. The
    // box text from before followLink is compared with the text after.
    void linksThatAreNotPagesNeverReachTheEditor()
    {
        QFETCH(QString, target);
        Editor e;
        QDir(e.dir.path()).mkdir(QStringLiteral("sub"));
        QTest::mouseClick(e.form->Option1, Qt::LeftButton);
        const QString text = e.form->Text1->toPlainText();
        e.form->followLink(QUrl::fromLocalFile(e.path(target)));
        QCOMPARE(e.form->Text1->toPlainText(), text);
        QVERIFY(e.host.messages.isEmpty());
        QVERIFY(!e.form->hasEnded());
    }

    // The page is scrolled to 1500 px and a paragraph is typed at the end of the source, so the
    // timer writes and the page reloads. The test expects the new text to appear and scrollY to
    // return to exactly 1500.
    void refreshKeepsTheScrollPosition()
    {
        Editor e;
        QVERIFY(writeAll(e.path(QStringLiteral("a.htm")), kLinks));
        e.openShown(QStringLiteral("a.htm"));
        evaluate(e.page(), QStringLiteral("window.scrollTo(0, 1500); 0"));
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(e.page(), QStringLiteral("window.scrollY")).toInt() >= 1500, 3000);
        QSignalSpy loaded(e.page(), &QWebEnginePage::loadFinished);
        QTextCursor end = e.form->Text1->textCursor();
        end.movePosition(QTextCursor::End);
        e.form->Text1->setTextCursor(end);
        QTest::keyClicks(e.form->Text1, QStringLiteral("<p>added</p>"));
        QVERIFY(loaded.wait(5000));
        QTRY_VERIFY_WITH_TIMEOUT(
            evaluate(e.page(), QStringLiteral("document.body.innerText")).toString().contains(QStringLiteral("added")),
            3000);
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(e.page(), QStringLiteral("window.scrollY")).toInt(), 1500, 3000);
    }

    // refreshCommand starts a load, and PreviewPending is set by hand so the next tick sees that
    // load in progress. UpdatePreview must then leave tmp.htm untouched. Once loadFinished
    // arrives, the deferred write brings in new within 2 s.
    void tickDuringALoadWaitsForIt()
    {
        Editor e;
        QSignalSpy loaded(e.page(), &QWebEnginePage::loadFinished);
        e.form->refreshCommand();
        e.form->PreviewPending = true;
        QByteArray before = readAll(e.path(QStringLiteral("tmp.htm")));
        e.form->Text1->setPlainText(QStringLiteral("new"));
        e.form->UpdatePreview();
        QVERIFY(e.form->PreviewPending);
        QCOMPARE(readAll(e.path(QStringLiteral("tmp.htm"))), before);
        QVERIFY(loaded.wait(5000));
        QTRY_VERIFY_WITH_TIMEOUT(readAll(e.path(QStringLiteral("tmp.htm"))).startsWith("new"), 2000);
    }
};

QUILLON_WEB_TEST_MAIN(TestPreview)
#include "tst_preview.moc"
