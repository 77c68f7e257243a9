#pragma once

#include "SoftBreaks.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <array>
#include <vector>

namespace quillon {

class DocumentBuild;

// The same span in another document that holds the same text up to its end.
QTextCursor sameSpanIn(QTextDocument *document, const QTextCursor &cursor);

// The source box: a plain-text editor with line numbers beside it, the caret's
// line shaded, the tag pair around the caret shaded, and end tags put in as the
// user types. Other parts add their own shading through setShading().
class SourceEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    // Kinds of shading, drawn in this order (later ones on top).
    enum class Shading {
        CurrentLine,
        TagPair,
        Matches,
        Problems,
        Count
    };

    explicit SourceEdit(QWidget *parent = nullptr);

    // Stands in for the box's own, which it hides, so call it on the source
    // box itself: wrapped lines are laid out at the box's width, unwrapped ones
    // are not laid out again (see m_layoutKeeper).
    void setLineWrapMode(LineWrapMode mode);

    // Puts a whole page into the box, nothing to undo; very long lines are shown
    // broken at tag ends, and read back unbroken (SoftBreaks.h). A big page shows
    // its first screens at once while a worker builds the whole document, which
    // then takes their place with what the user changed in them meanwhile; the
    // page counts as whole all the while (pageText()).
    void setPageText(const QString &text);
    // Whether part of the page set last is still to come into the box.
    bool isFilling() const { return !m_rest.isEmpty(); }
    // The whole page into the box now, waiting for its build: for what reaches
    // past the first screens (the end of the page, all of it, a line or a match
    // further on).
    void finishFilling();
    // Replaces stretches of the page of that length, given by their offsets
    // into its text in order and apart, each by the same text, as one step of
    // the undo history: the lines between keep their places, colours and the caret.
    void replaceEach(const QList<qsizetype> &at, int length, const QString &with);
    // Puts text in place of the selection as one step of the undo history, as
    // pasting does: each of its line ends is a real one, also inside a piece
    // of a broken line.
    void insertAsPasted(const QString &text);
    // The page's text with "\n" between lines, every character kept.
    QString pageText() const;
    // The page's text from the box's text copied out of it (PageCopy): the end
    // of the page still to come into the box is added.
    QString pageTextFrom(const QString &boxText) const;
    // The page's text, while the box holds just what was last put in or copied
    // out whole; else null. The copies of a big page taken for the preview, the
    // page map and the find bar then share one text instead of each holding its own.
    QString knownPageText() const;
    // The box's text, just copied out of it with no broken line joined.
    void knowPageText(const QString &boxText);
    // Offsets into the page's text and places in the box, both ways: a soft
    // break takes a place in the box and none in the page. An end (exclusive)
    // at a soft break stays before it.
    qsizetype pageOffsetAt(int position) const;
    int positionAtPageOffset(qsizetype offset, bool isEnd = false) const;
    // The line of the page (from 0) a place of the box lies on.
    int pageLineAt(int position) const;

    void setShading(Shading kind, const QList<QTextEdit::ExtraSelection> &selections);
    // Whether typing '>' and "</" puts in end tags.
    void setClosingTags(bool on) { m_closingTags = on; }
    bool closingTags() const { return m_closingTags; }

    // The lines shown from top to bottom of the box (both valid when it holds text).
    QTextBlock firstShownBlock() const { return firstVisibleBlock(); }
    QTextBlock lastShownBlock() const;
    int lineNumberAreaWidth() const;
    // The tag and its partner now shaded (tests).
    QList<QTextEdit::ExtraSelection> shading(Shading kind) const { return m_shading[size_t(kind)]; }

signals:
    // The whole of a big page has come into the box.
    void pageFilled();
    // A whole page was put into the box (setPageText()).
    void pageSet();
    // A big page started coming into the box, or stopped (all in, or given up
    // for another text).
    void fillingChanged(bool filling);
    // The box took another document holding the same text and more (the whole
    // of a big page). Until the handlers return the old one is still there:
    // cursors into it move over with sameSpanIn().
    void documentReplaced(QTextDocument *old);
    // The lines shown may have changed: scrolled, resized or edited.
    void shownLinesChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    class LineNumberArea;

    void paintLineNumbers(QPaintEvent *event);
    void updateLineNumberAreaWidth();
    int lineNumberAreaWidth(int blocks) const;
    void setLineNumberMargin(int blocks);
    void placeLineNumbers();
    void onUpdateRequest(const QRect &rect, int dy);
    void showShading();
    void shadeCurrentLine();
    void shadeTagPair();
    void insertAtCaret(const QString &text, bool caretStays);
    bool followedBy(const QString &text) const;
    void mergeIntoFollowingEndTag(const QString &rest);
    // Steps over the next character when it is the one typed, inside the end
    // tag being typed over.
    bool stepOver(const QString &typed);
    // Keys that would act on a soft break as on a character: Enter in a piece of
    // a broken line, Backspace at a piece's start, Delete at its end.
    bool editAcrossSoftBreak(QKeyEvent *event);

    // The lines on screen keep their shaped glyphs from one paint to the next;
    // lines that left the screen let theirs go.
    void keepShapesOfShownLines();
    // Lays every line of document out again for the box at width, through
    // the hidden box: a document that box laid out last is taken by this box,
    // or kept at a new width, without being laid out once more (see below).
    void layOutAt(QTextDocument *document, int width);
    // The same for a document still empty, which costs nothing.
    void layOutEmpty(QTextDocument &empty, int width);
    void startBuild();
    void takeBuiltDocument();
    // The box's text went into the built document's first screens.
    void carryEditsInto(QTextDocument &built) const;
    void stopFilling();
    // Undo starts, and those who waited for the page are told.
    void endFilling();
    void onContentsChange(int from, int charsRemoved, int charsAdded);

    QWidget *m_lineNumbers;
    // The page being put into the box, how much of it is in already, and the
    // document of all of it being built.
    QString m_rest;
    qsizetype m_restAt = 0;
    DocumentBuild *m_build = nullptr;
    QTimer m_startBuild;
    // A plain-text box lays out every line of a document it takes, and again
    // at each new width, unless another box laid the document out last at a
    // width not below its own. This hidden box lays out each document while it
    // is still empty: unwrapped lines as for the widest box there can be, so
    // that neither taking the document nor a new width goes over its lines;
    // wrapped lines at this box's width, and again at each new one.
    QPlainTextEdit *m_layoutKeeper;
    // The width the document being built is laid out at.
    int m_buildWidth = 0;
    // The text knownPageText() gives while the document is at this revision.
    QString m_knownText;
    int m_knownRevision = -1;
    // Asked from const methods: it only learns what the document already holds.
    mutable SoftBreakIndex m_softBreaks;
    std::array<QList<QTextEdit::ExtraSelection>, size_t(Shading::Count)> m_shading;
    QTimer m_tagPairLater;
    bool m_closingTags = true;
    // The rest of an end tag being typed over, while the caret is inside it.
    QTextCursor m_stepOver;
    // The block the caret was in when the numbers were last drawn.
    int m_caretBlock = -1;
    // Where the lines whose layouts keep their glyphs start: those on screen at
    // the last paint. Cursors follow the edits, and a line removed since
    // leaves its cursor in a line that still exists.
    std::vector<QTextCursor> m_shapedLines;
};

} // namespace quillon
