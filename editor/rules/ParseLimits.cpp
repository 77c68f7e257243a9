#include "ParseLimits.h"

#include <QList>

#include <algorithm>
#include <array>

namespace quillon {

namespace {

// What an element's name tells about its nesting.
enum class Role : quint8 {
    Other,
    Empty,      // never has content (br, img, …)
    PageFrame,  // html, head, body: around all content, written or not
    PlainText,  // its content is text up to its own end tag
    PlainToEnd, // all that follows is its text
};

enum Trait : quint8 {
    // Closed around text without its end tag, it is opened again before the
    // next text or inline element (b, font, …).
    Formatting = 1,
    // Opening it does not open again the formatting closed around it (div, p, …).
    Block = 2,
    // Formatting outside it is not opened again inside it (a cell).
    Boundary = 4,
    // Closes a heading just opened before it.
    Heading = 8,
    // Foreign content, where "/>" closes an element.
    Foreign = 16,
};

// Elements that close an open element of their group, unless one of the
// elements their group lives in stands between (a table for a cell).
enum Group : qint8 {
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
    Table,
    Select,
    GroupCount
};

enum Container : quint8 {
    InButton = 1,
    InList = 2,
    InDefinitions = 4,
    InTable = 8,
    InSelect = 16,
    InRuby = 32,
    InCell = 64,
};

constexpr std::array<quint8, GroupCount> kLivesIn = {
    InButton, InList, InDefinitions, InTable, InTable, InTable, InTable, InTable, InSelect, InSelect, InRuby, 0, 0,
    0,        0,      InCell,        0,
};

struct NameInfo {
    const char *name;
    Role role;
    Group group;
    quint8 container;
    quint8 traits;
};

// Sorted by name.
constexpr NameInfo kNames[] = {
    {"a", Role::Other, Link, 0, Formatting},
    {"address", Role::Other, NoGroup, 0, Block},
    {"applet", Role::Other, NoGroup, 0, Boundary},
    {"area", Role::Empty, NoGroup, 0, 0},
    {"article", Role::Other, NoGroup, 0, Block},
    {"aside", Role::Other, NoGroup, 0, Block},
    {"b", Role::Other, NoGroup, 0, Formatting},
    {"base", Role::Empty, NoGroup, 0, Block},
    {"basefont", Role::Empty, NoGroup, 0, Block},
    {"bgsound", Role::Empty, NoGroup, 0, Block},
    {"big", Role::Other, NoGroup, 0, Formatting},
    {"blockquote", Role::Other, NoGroup, 0, Block},
    {"body", Role::PageFrame, NoGroup, 0, Block},
    {"br", Role::Empty, NoGroup, 0, 0},
    {"button", Role::Other, Button, InButton, 0},
    {"caption", Role::Other, Caption, InCell, Block | Boundary},
    {"center", Role::Other, NoGroup, 0, Block},
    {"code", Role::Other, NoGroup, 0, Formatting},
    {"col", Role::Empty, NoGroup, 0, Block},
    {"colgroup", Role::Other, ColumnGroup, 0, Block},
    {"datalist", Role::Other, NoGroup, InSelect, 0},
    {"dd", Role::Other, Definition, 0, Block},
    {"details", Role::Other, NoGroup, 0, Block},
    {"dialog", Role::Other, NoGroup, 0, Block},
    {"dir", Role::Other, NoGroup, 0, Block},
    {"div", Role::Other, NoGroup, 0, Block},
    {"dl", Role::Other, NoGroup, InDefinitions, Block},
    {"dt", Role::Other, Definition, 0, Block},
    {"em", Role::Other, NoGroup, 0, Formatting},
    {"embed", Role::Empty, NoGroup, 0, 0},
    {"fieldset", Role::Other, NoGroup, 0, Block},
    {"figcaption", Role::Other, NoGroup, 0, Block},
    {"figure", Role::Other, NoGroup, 0, Block},
    {"font", Role::Other, NoGroup, 0, Formatting},
    {"footer", Role::Other, NoGroup, 0, Block},
    {"form", Role::Other, Form, 0, Block},
    {"frame", Role::Empty, NoGroup, 0, Block},
    {"frameset", Role::Other, NoGroup, 0, Block},
    {"h1", Role::Other, NoGroup, 0, Block | Heading},
    {"h2", Role::Other, NoGroup, 0, Block | Heading},
    {"h3", Role::Other, NoGroup, 0, Block | Heading},
    {"h4", Role::Other, NoGroup, 0, Block | Heading},
    {"h5", Role::Other, NoGroup, 0, Block | Heading},
    {"h6", Role::Other, NoGroup, 0, Block | Heading},
    {"head", Role::PageFrame, NoGroup, 0, Block},
    {"header", Role::Other, NoGroup, 0, Block},
    {"hgroup", Role::Other, NoGroup, 0, Block},
    {"hr", Role::Empty, NoGroup, 0, Block},
    {"html", Role::PageFrame, NoGroup, 0, Block},
    {"i", Role::Other, NoGroup, 0, Formatting},
    {"iframe", Role::PlainText, NoGroup, 0, Block},
    {"image", Role::Empty, NoGroup, 0, 0},
    {"img", Role::Empty, NoGroup, 0, 0},
    {"input", Role::Empty, NoGroup, 0, 0},
    {"keygen", Role::Empty, NoGroup, 0, 0},
    {"li", Role::Other, ListItem, 0, Block},
    {"link", Role::Empty, NoGroup, 0, Block},
    {"listing", Role::Other, NoGroup, 0, Block},
    {"main", Role::Other, NoGroup, 0, Block},
    {"marquee", Role::Other, NoGroup, 0, Boundary},
    {"math", Role::Other, NoGroup, 0, Foreign},
    {"menu", Role::Other, NoGroup, InList, Block},
    {"meta", Role::Empty, NoGroup, 0, Block},
    {"nav", Role::Other, NoGroup, 0, Block},
    {"nobr", Role::Other, NoBreak, 0, Formatting},
    {"noembed", Role::PlainText, NoGroup, 0, Block},
    {"noframes", Role::PlainText, NoGroup, 0, Block},
    {"noscript", Role::PlainText, NoGroup, 0, Block},
    {"object", Role::Other, NoGroup, 0, Boundary},
    {"ol", Role::Other, NoGroup, InList, Block},
    {"optgroup", Role::Other, OptionGroup, 0, 0},
    {"option", Role::Other, Option, 0, 0},
    {"p", Role::Other, Paragraph, 0, Block},
    {"param", Role::Empty, NoGroup, 0, Block},
    {"plaintext", Role::PlainToEnd, NoGroup, 0, Block},
    {"pre", Role::Other, NoGroup, 0, Block},
    {"rb", Role::Other, RubyPart, 0, 0},
    {"rp", Role::Other, RubyPart, 0, 0},
    {"rt", Role::Other, RubyPart, 0, 0},
    {"rtc", Role::Other, RubyPart, 0, 0},
    {"ruby", Role::Other, NoGroup, InRuby, 0},
    {"s", Role::Other, NoGroup, 0, Formatting},
    {"script", Role::PlainText, NoGroup, 0, Block},
    {"section", Role::Other, NoGroup, 0, Block},
    {"select", Role::Other, Select, InSelect, 0},
    {"small", Role::Other, NoGroup, 0, Formatting},
    {"source", Role::Empty, NoGroup, 0, Block},
    {"strike", Role::Other, NoGroup, 0, Formatting},
    {"strong", Role::Other, NoGroup, 0, Formatting},
    {"style", Role::PlainText, NoGroup, 0, Block},
    {"summary", Role::Other, NoGroup, 0, Block},
    {"svg", Role::Other, NoGroup, 0, Foreign},
    {"table", Role::Other, Table, InTable, Block},
    {"tbody", Role::Other, TableSection, 0, Block},
    {"td", Role::Other, Cell, InCell, Block | Boundary},
    {"template", Role::Other, NoGroup, 0, Block | Boundary},
    {"textarea", Role::PlainText, NoGroup, 0, Block},
    {"tfoot", Role::Other, TableSection, 0, Block},
    {"th", Role::Other, Cell, InCell, Block | Boundary},
    {"thead", Role::Other, TableSection, 0, Block},
    {"title", Role::PlainText, NoGroup, 0, Block},
    {"tr", Role::Other, Row, 0, Block},
    {"track", Role::Empty, NoGroup, 0, Block},
    {"tt", Role::Other, NoGroup, 0, Formatting},
    {"u", Role::Other, NoGroup, 0, Formatting},
    {"ul", Role::Other, NoGroup, InList, Block},
    {"wbr", Role::Empty, NoGroup, 0, 0},
    {"xmp", Role::PlainText, NoGroup, 0, Block},
};

// A name of up to ten ASCII letters and digits as a number, six bits a
// character from the first, so that numbers sort as the names do; 0 for any
// other name.
constexpr int kLongestKeyedName = 10;

constexpr quint64 characterCode(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return quint64(c - u'0') + 1;
    if (c >= u'A' && c <= u'Z')
        c = char16_t(c + (u'a' - u'A'));
    return c >= u'a' && c <= u'z' ? quint64(c - u'a') + 11 : 0;
}

template<typename Char>
constexpr quint64 nameKey(const Char *name, qsizetype length)
{
    if (length > kLongestKeyedName)
        return 0;
    quint64 key = 0;
    for (qsizetype i = 0; i < kLongestKeyedName; ++i) {
        const quint64 code = i < length ? characterCode(char16_t(name[i])) : 0;
        if (i < length && code == 0)
            return 0;
        key = key << 6 | code;
    }
    return key;
}

constexpr qsizetype lengthOf(const char *name)
{
    qsizetype length = 0;
    while (name[length])
        ++length;
    return length;
}

constexpr std::array<quint64, std::size(kNames)> keysOfNames()
{
    std::array<quint64, std::size(kNames)> keys{};
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = nameKey(kNames[i].name, lengthOf(kNames[i].name));
    return keys;
}

constexpr std::array<quint64, std::size(kNames)> kKeys = keysOfNames();

constexpr bool sortedByKey()
{
    for (size_t i = 1; i < kKeys.size(); ++i) {
        if (kKeys[i - 1] == 0 || kKeys[i - 1] >= kKeys[i])
            return false;
    }
    return true;
}
static_assert(sortedByKey(), "the names are looked up by halving");

constexpr NameInfo kOtherName = {"", Role::Other, NoGroup, 0, 0};

const NameInfo &infoOf(QStringView name)
{
    const quint64 key = nameKey(name.utf16(), name.size());
    const auto *found = std::lower_bound(kKeys.begin(), kKeys.end(), key);
    return key != 0 && found != kKeys.end() && *found == key ? kNames[found - kKeys.begin()] : kOtherName;
}

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

bool endsName(QChar c)
{
    return c.isSpace() || c == u'/' || c == u'>';
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

qsizetype nameEnd(QStringView text, qsizetype from)
{
    while (from < text.size() && !endsName(text[from]))
        ++from;
    return from;
}

bool hasText(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return !c.isSpace(); });
}

// The '>' ending a start tag whose name ends at from, counting its attributes;
// a quoted value may hold a '>'. -1 when none ends it.
qsizetype startTagEnd(QStringView text, qsizetype from, int &attributes)
{
    attributes = 0;
    bool between = true;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'>')
            return i;
        if (c.isSpace() || c == u'/') {
            between = true;
            continue;
        }
        if (c != u'=') {
            attributes += between ? 1 : 0;
            between = false;
            continue;
        }
        qsizetype value = i + 1;
        while (value < text.size() && text[value].isSpace())
            ++value;
        if (value < text.size() && (text[value] == u'"' || text[value] == u'\'')) {
            i = text.indexOf(text[value], value + 1);
            if (i < 0)
                return -1;
        } else {
            i = value - 1;
        }
        between = false;
    }
    return -1;
}

