/*
 * Checks that the editor's preview file never overwrites, follows or deletes a tmp.htm it did not
 * write. Each test sets up files in an EditorFixture folder, starts the editor, drives it through
 * form calls and named actions, and then compares bytes on disk with the preview path the form
 * reports. The rule they pin down is this: the preview uses tmp.htm when that name is free or was
 * left by an editor sharing the same data folder. Otherwise it uses tmp-2.htm, or a path under the
 * host's cache folder when the page's folder cannot take a file, and the status bar names the
 * choice.
 */
#include "support/EditorFixture.h"
#include "support/ReadOnlyFolder.h"
#include "support/WebTestMain.h"

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTest>
#include <QWebEngineView>

using namespace quillon;

namespace {

// Runs the editor through a day's work on the page at pagePath: open, type,
// refresh the preview, save and end.
void workOn(EditorFixture &e, const QString &pagePath)
{
    QVERIFY(e.open(pagePath));
    // The keys are typed before the existing text, so the saved page starts with "typed ", as the
    // session test checks.
    QTest::keyClicks(e.form->Text1, QStringLiteral("typed "));
    e.action(QStringLiteral("обновить"))->trigger();
    QVERIFY(e.form->saveDocument());
    e.form->exitCommand();
    QVERIFY(e.form->hasEnded());
}

} // namespace

class TestPreviewSafety : public QObject {
    Q_OBJECT
private slots:
    // Whatever is called tmp.htm in the page's folder and is not the editor's
    // keeps its bytes through a whole session; the preview goes elsewhere.
    void foreignTmpHtmSurvivesASession_data()
    {
        // The rows cover a symlink to an existing file, a symlink to a path that does not exist,
        // and a plain file.
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to a file") << "link";
        QTest::newRow("dangling link") << "dangling";
        QTest::newRow("the user's own file") << "file";
    }
    void foreignTmpHtmSurvivesASession()
    {
        QFETCH(QString, kind);
        EditorFixture e;
        QDir().mkpath(e.path(QStringLiteral("site")));
        const QString tmp = e.path(QStringLiteral("site/tmp.htm"));
        const QString target = e.path(QStringLiteral("bashrc"));
        // Nothing creates this path, so if it exists afterwards, a write went through the dangling
        // link.
        const QString absent = e.path(QStringLiteral("autostart/x.desktop"));
        QVERIFY(writeAll(target, "export SAFE=1\n"));
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(target, tmp));
        else if (kind == QLatin1String("dangling"))
            QVERIFY(QFile::link(absent, tmp));
        else
            QVERIFY(writeAll(tmp, "<p>the user's own tmp.htm</p>\n"));
        // For the link row this snapshot is read through the link, so it holds the target's bytes.
        const QByteArray before = readAll(tmp);
        const QString page = e.path(QStringLiteral("site/index.htm"));
        QVERIFY(writeAll(page, "<p>index</p>\n"));

        e.start();
        workOn(e, page);

