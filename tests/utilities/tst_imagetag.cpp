/*
 * Checks the picture-insertion helpers from ImageTag.h with Qt Test. Data-driven rows fix the
 * exact IMG markup and the target path built from a folder box, a relative folder, a file name and
 * a working directory. Other slots create real files in a QTemporaryDir to check whether a source
 * and a target name one file, and how copyPicture reports on and leaves an existing target. Each
 * *_data slot declares named columns and rows, and Qt Test runs the matching slot once per row,
 * fetching the columns by name. The copy tests share the small contents and write file helpers.
 */
#include "ImageTag.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace quillon;

class TestImageTag : public QObject {
    Q_OBJECT

private slots:
    void tag_data();
    void tag();
    void targetPath_data();
    void targetPath();
    void filterOffersEveryPictureKind();
    void inPlace_data();
    void inPlace();
    void copyReplacesExistingTarget();
    void failedCopyKeepsExistingTarget();
    void copyNeverWritesThroughALink_data();
    void copyNeverWritesThroughALink();
};

void TestImageTag::tag_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("expected");

    // The alt attribute is present when the comment is non-empty; the next rows show that an empty
    // comment drops it while a single blank keeps it.
    QTest::newRow("with comment") << "images"
                                  << "logo.gif"
                                  << "Логотип"
                                  << "<IMG src=\"images/logo.gif\" alt=\"Логотип\">";
    QTest::newRow("empty comment has no alt") << "images"
                                              << "logo.gif"
                                              << ""
                                              << "<IMG src=\"images/logo.gif\">";
    QTest::newRow("dot folder") << "."
                                << "a.png"
                                << ""
                                << "<IMG src=\"./a.png\">";
    // An empty folder still gets the separator, so the source begins with a slash rather than the
    // bare name.
    QTest::newRow("empty folder starts at slash") << ""
                                                  << "a.png"
                                                  << ""
                                                  << "<IMG src=\"/a.png\">";
    QTest::newRow("blank comment counts") << "."
                                          << "a.png"
                                          << " "
                                          << "<IMG src=\"./a.png\" alt=\" \">";
    // Double quotes in the folder, the name and the comment are each replaced by &quot;, so none
    // of them can close the attribute early.
    QTest::newRow("quotes become &quot;") << "my \"pics\""
                                          << "a\".png"
                                          << "say \"hi\""
                                          << "<IMG src=\"my &quot;pics&quot;/a&quot;.png\" alt=\"say &quot;hi&quot;\">";
    // Only quotes are escaped: ampersands, angle brackets, apostrophes and an existing entity pass
    // through as they are, so &amp; is not escaped a second time.
    QTest::newRow("nothing else escaped") << "a&b"
                                          << "<x>.png"
                                          << "'&amp;'"
                                          << "<IMG src=\"a&b/<x>.png\" alt=\"'&amp;'\">";
}

void TestImageTag::tag()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, comment);
    QFETCH(QString, expected);
    QCOMPARE(imageTag(folder, name, comment), expected);
}

void TestImageTag::targetPath_data()
{
    QTest::addColumn<QString>("folderBox");
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("workingDirectory");
    QTest::addColumn<QString>("expected");

    // A relative folder of "." means the folder box itself, so no ./ segment appears in the
    // result.
    QTest::newRow("dot is the page folder") << "/site"
                                            << "."
                                            << "a.gif"
                                            << "/cwd"
                                            << "/site/a.gif";
    QTest::newRow("relative folder") << "/site"
                                     << "img/x"
                                     << "a.gif"
                                     << "/cwd"
                                     << "/site/img/x/a.gif";
    // The relative folder is neither trimmed nor normalized: the leading blank and the ./ stay in
    // the path.
    QTest::newRow("used as typed") << "/site"
                                   << " ./img"
                                   << "a.gif"
                                   << "/cwd"
                                   << "/site/ ./img/a.gif";
    // An empty relative folder leaves a double slash, which shows the parts are joined with
    // separators and not collapsed.
    QTest::newRow("empty folder") << "/site"
                                  << ""
                                  << "a.gif"
                                  << "/cwd"
                                  << "/site//a.gif";
    // A folder box of "/" is replaced by the working directory, giving /cwd/img/a.gif; the next
    // row checks that a working directory of "/" with "." yields /a.gif rather than //a.gif.
    QTest::newRow("root: working directory") << "/"
                                             << "img"
                                             << "a.gif"
                                             << "/cwd"
                                             << "/cwd/img/a.gif";
    QTest::newRow("root: working directory at root") << "/"
                                                     << "."
                                                     << "a.gif"
                                                     << "/"
                                                     << "/a.gif";
}

void TestImageTag::targetPath()
{
    QFETCH(QString, folderBox);
    QFETCH(QString, relative);
    QFETCH(QString, name);
    QFETCH(QString, workingDirectory);
    QFETCH(QString, expected);
    QCOMPARE(imageTargetPath(folderBox, relative, name, workingDirectory), expected);
}

void TestImageTag::filterOffersEveryPictureKind()
{
    // The dialog must offer exactly one filter, and both its caption and its pattern list, in this
    // order, must match exactly.
    const QList<FileFilter> filters = pictureFilters();
    QCOMPARE(filters.size(), 1);
    QCOMPARE(filters[0].caption, QStringLiteral("Графические файлы GIF, PNG, JPEG, BMP"));
    QCOMPARE(filters[0].patterns, (QStringList{"*.gif", "*.jpg", "*.jpeg", "*.bmp", "*.png"}));
}

