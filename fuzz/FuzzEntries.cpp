/*
 * Checks that each reader of outside text keeps its rules for any input bytes: page decoding and
 * line ends, tag list files, colour codes, table size boxes, path splitting, preview addresses and
 * link actions, incremental page map updates, soft line breaks, and markup problem ranges. Each
 * entry returns the first broken rule as a message, or an empty string when all rules hold. The
 * entries share only small helpers: twoTexts splits an input at its first line feed, and escaped
 * makes a message printable. targets() maps each entry to the name a fuzz target or corpus folder
 * selects it by.
 */
#include "FuzzEntries.h"

#include "ColorCodes.h"
#include "Links.h"
#include "MarkupCheck.h"
#include "PageMap.h"
#include "Paths.h"
#include "SoftBreaks.h"
#include "TableText.h"
#include "TagList.h"
#include "TextFile.h"

#include <QDir>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillon::fuzz {

namespace {

// The first line (up to the first line feed) and the rest.
std::pair<QString, QString> twoTexts(const QByteArray &input)
{
    // Without a line feed the whole input is the first text and the second is empty; "12\n5" gives
    // "12" and "5", and the feed itself belongs to neither.
    const qsizetype feed = input.indexOf('\n');
    if (feed < 0)
        return {QString::fromUtf8(input), QString()};
    return {QString::fromUtf8(input.left(feed)), QString::fromUtf8(input.mid(feed + 1))};
}

bool breaksACharacter(const QTextDocument &document)
{
    // The walk starts at the second block, since only a block after another can continue that
    // block's line.
    for (QTextBlock block = document.firstBlock().next(); block.isValid(); block = block.next()) {
        const QString before = block.previous().text();
        // A continuing block whose previous block ends in a high surrogate means a soft break fell
        // inside a surrogate pair.
        if (continuesLine(block) && !before.isEmpty() && before.back().isHighSurrogate())
            return true;
    }
    return false;
}

QString escaped(const QString &text)
{
    // Only the first 200 characters are kept, and they are percent-encoded as UTF-8 except for the
    // listed characters, so a failure message stays short ASCII whatever the input held.
    return QString::fromLatin1(text.left(200).toUtf8().toPercentEncoding(" ,.:/#-_"));
}

} // namespace

QString pageDecoder(const QByteArray &input)
{
    TextFormat format;
    const QString text = decodeFile(input, format);
    // Decoding then encoding with the detected format must give back the exact input bytes; the
    // message names the encoding and whether a byte-order mark was seen.
    if (encodeText(text, format) != input) {
        return QStringLiteral("the unedited text is not written back as the same bytes (%1%2)")
            .arg(QString::fromLatin1(format.encoding),
                 format.byteOrderMark ? QStringLiteral(", byte-order mark") : QString());
    }

    // Every line of the file becomes one line ended by "\n", whatever ended it.
    QString lines = text;
    // CRLF is replaced before lone CR, so "a\r\nb\rc" becomes "a\nb\nc" and a CRLF pair never
    // becomes two line feeds; a final "\n" is then added to a non-empty text.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!lines.isEmpty() && !lines.endsWith(QLatin1Char('\n')))
        lines += QLatin1Char('\n');
    const QString document = documentText(text);
    if (document != lines)
        return QStringLiteral("the document's lines differ from the file's lines");

    // A file whose every line ends in the detected style reads back unchanged.
    const QString lineEnd = lineEndChars(format.lineEnd);
    // A file that does not read back unchanged fails only when every line end in it matches the
    // detected style, since a file with mixed line ends is allowed to come back uniform.
    if (withLineEnds(document, format.lineEnd) != text) {
        QString uniform = lines;
        uniform.replace(QLatin1Char('\n'), lineEnd);
        if (uniform == text)
            return QStringLiteral("uniform line ends are not restored");
    }
    return {};
}

