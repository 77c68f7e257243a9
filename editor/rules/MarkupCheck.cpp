/*
 * Turns a parsed page (a PageMap with nodes, attributes, parser faults and limits) and its source
 * text into MarkupProblems with Russian messages, and checks that the files the page refers to
 * exist in the site folder. Checker walks the nodes once, reporting the structure the parser
 * repaired, attribute problems, duplicate ids and charset mismatches; each report claims a range
 * of text. Then the parser's own faults are mapped to kinds and reported only where no claim
 * covers them, so one mistake is told once. checkMarkup joins these with fileProblems and sorts
 * them, and problemNear steps through the sorted starts from the caret.
 */
#include "MarkupCheck.h"

#include "HtmlTags.h"
#include "TextFile.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>

namespace quillon {

namespace {

// The message with every name put in at once: a name from the page that holds
// "%2" is shown as it is written, not filled in with the next name.
QString withNames(const QString &message, const QStringList &names)
{
    // arg with several names fills every placeholder in one pass: a first name "a%2b" stays as
    // written instead of taking the second name. Beyond three names only the first three are used.
    switch (names.size()) {
    case 0: return message;
    case 1: return message.arg(names[0]);
    case 2: return message.arg(names[0], names[1]);
    default: return message.arg(names[0], names[1], names[2]);
    }
}

// The parser's codes for its faults, in its own order.
enum ParserFault {
    // The enumerators take the values 0, 1, 2 and on in the order written and must match the
    // parser's fault codes; inserting or moving one shifts every later code.
    Utf8Invalid,
    Utf8Truncated,
    Utf8Null,
    NumericNoDigits,
    NumericNoSemicolon,
    NumericInvalid,
    NamedNoSemicolon,
    NamedInvalid,
    TagStartsWithQuestion,
    TagEof,
    TagInvalid,
    CloseTagEmpty,
    CloseTagEof,
    CloseTagInvalid,
    ScriptEof,
    AttrNameEof,
    AttrNameInvalid,
    AttrDoubleQuoteEof,
    AttrSingleQuoteEof,
    AttrUnquotedEof,
    AttrUnquotedRightBracket,
    AttrUnquotedEquals,
    AttrAfterEof,
    AttrAfterInvalid,
    DuplicateAttr,
    SolidusEof,
    SolidusInvalid,
    DashesOrDoctype,
    CommentEof,
    CommentInvalid,
    CommentBangAfterDoubleDash,
    CommentDashAfterDoubleDash,
    CommentSpaceAfterDoubleDash,
    CommentEndBangEof,
    DoctypeEof,
    DoctypeInvalid,
    DoctypeSpace,
    DoctypeRightBracket,
    DoctypeSpaceOrRightBracket,
    DoctypeEnd,
    TreeFault,
    UnacknowledgedSelfClosing,
};

using Kind = MarkupProblem::Kind;

Kind kindOfTokenFault(int fault)
{
    switch (fault) {
    case Utf8Invalid:
    case Utf8Truncated:
    case Utf8Null: return Kind::BadCharacter;
    case NumericNoDigits:
    case NumericNoSemicolon:
    case NumericInvalid:
    case NamedNoSemicolon:
    case NamedInvalid: return Kind::CharacterReference;
    case TagInvalid: return Kind::LessThanAsText;
    case TagStartsWithQuestion:
    case CloseTagEmpty:
    case CloseTagInvalid:
    case DashesOrDoctype: return Kind::BadTag;
    case TagEof:
    case CloseTagEof:
    case ScriptEof:
    case AttrNameEof:
    case AttrDoubleQuoteEof:
    case AttrSingleQuoteEof:
    case AttrUnquotedEof:
    case AttrAfterEof:
    case SolidusEof:
    case CommentEof:
    case CommentEndBangEof:
    case DoctypeEof: return Kind::UnfinishedAtEnd;
    case AttrNameInvalid:
    case AttrUnquotedRightBracket:
    case AttrUnquotedEquals: return Kind::AttributeQuote;
    case AttrAfterInvalid:
    case SolidusInvalid: return Kind::AttributeSpace;
    case DuplicateAttr: return Kind::DuplicateAttribute;
    case CommentInvalid:
    case CommentBangAfterDoubleDash:
    case CommentDashAfterDoubleDash:
    case CommentSpaceAfterDoubleDash: return Kind::BadComment;
    case DoctypeInvalid:
    case DoctypeSpace:
    case DoctypeRightBracket:
    case DoctypeSpaceOrRightBracket:
    case DoctypeEnd: return Kind::Doctype;
    case UnacknowledgedSelfClosing: return Kind::SelfClosing;
    // TreeFault and any code not listed become Rearranged; parserFaults refines those from the
    // token found at the fault's place.
    default: return Kind::Rearranged;
    }
}

// Elements whose end tag may be left out: the browser closes them by the rules.
bool endTagOptional(const QString &name)
{
    static const QSet<QString> names = {
        QStringLiteral("html"),   QStringLiteral("head"),     QStringLiteral("body"),    QStringLiteral("p"),
        QStringLiteral("li"),     QStringLiteral("dt"),       QStringLiteral("dd"),      QStringLiteral("rt"),
        QStringLiteral("rp"),     QStringLiteral("rb"),       QStringLiteral("rtc"),     QStringLiteral("optgroup"),
        QStringLiteral("option"), QStringLiteral("colgroup"), QStringLiteral("caption"), QStringLiteral("thead"),
        QStringLiteral("tbody"),  QStringLiteral("tfoot"),    QStringLiteral("tr"),      QStringLiteral("td"),
        QStringLiteral("th"),     QStringLiteral("image"),    QStringLiteral("isindex")};
    // Void elements never have an end tag, so they count as optional too.
    return names.contains(name) || isVoidElement(name);
}

// Attributes that mean something without a value: a word after an unquoted value is one of them on purpose.
bool isBooleanAttribute(const QString &name)
{
    static const QSet<QString> names = {QStringLiteral("checked"),         QStringLiteral("disabled"),
                                        QStringLiteral("selected"),        QStringLiteral("readonly"),
                                        QStringLiteral("multiple"),        QStringLiteral("hidden"),
                                        QStringLiteral("required"),        QStringLiteral("autofocus"),
                                        QStringLiteral("async"),           QStringLiteral("defer"),
                                        QStringLiteral("nowrap"),          QStringLiteral("noshade"),
                                        QStringLiteral("ismap"),           QStringLiteral("controls"),
                                        QStringLiteral("autoplay"),        QStringLiteral("loop"),
                                        QStringLiteral("muted"),           QStringLiteral("novalidate"),
                                        QStringLiteral("formnovalidate"),  QStringLiteral("open"),
                                        QStringLiteral("reversed"),        QStringLiteral("default"),
                                        QStringLiteral("compact"),         QStringLiteral("itemscope"),
                                        QStringLiteral("allowfullscreen"), QStringLiteral("playsinline"),
                                        QStringLiteral("inert"),           QStringLiteral("nomodule"),
                                        QStringLiteral("download"),        QStringLiteral("noresize"),
                                        QStringLiteral("declare"),         QStringLiteral("nohref"),
                                        QStringLiteral("truespeed")};
    return names.contains(name);
}

bool isSpace(QChar c)
{
    // Only these five characters, the spaces HTML itself knows, count; other Unicode spaces are
    // part of a word here.
    return c == QLatin1Char(' ') || c == QLatin1Char('\n') || c == QLatin1Char('\t') || c == QLatin1Char('\r')
           || c == QLatin1Char('\f');
}

// Where the token at position ends: a tag at its '>', anything else at the end of its word.
qsizetype tokenEnd(const QString &text, qsizetype position)
{
    // No range from here is longer than 200 characters, so a tag that never closes still gives a
    // bounded range.
    constexpr qsizetype kLongest = 200;
    const qsizetype limit = std::min(text.size(), position + kLongest);
    qsizetype i = position;
    if (i < limit && text[i] == QLatin1Char('<')) {
        while (i < limit && text[i] != QLatin1Char('>'))
            ++i;
        // Example: "<p class=x>" at 0 ends at 11, just past '>'; with no '>' within reach the end
        // is the limit.
        return i < limit ? i + 1 : i;
    }
    while (i < limit && !isSpace(text[i]) && text[i] != QLatin1Char('<') && text[i] != QLatin1Char('>'))
        ++i;
    // A word ends before whitespace, '<' or '>'; when the position already sits on one, the end is
    // position + 1, so the range is empty only at the text's end. "abc def" gives 3 from 0 and 4
    // from 3.
    return std::max(i, std::min(text.size(), position + 1));
}

// The tag name at position when a tag starts there ("<div" or "</div"), lower case.
QString tagNameAt(const QString &text, qsizetype position, bool endTag)
{
    qsizetype i = position + (endTag ? 2 : 1);
    if (position < 0 || text.mid(position, endTag ? 2 : 1) != (endTag ? QLatin1String("</") : QLatin1String("<")))
        return {};
    const qsizetype first = i;
    while (i < text.size() && (text[i].isLetterOrNumber() || text[i] == QLatin1Char('-')))
        ++i;
    // The name must start with a letter and runs over letters, digits and '-': "</Div >" at 0
    // gives "div", while "< div" or "<3" give empty.
    return i > first && text[first].isLetter() ? text.mid(first, i - first).toLower() : QString();
}

// Line numbers of positions in a text; the lines are found once, when first asked
// for, so that a page with thousands of duplicates goes over its text once.
class LineNumbers {
public:
    explicit LineNumbers(const QString &text) : m_text(text) {}
    qsizetype lineOf(qsizetype position)
    {
        if (m_starts.empty()) {
            m_starts.push_back(0);
            for (qsizetype at = m_text.indexOf(QLatin1Char('\n')); at >= 0;
                 at = m_text.indexOf(QLatin1Char('\n'), at + 1))
                m_starts.push_back(at + 1);
        }
        return std::upper_bound(m_starts.begin(), m_starts.end(), position) - m_starts.begin();
    }

private:
    // Held by reference: the text must outlive this object, as the Checker's m_text does.
    const QString &m_text;
    std::vector<qsizetype> m_starts;
};

// Whether a check at its node-th node should end: asked once every few
// thousand nodes, not for each.
bool timeToStop(int node, const StopCheck &stop)
{
    // Only node indices that are multiples of 4096, node 0 included, call stop; an empty StopCheck
    // never stops the check.
    return node % 4096 == 0 && stop && stop();
}

class Checker {
public:
    Checker(const QString &text, const PageMap &map) : m_text(text), m_lines(text), m_map(map), m_nodes(map.nodes())
    {
        m_previous.assign(m_nodes.size(), -1);
        std::vector<int> lastChild(m_nodes.size(), -1);
        // Node 0 is the root and is skipped. Nodes come in order, so lastChild of a parent is its
        // child met last, which becomes the previous sibling of the next child; each parent index
        // must be valid.
        for (size_t i = 1; i < m_nodes.size(); ++i) {
            const int parent = m_nodes[i].parent;
            m_previous[i] = lastChild[size_t(parent)];
            lastChild[size_t(parent)] = int(i);
        }
        // Siblings come in reverse order when the nodes are taken from the last.
        m_tableAfter.assign(m_nodes.size(), -1);
        std::vector<int> nextTable(m_nodes.size(), -1);
        for (size_t i = m_nodes.size(); i-- > 1;) {
            const int parent = m_nodes[i].parent;
            // Going backward, nextTable of a parent holds the nearest table among the later
            // siblings seen so far; a table gets the entry before it sets its own, so it points
            // past itself.
            m_tableAfter[i] = nextTable[size_t(parent)];
            if (m_nodes[i].kind == PageNode::Element && m_nodes[i].name == QLatin1String("table"))
                nextTable[size_t(parent)] = int(i);
        }
    }

