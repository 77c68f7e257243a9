#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QTextBlock>

class QTextCursor;
class QTextDocument;

namespace quillon {

// A text box cannot hold a line of megabytes as one block (every keystroke would
// lay out the whole line again), so such a line is shown as several blocks,
// broken after tag ends. A block that goes on with the line of the block above
// it is marked; wherever the text is taken, a marked block joins the one above
// it without a line end, so the page's bytes never change.

// Lines up to this long stay one block.
constexpr int kLongestShownLine = 1000;
// A piece of a longer line ends at the first '>' after this many characters.
constexpr int kShownPieceLength = 250;

// True when the block goes on with the line of the block above it.
bool continuesLine(const QTextBlock &block);

// The text as the box shows it: long lines broken with line feeds, and the
// numbers of the blocks (counted from the text's first line) that go on with
// the line above them, in order.
struct ShownText {
    QString text;
    QList<int> continuing;
};
ShownText shownText(const QString &text, int longest = kLongestShownLine, int piece = kShownPieceLength);

// Whether a document filled with text gives it back character for character:
// it takes '\r', U+2029 and its own frame marks for line ends.
bool documentGivesBack(QStringView text);

// Replaces the cursor's selection by text as one edit (one undo step), long lines
// broken softly; every line end of the text becomes a real line end, even in the
// middle of a broken line.
void insertShownText(QTextCursor &cursor, const QString &text);

// Marks the blocks of a document just filled with shown.text, outside the undo
// history (for a page just put into the box, which has nothing to undo).
void markContinuingBlocks(QTextDocument &document, const QList<int> &continuing);

// Whether any block of the document has ever been marked since its text was last
// set: a page without marks is read the quick way.
bool mayHaveSoftBreaks(const QTextDocument &document);

// The text between two positions of the box: a line feed at every real line
// end, nothing at a soft break.
QString textBetween(const QTextDocument &document, int from, int to);
// The whole page's text, as saving, the preview and recovery take it.
QString pageText(const QTextDocument &document);

// Lines of the page, counting a broken line once.
int lineCount(const QTextDocument &document);
// The first block of a line (from 0).
QTextBlock firstBlockOfLine(const QTextDocument &document, int line);

// One whole line of the page with its pieces' places in the box: offsets in the
// line turn into positions of the box.
class PageLine {
public:
    // The line the block belongs to.
    explicit PageLine(const QTextBlock &block);

    const QString &text() const { return m_text; }
    // The box position of the character at offset; an end (exclusive) at a soft
    // break stays at the end of the piece before it.
    int position(int offset, bool isEnd = false) const;
    QTextBlock firstBlock() const { return m_first; }
    QTextBlock lastBlock() const { return m_last; }

private:
    QString m_text;
    QTextBlock m_first;
    QTextBlock m_last;
    // Each piece's offset in the line and its box position.
    QList<int> m_offsets;
    QList<int> m_positions;
};

// Soft break places in a copy of the page: the offsets (in the joined text)
// where a soft break was taken out, in order. Turns offsets of the copy into
// positions of the box.
int shownPosition(const QList<int> &softBreaks, int offset, bool isEnd = false);
// The other way: the offset in the copy of a position of the box.
int joinedOffset(const QList<int> &softBreaks, int position);

// The soft breaks of one document, as a copy of its page would find them,
// looked for only as far as a question needs and forgotten from the place of
// each change on: after a keystroke, only the pieces from the change to the
// place asked about are looked at again.
class SoftBreakIndex {
public:
    // Another document, or the same one filled anew.
    void setDocument(const QTextDocument *document);
    // The document changed from this position on.
    void changedFrom(int position);
    // Offsets into the page's text and places in the box, both ways, as
    // joinedOffset() and shownPosition() give them.
    int pageOffsetAt(int position);
    int positionAtPageOffset(int offset, bool isEnd = false);
    // The line (from 0) a block of the document belongs to.
    int lineOfBlock(const QTextBlock &block);

private:
    // Looks at the blocks that start at or before position and whose break
    // would stand at or before offset in the page.
    void lookThrough(int position, int offset);
    // How many of the breaks found stand before a position of the box.
    int breaksBefore(int position) const;

    const QTextDocument *m_document = nullptr;
    QList<int> m_breaks;
    // The blocks that start before this position have been looked at.
    int m_lookedTo = 0;
};

} // namespace quillon
