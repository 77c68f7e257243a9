#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <uchardet.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace quillon {

namespace {

const QByteArray kLegacyEncoding = "windows-1251";
constexpr qsizetype kDeclarationWindow = 4096;

bool hasNonAscii(const QByteArray &bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

QByteArray recognisedCyrillic(const QByteArray &bytes)
{
    uchardet_t detector = uchardet_new();
    uchardet_handle_data(detector, bytes.constData(), static_cast<size_t>(bytes.size()));
    uchardet_data_end(detector);
    const QByteArray found = QByteArray(uchardet_get_charset(detector)).toUpper();
    uchardet_delete(detector);
    if (found == "WINDOWS-1251")
        return "windows-1251";
    if (found == "KOI8-R")
        return "KOI8-R";
    if (found == "IBM866" || found == "CP866")
        return "IBM866";
    return {};
}

// The most frequent line end of the text; among equally frequent ones the
// first to appear, and CR LF when there is none.
LineEnd mostFrequentLineEnd(QStringView text)
{
    // Carriage returns are visited one by one with the quick search for one
    // character; lone line feeds are counted, and the first one is looked for
    // only when it decides a tie.
    qsizetype counts[3] = {0, 0, 0};
    qsizetype first[3] = {0, 0, 0};
    const auto count = [&](LineEnd kind, qsizetype at) {
        if (counts[int(kind)]++ == 0)
            first[int(kind)] = at;
    };
    for (qsizetype at = text.indexOf(QLatin1Char('\r')); at >= 0; at = text.indexOf(QLatin1Char('\r'), at + 1))
        count(at + 1 < text.size() && text[at + 1] == QLatin1Char('\n') ? LineEnd::CrLf : LineEnd::Cr, at);
    counts[int(LineEnd::Lf)] = text.count(QLatin1Char('\n')) - counts[int(LineEnd::CrLf)];
    const auto firstLoneLineFeed = [text] {
        for (qsizetype at = text.indexOf(QLatin1Char('\n'));; at = text.indexOf(QLatin1Char('\n'), at + 1)) {
            if (at == 0 || text[at - 1] != QLatin1Char('\r'))
                return at;
        }
    };
    LineEnd best = LineEnd::CrLf;
    for (const LineEnd kind : {LineEnd::CrLf, LineEnd::Lf, LineEnd::Cr}) {
        const int k = int(kind);
        const int b = int(best);
        if (counts[k] == 0 || counts[k] < counts[b])
            continue;
        if (kind == LineEnd::Lf)
            first[k] = firstLoneLineFeed();
        if (counts[k] > counts[b] || first[k] < first[b])
            best = kind;
    }
    return best;
}

// ASCII stored as UTF-16 without a byte-order mark: one byte of most pairs is
// NUL, always the same one. Plain 8-bit pages hold no NUL bytes.
QByteArray unmarkedUtf16(const QByteArray &bytes)
{
    if (bytes.size() < 2 || bytes.size() % 2 != 0)
        return {};
    const qsizetype pairs = std::min<qsizetype>(bytes.size() / 2, kDeclarationWindow);
    qsizetype highNul = 0; // little-endian ASCII: the second byte is NUL
    qsizetype lowNul = 0;  // big-endian ASCII: the first byte is NUL
    for (qsizetype i = 0; i < pairs; ++i) {
        const char first = bytes[2 * i];
        const char second = bytes[2 * i + 1];
        highNul += first != 0 && second == 0;
        lowNul += first == 0 && second != 0;
    }
    if (highNul * 4 >= pairs && highNul > 4 * lowNul)
        return "UTF-16LE";
    if (lowNul * 4 >= pairs && lowNul > 4 * highNul)
        return "UTF-16BE";
    return {};
}

bool isUtf16Or32(const QByteArray &encoding)
{
    const QByteArray upper = encoding.toUpper();
    return upper.startsWith("UTF-16") || upper.startsWith("UTF-32");
}

QByteArray byteOrderMark(const QByteArray &encoding)
{
    QStringEncoder encoder(encoding.constData());
    return encoder.isValid() ? QByteArray(encoder(QString(QChar::ByteOrderMark))) : QByteArray();
}

// Encodings whose decoder reports every byte sequence it cannot read, so that
// a text decoded without error is encoded back to the same bytes.
bool hasExactDecoder(const QByteArray &encoding)
{
    return encoding.compare("UTF-8", Qt::CaseInsensitive) == 0
           || encoding.compare(kLegacyEncoding, Qt::CaseInsensitive) == 0;
}

// Decodes the bytes after the format's byte-order mark. False when they are not
// valid in the encoding, or would not be written back as they are (some
// decoders drop half a UTF-16 unit at the end, or read two sequences as one
// character).
bool decodeExactly(const QByteArray &bytes, const TextFormat &format, QString &text)
{
    // A byte-order mark after the one already skipped is a character of the text.
    QStringDecoder decoder(format.encoding.constData(),
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    if (!decoder.isValid())
        return false;
    const QByteArray bom = format.byteOrderMark ? byteOrderMark(format.encoding) : QByteArray();
    const QByteArrayView body =
        bytes.startsWith(bom) ? QByteArrayView(bytes).sliced(bom.size()) : QByteArrayView(bytes);
    text = decoder(body);
    if (decoder.hasError())
        return false;
    return hasExactDecoder(format.encoding)
           || QByteArray(QStringEncoder(format.encoding.constData(), QStringEncoder::Flag::Stateless)(text)) == body;
}

} // namespace

bool sameEncoding(const QByteArray &a, const QByteArray &b)
{
    const auto builtinA = QStringConverter::encodingForName(a.constData());
    const auto builtinB = QStringConverter::encodingForName(b.constData());
    if (builtinA && builtinB)
        return *builtinA == *builtinB;
    if (a.compare(b, Qt::CaseInsensitive) == 0)
        return true;
    // Other encodings go by the converter's own name, which aliases share ("cp1251", "windows-1251").
    const QStringDecoder decoderA(a.constData());
    const QStringDecoder decoderB(b.constData());
    return decoderA.isValid() && decoderB.isValid() && qstrcmp(decoderA.name(), decoderB.name()) == 0;
}

QString decodeFile(const QByteArray &bytes, TextFormat &format)
{
    format = TextFormat();
    QString text;
    bool decoded = false;
    if (const auto bom = QStringConverter::encodingForData(bytes)) {
        format.encoding = QStringConverter::nameForEncoding(*bom);
        format.byteOrderMark = true;
        decoded = decodeExactly(bytes, format, text);
    } else if (const QByteArray utf16 = unmarkedUtf16(bytes); !utf16.isEmpty()) {
        format.encoding = utf16;
        decoded = decodeExactly(bytes, format, text);
    } else if (const QByteArray declared = declaredCharset(QString::fromLatin1(bytes.left(kDeclarationWindow)));
               !declared.isEmpty()) {
        format.encoding = declared;
        decoded = decodeExactly(bytes, format, text);
    } else if (hasNonAscii(bytes)) {
        format.encoding = "UTF-8";
        decoded = decodeExactly(bytes, format, text);
        if (!decoded) {
            format.encoding = recognisedCyrillic(bytes);
            decoded = !format.encoding.isEmpty() && decodeExactly(bytes, format, text);
        }
    }
    if (!decoded) {
        // Every byte is a character of the legacy code page, so nothing is lost.
        format = TextFormat();
        text = QStringDecoder(kLegacyEncoding.constData())(bytes);
    }
    format.lineEnd = mostFrequentLineEnd(text);
    return text;
}

bool looksBinary(QStringView text)
{
    return text.contains(QChar(QChar::Null));
}

QByteArray encodeText(const QString &text, const TextFormat &format)
{
    QByteArray out = format.byteOrderMark ? byteOrderMark(format.encoding) : QByteArray();
    QStringEncoder encoder(format.encoding.constData(), QStringEncoder::Flag::Stateless);
    const QByteArray whole = encoder(text);
    // Some encoders put "?" for a character they cannot hold without saying so:
    // only text that reads back the same is written as it stands.
    const auto readsBack = [&](QStringView part, const QByteArray &bytes) {
        QStringDecoder decoder(format.encoding.constData(), QStringDecoder::Flag::Stateless);
        const QString back = decoder(bytes);
        return !decoder.hasError() && back == part;
    };
    if (!encoder.hasError() && readsBack(text, whole))
        return out + whole;

    // Some characters do not exist in the encoding: write runs of those that
    // do as they are and every other one as a character reference.
    QHash<char32_t, bool> representable;
    auto fits = [&](char32_t c) {
        auto it = representable.find(c);
        if (it == representable.end()) {
            QStringEncoder probe(format.encoding.constData(), QStringEncoder::Flag::Stateless);
            const QString character = QString::fromUcs4(&c, 1);
            const QByteArray bytes = probe(character);
            it = representable.insert(c, !probe.hasError() && readsBack(character, bytes));
        }
        return *it;
    };
    out.reserve(whole.size() + 16);
    qsizetype runStart = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const char32_t c = text.at(i).isHighSurrogate() && i + 1 < text.size()
                               ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                               : text.at(i).unicode();
        const qsizetype width = c > 0xFFFF ? 2 : 1;
        if (!fits(c)) {
            out += encoder(QStringView(text).mid(runStart, i - runStart));
            out += "&#" + QByteArray::number(static_cast<uint>(c)) + ';';
            runStart = i + width;
        }
        i += width;
    }
    out += encoder(QStringView(text).mid(runStart));
    return out;
}

QByteArray pageBytes(const QString &text, const TextFormat &format)
{
    const QString ended = text.isEmpty() || text.endsWith(QLatin1Char('\n')) ? text : text + QLatin1Char('\n');
    return encodeText(withLineEnds(ended, format.lineEnd), format);
}

QByteArray previewBytes(const QString &text, const TextFormat &format)
{
    return encodeText(withLineEnds(text, format.lineEnd) + QStringLiteral("\r\n"), format);
}

QByteArray declaredCharset(QStringView head)
{
    static const QRegularExpression meta(QStringLiteral("<meta[^>]*charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_.:-]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = meta.match(head.left(kDeclarationWindow));
    if (!match.hasMatch())
        return {};
    const QByteArray name = match.captured(1).toLatin1();
    return QStringDecoder(name.constData()).isValid() ? name : QByteArray();
}

TextFormat formatToWrite(QStringView text, const TextFormat &current)
{
    // A byte-order mark decides over a declaration, as it does in browsers; a
    // page cannot declare UTF-16 or UTF-32 about itself in its own bytes.
    if (current.byteOrderMark || isUtf16Or32(current.encoding))
        return current;
    const QByteArray declared = declaredCharset(text);
    if (declared.isEmpty() || isUtf16Or32(declared) || sameEncoding(declared, current.encoding)
        || !QStringEncoder(declared.constData()).isValid())
        return current;
    TextFormat format = current;
    format.encoding = declared;
    return format;
}

QString encodingCaption(const TextFormat &format)
{
    const QString name = QString::fromLatin1(format.encoding);
    return format.byteOrderMark ? name + QStringLiteral(" с BOM") : name;
}

QString documentText(QString fileText)
{
    // The text only ever shrinks, so a file's text of its own is changed in
    // place, moving the run up to each next carriage return at once.
    if (qsizetype at = fileText.indexOf(QLatin1Char('\r')); at >= 0) {
        QChar *data = fileText.data();
        const QStringView whole(data, fileText.size());
        qsizetype out = at;
        while (at < whole.size()) {
            data[out++] = QLatin1Char('\n');
            at += at + 1 < whole.size() && whole[at + 1] == QLatin1Char('\n') ? 2 : 1;
            qsizetype next = whole.indexOf(QLatin1Char('\r'), at);
            if (next < 0)
                next = whole.size();
            if (out < at)
                std::copy(data + at, data + next, data + out);
            out += next - at;
            at = next;
        }
        fileText.truncate(out);
    }
    if (!fileText.isEmpty() && !fileText.endsWith(QLatin1Char('\n')))
        fileText.append(QLatin1Char('\n'));
    return fileText;
}

QString lineEndChars(LineEnd lineEnd)
{
    switch (lineEnd) {
    case LineEnd::CrLf: return QStringLiteral("\r\n");
    case LineEnd::Lf: return QStringLiteral("\n");
    case LineEnd::Cr: return QStringLiteral("\r");
    }
    return QStringLiteral("\r\n");
}

QString withLineEnds(const QString &text, LineEnd lineEnd)
{
    if (lineEnd == LineEnd::Lf)
        return text;
    // One pass into a buffer of the final size: replacing in place would move
    // the rest of the text again for every batch of line ends.
    const QString ends = lineEndChars(lineEnd);
    const qsizetype lines = text.count(QLatin1Char('\n'));
    QString out;
    out.reserve(text.size() + lines * (ends.size() - 1));
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(QLatin1Char('\n')); at >= 0; at = text.indexOf(QLatin1Char('\n'), from)) {
        out.append(QStringView(text).mid(from, at - from));
        out.append(ends);
        from = at + 1;
    }
    out.append(QStringView(text).mid(from));
    return out;
}

ReadResult readFileBytes(const QString &path)
{
    ReadResult result;
    // Not blocking, so that opening a pipe does not wait for a writer; what
    // was opened is looked at before anything is read from it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.error = errno == ENOENT   ? QStringLiteral("файл не найден")
                       : errno == EACCES ? QStringLiteral("нет прав на чтение")
                                         : QStringLiteral("файл не удалось открыть");
        return result;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        result.error = QStringLiteral("файл не удалось открыть");
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        result.error = S_ISDIR(info.st_mode) ? QStringLiteral("это папка, а не файл")
                                             : QStringLiteral("это не файл, а канал или устройство");
        return result;
    }
    result.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = QStringLiteral("ошибка чтения");
        result.bytes.clear();
        return result;
    }
    result.ok = true;
    return result;
}

QString writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("на этом месте находится папка");
    if (!info.absoluteDir().exists())
        return QStringLiteral("папка «%1» не существует").arg(info.absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return QFileInfo(info.absolutePath()).isWritable() ? QStringLiteral("файл не удалось создать")
                                                           : QStringLiteral("нет прав на запись в папку");
    }
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return QStringLiteral("ошибка записи (возможно, диск переполнен)");
    }
    if (!file.commit())
        return QStringLiteral("файл не удалось записать (возможно, диск переполнен или нет прав)");
    return QString();
}

} // namespace quillon