    QList<MarkupProblem> run(const QByteArray &encoding, const StopCheck &stop)
    {
        const ParseLimit &limit = m_map.limitPassed();
        // A page that passed a parse limit gets that one problem only, returned without the
        // parser's faults; nothing else of its structure is checked.
        if (limit.kind != ParseLimit::None) {
            const bool nesting = limit.kind == ParseLimit::Nesting;
            add(nesting ? Kind::TooDeep : Kind::TooManyAttributes, limit.at, tokenEnd(m_text, limit.at),
                {QString::number(nesting ? kDeepestNesting : kMostAttributes)});
            return m_found;
        }
        for (int i = 0; i < int(m_nodes.size()); ++i) {
            // A stop request returns what was found so far, unsorted.
            if (timeToStop(i, stop))
                return m_found;
            const PageNode &n = m_nodes[size_t(i)];
            // Called for every node, text included, since text can be moved out of a table too.
            movedOutOfTable(i);
            if (n.kind != PageNode::Element)
                continue;
            // An element made from an end tag alone gets only fromEndTag; an element started but
            // not properly ended counts as unclosed, unless it was reopened, sits in foreign
            // content or may lose its end tag by the rules.
            if (n.repairs & PageNode::FromEndTag)
                fromEndTag(i);
            else if (n.hasStartTag && (!n.hasEndTag || (n.repairs & PageNode::NoEndTag))
                     && !(n.repairs & (PageNode::Reopened | PageNode::Foreign)) && !endTagOptional(n.name))
                unclosed(i);
            if (n.hasStartTag)
                startTag(i, encoding);
        }
        // Parser faults come last because they are filtered by every claim the checks above made.
        parserFaults();
        std::sort(m_found.begin(), m_found.end());
        return m_found;
    }

private:
    void add(Kind kind, qsizetype start, qsizetype end, const QStringList &names = {}, int element = -1)
    {
        MarkupProblem p;
        p.kind = kind;
        // Ranges stay inside the text and get at least one character where there is room: start 5,
        // end 5 becomes 5 to 6, while a start at the text's end gives an empty range there. Every
        // added range is claimed.
        p.start = std::clamp<qsizetype>(start, 0, m_text.size());
        p.end = std::clamp<qsizetype>(std::max(end, start + 1), p.start, m_text.size());
        p.message = withNames(problemText(kind), names);
        if (element >= 0) {
            p.element = m_map.pathOf(element);
            p.hasElement = true;
        }
        m_found.append(p);
        claim(p.start, p.end);
    }