QString tagListReader(const QByteArray &input)
{
    const QString text = QString::fromUtf8(input);
    TagList list;
    // The list is first filled with one known entry, so a failed read can be checked to leave it
    // untouched.
    list.read(QStringLiteral("kept, 7\r\n"));
    const QList<TagEntry> before = list.entries();
    TagReadFailure failure;
    if (!list.read(text, &failure)) {
        if (list.entries() != before)
            return QStringLiteral("a failed reading changed the list");
        const int lineCount = std::max<int>(1, documentText(text).count(QLatin1Char('\n')));
        // A failure must name a line inside the text and give a non-empty reason.
        if (failure.line < 1 || failure.line > lineCount || failure.reason.isEmpty())
            return QStringLiteral("failure at line %1 of %2 with reason \"%3\"")
                .arg(failure.line)
                .arg(lineCount)
                .arg(failure.reason);
        return {};
    }
    const QList<TagEntry> entries = list.entries();
    if (entries.size() > TagList::kCapacity)
        return QStringLiteral("%1 entries accepted").arg(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const TagEntry &entry = entries[i];
        if (entry.text.isEmpty() || entry.text.startsWith(QLatin1Char('#')))
            return QStringLiteral("entry %1 is empty or a comment").arg(i + 1);
        // Entries must come with counts that never rise from one entry to the next.
        if (i > 0 && entries[i - 1].count < entry.count)
            return QStringLiteral("entry %1 is out of order").arg(i + 1);
    }
    TagList again;
    TagReadFailure againFailure;
    // The list as written must read again without failure and give the same entries.
    if (!again.read(list.fileText(), &againFailure))
        return QStringLiteral("the written list does not read: %1").arg(againFailure.reason);
    if (again.entries() != entries)
        return QStringLiteral("the written list reads back different");
    return {};
}

QString colourCode(const QByteArray &input)
{
    const QString typed = QString::fromUtf8(input);
    const std::optional<ColorValue> code = readColorCode(typed);

    static const QRegularExpression hex(QStringLiteral("\\A[0-9A-Fa-f]{6}\\z"));
    static const QRegularExpression decimal(QStringLiteral("\\A([0-9]{1,5}),([0-9]{1,5}),([0-9]{1,5})\\z"));
    // For six hex digits the expected colour is built from the three digit pairs; "FF8000" must
    // read as channels 255, 128 and 0.
    if (hex.match(typed).hasMatch()) {
        const ColorValue expected = colorFromChannels(
            typed.mid(0, 2).toInt(nullptr, 16), typed.mid(2, 2).toInt(nullptr, 16), typed.mid(4, 2).toInt(nullptr, 16));
        if (code != expected)
            return QStringLiteral("six hexadecimal digits \"%1\" misread").arg(typed);
    } else if (const QRegularExpressionMatch parts = decimal.match(typed); parts.hasMatch()) {
        const int red = parts.captured(1).toInt();
        const int green = parts.captured(2).toInt();
        const int blue = parts.captured(3).toInt();
        // Three decimals are compared only when each is at most 32767; larger numbers may be read
        // or refused either way.
        if (std::max({red, green, blue}) <= 32767 && code != colorFromChannels(red, green, blue))
            return QStringLiteral("decimal code \"%1\" misread").arg(typed);
    } else if (code) {
        // Anything else is accepted only as three blank-padded decimal numbers.
        const bool decimalShape =
            typed.count(QLatin1Char(',')) == 2 && std::all_of(typed.cbegin(), typed.cend(), [](QChar c) {
                // Any other accepted text may hold only digits, blanks and exactly two commas,
                // such as " 10, 20,30 ".
                return c == QLatin1Char(',') || c.isSpace() || (c >= u'0' && c <= u'9');
            });
        if (!decimalShape)
            return QStringLiteral("\"%1\" accepted as a colour code").arg(escaped(typed));
    }
    if (!code)
        return {};
    // Any code that is read must fit in three 8-bit channels.
    if (*code > 0xFFFFFF)
        return QStringLiteral("colour value beyond three channels");
    // Both the web code and the decimal code shown for a colour must read back to that same
    // colour.
    if (readColorCode(webCode(*code)) != code || readColorCode(decimalCode(*code)) != code)
        return QStringLiteral("the codes shown for a colour do not read back");
    return {};
}

