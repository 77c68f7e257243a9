#pragma once

#include <QList>
#include <QObject>
#include <QPalette>
#include <QStringView>
#include <QTextCharFormat>
#include <QTimer>

#include <array>
#include <climits>

class QTextBlock;
class QTextDocument;

namespace quillon {

// What a coloured stretch of HTML source is.
enum class HtmlPart {
    Tag,
    AttributeName,
    AttributeValue,
    Comment,
    Entity,
    Doctype,
    Count
};

struct HtmlSpan {
    int start = 0;
    int length = 0;
    HtmlPart part = HtmlPart::Tag;

    bool operator==(const HtmlSpan &other) const
    {
        return start == other.start && length == other.length && part == other.part;
    }
};

// Where the scanner stands at a line end: a comment, declaration, tag or quoted value
// may go on into the next line, and the text of a script or style element stays plain
// up to its closing tag. Small non-negative numbers, so a text block can keep one.
constexpr int kHtmlLineStart = 0;

// Appends the coloured stretches of one source line, scanned from the state the
// previous line ended in, to spans, and returns the state this line ends in.
int scanHtmlLine(QStringView line, int state, QList<HtmlSpan> &spans);

// What a scanner state stands in, for the rules that act on what the user types.
enum class HtmlContext {
    Text,
    Comment,
    Declaration,
    Tag,
    QuotedValue,
    ScriptText,
    StyleText
};
HtmlContext htmlContext(int state);

// The state a block's line starts in, as far as the colouring has got: a line
// below lines not yet coloured counts as starting in plain text.
int htmlStateBefore(const QTextBlock &block);

// Colours for each part, readable on the given palette's base colour.
std::array<QTextCharFormat, size_t(HtmlPart::Count)> htmlFormats(const QPalette &palette);

// Colours a document's HTML as it changes. Colours live in the blocks' layouts only,
// never in the text: the document reports no change, its undo stack and modified flag
// stay as they are. A change colours its own lines at once; when a change reaches far
// (a page just loaded, a comment opened above many lines) the first lines are coloured
// at once and the rest in short slices while the program is idle. Once told which
// lines are shown, the slices give colours only to lines near them and to lines
// coloured before: the others just get the state they end in, and their colours
// when shown. A big page's colours would take a hundred megabytes.
class HtmlHighlighter : public QObject {
    Q_OBJECT

public:
    explicit HtmlHighlighter(QTextDocument *document, const QPalette &palette);

    // Colours another document from now on, whose lines are not coloured yet
    // (one just built), and goes with it.
    void setDocument(QTextDocument *document);
    // Colours every line not yet coloured up to this one at once: the lines on
    // screen, which would otherwise show plain until the idle slices got there.
    void colourThrough(int blockNumber);

    // The lines from first through last are on screen: they are coloured now,
    // from what is known of the lines above them.
    void showLines(int first, int last);

    // True when every line carries the state, and the colours where it has
    // them, that its text and the lines above call for.
    bool isComplete() const;
    // While paused, the lines are not coloured in idle time (a big page coming
    // into the box gets the time); what changes is still coloured at once.
    void setPaused(bool paused);

private:
    void onContentsChange(int from, int charsRemoved, int charsAdded);
    void highlightSlice();
    // Colours this document from now on, all of its lines still to check.
    void follow(QTextDocument *document);
    // Colours from the first unchecked line through lastBlockNumber, stopping
    // after budgetMs when that is not negative.
    void colourUnchecked(int lastBlockNumber, qint64 budgetMs);
    // Scans the block from stateIn and returns the state it ends in; its
    // colours are set when withColours.
    int highlightBlock(QTextBlock &block, int stateIn, bool withColours);
    bool isNearShown(int blockNumber) const;
    void needsSlicesFrom(int blockNumber);

    QTextDocument *m_document = nullptr;
    std::array<QTextCharFormat, size_t(HtmlPart::Count)> m_formats;
    QList<HtmlSpan> m_spans;
    QTimer m_slices;
    bool m_paused = false;
    // Every block above this one has the state, and colours where it has them,
    // that match its text; none at or below it is trusted until a slice has looked at it.
    int m_uncheckedFrom;
    // The lines shown, all of them until told.
    int m_shownFirst = 0;
    int m_shownLast = INT_MAX;
};

} // namespace quillon