    // A parser fault inside a claimed range is the one a problem already tells about.
    void claim(qsizetype from, qsizetype to) { m_claimed.push_back({from, std::max(to, from + 1)}); }

    bool claimedSorted(qsizetype position) const
    {
        // m_claimedSorted holds merged ranges sorted by start.
        auto it = std::upper_bound(m_claimedSorted.begin(), m_claimedSorted.end(), position,
                                   [](qsizetype p, const std::pair<qsizetype, qsizetype> &r) { return p < r.first; });
        // upper_bound finds the first merged range starting after the position; the one before it
        // is the last starting at or before it. With {2,10} and {12,13}, positions 8 and 12 are
        // claimed, 10 and 11 are not.
        return it != m_claimedSorted.begin() && position < std::prev(it)->second;
    }

    // contentStart past start marks where the start tag ends; otherwise the element's end stands
    // in for it.
    qsizetype startTagEnd(const PageNode &n) const { return n.contentStart > n.start ? n.contentStart : n.end; }

    // The parser puts what stands inside a table outside its cells just before the table.
    void movedOutOfTable(int i)
    {
        const PageNode &n = m_nodes[size_t(i)];
        const int table = m_tableAfter[size_t(i)];
        // The node must start inside the source of the nearest later table, past its start tag:
        // the parser moved it out from there.
        if (table < 0 || n.start < m_nodes[size_t(table)].contentStart || n.start >= m_nodes[size_t(table)].end)
            return;
        if (n.kind == PageNode::Text) {
            // Whitespace-only text is not reported. Text is reported against the table, an element
            // against itself, with only its start tag marked.
            if (!m_text.mid(n.start, n.end - n.start).trimmed().isEmpty())
                add(Kind::TextOutOfTable, n.start, n.end, {}, table);
        } else if (n.kind == PageNode::Element) {
            add(Kind::ElementOutOfTable, n.start, startTagEnd(n), {n.name}, i);
            // The whole moved element is claimed, so parser faults inside it are not told again.
            claim(n.start, n.end);
        }
    }