namespace {

// The rules of one size box for any text.
QString sizeBoxRules(const QString &text)
{
    const int size = leadingWholeNumber(text);
    static const QRegularExpression numberStart(QStringLiteral("\\A[ \\t]*[+-]?\\.?[0-9]"));
    // A text that does not begin with optional blanks, an optional sign, an optional point and a
    // digit must read as 0.
    if (!numberStart.match(text).hasMatch() && size != 0)
        return QStringLiteral("\"%1\" does not begin with a number but reads as %2").arg(escaped(text)).arg(size);
    if (isNumber(text)) {
        constexpr double lowest = std::numeric_limits<int>::min();
        constexpr double highest = std::numeric_limits<int>::max();
        // The expected value is the floor of the decimal reading, clamped to the int range; "7.9"
        // expects 7 and "-2.5" expects -3, within one either way.
        const double expected = std::clamp(std::floor(text.toDouble()), lowest, highest);
        // Digits far beyond a double's precision may round either way.
        if (std::abs(expected - size) > 1)
            return QStringLiteral("\"%1\" reads as %2").arg(escaped(text)).arg(size);
        // Appending "px" after a number must not change what is read.
        if (leadingWholeNumber(text + QStringLiteral("px")) != size)
            return QStringLiteral("text after the number \"%1\" changes it").arg(escaped(text));
    }
    return {};
}

} // namespace

QString tableSize(const QByteArray &input)
{
    const auto [cellsText, rowsText] = twoTexts(input);
    for (const QString &text : {cellsText, rowsText}) {
        if (const QString broken = sizeBoxRules(text); !broken.isEmpty())
            return broken;
    }
    const int cells = leadingWholeNumber(cellsText);
    const int rows = leadingWholeNumber(rowsText);
    if (tableTooLarge(rows, cells))
        return {};
    // Negative sizes count as zero, and the product is taken in 64 bits, so 100000 × 100000 does
    // not overflow before it is compared with kMaxTableCells.
    const qint64 rowCount = std::max(rows, 0);
    const qint64 cellCount = std::max(cells, 0);
    if (rowCount * cellCount > kMaxTableCells)
        return QStringLiteral("a table of %1 × %2 is let through").arg(rows).arg(cells);
    constexpr qint64 kLinesWorthBuilding = 5000;
    // Larger tables are not built, so for them only the size limit is checked.
    if (rowCount * (cellCount + 2) > kLinesWorthBuilding)
        return {};
    const QString table = tableText({rows, cells, {}, {}, {}, {}});
    // A table must have two CRLF line ends plus cells + 2 per row; 3 rows of 4 cells give 2 + 3 ×
    // 6 = 20.
    if (table.count(QStringLiteral("\r\n")) != 2 + rowCount * (cellCount + 2))
        return QStringLiteral("a table of %1 × %2 has the wrong number of lines").arg(rows).arg(cells);
    return {};
}

QString pathSplit(const QByteArray &input)
{
    const QString typed = QString::fromUtf8(input);
    QString path = typed;
    // Folder and name start as "stale", so a split that leaves them unset is seen as wrong output.
    QString folder = QStringLiteral("stale");
    QString name = QStringLiteral("stale");
    Split(path, folder, name);

    QString unquoted = typed;
    // A quoted path is expected with its first and last characters removed; a lone quote leaves an
    // empty path.
    if (typed.startsWith(QLatin1Char('"')))
        unquoted = typed.size() >= 2 ? typed.mid(1, typed.size() - 2) : QString();
    if (path != unquoted)
        return QStringLiteral("the path became \"%1\"").arg(escaped(path));
    const qsizetype slash = unquoted.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return folder.isEmpty() && name.isEmpty() ? QString() : QStringLiteral("parts of a path without \"/\"");
    if (name.contains(QLatin1Char('/')) || name.size() > 1000)
        return QStringLiteral("the name holds \"/\" or is too long");
    const QString whole = folder + QLatin1Char('/') + name;
    // A name part longer than 1000 characters need only have folder, "/" and name begin the path;
    // otherwise they must rebuild it exactly.
    if (unquoted.size() - slash - 1 <= 1000 ? whole != unquoted : !unquoted.startsWith(whole))
        return QStringLiteral("folder and name do not make the path");
    if (!previewFilePath(corrcpath(folder)).endsWith(QStringLiteral("/tmp.htm")))
        return QStringLiteral("the preview file is not tmp.htm in the folder");
    return {};
}

