/*
 * Finds the tags of HTML source lines by running the colouring scanner and turning its tag spans
 * into TagTokens. Those tokens serve three editing aids: the end tag to add after a typed '>', the
 * name that completes a typed "</", and the partner of the tag under the caret. Every line is
 * scanned from the state its SourceLines gives it, so TextLines (states worked out from the top)
 * and DocumentLines (states left by the colouring) serve alike. Searches across lines stop after
 * kReachLines lines or kReachCharacters characters scanned, whichever comes first, and then report
 * nothing.
 */
#include "HtmlTags.h"

#include "HtmlHighlighter.h"

#include <QTextBlock>
#include <QTextDocument>

namespace quillon {

namespace {

// How far above or below the caret a partner tag or an open element is looked
// for: enough for any hand-written page's nesting, cheap on every keystroke,
// also in a page of long lines.
constexpr int kReachLines = 5000;
// A cap on the characters scanned in one search, so a few very long lines stop it as the line cap
// would.
constexpr qsizetype kReachCharacters = 256 * 1024;

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool opensElement(const TagToken &t)
{
    return !t.closing && !t.selfClosing && !isVoidElement(t.name);
}

// The tags of the first `column` characters of a line.
QList<TagToken> tagsBefore(const SourceLines &lines, int line, int column)
{
    QList<TagToken> tags;
    // Scanning only the prefix, from the line's start state, leaves out tags after the caret; a
    // tag cut at the column gets a length up to the column.
    scanTags(QStringView(lines.text(line)).left(column), lines.stateBefore(line), tags);
    return tags;
}

HtmlContext contextAt(const SourceLines &lines, int line, int column)
{
    QList<HtmlSpan> spans;
    // The state after the prefix tells where a character at the column would fall: in text, a
    // comment, a tag, a quoted value and so on.
    return htmlContext(scanHtmlLine(QStringView(lines.text(line)).left(column), lines.stateBefore(line), spans));
}

// Moves to the line above and scans its tags; false at the top of the page.
bool scanLineAbove(const SourceLines &lines, int &current, qsizetype &scanned, QList<TagToken> &tags)
{
    // Each line above is scanned from its own stored state, because going upward the state a line
    // ends in cannot feed the line above it.
    if (--current < 0)
        return false;
    tags.clear();
    const QString text = lines.text(current);
    scanned += text.size();
    scanTags(text, lines.stateBefore(current), tags);
    return true;
}

// The innermost element left open by the tags above (line, column): end tags met
// going up wait for their start tags; a start tag nobody waits for is the answer,
// one inside an element closed further down (a <li> before </ul>) was closed with it.
QString innermostOpenElement(const SourceLines &lines, int line, int column)
{
    QStringList waiting;
    QList<TagToken> tags = tagsBefore(lines, line, column);
    qsizetype scanned = 0;
    // The first pass uses the tags before the column, each later pass the whole line above. Tags
    // are walked from last to first. An end tag pushes its name. A start tag with nothing waiting
    // is the answer. One that matches a waiting name pops it. Example "<ul><li>a</ul>" before the
    // caret: </ul> waits, <li> matches nothing and is passed over, <ul> pops ul, and the search
    // goes on above.
    for (int current = line; current >= 0 && current > line - kReachLines && scanned < kReachCharacters;) {
        for (auto it = tags.crbegin(); it != tags.crend(); ++it) {
            if (it->closing) {
                waiting.append(it->name);
                continue;
            }
            if (!opensElement(*it))
                continue;
            if (waiting.isEmpty())
                return it->name;
            // Searches from the newest waiting name; resize drops the match together with every
            // name pushed after it.
            for (qsizetype i = waiting.size() - 1; i >= 0; --i) {
                if (sameName(waiting[i], it->name)) {
                    waiting.resize(i);
                    break;
                }
            }
        }
        if (!scanLineAbove(lines, current, scanned, tags))
            break;
    }
    // Running out of lines or reach gives an empty name, so no completion is offered.
    return {};
}

TagPlace placeOf(int line, const TagToken &t)
{
    return {line, t.start, t.length};
}

TagPlace partnerBelow(const SourceLines &lines, int line, const QList<TagToken> &lineTags, int index,
                      int stateAfterLine)
{
    const QString name = lineTags[index].name;
    int depth = 0;
    // On its own line only the tags after the chosen one count. A same-name start tag deepens, and
    // a same-name end tag at depth 0 is the partner. A self-closed tag does neither.
    QList<TagToken> tags = lineTags.mid(index + 1);
    int state = stateAfterLine;
    qsizetype scanned = 0;
    for (int current = line; current < lines.count() && current < line + kReachLines && scanned < kReachCharacters;) {
        for (const TagToken &t : std::as_const(tags)) {
            if (!sameName(t.name, name))
                continue;
            if (t.closing) {
                if (depth == 0)
                    return placeOf(current, t);
                --depth;
            } else if (!t.selfClosing) {
                ++depth;
            }
        }
        if (++current >= lines.count())
            break;
        tags.clear();
        const QString text = lines.text(current);
        scanned += text.size();
        // Lines below carry the state on from the line above instead of asking stateBefore, since
        // lines the colouring has not reached report plain text.
        state = scanTags(text, state, tags);
    }
    return {};
}

TagPlace partnerAbove(const SourceLines &lines, int line, const QList<TagToken> &lineTags, int index)
{
    const QString name = lineTags[index].name;
    int depth = 0;
    // Mirrors partnerBelow going up: a same-name end tag deepens, and a same-name start tag that
    // is not self-closed is the partner at depth 0.
    QList<TagToken> tags = lineTags.first(index);
    qsizetype scanned = 0;
    for (int current = line; current >= 0 && current > line - kReachLines && scanned < kReachCharacters;) {
        for (auto it = tags.crbegin(); it != tags.crend(); ++it) {
            if (!sameName(it->name, name))
                continue;
            if (it->closing) {
                ++depth;
            } else if (!it->selfClosing) {
                if (depth == 0)
                    return placeOf(current, *it);
                --depth;
            }
        }
        if (!scanLineAbove(lines, current, scanned, tags))
            break;
    }
    return {};
}

} // namespace

// A Tag span beginning with '<' opens a token named by the rest of the span after "<" or "</". A
// "/" span sets the self-closing mark, and any non-Tag span clears it. A ">" completes the open
// token, its length running through that '>'. Example: spans "<br", "/", ">" at 0, 3 and 4 give a
// token at 0 of length 5, self-closing and complete.
int scanTags(QStringView line, int stateIn, QList<TagToken> &out)
{
    QList<HtmlSpan> spans;
    const int stateOut = scanHtmlLine(line, stateIn, spans);
    bool open = false;
    bool slashLast = false;
    for (const HtmlSpan &span : std::as_const(spans)) {
        if (span.part != HtmlPart::Tag) {
            slashLast = false;
            continue;
        }
        const QStringView s = line.mid(span.start, span.length);
        if (s.startsWith(u'<')) {
            TagToken t;
            t.start = span.start;
            t.length = span.length;
            t.closing = s.startsWith(u"</");
            t.name = s.mid(t.closing ? 2 : 1).toString();
            out.append(t);
            open = true;
            slashLast = false;
        } else if (s == u"/") {
            slashLast = true;
        } else if (s == u">") {
            // A '>' with no token open on this line, one ending a tag begun on an earlier line,
            // only clears the flags.
            if (open) {
                TagToken &t = out.last();
                t.length = span.start + 1 - t.start;
                t.selfClosing = slashLast;
                t.complete = true;
            }
            open = false;
            slashLast = false;
        }
    }
    // A tag still open at the line end reaches to the end of the line and stays incomplete.
    if (open)
        out.last().length = int(line.size()) - out.last().start;
    return stateOut;
}

bool isVoidElement(QStringView name)
{
    // A linear, case-insensitive lookup, so "BR" and "Img" count as void.
    static const char *const names[] = {"area",  "base", "basefont", "br",     "col",     "embed",
                                        "frame", "hr",   "img",      "input",  "isindex", "keygen",
                                        "link",  "meta", "param",    "source", "track",   "wbr"};
    for (const char *n : names) {
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// m_states[i] is the state line i starts in: each state is stored before its line is scanned, the
// first being kHtmlLineStart. Lines are split at '\n' only, so a '\r' stays at the end of a line's
// text.
TextLines::TextLines(const QString &text) : m_lines(text.split(QLatin1Char('\n')))
{
    QList<HtmlSpan> spans;
    int state = kHtmlLineStart;
    for (const QString &line : std::as_const(m_lines)) {
        m_states.append(state);
        spans.clear();
        state = scanHtmlLine(line, state, spans);
    }
}

int DocumentLines::count() const
{
    return m_document->blockCount();
}

QString DocumentLines::text(int line) const
{
    return m_document->findBlockByNumber(line).text();
}

int DocumentLines::stateBefore(int line) const
{
    // The state comes from the colouring stored with the block, so it is only as current as the
    // colouring.
    return htmlStateBefore(m_document->findBlockByNumber(line));
}

QString endTagForTypedBracket(const SourceLines &lines, int line, int column)
{
    const QString text = lines.text(line);
    // Needs the caret just after a '>' that lies within the line.
    if (column <= 0 || column > text.size() || text[column - 1] != u'>')
        return {};
    const QList<TagToken> tags = tagsBefore(lines, line, column);
    if (tags.isEmpty())
        return {};
    const TagToken &t = tags.last();
    // The last tag before the caret must be a complete start tag whose own '>' is the one at the
    // caret; a '>' that the scanner does not give as a Tag span ends no token and adds nothing.
    if (!t.complete || t.start + t.length != column || !opensElement(t))
        return {};
    // Example: "<div class=a>" typed with the caret after it gives "</div>", unless "</div>" in
    // any case already follows the caret.
    const QString endTag = QStringLiteral("</") + t.name + QLatin1Char('>');
    if (QStringView(text).mid(column).startsWith(endTag, Qt::CaseInsensitive))
        return {};
    return endTag;
}

QString endTagCompletion(const SourceLines &lines, int line, int column)
{
    const QString text = lines.text(line);
    if (column < 2 || column > text.size() || QStringView(text).mid(column - 2, 2) != u"</")
        return {};
    // The context is taken just before the '<', so the "</" itself does not change it; only plain
    // text qualifies.
    if (contextAt(lines, line, column - 2) != HtmlContext::Text)
        return {};
    const QString name = innermostOpenElement(lines, line, column - 2);
    return name.isEmpty() ? QString() : name + QLatin1Char('>');
}

TagPair matchingTag(const SourceLines &lines, int line, int column)
{
    if (line < 0 || line >= lines.count())
        return {};
    QList<TagToken> tags;
    const int stateAfter = scanTags(lines.text(line), lines.stateBefore(line), tags);
    for (int i = 0; i < tags.size(); ++i) {
        const TagToken &t = tags[i];
        // A caret anywhere from the '<' through just past the tag's last character touches it;
        // both ends are included.
        if (column < t.start || column > t.start + t.length)
            continue;
        // Self-closed and void start tags have no partner, so no pair is shown.
        if (t.selfClosing || (!t.closing && isVoidElement(t.name)))
            return {};
        const TagPlace partner =
            t.closing ? partnerAbove(lines, line, tags, i) : partnerBelow(lines, line, tags, i, stateAfter);
        if (!partner.isValid())
            return {};
        return {placeOf(line, t), partner};
    }
    return {};
}

} // namespace quillon