    void fromEndTag(int i)
    {
        const PageNode &n = m_nodes[size_t(i)];
        // Only a "p" made from an end tag is reported, as an empty paragraph at the stray "</p>",
        // or at the node's start when it has none.
        if (n.name != QLatin1String("p"))
            return;
        const qsizetype at = n.hasEndTag ? n.contentEnd : n.start;
        add(Kind::EmptyParagraph, at, tokenEnd(m_text, at), {}, i);
        // The paragraph the user meant to close: the last one open before it,
        // ended by the first element after it.
        constexpr int kFarthest = 1000;
        int closer = -1;
        int j = m_previous[size_t(i)];
        // Walks previous siblings, at most 1000. Non-elements are passed over, closer keeps the
        // element nearest after the paragraph, and the walk stops at the paragraph. Siblings p,
        // div and this node give closer div and j the p, and the report marks div's start tag.
        for (int steps = 0; j >= 0 && steps < kFarthest; ++steps, j = m_previous[size_t(j)]) {
            const PageNode &s = m_nodes[size_t(j)];
            if (s.kind != PageNode::Element)
                continue;
            if (s.name == QLatin1String("p"))
                break;
            closer = j;
        }
        // With no paragraph within reach, or no element between it and this node, only the
        // empty-paragraph report stands.
        if (j < 0 || closer < 0)
            return;
        const PageNode &paragraph = m_nodes[size_t(j)];
        // Only a paragraph with a start tag and no end tag was closed by that element.
        if (!paragraph.hasStartTag || paragraph.hasEndTag)
            return;
        const PageNode &block = m_nodes[size_t(closer)];
        add(Kind::ParagraphClosed, block.start, startTagEnd(block), {block.name}, j);
    }

    void unclosed(int i)
    {
        const PageNode &n = m_nodes[size_t(i)];
        // An element closed by an outer end tag counts that tag as its own.
        qsizetype at = n.hasEndTag ? n.contentEnd : n.end;
        // Whitespace is skipped to find the tag the element ends before; that tag's first
        // character is claimed, so the parser's fault there is not reported on top.
        while (at < m_text.size() && isSpace(m_text[at]))
            ++at;
        QString where;
        // The place is worded in Russian: at the page end, before the end or start tag found
        // there, or a general phrase that claims nothing.
        if (at >= m_text.size()) {
            where = QStringLiteral("в конце страницы");
            claim(m_text.size(), m_text.size() + 1);
        } else if (const QString end = tagNameAt(m_text, at, true); !end.isEmpty()) {
            where = QStringLiteral("перед </%1>").arg(end);
            claim(at, at + 1);
        } else if (const QString start = tagNameAt(m_text, at, false); !start.isEmpty()) {
            where = QStringLiteral("перед <%1>").arg(start);
            claim(at, at + 1);
        } else {
            where = QStringLiteral("раньше, чем нужно");
        }
        // Reported on the start tag, with the element's name as %1 and the place as %2.
        add(Kind::Unclosed, n.start, startTagEnd(n), {n.name, where}, i);
    }

    void startTag(int i, const QByteArray &encoding)
    {
        const PageNode &n = m_nodes[size_t(i)];
        const QList<PageAttribute> attributes = m_map.attributes(i);
        bool hasAlt = false;
        // Each attribute feeds one check at most, in this order: alt, a non-empty id, then for
        // meta any other attribute as a charset.
        for (int a = 0; a < attributes.size(); ++a) {
            const PageAttribute &attribute = attributes[a];
            if (attribute.name == QLatin1String("alt"))
                hasAlt = true;
            else if (attribute.name == QLatin1String("id") && !attribute.value.isEmpty())
                id(attribute, i);
            else if (n.name == QLatin1String("meta"))
                charset(attribute, encoding);
            // A word after an unquoted value: the value was cut at a space.
            if (a + 1 < attributes.size() && attribute.hasValue && !attribute.quoted && !attributes[a + 1].hasValue
                && !isBooleanAttribute(attributes[a + 1].name)) {
                // Example: title=Hello world page gives three attributes, the last two without
                // values; the range runs from title through page, and the message names title,
                // Hello and world.
                qsizetype end = attributes[a + 1].end;
                for (int b = a + 2; b < attributes.size() && !attributes[b].hasValue; ++b)
                    end = attributes[b].end;
                add(Kind::UnquotedSplit, attribute.start, end,
                    {attribute.name, attribute.value, attributes[a + 1].name}, i);
            }
        }
        // Presence alone counts: an alt with an empty value satisfies this.
        if (n.name == QLatin1String("img") && !hasAlt)
            add(Kind::MissingAlt, n.start, startTagEnd(n), {}, i);
    }

