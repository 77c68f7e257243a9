#include "PageMap.h"

#include "ParseArena.h"

#include <QHash>
#include <QSet>

#include <gumbo.h>

#include <algorithm>
#include <atomic>
#include <cstddef>

namespace quillon {

namespace {

// The leading fields of the parser's error record (its error.h is not
// installed); the parser keeps them in this order.
struct ParserError {
    int type;
    GumboSourcePosition position;
};

// Enough for any page a person writes; a machine-made page full of faults
// does not fill memory with them.
constexpr int kMostFaults = 100000;

// Turns byte offsets of the UTF-8 form of a text into UTF-16 offsets of the
// text, with a checkpoint every kStep bytes.
class OffsetTable {
public:
    explicit OffsetTable(const QByteArray &utf8) : m_bytes(utf8)
    {
        m_units.reserve(utf8.size() / kStep + 1);
        qsizetype units = 0;
        for (qsizetype i = 0; i < utf8.size(); ++i) {
            if (i % kStep == 0)
                m_units.push_back(units);
            units += unitsStartingAt(i);
        }
        m_units.push_back(units);
    }
    qsizetype operator()(qsizetype byte) const
    {
        byte = std::clamp<qsizetype>(byte, 0, m_bytes.size());
        const qsizetype checkpoint = byte / kStep;
        qsizetype units = m_units[size_t(checkpoint)];
        for (qsizetype i = checkpoint * kStep; i < byte; ++i)
            units += unitsStartingAt(i);
        return units;
    }

private:
    static constexpr qsizetype kStep = 64;
    qsizetype unitsStartingAt(qsizetype i) const
    {
        const auto b = static_cast<unsigned char>(m_bytes[i]);
        if ((b & 0xC0) == 0x80)
            return 0;
        return b >= 0xF0 ? 2 : 1;
    }
    const QByteArray &m_bytes;
    std::vector<qsizetype> m_units;
};

// The name of a known element, shared by every map: a page has a million
// elements, and each then holds a reference instead of a copy of its name.
const QString &knownElementName(GumboTag tag)
{
    static const std::vector<QString> names = [] {
        std::vector<QString> all;
        all.reserve(GUMBO_TAG_UNKNOWN);
        for (int tag = 0; tag < GUMBO_TAG_UNKNOWN; ++tag)
            all.push_back(QString::fromLatin1(gumbo_normalized_tagname(GumboTag(tag))));
        return all;
    }();
    return names[size_t(tag)];
}

// The names of a parse's elements as nodes keep them: a known name is shared
// by every map, an unknown one made once and kept in names, which may hold
// those of an earlier map already.
class ElementNames {
public:
    explicit ElementNames(std::vector<std::shared_ptr<const QString>> &names) : m_names(names) {}