QString previewAddress(const QByteArray &input)
{
    const auto [addressText, linkUrl] = twoTexts(input);
    const QUrl address(addressText);
    const QString path = localPathOf(address);
    // Only a file address may give a local path.
    if (!path.isEmpty() && !address.isLocalFile())
        return QStringLiteral("a path from an address that is not a file");
    // The preview reports clean absolute paths; "file:a" names a relative one
    // and "file:////a" one that only the file system reads as "/a".
    const bool cleanAbsolute = path.startsWith(QLatin1Char('/')) && QDir::cleanPath(path) == path;
    // For a clean absolute path, the address the preview reports must lead back to the same path.
    if (cleanAbsolute && localPathOf(QUrl(reportedAddress(path))) != path)
        return QStringLiteral("the address reported for \"%1\" leads elsewhere").arg(escaped(path));

    const QString scheme = address.scheme().toLower();
    const LinkAction action = linkAction(address, linkUrl, 1);
    // The third argument to linkAction is the link option: web and mail addresses must always open
    // outside.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")) {
        if (action != LinkAction::OpenOutside)
            return QStringLiteral("a web or mail address is not opened outside");
    } else if (scheme == QLatin1String("file")) {
        if (action != LinkAction::Stay && action != LinkAction::OpenInEditor)
            return QStringLiteral("a file address is sent away");
        // A file address equal to the page last opened must stay, and with the option set to 0
        // every file address must stay.
        if (linkAction(address, address.toString(), 1) != LinkAction::Stay)
            return QStringLiteral("the page already open is opened again");
        if (linkAction(address, linkUrl, 0) != LinkAction::Stay)
            return QStringLiteral("a file is opened for editing with the link option off");
    } else if (action != LinkAction::Refuse) {
        return QStringLiteral("an address of scheme \"%1\" is let through").arg(escaped(scheme));
    }
    return {};
}

QString pageMapUpdate(const QByteArray &input)
{
    const qsizetype split = input.indexOf('\x01');
    const QString before = QString::fromUtf8(split < 0 ? input : input.left(split));
    QString after = split < 0 ? before : QString::fromUtf8(input.mid(split + 1));
    // Without 0x01 the after text is the before text minus its middle character: "abcd" loses
    // index 2 and becomes "abd".
    if (split < 0 && !after.isEmpty())
        after.remove(after.size() / 2, 1);
    const auto shown = std::make_shared<const PageMap>(before);
    const std::shared_ptr<const PageMap> updated = PageMap::updated(shown, before, after);
    // A null update is allowed; only a map that is made must match a whole parse.
    if (!updated)
        return {};
    const PageMap whole(after);
    if (updated->nodes() != whole.nodes())
        return QStringLiteral("the updated map's nodes differ from a whole parse");
    for (int i = 0; i < int(whole.nodes().size()); ++i) {
        if (updated->attributes(i) != whole.attributes(i))
            return QStringLiteral("the updated map's attributes differ from a whole parse");
    }
    // After the node and attribute checks, element counts and the first node's JSON must also
    // agree.
    if (updated->elementCount() != whole.elementCount() || updated->nodeJson(0) != whole.nodeJson(0))
        return QStringLiteral("the updated map's content differs from a whole parse");
    return {};
}