    void id(const PageAttribute &attribute, int i)
    {
        // The first element with an id keeps its position; each later one is reported with the
        // line of the first, counted from 1.
        const auto first = m_ids.constFind(attribute.value);
        if (first == m_ids.constEnd()) {
            m_ids.insert(attribute.value, attribute.start);
            return;
        }
        add(Kind::DuplicateId, attribute.start, attribute.end,
            {attribute.value, QString::number(m_lines.lineOf(*first))}, i);
    }

    void charset(const PageAttribute &attribute, const QByteArray &encoding)
    {
        QString declared;
        // charset is taken whole after trimming; content needs "charset=", so "text/html;
        // charset=windows-1251" gives "windows-1251". Other attributes declare nothing.
        if (attribute.name == QLatin1String("charset")) {
            declared = attribute.value.trimmed();
        } else if (attribute.name == QLatin1String("content")) {
            static const QRegularExpression named(QStringLiteral("charset\\s*=\\s*[\"']?\\s*([^\"';\\s]+)"),
                                                  QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch match = named.match(attribute.value);
            if (!match.hasMatch())
                return;
            declared = match.captured(1);
        } else {
            return;
        }
        // Nothing is reported when either name is empty or sameEncoding takes them for one
        // encoding. The report carries no element.
        if (declared.isEmpty() || encoding.isEmpty() || sameEncoding(declared.toLatin1(), encoding))
            return;
        add(Kind::CharsetMismatch, attribute.start, attribute.end, {declared, QString::fromLatin1(encoding)});
    }

    void parserFaults()
    {
        // Claims are sorted and merged so claimedSorted can binary-search: overlapping or touching
        // ranges join, so {2,5}, {4,9}, {9,10} and {12,13} become {2,10} and {12,13}.
        std::sort(m_claimed.begin(), m_claimed.end());
        for (const auto &range : m_claimed) {
            if (!m_claimedSorted.empty() && range.first <= m_claimedSorted.back().second)
                m_claimedSorted.back().second = std::max(m_claimedSorted.back().second, range.second);
            else
                m_claimedSorted.push_back(range);
        }
        // Positions where some element's end tag and start tag begin; a tree fault at a tag
        // outside these sets names a tag no element owns.
        QSet<qsizetype> endTags;
        QSet<qsizetype> startTags;
        for (const PageNode &n : m_nodes) {
            if (n.kind != PageNode::Element)
                continue;
            if (n.hasEndTag)
                endTags.insert(n.contentEnd);
            if (n.hasStartTag)
                startTags.insert(n.start);
        }
        qsizetype lastPosition = -1;
        int lastKind = -1;
        bool doctypeTold = false;
        // Faults are read in the map's order; lastPosition and lastKind only catch repeats that
        // follow one another.
        for (const MarkupFault &fault : m_map.faults()) {
            if (claimedSorted(fault.position))
                continue;
            const qsizetype at = fault.position;
            Kind kind = kindOfTokenFault(fault.kind);
            QStringList names;
            qsizetype start = at;
            qsizetype end = tokenEnd(m_text, at);
            if (kind == Kind::UnfinishedAtEnd) {
                // A fault at the text's end is moved back to where the unfinished construct opens,
                // so the range marks its opening.
                start = unfinishedStart(fault.kind);
                end = std::max(start + 1, std::min(tokenEnd(m_text, start), m_text.size()));
            } else if (kind == Kind::SelfClosing) {
                // The fault is reported on the whole tag, from the nearest '<' at or before it,
                // with that tag's name.
                const qsizetype open = m_text.lastIndexOf(QLatin1Char('<'), at);
                start = open < 0 ? at : open;
                end = tokenEnd(m_text, start);
                names = {tagNameAt(m_text, start, false)};
            } else if (kind == Kind::Rearranged) {
                treeFault(at, kind, names, end, endTags, startTags, doctypeTold);
            }
            // Only the first doctype problem is told; setting doctypeTold also stops treeFault
            // from turning later faults into doctype ones.
            if (kind == Kind::Doctype) {
                if (doctypeTold)
                    continue;
                doctypeTold = true;
            }
            // A fault told again at the same place adds nothing.
            if (start == lastPosition && int(kind) == lastKind)
                continue;
            lastPosition = start;
            lastKind = int(kind);
            add(kind, start, end, names);
        }
        // A page holding '<' with no doctype still gets one doctype problem at its start when no
        // fault told it.
        if (!m_map.hasDoctype() && !doctypeTold && m_text.contains(QLatin1Char('<')))
            add(Kind::Doctype, 0, tokenEnd(m_text, 0));
    }

    // What a fault of the tree's building is about, from the token at its place.
    void treeFault(qsizetype at, Kind &kind, QStringList &names, qsizetype &end, const QSet<qsizetype> &endTags,
                   const QSet<qsizetype> &startTags, bool &doctypeTold) const
    {
        // A tree fault at a doctype token is about the doctype; the caller keeps the range it
        // already has.
        if (m_text.mid(at, 9).compare(QLatin1String("<!doctype"), Qt::CaseInsensitive) == 0) {
            kind = Kind::Doctype;
            return;
        }
        // Without a doctype, the first tree fault is taken as the missing doctype; the caller then
        // sets doctypeTold, so this happens once.
        if (!m_map.hasDoctype() && !doctypeTold) {
            // The first token of a page without a document type.
            kind = Kind::Doctype;
            end = tokenEnd(m_text, at);
            return;
        }
        if (const QString name = tagNameAt(m_text, at, true); !name.isEmpty()) {
            // An end tag that ends some element stays Rearranged; one that ends none is stray.
            if (!endTags.contains(at)) {
                kind = Kind::StrayEndTag;
                names = {name};
            }
            return;
        }
        // A start tag that starts no element is reported as ignored; anything else keeps the
        // general Rearranged.
        if (const QString name = tagNameAt(m_text, at, false); !name.isEmpty() && !startTags.contains(at)) {
            kind = Kind::IgnoredTag;
            names = {name};
        }
    }

    // Where the construct the text ends inside begins.
    qsizetype unfinishedStart(int fault) const
    {
        // Comments and script text are found by their openings, any other unfinished construct by
        // its last '<'. The search runs backward from the end and ignores case; with none found it
        // falls back to the last character, or 0 in an empty text.
        QString opening = QStringLiteral("<");
        if (fault == CommentEof || fault == CommentEndBangEof)
            opening = QStringLiteral("<!--");
        else if (fault == ScriptEof)
            opening = QStringLiteral("<script");
        const qsizetype found = m_text.lastIndexOf(opening, -1, Qt::CaseInsensitive);
        return found < 0 ? std::max<qsizetype>(m_text.size() - 1, 0) : found;
    }

    const QString &m_text;
    LineNumbers m_lines;
    const PageMap &m_map;
    const std::vector<PageNode> &m_nodes;
    // The sibling before each node, -1 for a first child; the first table among the siblings after it.
    std::vector<int> m_previous;
    std::vector<int> m_tableAfter;
    QHash<QString, qsizetype> m_ids;
    std::vector<std::pair<qsizetype, qsizetype>> m_claimed;
    std::vector<std::pair<qsizetype, qsizetype>> m_claimedSorted;
    QList<MarkupProblem> m_found;
};

// The attribute of an element that names a file the page uses.
QString fileAttribute(const QString &element)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("a"), QStringLiteral("href")},           {QStringLiteral("area"), QStringLiteral("href")},
        {QStringLiteral("link"), QStringLiteral("href")},        {QStringLiteral("img"), QStringLiteral("src")},
        {QStringLiteral("script"), QStringLiteral("src")},       {QStringLiteral("iframe"), QStringLiteral("src")},
        {QStringLiteral("frame"), QStringLiteral("src")},        {QStringLiteral("embed"), QStringLiteral("src")},
        {QStringLiteral("source"), QStringLiteral("src")},       {QStringLiteral("audio"), QStringLiteral("src")},
        {QStringLiteral("video"), QStringLiteral("src")},        {QStringLiteral("track"), QStringLiteral("src")},
        {QStringLiteral("input"), QStringLiteral("src")},        {QStringLiteral("body"), QStringLiteral("background")},
        {QStringLiteral("table"), QStringLiteral("background")}, {QStringLiteral("td"), QStringLiteral("background")},
        {QStringLiteral("th"), QStringLiteral("background")}};
    // Elements not listed give an empty name and are not checked.
    return names.value(element);
}