// Where the end tag of the plain-text element name begins, from from on; -1 when it has none.
qsizetype plainTextEnd(QStringView text, QStringView name, qsizetype from)
{
    for (qsizetype at = text.indexOf(u"</", from); at >= 0; at = text.indexOf(u"</", at + 2)) {
        const qsizetype after = at + 2 + name.size();
        if (after <= text.size() && sameName(text.mid(at + 2, name.size()), name)
            && (after == text.size() || endsName(text[after])))
            return at;
    }
    return -1;
}

// The elements open while the tags are read, and the formatting elements that
// the browser opens again where text follows their closing by another element's
// end: a page that leaves formatting open across paragraphs nests deeper with
// each one. Every change returns false once an element goes deeper than the
// limit; the elements open never outnumber the limit, so each look through
// them is short.
class OpenElements {
public:
    OpenElements(int around, int limit) : m_room(limit - around) {}

    // Whether text would open formatting elements again.
    bool reopensBeforeText() const
    {
        return !m_formatting.isEmpty() && !m_formatting.last().boundary && !m_formatting.last().open;
    }
    bool text() { return reopenFormatting(); }

    bool start(QStringView name, QStringView tag, bool selfClosing, const NameInfo &info)
    {
        closeBefore(info);
        if (!(info.traits & Block) && !reopenFormatting())
            return false;
        if (info.role == Role::Empty || (selfClosing && m_foreign > 0))
            return true;
        if (info.role == Role::PlainText)
            return depth() < m_room;
        if (!openImpliedTableParts(info))
            return false;
        if (info.traits & Formatting)
            return openFormatting(name, tag, info);
        if (!open(name, info, -1))
            return false;
        if (info.traits & Boundary)
            m_formatting.append({{}, {}, -1, true, false});
        return true;
    }

