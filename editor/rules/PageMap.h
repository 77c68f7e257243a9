#pragma once

#include "ParseLimits.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace quillon {

// An element's lower-case name, kept once for every node of that name: a big
// page has a million nodes, and this handle is a third of a string's size.
// Empty for other kinds of node.
class NodeName {
public:
    NodeName() = default;
    // kept lives as long as any map holding a node with this name.
    explicit NodeName(const QString *kept) : m_kept(kept) {}

    const QString &text() const { return m_kept ? *m_kept : empty(); }
    operator const QString &() const { return text(); }
    bool isEmpty() const { return text().isEmpty(); }

    friend bool operator==(const NodeName &a, const NodeName &b) { return a.text() == b.text(); }
    friend bool operator!=(const NodeName &a, const NodeName &b) { return a.text() != b.text(); }
    friend bool operator==(const NodeName &a, QLatin1String b) { return a.text() == b; }
    friend bool operator!=(const NodeName &a, QLatin1String b) { return a.text() != b; }

private:
    static const QString &empty();
    const QString *m_kept = nullptr;
};

// One node of the parsed page, in document order. A big page has a million
// of them: the small fields are packed together.
struct PageNode {
    enum Kind : quint8 {
        Element,
        Text,
        Comment,
        Other
    };
    Kind kind = Element;
    bool hasStartTag = false;
    bool hasEndTag = false;
    // Its end tag names it: the parser takes any end tag of an unknown name for
    // that of any element of an unknown name.
    bool closedByOwnTag = false;
    // The parser's number for a known HTML element name; kNoTag for any other node.
    static constexpr quint16 kNoTag = 0xFFFF;
    quint16 tag = kNoTag;
    // What the parser made of the markup on its own, beyond what the tags say.
    enum Repair : quint16 {
        NoEndTag = 1,   // no end tag of its own: something else closed it
        FromEndTag = 2, // made from an end tag with nothing open to close (</p>, </br>)
        Reopened = 4,   // a formatting element the parser opened again or moved
        Foreign = 8,    // an SVG or MathML element, where "/>" closes
    };
    quint16 repairs = 0;
    // Lower-case element name; empty for other kinds.
    NodeName name;
    // Index of the parent node in PageMap::nodes(), -1 for the root element.
    int parent = -1;
    // Index among the parent's element children (the browser's `children`), -1 for non-elements.
    int elementIndex = -1;
    // Index among the parent's child nodes (the browser's `childNodes`).
    int nodeIndex = 0;
    int childNodes = 0;
    // Number of nodes in this node's subtree, itself included.
    int subtreeSize = 1;
    // The element's attributes are PageMap's from firstAttribute up to the next
    // node's firstAttribute (or the end): every node says where its attributes
    // would start.
    int firstAttribute = 0;
    // Source range in UTF-16 offsets of the text: from the start tag (or the
    // first character) to just past the end tag (or the last character). An
    // element without a start tag begins where the parser made it. A page is
    // far shorter than 2^31 characters (the editor opens 64 MB at most).
    qint32 start = 0;
    qint32 end = 0;
    // Where the element's content begins and ends: just past the start tag and
    // at its end tag; contentEnd is end when it has no end tag.
    qint32 contentStart = 0;
    qint32 contentEnd = 0;
};

bool operator==(const PageNode &a, const PageNode &b);
inline bool operator!=(const PageNode &a, const PageNode &b)
{
    return !(a == b);
}

// An attribute as written in a start tag, with its place in the text (UTF-16 offsets).
struct PageAttribute {
    QString name;
    QString value;
    qsizetype start = 0;
    qsizetype end = 0;
    bool hasValue = false;
    bool quoted = false;
};

bool operator==(const PageAttribute &a, const PageAttribute &b);

// A fault the parser found in the markup: the parser's own code for its kind
// and where in the text (UTF-16 offset) it found it.
struct MarkupFault {
    int kind = 0;
    qsizetype position = 0;
};

// A path addresses an element by its element-child indexes from the root
// element; the root itself has the empty path. The parser follows the same
// algorithm as the web engine, implied elements included, so a path addresses
// the same element in the preview.
using ElementPath = QList<int>;

// The page's elements and where each stands in the source, with the faults in
// its markup. Built from the text in time linear in its length; immutable.
// A page that passes a parse limit is not parsed: one that nests elements
// deeper than the web engine does (the parser's time grows with the square of
// the depth, and the engine builds such a page otherwise), or has a tag of a
// thousand attributes. Its map has no nodes and says where the limit was passed.
class PageMap {
public:
    PageMap() = default;
    explicit PageMap(const QString &text);