    NodeName operator()(const GumboNode *node);

private:
    std::vector<std::shared_ptr<const QString>> &m_names;
    // Looked up by their text, from the first unknown name on.
    QHash<QString, const QString *> m_byText;
};

QString elementName(const GumboNode *node)
{
    const GumboElement &e = node->v.element;
    if (e.tag < GUMBO_TAG_UNKNOWN)
        return knownElementName(e.tag);
    GumboStringPiece name = e.original_tag;
    gumbo_tag_from_original_text(&name);
    return QString::fromUtf8(name.data, qsizetype(name.length)).toLower();
}

NodeName ElementNames::operator()(const GumboNode *node)
{
    const GumboElement &e = node->v.element;
    if (e.tag < GUMBO_TAG_UNKNOWN)
        return NodeName(&knownElementName(e.tag));
    if (m_byText.isEmpty()) {
        for (const auto &name : m_names)
            m_byText.insert(*name, name.get());
    }
    const QString text = elementName(node);
    if (const QString *kept = m_byText.value(text))
        return NodeName(kept);
    m_names.push_back(std::make_shared<const QString>(text));
    m_byText.insert(text, m_names.back().get());
    return NodeName(m_names.back().get());
}

// Elements whose content is more than what they show, or whose replacing the
// engine does not redo as a load would: a change near them reloads the page.
bool reloadsPage(const QString &name)
{
    static const QSet<QString> names = {
        QStringLiteral("script"),   QStringLiteral("style"),    QStringLiteral("template"), QStringLiteral("noscript"),
        QStringLiteral("noembed"),  QStringLiteral("noframes"), QStringLiteral("xmp"),      QStringLiteral("iframe"),
        QStringLiteral("textarea"), QStringLiteral("title"),    QStringLiteral("svg"),      QStringLiteral("math"),
        QStringLiteral("object"),   QStringLiteral("embed"),    QStringLiteral("link"),     QStringLiteral("meta"),
        QStringLiteral("base"),     QStringLiteral("frameset"), QStringLiteral("frame"),    QStringLiteral("head"),
        QStringLiteral("plaintext")};
    return names.contains(name);
}

void appendJsonString(QByteArray &out, const char *text, size_t length)
{
    out += '"';
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[(c >> 4) & 0xF];
                out += hex[c & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void appendJsonString(QByteArray &out, const char *text)
{
    appendJsonString(out, text, qstrlen(text));
}

bool sameShape(const PageNode &a, const PageNode &b, qsizetype shift)
{
    return a.kind == b.kind && a.name == b.name && a.start + shift == b.start && a.end + shift == b.end
           && a.contentStart + shift == b.contentStart && a.contentEnd + shift == b.contentEnd
           && a.hasStartTag == b.hasStartTag && a.hasEndTag == b.hasEndTag && a.childNodes == b.childNodes
           && a.subtreeSize == b.subtreeSize;
}

bool subtreeReloads(const std::vector<PageNode> &nodes, int first, int last)
{
    for (int i = first; i < last; ++i) {
        if (nodes[size_t(i)].kind == PageNode::Element && reloadsPage(nodes[size_t(i)].name))
            return true;
    }
    return false;
}

quint16 repairsOf(const GumboNode *g)
{
    quint16 repairs = 0;
    const unsigned flags = g->parse_flags;
    if (flags & GUMBO_INSERTION_IMPLICIT_END_TAG)
        repairs |= PageNode::NoEndTag;
    if (flags & GUMBO_INSERTION_CONVERTED_FROM_END_TAG)
        repairs |= PageNode::FromEndTag;
    if (flags
        & (GUMBO_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT | GUMBO_INSERTION_ADOPTION_AGENCY_CLONED
           | GUMBO_INSERTION_ADOPTION_AGENCY_MOVED))
        repairs |= PageNode::Reopened;
    if ((g->type == GUMBO_NODE_ELEMENT || g->type == GUMBO_NODE_TEMPLATE)
        && g->v.element.tag_namespace != GUMBO_NAMESPACE_HTML)
        repairs |= PageNode::Foreign;
    return repairs;
}

// Whether the end tag recorded for an element names it: the parser takes any
// end tag of an unknown name for that of any element of an unknown name.
bool closedByItsOwnTag(const GumboNode *node)
{
    const GumboElement &e = node->v.element;
    if (node->type != GUMBO_NODE_ELEMENT || e.tag >= GUMBO_TAG_UNKNOWN)
        return false;
    GumboStringPiece endTag = e.original_end_tag;
    gumbo_tag_from_original_text(&endTag);
    return gumbo_tagn_enum(endTag.data, unsigned(endTag.length)) == e.tag;
}

// UTF-16 units in the UTF-8 bytes [from, to).
qsizetype unitsBetween(const char *from, const char *to)
{
    qsizetype units = 0;
    for (const char *c = from; c < to; ++c) {
        const auto b = static_cast<unsigned char>(*c);
        if ((b & 0xC0) != 0x80)
            units += b >= 0xF0 ? 2 : 1;
    }
    return units;
}

// The attributes written in an element's start tag, which begins at tagStart
// in the text; the attributes' original pieces point into that tag.
void appendAttributes(const GumboElement &e, qsizetype tagStart, std::vector<PageAttribute> &attributes)
{
    const char *tag = e.original_tag.data;
    const char *tagEnd = tag + e.original_tag.length;
    for (unsigned a = 0; a < e.attributes.length; ++a) {
        const auto *attribute = static_cast<const GumboAttribute *>(e.attributes.data[a]);
        PageAttribute out;
        out.name = QString::fromUtf8(attribute->name);
        out.value = QString::fromUtf8(attribute->value);
        const char *name = attribute->original_name.data;
        const char *nameEnd = name + attribute->original_name.length;
        const char *afterName = nameEnd;
        while (afterName < tagEnd && QChar::isSpace(uchar(*afterName)))
            ++afterName;
        out.hasValue = afterName < tagEnd && *afterName == '=' && attribute->original_value.length > 0;
        const char *end = out.hasValue ? attribute->original_value.data + attribute->original_value.length : nameEnd;
        out.quoted =
            out.hasValue && (attribute->original_value.data[0] == '"' || attribute->original_value.data[0] == '\'');
        out.start = tagStart + unitsBetween(tag, name);
        out.end = out.start + unitsBetween(name, end);
        attributes.push_back(out);
    }
}

// Nodes in the subtree, as the map lists them: a template's content is left out.
size_t nodeCount(const GumboNode *root)
{
    size_t count = 0;
    std::vector<const GumboNode *> stack{root};
    while (!stack.empty()) {
        const GumboNode *g = stack.back();
        stack.pop_back();
        ++count;
        if (g->type == GUMBO_NODE_ELEMENT) {
            const GumboVector &children = g->v.element.children;
            for (unsigned i = 0; i < children.length; ++i)
                stack.push_back(static_cast<const GumboNode *>(children.data[i]));
        }
    }
    return count;
}

// The parser's tree of root as map nodes in document order, their offsets in
// the UTF-16 text that utf16 converts to; root's parent is -1 and every other
// parent an index into the list, and, when gumbo is given, the parser's
// node of each. Returns the number of elements.
int listSubtree(const GumboNode *root, const OffsetTable &utf16, ElementNames &names, std::vector<PageNode> &nodes,
                std::vector<const void *> *gumbo, std::vector<PageAttribute> &attributes)
{
    struct Pending {
        const GumboNode *node;
        int parent;
    };
    int elements = 0;
    const size_t count = nodeCount(root);
    nodes.reserve(count);
    if (gumbo)
        gumbo->reserve(count);
    std::vector<Pending> stack{{root, -1}};
    while (!stack.empty()) {
        const Pending item = stack.back();
        stack.pop_back();
        const GumboNode *g = item.node;
        PageNode n;
        n.parent = item.parent;
        n.nodeIndex = int(g->index_within_parent);
        // Every node says where its attributes would start, so a map made anew
        // finds the attributes after any node.
        n.firstAttribute = int(attributes.size());
        const GumboVector *children = nullptr;
        switch (g->type) {
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            const GumboElement &e = g->v.element;
            n.kind = PageNode::Element;
            n.name = names(g);
            n.hasStartTag = e.original_tag.length > 0;
            n.hasEndTag = e.original_end_tag.length > 0;
            n.start = utf16(qsizetype(e.start_pos.offset));
            n.contentStart = n.hasStartTag ? utf16(qsizetype(e.start_pos.offset + e.original_tag.length)) : n.start;
            n.end = n.hasEndTag ? utf16(qsizetype(e.end_pos.offset + e.original_end_tag.length)) : n.contentStart;
            n.contentEnd = n.hasEndTag ? utf16(qsizetype(e.end_pos.offset)) : n.end;
            n.repairs = repairsOf(g);
            n.closedByOwnTag = n.hasEndTag && closedByItsOwnTag(g);
            if (g->type == GUMBO_NODE_ELEMENT && e.tag_namespace == GUMBO_NAMESPACE_HTML && e.tag < GUMBO_TAG_UNKNOWN)
                n.tag = quint16(e.tag);
            if (n.hasStartTag)
                appendAttributes(e, n.start, attributes);
            // A template's content is not among its children in the browser.
            if (g->type == GUMBO_NODE_ELEMENT)
                children = &e.children;
            ++elements;
            break;
        }
        case GUMBO_NODE_COMMENT: n.kind = PageNode::Comment; [[fallthrough]];
        default: {
            if (g->type != GUMBO_NODE_COMMENT)
                n.kind =
                    g->type == GUMBO_NODE_TEXT || g->type == GUMBO_NODE_WHITESPACE ? PageNode::Text : PageNode::Other;
            const GumboText &t = g->v.text;
            n.start = utf16(qsizetype(t.start_pos.offset));
            n.end = utf16(qsizetype(t.start_pos.offset + t.original_text.length));
            n.contentStart = n.contentEnd = n.end;
            break;
        }
        }
        const int index = int(nodes.size());
        if (n.parent >= 0) {
            PageNode &parent = nodes[size_t(n.parent)];
            ++parent.childNodes;
            // A formatting element the parser opened again carries the tags of the
            // one it copies, which stand before its parent: it has tags of its own.
            if (n.kind == PageNode::Element && n.start < parent.contentStart) {
                n.hasStartTag = n.hasEndTag = false;
                n.start = n.contentStart = n.end = n.contentEnd = parent.contentStart;
            }
        }
        nodes.push_back(n);
        if (gumbo)
            gumbo->push_back(g);
        if (children) {
            for (unsigned i = children->length; i-- > 0;)
                stack.push_back({static_cast<const GumboNode *>(children->data[i]), index});
        }
    }

    // Subtree sizes and the ends of elements without end tags, from the leaves up;
    // an element without a start tag begins with its first child.
    for (int i = int(nodes.size()) - 1; i >= 0; --i) {
        PageNode &n = nodes[size_t(i)];
        if (n.kind == PageNode::Element && !n.hasStartTag && n.subtreeSize > 1)
            n.start = n.contentStart = std::min(n.start, nodes[size_t(i) + 1].start);
        if (n.parent < 0)
            continue;
        PageNode &parent = nodes[size_t(n.parent)];
        parent.subtreeSize += n.subtreeSize;
        if (!parent.hasEndTag)
            parent.end = parent.contentEnd = std::max(parent.end, n.end);
    }
    std::vector<int> elementsSeen(nodes.size(), 0);
    for (size_t i = 1; i < nodes.size(); ++i) {
        PageNode &n = nodes[i];
        if (n.kind == PageNode::Element)
            n.elementIndex = elementsSeen[size_t(n.parent)]++;
    }
    return elements;
}

// Elements that a tag inside them may close or build anew by itself (a <p>
// closes the paragraph around it, a <li> the item, an <a> the link): inside
// one of them a piece of the page does not parse alone as it does in the whole.
bool closedFromWithin(const QString &name)
{
    static const QSet<QString> names = {
        QStringLiteral("p"),        QStringLiteral("li"),     QStringLiteral("dd"),      QStringLiteral("dt"),
        QStringLiteral("a"),        QStringLiteral("nobr"),   QStringLiteral("button"),  QStringLiteral("option"),
        QStringLiteral("optgroup"), QStringLiteral("select"), QStringLiteral("h1"),      QStringLiteral("h2"),
        QStringLiteral("h3"),       QStringLiteral("h4"),     QStringLiteral("h5"),      QStringLiteral("h6"),
        QStringLiteral("ruby"),     QStringLiteral("rb"),     QStringLiteral("rt"),      QStringLiteral("rp"),
        QStringLiteral("rtc"),      QStringLiteral("form"),   QStringLiteral("template")};
    return names.contains(name);
}

bool holdsRawText(const QString &name)
{
    static const QSet<QString> names = {
        QStringLiteral("script"),   QStringLiteral("style"),    QStringLiteral("textarea"), QStringLiteral("title"),
        QStringLiteral("xmp"),      QStringLiteral("iframe"),   QStringLiteral("noembed"),  QStringLiteral("noframes"),
        QStringLiteral("noscript"), QStringLiteral("plaintext")};
    return names.contains(name);
}

// The longest text, in characters, whose whole parse tree a map keeps for the
// content of its nodes: the tree of a page of 2 M characters is about 45 MB.
constexpr qsizetype kLongestTextWithTreeKept = 2'000'000;

// Pieces whose trees a map made anew keeps: enough for the preview, which
// may show a map a few changes older than the newest.
constexpr size_t kPiecesKept = 8;

// The root element and the body stand around all of a page's content.
constexpr int kDepthAroundPage = 2;

quint64 nextMapId()
{
    static std::atomic<quint64> last{0};
    return ++last;
}

} // namespace

struct PageMap::Tree {
    QByteArray utf8;
    // The tree lives in the arena and goes with it.
    ParseArena arena;
    GumboOutput *output = nullptr;

