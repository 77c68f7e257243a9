// Tag list files in every broken shape: each gives a failure that says where
// and why, leaving the list as it was, or a sound list that is written back
// the way it was read. None crashes or hangs.
#include "HelperFile.h"
#include "TagList.h"

#include <QTemporaryDir>
#include <QtTest>

using quillon::HelperFile;
using quillon::TagEntry;
using quillon::TagList;
using quillon::TagReadFailure;

namespace {

// One mebibyte, 1 << 20 = 1,048,576 copies of 'x'. It serves as a tag one megabyte long and as a
// line that has no comma.
const QString kMegabyte(1 << 20, u'x');

QString entryLines(int count)
{
    QString text;
    for (int i = 1; i <= count; ++i)
        text += QStringLiteral("t%1, 0 \r\n").arg(i);
    return text;
}

// The explicit size keeps embedded NULs that a C string would cut off. fromLatin1 maps each byte
// to the code point of the same value, so high bytes become characters instead of failing to
// decode.
QString withBytes(const char *bytes, qsizetype size)
{
    return QString::fromLatin1(bytes, size);
}

} // namespace

class TagListHostileTest : public QObject {
    Q_OBJECT

private slots:
    void malformed_data()
    {
        QTest::addColumn<QString>("file");
        // A positive failureLine means read must fail on that line, with reasonPart inside the
        // reason, and the entries column is not used. Zero means read must succeed with that many
        // entries.
        QTest::addColumn<int>("failureLine"); // 0: the file reads
        QTest::addColumn<QString>("reasonPart");
        QTest::addColumn<int>("entries");

        const QString oddFields = QStringLiteral("нечётное число полей");
        const QString outOfRange = QStringLiteral("вне пределов");
        QTest::newRow("odd fields on one line") << "a,1,b" << 1 << oddFields << 0;
        QTest::newRow("odd fields on a later line") << "a,1\r\nb,2\r\nc\r\n" << 3 << oddFields << 0;
        QTest::newRow("lone comma") << "," << 1 << oddFields << 0;
        QTest::newRow("count above 16 bits") << "a, 32768" << 1 << outOfRange << 0;
        QTest::newRow("count below 16 bits") << "a,1\r\nb, -32769\r\n" << 2 << outOfRange << 0;
        // The pair of rows expects halves to round upward. 32767.5 becomes 32768, which is out of
        // range and fails. -32768.5 becomes -32768, the lowest value in range, and reads.
        QTest::newRow("count rounding past the top") << "a, 32767.5" << 1 << outOfRange << 0;
        QTest::newRow("count of thirty digits") << "a, " + QString(30, u'9') << 1 << outOfRange << 0;
        QTest::newRow("count of a thousand leading zeros") << "a, " + QString(1000, u'0') + "12" << 0 << QString() << 1;
        QTest::newRow("lowest count after rounding") << "a, -32768.5" << 0 << QString() << 1;
        // A count written with an exponent or with non-ASCII digits does not fail the read. Its
        // line is dropped and the other line is kept, so one entry remains.
        QTest::newRow("exponent count skipped") << "a, 1e3\r\nb, 2" << 0 << QString() << 1;
        QTest::newRow("Arabic-Indic count skipped") << QString::fromUtf8("a, ١٢\r\nb, 2") << 0 << QString() << 1;
        // None of the four counts has a digit, so all four lines are dropped and the list ends
        // empty without a failure.
        QTest::newRow("sign-only counts skipped") << "a,+\r\nb,-\r\nc,.\r\nd,\r\n" << 0 << QString() << 0;
        QTest::newRow("1000 entries") << entryLines(1000) << 0 << QString() << 1000;
        QTest::newRow("1001 entries") << entryLines(1001) << 1001 << QStringLiteral("записей больше 1000") << 0;
        // The line starting with # does not count toward the 1000 limit, so 1001 lines still read
        // as 1000 entries.
        QTest::newRow("1001 with one comment") << "#x, 1\r\n" + entryLines(1000) << 0 << QString() << 1000;
        QTest::newRow("quote left open on the tag") << "\"open, 1\r\nb, 2\r\n" << 1 << oddFields << 0;
        QTest::newRow("quote left open on the count") << "a, \"5\r\nb, 2\r\n" << 0 << QString() << 0;
        QTest::newRow("lone quote") << "\"" << 1 << oddFields << 0;
        QTest::newRow("megabyte tag") << kMegabyte + ", 3\r\n" << 0 << QString() << 1;
        QTest::newRow("megabyte line without a comma") << kMegabyte << 1 << oddFields << 0;
        QTest::newRow("megabyte of commas") << QString(1 << 20, u',') << 0 << QString() << 0;
        QTest::newRow("megabyte of line ends") << QString(1 << 20, u'\n') << 0 << QString() << 0;
        QTest::newRow("megabyte count") << "a, " + QString(1 << 20, u'1') << 1 << outOfRange << 0;
        // The 16 bytes cover both lines, including the NUL. Control characters inside the tags
        // still give two entries.
        QTest::newRow("NUL and control bytes")
            << withBytes("a\0b\x01, 1\r\n\x7f\x1b, 2\r\n", 16) << 0 << QString() << 2;
        // The seven bytes put a NUL right after the count digit. That makes the line's count
        // unreadable, so the line is dropped and the read succeeds with zero entries.
        QTest::newRow("NUL in the count") << withBytes("a, 1\0\r\n", 7) << 0 << QString() << 0;
        QTest::newRow("high bytes") << withBytes("\xff\xfe\x98, 4\r\n", 8) << 0 << QString() << 1;
        QTest::newRow("lone surrogates") << QString(QChar(0xD800)) + ", 1\r\n" + QChar(0xDC00) + ", 2" << 0 << QString()
                                         << 2;
    }

