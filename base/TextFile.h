#pragma once

#include <QByteArray>
#include <QString>

namespace quillon {

enum class LineEnd {
    CrLf,
    Lf,
    Cr
};

// How a text file is stored: its encoding (a name Qt's converters know, such
// as "windows-1251" or "UTF-8"), its byte-order mark and its line-end style.
struct TextFormat {
    QByteArray encoding = "windows-1251";
    bool byteOrderMark = false;
    LineEnd lineEnd = LineEnd::CrLf;

    bool operator==(const TextFormat &o) const
    {
        return encoding == o.encoding && byteOrderMark == o.byteOrderMark && lineEnd == o.lineEnd;
    }
};

// Decodes file bytes, line ends untouched, and says in format how the file is
// stored. The encoding is chosen in this order: a byte-order mark; else UTF-16
// when the bytes show the NUL pattern of ASCII in UTF-16; else the charset the
// page declares near its start; else UTF-8 when the bytes are valid
// UTF-8 with non-ASCII bytes; else a Cyrillic code page recognised from the
// bytes; else windows-1251. Bytes that are not valid in the chosen encoding, or
// that would not be encoded back to the same bytes, make the whole file read as
// windows-1251, where every byte is a character, so nothing is lost. The
// line-end style is the most frequent one (the first of equally frequent ones,
// CR LF when there is none).
QString decodeFile(const QByteArray &bytes, TextFormat &format);

// True for the text of a file that is no page at all (a picture, an archive,
// a program opened by mistake): it holds the character NUL, which no text has.
bool looksBinary(QStringView text);

// Encodes text (line ends untouched), with the format's byte-order mark. A
// character the encoding cannot hold (one that would not read back the same)
// is written as &#NNNN;.
QByteArray encodeText(const QString &text, const TextFormat &format);

// A document's text ("\n" between lines) as its file holds it: ended by a line
// end unless empty, with the format's line ends and encoding.
QByteArray pageBytes(const QString &text, const TextFormat &format);
// The preview file's bytes: the whole text with the format's line ends, then
// one CR LF, whatever the text ends with.
QByteArray previewBytes(const QString &text, const TextFormat &format);

// The charset a page declares near its start (<meta charset=...> or the
// http-equiv form), when Qt knows it; else empty.
QByteArray declaredCharset(QStringView head);

// The format to write a page's text in: the current one, unless the text
// declares another supported charset, which then replaces the encoding. A
// byte-order mark or a UTF-16/UTF-32 page keeps its encoding.
TextFormat formatToWrite(QStringView text, const TextFormat &current);

// Whether two encoding names name the same encoding ("utf8" and "UTF-8").
bool sameEncoding(const QByteArray &a, const QByteArray &b);

// The encoding as the status area shows it ("UTF-8 с BOM").
QString encodingCaption(const TextFormat &format);

// The text of a document as the source box holds it: every line of the file
// (ended by CR, LF or CR LF) followed by "\n". An empty file gives "".
QString documentText(QString fileText);

// Document text ("\n" between lines) with the line ends of the given style.
QString withLineEnds(const QString &text, LineEnd lineEnd);

QString lineEndChars(LineEnd lineEnd);

struct ReadResult {
    bool ok = false;
    QString error; // Russian reason when !ok
    QByteArray bytes;
};

// Reads a whole file; on failure says why in Russian.
ReadResult readFileBytes(const QString &path);

// Writes a whole file through a temporary file renamed over the target, so a
// failure leaves the previous file intact. Empty on success, else the Russian
// reason.
QString writeFileAtomically(const QString &path, const QByteArray &bytes);

} // namespace quillon
