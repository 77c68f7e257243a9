/*
 * Estimates, in one scan of the raw text, how deep the browser would nest elements, and reports
 * where a start tag first goes past a depth limit. A name table sorted for binary search gives
 * each known tag a role (empty, page frame, plain text, heading), a group of elements that close
 * their like, and the container bits that shield such groups; unknown and non-ASCII names get a
 * neutral entry. deeperThan jumps from '<' to '<', skipping comments, declarations and the text of
 * plain-text elements, and keeps an OpenElements stack that end tags unwind and start tags first
 * trim, then grow. Any comment, tag or plain-text element left unfinished at the end of the text
 * ends the scan with -1.
 */
#include "Nesting.h"

#include <QList>

#include <algorithm>
#include <array>
#include <cstring>

namespace quillon {

namespace {

// What an element's name tells about its nesting.
enum class Role : quint8 {
    Other,
    Empty,      // never has content (br, img, …)
    PageFrame,  // html, head, body: around all content, written or not
    PlainText,  // its content is text up to its own end tag
    PlainToEnd, // all that follows is its text
    Heading,    // closes a heading just opened before it
};

// Elements that close an open element of their group, unless one of the
// elements their group lives in stands between (a table for a cell).
enum Group : qint8 {
    // NoGroup marks names that close nothing; every other value indexes kLivesIn, so the order
    // here must match that table.
    NoGroup = -1,
    Paragraph,
    ListItem,
    Definition,
    Cell,
    Row,
    TableSection,
    Caption,
    ColumnGroup,
    Option,
    OptionGroup,
    RubyPart,
    Link,
    NoBreak,
    Button,
    Form,
    GroupCount
};

// Bit flags: the container bits of an open element stop closeBefore's search for any group whose
// kLivesIn entry shares a bit.
enum Container : quint8 {
    InButton = 1,
    InList = 2,
    InDefinitions = 4,
    InTable = 8,
    InSelect = 16,
    InRuby = 32,
};

// Indexed by Group: the containers inside which an open element of that group stays open.
// Paragraph maps to InButton, so a <p> inside a <button> leaves a paragraph outside the button
// open; Link, NoBreak, Button and Form map to 0 and search the whole stack.
constexpr std::array<quint8, GroupCount> kLivesIn = {
    InButton, InList,   InDefinitions, InTable, InTable, InTable, InTable, InTable,
    InSelect, InSelect, InRuby,        0,       0,       0,       0,
};

struct NameInfo {
    const char *name;
    Role role;
    Group group;
    // The container bits the element sets while it is open, such as InTable for table.
    quint8 container;
};

// Sorted by name.
constexpr NameInfo kNames[] = {
    {"a", Role::Other, Link, 0},
    {"area", Role::Empty, NoGroup, 0},
    {"base", Role::Empty, NoGroup, 0},
    {"basefont", Role::Empty, NoGroup, 0},
    {"bgsound", Role::Empty, NoGroup, 0},
    {"body", Role::PageFrame, NoGroup, 0},
    {"br", Role::Empty, NoGroup, 0},
    {"button", Role::Other, Button, InButton},
    {"caption", Role::Other, Caption, 0},
    {"col", Role::Empty, NoGroup, 0},
    {"colgroup", Role::Other, ColumnGroup, 0},
    {"datalist", Role::Other, NoGroup, InSelect},
    {"dd", Role::Other, Definition, 0},
    {"dl", Role::Other, NoGroup, InDefinitions},
    {"dt", Role::Other, Definition, 0},
    {"embed", Role::Empty, NoGroup, 0},
    {"form", Role::Other, Form, 0},
    {"frame", Role::Empty, NoGroup, 0},
    {"h1", Role::Heading, NoGroup, 0},
    {"h2", Role::Heading, NoGroup, 0},
    {"h3", Role::Heading, NoGroup, 0},
    {"h4", Role::Heading, NoGroup, 0},
    {"h5", Role::Heading, NoGroup, 0},
    {"h6", Role::Heading, NoGroup, 0},
    {"head", Role::PageFrame, NoGroup, 0},
    {"hr", Role::Empty, NoGroup, 0},
    {"html", Role::PageFrame, NoGroup, 0},
    {"iframe", Role::PlainText, NoGroup, 0},
    {"image", Role::Empty, NoGroup, 0},
    {"img", Role::Empty, NoGroup, 0},
    {"input", Role::Empty, NoGroup, 0},
    {"keygen", Role::Empty, NoGroup, 0},
    {"li", Role::Other, ListItem, 0},
    {"link", Role::Empty, NoGroup, 0},
    {"menu", Role::Other, NoGroup, InList},
    {"meta", Role::Empty, NoGroup, 0},
    {"nobr", Role::Other, NoBreak, 0},
    {"noembed", Role::PlainText, NoGroup, 0},
    {"noframes", Role::PlainText, NoGroup, 0},
    {"noscript", Role::PlainText, NoGroup, 0},
    {"ol", Role::Other, NoGroup, InList},
    {"optgroup", Role::Other, OptionGroup, 0},
    {"option", Role::Other, Option, 0},
    {"p", Role::Other, Paragraph, 0},
    {"param", Role::Empty, NoGroup, 0},
    {"plaintext", Role::PlainToEnd, NoGroup, 0},
    {"rb", Role::Other, RubyPart, 0},
    {"rp", Role::Other, RubyPart, 0},
    {"rt", Role::Other, RubyPart, 0},
    {"rtc", Role::Other, RubyPart, 0},
    {"ruby", Role::Other, NoGroup, InRuby},
    {"script", Role::PlainText, NoGroup, 0},
    {"select", Role::Other, NoGroup, InSelect},
    {"source", Role::Empty, NoGroup, 0},
    {"style", Role::PlainText, NoGroup, 0},
    {"table", Role::Other, NoGroup, InTable},
    {"tbody", Role::Other, TableSection, 0},
    {"td", Role::Other, Cell, 0},
    {"textarea", Role::PlainText, NoGroup, 0},
    {"tfoot", Role::Other, TableSection, 0},
    {"th", Role::Other, Cell, 0},
    {"thead", Role::Other, TableSection, 0},
    {"title", Role::PlainText, NoGroup, 0},
    {"tr", Role::Other, Row, 0},
    {"track", Role::Empty, NoGroup, 0},
    {"ul", Role::Other, NoGroup, InList},
    {"wbr", Role::Empty, NoGroup, 0},
    {"xmp", Role::PlainText, NoGroup, 0},
};

// Returned for any name not in kNames: no role, no group, no container bits.
constexpr NameInfo kOtherName = {"", Role::Other, NoGroup, 0};

// Looks the name up without regard to case by binary search, so kNames must stay in strcmp order.
// Example: "TD" becomes "td" and yields the Cell entry.
const NameInfo &infoOf(QStringView name)
{
    // Longer than any name listed, or not plain ASCII: none of them.
    char lower[10];
    // The buffer holds nine characters plus the terminator, and "plaintext" is the longest listed
    // name, so any longer name gets kOtherName.
    if (name.size() >= qsizetype(sizeof lower))
        return kOtherName;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c >= 0x80)
            return kOtherName;
        lower[i] = char(c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c);
    }
    lower[name.size()] = '\0';
    const auto *found =
        std::lower_bound(std::begin(kNames), std::end(kNames), lower,
                         [](const NameInfo &n, const char *wanted) { return std::strcmp(n.name, wanted) < 0; });
    return found != std::end(kNames) && std::strcmp(found->name, lower) == 0 ? *found : kOtherName;
}

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// A tag name runs up to whitespace, '/' or '>'; nameEnd returns text.size() when none of them
// follows.
bool endsName(QChar c)
{
    return c.isSpace() || c == u'/' || c == u'>';
}

