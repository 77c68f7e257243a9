#include "PageMap.h"

#include <QSet>

#include <gumbo.h>

#include <algorithm>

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

QString elementName(const GumboNode *node)
{
    const GumboElement &e = node->v.element;
    if (e.tag != GUMBO_TAG_UNKNOWN)
        return QString::fromLatin1(gumbo_normalized_tagname(e.tag));
    GumboStringPiece name = e.original_tag;
    gumbo_tag_from_original_text(&name);
    return QString::fromUtf8(name.data, qsizetype(name.length)).toLower();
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

// UTF-16 units in the UTF-8 bytes [from, to).
qsizetype unitsBetween(const QByteArray &utf8, qsizetype from, qsizetype to)
{
    qsizetype units = 0;
    for (qsizetype i = from; i < to && i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if ((b & 0xC0) != 0x80)
            units += b >= 0xF0 ? 2 : 1;
    }
    return units;
}

} // namespace

struct PageMap::Tree {
    QByteArray utf8;
    GumboOutput *output = nullptr;
    ~Tree()
    {
        if (output)
            gumbo_destroy_output(&kGumboDefaultOptions, output);
    }
};

PageMap::PageMap(const QString &text) : m_textLength(text.size()), m_tree(std::make_shared<Tree>())
{
    // The preview file ends the text with a line end, which the engine puts in the body.
    m_tree->utf8 = (text + QLatin1Char('\n')).toUtf8();
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = kMostFaults;
    m_tree->output = gumbo_parse_with_options(&options, m_tree->utf8.constData(), size_t(m_tree->utf8.size()));
    const OffsetTable utf16(m_tree->utf8);

    struct Pending {
        const GumboNode *node;
        int parent;
    };
    std::vector<Pending> stack{{m_tree->output->root, -1}};
    while (!stack.empty()) {
        const Pending item = stack.back();
        stack.pop_back();
        const GumboNode *g = item.node;
        PageNode n;
        n.parent = item.parent;
        n.nodeIndex = int(g->index_within_parent);
        const GumboVector *children = nullptr;
        switch (g->type) {
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            const GumboElement &e = g->v.element;
            n.kind = PageNode::Element;
            n.name = elementName(g);
            n.hasStartTag = e.original_tag.length > 0;
            n.hasEndTag = e.original_end_tag.length > 0;
            n.start = utf16(qsizetype(e.start_pos.offset));
            n.contentStart = n.hasStartTag ? utf16(qsizetype(e.start_pos.offset + e.original_tag.length)) : n.start;
            n.end = n.hasEndTag ? utf16(qsizetype(e.end_pos.offset + e.original_end_tag.length)) : n.contentStart;
            n.contentEnd = n.hasEndTag ? utf16(qsizetype(e.end_pos.offset)) : n.end;
            n.repairs = repairsOf(g);
            // A template's content is not among its children in the browser.
            if (g->type == GUMBO_NODE_ELEMENT)
                children = &e.children;
            ++m_elementCount;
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
        const int index = int(m_nodes.size());
        if (n.parent >= 0) {
            PageNode &parent = m_nodes[size_t(n.parent)];
            ++parent.childNodes;
            // A formatting element the parser opened again carries the tags of the
            // one it copies, which stand before its parent: it has tags of its own.
            if (n.kind == PageNode::Element && n.start < parent.contentStart) {
                n.hasStartTag = n.hasEndTag = false;
                n.start = n.contentStart = n.end = n.contentEnd = parent.contentStart;
            }
        }
        m_nodes.push_back(n);
        m_gumbo.push_back(g);
        if (children) {
            for (unsigned i = children->length; i-- > 0;)
                stack.push_back({static_cast<const GumboNode *>(children->data[i]), index});
        }
    }

    // Subtree sizes and the ends of elements without end tags, from the leaves up;
    // an element without a start tag begins with its first child.
    for (int i = int(m_nodes.size()) - 1; i >= 0; --i) {
        PageNode &n = m_nodes[size_t(i)];
        if (n.kind == PageNode::Element && !n.hasStartTag && n.subtreeSize > 1)
            n.start = n.contentStart = std::min(n.start, m_nodes[size_t(i) + 1].start);
        if (n.parent < 0)
            continue;
        PageNode &parent = m_nodes[size_t(n.parent)];
        parent.subtreeSize += n.subtreeSize;
        if (!parent.hasEndTag)
            parent.end = parent.contentEnd = std::max(parent.end, n.end);
    }
    std::vector<int> elementsSeen(m_nodes.size(), 0);
    for (size_t i = 1; i < m_nodes.size(); ++i) {
        PageNode &n = m_nodes[i];
        if (n.kind == PageNode::Element)
            n.elementIndex = elementsSeen[size_t(n.parent)]++;
    }

    m_hasDoctype = m_tree->output->document->v.document.has_doctype;
    const GumboVector &errors = m_tree->output->errors;
    for (unsigned i = 0; i < errors.length; ++i) {
        const auto *error = static_cast<const ParserError *>(errors.data[i]);
        m_faults.append({error->type, std::min(m_textLength, utf16(qsizetype(error->position.offset)))});
    }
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
    return node < 0 ? -1 : std::min(m_nodes[size_t(node)].start, m_textLength);
}

QList<PageAttribute> PageMap::attributes(int node) const
{
    QList<PageAttribute> found;
    if (node < 0 || size_t(node) >= m_nodes.size() || !m_nodes[size_t(node)].hasStartTag)
        return found;
    const auto *g = static_cast<const GumboNode *>(m_gumbo[size_t(node)]);
    const GumboElement &e = g->v.element;
    // Offsets count from the start tag, whose place in both forms is known.
    const qsizetype tagByte = qsizetype(e.start_pos.offset);
    const qsizetype tagStart = m_nodes[size_t(node)].start;
    const QByteArray &utf8 = m_tree->utf8;
    for (unsigned a = 0; a < e.attributes.length; ++a) {
        const auto *attribute = static_cast<const GumboAttribute *>(e.attributes.data[a]);
        PageAttribute out;
        out.name = QString::fromUtf8(attribute->name);
        out.value = QString::fromUtf8(attribute->value);
        // The original pieces point into the parsed bytes.
        const qsizetype nameByte = attribute->original_name.data - utf8.constData();
        const qsizetype nameEnd = nameByte + qsizetype(attribute->original_name.length);
        qsizetype afterName = nameEnd;
        while (afterName < utf8.size() && QChar::isSpace(uchar(utf8[afterName])))
            ++afterName;
        out.hasValue = afterName < utf8.size() && utf8[afterName] == '=' && attribute->original_value.length > 0;
        const qsizetype endByte = out.hasValue ? attribute->original_value.data - utf8.constData()
                                                     + qsizetype(attribute->original_value.length)
                                               : nameEnd;
        out.quoted =
            out.hasValue && (attribute->original_value.data[0] == '"' || attribute->original_value.data[0] == '\'');
        out.start = tagStart + unitsBetween(utf8, tagByte, nameByte);
        out.end = out.start + unitsBetween(utf8, nameByte, endByte);
        found.append(out);
    }
    return found;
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
    // Depth first with a stack of its own: deeply nested pages do not exhaust the thread's stack.
    struct Step {
        const GumboNode *node;
        unsigned nextChild;
    };
    const auto *root = static_cast<const GumboNode *>(m_gumbo[size_t(node)]);
    std::vector<Step> stack;
    if (open(root))
        stack.push_back({root, 0});
    while (!stack.empty()) {
        const GumboNode *g = stack.back().node;
        const GumboVector &children = g->v.element.children;
        // A template's content is not among its children in the browser.
        if (g->type == GUMBO_NODE_ELEMENT && stack.back().nextChild < children.length) {
            const auto *child = static_cast<const GumboNode *>(children.data[stack.back().nextChild++]);
            out += ',';
            if (open(child))
                stack.push_back({child, 0});
            continue;
        }
        out += ']';
        stack.pop_back();
    }
    return out;
}

bool planPatch(const QString &shownText, const PageMap &shown, const QString &nextText, const PageMap &next,
               PreviewPatch &patch)
{
    const std::vector<PageNode> &O = shown.nodes();
    const std::vector<PageNode> &N = next.nodes();
    if (O.empty() || N.empty() || shownText.size() != shown.textLength() || nextText.size() != next.textLength())
        return false;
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
