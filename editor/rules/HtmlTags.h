#pragma once

#include <QList>
#include <QString>
#include <QStringView>

class QTextDocument;

namespace quillon {

// One tag of a source line, as the colouring scanner sees it: never one inside
// a comment or inside the text of a script or style element.
struct TagToken {
    int start = 0;            // the '<'
    int length = 0;           // up to and including its '>', or to the line end
    QString name;             // as written
    bool closing = false;     // </name>
    bool selfClosing = false; // <name ... />
    bool complete = false;    // its '>' is on this line
};

// Appends the tags of one line, scanned from the state the line above ended in,
// and returns the state this line ends in.
int scanTags(QStringView line, int stateIn, QList<TagToken> &out);

// Elements that never have an end tag (br, img, input, …).
bool isVoidElement(QStringView name);

// The lines of a page with the scanner state each one starts in.
class SourceLines {
public:
    virtual ~SourceLines() = default;
    virtual int count() const = 0;
    virtual QString text(int line) const = 0;
    virtual int stateBefore(int line) const = 0;
};

// The lines of a text, each state worked out from the top.
class TextLines : public SourceLines {
public:
    explicit TextLines(const QString &text);
    int count() const override { return int(m_lines.size()); }
    QString text(int line) const override { return m_lines.at(line); }
    int stateBefore(int line) const override { return m_states.at(line); }

private:
    QStringList m_lines;
    QList<int> m_states;
};

// The lines of the source box, each state as its colouring left it.
class DocumentLines : public SourceLines {
public:
    explicit DocumentLines(const QTextDocument *document) : m_document(document) {}
    int count() const override;
    QString text(int line) const override;
    int stateBefore(int line) const override;

private:
    const QTextDocument *m_document;
};

// Where a tag stands: its line, and its start and length in that line.
struct TagPlace {
    int line = -1;
    int start = 0;
    int length = 0;

    bool isValid() const { return line >= 0; }
    bool operator==(const TagPlace &o) const { return line == o.line && start == o.start && length == o.length; }
};

// The end tag to put after the caret when the user has just typed the '>' that
// ends a start tag (column: the caret, just after that '>'); empty for end tags,
// void and self-closed elements, a '>' inside a comment, a quoted value or the
// text of a script or style element, and when that end tag already follows.
QString endTagForTypedBracket(const SourceLines &lines, int line, int column);

// What completes "</" just typed before the caret: the innermost element still
// open above it and '>' ("p>"), or empty (inside a comment or a tag, or nothing open).
QString endTagCompletion(const SourceLines &lines, int line, int column);

// The tag the caret touches and the tag it pairs with; both invalid when the
// caret touches no tag or its partner is not within reach.
struct TagPair {
    TagPlace tag;
    TagPlace partner;
};
TagPair matchingTag(const SourceLines &lines, int line, int column);

} // namespace quillon
