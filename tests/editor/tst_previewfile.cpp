/*
 * Tests PreviewFile, which chooses and writes the preview file for a site folder. moveTo picks
 * tmp.htm, or tmp-2.htm when something not its own holds that name, and falls back to a cache
 * folder when the site folder cannot take the file; note() describes any such change. write
 * replaces the contents and may move the file on. remove deletes the file but keeps the name
 * chosen, while release deletes it and gives the name up. Each test builds a Place of temporary
 * folders and checks what lands on disk; withBaseAddress is checked separately by table.
 */
#include "PreviewFile.h"
#include "support/ReadOnlyFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace quillon;

namespace {

// Returns "<missing>" for an unreadable path, so a comparison against it fails visibly instead of
// matching an empty file.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// QVERIFY returns only from this void helper, so after a failed open the calling test carries on.
void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A site folder, the registry and the cache of one user, all temporary.
struct Place {
    QTemporaryDir dir;
    // These paths are built from dir in declaration order, so dir must stay the first member.
    QString site = dir.filePath(QStringLiteral("site"));
    QString registry = dir.filePath(QStringLiteral("data/previews"));
    QString cache = dir.filePath(QStringLiteral("cache"));
    Place() { QDir().mkpath(site); }
    QString in(const QString &name) const { return site + QLatin1Char('/') + name; }
    // Each call makes a new PreviewFile on the same registry and cache, which is how two editors
    // in one folder are modelled.
    std::unique_ptr<PreviewFile> editor() const { return std::make_unique<PreviewFile>(registry, cache); }
};

} // namespace

class TestPreviewFile : public QObject {
    Q_OBJECT
private slots:
    // Repeated writes replace the file's contents rather than adding to them. release removes the
    // file for good.
    void freeFolderUsesTmpHtm()
    {
        Place place;
        auto preview = place.editor();
        preview->moveTo(place.site);
        QCOMPARE(preview->path(), place.in(QStringLiteral("tmp.htm")));
        QVERIFY(preview->note().isEmpty());
        QVERIFY(preview->write("<p>one\r\n").isEmpty());
        QVERIFY(preview->write("<p>two\r\n").isEmpty());
        QCOMPARE(contents(preview->path()), QByteArray("<p>two\r\n"));
        preview->remove();
        QVERIFY(!QFileInfo::exists(preview->path()));
        // The name stays chosen: the next write brings the file back.
        QVERIFY(preview->write("<p>three\r\n").isEmpty());
        QCOMPARE(contents(place.in(QStringLiteral("tmp.htm"))), QByteArray("<p>three\r\n"));
        preview->release();
        QVERIFY(!QFileInfo::exists(place.in(QStringLiteral("tmp.htm"))));
    }