    // Parses utf8, as a whole page or, with a context, as that element's content.
    void parse(GumboTag context = GUMBO_TAG_LAST)
    {
        GumboOptions options = kGumboDefaultOptions;
        options.max_errors = kMostFaults;
        options.allocator = &ParseArena::allocate;
        options.deallocator = &ParseArena::deallocate;
        options.userdata = &arena;
        options.fragment_context = context;
        options.fragment_namespace = GUMBO_NAMESPACE_HTML;
        output = gumbo_parse_with_options(&options, utf8.constData(), size_t(utf8.size()));
    }
};

PageMap::PageMap(const QString &text)
    : m_textLength(text.size()), m_limitPassed(parseLimitPassed(text, kDepthAroundPage)), m_id(nextMapId())
{
    if (m_limitPassed.kind != ParseLimit::None)
        return;
    auto tree = std::make_shared<Tree>();
    // The preview file ends the text with a line end, which the engine puts in the body.
    tree->utf8 = text.toUtf8();
    tree->utf8 += '\n';
    tree->parse();
    const OffsetTable utf16(tree->utf8);
    // A big page's tree holds several times the text: its nodes' content is
    // not kept, and a change that no piece parsed anew can show reloads.
    const bool keepTree = m_textLength <= kLongestTextWithTreeKept;
    ElementNames names(m_unknownNames);
    m_elementCount =
        listSubtree(tree->output->root, utf16, names, m_nodes, keepTree ? &m_gumbo : nullptr, m_attributes);
    for (const PageNode &n : m_nodes)
        m_reopened = m_reopened || (n.repairs & PageNode::Reopened);

    const GumboDocument &document = tree->output->document->v.document;
    m_hasDoctype = document.has_doctype;
    m_quirks = document.doc_type_quirks_mode != GUMBO_DOCTYPE_NO_QUIRKS;
    const GumboVector &errors = tree->output->errors;
    for (unsigned i = 0; i < errors.length; ++i) {
        const auto *error = static_cast<const ParserError *>(errors.data[i]);
        m_faults.append({error->type, std::min(m_textLength, utf16(qsizetype(error->position.offset)))});
    }
    if (keepTree)
        m_wholeTree = std::move(tree);
}

int PageMap::elementToRemake(qsizetype from, qsizetype to) const
{
    // The innermost element around the change, tags included, with nothing
    // around it that a tag inside might close; the root and the body are never remade.
    int chosen = -1;
    for (int i = 0; i < int(m_nodes.size());) {
        const PageNode &n = m_nodes[size_t(i)];
        if (n.kind != PageNode::Element || n.start > from || to > n.end) {
            i += n.subtreeSize;
            continue;
        }
        if (n.parent >= 0 && n.name != QLatin1String("body"))
            chosen = i;
        if (n.parent >= 0 && closedFromWithin(n.name))
            break;
        ++i;
    }
    // Only an element closed by its own end tag ends where the whole page would
    // end it; the content of a script, a style or a text field is not markup,
    // and where it ends depends on what stands before it.
    while (chosen >= 0) {
        const PageNode &n = m_nodes[size_t(chosen)];
        if (n.hasStartTag && n.hasEndTag && n.repairs == 0 && !holdsRawText(n.name) && n.closedByOwnTag)
            break;
        chosen = m_nodes[size_t(n.parent)].parent >= 0 ? n.parent : -1;
        if (chosen >= 0 && m_nodes[size_t(chosen)].name == QLatin1String("body"))
            chosen = -1;
    }
    return chosen;
}

std::shared_ptr<const PageMap> PageMap::updated(const std::shared_ptr<const PageMap> &before, const QString &beforeText,
                                                const QString &text)
{
    if (!before || before->m_reopened || beforeText.size() != before->m_textLength)
        return nullptr;
    const std::vector<PageNode> &O = before->m_nodes;
    const qsizetype shorter = std::min(beforeText.size(), text.size());
    const qsizetype prefix =
        std::mismatch(beforeText.cbegin(), beforeText.cbegin() + shorter, text.cbegin()).first - beforeText.cbegin();
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && beforeText[beforeText.size() - 1 - suffix] == text[text.size() - 1 - suffix])
        ++suffix;
    const qsizetype shift = text.size() - beforeText.size();
    const int first = before->elementToRemake(prefix, beforeText.size() - suffix);
    if (first < 0)
        return nullptr;
    const PageNode &old = O[size_t(first)];
    const quint16 parentTag = O[size_t(old.parent)].tag;
    if (parentTag == PageNode::kNoTag)
        return nullptr;