    void end(QStringView name, const NameInfo &info)
    {
        if ((info.traits & Formatting) && closeFormatting(name))
            return;
        for (qsizetype e = m_open.size() - 1; e >= 0; --e) {
            if (sameName(m_open[e].name, name)) {
                closeFrom(e);
                return;
            }
        }
    }

private:
    struct Element {
        QStringView name;
        const NameInfo *info;
        // The formatting entry it was opened for, or -1.
        int formatting;
    };
    struct FormattingEntry {
        QStringView name;
        // The whole start tag: three alike at most are kept.
        QStringView tag;
        int id;
        bool boundary;
        bool open;
    };

    qsizetype depth() const { return m_open.size(); }

    bool open(QStringView name, const NameInfo &info, int formatting)
    {
        if (depth() >= m_room)
            return false;
        m_open.append({name, &info, formatting});
        m_foreign += (info.traits & Foreign) ? 1 : 0;
        return true;
    }

    // Closes the element at index and all open inside it.
    void closeFrom(qsizetype index)
    {
        for (qsizetype e = m_open.size() - 1; e >= index; --e) {
            const Element &element = m_open[e];
            m_foreign -= (element.info->traits & Foreign) ? 1 : 0;
            if (element.info->traits & Boundary) {
                while (!m_formatting.isEmpty() && !m_formatting.last().boundary)
                    m_formatting.removeLast();
                if (!m_formatting.isEmpty())
                    m_formatting.removeLast();
            }
            for (qsizetype f = m_formatting.size() - 1; element.formatting >= 0 && f >= 0; --f) {
                if (m_formatting[f].id == element.formatting) {
                    m_formatting[f].open = false;
                    break;
                }
            }
        }
        m_open.resize(index);
    }

