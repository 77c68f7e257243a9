/*
 * Colours HTML source line by line with a small scanner whose state carries from each line into
 * the next, and keeps the result of each scan in its block's user state. A change is rescanned at
 * once for up to 256 lines, going past the change until the state reaching a line equals the one
 * it was last scanned from. The remaining lines, plus lines near the screen, are handled from
 * m_uncheckedFrom by a zero-interval timer in slices of about 8 ms. Colours are written directly
 * into each block's layout and redrawn through markContentsDirty. showLines and colourThrough let
 * the view ask for lines it needs at once.
 */
#include "HtmlHighlighter.h"

#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <climits>

namespace quillon {

namespace {

// Scanner modes: the low four bits of a state.
enum Mode {
    Text,
    Comment,
    Declaration,
    InTag,
    AfterEquals,
    DoubleQuoted,
    SingleQuoted,
    ScriptText,
    StyleText,
};

// Within a tag, which raw-text element it opens: bits four and five of a state.
enum RawElement {
    NoRaw,
    Script,
    Style
};

// Example: InTag (3) opening Script (1) packs to 3 | 16 = 19; scanHtmlLine unpacks it with state &
// 0xf and state >> 4.
int packState(int mode, int raw)
{
    return mode | (raw << 4);
}

bool isNameStart(QChar c)
{
    return c.isLetter();
}

bool isTagNameEnd(QChar c)
{
    return c.isSpace() || c == u'>' || c == u'/';
}

bool isAttributeNameEnd(QChar c)
{
    return c.isSpace() || c == u'>' || c == u'/' || c == u'=';
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// End of the character reference starting with the '&' at start, or start when it is none.
int entityEnd(QStringView line, int start)
{
    // Example: in "a &amp; b", starting at the '&' in position 2 returns 7, just past the ';';
    // "&#x;" and "&amp" with no ';' return start, so no span is added.
    const int n = int(line.size());
    int i = start + 1;
    if (i < n && line[i] == u'#') {
        ++i;
        const bool hex = i < n && (line[i] == u'x' || line[i] == u'X');
        if (hex)
            ++i;
        const int digits = i;
        while (i < n && (hex ? isHexDigit(line[i]) : (line[i] >= u'0' && line[i] <= u'9')))
            ++i;
        if (i == digits)
            return start;
    } else {
        if (i >= n || !isNameStart(line[i]))
            return start;
        while (i < n && line[i].isLetterOrNumber())
            ++i;
    }
    return i < n && line[i] == u';' ? i + 1 : start;
}

RawElement rawElementNamed(QStringView name)
{
    if (name.compare(u"script", Qt::CaseInsensitive) == 0)
        return Script;
    if (name.compare(u"style", Qt::CaseInsensitive) == 0)
        return Style;
    return NoRaw;
}

QColor partColour(HtmlPart part, bool dark)
{
    // Each part has one colour for a dark background and one for a light one; Count is not a part
    // and gets an invalid colour.
    switch (part) {
    case HtmlPart::Tag: return dark ? QColor(0x6c, 0xb6, 0xff) : QColor(0x0b, 0x3f, 0x9e);
    case HtmlPart::AttributeName: return dark ? QColor(0xf0, 0xa4, 0x5d) : QColor(0x9a, 0x40, 0x00);
    case HtmlPart::AttributeValue: return dark ? QColor(0x8d, 0xdb, 0x8c) : QColor(0x11, 0x6b, 0x2b);
    case HtmlPart::Comment: return dark ? QColor(0x8b, 0x94, 0x9e) : QColor(0x57, 0x60, 0x69);
    case HtmlPart::Entity: return dark ? QColor(0xff, 0x9b, 0xce) : QColor(0xb3, 0x1d, 0x6b);
    case HtmlPart::Doctype: return dark ? QColor(0xc2, 0x9b, 0xff) : QColor(0x6f, 0x32, 0xb8);
    case HtmlPart::Count: break;
    }
    return {};
}

// A change colours this many lines before it hands the rest to idle time: more than
// any screen shows, little enough to keep a keystroke instant.
constexpr int kBlocksAtOnce = 256;
// One idle slice stops after this long so typing is never held up noticeably.
constexpr qint64 kSliceMilliseconds = 8;
// m_uncheckedFrom holds this when no block waits for idle scanning, so qMin in needsSlicesFrom
// always takes a real block number over it.
constexpr int kAllChecked = INT_MAX;
// Lines this far above and below those shown are coloured in idle time too,
// ready for a scroll.
constexpr int kNearShown = 256;

// A block keeps the state it was scanned from, the state it ended in, and
// whether its layout holds colours; a block not scanned yet keeps kUnscanned.
constexpr int kUnscanned = -1;
// A block's user state packs bit 16 for colours present, bits 8–15 for the state it was scanned
// from and bits 0–7 for the state it ended in. Every scanner state fits in eight bits: the largest
// is StyleText with Style, 8 | 32 = 40.
constexpr int kColoured = 1 << 16;
// Never a scanner state: a block whose text changed far from the screen keeps
// its old colours until it is scanned again.
constexpr int kNoState = 0xff;

// Example: a coloured block scanned from 0 that ends in 19 stores 65536 | 0 | 19 = 65555.
int blockState(int stateIn, int stateOut, bool coloured)
{
    return (coloured ? kColoured : 0) | (stateIn << 8) | stateOut;
}

// A block is current when it was scanned from the state that reaches it now, so its end state can
// be reused without scanning it again.
bool isCurrent(const QTextBlock &block, int stateIn)
{
    const int kept = block.userState();
    return kept != kUnscanned && ((kept >> 8) & 0xff) == stateIn;
}

bool hasColours(const QTextBlock &block)
{
    const int kept = block.userState();
    return kept != kUnscanned && (kept & kColoured);
}

int stateAfter(const QTextBlock &block)
{
    const int kept = block.userState();
    // An unscanned block counts as ending at line start, so scanning can begin just below it.
    return kept == kUnscanned ? kHtmlLineStart : (kept & 0xff);
}

} // namespace

int htmlStateBefore(const QTextBlock &block)
{
    const QTextBlock previous = block.previous();
    // The first block starts from kHtmlLineStart.
    return previous.isValid() ? stateAfter(previous) : kHtmlLineStart;
}

HtmlContext htmlContext(int state)
{
    // Only the mode bits decide the context; the raw-element bits are ignored.
    switch (state & 0xf) {
    case Comment: return HtmlContext::Comment;
    case Declaration: return HtmlContext::Declaration;
    case InTag:
    case AfterEquals: return HtmlContext::Tag;
    case DoubleQuoted:
    case SingleQuoted: return HtmlContext::QuotedValue;
    case ScriptText: return HtmlContext::ScriptText;
    case StyleText: return HtmlContext::StyleText;
    default: return HtmlContext::Text;
    }
}

int scanHtmlLine(QStringView line, int state, QList<HtmlSpan> &spans)
{
    int mode = state & 0xf;
    int raw = state >> 4;
    const int n = int(line.size());
    int i = 0;
    // Start of a comment, declaration or quoted value; 0 when it began on a line above.
    int stretchStart = 0;
    auto add = [&spans](int from, int to, HtmlPart part) {
        if (to > from)
            spans.append({from, to - from, part});
    };
    auto skipSpaces = [&] {
        while (i < n && line[i].isSpace())
            ++i;
    };
    // With no end found on this line, the stretch is coloured up to the line's end and false keeps
    // the mode for the next line; otherwise the span stops at endsAt and scanning goes on from
    // there.
    auto closeStretch = [&](int endsAt, HtmlPart part) {
        if (endsAt < 0) {
            add(stretchStart, n, part);
            i = n;
            return false;
        }
        add(stretchStart, endsAt, part);
        i = endsAt;
        return true;
    };

    while (i < n) {
        switch (mode) {
        case Text: {
            // Plain text is skipped in one pass up to the next '<' or '&'.
            while (i < n && line[i] != u'<' && line[i] != u'&')
                ++i;
            if (i == n)
                break;
            if (line[i] == u'&') {
                const int end = entityEnd(line, i);
                add(i, end, HtmlPart::Entity);
                // A '&' that starts no reference moves on by one, so the loop always advances.
                i = end > i ? end : i + 1;
                break;
            }
            const QStringView rest = line.mid(i);
            if (rest.startsWith(u"<!--")) {
                mode = Comment;
                stretchStart = i;
                i += 4;
            } else if (rest.startsWith(u"<!") || rest.startsWith(u"<?")) {
                mode = Declaration;
                stretchStart = i;
                i += 2;
            } else {
                const bool closing = rest.startsWith(u"</");
                int nameStart = i + (closing ? 2 : 1);
                // A '<' not followed by a letter, as in "a < b" or "</ ", stays plain text.
                if (nameStart >= n || !isNameStart(line[nameStart])) {
                    ++i;
                    break;
                }
                int nameEnd = nameStart;
                while (nameEnd < n && !isTagNameEnd(line[nameEnd]))
                    ++nameEnd;
                add(i, nameEnd, HtmlPart::Tag);
                // A closing tag clears raw, so only an opening script or style tag switches to raw
                // text after its '>'.
                raw = closing ? NoRaw : rawElementNamed(line.mid(nameStart, nameEnd - nameStart));
                mode = InTag;
                i = nameEnd;
            }
            break;
        }
        case Comment: {
            const qsizetype end = line.indexOf(u"-->", i);
            if (closeStretch(end < 0 ? -1 : int(end) + 3, HtmlPart::Comment))
                mode = Text;
            break;
        }
        case Declaration: {
            const qsizetype end = line.indexOf(u'>', i);
            if (closeStretch(end < 0 ? -1 : int(end) + 1, HtmlPart::Doctype))
                mode = Text;
            break;
        }
        case InTag: {
            skipSpaces();
            if (i == n)
                break;
            const QChar c = line[i];
            if (c == u'>') {
                add(i, i + 1, HtmlPart::Tag);
                ++i;
                // After the '>' of an opening script or style tag, nothing up to "</script" or
                // "</style" is scanned for tags or references.
                mode = raw == Script ? ScriptText : raw == Style ? StyleText : Text;
                raw = NoRaw;
            } else if (c == u'/') {
                add(i, i + 1, HtmlPart::Tag);
                ++i;
            } else if (c == u'=') {
                ++i;
                mode = AfterEquals;
            } else {
                const int nameStart = i;
                while (i < n && !isAttributeNameEnd(line[i]))
                    ++i;
                add(nameStart, i, HtmlPart::AttributeName);
            }
            break;
        }
        case AfterEquals: {
            skipSpaces();
            if (i == n)
                break;
            const QChar c = line[i];
            if (c == u'"' || c == u'\'') {
                mode = c == u'"' ? DoubleQuoted : SingleQuoted;
                stretchStart = i;
                ++i;
            } else if (c == u'>') {
                // "=>" gives an empty value; InTag then closes the tag on the same '>'.
                mode = InTag;
            } else {
                const int valueStart = i;
                while (i < n && !line[i].isSpace() && line[i] != u'>')
                    ++i;
                add(valueStart, i, HtmlPart::AttributeValue);
                mode = InTag;
            }
            break;
        }
        case DoubleQuoted:
        case SingleQuoted: {
            const qsizetype end = line.indexOf(mode == DoubleQuoted ? u'"' : u'\'', i);
            if (closeStretch(end < 0 ? -1 : int(end) + 1, HtmlPart::AttributeValue))
                mode = InTag;
            break;
        }
        case ScriptText:
        case StyleText: {
            // The search ignores case; the closing tag it finds is then coloured in Text mode as
            // an ordinary tag.
            const qsizetype end = line.indexOf(mode == ScriptText ? u"</script" : u"</style", i, Qt::CaseInsensitive);
            if (end < 0) {
                i = n;
            } else {
                i = int(end);
                mode = Text;
            }
            break;
        }
        }
    }
    // raw is kept only while the line ends inside a tag, so the next line still knows what the
    // tag's '>' opens: a line ending in "<script" returns InTag with Script.
    const bool inTag = mode == InTag || mode == AfterEquals || mode == DoubleQuoted || mode == SingleQuoted;
    return packState(mode, inTag ? raw : NoRaw);
}

std::array<QTextCharFormat, size_t(HtmlPart::Count)> htmlFormats(const QPalette &palette)
{
    // A base colour with lightness below 128 selects the dark-background colours.
    const bool dark = palette.color(QPalette::Base).lightness() < 128;
    std::array<QTextCharFormat, size_t(HtmlPart::Count)> formats;
    for (size_t part = 0; part < formats.size(); ++part)
        formats[part].setForeground(partColour(HtmlPart(part), dark));
    // Comments are also set in italics.
    formats[size_t(HtmlPart::Comment)].setFontItalic(true);
    return formats;
}

HtmlHighlighter::HtmlHighlighter(QTextDocument *document, const QPalette &palette)
    : QObject(document), m_formats(htmlFormats(palette)), m_uncheckedFrom(kAllChecked)
{
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, &HtmlHighlighter::highlightSlice);
    // Every block starts unscanned, and follow then schedules slices from block 0 to scan them
    // all.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        block.setUserState(kUnscanned);
    follow(document);
}

void HtmlHighlighter::setDocument(QTextDocument *document)
{
    // Only this object's connections to the old document are dropped; as the new document's child,
    // the highlighter is deleted along with it.
    disconnect(m_document, nullptr, this, nullptr);
    setParent(document);
    follow(document);
}

void HtmlHighlighter::follow(QTextDocument *document)
{
    m_document = document;
    // A document reports what changed only once it has a layout to tell.
    document->documentLayout();
    connect(document, &QTextDocument::contentsChange, this, &HtmlHighlighter::onContentsChange);
    needsSlicesFrom(0);
}

bool HtmlHighlighter::isComplete() const
{
    return m_uncheckedFrom == kAllChecked;
}

int HtmlHighlighter::highlightBlock(QTextBlock &block, int stateIn, bool withColours)
{
    m_spans.clear();
    // m_spans is cleared and refilled for each block.
    const int stateOut = scanHtmlLine(block.text(), stateIn, m_spans);
    // The states are stored even when no colours are written, so later passes can skip a block
    // that is current.
    block.setUserState(blockState(stateIn, stateOut, withColours));
    if (!withColours)
        return stateOut;
    QTextLayout *layout = block.layout();
    const int preeditStart = layout->preeditAreaPosition();
    const int preeditLength = int(layout->preeditAreaText().size());
    QList<QTextLayout::FormatRange> ranges;
    // The input method's marks on text being composed stay; the colours move past it.
    if (preeditLength > 0) {
        for (const QTextLayout::FormatRange &range : layout->formats()) {
            if (range.start >= preeditStart && range.start + range.length <= preeditStart + preeditLength)
                ranges.append(range);
        }
    }
    for (const HtmlSpan &span : std::as_const(m_spans)) {
        QTextLayout::FormatRange range;
        range.start = span.start;
        range.length = span.length;
        // Spans count positions in the block's text, which leaves out the preedit text shown at
        // preeditStart. Example: with 2 characters of preedit at 5, a span at 7 of length 2 moves
        // to 9, and a span at 3 of length 3 grows to length 5.
        if (preeditLength > 0) {
            if (range.start >= preeditStart)
                range.start += preeditLength;
            else if (range.start + range.length >= preeditStart)
                range.length += preeditLength;
        }
        range.format = m_formats[size_t(span.part)];
        ranges.append(range);
    }
    if (layout->formats() != ranges)
        layout->setFormats(ranges);
    return stateOut;
}

bool HtmlHighlighter::isNearShown(int blockNumber) const
{
    return blockNumber >= m_shownFirst - kNearShown && blockNumber - kNearShown <= m_shownLast;
}

void HtmlHighlighter::showLines(int first, int last)
{
    m_shownFirst = first;
    m_shownLast = last;
    QTextBlock block = m_document->findBlockByNumber(first);
    int state = block.isValid() ? htmlStateBefore(block) : kHtmlLineStart;
    int runStart = -1;
    int runEnd = -1;
    int number = first;
    // Shown blocks that are current and coloured are skipped; the rest are rescanned and redrawn
    // together by one markContentsDirty call covering the first to the last rescanned block.
    for (; block.isValid() && number <= last; ++number, block = block.next()) {
        if (isCurrent(block, state) && hasColours(block)) {
            state = stateAfter(block);
            continue;
        }
        if (runStart < 0)
            runStart = block.position();
        state = highlightBlock(block, state, true);
        runEnd = block.position() + block.length();
    }
    if (runStart >= 0)
        m_document->markContentsDirty(runStart, runEnd - runStart);
    // A line shown may end in another state than the lines below were scanned from.
    if (block.isValid() && !isCurrent(block, state))
        needsSlicesFrom(number);
}

void HtmlHighlighter::needsSlicesFrom(int blockNumber)
{
    // qMin keeps the earliest block that still needs scanning.
    m_uncheckedFrom = qMin(m_uncheckedFrom, blockNumber);
    // While paused, the number is still lowered, so setPaused(false) resumes from it.
    if (!m_paused && !m_slices.isActive())
        m_slices.start();
}

void HtmlHighlighter::setPaused(bool paused)
{
    m_paused = paused;
    if (paused)
        m_slices.stop();
    else if (!isComplete())
        m_slices.start();
}

void HtmlHighlighter::onContentsChange(int from, int charsRemoved, int charsAdded)
{
    QTextBlock block = m_document->findBlock(from);
    if (!block.isValid())
        return;
    // One position further when text was removed, so the block that begins right after the change
    // is treated as changed too.
    const QTextBlock lastChanged = m_document->findBlock(from + charsAdded + (charsRemoved > 0 ? 1 : 0));
    const int lastChangedNumber = lastChanged.isValid() ? lastChanged.blockNumber() : m_document->blockCount() - 1;
    int number = block.blockNumber();
    // Lines removed above the unchecked ones move them up: look again from here.
    if (m_uncheckedFrom != kAllChecked)
        m_uncheckedFrom = qMin(m_uncheckedFrom, number);

    const int firstPosition = block.position();
    int state = htmlStateBefore(block);
    int budget = kBlocksAtOnce;
    // Rescans every changed block and then goes on while the state reaching a block differs from
    // the one it was scanned from, for at most 256 blocks. Example: typing "<!--" near the top
    // changes the state of every following line, so the budget runs out after 256 blocks and the
    // rest is left to slices.
    while (block.isValid() && budget > 0 && (number <= lastChangedNumber || !isCurrent(block, state))) {
        state = highlightBlock(block, state, true);
        block = block.next();
        ++number;
        --budget;
    }
    const int endPosition = block.isValid() ? block.position() : m_document->characterCount();
    // The range redrawn runs from the first block rescanned to the start of the first block not
    // rescanned, or to the end of the document.
    m_document->markContentsDirty(firstPosition, endPosition - firstPosition);

    // Finished when the document ended or the state settled after the last changed block.
    if (!block.isValid() || (number > lastChangedNumber && isCurrent(block, state)))
        return;
    QTextBlock stale = block;
    for (int staleNumber = number; stale.isValid() && staleNumber <= lastChangedNumber; ++staleNumber) {
        // Changed blocks beyond the budget become stale: a coloured one gets kNoState as its
        // starting state, so isCurrent fails while hasColours keeps its old colours in place; an
        // uncoloured one becomes unscanned.
        stale.setUserState(hasColours(stale) ? blockState(kNoState, kHtmlLineStart, true) : kUnscanned);
        stale = stale.next();
    }
    needsSlicesFrom(number);
}

void HtmlHighlighter::highlightSlice()
{
    // A slice may run to the last block, but stops once 8 ms have passed.
    colourUnchecked(INT_MAX, kSliceMilliseconds);
}

void HtmlHighlighter::colourThrough(int blockNumber)
{
    // A negative budget sets no time limit, so every block up to blockNumber is scanned before
    // this returns.
    if (!isComplete() && m_uncheckedFrom <= blockNumber)
        colourUnchecked(blockNumber, -1);
}

void HtmlHighlighter::colourUnchecked(int lastBlockNumber, qint64 budgetMs)
{
    QTextBlock block = m_document->findBlockByNumber(m_uncheckedFrom);
    int state = block.isValid() ? htmlStateBefore(block) : kHtmlLineStart;
    int runStart = -1;
    int runEnd = -1;
    auto redrawRun = [&] {
        if (runStart >= 0)
            m_document->markContentsDirty(runStart, runEnd - runStart);
        runStart = -1;
    };
    QElapsedTimer clock;
    clock.start();
    int number = m_uncheckedFrom;
    while (block.isValid() && number <= lastBlockNumber) {
        const bool coloured = hasColours(block);
        // A block that is already coloured is always recoloured, so its old colours never stay
        // wrong; an uncoloured block far from the screen is scanned for its state only.
        const bool withColours = coloured || isNearShown(number);
        if (isCurrent(block, state) && coloured == withColours) {
            redrawRun();
            state = stateAfter(block);
        } else if (!withColours) {
            // Nothing on screen changes.
            redrawRun();
            state = highlightBlock(block, state, false);
        } else {
            if (runStart < 0)
                runStart = block.position();
            state = highlightBlock(block, state, true);
            runEnd = block.position() + block.length();
        }
        block = block.next();
        // The clock is read only every 64 blocks.
        if (++number % 64 == 0 && budgetMs >= 0 && clock.elapsed() >= budgetMs)
            break;
    }
    redrawRun();
    if (block.isValid()) {
        // The next slice resumes at the first block this pass did not reach.
        m_uncheckedFrom = block.blockNumber();
    } else {
        m_uncheckedFrom = kAllChecked;
        // The end of the document was reached, so the timer stops until needsSlicesFrom starts it
        // again.
        m_slices.stop();
    }
}

} // namespace quillon