    // An end tag inside that names an element around it may close that element
    // in the whole page, while alone the parser does not always report it.
    const qsizetype newLength = old.end + shift - old.start;
    QSet<QString> around;
    int depthAround = 0;
    for (int i = old.parent; i >= 0; i = O[size_t(i)].parent) {
        around.insert(O[size_t(i)].name);
        ++depthAround;
    }
    const QStringView piece = QStringView(text).mid(old.start, newLength);
    // Past a limit, the whole page is not parsed at all.
    if (parseLimitPassed(piece, depthAround).kind != ParseLimit::None)
        return nullptr;
    for (qsizetype at = piece.indexOf(u"</"); at >= 0; at = piece.indexOf(u"</", at + 2)) {
        qsizetype nameEnd = at + 2;
        while (nameEnd < piece.size() && !piece[nameEnd].isSpace() && piece[nameEnd] != u'/' && piece[nameEnd] != u'>')
            ++nameEnd;
        if (around.contains(piece.mid(at + 2, nameEnd - at - 2).toString().toLower()))
            return nullptr;
    }

    // The element's new source, parsed as the content of its parent.
    auto tree = std::make_shared<Tree>();
    tree->utf8 = piece.toUtf8();
    tree->parse(GumboTag(parentTag));
    const GumboVector &top = tree->output->root->v.element.children;
    if (tree->output->errors.length > 0 || top.length != 1)
        return nullptr;
    const OffsetTable utf16(tree->utf8);
    std::vector<std::shared_ptr<const QString>> unknownNames = before->m_unknownNames;
    ElementNames names(unknownNames);
    std::vector<PageNode> made;
    std::vector<const void *> madeGumbo;
    std::vector<PageAttribute> madeAttributes;
    const int madeElements =
        listSubtree(static_cast<const GumboNode *>(top.data[0]), utf16, names, made, &madeGumbo, madeAttributes);
    // One element from the first character to the last, closed by its own end
    // tag and made by the tags as written: the whole page would make the same.
    const PageNode &root = made.front();
    if (root.kind != PageNode::Element || root.name != old.name || !root.hasStartTag || !root.hasEndTag
        || root.start != 0 || root.end != newLength)
        return nullptr;
    // Inside it, only end tags left out where the markup allows it (the parser
    // reports any other). Without a document type a table does not close the
    // paragraph around it, and a form inside a form left open is ignored.
    for (const PageNode &n : made) {
        if ((n.repairs & ~PageNode::NoEndTag) || (before->m_quirks && n.name == QLatin1String("table"))
            || n.name == QLatin1String("form"))
            return nullptr;
    }
    if (root.repairs != 0)
        return nullptr;

