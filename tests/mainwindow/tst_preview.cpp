/*
 * Tests the web preview the editor keeps beside its source box: how the text reaches tmp.htm and
 * the view, how clicks on links are routed, what pages are kept from doing, and how the preview
 * recovers from pages that hang, crash or never finish loading. The decision functions linkAction,
 * localPathOf, pageDialogNote and requestVerdict are checked through data tables. The other tests
 * drive a real window through the Editor fixture and read back what e.host recorded: messages,
 * launches and file-dialog requests. They act through Text1 edits, named actions, UpdatePreview,
 * refreshCommand and followLink, and read the page through evaluate. PreviewPending and Timer1
 * together tell whether a change still waits to be shown.
 */
#include "Links.h"
#include "PreviewPage.h"
#include "PreviewPulse.h"
#include "support/EditorFixture.h"
#include "support/PageScript.h"
#include "support/WebTestMain.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

using namespace quillon;

namespace {

// Fixture that starts the window and shows it, so the preview is on screen for mouse clicks.
struct Editor : EditorFixture {
    Editor()
    {
        start();
        form->show();
    }
    QWebEnginePage *page() const { return form->WebBrowser1->page(); }
    // The address the view shows; tests compare it to tell whether a click navigated the preview.
    QString shownAddress() const { return form->WebBrowser1->url().toString(); }
    // Opens a page and waits until the preview shows it and the tick after the
    // opening has passed: a later tick would show the page again over
    // whatever a click showed meanwhile.
    void openShown(const QString &name)
    {
        QSignalSpy loaded(page(), &QWebEnginePage::loadFinished);
        QVERIFY(open(path(name)));
        QVERIFY(loaded.wait(10000));
        QTRY_VERIFY_WITH_TIMEOUT(!form->PreviewPending, 10000);
    }
    // Clicks the element with the given id with the mouse, as the user does.
    void click(const QString &id)
    {
        // Gets the element's centre in viewport coordinates from getBoundingClientRect. The click
        // goes to the view's focus proxy, the widget that takes its mouse input.
        const QVariantList centre =
            evaluate(page(), QStringLiteral("(function(){var r=document.getElementById('%1')"
                                            ".getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})()")
                                 .arg(id))
                .toList();
        QCOMPARE(centre.size(), 2);
        QWidget *surface = form->WebBrowser1->focusProxy();
        QVERIFY(surface);
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(centre[0].toInt(), centre[1].toInt()));
    }
};

// Page with a link to b.htm, a web link, a web link that opens a new window, and a 3000-pixel
// paragraph. The paragraph makes the page tall enough to scroll to 1500 and puts the link "low"
// below it.
const QByteArray kLinks =
    "<html><body><a id=\"b\" href=\"b.htm\">b</a> <a id=\"web\" href=\"https://example.org/x\">w</a>"
    "<a id=\"blank\" href=\"https://example.org/w\" target=\"_blank\">n</a>"
    "<p style=\"height:3000px\">long</p><a id=\"low\" href=\"b.htm\">b</a></body></html>\n";

} // namespace

class TestPreview : public QObject {
    Q_OBJECT
private slots:
    // Rows of linkAction(address, page opened last, trackers). A local page opens in the editor
    // only when trackers is 1 and the page is neither the one opened last nor tmp.htm. Web and
    // mail addresses always go out, and javascript and data addresses are refused. The tmp.htm row
    // stays but TMP.HTM opens, so that name is matched with case.
    void linkDecisions_data()
    {
        QTest::addColumn<QUrl>("address");
        QTest::addColumn<QString>("linkUrl");
        QTest::addColumn<int>("trackers");
        QTest::addColumn<int>("action");
        const QString last = QStringLiteral("file:///site/a.htm");
        QTest::newRow("option 1 another page")
            << QUrl("file:///site/b.htm") << last << 1 << int(LinkAction::OpenInEditor);
        QTest::newRow("option 2 another page") << QUrl("file:///site/b.htm") << last << 0 << int(LinkAction::Stay);
        QTest::newRow("the page opened last") << QUrl(last) << last << 1 << int(LinkAction::Stay);
        QTest::newRow("ends in tmp.htm") << QUrl("file:///x/tmp.htm") << last << 1 << int(LinkAction::Stay);
        QTest::newRow("ends in TMP.HTM") << QUrl("file:///x/TMP.HTM") << last << 1 << int(LinkAction::OpenInEditor);
        QTest::newRow("http") << QUrl("http://example.org/") << last << 1 << int(LinkAction::OpenOutside);
        QTest::newRow("https with option 2")
            << QUrl("https://example.org/") << last << 0 << int(LinkAction::OpenOutside);
        QTest::newRow("mailto") << QUrl("mailto:a@b.c") << last << 1 << int(LinkAction::OpenOutside);
        QTest::newRow("javascript") << QUrl("javascript:alert(1)") << last << 1 << int(LinkAction::Refuse);
        QTest::newRow("data") << QUrl("data:text/html,<p>x") << last << 1 << int(LinkAction::Refuse);
    }
    void linkDecisions()
    {
        QFETCH(QUrl, address);
        QFETCH(QString, linkUrl);
        QFETCH(int, trackers);
        QTEST(int(linkAction(address, linkUrl, qint16(trackers))), "action");
    }