    // What a start tag closes before its element opens.
    void closeBefore(const NameInfo &info)
    {
        if ((info.traits & Heading) && !m_open.isEmpty() && (m_open.last().info->traits & Heading)) {
            closeFrom(m_open.size() - 1);
            return;
        }
        // A link left open is closed before the next one, and not opened again inside it.
        if (info.group == Link || info.group == NoBreak) {
            closeFormatting(QLatin1String(info.name));
            return;
        }
        if (info.group == NoGroup)
            return;
        for (qsizetype e = m_open.size() - 1; e >= 0; --e) {
            if (m_open[e].info->group == info.group) {
                closeFrom(e);
                break;
            }
            if (m_open[e].info->container & kLivesIn[size_t(info.group)])
                break;
        }
    }

    // A row or a cell written without the parts of a table around it gets
    // them, as in the browser: a body, and a row around a cell.
    bool openImpliedTableParts(const NameInfo &info)
    {
        if (info.group != Row && info.group != Cell)
            return true;
        qsizetype e = m_open.size() - 1;
        while (e >= 0 && m_open[e].info->group != Row && m_open[e].info->group != TableSection
               && m_open[e].info->group != Table)
            --e;
        if (e < 0)
            return true;
        const Group around = m_open[e].info->group;
        if (around == Table && !open(u"tbody", infoOf(u"tbody"), -1))
            return false;
        return info.group != Cell || around == Row || open(u"tr", infoOf(u"tr"), -1);
    }

    static bool isSpecial(const NameInfo &info)
    {
        return (info.traits & (Block | Boundary)) || info.group == Button || info.group == Select;
    }

    bool listed(int formatting) const
    {
        return formatting >= 0 && std::any_of(m_formatting.begin(), m_formatting.end(), [formatting](const auto &f) {
                   return f.id == formatting;
               });
    }

