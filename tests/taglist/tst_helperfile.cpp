/*
 * Tests HelperFile, which keeps the tag list in helper.ini. It reads the user's copy when one
 * exists and otherwise the copy in the program folder. It always saves to the user's copy, and
 * after a failed load it leaves that copy alone. Every case builds its files in one temporary
 * folder, which init() clears so that no case sees another's files.
 */
#include "HelperFile.h"

#include <QtTest>

#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>

using quillon::HelperFile;
using quillon::TagList;

namespace {

// Windows-1251 is the encoding a list is written in when no existing file says otherwise, as
// noListAnywhere shows.
QByteArray cp1251(const QString &text)
{
    return QStringEncoder("windows-1251").encode(text);
}

// The four comment lines the writer puts first (checked byte for byte in the
// list's own tests).
QString header()
{
    // An empty list writes nothing but the header, so its file text serves as the header here.
    return TagList().fileText();
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A missing file reads as "<missing>", so a comparison fails with a readable value rather than
    // an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    // Parent folders are made first, so a test can write the user's file before its data folder
    // exists.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed check here returns from this helper only; QtTest records the failure, and the
    // calling test goes on to its own comparisons.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

class HelperFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The user's folder lies under "data", so removing "data" in init() also removes the user's
    // file.
    QString userFolder() const { return m_dir.filePath("data/Quillon"); }
    QString programFolder() const { return m_dir.filePath("program"); }
    QString userFile() const { return userFolder() + "/helper.ini"; }
    QString defaultFile() const { return programFolder() + "/helper.ini"; }

private slots:
    void init()
    {
        QVERIFY(QDir(m_dir.filePath("data")).removeRecursively());
        QVERIFY(QDir(programFolder()).removeRecursively());
        QVERIFY(QDir().mkpath(programFolder()));
    }

    void defaultListUsedWhileUserHasNone()
    {
        const QByteArray shipped = cp1251(header() + "<p>, 0 \r\n<br>, 0 \r\n");
        writeBytes(defaultFile(), shipped);
        // path() names the user's file even while only the default exists, because saving goes
        // there.
        HelperFile file(userFolder(), programFolder());
        QCOMPARE(file.path(), userFile());
        TagList list;
        QVERIFY(file.load(list));
        QCOMPARE(list.texts(), (QStringList{"<p>", "<br>"}));

        list.use("<br>");
        QCOMPARE(file.save(list), QString());
        // After use("<br>") the count of <br> is 1; the save creates the user's file and leaves
        // the shipped bytes untouched.
        QCOMPARE(fileBytes(userFile()), cp1251(header() + "<p>, 0 \r\n<br>, 1 \r\n"));
        QCOMPARE(fileBytes(defaultFile()), shipped);

        // From now on the user's own file is read.
        TagList reloaded;
        QVERIFY(file.load(reloaded));
        // The reload now reads the user's file, and <br> comes first because its count of 1 beats
        // the 0 of <p>.
        QCOMPARE(reloaded.texts(), (QStringList{"<br>", "<p>"}));
    }

    void noListAnywhere()
    {
        HelperFile file(userFolder(), programFolder());
        TagList list;
        QVERIFY(!file.load(list));
        QCOMPARE(list.count(), 0);
        // With no file anywhere there is nothing to protect, so the save writes a header-only user
        // file.
        QVERIFY(!file.keepsFile());
        QCOMPARE(file.save(list), QString());
        QCOMPARE(fileBytes(userFile()), cp1251(header()));
    }

    void encodingKept_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("written");

        // The Cyrillic letter gives different bytes in windows-1251 and in UTF-8, so a save in the
        // wrong encoding fails the comparison.
        const QString text = header() + "<б>, 1 \r\n";
        const QByteArray bom("\xEF\xBB\xBF");
        QTest::newRow("windows-1251") << cp1251(text) << cp1251(text);
        QTest::newRow("UTF-8") << text.toUtf8() << text.toUtf8();
        QTest::newRow("UTF-8 with byte-order mark") << bom + text.toUtf8() << bom + text.toUtf8();
        // The encoding is kept, but LF line ends come back as CRLF.
        QTest::newRow("UTF-8 with LF line ends") << QString(text).replace("\r\n", "\n").toUtf8() << text.toUtf8();
    }
    void encodingKept()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, written);
        writeBytes(userFile(), stored);
        HelperFile file(userFolder(), programFolder());
        TagList list;
        QVERIFY(file.load(list));
        QCOMPARE(list.texts(), QStringList{"<б>"});
        QCOMPARE(file.save(list), QString());
        QCOMPARE(fileBytes(userFile()), written);
    }

    void failedLoadKeepsUserFile_data()
    {
        QTest::addColumn<QByteArray>("broken");

        QTest::newRow("odd number of fields") << cp1251(header() + "<p>, 1 \r\nlonely\r\n");
        QTest::newRow("count out of range") << cp1251(header() + "<p>, 40000 \r\n");
        QString many = header();
        // The loop runs from 0 to kCapacity inclusive, giving kCapacity + 1 lines; with a capacity
        // of 1000 that is the 1001 entries the row name gives.
        for (int i = 0; i <= TagList::kCapacity; ++i)
            many += QStringLiteral("t%1, 0 \r\n").arg(i);
        QTest::newRow("1001 entries") << cp1251(many);
    }
    void failedLoadKeepsUserFile()
    {
        QFETCH(QByteArray, broken);
        writeBytes(userFile(), cp1251(header() + "<old>, 5 \r\n"));
        HelperFile file(userFolder(), programFolder());
        TagList list;
        QVERIFY(file.load(list));

        // The user edits the file and the reload fails: the list in memory
        // stays as it was and does not overwrite the user's file.
        writeBytes(userFile(), broken);
        // This use raises the in-memory count to 6, yet the failed load must neither reset it nor
        // let it reach the file.
        list.use("<old>");
        QVERIFY(!file.load(list));
        QCOMPARE(list.texts(), QStringList{"<old>"});
        QVERIFY(file.keepsFile());
        // The save reports no error, but it writes nothing, so the broken bytes the user wrote
        // stay in place.
        QCOMPARE(file.save(list), QString());
        QCOMPARE(fileBytes(userFile()), broken);

        // Once a load succeeds, saving writes again.
        writeBytes(userFile(), cp1251(header() + "<new>, 1 \r\n"));
        QVERIFY(file.load(list));
        QVERIFY(!file.keepsFile());
        list.use("<new>");
        QCOMPARE(file.save(list), QString());
        // The load read a count of 1 and use() made it 2, so this save shows that writing works
        // again.
        QCOMPARE(fileBytes(userFile()), cp1251(header() + "<new>, 2 \r\n"));
    }

    void failedStartKeepsUserFile()
    {
        const QByteArray broken = cp1251("<p>, 1 \r\n<b>\r\n");
        writeBytes(userFile(), broken);
        HelperFile file(userFolder(), programFolder());
        TagList list;
        QVERIFY(!file.load(list));
        QCOMPARE(list.count(), 0);
        QCOMPARE(file.save(list), QString());
        QCOMPARE(fileBytes(userFile()), broken);
    }

    void failedDefaultDoesNotKeepMissingUserFile()
    {
        writeBytes(defaultFile(), cp1251("<p>, 40000 \r\n"));
        HelperFile file(userFolder(), programFolder());
        TagList list;
        QVERIFY(!file.load(list));
        // The failure is reported against the default file, but no user file exists to protect, so
        // the save still writes a header-only user file.
        QCOMPARE(file.failurePath(), defaultFile());
        QVERIFY(!file.keepsFile());
        QCOMPARE(file.save(list), QString());
        QCOMPARE(fileBytes(userFile()), cp1251(header()));
    }

    void loadFailureMessage_data()
    {
        QTest::addColumn<QByteArray>("stored"); // empty: a folder stands in the file's place
        QTest::addColumn<QString>("why");

        QTest::newRow("count out of range") << cp1251(header() + "<p>, 1 \r\n<b>, 40000 \r\n")
                                            << "Строка 6: число использований 40000 вне пределов от -32768 до 32767.";
        QTest::newRow("odd number of fields")
            << cp1251("<p>, 1 \r\n<b>\r\n")
            << "Строка 2: нечётное число полей: после последнего тега нет числа использований.";
        QTest::newRow("unreadable") << QByteArray() << "Это папка, а не файл.";
    }
    void loadFailureMessage()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, why);
        // An empty row puts a folder where the user's file should be, so reading it fails.
        if (stored.isEmpty())
            QVERIFY(QDir().mkpath(userFile()));
        else
            writeBytes(userFile(), stored);
        HelperFile file(userFolder(), programFolder());
        TagList list;
        QVERIFY(!file.load(list));
        QCOMPARE(file.failurePath(), userFile());
        // The message has a heading, the path, a blank line, the reason with a full stop, another
        // blank line and a closing note.
        QCOMPARE(file.loadFailureMessage(), "Не удалось загрузить список тегов из файла\n" + userFile() + "\n\n" + why
                                                + "\n\nСписок остался прежним.");
    }

    void saveFailureMessage()
    {
        // A plain file named "data" blocks the creation of data/Quillon, so the save has to return
        // a reason.
        writeBytes(m_dir.filePath("data"), "a file where the data folder should be");
        HelperFile file(userFolder(), programFolder());
        const QString reason = file.save(TagList());
        QVERIFY(!reason.isEmpty());
        // The reason's first letter is capitalised when it is set into the message.
        QVERIFY(file.saveFailureMessage(reason).startsWith("Не удалось сохранить список тегов в файл\n" + userFile()
                                                           + "\n\n" + reason.left(1).toUpper()));
        // The blocking file is removed so that the next case's init() finds a folder, or nothing,
        // at this path.
        QVERIFY(QFile::remove(m_dir.filePath("data")));
    }

    void shippedListLoadsUnused()
    {
        // The list shipped with the program lies beside the test binary.
        const QString shippedFolder = QCoreApplication::applicationDirPath();
        HelperFile file(userFolder(), shippedFolder);
        TagList list;
        QVERIFY2(file.load(list), qPrintable(file.loadFailureMessage()));
        QVERIFY(list.count() >= 60 && list.count() <= 100);
        for (const auto &entry : list.entries())
            QCOMPARE(entry.count, qint16(0));
        const QStringList texts = list.texts();
        // The set is as large as the list only if no text repeats.
        QCOMPARE(QSet<QString>(texts.begin(), texts.end()).size(), texts.size());
        for (const char *tag :
             {"<p>", "</p>", "<br>", "<a href=\"", "<img src=\"", "<table>", "<td>", " class=\"", "&nbsp;"})
            QVERIFY2(texts.contains(QString::fromUtf8(tag)), tag);
        // Written exactly as the program writes it.
        QCOMPARE(fileBytes(file.defaultPath()), cp1251(list.fileText()));
    }
};

QTEST_MAIN(HelperFileTest)
#include "tst_helperfile.moc"