    const std::vector<PageNode> &nodes() const { return m_nodes; }
    const QList<MarkupFault> &faults() const { return m_faults; }
    qsizetype textLength() const { return m_textLength; }
    int elementCount() const { return m_elementCount; }
    bool hasDoctype() const { return m_hasDoctype; }
    // Where the page passes a limit of what its map follows, if it does.
    const ParseLimit &limitPassed() const { return m_limitPassed; }
    // The attributes written in the element's own start tag; none for an element without one.
    QList<PageAttribute> attributes(int node) const;

    // The innermost element whose range holds offset; empty when none does
    // (the offset is in the document type or past the root).
    ElementPath pathAt(qsizetype offset) const;
    // Index of the node of the element at path, or -1.
    int nodeAt(const ElementPath &path) const;
    // Where the element at path starts in the source, or -1 when there is no such element.
    qsizetype startOf(const ElementPath &path) const;
    ElementPath pathOf(int node) const;

    // A node's content for building it anew, as a JSON value: text as a
    // string, an element as [name, namespace, [attribute name, value, namespace]…, children…],
    // a comment as {"m": text}. Empty when the map no longer holds the content
    // of some node in it: only the newest parse's is kept.
    QByteArray nodeJson(int node) const;

    // The map of text made from the map of the text before it by parsing anew
    // only the element around the change, when that element parses alone as it
    // does in the whole page; null when only a whole parse is sure. Linear in
    // the number of nodes, with a parse of the element alone.
    static std::shared_ptr<const PageMap> updated(const std::shared_ptr<const PageMap> &before,
                                                  const QString &beforeText, const QString &text);
    // Tells maps apart: no two maps share an id.
    quint64 id() const { return m_id; }
    // For a map made by updated(): the id of the map it came from and the node
    // of the element made anew; else 0 and -1.
    quint64 remadeFrom() const { return m_remadeFrom; }
    int remadeNode() const { return m_remade; }

private:
    struct Tree;
    int elementToRemake(qsizetype from, qsizetype to) const;

    std::vector<PageNode> m_nodes;
    QList<MarkupFault> m_faults;
    qsizetype m_textLength = 0;
    ParseLimit m_limitPassed;
    int m_elementCount = 0;
    bool m_hasDoctype = false;
    // Parsed without a document type that asks for standards mode.
    bool m_quirks = false;
    // The parser opened a formatting element again somewhere.
    bool m_reopened = false;
    quint64 m_id = 0;
    quint64 m_remadeFrom = 0;
    int m_remade = -1;
    std::vector<PageAttribute> m_attributes;
    // The names of the nodes' elements that the parser does not know, which
    // the nodes point to; a map made by updated() keeps those of the map it came from.
    std::vector<std::shared_ptr<const QString>> m_unknownNames;
    // The parsers' trees, for the content of nodes: node i is m_gumbo[i], null
    // when its tree is gone; none at all in a map that never kept its tree.
    // A map made by updated() shares the whole page's tree with the map it
    // came from, and the trees of the latest pieces parsed anew, each with the
    // node of the element it made.
    struct Piece {
        std::shared_ptr<Tree> tree;
        int node = -1;
    };
    std::shared_ptr<Tree> m_wholeTree;
    std::vector<Piece> m_pieces;
    std::vector<const void *> m_gumbo;
};

// How the preview, showing the page of shown, becomes the page of next without
// a reload: the child nodes [from, from + removed) of the element at parent
// are replaced by the nodes of next listed in added.
struct PreviewPatch {
    ElementPath parent;
    int from = 0;
    int removed = 0;
    // Child nodes of the parent before and after, and elements of the page before and after.
    int childNodesBefore = 0;
    int childNodesAfter = 0;
    int elementsBefore = 0;
    int elementsAfter = 0;
    std::vector<int> added;
};

// The patch from the page shownText (mapped as shown) to nextText (mapped as
// next), or false when only a reload is sure to show it: the change is outside
// the body, touches a script, a style or another element that does more than
// show its content, or the trees differ outside the replaced nodes.
bool planPatch(const QString &shownText, const PageMap &shown, const QString &nextText, const PageMap &next,
               PreviewPatch &patch);

} // namespace quillon
