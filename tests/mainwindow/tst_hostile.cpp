/*
 * Drives the editor's main window through hostile pages and file-system states: binary, huge,
 * mixed-line-end and oddly encoded pages, pipes and device links, awkward names, folders standing
 * where files or the preview should be, read-only or vanished folders, and a full file system.
 * Each test builds a fresh fixture and writes bytes into its folder. It opens them through the
 * fixture, then saves or refreshes the preview. It checks the bytes on disk, the status bar, and
 * the messages and launches the host recorded. Tests that need or must avoid root skip themselves.
 */
#include "support/EditorFixture.h"
#include "support/WebTestMain.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

using namespace quillon;

namespace {

// Starts the window in the constructor, so every test gets a running form. A test that must
// prepare the folder before start uses EditorFixture directly instead.
struct Editor : EditorFixture {
    Editor() { start(); }
};

// Gives 1024 bytes, every value from 0 to 255 in order, four times over, so the data holds NULs
// and every control byte.
QByteArray binaryBytes()
{
    QByteArray b;
    for (int round = 0; round < 4; ++round)
        for (int i = 0; i < 256; ++i)
            b.append(char(i));
    return b;
}

} // namespace

class TestHostile : public QObject {
    Q_OBJECT
private slots:
    // Pages that open and save again without a changed byte.
    void pagesKeepTheirBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QByteArray binary = binaryBytes();
        // CR and LF are blanked so that the only line end is the CRLF appended below, which a save
        // must keep.
        binary.replace('\r', ' ').replace('\n', ' ');
        QTest::newRow("binary with NUL") << binary + "\r\n" << binary + "\r\n";
        // One line of 10 MiB of 'x', well under the 100 MiB file refused in
        // pageTooLargeIsRefusedWithAMessage.
        const QByteArray longLine = QByteArray(10 * 1024 * 1024, 'x') + "\n";
        QTest::newRow("one line of 10 MB") << longLine << longLine;
        QTest::newRow("invalid UTF-8 in a UTF-8 page")
            << QByteArray("<meta charset=\"utf-8\">\r\n\xC3\x28 \xFF\xFE\r\n")
            << QByteArray("<meta charset=\"utf-8\">\r\n\xC3\x28 \xFF\xFE\r\n");
        // The explicit size of 12 keeps the embedded NULs; without it the array would end at the
        // first NUL, after "<".
        QTest::newRow("UTF-16 with a byte-order mark")
            << QByteArray("\xFF\xFE<\0p\0>\0\r\0\n\0", 12) << QByteArray("\xFF\xFE<\0p\0>\0\r\0\n\0", 12);
    }
    void pagesKeepTheirBytes()
    {
        QFETCH(QByteArray, bytes);
        Editor e;
        QVERIFY(writeAll(e.path(QStringLiteral("p.htm")), bytes));
        QVERIFY(e.open(e.path(QStringLiteral("p.htm"))));
        QVERIFY(e.form->saveDocument());
        QTEST(readAll(e.path(QStringLiteral("p.htm"))), "saved");
    }

    // A file that is no page says so where notes go, and only when it is none.
    void aBinaryFileIsNamedSo_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("noted");
        QTest::newRow("binary") << binaryBytes() << true;
        // High bytes with no NUL in them must not be taken for a binary file.
        QTest::newRow("page") << QByteArray("<p>\xcf\xf0\xe8\xe2\xe5\xf2</p>\r\n") << false;
    }
    void aBinaryFileIsNamedSo()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, noted);
        Editor e;
        QVERIFY(writeAll(e.path(QStringLiteral("p.htm")), bytes));
        QVERIFY(e.open(e.path(QStringLiteral("p.htm"))));
        QCOMPARE(
            e.form->statusBar()->currentMessage().contains(QStringLiteral("«p.htm» — не страница, а двоичный файл")),
            noted);
        // Either way the finding goes only to the status bar, never into a message box.
        QVERIFY(e.host.messages.isEmpty());
    }

    void mixedLineEndsKeptUntilAnEdit_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("edited");
        // One LF, two CRLF and one CR: CRLF is most frequent, so after an edit every line ends in
        // CRLF, even the last line "e", which had none.
        QTest::newRow("CR LF most frequent")
            << QByteArray("a\nb\r\nc\rd\r\ne") << QByteArray("xa\r\nb\r\nc\r\nd\r\ne\r\n");
        // One CRLF against two LF, so LF is used for every line.
        QTest::newRow("LF most frequent") << QByteArray("a\r\nb\nc\n") << QByteArray("xa\nb\nc\n");
        // One CR and one LF tie; the first one met, CR, is used.
        QTest::newRow("tie: the first") << QByteArray("a\rb\n") << QByteArray("xa\rb\r");
    }
    void mixedLineEndsKeptUntilAnEdit()
    {
        QFETCH(QByteArray, bytes);
        Editor e;
        const QString page = e.path(QStringLiteral("p.htm"));
        QVERIFY(writeAll(page, bytes));
        QVERIFY(e.open(page));
        QVERIFY(e.form->saveDocument());
        // An unedited save writes back exactly the bytes read, mixed line ends included.
        QCOMPARE(readAll(page), bytes);
        // An edit undone is no edit.
        QTest::keyClicks(e.form->Text1, QStringLiteral("x"));
        // Undo returns to the unedited state, so the next save must still give the original bytes.
        e.form->Text1->undo();
        QVERIFY(e.form->saveDocument());
        QCOMPARE(readAll(page), bytes);

        QTest::keyClicks(e.form->Text1, QStringLiteral("x"));
        QVERIFY(e.form->saveDocument());
        QTEST(readAll(page), "edited");
    }

    void pageTooLargeIsRefusedWithAMessage()
    {
        Editor e;
        QFile big(e.path(QStringLiteral("big.htm")));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // Resize gives a sparse file of 100 MiB without writing it; the open must refuse it by
        // size and name that size.
        QVERIFY(big.resize(100LL * 1024 * 1024));
        big.close();
        // The text held before the open is kept so the test can show the refused file did not
        // replace the document.
        const QString text = e.form->Text1->toPlainText();
        QVERIFY(!e.open(big.fileName()));
        QCOMPARE(e.host.messages.size(), 1);
        QVERIFY(e.host.messages[0].prompt.contains(QStringLiteral("100 МБ")));
        QCOMPARE(e.form->Text1->toPlainText(), text);
        QVERIFY(e.form->IsSaved);
    }

    // A page that is a pipe or a device would hold the window for ever.
    void pipeOrDeviceIsRefusedWithAMessage_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::newRow("named pipe") << true;
        QTest::newRow("link to a device") << false;
    }
    void pipeOrDeviceIsRefusedWithAMessage()
    {
        QFETCH(bool, pipe);
        Editor e;
        const QString page = e.path(QStringLiteral("page.htm"));
        // mkfifo makes a named pipe, whose read would block with no writer. The other row links
        // the page name to /dev/zero, a character device.
        QVERIFY(pipe ? ::mkfifo(QFile::encodeName(page).constData(), 0600) == 0
                     : QFile::link(QStringLiteral("/dev/zero"), page));
        const QString text = e.form->Text1->toPlainText();
        QVERIFY(!e.open(page));
        QCOMPARE(e.host.messages.size(), 1);
        QCOMPARE(e.host.messages[0].prompt,
                 QStringLiteral("Не удалось открыть файл «%1»: это не файл, а канал или устройство.").arg(page));
        QCOMPARE(e.form->Text1->toPlainText(), text);
        QVERIFY(e.form->IsSaved);
    }

    void awkwardPathsOpenAndSave_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("blanks") << "my page.htm";
        QTest::newRow("quotes") << "say \"hi\" 'there'.htm";
        QTest::newRow("leading dash") << "-rf.htm";
        QTest::newRow("cyrillic") << "Страница.htm";
        QTest::newRow("newline") << "two\nlines.htm";
    }
    void awkwardPathsOpenAndSave()
    {
        QFETCH(QString, name);
        Editor e;
        // Nesting each name inside a folder with blanks and Cyrillic makes both the folder and the
        // file part of the path awkward.
        QDir(e.dir.path()).mkdir(QStringLiteral("папка с пробелом"));
        const QString path = e.path(QStringLiteral("папка с пробелом/") + name);
        QVERIFY(writeAll(path, "<p>x</p>\r\n"));
        QVERIFY(e.open(path));
        QCOMPARE(e.form->Text2->text(), name);
        QTest::keyClicks(e.form->Text1, QStringLiteral("y"));
        QVERIFY(e.form->saveDocument());
        QCOMPARE(readAll(path), QByteArray("y<p>x</p>\r\n"));
        // The preview is written as tmp.htm in the page's own folder.
        QVERIFY(QFile::exists(e.path(QStringLiteral("папка с пробелом/tmp.htm"))));
        e.form->findChild<QAction *>(QStringLiteral("пред"))->trigger();
        // The preview action launches the viewer with the whole preview path as its single
        // argument, not split at blanks or line ends.
        QCOMPARE(e.host.launches.last().arguments, QStringList{e.path(QStringLiteral("папка с пробелом/tmp.htm"))});
    }

    void aFolderInPlaceOfThePreviewIsLeftAlone()
    {
        EditorFixture e;
        // The folder is made before start, so tmp.htm is already a directory when the window first
        // writes its preview.
        QVERIFY(QDir(e.dir.path()).mkdir(QStringLiteral("tmp.htm")));
        e.start();
        QTest::keyClicks(e.form->Text1, QStringLiteral("x"));
        e.form->findChild<QAction *>(QStringLiteral("обновить"))->trigger();
        QVERIFY(e.host.messages.isEmpty());
        // The preview moves to the next free name, tmp-2.htm, without a message, and the folder is
        // left in place.
        QCOMPARE(e.form->previewPath(), e.path(QStringLiteral("tmp-2.htm")));
        QVERIFY(readAll(e.path(QStringLiteral("tmp-2.htm"))).startsWith("x"));
        QVERIFY(QFileInfo(e.path(QStringLiteral("tmp.htm"))).isDir());
        // Queues the path the host's save dialog will return, since the new document has no file
        // yet.
        e.host.savePaths.enqueue(e.path(QStringLiteral("still.htm")));
        QVERIFY(e.form->saveDocument());
    }

    void readOnlyFolder()
    {
        // Root ignores the permission bits, so the failed write this test needs would not happen.
        if (geteuid() == 0)
            QSKIP("root writes into read-only folders; the folder-in-place case covers the preview");
        Editor e;
        // The owner keeps the rights to read and enter the folder but loses the right to write, so
        // writing the preview fails and gives one message.
        QVERIFY(QFile::setPermissions(e.dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QTest::keyClicks(e.form->Text1, QStringLiteral("x"));
        e.form->findChild<QAction *>(QStringLiteral("обновить"))->trigger();
        QCOMPARE(e.host.messages.size(), 1);
        // Write permission is restored so the temporary folder can be removed afterwards.
        QVERIFY(QFile::setPermissions(e.dir.path(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }

    void folderDeletedWhilePageIsOpen()
    {
        Editor e;
        QDir(e.dir.path()).mkdir(QStringLiteral("site"));
        QVERIFY(writeAll(e.path(QStringLiteral("site/p.htm")), "<p>x</p>\r\n"));
        QVERIFY(e.open(e.path(QStringLiteral("site/p.htm"))));
        // The current directory is moved out of site before site is removed, so the process is not
        // left inside a deleted folder.
        QDir::setCurrent(e.dir.path());
        QVERIFY(QDir(e.path(QStringLiteral("site"))).removeRecursively());
        QTest::keyClicks(e.form->Text1, QStringLiteral("y"));
        e.form->UpdatePreview();
        // The save fails, and the edit stays unsaved rather than being marked saved.
        QVERIFY(!e.form->saveDocument());
        QCOMPARE(e.host.messages.size(), 1);
        QVERIFY(!e.form->IsSaved);
        // The work is still there and can go elsewhere.
        e.host.savePaths.enqueue(e.path(QStringLiteral("rescued.htm")));
        // saveDocumentAs takes the queued path and writes the edited text there.
        QVERIFY(e.form->saveDocumentAs());
        QCOMPARE(readAll(e.path(QStringLiteral("rescued.htm"))), QByteArray("y<p>x</p>\r\n"));
    }

    void fileReplacedByAFolder()
    {
        Editor e;
        QVERIFY(writeAll(e.path(QStringLiteral("p.htm")), "<p>x</p>\r\n"));
        QVERIFY(e.open(e.path(QStringLiteral("p.htm"))));
        // The file is swapped for a folder of the same name after opening; the save must fail and
        // leave the folder as it is.
        QVERIFY(QFile::remove(e.path(QStringLiteral("p.htm"))));
        QVERIFY(QDir(e.dir.path()).mkdir(QStringLiteral("p.htm")));
        QTest::keyClicks(e.form->Text1, QStringLiteral("y"));
        QVERIFY(!e.form->saveDocument());
        QCOMPARE(e.host.messages.size(), 1);
        QVERIFY(QFileInfo(e.path(QStringLiteral("p.htm"))).isDir());
    }

    void saveOntoAFullFileSystemKeepsThePreviousFile()
    {
        Editor e;
        const QString mountPoint = e.path(QStringLiteral("small"));
        QDir().mkpath(mountPoint);
        // Mount needs root. The || stops before mount when not root, and a failed mount also skips
        // the test.
        if (geteuid() != 0 || ::mount("tmpfs", mountPoint.toLocal8Bit().constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("mounting a small tmpfs needs root and a kernel that allows it here");
        const QString page = mountPoint + QStringLiteral("/p.htm");
        QVERIFY(writeAll(page, "<p>old</p>\r\n"));
        QVERIFY(e.open(page));
        // 200 K characters cannot fit in a 64 KiB tmpfs, so the write fails. The old bytes must
        // still be there afterwards, and the document stays unsaved.
        e.form->Text1->setPlainText(QString(200 * 1024, QLatin1Char('z')));
        QVERIFY(!e.form->saveDocument());
        QCOMPARE(readAll(page), QByteArray("<p>old</p>\r\n"));
        QVERIFY(!e.form->IsSaved);
        QVERIFY(e.host.messages.last().prompt.contains(page));
        // Leaves the mount point's tree before unmounting, so the mount is not held busy.
        QDir::setCurrent(e.dir.path());
        ::umount(mountPoint.toLocal8Bit().constData());
    }
};

QUILLON_WEB_TEST_MAIN(TestHostile)
#include "tst_hostile.moc"