QString softBreaks(const QByteArray &input)
{
    // Limits of 40 shown characters with pieces of 10 make even short inputs break.
    constexpr int kLongest = 40;
    constexpr int kPiece = 10;
    const qsizetype split = input.indexOf('\x01');
    const QString page = documentText(QString::fromUtf8(split < 0 ? input : input.left(split)));
    const QString inserted = split < 0 ? QString() : QString::fromUtf8(input.mid(split + 1));
    // Pages the document cannot give back unchanged are skipped, since no rule below can hold for
    // them.
    if (!documentGivesBack(page))
        return {};

    const ShownText shown = shownText(page, kLongest, kPiece);
    for (const QStringView line : QStringView(shown.text).split(QLatin1Char('\n'))) {
        if (line.size() > kLongest)
            return QStringLiteral("a shown line of %1 characters").arg(line.size());
    }
    QTextDocument document;
    document.setPlainText(shown.text);
    // The continuing marks are set before any read-back, since pageText joins marked blocks
    // without a line end.
    markContinuingBlocks(document, shown.continuing);
    if (pageText(document) != page)
        return QStringLiteral("the document does not give back the page");
    if (breaksACharacter(document))
        return QStringLiteral("a soft break between the halves of a character");
    // characterCount includes the final paragraph separator, so the text up to one less must be
    // the whole page.
    if (textBetween(document, 0, document.characterCount() - 1) != page)
        return QStringLiteral("the text from the start to the end is not the page");
    // Lines are counted once each, soft-broken or not: "a\nb" counts 2.
    if (lineCount(document) != page.count(QLatin1Char('\n')) + 1)
        return QStringLiteral("%1 lines counted for a page of %2 line ends")
            .arg(lineCount(document))
            .arg(page.count(QLatin1Char('\n')));

    if (!documentGivesBack(inserted))
        return {};
    // A cursor made on the document stands at its start, so the insertion goes before the page.
    QTextCursor start(&document);
    insertShownText(start, inserted);
    if (pageText(document) != inserted + page)
        return QStringLiteral("an insertion at the start changes the page after it");
    if (breaksACharacter(document))
        return QStringLiteral("an insertion broken between the halves of a character");
    // Undo is tried only for a non-empty insertion, and one undo step must remove it whole.
    if (!inserted.isEmpty()) {
        document.undo();
        if (pageText(document) != page)
            return QStringLiteral("undoing the insertion does not give the page back");
    }
    return {};
}

QString markupCheck(const QByteArray &input)
{
    const QString text = QString::fromUtf8(input);
    const QList<MarkupProblem> problems = markupProblems(text, PageMap(text), "UTF-8");
    for (qsizetype i = 0; i < problems.size(); ++i) {
        const MarkupProblem &p = problems[i];
        // Each problem needs a known kind and a message.
        if (p.kind >= MarkupProblem::KindCount || p.message.isEmpty())
            return QStringLiteral("a problem of kind %1 with message \"%2\"").arg(int(p.kind)).arg(escaped(p.message));
        // Each problem covers a half-open range [start, end) inside the text.
        if (p.start < 0 || p.end < p.start || p.end > text.size())
            return QStringLiteral("a problem at [%1, %2) in a text of %3 characters")
                .arg(p.start)
                .arg(p.end)
                .arg(text.size());
        // Problems must come sorted by their own ordering, compared with the one before.
        if (i > 0 && p < problems[i - 1])
            return QStringLiteral("the problems are not sorted by place");
    }
    return {};
}

const std::vector<Target> &targets()
{
    // Built once; each name is the selector a fuzz target matches and the name of its corpus
    // folder.
    static const std::vector<Target> all = {
        {"page_decoder", pageDecoder},      {"taglist_reader", tagListReader}, {"colour_code", colourCode},
        {"table_size", tableSize},          {"path_split", pathSplit},         {"preview_address", previewAddress},
        {"page_map_update", pageMapUpdate}, {"soft_breaks", softBreaks},       {"markup_check", markupCheck},
    };
    return all;
}

} // namespace quillon::fuzz