// The path inside the site a reference names, or empty when it is not a local
// file beside the page (an address with a scheme, a fragment, a root path).
QString localReference(const QString &value)
{
    // A scheme is a letter followed by letters, digits, '+', '.' or '-', then ':'; "mailto:"
    // matches and so does "C:".
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    QString path = value.trimmed();
    if (path.isEmpty() || path.startsWith(QLatin1Char('#')) || path.startsWith(QLatin1Char('/'))
        || path.startsWith(QLatin1Char('\\')) || scheme.match(path).hasMatch())
        return {};
    // The query or fragment is cut before decoding, so an escaped "%23" stays in the path:
    // "img/a%20b.png?v=2" gives "img/a b.png".
    const qsizetype cut = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0)
        path.truncate(cut);
    // Tolerant: a '%' that starts no escape ("100%.png") stays a '%', as a browser reads it.
    QUrl address;
    address.setPath(path, QUrl::TolerantMode);
    // Backslashes become '/' only after decoding, so escaped ones are turned too.
    return address.path(QUrl::FullyDecoded).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// Finds files by their names as written, remembering each folder it lists.
class SiteFiles {
public:
    explicit SiteFiles(const QString &folder) : m_folder(QDir::cleanPath(folder)) {}

    enum Found {
        Exact,
        OtherCase,
        Missing
    };