    // Whatever stands at tmp.htm and is not the editor's is left exactly as it was.
    void foreignTmpHtmIsLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to a file") << "link";
        QTest::newRow("dangling link") << "dangling";
        QTest::newRow("the user's file") << "file";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a hard link") << "hardlink";
        QTest::newRow("the page being edited") << "page";
    }
    // Each kind plants something at tmp.htm before the editor arrives: a symlink to bashrc, a
    // symlink into an absent folder, a plain file, a folder, a hard link to bashrc, or the edited
    // page itself passed to moveTo. The editor must pick tmp-2.htm and name it in note().
    // tmp.htm's bytes and its link and folder kind must stay as they were, bashrc must keep its
    // contents, and the absent path must not appear.
    void foreignTmpHtmIsLeftAlone()
    {
        QFETCH(QString, kind);
        Place place;
        const QString tmp = place.in(QStringLiteral("tmp.htm"));
        const QString target = place.dir.filePath(QStringLiteral("bashrc"));
        const QString absent = place.dir.filePath(QStringLiteral("autostart/x.desktop"));
        QString document;
        put(target, "export SAFE=1\n");
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(target, tmp));
        else if (kind == QLatin1String("dangling"))
            QVERIFY(QFile::link(absent, tmp));
        else if (kind == QLatin1String("file"))
            put(tmp, "user's own\n");
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(tmp));
        else if (kind == QLatin1String("hardlink"))
            QCOMPARE(::link(QFile::encodeName(target).constData(), QFile::encodeName(tmp).constData()), 0);
        else if (kind == QLatin1String("page")) {
            put(tmp, "<p>the page\n");
            document = tmp;
        }
        // The state is taken before the editor is made, so anything it does to tmp.htm shows up in
        // the comparisons below.
        const QFileInfo before(tmp);
        const QByteArray bytesBefore = contents(tmp);

        auto preview = place.editor();
        preview->moveTo(place.site, document);
        QCOMPARE(preview->path(), place.in(QStringLiteral("tmp-2.htm")));
        QVERIFY(preview->note().contains(QStringLiteral("tmp-2.htm")));
        QVERIFY(preview->write("<p>preview\r\n").isEmpty());
        preview->remove();
        preview->release();

        QCOMPARE(contents(tmp), bytesBefore);
        QCOMPARE(QFileInfo(tmp).isSymLink(), before.isSymLink());
        QCOMPARE(QFileInfo(tmp).isDir(), before.isDir());
        QCOMPARE(contents(target), QByteArray("export SAFE=1\n"));
        QVERIFY(!QFileInfo::exists(absent));
        QVERIFY(!QFileInfo::exists(place.in(QStringLiteral("tmp-2.htm"))));
    }

    // A symlink swapped in for the editor's own tmp.htm between writes is noticed on the next
    // write, which moves to tmp-2.htm instead of writing through the link. After release, bashrc
    // is unchanged and the link itself is still there.
    void aLinkPutInPlaceAfterwardsIsNotWrittenThrough()
    {
        Place place;
        const QString tmp = place.in(QStringLiteral("tmp.htm"));
        const QString target = place.dir.filePath(QStringLiteral("bashrc"));
        put(target, "export SAFE=1\n");
        auto preview = place.editor();
        preview->moveTo(place.site);
        QVERIFY(preview->write("<p>a\r\n").isEmpty());
        QVERIFY(QFile::remove(tmp));
        QVERIFY(QFile::link(target, tmp));
        QVERIFY(preview->write("<p>b\r\n").isEmpty());
        QCOMPARE(preview->path(), place.in(QStringLiteral("tmp-2.htm")));
        preview->release();
        QCOMPARE(contents(target), QByteArray("export SAFE=1\n"));
        QVERIFY(QFileInfo(tmp).isSymLink());
    }

    // The second editor finds tmp.htm held by the first and takes tmp-2.htm. Releasing it leaves
    // the first file intact, and after both releases the folder holds no files.
    void twoEditorsInOneFolderKeepTheirOwnFiles()
    {
        Place place;
        auto first = place.editor();
        auto second = place.editor();
        first->moveTo(place.site);
        second->moveTo(place.site);
        QCOMPARE(first->path(), place.in(QStringLiteral("tmp.htm")));
        QCOMPARE(second->path(), place.in(QStringLiteral("tmp-2.htm")));
        QVERIFY(first->write("first\r\n").isEmpty());
        QVERIFY(second->write("second\r\n").isEmpty());
        second->release();
        QCOMPARE(contents(first->path()), QByteArray("first\r\n"));
        first->release();
        QVERIFY(QDir(place.site).entryList(QDir::Files).isEmpty());
    }

    void aFileLeftByAnEditorThatDiedIsReused()
    {
        Place place;
        {
            // Ending without release is what a crash leaves: the file, its record, no live lock.
            auto died = place.editor();
            died->moveTo(place.site);
            QVERIFY(died->write("old\r\n").isEmpty());
        }
        QVERIFY(QFileInfo::exists(place.in(QStringLiteral("tmp.htm"))));
        // A later editor takes tmp.htm back with no note and overwrites it, so a leftover file
        // whose owner is gone does not push it to tmp-2.htm.
        auto preview = place.editor();
        preview->moveTo(place.site);
        QCOMPARE(preview->path(), place.in(QStringLiteral("tmp.htm")));
        QVERIFY(preview->note().isEmpty());
        QVERIFY(preview->write("new\r\n").isEmpty());
        QCOMPARE(contents(preview->path()), QByteArray("new\r\n"));
    }

    void aFolderThatCannotTakeTheFileUsesTheCache_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("deleted folder") << false;
        QTest::newRow("read-only folder") << true;
    }
    // A folder that does not exist, or one that ReadOnlyFolder makes unwritable, sends the file
    // into the cache. note() then names the folder, and no tmp.htm is created there. The read-only
    // row is skipped where the file system cannot make a folder read-only.
    void aFolderThatCannotTakeTheFileUsesTheCache()
    {
        QFETCH(bool, readOnly);
        Place place;
        const QString folder = readOnly ? place.site : place.in(QStringLiteral("gone"));
        std::unique_ptr<ReadOnlyFolder> locked;
        if (readOnly) {
            locked = std::make_unique<ReadOnlyFolder>(folder);
            if (!locked->ok())
                QSKIP("this file system cannot make a folder read-only");
        }
        auto preview = place.editor();
        preview->moveTo(folder);
        QVERIFY(preview->inCache());
        QVERIFY(preview->path().startsWith(place.cache));
        QVERIFY(preview->note().contains(folder));
        QVERIFY(preview->write("<p>cached\r\n").isEmpty());
        QCOMPARE(contents(preview->path()), QByteArray("<p>cached\r\n"));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/tmp.htm")));
    }

    // Deleting the folder after a successful write makes the next write land in the cache instead
    // of failing, and inCache() then reports true.
    void aFolderDeletedWhileInUseMovesToTheCache()
    {
        Place place;
        auto preview = place.editor();
        preview->moveTo(place.site);
        QVERIFY(preview->write("a\r\n").isEmpty());
        QVERIFY(QDir(place.site).removeRecursively());
        QVERIFY(preview->write("b\r\n").isEmpty());
        QVERIFY(preview->inCache());
        QCOMPARE(contents(preview->path()), QByteArray("b\r\n"));
    }

    // The base tag, with a slash added to the address, goes right after a leading doctype; that
    // doctype may follow blank space and be in any case. Otherwise the tag goes at the very start,
    // including for empty text and when a doctype only appears later.
    void baseAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString base = QStringLiteral("<base href=\"file:///site/\">");
        QTest::newRow("doctype first") << "<!DOCTYPE html>\n<p>x"
                                       << "<!DOCTYPE html>" + base + "\n<p>x";
        QTest::newRow("blank and doctype") << "\n <!doctype HTML PUBLIC \"-//W3C//DTD\">\n<html>"
                                           << "\n <!doctype HTML PUBLIC \"-//W3C//DTD\">" + base + "\n<html>";
        QTest::newRow("no doctype") << "<html><p>x" << base + "<html><p>x";
        QTest::newRow("empty") << "" << base;
        QTest::newRow("doctype later") << "<p>x<!doctype html>" << base + "<p>x<!doctype html>";
    }
    void baseAddress()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(withBaseAddress(text, QStringLiteral("file:///site")), expected);
    }
};

QTEST_GUILESS_MAIN(TestPreviewFile)
#include "tst_previewfile.moc"
