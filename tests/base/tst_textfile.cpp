/*
 * Checks the text-file layer. decodeFile guesses a page's encoding, byte-order mark and line
 * ending from raw bytes, and reports them by filling a TextFormat. encodeText and pageBytes turn
 * text back into bytes under such a format, and formatToWrite picks the format for saving from a
 * charset declaration in the text. The tables cover detection, binary sniffing through
 * looksBinary, line-end voting, numeric references for characters an encoding lacks, and round
 * trips that must reproduce the input bytes exactly. The last cases run writeFileAtomically and
 * readFileBytes in a real temporary folder, including a named pipe, a device link and an
 * unreadable file, and compare their Russian error messages word for word.
 */
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace quillon;

namespace {

// Encodes with a default-constructed TextFormat; the detection table expects bytes made this way
// to be recognised as windows-1251.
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
        // Pure ASCII gives no evidence either way, so detection falls back to the legacy default
        // and reports no mark.
        QTest::newRow("ascii") << QByteArray("<p>hello</p>") << QByteArray("windows-1251") << false;
        // A byte-order mark settles the encoding, and it is recorded in byteOrderMark so that it
        // can be written back later.
        QTest::newRow("utf-8 with bom") << QByteArray("\xEF\xBB\xBF<p>x</p>") << QByteArray("UTF-8") << true;
        QTest::newRow("utf-8 without bom") << russian.toUtf8() << QByteArray("UTF-8") << false;
        QTest::newRow("windows-1251") << cp1251(russian) << QByteArray("windows-1251") << false;
        // With no declaration, KOI8-R must be told apart from windows-1251 by the bytes alone; the
        // input here is the sentence three times over.
        QTest::newRow("koi8-r recognised") << QByteArray(QStringEncoder("KOI8-R").encode(russian + russian + russian))
                                           << QByteArray("KOI8-R") << false;
        // A meta charset is taken in preference to guessing from the bytes. The comparison
        // lower-cases both names, so the spelling the declaration uses does not matter.
        QTest::newRow("declared charset wins")
            << QByteArray("<meta charset=\"koi8-r\">") + QByteArray(QStringEncoder("KOI8-R").encode(russian))
            << QByteArray("koi8-r") << false;
        // Unmarked UTF-16 must still be recognised, in both byte orders; each of these rows starts
        // with ASCII markup.
        QTest::newRow("utf-16le without a mark")
            << QByteArray(QStringEncoder("UTF-16LE").encode(QStringLiteral("<p>") + russian)) << QByteArray("UTF-16LE")
            << false;
        QTest::newRow("utf-16be without a mark")
            << QByteArray(QStringEncoder("UTF-16BE").encode(QStringLiteral("<html>\r\n") + russian))
            << QByteArray("UTF-16BE") << false;
        // Five bytes cannot be whole UTF-16 units, so despite the zero bytes the legacy default is
        // chosen.
        QTest::newRow("odd length with NULs is not utf-16")
            << QByteArray("<\0p\0>", 5) << QByteArray("windows-1251") << false;
        // A charset inside an http-equiv content attribute counts as a declaration too.
        QTest::newRow("http-equiv form")
            << QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">") + russian.toUtf8()
            << QByteArray("utf-8") << false;
    }
    void detectsEncoding()
    {
        QFETCH(QByteArray, bytes);
        TextFormat format;
        // decodeFile returns the text and reports what it found through the TextFormat passed by
        // reference; only that format is checked here.
        decodeFile(bytes, format);
        QFETCH(QByteArray, encoding);
        QCOMPARE(format.encoding.toLower(), encoding.toLower());
        QTEST(format.byteOrderMark, "bom");
    }

    void binaryFilesAreKnown_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("binary");
        QTest::newRow("legacy page") << QByteArray("<p>\xcf\xf0\xe8\xe2\xe5\xf2</p>\r\n") << false;
        QTest::newRow("UTF-16 without a mark") << QByteArray("<\0p\0>\0x\0<\0/\0p\0>\0", 16) << false;
        QTest::newRow("picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << true;
        // A single zero in a page decoded as UTF-8 is enough to call it binary, unlike the regular
        // zeros of the unmarked UTF-16 row above.
        QTest::newRow("UTF-8 page with a zero byte") << QByteArray("<p>\xd0\x96\0</p>", 10) << true;
    }
    void binaryFilesAreKnown()
    {
        QFETCH(QByteArray, bytes);
        TextFormat format;
        // looksBinary judges the decoded text, not the raw bytes, so its answer depends on the
        // encoding decodeFile chose.
        QTEST(looksBinary(decodeFile(bytes, format)), "binary");
    }

    void invalidBytesInDeclaredCharsetReadAsLegacy()
    {
        // The page declares utf-8 but carries bytes that are not valid UTF-8.
        const QByteArray bytes = QByteArray("<meta charset=\"utf-8\"><p>\xC0\xFF\xFE</p>");
        TextFormat format;
        const QString text = decodeFile(bytes, format);
        // Invalid bytes make the declaration lose and the page is read as legacy text instead, so
        // encoding the text again gives back the very same bytes, as the next check demands.
        QCOMPARE(format.encoding, QByteArray("windows-1251"));
        QCOMPARE(encodeText(text, format), bytes);
    }

    void lineEnds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("lineEnd");
        QTest::addColumn<QString>("document");
        // Each row gives the raw bytes, the line end detected, and the documentText form, in which
        // every line ends in \n.
        QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << int(LineEnd::CrLf) << "a\nb\n";
        QTest::newRow("lf") << QByteArray("a\nb\n") << int(LineEnd::Lf) << "a\nb\n";
        // A lone CR is recorded as Cr but still read as a line break, and an unended last line
        // gains a \n in documentText.
        QTest::newRow("cr") << QByteArray("a\rb") << int(LineEnd::Cr) << "a\nb\n";
        // With no line end at all, the choice falls back to CrLf; an empty file also stays empty
        // text.
        QTest::newRow("none") << QByteArray("abc") << int(LineEnd::CrLf) << "abc\n";
        QTest::newRow("empty") << QByteArray() << int(LineEnd::CrLf) << "";
        // With each kind seen once, the first one met wins, here LF.
        QTest::newRow("mixed, all once: the first") << QByteArray("a\nb\r\nc\rd") << int(LineEnd::Lf) << "a\nb\nc\nd\n";
        // The counts are one LF, three CRLF and one CR, so CRLF wins. A CR directly followed by LF
        // counts as one CRLF, not as a CR plus an LF.
        QTest::newRow("mixed: the most frequent")
            << QByteArray("a\nb\r\nc\r\nd\re\r\n") << int(LineEnd::CrLf) << "a\nb\nc\nd\ne\n";
        // Two lone CRs outvote one CRLF.
        QTest::newRow("lone CRs most frequent") << QByteArray("a\rb\rc\r\n") << int(LineEnd::Cr) << "a\nb\nc\n";
        QTest::newRow("empty lines") << QByteArray("\r\n\r\n") << int(LineEnd::CrLf) << "\n\n";
        // Two CRLF and two LF tie, and the tie goes to the kind met first.
        QTest::newRow("CR LF and LF tied, CR LF first")
            << QByteArray("a\r\nb\r\nc\nd\n") << int(LineEnd::CrLf) << "a\nb\nc\nd\n";
        // One CR and one LF tie; the CR comes first, so Cr wins.
        QTest::newRow("LF and CR tied, CR first") << QByteArray("a\rb\nc") << int(LineEnd::Cr) << "a\nb\nc\n";
        // This tie has its LF at offset zero, and LF is chosen: the first-met rule counts from the
        // very first byte.
        QTest::newRow("tied, a line feed opens the file")
            << QByteArray("\nb\r\nc\rd") << int(LineEnd::Lf) << "\nb\nc\nd\n";
        // The breaks are CR, CR, CRLF and a final CR, so lone CRs win three to one, and the text
        // gets four \n, one per break.
        QTest::newRow("carriage returns in a row") << QByteArray("a\r\r\r\nb\r") << int(LineEnd::Cr) << "a\n\n\nb\n";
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
        // Characters the encoding lacks become decimal numeric references, one per code point. The
        // emoji therefore becomes the single &#128512;, not two surrogate references.
        QCOMPARE(encodeText(text, TextFormat()), QByteArray("\xC6\x88&#8594;&#128512;!"));
        TextFormat koi;
        koi.encoding = "KOI8-R";
        // The same rule holds for KOI8-R: Ł is written as &#321;.
        QCOMPARE(encodeText(QStringLiteral("ЖŁ"), koi), QByteArray("\xF6&#321;"));
    }

    void everyEncodingWritesReferencesForWhatItCannotHold_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        // The written column is what the bytes decode back to. The UTF-8 and UTF-16LE rows show
        // that nothing is replaced when the encoding can hold every character.
        QTest::newRow("ISO-8859-1") << QByteArray("ISO-8859-1") << "café Ж€"
                                    << "café &#1046;&#8364;";
        QTest::newRow("latin1") << QByteArray("latin1") << "é Ж"
                                << "é &#1046;";
        QTest::newRow("windows-1252") << QByteArray("windows-1252") << "é€Ж"
                                      << "é€&#1046;";
        QTest::newRow("KOI8-R") << QByteArray("KOI8-R") << "Ж€"
                                << "Ж&#8364;";
        QTest::newRow("UTF-8") << QByteArray("UTF-8") << "Ж€😀"
                               << "Ж€😀";
        QTest::newRow("UTF-16LE") << QByteArray("UTF-16LE") << "Ж€😀"
                                  << "Ж€😀";
    }
    void everyEncodingWritesReferencesForWhatItCannotHold()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(QString, text);
        QFETCH(QString, written);
        TextFormat format;
        format.encoding = encoding;
        const QByteArray bytes = encodeText(text, format);
        // Decoding with the same codec reveals which characters were turned into references.
        QCOMPARE(QStringDecoder(encoding.constData()).decode(bytes), written);
        // None of the inputs contain '?', so any '?' would mean a character had been silently
        // substituted.
        QVERIFY(!bytes.contains('?'));
    }

    void formatToWriteFollowsTheDeclaration_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("current");
        QTest::addColumn<bool>("bom");
        QTest::addColumn<QByteArray>("written");
        const QByteArray legacy = "windows-1251";
        // With no declaration, the current encoding stays.
        QTest::newRow("none") << "<p>x</p>" << legacy << false << legacy;
        QTest::newRow("utf-8 declared") << "<meta charset=\"utf-8\">" << legacy << false << QByteArray("utf-8");
        QTest::newRow("http-equiv koi8-r") << "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=KOI8-R\">"
                                           << legacy << false << QByteArray("KOI8-R");
        // "utf8" names the same encoding as the current UTF-8, so the current spelling is kept.
        QTest::newRow("same encoding, other spelling")
            << "<meta charset=utf8>" << QByteArray("UTF-8") << false << QByteArray("UTF-8");
        // An unknown charset name is ignored.
        QTest::newRow("unknown charset") << "<meta charset=\"klingon\">" << legacy << false << legacy;
        // A byte-order mark fixes the encoding whatever charset is declared, and the mark flag is
        // kept.
        QTest::newRow("a byte-order mark decides")
            << "<meta charset=\"koi8-r\">" << QByteArray("UTF-8") << true << QByteArray("UTF-8");
        // A UTF-16 page keeps its encoding even when it declares utf-8.
        QTest::newRow("utf-16 page keeps its encoding")
            << "<meta charset=\"utf-8\">" << QByteArray("UTF-16LE") << false << QByteArray("UTF-16LE");
        // A utf-16 declaration is not followed on a legacy page.
        QTest::newRow("utf-16 cannot be declared") << "<meta charset=\"utf-16\">" << legacy << false << legacy;
        // Only the start of the text is searched: a declaration after 5000 spaces is not seen.
        QTest::newRow("declaration beyond the head")
            << QString(5000, QLatin1Char(' ')) + "<meta charset=\"utf-8\">" << legacy << false << legacy;
    }
    void formatToWriteFollowsTheDeclaration()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, current);
        QFETCH(bool, bom);
        // Only the encoding may change; the mark and the line end must come through exactly as
        // given.
        const TextFormat format{current, bom, LineEnd::Lf};
        const TextFormat written = formatToWrite(text, format);
        QTEST(written.encoding, "written");
        QCOMPARE(written.byteOrderMark, bom);
        QCOMPARE(written.lineEnd, LineEnd::Lf);
    }

    void pageBytesEndTheLastLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // Under the default format pageBytes writes CRLF line ends and ends an unended last line,
        // but an empty page stays with no bytes at all.
        QTest::newRow("empty stays empty") << "" << QByteArray();
        QTest::newRow("ended") << "a\nb\n" << QByteArray("a\r\nb\r\n");
        QTest::newRow("unended gains one") << "a\nb" << QByteArray("a\r\nb\r\n");
    }
    void pageBytesEndTheLastLine()
    {
        QFETCH(QString, text);
        QTEST(pageBytes(text, TextFormat()), "bytes");
    }

    void bomIsWrittenBack()
    {
        const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + QStringLiteral("Щ\r\n").toUtf8();
        TextFormat format;
        // Decoding and then encoding with the format decodeFile filled must give back both the
        // mark and the CRLF unchanged.
        QCOMPARE(encodeText(decodeFile(bytes, format), format), bytes);
    }

    void writeReplacesAtomicallyAndReportsFailures()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("page.htm"));
        // An empty string means success. The second write replaces an existing file and must
        // succeed too.
        QCOMPARE(writeFileAtomically(path, "one"), QString());
        QCOMPARE(writeFileAtomically(path, "two"), QString());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("two"));
        // A missing parent folder, and a target that is itself a folder, must both return a
        // non-empty error message.
        QVERIFY(!writeFileAtomically(dir.filePath(QStringLiteral("missing/page.htm")), "x").isEmpty());
        QVERIFY(!writeFileAtomically(dir.path(), "x").isEmpty());
    }

    // Only a file's contents are read: a pipe would wait for a writer for
    // ever, a device would be read without end.
    void readReportsFailures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing") << "none.htm"
                                 << "файл не найден";
        QTest::newRow("a folder") << "folder.htm"
                                  << "это папка, а не файл";
        QTest::newRow("a named pipe") << "pipe.htm"
                                      << "это не файл, а канал или устройство";
        QTest::newRow("a link to a device") << "zero.htm"
                                            << "это не файл, а канал или устройство";
        QTest::newRow("not readable") << "locked.htm"
                                      << "нет прав на чтение";
    }
    void readReportsFailures()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.htm")));
        // mkfifo returns 0 once the named pipe exists in the folder.
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.htm"))).constData(), 0600) == 0);
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("zero.htm"))));
        QFile locked(dir.filePath(QStringLiteral("locked.htm")));
        QVERIFY(locked.open(QIODevice::WriteOnly));
        locked.close();
        // Empty permissions remove read rights even from the owner.
        QVERIFY(locked.setPermissions({}));
        // Whoever may read anything (root) reads it.
        if (name == QLatin1String("locked.htm") && locked.open(QIODevice::ReadOnly))
            QSKIP("this user may read any file");
        const ReadResult read = readFileBytes(dir.filePath(name));
        // A failed read must report ok as false, give the exact message and carry no bytes.
        QVERIFY(!read.ok);
        QTEST(read.error, "error");
        QVERIFY(read.bytes.isEmpty());
    }

    void readFollowsALinkToAFile()
    {
        QTemporaryDir dir;
        QFile page(dir.filePath(QStringLiteral("page.htm")));
        QVERIFY(page.open(QIODevice::WriteOnly) && page.write("<p>x</p>") == 8);
        page.close();
        // QFile::link makes a symbolic link. Reading through it succeeds because its target is a
        // regular file, unlike the link to /dev/zero.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("page.htm")), dir.filePath(QStringLiteral("link.htm"))));
        const ReadResult read = readFileBytes(dir.filePath(QStringLiteral("link.htm")));
        QVERIFY(read.ok);
        QCOMPARE(read.bytes, QByteArray("<p>x</p>"));
    }
};

QTEST_APPLESS_MAIN(TestTextFile)
#include "tst_textfile.moc"