qsizetype nameEnd(QStringView text, qsizetype from)
{
    while (from < text.size() && !endsName(text[from]))
        ++from;
    return from;
}

// The '>' ending a start tag whose name ends at from; a quoted value may hold one. -1 when none does.
qsizetype startTagEnd(QStringView text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'>')
            return i;
        if (c != u'=')
            continue;
        qsizetype value = i + 1;
        while (value < text.size() && text[value].isSpace())
            ++value;
        // A quote after '=' (spaces allowed) opens a value, and the scan resumes at its closing
        // quote, so `<a title="x>y">` ends at the last '>'. A quote that is never closed gives -1.
        if (value < text.size() && (text[value] == u'"' || text[value] == u'\'')) {
            i = text.indexOf(text[value], value + 1);
            if (i < 0)
                return -1;
        } else {
            // Unquoted value: the loop's increment resumes the scan at the value's first
            // character.
            i = value - 1;
        }
    }
    return -1;
}

// Where the end tag of the plain-text element name begins, from from on; -1 when it has none.
qsizetype plainTextEnd(QStringView text, QStringView name, qsizetype from)
{
    for (qsizetype at = text.indexOf(u"</", from); at >= 0; at = text.indexOf(u"</", at + 2)) {
        const qsizetype after = at + 2 + name.size();
        // The name must be followed by a name-ending character or by the end of the text, so
        // "</scripts>" does not end a script.
        if (after <= text.size() && text.mid(at + 2, name.size()).compare(name, Qt::CaseInsensitive) == 0
            && (after == text.size() || endsName(text[after])))
            return at;
    }
    return -1;
}

