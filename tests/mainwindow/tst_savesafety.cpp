/*
 * Exercises the editor's save path against outside changes. Each slot builds an Editor fixture, or
 * a bare PageDisk, then writes pages on disk behind it. It checks whether the page reloads, which
 * question is asked, what ends up on disk and the saved flag. Answers must be queued on
 * host.answers before the action that asks, and host.messages records each question in order.
 * Waits use kNoticed because the watcher reports only after its PageDiskSettle timer runs out.
 * Further slots cover encodings, hard links, save-as naming, recovery notes and loading
 * helper.ini.
 */
#include "PageDisk.h"
#include "Paths.h"
#include "RecoveryKeeper.h"
#include "SourceEdit.h"
#include "support/EditorFixture.h"
#include "support/WebTestMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

using namespace quillon;

namespace {

// The watcher lets another program's writes settle before it looks.
constexpr int kNoticed = 5000;

// Starts the editor in its constructor, so every test using it begins with form already built and
// running.
struct Editor : EditorFixture {
    Editor() { start(); }
    // The last status-bar message; tests look for the page path and a note word in it rather than
    // the whole text.
    QString status() const { return form->statusBar()->currentMessage(); }
    // Writes p.htm with these bytes and opens it; its path.
    QString openPage(const QByteArray &bytes)
    {
        const QString page = path(QStringLiteral("p.htm"));
        // An empty result means the write or the open failed, which callers check with
        // QVERIFY(!page.isEmpty()).
        return writeAll(page, bytes) && open(page) ? page : QString();
    }
    void typeAtEnd(const QString &text)
    {
        // Moving to the end first makes typed text land after the file's final newline, which
        // gives expected texts such as "<p>old</p>\nmine".
        form->Text1->moveCursor(QTextCursor::End);
        form->Text1->insertPlainText(text);
    }
};

// Returns the inode number from stat, or 0 when stat fails; tests use it to tell a write in place
// (same inode) from a replacement by a new file.
quint64 inodeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// Encodes text with the named codec, so test pages can be built in encodings other than UTF-8.
QByteArray encoded(const QByteArray &encoding, const QString &text)
{
    return QStringEncoder(encoding.constData()).encode(text);
}

} // namespace

