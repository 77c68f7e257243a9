#include "TextFile.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace quillon;

namespace {

QByteArray cp1251(const QString &s)
{
    return encodeText(s, TextFormat());
}

} // namespace

class TestTextFile : public QObject {
    Q_OBJECT
private slots:
    void detectsEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<bool>("bom");
        const QString russian = QStringLiteral("<p>Привет, мир! Это проверка кодировки страницы.</p>");
        QTest::newRow("ascii") << QByteArray("<p>hello</p>") << QByteArray("windows-1251") << false;
        QTest::newRow("utf-8 with bom") << QByteArray("\xEF\xBB\xBF<p>x</p>") << QByteArray("UTF-8") << true;
        QTest::newRow("utf-8 without bom") << russian.toUtf8() << QByteArray("UTF-8") << false;
        QTest::newRow("windows-1251") << cp1251(russian) << QByteArray("windows-1251") << false;
        QTest::newRow("koi8-r recognised")
            << QByteArray(QStringEncoder("KOI8-R").encode(russian + russian + russian)) << QByteArray("KOI8-R") << false;
        QTest::newRow("declared charset wins")
            << QByteArray("<meta charset=\"koi8-r\">") + QByteArray(QStringEncoder("KOI8-R").encode(russian))
            << QByteArray("koi8-r") << false;
        QTest::newRow("http-equiv form")
            << QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">")
                   + russian.toUtf8()
            << QByteArray("utf-8") << false;
    }
    void detectsEncoding()
    {
        QFETCH(QByteArray, bytes);
        TextFormat format;
        decodeFile(bytes, format);
        QFETCH(QByteArray, encoding);
        QCOMPARE(format.encoding.toLower(), encoding.toLower());
        QTEST(format.byteOrderMark, "bom");
    }

    void invalidBytesInDeclaredCharsetReadAsLegacy()
    {
        const QByteArray bytes = QByteArray("<meta charset=\"utf-8\"><p>\xC0\xFF\xFE</p>");
        TextFormat format;
        const QString text = decodeFile(bytes, format);
        QCOMPARE(format.encoding, QByteArray("windows-1251"));
        QCOMPARE(encodeText(text, format), bytes);
    }

    void lineEnds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("lineEnd");
        QTest::addColumn<QString>("document");
        QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << int(LineEnd::CrLf) << "a\nb\n";
        QTest::newRow("lf") << QByteArray("a\nb\n") << int(LineEnd::Lf) << "a\nb\n";
        QTest::newRow("cr") << QByteArray("a\rb") << int(LineEnd::Cr) << "a\nb\n";
        QTest::newRow("none") << QByteArray("abc") << int(LineEnd::CrLf) << "abc\n";
        QTest::newRow("empty") << QByteArray() << int(LineEnd::CrLf) << "";
        QTest::newRow("mixed takes the first") << QByteArray("a\nb\r\nc\rd") << int(LineEnd::Lf) << "a\nb\nc\nd\n";
        QTest::newRow("empty lines") << QByteArray("\r\n\r\n") << int(LineEnd::CrLf) << "\n\n";
    }
    void lineEnds()
    {
        QFETCH(QByteArray, bytes);
        TextFormat format;
        const QString text = decodeFile(bytes, format);
        QTEST(int(format.lineEnd), "lineEnd");
        QTEST(documentText(text), "document");
    }

    void unrepresentableCharactersBecomeReferences()
    {
        const QString text = QStringLiteral("Ж€→😀!");
        QCOMPARE(encodeText(text, TextFormat()), QByteArray("\xC6\x88&#8594;&#128512;!"));
        TextFormat koi;
        koi.encoding = "KOI8-R";
        QCOMPARE(encodeText(QStringLiteral("ЖŁ"), koi), QByteArray("\xF6&#321;"));
    }

    void bomIsWrittenBack()
    {
        const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + QStringLiteral("Щ\r\n").toUtf8();
        TextFormat format;
        QCOMPARE(encodeText(decodeFile(bytes, format), format), bytes);
    }

    void writeReplacesAtomicallyAndReportsFailures()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("page.htm"));
        QCOMPARE(writeFileAtomically(path, "one"), QString());
        QCOMPARE(writeFileAtomically(path, "two"), QString());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("two"));
        QVERIFY(!writeFileAtomically(dir.filePath(QStringLiteral("missing/page.htm")), "x").isEmpty());
        QVERIFY(!writeFileAtomically(dir.path(), "x").isEmpty());
    }

    void readReportsFailures()
    {
        QTemporaryDir dir;
        QVERIFY(!readFileBytes(dir.filePath(QStringLiteral("none.htm"))).ok);
        const ReadResult folder = readFileBytes(dir.path());
        QVERIFY(!folder.ok);
        QVERIFY(!folder.error.isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestTextFile)
#include "tst_textfile.moc"