    // Whether path (relative to the folder) is there; actual gets its name on disk.
    Found find(const QString &path, QString &actual)
    {
        // cleanPath folds "." and ".."; a path climbing out of the folder is looked up whole from
        // the root instead.
        const QString full = QDir::cleanPath(m_folder + QLatin1Char('/') + path);
        QString dir = m_folder;
        QString rest = full;
        if (full.startsWith(m_folder + QLatin1Char('/')))
            rest = full.mid(m_folder.size() + 1);
        else
            dir = QStringLiteral("/");
        Found found = Exact;
        QStringList written;
        // Each part must be in its folder's listing as written. Otherwise a name equal under case
        // folding is taken, the result becomes OtherCase, and the walk goes on in that folder. No
        // match at all gives Missing. "Img/logo.png" against img/logo.png gives OtherCase with
        // actual "img/logo.png".
        for (const QString &part : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            const Listing &listing = list(dir);
            QString name = part;
            if (!listing.exact.contains(part)) {
                name = listing.folded.value(part.toCaseFolded());
                if (name.isEmpty())
                    return Missing;
                found = OtherCase;
            }
            written.append(name);
            dir = dir == QLatin1String("/") ? QLatin1Char('/') + name : dir + QLatin1Char('/') + name;
        }
        actual = written.join(QLatin1Char('/'));
        return found;
    }

private:
    struct Listing {
        QSet<QString> exact;
        QHash<QString, QString> folded;
    };

    const Listing &list(const QString &dir)
    {
        // Each folder is listed once per SiteFiles, hidden and system entries included, so many
        // references into one folder read it once.
        auto it = m_listings.find(dir);
        if (it != m_listings.end())
            return *it;
        Listing listing;
        const QStringList names =
            QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &name : names) {
            listing.exact.insert(name);
            // Among names that differ only in case, the one listed last holds the folded entry.
            listing.folded.insert(name.toCaseFolded(), name);
        }
        return *m_listings.insert(dir, listing);
    }

    QString m_folder;
    QHash<QString, Listing> m_listings;
};

} // namespace

QString problemText(MarkupProblem::Kind kind)
{
    // Templates whose %1 and %2 are filled by withNames or arg; KindCount has no text and gives an
    // empty string.
    switch (kind) {
    case Kind::ParagraphClosed:
        return QStringLiteral(
            "Абзац закрыт перед <%1>: блок не может стоять внутри абзаца <p>, браузер закончил абзац здесь.");
    case Kind::EmptyParagraph:
        return QStringLiteral("Лишний </p>: абзац уже закрыт, браузер вставил здесь пустой абзац.");
    case Kind::TextOutOfTable:
        return QStringLiteral("Текст вынесен из таблицы: в <table> текст может стоять только в ячейке <td> или <th>, "
                              "браузер показал его перед таблицей.");
    case Kind::ElementOutOfTable:
        return QStringLiteral("<%1> вынесен из таблицы: в <table> он может стоять только в ячейке <td> или <th>, "
                              "браузер показал его перед таблицей.");
    case Kind::Unclosed: return QStringLiteral("<%1> не закрыт: браузер закрыл его %2.");
    case Kind::StrayEndTag:
        return QStringLiteral("Лишний </%1>: такой элемент здесь не открыт, браузер пропустил этот тег.");
    case Kind::IgnoredTag: return QStringLiteral("Тег <%1> здесь не на своём месте: браузер его пропустил.");
    case Kind::Rearranged:
        return QStringLiteral("Разметка здесь нарушает правила HTML: браузер перестроил элементы по-своему.");
    case Kind::TooDeep:
        return QStringLiteral("Здесь элементы вложены глубже %1 уровней (видимо, теги не закрываются): браузер ставит "
                              "более глубокие рядом, а не внутрь. Остальная разметка такой страницы не проверяется, "
                              "и просмотр не связан с текстом.");
    case Kind::TooManyAttributes:
        return QStringLiteral(
            "У этого тега больше %1 атрибутов: такую страницу редактор не разбирает. Остальная разметка "
            "не проверяется, и просмотр не связан с текстом.");
    case Kind::Doctype:
        return QStringLiteral(
            "Нет объявления <!DOCTYPE html> или оно устарело: браузер покажет страницу в режиме совместимости.");
    case Kind::CharacterReference:
        return QStringLiteral("Ссылка на символ записана неверно: нет «;» в конце или такого символа нет.");
    case Kind::LessThanAsText:
        return QStringLiteral("Знак «<» здесь не начинает тег: браузер покажет его как текст (пишите &lt;).");
    case Kind::BadTag: return QStringLiteral("Тег записан неверно: браузер пропустил его или прочёл как комментарий.");
    case Kind::UnfinishedAtEnd:
        return QStringLiteral(
            "Страница кончается внутри незаконченного тега, комментария или сценария: его конец потерян.");
    case Kind::AttributeQuote:
        return QStringLiteral(
            "Атрибут записан неверно: кавычка, «=» или «<» не на месте, или у атрибута нет значения.");
    case Kind::AttributeSpace: return QStringLiteral("Нет пробела между атрибутами.");
    case Kind::DuplicateAttribute:
        return QStringLiteral("Атрибут повторяется в теге: браузер возьмёт первый, остальные пропустит.");
    case Kind::BadComment:
        return QStringLiteral("Комментарий записан неверно: внутри не должно быть «--», а кончается он на «-->».");
    case Kind::BadCharacter: return QStringLiteral("Недопустимый символ в тексте.");
    case Kind::SelfClosing:
        return QStringLiteral("«/>» у <%1> ничего не значит: элемент остаётся открытым до своего закрывающего тега.");
    case Kind::UnquotedSplit:
        return QStringLiteral(
            "Значение %1=%2 без кавычек оборвалось на пробеле: «%3» браузер принял за другой атрибут.");
    case Kind::MissingAlt: return QStringLiteral("У картинки нет атрибута alt: без него нет текста на месте картинки.");
    case Kind::MissingFile: return QStringLiteral("Файла «%1» нет в папке сайта.");
    case Kind::WrongCase:
        return QStringLiteral(
            "Файл «%1» есть только как «%2»: на сервере, где регистр букв различается, ссылка не откроется.");
    case Kind::CharsetMismatch: return QStringLiteral("Объявлена кодировка «%1», а страница записывается в %2.");
    case Kind::DuplicateId:
        return QStringLiteral("id «%1» уже есть на странице (строка %2): у каждого элемента свой id.");
    case Kind::KindCount: break;
    }
    return {};
}