    void malformed()
    {
        QFETCH(QString, file);
        QFETCH(int, failureLine);
        QFETCH(QString, reasonPart);
        QFETCH(int, entries);

        // The list is first filled with one known entry, so a failed read can be checked to have
        // left the entries exactly as they were.
        TagList list;
        QVERIFY(list.read(QStringLiteral("kept, 7\r\n")));
        const QList<TagEntry> before = list.entries();
        TagReadFailure failure;
        const bool read = list.read(file, &failure);
        if (failureLine > 0) {
            QVERIFY(!read);
            QCOMPARE(failure.line, failureLine);
            QVERIFY2(failure.reason.contains(reasonPart), qPrintable(failure.reason));
            QCOMPARE(list.entries(), before);
            return;
        }
        // On success the reason is used only as the diagnostic printed if the check fails.
        QVERIFY2(read, qPrintable(failure.reason));
        QCOMPARE(list.count(), entries);
        // The text written from the list is read into a fresh list and must give equal entries.
        // This checks that a sound list is written back the way it was read.
        TagList again;
        QVERIFY(again.read(list.fileText()));
        QCOMPARE(again.entries(), list.entries());
    }

    // A user file of arbitrary bytes either loads into a list the file can
    // hold again, or is reported and left byte for byte as it was.
    void binaryUserFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("NUL bytes only") << QByteArray(4096, '\0');
        QTest::newRow("every byte value") << [] {
            QByteArray all;
            for (int b = 0; b < 256; ++b)
                all += char(b);
            return all;
        }();
        // Seven bytes: a two-byte mark followed by five bytes. The odd length leaves the last
        // UTF-16 unit incomplete.
        QTest::newRow("UTF-16 mark then odd length") << QByteArray("\xff\xfe"
                                                                   "a\0,\0"
                                                                   "1",
                                                                   7);
        QTest::newRow("invalid UTF-8 declared") << QByteArray("<meta charset=utf-8>, 1\r\n\xc3(, 2\r\n");
    }

    void binaryUserFile()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("helper.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        // The file is first written as helper.ini inside the temporary folder. The HelperFile here
        // is given that folder for both of its paths.
        HelperFile helper(folder.path(), folder.path());
        TagList list;
        const bool loaded = helper.load(list);
        // save is called even when load failed. In that case the branch below requires the file to
        // be byte for byte what was written, so a save after a failed load must leave the file
        // alone.
        QCOMPARE(helper.save(list), QString());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray after = file.readAll();
        file.close();
        if (!loaded) {
            QVERIFY(!helper.loadFailureMessage().isEmpty());
            QCOMPARE(after, bytes);
            return;
        }
        TagList reread;
        // A second HelperFile reads the file back from disk, so the comparison covers the bytes
        // that save actually wrote.
        QVERIFY(HelperFile(folder.path(), folder.path()).load(reread));
        QCOMPARE(reread.entries(), list.entries());
    }
};

QTEST_MAIN(TagListHostileTest)
#include "tst_taglist_hostile.moc"