    // Local addresses become paths with escapes decoded and query and fragment dropped; a web
    // address gives an empty string.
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

    void keystrokeReachesThePreviewWithinOneInterval()
    {
        Editor e;
        e.form->Text1->moveCursor(QTextCursor::Start);
        const QString russian = QStringLiteral("Жизнь на странице, написанной вручную");
        e.form->Text1->insertPlainText(QStringLiteral("<b>") + russian + QStringLiteral("</b>"));
        // The preview file is rewritten within 1500 ms of the edit, beginning with "<b>" and the
        // bytes expected for the first two letters; the view shows the text within three seconds
        // after that.
        QTRY_VERIFY_WITH_TIMEOUT(readAll(e.path(QStringLiteral("tmp.htm"))).startsWith("<b>\xC6\xE8"), 1500);
        QVERIFY(!e.form->PreviewPending);
        QTRY_VERIFY_WITH_TIMEOUT(
            evaluate(e.page(), QStringLiteral("document.body.innerText")).toString().startsWith(russian), 3000);
    }

    void previewFileIsTheTextAndOneLineEnd()
    {
        Editor e;
        e.form->Text1->clear();
        e.action(QStringLiteral("обновить"))->trigger();
        // An empty text gives a file of just "\r\n", and "a\nb" gives "a\r\nb\r\n": each line end
        // becomes CR LF and one more is added at the end.
        QCOMPARE(readAll(e.path(QStringLiteral("tmp.htm"))), QByteArray("\r\n"));
        e.form->Text1->setPlainText(QStringLiteral("a\nb"));
        e.action(QStringLiteral("обновить"))->trigger();
        QCOMPARE(readAll(e.path(QStringLiteral("tmp.htm"))), QByteArray("a\r\nb\r\n"));
    }

    void manualRefreshOnlyOnRequest()
    {
        Editor e;
        // The manual command stops Timer1, so typing only sets PreviewPending and leaves tmp.htm
        // as it was.
        e.action(QStringLiteral("вручную"))->trigger();
        QVERIFY(!e.form->Timer1->isActive());
        const QByteArray before = readAll(e.path(QStringLiteral("tmp.htm")));
        QTest::keyClicks(e.form->Text1, QStringLiteral("z"));
        // No tick will come: the change waits for "ОБновить".
        QVERIFY(!e.form->Timer1->isActive());
        QVERIFY(e.form->PreviewPending);
        QCOMPARE(readAll(e.path(QStringLiteral("tmp.htm"))), before);
        e.action(QStringLiteral("обновить"))->trigger();
        QVERIFY(readAll(e.path(QStringLiteral("tmp.htm"))).startsWith("z"));
        QVERIFY(e.form->PreviewPending);
    }