    auto map = std::shared_ptr<PageMap>(new PageMap);
    map->m_id = nextMapId();
    map->m_textLength = text.size();
    map->m_hasDoctype = before->m_hasDoctype;
    map->m_quirks = before->m_quirks;
    map->m_wholeTree = before->m_wholeTree;
    map->m_unknownNames = std::move(unknownNames);
    const int oldSize = old.subtreeSize;
    const int grown = int(made.size()) - oldSize;
    int oldElements = 0;
    for (int i = first; i < first + oldSize; ++i)
        oldElements += O[size_t(i)].kind == PageNode::Element;
    map->m_elementCount = before->m_elementCount - oldElements + madeElements;

    // Nodes before the element stay, its ancestors growing; its own come from
    // the piece; those after it move with the change.
    std::vector<PageNode> &N = map->m_nodes;
    N.reserve(O.size() + size_t(std::max(grown, 0)));
    map->m_gumbo.reserve(N.capacity());
    auto keepGumbo = [&](size_t from, size_t to) {
        if (before->m_gumbo.empty())
            map->m_gumbo.insert(map->m_gumbo.end(), to - from, nullptr);
        else
            map->m_gumbo.insert(map->m_gumbo.end(), before->m_gumbo.begin() + qsizetype(from),
                                before->m_gumbo.begin() + qsizetype(to));
    };
    N.insert(N.end(), O.begin(), O.begin() + first);
    keepGumbo(0, size_t(first));
    int nextAncestor = old.parent;
    for (int i = first - 1; i >= 0; --i) {
        PageNode &n = N[size_t(i)];
        if (i == nextAncestor) {
            n.subtreeSize += grown;
            n.end += shift;
            n.contentEnd += shift;
            nextAncestor = n.parent;
        } else if (n.end > old.start) {
            // The tree's order is not the text's here (the parser moved nodes out
            // of a table): the element does not parse alone as in the whole.
            return nullptr;
        }
    }
    auto moved = [](PageNode n, qsizetype by) {
        n.start += by;
        n.end += by;
        n.contentStart += by;
        n.contentEnd += by;
        return n;
    };
    // The attributes follow their nodes in the same order.
    const int attributesBefore = old.firstAttribute;
    const int attributesAfter = size_t(first + oldSize) < O.size() ? O[size_t(first + oldSize)].firstAttribute
                                                                   : int(before->m_attributes.size());
    const int attributesGrown = int(madeAttributes.size()) - (attributesAfter - attributesBefore);
    // A second <body> or <html> tag gives its attributes to the element made
    // by the first: one written after the change belongs to an element before it.
    for (int a = 0; a < attributesBefore; ++a) {
        if (before->m_attributes[size_t(a)].end > old.start)
            return nullptr;
    }
    for (size_t i = 0; i < made.size(); ++i) {
        PageNode n = moved(made[i], old.start);
        n.firstAttribute += attributesBefore;
        if (i == 0) {
            n.parent = old.parent;
            n.nodeIndex = old.nodeIndex;
            n.elementIndex = old.elementIndex;
        } else {
            n.parent += first;
        }
        N.push_back(n);
    }
    map->m_gumbo.insert(map->m_gumbo.end(), madeGumbo.begin(), madeGumbo.end());
    for (size_t i = size_t(first + oldSize); i < O.size(); ++i) {
        if (O[i].start < old.end)
            return nullptr;
        PageNode n = moved(O[i], shift);
        if (n.parent >= first)
            n.parent += grown;
        n.firstAttribute += attributesGrown;
        N.push_back(n);
    }
    keepGumbo(size_t(first + oldSize), O.size());
    // The pieces parsed before stay where their nodes do; a piece whose element
    // was replaced whole goes. Only the newest few are kept: the nodes that
    // stay of an older one lose their content, so that editing does not pile
    // trees up.
    for (const Piece &piece : before->m_pieces) {
        if (piece.node < first)
            map->m_pieces.push_back(piece);
        else if (piece.node >= first + oldSize)
            map->m_pieces.push_back({piece.tree, piece.node + grown});
    }
    map->m_pieces.push_back({std::move(tree), first});
    if (map->m_pieces.size() > kPiecesKept) {
        const Piece &oldest = map->m_pieces.front();
        for (int i = oldest.node; i < oldest.node + N[size_t(oldest.node)].subtreeSize; ++i) {
            if (map->m_gumbo[size_t(i)] && oldest.tree->arena.holds(map->m_gumbo[size_t(i)]))
                map->m_gumbo[size_t(i)] = nullptr;
        }
        map->m_pieces.erase(map->m_pieces.begin());
    }