void TestImageTag::inPlace_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("expected");

    QTest::newRow("same path") << "site/a.gif"
                               << "site/a.gif" << true;
    QTest::newRow("letter case ignored") << "site/PHOTO.JPG"
                                         << "site/photo.jpg" << true;
    // Case is folded for Cyrillic letters too, so the comparison is not limited to ASCII.
    QTest::newRow("cyrillic case ignored") << "site/Фото.gif"
                                           << "site/фОТО.GIF" << true;
    // The paths are compared after resolving the ./ segment, so two spellings of one existing file
    // count as the same file.
    QTest::newRow("other spelling of one file") << "site/a.gif"
                                                << "site/./a.gif" << true;
    QTest::newRow("other file") << "pics/a.gif"
                                << "site/a.gif" << false;
    // Neither file exists, and missing files must not be reported as the same picture.
    QTest::newRow("missing files differ") << "pics/none.gif"
                                          << "site/none.gif" << false;
    // An empty source is passed through as empty, not joined to the temporary folder, and must
    // give false.
    QTest::newRow("no source") << ""
                               << "site/a.gif" << false;
}

void TestImageTag::inPlace()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(bool, expected);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("site") && QDir(dir.path()).mkpath("pics"));
    // Both files are created empty, so the rows can compare existing files; each QFile closes when
    // its loop pass ends.
    for (const QString name : {"site/a.gif", "pics/a.gif"}) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Keeps an empty path empty, so the no-source row really passes an empty string.
    const auto full = [&](const QString &path) { return path.isEmpty() ? path : dir.filePath(path); };
    QCOMPARE(pictureInPlace(full(source), full(target)), expected);
}

static QByteArray contents(const QString &path)
{
    QFile file(path);
    // Returns a marker instead of an empty array when the file cannot be opened, so a missing file
    // can be told apart from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

static void write(const QString &path, const QByteArray &data)
{
    // The data reaches the disk when QFile leaves scope and closes, before the caller reads the
    // file.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

void TestImageTag::copyReplacesExistingTarget()
{
    QTemporaryDir dir;
    write(dir.filePath("new.gif"), "GIF89a new");
    // The old target is longer than the source, so the check below only passes if the target ends
    // up holding exactly the new bytes with no leftover tail.
    write(dir.filePath("old.gif"), "GIF89a old and longer");
    QCOMPARE(copyPicture(dir.filePath("new.gif"), dir.filePath("old.gif")), PictureCopy::Copied);
    QCOMPARE(contents(dir.filePath("old.gif")), QByteArray("GIF89a new"));
    // The source must stay unchanged, so the copy is not a move.
    QCOMPARE(contents(dir.filePath("new.gif")), QByteArray("GIF89a new"));
}

void TestImageTag::failedCopyKeepsExistingTarget()
{
    QTemporaryDir dir;
    write(dir.filePath("old.gif"), "GIF89a old");
    // A missing source, a folder given as the source and an empty source must each fail, and the
    // read of old.gif afterwards shows the target was not touched.
    QCOMPARE(copyPicture(dir.filePath("missing.gif"), dir.filePath("old.gif")), PictureCopy::Failed);
    QCOMPARE(copyPicture(dir.path(), dir.filePath("old.gif")), PictureCopy::Failed);
    QCOMPARE(copyPicture(QString(), dir.filePath("old.gif")), PictureCopy::Failed);
    QCOMPARE(contents(dir.filePath("old.gif")), QByteArray("GIF89a old"));
    // A target inside a folder that does not exist must fail without that folder being created.
    QCOMPARE(copyPicture(dir.filePath("old.gif"), dir.filePath("nofolder/old.gif")), PictureCopy::Failed);
    QVERIFY(!QFileInfo::exists(dir.filePath("nofolder")));
}

// A link in the site's folder under the picture's name, whether its file
// exists or not, is neither written through nor replaced.
void TestImageTag::copyNeverWritesThroughALink_data()
{
    QTest::addColumn<bool>("pointsAtAFile");
    QTest::newRow("link to a file") << true;
    QTest::newRow("dangling link") << false;
}

void TestImageTag::copyNeverWritesThroughALink()
{
    QFETCH(bool, pointsAtAFile);
    QTemporaryDir dir;
    write(dir.filePath("new.gif"), "GIF89a new");
    if (pointsAtAFile)
        write(dir.filePath("precious.txt"), "precious");
    // The link is made even when precious.txt does not exist, which gives the dangling link of
    // that row.
    QVERIFY(QFile::link(dir.filePath("precious.txt"), dir.filePath("logo.gif")));
    // copyPicture must report TargetIsLink rather than Copied or Failed; the next checks confirm
    // that logo.gif is still a link and that the file it names was neither written nor created.
    QCOMPARE(copyPicture(dir.filePath("new.gif"), dir.filePath("logo.gif")), PictureCopy::TargetIsLink);
    QVERIFY(QFileInfo(dir.filePath("logo.gif")).isSymLink());
    QCOMPARE(contents(dir.filePath("precious.txt")), pointsAtAFile ? QByteArray("precious") : QByteArray("<missing>"));
}

QTEST_MAIN(TestImageTag)
#include "tst_imagetag.moc"