        QCOMPARE(readAll(tmp), before);
        // The two link rows must still be links after the session, not replaced by regular files.
        QCOMPARE(QFileInfo(tmp).isSymLink(), kind != QLatin1String("file"));
        QCOMPARE(readAll(target), QByteArray("export SAFE=1\n"));
        QVERIFY(!QFileInfo::exists(absent));
        QCOMPARE(readAll(page), QByteArray("typed <p>index</p>\n"));
        // The fallback preview is deleted again when the session ends.
        QVERIFY(!QFileInfo::exists(e.path(QStringLiteral("site/tmp-2.htm"))));
    }

    void previewGoesBesideThePageUnderAnotherNameAndSaysSo()
    {
        EditorFixture e;
        QVERIFY(writeAll(e.path(QStringLiteral("tmp.htm")), "mine\n"));
        e.start();
        // tmp.htm is taken by a file the editor did not write, so the preview gets the -2 name in
        // the same folder.
        QCOMPARE(e.form->previewPath(), e.path(QStringLiteral("tmp-2.htm")));
        QVERIFY(e.form->statusBar()->currentMessage().contains(QStringLiteral("tmp-2.htm")));
        // The fallback is announced only on the status bar; no message reaches the host.
        QVERIFY(e.host.messages.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(e.form->WebBrowser1->url().toString().endsWith(QStringLiteral("/tmp-2.htm")), 5000);
        e.action(QStringLiteral("пред"))->trigger();
        // The action named пред launches the preview file itself, not the user's tmp.htm.
        QCOMPARE(e.host.launches.last().arguments, QStringList{e.path(QStringLiteral("tmp-2.htm"))});
        e.form->exitCommand();
        QCOMPARE(readAll(e.path(QStringLiteral("tmp.htm"))), QByteArray("mine\n"));
        // On exit the editor deletes only its own preview.
        QVERIFY(!QFileInfo::exists(e.path(QStringLiteral("tmp-2.htm"))));
    }

    void aPageNamedTmpHtmIsNeverThePreview()
    {
        EditorFixture e;
        const QString page = e.path(QStringLiteral("tmp.htm"));
        QVERIFY(writeAll(page, "<p>a page called tmp</p>\n"));
        // The page arrives on the command line, so it is opened at start and its name shows in
        // Text2.
        e.host.cmdLine = page;
        e.start();
        QCOMPARE(e.form->Text2->text(), QStringLiteral("tmp.htm"));
        QCOMPARE(e.form->previewPath(), e.path(QStringLiteral("tmp-2.htm")));
        QTest::keyClicks(e.form->Text1, QStringLiteral("x"));
        e.action(QStringLiteral("обновить"))->trigger();
        // Refreshing after typing writes to tmp-2.htm and leaves the page called tmp.htm
        // untouched.
        QCOMPARE(readAll(page), QByteArray("<p>a page called tmp</p>\n"));
        // The queued No answers the exit prompt about the unsaved "x", so the page still holds its
        // original bytes.
        e.host.answers.enqueue(Answer::No);
        e.form->exitCommand();
        QVERIFY(e.form->hasEnded());
        QCOMPARE(readAll(page), QByteArray("<p>a page called tmp</p>\n"));
    }

    void twoEditorsInOneFolderLeaveEachOthersPreviewAlone()
    {
        EditorFixture first;
        first.start();
        EditorFixture second;
        // The second editor runs in the first one's folder with the same data folder, so it sees
        // tmp.htm as in use by a live editor and takes tmp-2.htm.
        QDir::setCurrent(first.dir.path());
        second.host.dataDir = first.host.dataDir;
        second.start();
        QCOMPARE(first.form->previewPath(), first.path(QStringLiteral("tmp.htm")));
        QCOMPARE(second.form->previewPath(), first.path(QStringLiteral("tmp-2.htm")));
        // Closing the second editor must not remove the first one's preview, which must keep
        // accepting refreshes.
        second.form->exitCommand();
        QVERIFY(QFileInfo::exists(first.path(QStringLiteral("tmp.htm"))));
        QTest::keyClicks(first.form->Text1, QStringLiteral("still here"));
        first.action(QStringLiteral("обновить"))->trigger();
        QVERIFY(readAll(first.path(QStringLiteral("tmp.htm"))).startsWith("still here"));
    }

    void aPreviewLeftByAKilledEditorIsReused()
    {
        EditorFixture e;
        {
            // An editor that never ends normally leaves its preview file behind.
            EditorFixture killed;
            QDir::setCurrent(e.dir.path());
            killed.host.dataDir = e.host.dataDir;
            killed.start();
            QCOMPARE(killed.form->previewPath(), e.path(QStringLiteral("tmp.htm")));
            // Destroying the form without exitCommand stands for a killed editor, so tmp.htm stays
            // on disk.
            killed.form.reset();
        }
        QDir::setCurrent(e.dir.path());
        QVERIFY(QFileInfo::exists(e.path(QStringLiteral("tmp.htm"))));
        e.start();
        // With the same data folder, the leftover tmp.htm is recognised as an earlier preview and
        // reused, and a normal exit then deletes it.
        QCOMPARE(e.form->previewPath(), e.path(QStringLiteral("tmp.htm")));
        e.form->exitCommand();
        QVERIFY(!QFileInfo::exists(e.path(QStringLiteral("tmp.htm"))));
    }

    void aFolderThatCannotTakeThePreviewUsesTheCache()
    {
        EditorFixture e;
        e.start();
        const QString site = e.path(QStringLiteral("site"));
        QDir().mkpath(site);
        QVERIFY(writeAll(site + QStringLiteral("/page.htm"), "<img src=\"pic.png\">\n"));
        QVERIFY(e.open(site + QStringLiteral("/page.htm")));
        // The folder disappears under the editor: the preview moves to the cache.
        QVERIFY(QDir(site).removeRecursively());
        QTest::keyClicks(e.form->Text1, QStringLiteral("<p>x</p>"));
        e.action(QStringLiteral("обновить"))->trigger();
        QVERIFY2(e.host.messages.isEmpty(), qPrintable(e.host.prompts().join(QLatin1Char('\n'))));
        QVERIFY(e.form->previewPath().startsWith(e.host.cacheFolder()));
        QVERIFY(e.form->statusBar()->currentMessage().contains(site));
        const QByteArray cached = readAll(e.form->previewPath());
        // The cached copy carries the page folder's URL with a trailing slash, so a relative
        // source such as pic.png still points into that folder.
        QVERIFY(cached.contains(QUrl::fromLocalFile(site).toString().toUtf8() + "/\">"));
        QVERIFY(cached.contains("<p>x</p>"));
    }

    void aReadOnlyFolderUsesTheCache()
    {
        EditorFixture e;
        const QString site = e.path(QStringLiteral("site"));
        QDir().mkpath(site);
        const QString page = site + QStringLiteral("/page.htm");
        QVERIFY(writeAll(page, "<p>read only</p>\n"));
        ReadOnlyFolder locked(site);
        // The test is skipped wherever the helper cannot make the folder read-only.
        if (!locked.ok())
            QSKIP("this file system cannot make a folder read-only");
        e.start();
        QVERIFY(e.open(page));
        QVERIFY(e.form->previewPath().startsWith(e.host.cacheFolder()));
        QVERIFY(e.form->statusBar()->currentMessage().contains(site));
        // No preview is attempted in the locked folder.
        QVERIFY(!QFileInfo::exists(site + QStringLiteral("/tmp.htm")));
        QTRY_VERIFY_WITH_TIMEOUT(e.form->WebBrowser1->url() == QUrl::fromLocalFile(e.form->previewPath()), 5000);
        QTest::keyClicks(e.form->Text1, QStringLiteral("<p>typed</p>"));
        e.action(QStringLiteral("обновить"))->trigger();
        QVERIFY(readAll(e.form->previewPath()).contains("<p>typed</p>"));
        // A refresh updates only the cached preview, never the read-only page.
        QCOMPARE(readAll(page), QByteArray("<p>read only</p>\n"));
    }

    void aCommandLinePageThatCannotBeOpenedLeavesTheTemplateShowing()
    {
        EditorFixture e(QStringLiteral("/no/such/page.htm"));
        e.start();
        // A missing command-line page gives exactly one message, and the template is still written
        // to tmp.htm and shown.
        QCOMPARE(e.host.messages.size(), 1);
        QVERIFY(readAll(e.path(QStringLiteral("tmp.htm"))).startsWith("<!DOCTYPE HTML"));
        QTRY_VERIFY_WITH_TIMEOUT(e.form->WebBrowser1->url().toString().endsWith(QStringLiteral("/tmp.htm")), 5000);
    }
};

QUILLON_WEB_TEST_MAIN(TestPreviewSafety)
#include "tst_previewsafety.moc"