// name points into the scanned text, which must outlive the stack.
struct OpenElement {
    QStringView name;
    Group group;
    quint8 container;
    bool heading;
};

class OpenElements {
public:
    // Closes the innermost open element named name and all open inside it;
    // nothing when none is open.
    void closeTo(QStringView name)
    {
        for (qsizetype i = m_open.size() - 1; i >= 0; --i) {
            if (m_open[i].name.compare(name, Qt::CaseInsensitive) == 0) {
                m_open.resize(i);
                return;
            }
        }
    }
    // What a start tag closes before its element opens.
    void closeBefore(const NameInfo &info)
    {
        // A heading closes another heading only when that heading is the innermost open element:
        // <h1><h2> keeps one heading open, while <h1><b><h2> closes nothing.
        if (info.role == Role::Heading && !m_open.isEmpty() && m_open.last().heading) {
            m_open.removeLast();
            return;
        }
        if (info.group == NoGroup)
            return;
        // Searches from the innermost element outward and stops at any open container the group
        // lives in. In <table><tr><td><table><tr><td>, the inner td meets the inner table first
        // and leaves the outer cell open.
        for (qsizetype i = m_open.size() - 1; i >= 0; --i) {
            if (m_open[i].group == info.group) {
                m_open.resize(i);
                return;
            }
            if (m_open[i].container & kLivesIn[size_t(info.group)])
                return;
        }
    }
    void open(QStringView name, const NameInfo &info)
    {
        m_open.append({name, info.group, info.container, info.role == Role::Heading});
    }
    qsizetype depth() const { return m_open.size(); }

private:
    // Never more than the limit asked about: each look through them is short.
    QList<OpenElement> m_open;
};

} // namespace

qsizetype deeperThan(QStringView text, int depthAround, int limit)
{
    OpenElements open;
    const qsizetype n = text.size();
    // Each pass starts at a '<'; a '<' that is the last character cannot begin a tag and ends the
    // scan.
    for (qsizetype at = text.indexOf(u'<'); at >= 0 && at + 1 < n; at = text.indexOf(u'<', at + 1)) {
        const QChar next = text[at + 1];
        // Tags inside a comment do not count; a comment that is never closed turns the rest of the
        // text into comment.
        if (text.mid(at, 4) == u"<!--") {
            at = text.indexOf(u"-->", at + 4);
            if (at < 0)
                return -1;
            continue;
        }
        // An end tag pops its innermost namesake and everything inside it; with no open namesake
        // it changes nothing.
        if (next == u'/' && at + 2 < n && isAsciiLetter(text[at + 2])) {
            const qsizetype end = nameEnd(text, at + 2);
            open.closeTo(text.mid(at + 2, end - at - 2));
            at = text.indexOf(u'>', end);
            if (at < 0)
                return -1;
            continue;
        }
        // Declarations, processing instructions and "</" not followed by a letter are skipped
        // whole, up to their '>'.
        if (next == u'!' || next == u'?' || next == u'/') {
            at = text.indexOf(u'>', at + 2);
            if (at < 0)
                return -1;
            continue;
        }
        // A '<' followed by anything else is text.
        if (!isAsciiLetter(next))
            continue;
        const qsizetype start = at;
        const qsizetype end = nameEnd(text, at + 1);
        const QStringView name = text.mid(at + 1, end - at - 1);
        at = startTagEnd(text, end);
        if (at < 0)
            return -1;
        const NameInfo &info = infoOf(name);
        // plaintext turns everything after it into text, so no later tag can count.
        if (info.role == Role::PlainToEnd)
            return -1;
        // html, head and body are never pushed, and neither are empty elements or tags ending in
        // "/>": none of them deepens what follows.
        if (info.role == Role::PageFrame || info.role == Role::Empty || text[at - 1] == u'/')
            continue;
        // Closing comes before the test, so a <p> written after an open <p> stands at the same
        // depth, not one deeper.
        open.closeBefore(info);
        // With limit 512 and depthAround 2, the start tag met while 510 elements are open returns
        // its own offset, because its element would stand at level 513. The stack therefore never
        // holds more than limit minus depthAround elements.
        if (open.depth() + depthAround >= limit)
            return start;
        // A plain-text element counts in the test above but is never pushed, because nothing nests
        // inside it. The scan jumps to its end tag and steps back one character so the next search
        // finds that tag's '<', which then closes nothing. Without an end tag, the rest of the
        // text is its content.
        if (info.role == Role::PlainText) {
            at = plainTextEnd(text, name, at + 1);
            if (at < 0)
                return -1;
            --at;
            continue;
        }
        open.open(name, info);
    }
    return -1;
}

} // namespace quillon