    std::vector<PageAttribute> &A = map->m_attributes;
    A.reserve(before->m_attributes.size() + size_t(std::max(attributesGrown, 0)));
    A.insert(A.end(), before->m_attributes.begin(), before->m_attributes.begin() + attributesBefore);
    for (PageAttribute attribute : madeAttributes) {
        attribute.start += old.start;
        attribute.end += old.start;
        A.push_back(std::move(attribute));
    }
    for (auto a = before->m_attributes.begin() + attributesAfter; a != before->m_attributes.end(); ++a) {
        PageAttribute attribute = *a;
        attribute.start += shift;
        attribute.end += shift;
        A.push_back(std::move(attribute));
    }

    // The faults of the element's old content go with it; its new content has none.
    for (const MarkupFault &fault : before->m_faults) {
        if (fault.position < old.start)
            map->m_faults.append(fault);
        else if (fault.position >= old.end)
            map->m_faults.append({fault.kind, std::min(map->m_textLength, fault.position + shift)});
    }
    map->m_remadeFrom = before->m_id;
    map->m_remade = first;
    return map;
}

const QString &NodeName::empty()
{
    static const QString none;
    return none;
}

bool operator==(const PageNode &a, const PageNode &b)
{
    return a.kind == b.kind && a.name == b.name && a.parent == b.parent && a.elementIndex == b.elementIndex
           && a.nodeIndex == b.nodeIndex && a.childNodes == b.childNodes && a.subtreeSize == b.subtreeSize
           && a.start == b.start && a.end == b.end && a.contentStart == b.contentStart && a.contentEnd == b.contentEnd
           && a.hasStartTag == b.hasStartTag && a.hasEndTag == b.hasEndTag && a.closedByOwnTag == b.closedByOwnTag
           && a.tag == b.tag && a.repairs == b.repairs && a.firstAttribute == b.firstAttribute;
}

bool operator==(const PageAttribute &a, const PageAttribute &b)
{
    return a.name == b.name && a.value == b.value && a.start == b.start && a.end == b.end && a.hasValue == b.hasValue
           && a.quoted == b.quoted;
}

ElementPath PageMap::pathAt(qsizetype offset) const
{
    int found = -1;
    for (int i = 0; i < int(m_nodes.size());) {
        const PageNode &n = m_nodes[size_t(i)];
        const bool holds = n.kind == PageNode::Element && n.start <= offset && offset < std::max(n.end, n.start + 1);
        if (holds) {
            found = i;
            ++i; // look inside
        } else {
            i += n.subtreeSize; // skip it
        }
        // Past the element found and its subtree: nothing deeper can follow.
        if (found >= 0 && i >= found + m_nodes[size_t(found)].subtreeSize)
            break;
    }
    return found < 0 ? ElementPath() : pathOf(found);
}

ElementPath PageMap::pathOf(int node) const
{
    ElementPath path;
    for (int i = node; i >= 0 && m_nodes[size_t(i)].parent >= 0; i = m_nodes[size_t(i)].parent)
        path.prepend(m_nodes[size_t(i)].elementIndex);
    return path;
}

int PageMap::nodeAt(const ElementPath &path) const
{
    if (m_nodes.empty())
        return -1;
    int node = 0;
    for (const int wanted : path) {
        const PageNode &parent = m_nodes[size_t(node)];
        int child = node + 1;
        const int last = node + parent.subtreeSize;
        while (child < last
               && !(m_nodes[size_t(child)].kind == PageNode::Element && m_nodes[size_t(child)].elementIndex == wanted))
            child += m_nodes[size_t(child)].subtreeSize;
        if (child >= last)
            return -1;
        node = child;
    }
    return node;
}

qsizetype PageMap::startOf(const ElementPath &path) const
{
    const int node = nodeAt(path);
    return node < 0 ? -1 : std::min<qsizetype>(m_nodes[size_t(node)].start, m_textLength);
}

QList<PageAttribute> PageMap::attributes(int node) const
{
    if (node < 0 || size_t(node) >= m_nodes.size())
        return {};
    // A node's attributes end where the next node's would start.
    const auto first = m_attributes.begin() + m_nodes[size_t(node)].firstAttribute;
    const auto end = size_t(node) + 1 < m_nodes.size() ? m_attributes.begin() + m_nodes[size_t(node) + 1].firstAttribute
                                                       : m_attributes.end();
    return QList<PageAttribute>(first, end);
}

QByteArray PageMap::nodeJson(int node) const
{
    QByteArray out;
    // Writes a leaf whole, or an element's name and attributes; true when children follow.
    auto open = [&out](const GumboNode *g) {
        if (g->type != GUMBO_NODE_ELEMENT && g->type != GUMBO_NODE_TEMPLATE) {
            if (g->type == GUMBO_NODE_COMMENT) {
                out += "{\"m\":";
                appendJsonString(out, g->v.text.text);
                out += '}';
            } else {
                appendJsonString(out, g->v.text.text);
            }
            return false;
        }
        const GumboElement &e = g->v.element;
        QByteArray name = elementName(g).toUtf8();
        if (e.tag_namespace == GUMBO_NAMESPACE_SVG) {
            const GumboStringPiece piece{name.constData(), size_t(name.size())};
            if (const char *svg = gumbo_normalize_svg_tagname(&piece))
                name = svg;
        }
        out += '[';
        appendJsonString(out, name.constData(), size_t(name.size()));
        out += ',' + QByteArray::number(int(e.tag_namespace)) + ",[";
        for (unsigned a = 0; a < e.attributes.length; ++a) {
            const auto *attribute = static_cast<const GumboAttribute *>(e.attributes.data[a]);
            out += a ? ",[" : "[";
            appendJsonString(out, attribute->name);
            out += ',';
            appendJsonString(out, attribute->value);
            out += ',' + QByteArray::number(int(attribute->attr_namespace)) + ']';
        }
        out += ']';
        return true;
    };
    // Depth first with a stack of its own: deeply nested pages do not exhaust the
    // thread's stack. Children come from the map, which stays current where a
    // parser's tree of an earlier text does not.
    struct Step {
        int next;
        int end;
    };
    for (int n = node; n < node + m_nodes[size_t(node)].subtreeSize; ++n) {
        if (size_t(n) >= m_gumbo.size() || !m_gumbo[size_t(n)])
            return {};
    }
    std::vector<Step> stack;
    auto enter = [&](int n) {
        if (open(static_cast<const GumboNode *>(m_gumbo[size_t(n)])))
            stack.push_back({n + 1, n + m_nodes[size_t(n)].subtreeSize});
    };
    enter(node);
    while (!stack.empty()) {
        Step &step = stack.back();
        if (step.next < step.end) {
            const int child = step.next;
            step.next += m_nodes[size_t(child)].subtreeSize;
            out += ',';
            enter(child);
            continue;
        }
        out += ']';
        stack.pop_back();
    }
    return out;
}

namespace {

// The patch when next was made from shown by parsing one element anew: that
// element is replaced whole. The nodes before it are the same in both maps.
bool planRemade(const PageMap &shown, const PageMap &next, PreviewPatch &patch)
{
    const std::vector<PageNode> &N = next.nodes();
    const int node = next.remadeNode();
    const PageNode &made = N[size_t(node)];
    bool inBody = false;
    for (int i = made.parent; i >= 0; i = N[size_t(i)].parent) {
        if (reloadsPage(N[size_t(i)].name))
            return false;
        inBody = inBody || N[size_t(i)].name == QLatin1String("body");
    }
    if (!inBody || subtreeReloads(shown.nodes(), node, node + shown.nodes()[size_t(node)].subtreeSize)
        || subtreeReloads(N, node, node + made.subtreeSize))
        return false;
    patch = PreviewPatch();
    patch.parent = next.pathOf(made.parent);
    patch.from = made.nodeIndex;
    patch.removed = 1;
    patch.childNodesBefore = patch.childNodesAfter = N[size_t(made.parent)].childNodes;
    patch.elementsBefore = shown.elementCount();
    patch.elementsAfter = next.elementCount();
    patch.added = {node};
    return true;
}

} // namespace

bool planPatch(const QString &shownText, const PageMap &shown, const QString &nextText, const PageMap &next,
               PreviewPatch &patch)
{
    const std::vector<PageNode> &O = shown.nodes();
    const std::vector<PageNode> &N = next.nodes();
    if (O.empty() || N.empty() || shownText.size() != shown.textLength() || nextText.size() != next.textLength())
        return false;
    if (next.remadeFrom() == shown.id() && next.remadeNode() >= 0)
        return planRemade(shown, next, patch);
    const qsizetype shorter = std::min(shownText.size(), nextText.size());
    qsizetype prefix = 0;
    while (prefix < shorter && shownText[prefix] == nextText[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix
           && shownText[shownText.size() - 1 - suffix] == nextText[nextText.size() - 1 - suffix])
        ++suffix;
    const qsizetype oldEnd = shownText.size() - suffix;
    const qsizetype newEnd = nextText.size() - suffix;
    const qsizetype shift = nextText.size() - shownText.size();

    // The innermost element whose content, between its own tags, holds the change in both.
    auto holder = [prefix](const std::vector<PageNode> &nodes, qsizetype changeEnd) {
        int found = -1;
        for (int i = 0; i < int(nodes.size()); ++i) {
            const PageNode &n = nodes[size_t(i)];
            if (n.kind != PageNode::Element || n.contentStart > prefix)
                continue;
            // The body holds all that follows it when its end tag is left out.
            const bool body = n.name == QLatin1String("body");
            if ((n.hasStartTag || body) && (n.hasEndTag ? changeEnd <= n.contentEnd : body))
                found = i;
        }
        return found;
    };
    const int parentNew = holder(N, newEnd);
    if (parentNew < 0 || next.pathOf(parentNew) != shown.pathOf(holder(O, oldEnd)))
        return false;
    const int parentOld = shown.nodeAt(next.pathOf(parentNew));
    if (parentOld != parentNew || O[size_t(parentOld)].name != N[size_t(parentNew)].name)
        return false;
    bool inBody = false;
    for (int i = parentNew; i >= 0; i = N[size_t(i)].parent) {
        if (reloadsPage(N[size_t(i)].name))
            return false;
        inBody = inBody || N[size_t(i)].name == QLatin1String("body");
    }
    if (!inBody)
        return false;

    // Children kept before and after the change: a text child next to it may grow into it.
    auto keptBefore = [prefix](const PageNode &c) {
        return c.end < prefix
               || (c.end == prefix && c.kind != PageNode::Text && (c.kind != PageNode::Element || c.hasEndTag));
    };
    auto keptAfter = [](const PageNode &c, qsizetype changeEnd) {
        return c.start > changeEnd
               || (c.start == changeEnd && c.kind != PageNode::Text && (c.kind != PageNode::Element || c.hasStartTag));
    };
    struct Children {
        int headCount = 0;
        int tailCount = 0;
        int firstReplaced = 0;
        int firstKept = 0; // preorder index of the first child kept after the change
    };
    auto split = [&](const std::vector<PageNode> &nodes, int parent, qsizetype changeEnd) {
        Children c;
        std::vector<int> kids;
        for (int i = parent + 1; i < parent + nodes[size_t(parent)].subtreeSize; i += nodes[size_t(i)].subtreeSize)
            kids.push_back(i);
        while (c.headCount < int(kids.size()) && keptBefore(nodes[size_t(kids[size_t(c.headCount)])]))
            ++c.headCount;
        while (c.tailCount < int(kids.size()) - c.headCount
               && keptAfter(nodes[size_t(kids[kids.size() - 1 - size_t(c.tailCount)])], changeEnd))
            ++c.tailCount;
        const int end = parent + nodes[size_t(parent)].subtreeSize;
        c.firstReplaced = c.headCount < int(kids.size()) ? kids[size_t(c.headCount)] : end;
        c.firstKept = c.tailCount > 0 ? kids[kids.size() - size_t(c.tailCount)] : end;
        return c;
    };
    const Children before = split(O, parentOld, oldEnd);
    const Children after = split(N, parentNew, newEnd);
    if (before.headCount != after.headCount || before.tailCount != after.tailCount
        || before.firstReplaced != after.firstReplaced)
        return false;

    // Everything before the replaced children is the same, but the ends of the parent and its ancestors.
    QSet<int> ancestors;
    for (int i = parentNew; i >= 0; i = N[size_t(i)].parent)
        ancestors.insert(i);
    for (int i = 0; i < after.firstReplaced; ++i) {
        const PageNode &a = O[size_t(i)];
        const PageNode &b = N[size_t(i)];
        if (ancestors.contains(i)) {
            if (a.name != b.name || a.start != b.start || a.contentStart != b.contentStart || a.parent != b.parent)
                return false;
        } else if (!sameShape(a, b, 0) || a.parent != b.parent) {
            return false;
        }
    }
    // Everything after them is the same, moved by the change.
    const int indexShift = after.firstKept - before.firstKept;
    if (int(O.size()) - before.firstKept != int(N.size()) - after.firstKept)
        return false;
    for (int i = before.firstKept; i < int(O.size()); ++i) {
        const PageNode &a = O[size_t(i)];
        const PageNode &b = N[size_t(i + indexShift)];
        const int expectedParent = a.parent < before.firstReplaced ? a.parent : a.parent + indexShift;
        if (!sameShape(a, b, shift) || b.parent != expectedParent)
            return false;
    }
    if (subtreeReloads(O, before.firstReplaced, before.firstKept)
        || subtreeReloads(N, after.firstReplaced, after.firstKept))
        return false;

    const PageNode &oldParent = O[size_t(parentOld)];
    const PageNode &newParent = N[size_t(parentNew)];
    patch = PreviewPatch();
    patch.parent = next.pathOf(parentNew);
    patch.from = after.headCount;
    patch.removed = oldParent.childNodes - before.headCount - before.tailCount;
    patch.childNodesBefore = oldParent.childNodes;
    patch.childNodesAfter = newParent.childNodes;
    patch.elementsBefore = shown.elementCount();
    patch.elementsAfter = next.elementCount();
    for (int i = after.firstReplaced; i < after.firstKept; i += N[size_t(i)].subtreeSize)
        patch.added.push_back(i);
    return patch.removed > 0 || !patch.added.empty();
}

} // namespace quillon