class TestSaveSafety : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the page length in lines, the block to put the caret in and the scroll value
    // to show before the outside write.
    void changedBehindWithoutEditsReloadsQuietlyInPlace_data()
    {
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<int>("caretLine");
        QTest::addColumn<int>("topLine");
        QTest::newRow("small page") << 300 << 150 << 120;
        // The place lies past the first screens shown while the rest comes in.
        QTest::newRow("big page") << 40000 << 30000 << 29990;
    }
    // An unedited page rewritten behind the editor must reload without a question and keep the
    // caret position and the scroll value.
    void changedBehindWithoutEditsReloadsQuietlyInPlace()
    {
        QFETCH(int, lineCount);
        QFETCH(int, caretLine);
        QFETCH(int, topLine);
        Editor e;
        e.form->show();
        const QString page = e.path(QStringLiteral("p.htm"));
        QByteArray lines;
        for (int i = 0; i < lineCount; ++i)
            lines += "<p>line " + QByteArray::number(i) + "</p>\n";
        QVERIFY(writeAll(page, lines));
        QVERIFY(e.open(page));
        // A large page may still be filling in pieces, and caret and scroll cannot be placed until
        // pageFilled, so the wait runs only while isFilling is true.
        auto *source = static_cast<SourceEdit *>(e.form->Text1);
        if (source->isFilling())
            QVERIFY(QSignalSpy(source, &SourceEdit::pageFilled).wait(20000));
        QTextCursor caret(e.form->Text1->document()->findBlockByNumber(caretLine));
        // The caret goes three characters into the line, so the check covers an offset inside a
        // block and not just a block start.
        caret.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 3);
        e.form->Text1->setTextCursor(caret);
        e.form->Text1->verticalScrollBar()->setValue(topLine);
        const int position = caret.position();
        // Read back after setValue, since the bar may clamp topLine; the later comparison uses the
        // value actually shown.
        const int scrolled = e.form->Text1->verticalScrollBar()->value();

        // The new text adds 13 characters in front, yet the caret is expected at the same offset,
        // not at the same text, so it ends up 13 characters earlier in the old content.
        QVERIFY(writeAll(page, "<h1>new</h1>\n" + lines));
        QTRY_VERIFY_WITH_TIMEOUT(e.form->Text1->toPlainText().startsWith(QStringLiteral("<h1>new</h1>")), kNoticed);
        // No prompt may have been raised; messages holds every question the host was asked.
        QVERIFY(e.host.messages.isEmpty());
        QVERIFY(e.form->IsSaved);
        QCOMPARE(e.form->Text1->textCursor().position(), position);
        QCOMPARE(e.form->Text1->verticalScrollBar()->value(), scrolled);
        QVERIFY(e.status().contains(page));
        QVERIFY(e.status().contains(QStringLiteral("перечитан")));
    }

    void changedBehindWithEditsAsks_data()
    {
        // Answers are stored as int for the data table; Yes must swap in the disk text and drop
        // the edits, while No and Cancel keep them.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("reloaded");
        QTest::newRow("yes: reload") << int(Answer::Yes) << true;
        QTest::newRow("no: keep my text") << int(Answer::No) << false;
        QTest::newRow("escape: keep my text") << int(Answer::Cancel) << false;
    }
    void changedBehindWithEditsAsks()
    {
        QFETCH(int, answer);
        QFETCH(bool, reloaded);
        Editor e;
        const QString page = e.openPage("<p>old</p>\n");
        QVERIFY(!page.isEmpty());
        e.typeAtEnd(QStringLiteral("mine"));
        // The answer is queued before the outside write, because the watcher asks on its own once
        // the file settles.
        e.host.answers.enqueue(Answer(answer));
        QVERIFY(writeAll(page, "<p>theirs, longer</p>\n"));
        QTRY_COMPARE_WITH_TIMEOUT(e.host.messages.size(), 1, kNoticed);
        QCOMPARE(e.host.messages[0].buttons, Buttons::YesNo);
        QVERIFY(e.host.messages[0].prompt.contains(page));
        QCOMPARE(e.form->Text1->toPlainText(),
                 reloaded ? QStringLiteral("<p>theirs, longer</p>\n") : QStringLiteral("<p>old</p>\nmine"));
        QCOMPARE(e.form->IsSaved, reloaded);
        if (reloaded)
            return;

        // The same change is not asked about again; saving over it asks first.
        auto *settle = e.form->findChild<QTimer *>(QStringLiteral("PageDiskSettle"));
        QVERIFY(settle);
        // Lets the pending file notification arrive before waiting, so the settle timer has had
        // its chance to start and the wait below cannot pass too early.
        QCoreApplication::processEvents();
        QTRY_VERIFY_WITH_TIMEOUT(!settle->isActive(), kNoticed);
        // Still one message: the same disk state is not reported a second time.
        QCOMPARE(e.host.messages.size(), 1);
        e.host.answers.enqueue(Answer::No);
        // Saving over the changed file asks; No makes saveDocument return false and leaves the
        // other program's bytes as they are.
        QVERIFY(!e.form->saveDocument());
        QCOMPARE(readAll(page), QByteArray("<p>theirs, longer</p>\n"));
        QCOMPARE(e.host.messages.size(), 2);
        QVERIFY(e.host.messages[1].prompt.contains(QStringLiteral("Записать ваш текст поверх")));
        e.host.answers.enqueue(Answer::Yes);
        QVERIFY(e.form->saveDocument());
        // With Yes the editor's text is written over the file, with a newline appended at the end.
        QCOMPARE(readAll(page), QByteArray("<p>old</p>\nmine\n"));
    }

    // Before the watcher has even looked, a save compares the file itself.
    void saveComparesTheFileFirst_data()
    {
        // Both rows replace the file with a new one. In the asking row the bytes differ but the
        // size is the same, "<p>a</p>\n" against "<p>b</p>\n", nine bytes each, so size alone
        // cannot reveal the change.
        QTest::addColumn<bool>("sameBytes");
        QTest::newRow("other bytes of the same size: asks") << false;
        QTest::newRow("the same bytes in a new file: no change") << true;
    }
    void saveComparesTheFileFirst()
    {
        QFETCH(bool, sameBytes);
        Editor e;
        const QString page = e.openPage("<p>a</p>\n");
        QVERIFY(!page.isEmpty());
        e.typeAtEnd(QStringLiteral("x"));
        QVERIFY(QFile::remove(page));
        const QByteArray behind = sameBytes ? "<p>a</p>\n" : "<p>b</p>\n";
        QVERIFY(writeAll(page, behind));
        // Cancel answers the question only in the row that asks; with the same bytes nothing is
        // asked and the queued answer is never used.
        e.host.answers.enqueue(Answer::Cancel);
        // The save goes ahead only when the bytes on disk equal the bytes loaded, and then it also
        // writes the typed "x".
        QCOMPARE(e.form->saveDocument(), sameBytes);
        QCOMPARE(e.host.messages.size(), sameBytes ? 0 : 1);
        QCOMPARE(readAll(page), sameBytes ? QByteArray("<p>a</p>\nx\n") : behind);
        QCOMPARE(e.form->IsSaved, sameBytes);
    }

    // Ctrl+S writes the page while the user goes on. What was typed after the
    // command is not in the file, so the page stays unsaved for it; the next
    // command on the page takes the save in first.
    void saveCommandWritesWhileTypingGoesOn_data()
    {
        QTest::addColumn<bool>("typedAfter");
        QTest::newRow("nothing typed after: saved") << false;
        QTest::newRow("typed after: still unsaved") << true;
    }
    void saveCommandWritesWhileTypingGoesOn()
    {
        QFETCH(bool, typedAfter);
        Editor e;
        const QString page = e.openPage("<p>a</p>\n");
        QVERIFY(!page.isEmpty());
        e.typeAtEnd(QStringLiteral("b"));
        // The action is found by its object name; triggering it is the save command that, per the
        // comment above, writes while typing may go on.
        e.form->findChild<QAction *>(QStringLiteral("сохранить_текущий"))->trigger();
        if (typedAfter)
            e.typeAtEnd(QStringLiteral("c"));
        // newDocument asks about unsaved text only when "c" was typed after the command; Cancel
        // then makes it return false.
        e.host.answers.enqueue(Answer::Cancel);
        QCOMPARE(e.form->newDocument(), !typedAfter);
        // The file holds "b" in both rows, so "c" never reached the disk.
        QCOMPARE(readAll(page), QByteArray("<p>a</p>\nb\n"));
        QCOMPARE(e.host.messages.size(), typedAfter ? 1 : 0);
    }

    // Removing the temporary folder after the page is open makes the save command's write fail;
    // the error must come as an Error message, and the text must stay unsaved and unchanged.
    void saveCommandFailureIsTold()
    {
        Editor e;
        QTemporaryDir site;
        const QString page = site.filePath(QStringLiteral("p.htm"));
        QVERIFY(writeAll(page, "<p>a</p>\n") && e.open(page));
        e.typeAtEnd(QStringLiteral("b"));
        QVERIFY(site.remove());
        e.form->findChild<QAction *>(QStringLiteral("сохранить_текущий"))->trigger();
        // The failure is reported later, not inside trigger, so the test polls for the message.
        QTRY_VERIFY_WITH_TIMEOUT(!e.host.messages.isEmpty(), kNoticed);
        QVERIFY(e.host.messages[0].prompt.startsWith(QStringLiteral("Не удалось сохранить файл «%1»").arg(page)));
        QCOMPARE(e.host.messages[0].icon, Icon::Error);
        QVERIFY(!e.form->IsSaved);
        QCOMPARE(e.form->Text1->toPlainText(), QStringLiteral("<p>a</p>\nb"));
    }

    // The editor's own write is not taken for another program's, however long
    // it takes; once it has failed, what is on disk is somebody else's again.
    void ownWriteIsNotAnotherProgramsChange_data()
    {
        QTest::addColumn<bool>("written");
        QTest::newRow("written") << true;
        QTest::newRow("failed") << false;
    }
    // PageDisk is used alone here. follow records the path and the loaded bytes, and
    // expectOwnWrite marks the next change as the editor's own. That expectation is then closed
    // either by following the new bytes or by ownWriteFailed.
    void ownWriteIsNotAnotherProgramsChange()
    {
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.htm"));
        QVERIFY(writeAll(path, "a"));
        PageDisk disk;
        QSignalSpy reported(&disk, &PageDisk::changedOnDisk);
        disk.follow(path, "a", QStringLiteral("a"));
        disk.expectOwnWrite();
        QVERIFY(writeAll(path, "bb"));
        auto *settle = disk.findChild<QTimer *>(QStringLiteral("PageDiskSettle"));
        QVERIFY(settle);
        // Waiting for the settle timer to start and then stop proves the change was seen and
        // handled, yet changedOnDisk was not emitted.
        QTRY_VERIFY_WITH_TIMEOUT(settle->isActive(), kNoticed);
        QTRY_VERIFY_WITH_TIMEOUT(!settle->isActive(), kNoticed);
        QCOMPARE(reported.size(), 0);
        // Following "bb" accepts it as known. ownWriteFailed instead makes those same bytes count
        // as another program's change, so one report follows.
        if (written)
            disk.follow(path, "bb", QStringLiteral("bb"));
        else
            disk.ownWriteFailed();
        QTRY_VERIFY_WITH_TIMEOUT(!settle->isActive(), kNoticed);
        QCOMPARE(reported.size(), written ? 0 : 1);
    }

    void deletedPageKeepsItsTextAsUnsaved()
    {
        Editor e;
        const QString page = e.openPage("<p>keep me</p>\n");
        QVERIFY(!page.isEmpty());
        QVERIFY(QFile::remove(page));
        // A deletion clears the saved flag without any question, keeps the text and puts a note in
        // the status bar.
        QTRY_VERIFY_WITH_TIMEOUT(!e.form->IsSaved, kNoticed);
        QVERIFY(e.status().contains(QStringLiteral("удалён")));
        QCOMPARE(e.form->Text1->toPlainText(), QStringLiteral("<p>keep me</p>\n"));
        QVERIFY(e.host.messages.isEmpty());
        // Meanwhile the text is kept for recovery like any unsaved change.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(e.form->recoveryFile()), kNoticed);
        // Saving recreates the deleted file from the kept text.
        QVERIFY(e.form->saveDocument());
        QCOMPARE(readAll(page), QByteArray("<p>keep me</p>\n"));
    }

    void secondEditorsSaveIsNoticed()
    {
        Editor first;
        const QString page = first.path(QStringLiteral("p.htm"));
        // The page uses CRLF line ends; the editor shows them as "\n", and the final endsWith
        // check shows that saves keep CRLF.
        QVERIFY(writeAll(page, "<p>one</p>\r\n"));
        QVERIFY(first.open(page));

        // A second Form1 shares the first one's data and program folders and plays the other
        // program that writes the same page.
        FakeHost secondHost;
        secondHost.dataDir = first.host.dataDir;
        secondHost.programDir = first.host.programDir;
        Form1 second(secondHost);
        second.startUp();
        // openDocument takes its path from the host's openPaths queue.
        secondHost.openPaths.enqueue(page);
        QVERIFY(second.openDocument());
        second.Text1->moveCursor(QTextCursor::End);
        second.Text1->insertPlainText(QStringLiteral("<p>two</p>"));
        QVERIFY(second.saveDocument());

        // The first editor had no edits: it shows the second one's page.
        QTRY_COMPARE_WITH_TIMEOUT(first.form->Text1->toPlainText(), QStringLiteral("<p>one</p>\n<p>two</p>\n"),
                                  kNoticed);
        // The reload was quiet, so the first editor still counts as saved.
        QVERIFY(first.form->IsSaved);

        // Now both edit; the second saves first, and the first is asked before it overwrites.
        first.typeAtEnd(QStringLiteral("A"));
        // keyClicks types as a user would; "B" lands where the caret was left, after "<p>two</p>".
        QTest::keyClicks(second.Text1, QStringLiteral("B"));
        first.host.answers.enqueue(Answer::No); // keep my text
        QVERIFY(second.saveDocument());
        // The first editor has edits, so the second one's save raises exactly one question there,
        // and No keeps the first editor's text.
        QTRY_COMPARE_WITH_TIMEOUT(first.host.messages.size(), 1, kNoticed);
        first.host.answers.enqueue(Answer::No); // do not overwrite
        // The first editor's save over the changed file asks again, and No leaves the second
        // editor's bytes on disk.
        QVERIFY(!first.form->saveDocument());
        QVERIFY(readAll(page).endsWith("B\r\n"));
        // The second editor asked nothing, so its own saves were never taken for outside changes.
        QVERIFY(secondHost.messages.isEmpty());
    }

    // Cancelling the close question must reject the close event and keep the window, its text and
    // its unsaved state.
    void escapeAtTheCloseQuestionKeepsTheWindow()
    {
        Editor e;
        e.typeAtEnd(QStringLiteral("work"));
        const QString text = e.form->Text1->toPlainText();
        QSignalSpy ended(e.form.get(), &Form1::ended);
        e.host.answers.enqueue(Answer::Cancel); // Escape or the question's close box
        QCloseEvent close;
        QApplication::sendEvent(e.form.get(), &close);
        QVERIFY(!close.isAccepted());
        QCOMPARE(e.host.messages.last().buttons, Buttons::YesNo);
        QCOMPARE(ended.size(), 0);
        QVERIFY(!e.form->hasEnded());
        QCOMPARE(e.form->Text1->toPlainText(), text);
        QVERIFY(!e.form->IsSaved);
        // tmp.htm is still present, since the window did not end.
        QVERIFY(QFile::exists(e.path(QStringLiteral("tmp.htm"))));
    }

    void unwritableRecoveryFolderIsNotedOnce()
    {
        Editor e;
        // A file where the folder belongs: unwritable even for root.
        QVERIFY(QDir().mkpath(e.host.dataDir));
        QVERIFY(writeAll(e.host.dataDir + QStringLiteral("/recovery"), "x"));
        QSignalSpy notes(e.form->statusBar(), &QStatusBar::messageChanged);
        e.typeAtEnd(QStringLiteral("a"));
        // keepRecovery is called directly, so the test does not wait for any timer to write the
        // recovery copy.
        e.form->keepRecovery();
        QTRY_VERIFY_WITH_TIMEOUT(e.status().contains(e.host.dataDir + QStringLiteral("/recovery")), kNoticed);
        QVERIFY(e.status().contains(QStringLiteral("не удалось создать")));
        // Clearing the note means any repeat of it would show as a non-empty status.
        e.form->statusBar()->clearMessage();
        e.typeAtEnd(QStringLiteral("b"));
        e.form->keepRecovery();
        // The second failure has happened once the writer is done: its note must not come back.
        e.form->findChild<RecoveryKeeper *>()->flush();
        QCoreApplication::processEvents();
        QVERIFY(e.status().isEmpty());
        QVERIFY(e.host.messages.isEmpty());
    }

    void typedCharactersOutsideEachEncoding_data()
    {
        // Each row gives the codec that decodes the saved bytes, the page as stored, and the
        // spelling the typed text must take. Characters the encoding lacks come back as decimal
        // character references, e.g. Ж as &#1046;, while characters it has stay as they are, such
        // as € in windows-1252 and Ж in KOI8-R.
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("page"); // the page on disk, without what is typed
        QTest::addColumn<QString>("typedAs"); // how "Ж€😀" reads back from the saved file
        const QString head = QStringLiteral("<meta charset=\"%1\"><p>é</p>\n");
        QTest::newRow("ISO-8859-1") << QByteArray("ISO-8859-1") << encoded("ISO-8859-1", head.arg("ISO-8859-1"))
                                    << "&#1046;&#8364;&#128512;";
        // The declared name latin1 must pick the same codec and the same references as ISO-8859-1.
        QTest::newRow("latin1") << QByteArray("ISO-8859-1") << encoded("ISO-8859-1", head.arg("latin1"))
                                << "&#1046;&#8364;&#128512;";
        QTest::newRow("windows-1252") << QByteArray("windows-1252") << encoded("windows-1252", head.arg("windows-1252"))
                                      << "&#1046;€&#128512;";
        const QString russian = QStringLiteral("<meta charset=\"koi8-r\"><p>Привет</p>\n");
        QTest::newRow("KOI8-R") << QByteArray("KOI8-R") << encoded("KOI8-R", russian) << "Ж&#8364;&#128512;";
        QTest::newRow("UTF-8") << QByteArray("UTF-8") << head.arg("utf-8").toUtf8() << "Ж€😀";
        const QString plain = QStringLiteral("<html><p>Привет</p>\n");
        // The UTF-16 pages carry no meta charset, so the encoding comes from the byte-order mark
        // or the byte layout; the row with the mark also checks that the mark is written back.
        QTest::newRow("UTF-16 with a mark")
            << QByteArray("UTF-16LE") << QByteArray("\xFF\xFE") + encoded("UTF-16LE", plain) << "Ж€😀";
        QTest::newRow("UTF-16 without a mark") << QByteArray("UTF-16LE") << encoded("UTF-16LE", plain) << "Ж€😀";
        QTest::newRow("UTF-16BE without a mark") << QByteArray("UTF-16BE") << encoded("UTF-16BE", plain) << "Ж€😀";
    }
    void typedCharactersOutsideEachEncoding()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, page);
        QFETCH(QString, typedAs);
        Editor e;
        const QString path = e.path(QStringLiteral("p.htm"));
        QVERIFY(writeAll(path, page));
        QVERIFY(e.open(path));
        const QString before = e.form->Text1->toPlainText();
        e.typeAtEnd(QStringLiteral("Ж€😀"));
        QVERIFY(e.form->saveDocument());

        const QByteArray saved = readAll(path);
        // Only the little-endian mark is looked for; the saved file must start with it exactly
        // when the page did.
        const bool mark = page.startsWith("\xFF\xFE");
        QCOMPARE(saved.startsWith("\xFF\xFE"), mark);
        // The mark is cut off before decoding, so the comparison is on text alone.
        const QString text = QStringDecoder(encoding.constData()).decode(saved.mid(mark ? 2 : 0));
        // The save appends a newline after the typed text.
        QCOMPARE(text, before + typedAs + QLatin1Char('\n'));
        // The preview is written the same way.
        e.form->WritePreviewFile();
        const QByteArray preview = readAll(e.path(QStringLiteral("tmp.htm")));
        QVERIFY(QString(QStringDecoder(encoding.constData()).decode(preview.mid(mark ? 2 : 0))).contains(typedAs));
    }

    void hardLinkedPageIsWrittenInPlace()
    {
        Editor e;
        const QString page = e.path(QStringLiteral("p.htm"));
        const QString other = e.path(QStringLiteral("other-name.htm"));
        QVERIFY(writeAll(page, "<p>old</p>\n"));
        // link gives the page a second name. A replace-by-rename would split the two names apart,
        // while a write in place keeps both on the same inode and lets other-name.htm see the new
        // text.
        QCOMPARE(::link(QFile::encodeName(page).constData(), QFile::encodeName(other).constData()), 0);
        QVERIFY(e.open(page));
        const quint64 inode = inodeOf(page);
        e.typeAtEnd(QStringLiteral("new"));
        QVERIFY(e.form->saveDocument());
        QCOMPARE(inodeOf(page), inode);
        QCOMPARE(readAll(other), QByteArray("<p>old</p>\nnew\n"));
        // A write in place leaves no old file behind, so exactly one copy of the previous bytes
        // goes to safety-copies, named after the page, and the status names that copy.
        const QStringList copies = QDir(e.host.dataDir + QStringLiteral("/safety-copies")).entryList(QDir::Files);
        QCOMPARE(copies.size(), 1);
        QVERIFY(copies[0].startsWith(QStringLiteral("p.htm.")));
        QCOMPARE(readAll(e.host.dataDir + QStringLiteral("/safety-copies/") + copies[0]), QByteArray("<p>old</p>\n"));
        QVERIFY(e.status().contains(copies[0]));

        // A page with one name keeps the atomic save: a new file takes its place.
        QVERIFY(QFile::remove(other));
        e.typeAtEnd(QStringLiteral("!"));
        QVERIFY(e.form->saveDocument());
        // With the second name gone, a new inode shows the file was replaced rather than written
        // in place.
        QVERIFY(inodeOf(page) != inode);
        QCOMPARE(readAll(page), QByteArray("<p>old</p>\nnew!\n"));
    }

    void declaredCharsetOnANewPageIsUsed()
    {
        Editor e;
        // A new page first shows windows-1251 in the encoding label; the wait allows up to 2000 ms
        // for that.
        QTRY_COMPARE_WITH_TIMEOUT(e.form->findChild<QLabel *>(QStringLiteral("EncodingLabel"))->text(),
                                  QStringLiteral("Кодировка: windows-1251"), 2000);
        QTextCursor head = e.form->Text1->document()->find(QStringLiteral("<head>"));
        // find selects the "<head>" match, so insertText replaces it and the meta tag lands right
        // after the opening tag.
        head.insertText(QStringLiteral("<head><meta charset=\"utf-8\">"));
        e.typeAtEnd(QStringLiteral("Привет €"));
        // The page has no path yet, so saveDocument takes one from the host's savePaths queue.
        e.host.savePaths.enqueue(e.path(QStringLiteral("new.htm")));
        QVERIFY(e.form->saveDocument());
        const QByteArray saved = readAll(e.path(QStringLiteral("new.htm")));
        // The page is written in UTF-8 as its meta declares, with CRLF line ends, and the label
        // switches to utf-8 afterwards.
        QVERIFY(saved.endsWith(QStringLiteral("Привет €\r\n").toUtf8()));
        QVERIFY(saved.contains("<meta charset=\"utf-8\">"));
        QVERIFY(readAll(e.path(QStringLiteral("tmp.htm"))).contains(QStringLiteral("Привет €").toUtf8()));
        QTRY_COMPARE_WITH_TIMEOUT(e.form->findChild<QLabel *>(QStringLiteral("EncodingLabel"))->text(),
                                  QStringLiteral("Кодировка: utf-8"), 2000);
    }

    void saveAsAddsTheExtension_data()
    {
        // A missing extension or a bare trailing dot becomes .htm; any other extension, html
        // included, is kept.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("no extension") << "страница"
                                      << "страница.htm";
        QTest::newRow("a bare dot") << "страница."
                                    << "страница.htm";
        QTest::newRow("html kept") << "page.html"
                                   << "page.html";
        QTest::newRow("other extension kept") << "notes.txt"
                                              << "notes.txt";
    }
    void saveAsAddsTheExtension()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        Editor e;
        e.host.savePaths.enqueue(e.path(typed));
        QVERIFY(e.form->saveDocumentAs());
        QVERIFY(QFile::exists(e.path(saved)));
        QCOMPARE(e.form->Text2->text(), saved);
        // Exactly two files, hidden ones included, so nothing was also created under the typed
        // name.
        QCOMPARE(QDir(e.dir.path()).entryList({QStringLiteral("*"), QStringLiteral(".*")}, QDir::Files).size(), 2);
    }

    // The check for an existing file must use the completed name: saving as страница asks about
    // страница.htm.
    void saveAsAsksBeforeReplacingTheCompletedName()
    {
        Editor e;
        const QString existing = e.path(QStringLiteral("страница.htm"));
        QVERIFY(writeAll(existing, "precious"));
        e.host.savePaths.enqueue(e.path(QStringLiteral("страница")));
        e.host.answers.enqueue(Answer::No);
        QVERIFY(!e.form->saveDocumentAs());
        QCOMPARE(readAll(existing), QByteArray("precious"));
        QVERIFY(e.host.messages[0].prompt.contains(existing));
        e.host.savePaths.enqueue(e.path(QStringLiteral("страница")));
        e.host.answers.enqueue(Answer::Yes);
        QVERIFY(e.form->saveDocumentAs());
        // After Yes the new page replaces the old contents, and it begins with a doctype.
        QVERIFY(readAll(existing).startsWith("<!DOCTYPE"));
    }

    void helperIniWithBlankLinesLoads()
    {
        EditorFixture e;
        QVERIFY(QDir().mkpath(e.host.dataDir));
        // Blank lines and lines starting with # are skipped, and each entry is a tag, a comma and
        // a use count. The two entries load with counts 3 and 5, and the higher count comes first,
        // so <br> is row 0.
        const QByteArray file = "#Список тегов\r\n\r\n#Формат\r\n<p>, 3 \r\n\r\n<br>, 5 \r\n\r\n";
        QVERIFY(writeAll(e.host.dataDir + QStringLiteral("/helper.ini"), file));
        // EditorFixture is used directly, so start runs only after helper.ini is written, because
        // the list is read at start-up.
        e.start();
        QCOMPARE(e.form->List1->count(), 2);
        QCOMPARE(e.form->List1->item(0)->text(), QStringLiteral("<br>"));
        QVERIFY(e.form->statusBar()->currentMessage().isEmpty());
    }

    void helperIniThatFailsAtStartUpIsNotedAndKept()
    {
        EditorFixture e;
        QVERIFY(QDir().mkpath(e.host.dataDir));
        const QString path = e.host.dataDir + QStringLiteral("/helper.ini");
        // The second line has no comma or count, so loading fails there.
        const QByteArray file = "<p>, 3 \r\nlonely\r\n";
        QVERIFY(writeAll(path, file));
        e.start();
        QVERIFY(e.host.messages.isEmpty());
        QCOMPARE(e.form->List1->count(), 0);
        const QString note = e.form->statusBar()->currentMessage();
        QVERIFY(note.contains(path));
        QVERIFY(note.contains(QStringLiteral("Строка 2")));
        e.form->exitCommand();
        // Exiting must not overwrite the file that failed to load.
        QCOMPARE(readAll(path), file);
    }
};

QUILLON_WEB_TEST_MAIN(TestSaveSafety)
#include "tst_savesafety.moc"