QList<MarkupProblem> markupProblems(const QString &text, const PageMap &map, const QByteArray &encoding,
                                    const StopCheck &stop)
{
    // A new Checker for each call, so claims and ids never carry over between pages.
    return Checker(text, map).run(encoding, stop);
}

QList<MarkupProblem> fileProblems(const PageMap &map, const QString &folder, const StopCheck &stop)
{
    QList<MarkupProblem> found;
    const std::vector<PageNode> &nodes = map.nodes();
    for (const PageNode &n : nodes) {
        // A base address changes what every reference names: nothing can be told.
        if (n.kind == PageNode::Element && n.name == QLatin1String("base") && n.hasStartTag)
            return found;
    }
    SiteFiles files(folder);
    for (int i = 0; i < int(nodes.size()); ++i) {
        if (timeToStop(i, stop))
            return found;
        const PageNode &n = nodes[size_t(i)];
        // Elements without a start tag and those in foreign content are skipped.
        if (n.kind != PageNode::Element || !n.hasStartTag || (n.repairs & PageNode::Foreign))
            continue;
        const QString attributeName = fileAttribute(n.name);
        if (attributeName.isEmpty())
            continue;
        for (const PageAttribute &attribute : map.attributes(i)) {
            if (attribute.name != attributeName)
                continue;
            const QString path = localReference(attribute.value);
            // Only the first attribute with the element's file attribute name is considered: a
            // non-local reference, a file found as written, or a report ends the loop.
            if (path.isEmpty())
                break;
            QString actual;
            const SiteFiles::Found result = files.find(path, actual);
            if (result == SiteFiles::Exact)
                break;
            MarkupProblem p;
            p.kind = result == SiteFiles::Missing ? MarkupProblem::MissingFile : MarkupProblem::WrongCase;
            p.start = attribute.start;
            p.end = attribute.end;
            p.message =
                result == SiteFiles::Missing ? problemText(p.kind).arg(path) : problemText(p.kind).arg(path, actual);
            p.element = map.pathOf(i);
            p.hasElement = true;
            found.append(p);
            break;
        }
    }
    return found;
}

QList<MarkupProblem> checkMarkup(const QString &text, const PageMap &map, const QString &folder,
                                 const QByteArray &encoding)
{
    // Both lists are sorted together by MarkupProblem's ordering; no StopCheck is passed here.
    QList<MarkupProblem> all = markupProblems(text, map, encoding) + fileProblems(map, folder);
    std::sort(all.begin(), all.end());
    return all;
}

int problemNear(const QList<qsizetype> &starts, qsizetype caret, bool forward)
{
    // starts must be sorted ascending. Forward gives the first start after the caret, wrapping to
    // 0; backward gives the last start before it, wrapping to the last. With {10, 20, 30}, caret
    // 20 gives 2 forward and 0 backward, caret 35 gives 0 forward, caret 5 gives 2 backward; an
    // empty list gives -1.
    if (starts.isEmpty())
        return -1;
    if (forward) {
        const auto it = std::upper_bound(starts.begin(), starts.end(), caret);
        return it == starts.end() ? 0 : int(it - starts.begin());
    }
    const auto it = std::lower_bound(starts.begin(), starts.end(), caret);
    return it == starts.begin() ? int(starts.size()) - 1 : int(it - starts.begin()) - 1;
}

} // namespace quillon
