#include "SoftBreaks.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <climits>

namespace quillon {

namespace {

constexpr int kContinuesLine = QTextFormat::UserProperty + 1;
const char *const kMarked = "quillonSoftBreaks";

void setContinues(const QTextBlock &block, bool continues)
{
    QTextBlockFormat format = block.blockFormat();
    if (continues)
        format.setProperty(kContinuesLine, true);
    else
        format.clearProperty(kContinuesLine);
    QTextCursor(block).setBlockFormat(format);
}

// Where the piece of a long line that starts at `at` ends: after the first '>'
// past `piece` characters, or, in a line without tags, after `piece` characters
// (never between the halves of a surrogate pair).
qsizetype pieceEnd(const QString &text, qsizetype at, int longest, int piece)
{
    // Looked for only as far as a piece may reach: a long run without tags (a
    // picture written into the page) would be searched to its end for every piece.
    const qsizetype tagEnd = QStringView(text).mid(at + piece - 1, longest - piece + 1).indexOf(QLatin1Char('>'));
    if (tagEnd >= 0)
        return at + piece + tagEnd;
    qsizetype end = at + piece;
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return end;
}

bool hasLongLine(const QString &text, int longest)
{
    const qsizetype n = text.size();
    for (qsizetype lineStart = 0; lineStart <= n;) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), lineStart);
        if (end < 0)
            end = n;
        if (end - lineStart > longest)
            return true;
        lineStart = end + 1;
    }
    return false;
}

// Line ends as the box's own insertion takes them, made line feeds, so that
// every one of them is counted.
QString withLineFeeds(const QString &text)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lines.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return lines;
}

} // namespace

bool continuesLine(const QTextBlock &block)
{
    return block.blockFormat().hasProperty(kContinuesLine);
}

bool documentGivesBack(QStringView text)
{
    for (const char16_t lineEnd : {u'\r', u'\x2029', u'\xFDD0', u'\xFDD1'}) {
        if (text.contains(QChar(lineEnd)))
            return false;
    }
    return true;
}

ShownText shownText(const QString &text, int longest, int piece)
{
    ShownText shown;
    if (!hasLongLine(text, longest)) {
        shown.text = text;
        return shown;
    }
    const qsizetype n = text.size();
    shown.text.reserve(n + n / piece + 1);
    int block = 0;
    for (qsizetype lineStart = 0;;) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), lineStart);
        if (end < 0)
            end = n;
        qsizetype at = lineStart;
        while (end - at > longest) {
            const qsizetype cut = pieceEnd(text, at, longest, piece);
            shown.text.append(QStringView(text).mid(at, cut - at));
            shown.text.append(QLatin1Char('\n'));
            shown.continuing.append(++block);
            at = cut;
        }
        shown.text.append(QStringView(text).mid(at, end - at));
        if (end == n)
            break;
        shown.text.append(QLatin1Char('\n'));
        ++block;
        lineStart = end + 1;
    }
    return shown;
}

void insertShownText(QTextCursor &cursor, const QString &text)
{
    const ShownText shown = shownText(withLineFeeds(text));
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const QTextBlock first = cursor.block();
    const int firstNumber = first.blockNumber();
    cursor.insertText(shown.text);
    // New blocks took the format of the block they were split from: each is a
    // real line end unless the text was broken softly there.
    const int added = cursor.blockNumber() - firstNumber;
    auto soft = shown.continuing.cbegin();
    QTextBlock block = first.next();
    for (int number = 1; number <= added && block.isValid(); ++number, block = block.next()) {
        const bool continues = soft != shown.continuing.cend() && *soft == number;
        if (continues)
            ++soft;
        if (continuesLine(block) != continues)
            setContinues(block, continues);
    }
    if (!shown.continuing.isEmpty())
        cursor.document()->setProperty(kMarked, true);
    cursor.endEditBlock();
}

void markContinuingBlocks(QTextDocument &document, const QList<int> &continuing)
{
    document.setProperty(kMarked, !continuing.isEmpty());
    if (continuing.isEmpty())
        return;
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    // One edit: the layout and the colouring hear of one change, not of every block.
    QTextCursor edit(&document);
    edit.beginEditBlock();
    QTextBlock block = document.firstBlock();
    int number = 0;
    for (const int wanted : continuing) {
        for (; number < wanted && block.isValid(); ++number)
            block = block.next();
        if (!block.isValid())
            break;
        setContinues(block, true);
    }
    edit.endEditBlock();
    document.setUndoRedoEnabled(undo);
}

bool mayHaveSoftBreaks(const QTextDocument &document)
{
    return document.property(kMarked).toBool();
}