    // The end of the formatting element named name that is listed last, if any
    // is: it leaves the list, and the stack as the browser's adoption of the
    // elements inside it leaves it.
    template<typename Name>
    bool closeFormatting(Name name)
    {
        for (qsizetype f = m_formatting.size() - 1; f >= 0 && !m_formatting[f].boundary; --f) {
            if (m_formatting[f].name.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            const int id = m_formatting[f].id;
            m_formatting.removeAt(f);
            for (qsizetype e = m_open.size() - 1; e >= 0; --e) {
                if (m_open[e].formatting == id) {
                    adopt(e);
                    break;
                }
            }
            return true;
        }
        return false;
    }

    // Closes the formatting element at index. Blocks opened inside it stay
    // open, the formatting still listed between them stays as its copies, and
    // what stands after the last block closes; without a block inside, all
    // inside closes with it.
    void adopt(qsizetype index)
    {
        qsizetype lastBlock = -1;
        for (qsizetype e = index + 1; e < m_open.size(); ++e) {
            if (isSpecial(*m_open[e].info))
                lastBlock = e;
        }
        if (lastBlock < 0) {
            closeFrom(index);
            return;
        }
        closeFrom(lastBlock + 1);
        QList<Element> kept;
        for (qsizetype e = index + 1; e <= lastBlock; ++e) {
            if (isSpecial(*m_open[e].info) || listed(m_open[e].formatting))
                kept.append(m_open[e]);
            else
                m_foreign -= (m_open[e].info->traits & Foreign) ? 1 : 0;
        }
        m_open.resize(index);
        m_open.append(kept);
    }

    bool openFormatting(QStringView name, QStringView tag, const NameInfo &info)
    {
        int alike = 0;
        qsizetype earliest = -1;
        for (qsizetype f = m_formatting.size() - 1; f >= 0 && !m_formatting[f].boundary; --f) {
            if (m_formatting[f].tag == tag) {
                ++alike;
                earliest = f;
            }
        }
        if (alike >= 3)
            m_formatting.removeAt(earliest);
        const int id = m_nextId++;
        m_formatting.append({name, tag, id, false, true});
        return open(name, info, id);
    }

    // Opens again the formatting elements closed since the last one still open.
    bool reopenFormatting()
    {
        qsizetype f = m_formatting.size();
        while (f > 0 && !m_formatting[f - 1].boundary && !m_formatting[f - 1].open)
            --f;
        for (; f < m_formatting.size(); ++f) {
            if (!open(m_formatting[f].name, infoOf(m_formatting[f].name), m_formatting[f].id))
                return false;
            m_formatting[f].open = true;
        }
        return true;
    }

    const int m_room;
    QList<Element> m_open;
    QList<FormattingEntry> m_formatting;
    int m_nextId = 0;
    int m_foreign = 0;
};

} // namespace

ParseLimit parseLimitPassed(QStringView text, int depthAround, int deepest, int mostAttributes)
{
    OpenElements open(depthAround, deepest);
    const ParseLimit within;
    const qsizetype n = text.size();
    // Where text not yet looked at begins: the end of the last tag.
    qsizetype textFrom = 0;
    for (qsizetype at = text.indexOf(u'<'); at >= 0 && at + 1 < n; at = text.indexOf(u'<', at + 1)) {
        const QChar next = text[at + 1];
        const bool endTag = next == u'/' && at + 2 < n && isAsciiLetter(text[at + 2]);
        const bool comment = text.mid(at, 4) == u"<!--";
        const bool other = next == u'!' || next == u'?' || next == u'/';
        if (!endTag && !comment && !other && !isAsciiLetter(next))
            continue;
        if (open.reopensBeforeText() && hasText(text.mid(textFrom, at - textFrom)) && !open.text())
            return {ParseLimit::Nesting, textFrom};
        if (comment) {
            at = text.indexOf(u"-->", at + 4);
            if (at < 0)
                return within;
            textFrom = at + 3;
            continue;
        }
        if (endTag) {
            const qsizetype end = nameEnd(text, at + 2);
            const QStringView name = text.mid(at + 2, end - at - 2);
            const NameInfo &info = infoOf(name);
            if (info.role != Role::PageFrame)
                open.end(name, info);
            at = text.indexOf(u'>', end);
            if (at < 0)
                return within;
            textFrom = at + 1;
            continue;
        }
        if (other) {
            at = text.indexOf(u'>', at + 2);
            if (at < 0)
                return within;
            textFrom = at + 1;
            continue;
        }
        const qsizetype start = at;
        const qsizetype end = nameEnd(text, at + 1);
        const QStringView name = text.mid(at + 1, end - at - 1);
        int attributes = 0;
        at = startTagEnd(text, end, attributes);
        if (at < 0)
            return within;
        if (attributes > mostAttributes)
            return {ParseLimit::Attributes, start};
        textFrom = at + 1;
        const NameInfo &info = infoOf(name);
        if (info.role == Role::PlainToEnd)
            return within;
        if (info.role == Role::PageFrame)
            continue;
        if (!open.start(name, text.mid(start, at + 1 - start), text[at - 1] == u'/', info))
            return {ParseLimit::Nesting, start};
        if (info.role == Role::PlainText) {
            at = plainTextEnd(text, name, at + 1);
            if (at < 0)
                return within;
            textFrom = at;
            --at;
        }
    }
    if (open.reopensBeforeText() && hasText(text.mid(textFrom)) && !open.text())
        return {ParseLimit::Nesting, textFrom};
    return within;
}

} // namespace quillon