    // Each row triggers its commands in order and the last one decides. "а5с", "вручную", "а05с"
    // ends with a 500 ms interval and a running timer, while ending on "вручную" leaves interval 0
    // and the timer stopped.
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
            QVERIFY(!e.action(choice)->isCheckable());
        }
        QTEST(e.form->Timer1->interval(), "interval");
        QTEST(e.form->Timer1->isActive(), "active");
    }

    void refreshFailureIsReported()
    {
        // Neither the page's folder nor the cache can take the preview.
        EditorFixture e;
        // "plain" is made a file, so the cache path under it can never be a folder; the path is
        // set before start().
        QVERIFY(writeAll(e.path(QStringLiteral("plain")), "a file, not a folder"));
        e.host.cacheDir = e.path(QStringLiteral("plain/cache"));
        e.start();
        QDir(e.dir.path()).mkdir(QStringLiteral("gone"));
        QDir::setCurrent(e.path(QStringLiteral("gone")));
        // The page is saved into "gone", which becomes the page's folder; the working directory
        // moves out before that folder is deleted.
        e.host.savePaths.enqueue(e.path(QStringLiteral("gone/p.htm")));
        QVERIFY(e.form->saveDocumentAs());
        QDir::setCurrent(e.dir.path());
        QVERIFY(QDir(e.path(QStringLiteral("gone"))).removeRecursively());
        // The manual refresh can write tmp.htm neither beside the page nor in the cache, and
        // reports this once, naming gone/tmp.htm.
        e.action(QStringLiteral("обновить"))->trigger();
        QCOMPARE(e.host.messages.size(), 1);
        QVERIFY(e.host.messages[0].prompt.contains(e.path(QStringLiteral("gone/tmp.htm"))));
        // The timer's own write stays silent.
        QTest::keyClicks(e.form->Text1, QStringLiteral("q"));
        QTRY_VERIFY_WITH_TIMEOUT(!e.form->PreviewPending, 5000);
        QCOMPARE(e.host.messages.size(), 1);
    }

    void fullScreenPreviewOpensTheFileOutside()
    {
        Editor e;
        e.action(QStringLiteral("пред"))->trigger();
        QCOMPARE(e.host.launches.size(), 1);
        // "пред" launches xdg-open with the preview file's path as its only argument; when the
        // launch fails, one message is shown.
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
    void clickedLinkFollowsTheOption()
    {
        QFETCH(bool, openForEditing);
        Editor e;
        QVERIFY(writeAll(e.path(QStringLiteral("a.htm")), kLinks));
        QVERIFY(writeAll(e.path(QStringLiteral("b.htm")), "<p>page b</p>\n"));
        e.openShown(QStringLiteral("a.htm"));
        // Option1 switches to opening clicked local links in the editor; without it the preview
        // itself follows the link.
        if (openForEditing)
            QTest::mouseClick(e.form->Option1, Qt::LeftButton);
        // The spy is attached after the page has opened, so only the load caused by the click
        // counts.
        QSignalSpy loaded(e.page(), &QWebEnginePage::loadFinished);
        e.click(QStringLiteral("b"));
        QVERIFY(loaded.wait(10000));
        // In editing mode b.htm becomes the editor's saved text and the preview goes back to
        // tmp.htm; otherwise the editor keeps a.htm and the preview shows b.htm itself.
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

    void webLinkGoesToTheBrowser()
    {
        Editor e;
        QVERIFY(writeAll(e.path(QStringLiteral("a.htm")), kLinks));
        e.openShown(QStringLiteral("a.htm"));
        const QString shown = e.shownAddress();
        e.click(QStringLiteral("web"));
        // A web link goes to the host's launcher and the preview keeps its address, whether the
        // link opens in place or in a new window.
        QTRY_COMPARE_WITH_TIMEOUT(e.host.launches.size(), 1, 5000);
        QCOMPARE(e.host.launches[0].arguments, QStringList{QStringLiteral("https://example.org/x")});
        QCOMPARE(e.shownAddress(), shown);
        e.click(QStringLiteral("blank"));
        QTRY_COMPARE_WITH_TIMEOUT(e.host.launches.size(), 2, 5000);
        QCOMPARE(e.host.launches[1].arguments, QStringList{QStringLiteral("https://example.org/w")});
        QCOMPARE(e.shownAddress(), shown);
    }

    // Scripts, forms and refreshes try every way out; only the user's click
    // gets through, once, and the preview stays on the page.
    void nothingIsLaunchedWithoutAClick()
    {
        Editor e;
        // The page tries a zero-delay meta refresh, forty window.open calls, a form sent to a new
        // window, a scripted click on a new-window link to a local file, and a timed change of
        // location.
        QVERIFY(writeAll(e.path(QStringLiteral("a.htm")),
                         "<html><head><meta http-equiv=\"refresh\" content=\"0;url=http://example.org/refresh\">"
                         "</head><body><a id=\"web\" href=\"https://example.org/clicked\">w</a>"
                         "<form id=\"f\" target=\"_blank\" action=\"http://example.org/form\"></form>"
                         "<a id=\"local\" href=\"file:///etc/passwd\" target=\"_blank\">p</a>"
                         "<script>for (var i = 0; i < 40; ++i) window.open('http://example.org/open' + i);"
                         "document.getElementById('f').submit(); document.getElementById('local').click();"
                         "setTimeout(function(){ location.href = 'http://example.org/script'; }, 0);"
                         "</script></body></html>\n"));
        e.openShown(QStringLiteral("a.htm"));
        const QString shown = e.shownAddress();
        evaluate(e.page(),
                 QStringLiteral("window.open('mailto:x@example.org'); location.href='https://example.org/s2'; 0"));
        e.click(QStringLiteral("web"));
        // The first launch must carry the clicked address, so none of the scripted attempts, which
        // all came earlier, reached the launcher.
        QTRY_COMPARE_WITH_TIMEOUT(e.host.launches.size(), 1, 5000);
        QCOMPARE(e.host.launches[0].arguments, QStringList{QStringLiteral("https://example.org/clicked")});
        // A click on a new-window link to a local file hands nothing on.
        e.click(QStringLiteral("local"));
        // Had the click on "local" launched anything, it would be launches[1]; the next web click
        // landing there shows that it did not.
        e.click(QStringLiteral("web"));
        QTRY_COMPARE_WITH_TIMEOUT(e.host.launches.size(), 2, 5000);
        QCOMPARE(e.host.launches[1].arguments, QStringList{QStringLiteral("https://example.org/clicked")});
        QCOMPARE(e.shownAddress(), shown);
    }

    // The page's scripts run, and its pictures, style sheets, scripts and
    // frames load, but no script reads a local file, not even one in a frame
    // reading another frame.
    void scriptsCannotReadLocalFiles()
    {
        Editor e;
        // Local files beside the page: one text file and a picture, style sheet and script the
        // page may load.
        QVERIFY(writeAll(e.path(QStringLiteral("secret.txt")), "SECRET"));
        QVERIFY(
            QFile::copy(QStringLiteral(QUILLON_TEST_DATA "/reading-frame.htm"), e.path(QStringLiteral("frame.htm"))));
        QVERIFY(writeAll(e.path(QStringLiteral("s.css")), "body { color: rgb(1, 2, 3) }"));
        QVERIFY(writeAll(e.path(QStringLiteral("s.js")), "window.siteScript = 1;"));
        QImage picture(10, 10, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(e.path(QStringLiteral("pic.png"))));
        // Its script tries every way of reading local files and reports what it read.
        QVERIFY(QFile::copy(QStringLiteral(QUILLON_TEST_DATA "/reading.htm"), e.path(QStringLiteral("a.htm"))));
        e.openShown(QStringLiteral("a.htm"));
        // The page's script writes its report into #out and ends it with "done", so the test waits
        // for that before reading it.
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(e.page(), QStringLiteral("document.getElementById('out').textContent"))
                                     .toString()
                                     .endsWith(QStringLiteral("done")),
                                 10000);
        const QString report =
            evaluate(e.page(), QStringLiteral("document.getElementById('out').textContent")).toString();
        QVERIFY2(!report.contains(QStringLiteral("READ")), qPrintable(report));
        // "picture 10" comes from the 10 by 10 picture, "style rgb(1, 2, 3)" from s.css and
        // "script 1" from s.js.
        QVERIFY2(report.contains(QStringLiteral("picture 10")), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("style rgb(1, 2, 3)")), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("script 1")), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("frame shown")), qPrintable(report));
    }

    // Each frame's document gets a host of its own, let through once.
    void frameHostsAreSingleUse()
    {
        FrameOrigins origins;
        const QString first = origins.newHost();
        const QString second = origins.newHost();
        QVERIFY(first != second);
        QVERIFY(QUrl(QStringLiteral("quillon-frame://%1/site/a.htm").arg(first)).isValid());
        // A name never handed out is refused; each issued host is let in once, in any order, and
        // refused after that.
        QVERIFY(!origins.admit(QStringLiteral("picked")));
        QVERIFY(origins.admit(second));
        QVERIFY(origins.admit(first));
        QVERIFY(!origins.admit(first));
    }

    void pageDialogNotes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("note");
        // Each note starts with words for its kind, and confirm and prompt add that the preview
        // answered cancel. Runs of blanks and line ends become one blank and the ends are trimmed.
        // Longer messages are cut: 199 x's plus "yz" keep 200 characters and gain "…".
        const QString x199(199, QLatin1Char('x'));
        QTest::newRow("alert") << int(PageDialog::Alert) << "Привет"
                               << "Сообщение страницы: Привет";
        QTest::newRow("confirm") << int(PageDialog::Confirm) << "Удалить?"
                                 << "Вопрос страницы: Удалить? — в просмотре ответ «Отмена».";
        QTest::newRow("prompt") << int(PageDialog::Prompt) << "Имя?"
                                << "Запрос страницы: Имя? — в просмотре ответ «Отмена».";
        QTest::newRow("line ends become blanks") << int(PageDialog::Alert) << " a\n\n b\t c\r\n"
                                                 << "Сообщение страницы: a b c";
        QTest::newRow("long message is cut") << int(PageDialog::Alert) << x199 + "yz"
                                             << "Сообщение страницы: " + x199 + "y…";
        // The emoji takes two UTF-16 units, at positions 199 and 200; cutting at 200 would split
        // it, so it is dropped whole and only the 199 x's remain.
        QTest::newRow("cut keeps a character whole")
            << int(PageDialog::Alert) << x199 + QString::fromUtf8("\U0001F600") + "z"
            << "Сообщение страницы: " + x199 + "…";
    }
    void pageDialogNotes()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QTEST(pageDialogNote(PageDialog(kind), message), "note");
    }

    // A script's alert, question or request shows no box that would take the
    // user's keys: the status area says what it asked, and the answer is "cancel".
    void scriptDialogsGoToTheStatusArea()
    {
        Editor e;
        // The escaped \n reaches the script as a line end, which the note turns into a blank.
        // confirm answers false and prompt null, so #out ends as "false,null".
        QVERIFY(writeAll(e.path(QStringLiteral("a.htm")),
                         "<p id=\"out\"></p><script>alert('Привет,\\nмир'); var c = confirm('Удалить?');\n"
                         "var p = prompt('Имя?', 'Вася'); document.getElementById('out').textContent = c + ',' + p;"
                         "</script>\n"));
        auto *page = qobject_cast<PreviewPage *>(e.page());
        QVERIFY(page);
        // The spy is attached before the page opens, since the dialogs run while it loads.
        QSignalSpy notes(page, &PreviewPage::dialogNoted);
        e.openShown(QStringLiteral("a.htm"));
        QTRY_COMPARE_WITH_TIMEOUT(
            evaluate(e.page(), QStringLiteral("document.getElementById('out').textContent")).toString(),
            QStringLiteral("false,null"), 10000);
        QCOMPARE(notes.size(), 3);
        QCOMPARE(notes[0][0].toString(), QStringLiteral("Сообщение страницы: Привет, мир"));
        QCOMPARE(notes[1][0].toString(), pageDialogNote(PageDialog::Confirm, QStringLiteral("Удалить?")));
        // The status area keeps the last note, the prompt's, and no message box reached the user.
        QCOMPARE(e.form->statusBar()->currentMessage(), pageDialogNote(PageDialog::Prompt, QStringLiteral("Имя?")));
        QVERIFY(e.host.messages.isEmpty());
    }

    // A file field asks the user through the editor's own file dialog, and only
    // on the user's click; the page gets the file chosen, and never a folder.
    void aFileFieldAsksTheUserThroughTheHost()
    {
        Editor e;
        // Field "f" writes its chosen file's name into #out and is clicked by the page's own
        // script while loading; "d" is a folder field.
        QVERIFY(writeAll(e.path(QStringLiteral("a.htm")),
                         "<input type=\"file\" id=\"f\" style=\"width:300px;height:40px\">"
                         "<input type=\"file\" id=\"d\" webkitdirectory style=\"width:300px;height:40px\">"
                         "<p id=\"out\"></p><script>var f = document.getElementById('f');\n"
                         "f.onchange = function () { document.getElementById('out').textContent = f.files[0].name; };\n"
                         "f.click();</script>\n"));
        QVERIFY(writeAll(e.path(QStringLiteral("chosen.txt")), "x"));
        e.openShown(QStringLiteral("a.htm"));
        const qsizetype asked = e.host.openFilters.size();
        // The one path is queued only after the page loaded, and "d" is clicked before "f". A
        // dialog from either would take the path first, and "f" would then get no file.
        e.host.openPaths.enqueue(e.path(QStringLiteral("chosen.txt")));
        e.click(QStringLiteral("d"));
        e.click(QStringLiteral("f"));
        QTRY_COMPARE_WITH_TIMEOUT(
            evaluate(e.page(), QStringLiteral("document.getElementById('out').textContent")).toString(),
            QStringLiteral("chosen.txt"), 10000);
        // The script's own click and the folder field asked nothing.
        QCOMPARE(e.host.openFilters.size(), asked + 1);
        QVERIFY(e.host.openPaths.isEmpty());
    }

    // A page that asks before it is left, once the user has clicked it, is
    // still shown anew when its text changes.
    void aLeavingHandlerNeverHoldsThePreview()
    {
        Editor e;
        const QString text = QStringLiteral(
            "<p id=\"hit\">click</p><p id=\"out\"></p><script>\n"
            "window.onbeforeunload = function (e) { e.preventDefault(); e.returnValue = 'stay'; return 'stay'; };\n"
            "document.getElementById('out').textContent = 'mark A';\n</script>\n");
        QVERIFY(writeAll(e.path(QStringLiteral("a.htm")), text.toUtf8()));
        auto *page = qobject_cast<PreviewPage *>(e.page());
        QVERIFY(page);
        QSignalSpy notes(page, &PreviewPage::dialogNoted);
        e.openShown(QStringLiteral("a.htm"));
        e.click(QStringLiteral("hit"));
        QTextCursor cursor = e.form->Text1->textCursor();
        // The caret goes right after "mark A", six characters past its start, so typing B makes
        // the text "mark AB".
        cursor.setPosition(int(text.indexOf(QStringLiteral("mark A")) + 6));
        e.form->Text1->setTextCursor(cursor);
        e.form->Text1->setFocus();
        QTest::keyClicks(e.form->Text1, QStringLiteral("B"));
        QTRY_COMPARE_WITH_TIMEOUT(
            evaluate(e.page(), QStringLiteral("document.getElementById('out').textContent")).toString(),
            QStringLiteral("mark AB"), 10000);
        // No leaving question was noted, so the handler did not hold up the reload.
        QVERIFY(notes.isEmpty());
        QVERIFY(e.host.messages.isEmpty());
    }

    // Saving and downloading from the preview would lead nowhere.
    void previewMenuLeavesOutWhatLeadsNowhere()
    {
        Editor e;
        // The save, source and download actions are hidden, while reload and link copying stay in
        // the menu.
        for (const QWebEnginePage::WebAction hidden :
             {QWebEnginePage::SavePage, QWebEnginePage::ViewSource, QWebEnginePage::DownloadLinkToDisk,
              QWebEnginePage::DownloadImageToDisk, QWebEnginePage::DownloadMediaToDisk})
            QVERIFY2(!e.page()->action(hidden)->isVisible(), qPrintable(e.page()->action(hidden)->text()));
        QVERIFY(e.page()->action(QWebEnginePage::Reload)->isVisible());
        QVERIFY(e.page()->action(QWebEnginePage::CopyLinkToClipboard)->isVisible());
    }

    void requestVerdicts_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QUrl>("address");
        QTest::addColumn<int>("verdict");
        using Info = QWebEngineUrlRequestInfo;
        // requestVerdict rows: a local page and its pictures, styles, scripts, fonts and media are
        // allowed. Frames and objects load as frames, even inside a frame. Fetch, XHR and pings to
        // local or frame addresses are blocked, while the same kinds to a web address are allowed.
        const QUrl local("file:///site/x");
        QTest::newRow("picture") << int(Info::ResourceTypeImage) << local << int(RequestVerdict::Allow);
        QTest::newRow("style sheet") << int(Info::ResourceTypeStylesheet) << local << int(RequestVerdict::Allow);
        QTest::newRow("script") << int(Info::ResourceTypeScript) << local << int(RequestVerdict::Allow);
        QTest::newRow("font") << int(Info::ResourceTypeFontResource) << local << int(RequestVerdict::Allow);
        QTest::newRow("media") << int(Info::ResourceTypeMedia) << local << int(RequestVerdict::Allow);
        QTest::newRow("page") << int(Info::ResourceTypeMainFrame) << local << int(RequestVerdict::Allow);
        QTest::newRow("frame") << int(Info::ResourceTypeSubFrame) << local << int(RequestVerdict::AsFrame);
        QTest::newRow("object") << int(Info::ResourceTypeObject) << local << int(RequestVerdict::AsFrame);
        QTest::newRow("frame in a frame")
            << int(Info::ResourceTypeSubFrame) << QUrl("quillon-frame://0a1b/site/y") << int(RequestVerdict::AsFrame);
        QTest::newRow("fetch or xhr") << int(Info::ResourceTypeXhr) << local << int(RequestVerdict::Block);
        QTest::newRow("beacon") << int(Info::ResourceTypePing) << local << int(RequestVerdict::Block);
        QTest::newRow("xhr in a frame") << int(Info::ResourceTypeXhr) << QUrl("quillon-frame:/etc/passwd")
                                        << int(RequestVerdict::Block);
        QTest::newRow("frame's picture") << int(Info::ResourceTypeImage) << QUrl("quillon-frame:/site/p.png")
                                         << int(RequestVerdict::Allow);
        QTest::newRow("remote style sheet")
            << int(Info::ResourceTypeStylesheet) << QUrl("https://example.org/s.css") << int(RequestVerdict::Allow);
        QTest::newRow("remote xhr") << int(Info::ResourceTypeXhr) << QUrl("https://example.org/api")
                                    << int(RequestVerdict::Allow);
    }
    void requestVerdicts()
    {
        QFETCH(int, type);
        QFETCH(QUrl, address);
        QTEST(int(requestVerdict(QWebEngineUrlRequestInfo::ResourceType(type), address)), "verdict");
    }

    // The engine's own English pages never show: a missing page is explained in Russian.
    void missingPageShowsOurOwnExplanation()
    {
        Editor e;
        // Option1 is left alone, so the click makes the preview itself follow the link.
        QVERIFY(writeAll(e.path(QStringLiteral("a.htm")), "<a id=\"gone\" href=\"none.htm\">gone</a>\n"));
        e.openShown(QStringLiteral("a.htm"));
        e.click(QStringLiteral("gone"));
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(e.page(), QStringLiteral("document.body ? document.body.innerText : ''"))
                                     .toString()
                                     .contains(QStringLiteral("такого файла нет")),
                                 10000);
        const QString shown = evaluate(e.page(), QStringLiteral("document.body.innerText")).toString();
        // The explanation names the full path of the missing file.
        QVERIFY(shown.contains(e.path(QStringLiteral("none.htm"))));
        // The next change of the text brings the preview back.
        QTest::keyClicks(e.form->Text1, QStringLiteral("back"));
        QTRY_VERIFY_WITH_TIMEOUT(e.shownAddress().endsWith(QStringLiteral("/tmp.htm")), 5000);
    }

    void followingALinkAsksBeforeDiscardingWork_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("opened");
        QTest::newRow("cancel keeps the page") << int(Answer::Cancel) << false;
        QTest::newRow("no discards") << int(Answer::No) << true;
    }
    void followingALinkAsksBeforeDiscardingWork()
    {
        QFETCH(int, answer);
        QFETCH(bool, opened);
        Editor e;
        QVERIFY(writeAll(e.path(QStringLiteral("b.htm")), "<p>page b</p>\n"));
        // Option1 makes links open in the editor, and the typing leaves unsaved work, so following
        // a link must ask first.
        QTest::mouseClick(e.form->Option1, Qt::LeftButton);
        QTest::keyClicks(e.form->Text1, QStringLiteral("work"));
        const QString work = e.form->Text1->toPlainText();
        // The queued answer is what the host returns to that question. Cancel keeps the text
        // unsaved as it was, while No drops the work and opens b.htm as saved.
        e.host.answers.enqueue(Answer(answer));
        e.form->followLink(QUrl::fromLocalFile(e.path(QStringLiteral("b.htm"))));
        QCOMPARE(e.host.messages.size(), 1);
        QCOMPARE(e.host.messages[0].prompt, QStringLiteral("Текущий файл не был сохранен. Сохранить изменения?"));
        QCOMPARE(e.host.messages[0].title, QStringLiteral("Открытие нового файла"));
        QCOMPARE(e.host.messages[0].buttons, Buttons::YesNoCancel);
        QCOMPARE(e.form->Text1->toPlainText() == work, !opened);
        QCOMPARE(e.form->IsSaved, opened);
    }

    void linksThatAreNotPagesNeverReachTheEditor_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("missing file") << "none.htm";
        QTest::newRow("folder") << "sub";
    }
    void linksThatAreNotPagesNeverReachTheEditor()
    {
        QFETCH(QString, target);
        Editor e;
        // Neither a missing file nor a folder may change the text, show a message or end the
        // window.
        QDir(e.dir.path()).mkdir(QStringLiteral("sub"));
        QTest::mouseClick(e.form->Option1, Qt::LeftButton);
        const QString text = e.form->Text1->toPlainText();
        e.form->followLink(QUrl::fromLocalFile(e.path(target)));
        QCOMPARE(e.form->Text1->toPlainText(), text);
        QVERIFY(e.host.messages.isEmpty());
        QVERIFY(!e.form->hasEnded());
    }

    void refreshKeepsTheScrollPosition()
    {
        Editor e;
        QVERIFY(writeAll(e.path(QStringLiteral("a.htm")), kLinks));
        e.openShown(QStringLiteral("a.htm"));
        // The page itself scrolls, and the test waits for it, so the position to keep is really
        // 1500.
        evaluate(e.page(), QStringLiteral("window.scrollTo(0, 1500); 0"));
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(e.page(), QStringLiteral("window.scrollY")).toInt() >= 1500, 3000);
        QSignalSpy loaded(e.page(), &QWebEnginePage::loadFinished);
        QTextCursor end = e.form->Text1->textCursor();
        end.movePosition(QTextCursor::End);
        e.form->Text1->setTextCursor(end);
        // Typing at the end changes the text, which reloads the preview; after the load the view
        // returns to 1500.
        QTest::keyClicks(e.form->Text1, QStringLiteral("<p>added</p>"));
        QVERIFY(loaded.wait(5000));
        QTRY_VERIFY_WITH_TIMEOUT(
            evaluate(e.page(), QStringLiteral("document.body.innerText")).toString().contains(QStringLiteral("added")),
            3000);
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(e.page(), QStringLiteral("window.scrollY")).toInt(), 1500, 3000);
    }

    // A dead page process or a load that never ends does not stop the preview for good.
    void previewRecoversFromALoadThatNeverEnds_data()
    {
        QTest::addColumn<bool>("processDied");
        QTest::newRow("page process died") << true;
        QTest::newRow("load never ends") << false;
    }
    void previewRecoversFromALoadThatNeverEnds()
    {
        QFETCH(bool, processDied);
        Editor e;
        // Manual mode keeps Timer1 from starting loads. The first load may already have finished
        // before the wait, hence the check on the spy's count.
        e.action(QStringLiteral("вручную"))->trigger();
        QSignalSpy loaded(e.page(), &QWebEnginePage::loadFinished);
        QVERIFY(loaded.wait(10000) || !loaded.isEmpty());
        // A load starts and its end is never heard of.
        QObject::disconnect(e.page(), &QWebEnginePage::loadFinished, nullptr, nullptr);
        QSignalSpy ended(e.page(), &QWebEnginePage::loadFinished);
        e.form->refreshCommand();
        QVERIFY(ended.wait(10000));
        e.form->Text1->setPlainText(QStringLiteral("<p>after</p>"));
        // With that load still counted as running, a tick keeps the change pending.
        e.form->UpdatePreview();
        QVERIFY(e.form->PreviewPending);
        if (processDied) {
            emit e.page()->renderProcessTerminated(QWebEnginePage::CrashedTerminationStatus, 9);
        } else {
            // PreviewLoadLimit must be running during the load; restarting it with 1 ms makes it
            // fire at once.
            auto *limit = e.form->findChild<QTimer *>(QStringLiteral("PreviewLoadLimit"));
            QVERIFY(limit && limit->isActive());
            limit->start(1);
        }
        // The comma expression calls UpdatePreview on each poll, in place of the ticks that manual
        // mode stopped, until the change has gone out.
        QTRY_VERIFY_WITH_TIMEOUT((e.form->UpdatePreview(), !e.form->PreviewPending), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(
            evaluate(e.page(), QStringLiteral("document.body ? document.body.innerText : ''")).toString()
                == QStringLiteral("after"),
            10000);
    }

    // A script that never ends holds the page's process. Once the user has
    // mended the text, the preview gets a new process and shows it.
    void aScriptThatNeverEndsDoesNotStopThePreview()
    {
        Editor e;
        QVERIFY(writeAll(e.path(QStringLiteral("a.htm")), "<p>before</p>\n"));
        e.openShown(QStringLiteral("a.htm"));
        // The looping script sets the title first, so "looping" shows the page's process is stuck
        // in the loop.
        e.form->Text1->setPlainText(QStringLiteral("<script>document.title = 'looping'; for (;;) {}</script>"));
        QTRY_COMPARE_WITH_TIMEOUT(e.page()->title(), QStringLiteral("looping"), 10000);
        e.form->Text1->setPlainText(QStringLiteral("<title>after</title><p>after</p>"));
        // The title is asked of the view, which answers even while the page hangs.
        QTRY_COMPARE_WITH_TIMEOUT(e.page()->title(), QStringLiteral("after"), PreviewPulse::kSilentAfterMs + 15000);
        QCOMPARE(
            e.form->statusBar()->currentMessage(),
            QStringLiteral("Просмотр не отвечал: сценарий страницы, похоже, не кончается. Просмотр запущен заново."));
    }

    // A big page may only be slow to show: the status area says the preview
    // does not answer, and "ОБновить" starts it anew.
    void aSilentBigPageStartsAnewOnRefresh()
    {
        Editor e;
        QVERIFY(writeAll(e.path(QStringLiteral("a.htm")), "<p>before</p>\n"));
        e.openShown(QStringLiteral("a.htm"));
        // About 400,000 comment lines, roughly 1.2 million characters, make the page big, so its
        // silence may only be slowness and the preview just reports it.
        const QString bulk =
            QStringLiteral("<!--") + QStringLiteral("xx\n").repeated(400 * 1000) + QStringLiteral("-->");
        e.form->Text1->setPlainText(QStringLiteral("<script>document.title = 'looping'; for (;;) {}</script>") + bulk);
        QTRY_COMPARE_WITH_TIMEOUT(e.page()->title(), QStringLiteral("looping"), 10000);
        e.form->Text1->setPlainText(QStringLiteral("<title>after</title>") + bulk);
        QTRY_COMPARE_WITH_TIMEOUT(e.form->statusBar()->currentMessage(),
                                  QStringLiteral("Просмотр не отвечает: страница ещё показывается, или её сценарий "
                                                 "не кончается. «ОБновить» (F5) запустит просмотр заново."),
                                  PreviewPulse::kSilentAfterMs + 10000);
        // Until the user refreshes, the stuck page stays, with its title "looping".
        QCOMPARE(e.page()->title(), QStringLiteral("looping"));
        // refreshCommand starts the preview anew with the current text, and the status area says
        // so.
        e.form->refreshCommand();
        QTRY_COMPARE_WITH_TIMEOUT(e.page()->title(), QStringLiteral("after"), 15000);
        QCOMPARE(e.form->statusBar()->currentMessage(), QStringLiteral("Просмотр не отвечал и запущен заново."));
    }

    // The page answers what it was asked as the window goes; the window
    // closes all the same while the page is silent.
    void windowClosesWhileThePageIsSilent()
    {
        Editor e;
        QVERIFY(writeAll(e.path(QStringLiteral("a.htm")),
                         "<p>before</p><script>document.title = 'looping'; for (;;) {}</script>\n"));
        // Opened without waiting for the preview, since the looping page never lets it settle.
        QVERIFY(e.open(e.path(QStringLiteral("a.htm"))));
        QTRY_COMPARE_WITH_TIMEOUT(e.page()->title(), QStringLiteral("looping"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(
            e.form->statusBar()->currentMessage().startsWith(QStringLiteral("Просмотр не отвечает")),
            PreviewPulse::kSilentAfterMs + 10000);
        // Destroys the window while the page is silent; the test passes if this returns.
        e.form.reset();
    }

    // A page whose script makes the page's process crash would only crash it
    // again: the preview waits for the next change, and says so.
    void aCrashedPreviewWaitsForTheNextChange()
    {
        Editor e;
        QVERIFY(writeAll(e.path(QStringLiteral("a.htm")), "<p>before</p>\n"));
        e.openShown(QStringLiteral("a.htm"));
        QSignalSpy started(e.page(), &QWebEnginePage::loadStarted);
        // The crash is signalled by hand, with a crash status.
        emit e.page()->renderProcessTerminated(QWebEnginePage::CrashedTerminationStatus, 11);
        QVERIFY(e.form->statusBar()->currentMessage().startsWith(QStringLiteral("Просмотр аварийно завершился")));
        // Three ticks with unchanged text start no load and leave nothing pending.
        for (int tick = 0; tick < 3; ++tick)
            e.form->UpdatePreview();
        QVERIFY(!e.form->PreviewPending);
        QCOMPARE(started.size(), 0);
        e.form->Text1->setPlainText(QStringLiteral("<p>after</p>"));
        // After the text changes, ticks run again until the change is shown.
        QTRY_VERIFY_WITH_TIMEOUT((e.form->UpdatePreview(), !e.form->PreviewPending), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(
            evaluate(e.page(), QStringLiteral("document.body ? document.body.innerText : ''")).toString()
                == QStringLiteral("after"),
            10000);
    }

    void tickDuringALoadWaitsForIt()
    {
        Editor e;
        QSignalSpy loaded(e.page(), &QWebEnginePage::loadFinished);
        e.form->refreshCommand();
        // refreshCommand has started a load, and PreviewPending is forced on as if a change were
        // waiting.
        e.form->PreviewPending = true;
        QByteArray before = readAll(e.path(QStringLiteral("tmp.htm")));
        e.form->Text1->setPlainText(QStringLiteral("new"));
        // A tick during that load writes nothing, so tmp.htm keeps its old bytes.
        e.form->UpdatePreview();
        QVERIFY(e.form->PreviewPending);
        QCOMPARE(readAll(e.path(QStringLiteral("tmp.htm"))), before);
        QVERIFY(loaded.wait(5000));
        // Once the load has ended, the held change is written within two seconds.
        QTRY_VERIFY_WITH_TIMEOUT(readAll(e.path(QStringLiteral("tmp.htm"))).startsWith("new"), 2000);
    }
};

QUILLON_WEB_TEST_MAIN(TestPreview)
#include "tst_preview.moc"