QString textBetween(const QTextDocument &document, int from, int to)
{
    if (!mayHaveSoftBreaks(document)) {
        // The raw text keeps no-break spaces that the plain-text view would
        // turn into blanks; only the paragraph separators become line feeds.
        // A line at a time, or the document's pieces one by one, takes a
        // third of a second for a big page; its whole raw text is copied in a
        // tenth of that. A short stretch is still taken on its own.
        constexpr int kLongestStretchTakenAlone = 1 << 16;
        QString text;
        if (to - from > kLongestStretchTakenAlone) {
            // Cut in place: the whole page would otherwise be copied twice.
            text = document.toRawText();
            text.truncate(to);
            text.remove(0, from);
        } else {
            QTextCursor span(document.firstBlock());
            span.setPosition(from);
            span.setPosition(to, QTextCursor::KeepAnchor);
            text = span.selectedText();
        }
        return text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    }
    QString text;
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() <= to; block = block.next()) {
        const int start = block.position();
        // The separator before this block lies inside the stretch.
        if (start > from && !continuesLine(block))
            text += QLatin1Char('\n');
        const int first = qMax(from, start) - start;
        const int last = qMin(to, start + block.length() - 1) - start;
        if (last > first)
            text += QStringView(block.text()).mid(first, last - first);
    }
    return text;
}

QString pageText(const QTextDocument &document)
{
    return textBetween(document, 0, document.characterCount() - 1);
}

int lineCount(const QTextDocument &document)
{
    if (!mayHaveSoftBreaks(document))
        return document.blockCount();
    int lines = 0;
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next())
        lines += continuesLine(block) ? 0 : 1;
    return lines;
}

QTextBlock firstBlockOfLine(const QTextDocument &document, int line)
{
    if (!mayHaveSoftBreaks(document))
        return document.findBlockByNumber(line);
    int number = -1;
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
        number += continuesLine(block) ? 0 : 1;
        if (number == line)
            return block;
    }
    return {};
}

PageLine::PageLine(const QTextBlock &block) : m_first(block), m_last(block)
{
    while (m_first.isValid() && continuesLine(m_first) && m_first.previous().isValid())
        m_first = m_first.previous();
    while (m_last.next().isValid() && continuesLine(m_last.next()))
        m_last = m_last.next();
    for (QTextBlock piece = m_first; piece.isValid(); piece = piece.next()) {
        m_offsets.append(int(m_text.size()));
        m_positions.append(piece.position());
        m_text += piece.text();
        if (piece == m_last)
            break;
    }
}

int PageLine::position(int offset, bool isEnd) const
{
    auto it = std::upper_bound(m_offsets.cbegin(), m_offsets.cend(), offset);
    qsizetype i = qMax<qsizetype>(0, (it - m_offsets.cbegin()) - 1);
    if (isEnd && i > 0 && offset == m_offsets[i])
        --i;
    return m_positions[i] + offset - m_offsets[i];
}

int shownPosition(const QList<int> &softBreaks, int offset, bool isEnd)
{
    const auto it = isEnd ? std::lower_bound(softBreaks.cbegin(), softBreaks.cend(), offset)
                          : std::upper_bound(softBreaks.cbegin(), softBreaks.cend(), offset);
    return offset + int(it - softBreaks.cbegin());
}

int joinedOffset(const QList<int> &softBreaks, int position)
{
    // The k-th soft break stands at box position softBreaks[k] + k.
    qsizetype low = 0;
    qsizetype high = softBreaks.size();
    while (low < high) {
        const qsizetype middle = (low + high) / 2;
        if (softBreaks[middle] + int(middle) < position)
            low = middle + 1;
        else
            high = middle;
    }
    return position - int(low);
}

void SoftBreakIndex::setDocument(const QTextDocument *document)
{
    m_document = document;
    m_breaks.clear();
    m_lookedTo = 0;
}

void SoftBreakIndex::changedFrom(int position)
{
    // A break stays known while its block starts before the change.
    m_breaks.resize(breaksBefore(position - 1));
    m_lookedTo = std::min(m_lookedTo, position);
}

int SoftBreakIndex::pageOffsetAt(int position)
{
    lookThrough(position, INT_MAX);
    return joinedOffset(m_breaks, position);
}

int SoftBreakIndex::positionAtPageOffset(int offset, bool isEnd)
{
    lookThrough(INT_MAX, offset);
    return shownPosition(m_breaks, offset, isEnd);
}

int SoftBreakIndex::lineOfBlock(const QTextBlock &block)
{
    lookThrough(block.position(), INT_MAX);
    return block.blockNumber() - breaksBefore(block.position());
}

int SoftBreakIndex::breaksBefore(int position) const
{
    return position - joinedOffset(m_breaks, position);
}

void SoftBreakIndex::lookThrough(int position, int offset)
{
    if (!m_document || !mayHaveSoftBreaks(*m_document))
        return;
    QTextBlock block = m_document->findBlock(m_lookedTo);
    if (block.isValid() && block.position() < m_lookedTo)
        block = block.next();
    for (; block.isValid(); block = block.next()) {
        const int start = block.position();
        // A break before this block would stand here in the page; every later one further on.
        const int pageOffset = start - 1 - int(m_breaks.size());
        if (start > position || pageOffset > offset)
            return;
        if (start > 0 && continuesLine(block))
            m_breaks.append(pageOffset);
        m_lookedTo = start + 1;
    }
}

} // namespace quillon
