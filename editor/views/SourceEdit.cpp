#include "SourceEdit.h"

#include "DocumentBuild.h"
#include "HtmlTags.h"
#include "LineLayout.h"
#include "SoftBreaks.h"
#include "TextChange.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>

#include <algorithm>

namespace quillon {

// The strip beside the text that shows the line numbers; the box paints it.
class SourceEdit::LineNumberArea : public QWidget {
public:
    explicit LineNumberArea(SourceEdit *edit) : QWidget(edit), m_edit(edit)
    {
        setObjectName(QStringLiteral("lineNumbers"));
    }
    QSize sizeHint() const override { return {m_edit->lineNumberAreaWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent *event) override { m_edit->paintLineNumbers(event); }

private:
    SourceEdit *m_edit;
};

namespace {

// A page longer than this shows this much at once (to a line end) and the
// rest once a worker has built the whole document.
constexpr qsizetype kFirstPart = 64 * 1024;
constexpr int kLongestWaitForPaintMs = 200;
// Unwrapped lines are laid out as for a box this wide: no box is wider, so
// none lays them out again when it widens, and an unwrapped line looks the
// same at any width.
constexpr int kUnwrappedWidth = 1 << 20;

QTextEdit::ExtraSelection shade(const QTextCursor &cursor, const QColor &colour, bool fullWidth = false)
{
    QTextEdit::ExtraSelection s;
    s.cursor = cursor;
    s.format.setBackground(colour);
    if (fullWidth)
        s.format.setProperty(QTextFormat::FullWidthSelection, true);
    return s;
}

QTextCursor placeCursor(QTextDocument *document, const TagPlace &place)
{
    QTextCursor c(document);
    const int start = document->findBlockByNumber(place.line).position() + place.start;
    c.setPosition(start);
    c.setPosition(start + place.length, QTextCursor::KeepAnchor);
    return c;
}

} // namespace

QTextCursor sameSpanIn(QTextDocument *document, const QTextCursor &cursor)
{
    if (cursor.isNull())
        return QTextCursor();
    QTextCursor moved(document);
    moved.setPosition(cursor.anchor());
    moved.setPosition(cursor.position(), QTextCursor::KeepAnchor);
    return moved;
}

SourceEdit::SourceEdit(QWidget *parent)
    : QPlainTextEdit(parent), m_lineNumbers(new LineNumberArea(this)), m_layoutKeeper(new QPlainTextEdit(this))
{
    m_layoutKeeper->setObjectName(QStringLiteral("layoutKeeper"));
    m_layoutKeeper->hide();
    m_layoutKeeper->setFocusPolicy(Qt::NoFocus);
    QPlainTextEdit::setLineWrapMode(NoWrap);
    QTextDocument *first = LineLayout::newDocument(this);
    layOutEmpty(*first, kUnwrappedWidth);
    setDocument(first);
    m_softBreaks.setDocument(document());
    connect(this, &QPlainTextEdit::blockCountChanged, this, &SourceEdit::updateLineNumberAreaWidth);
    connect(this, &QPlainTextEdit::updateRequest, this, &SourceEdit::onUpdateRequest);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &SourceEdit::shadeCurrentLine);
    // The pair is looked for once the caret rests, not on every step of a burst of edits.
    m_tagPairLater.setSingleShot(true);
    m_tagPairLater.setInterval(0);
    connect(&m_tagPairLater, &QTimer::timeout, this, &SourceEdit::shadeTagPair);
    // Should no paint come (a hidden or minimised window), the build starts anyway.
    m_startBuild.setSingleShot(true);
    m_startBuild.setInterval(kLongestWaitForPaintMs);
    connect(&m_startBuild, &QTimer::timeout, this, &SourceEdit::startBuild);
    connect(this, &QPlainTextEdit::cursorPositionChanged, &m_tagPairLater, qOverload<>(&QTimer::start));
    connect(document(), &QTextDocument::contentsChange, this, &SourceEdit::onContentsChange);
    // Scrolled to the bottom of a big page's first screens: the rest is wanted.
    // Brought in after the scroll bar's own handling, not inside it.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (isFilling() && value > 0 && value == verticalScrollBar()->maximum())
            QMetaObject::invokeMethod(this, &SourceEdit::finishFilling, Qt::QueuedConnection);
    });
    updateLineNumberAreaWidth();
    shadeCurrentLine();
}

void SourceEdit::setPageText(const QString &text)
{
    stopFilling();
    emit pageSet();
    const ShownText shown = shownText(text);
    const qsizetype firstEnd = shown.text.indexOf(QLatin1Char('\n'), kFirstPart);
    // Pieces of long lines are marked in one go; such a page is put in whole.
    if (!shown.continuing.isEmpty() || firstEnd < 0) {
        setPlainText(shown.text);
        markContinuingBlocks(*document(), shown.continuing);
        if (shown.continuing.isEmpty() && documentGivesBack(text))
            knowPageText(text);
        return;
    }
    setPlainText(shown.text.left(firstEnd));
    markContinuingBlocks(*document(), {});
    // Known once the build finds the box gives the text back (takeBuiltDocument()).
    m_knownText = text;
    m_knownRevision = document()->revision();
    // What the user does meanwhile is not undone: undo starts once the page is in.
    document()->setUndoRedoEnabled(false);
    m_rest = shown.text;
    m_restAt = firstEnd;
    // The build waits until the first screen is painted: on two cores it would
    // hold that screen up, at the program's start most of all.
    m_startBuild.start();
    emit fillingChanged(true);
}

void SourceEdit::startBuild()
{
    m_startBuild.stop();
    if (!isFilling() || m_build)
        return;
    if (lineWrapMode() == NoWrap) {
        m_buildWidth = kUnwrappedWidth;
    } else {
        // The width the box will have once the strip of numbers holds the page's.
        const int lines = int(QStringView(m_rest).count(QLatin1Char('\n'))) + 1;
        m_buildWidth = viewport()->width() - (lineNumberAreaWidth(lines) - viewportMargins().left());
    }
    m_build = new DocumentBuild(
        m_rest, *document(), [this](QTextDocument &empty) { layOutEmpty(empty, m_buildWidth); }, this);
    connect(m_build, &DocumentBuild::built, this, &SourceEdit::takeBuiltDocument);
}

void SourceEdit::layOutEmpty(QTextDocument &empty, int width)
{
    layOutAt(&empty, width);
    // The widest line so far is now the empty first one: once it has text it
    // only grows, and the layout never goes over every line looking for a
    // wider one, as it does when the widest line turns out narrower.
    empty.documentLayout()->blockBoundingRect(empty.firstBlock());
}

void SourceEdit::layOutAt(QTextDocument *document, int width)
{
    m_layoutKeeper->setLineWrapMode(lineWrapMode());
    m_layoutKeeper->viewport()->resize(width, m_layoutKeeper->viewport()->height());
    m_layoutKeeper->setDocument(document);
    // Left at once: the keeper must not follow the document's changes.
    m_layoutKeeper->setDocument(nullptr);
}

void SourceEdit::setLineWrapMode(LineWrapMode mode)
{
    QPlainTextEdit::setLineWrapMode(mode);
    if (mode != NoWrap)
        layOutAt(document(), viewport()->width());
}

void SourceEdit::finishFilling()
{
    if (!isFilling())
        return;
    startBuild();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_build->waitUntilBuilt();
    QGuiApplication::restoreOverrideCursor();
    takeBuiltDocument();
}

void SourceEdit::carryEditsInto(QTextDocument &built) const
{
    // The first screens as shown, and as they are now.
    const QString now = quillon::pageText(*document());
    const TextChange change = changeBetween(QStringView(m_rest).left(m_restAt), now);
    if (change.removed == 0 && change.added == 0)
        return;
    QTextCursor cursor(&built);
    cursor.setPosition(change.from);
    cursor.setPosition(change.from + change.removed, QTextCursor::KeepAnchor);
    cursor.insertText(now.mid(change.from, change.added));
}

void SourceEdit::takeBuiltDocument()
{
    std::unique_ptr<QTextDocument> built = m_build->take();
    // Nothing typed meanwhile: the whole page is the text set.
    const bool asSet = m_build->givesBack() && document()->revision() == m_knownRevision;
    m_build->deleteLater();
    m_build = nullptr;
    QPointer<QTextDocument> old = document();
    carryEditsInto(*built);
    // A font set meanwhile (setting it goes over every line); the wrapping
    // follows the box when it takes the document.
    if (built->defaultFont() != old->defaultFont())
        built->setDefaultFont(old->defaultFont());
    markContinuingBlocks(*built, {});
    built->setModified(old->isModified());
    built->setParent(this);
    // From here the box holds the whole page: nothing is still to come.
    m_rest.clear();
    m_restAt = 0;

    // A wider strip of numbers narrows the text: set now, it lays out the few
    // lines shown rather than every line of the page.
    setLineNumberMargin(built->blockCount());
    const QTextCursor caret = textCursor();
    const int firstLine = verticalScrollBar()->value();
    const int across = horizontalScrollBar()->value();
    // Not deleted with the box's control: the cursors into it move over first.
    old->setParent(nullptr);
    {
        // The text is the same: nobody is told of a change.
        const QSignalBlocker quiet(this);
        setDocument(built.release());
    }
    // Wrapped lines follow the box's width, which may have changed meanwhile.
    if (lineWrapMode() != NoWrap && viewport()->width() != m_buildWidth)
        layOutAt(document(), viewport()->width());
    connect(document(), &QTextDocument::contentsChange, this, &SourceEdit::onContentsChange);
    m_softBreaks.setDocument(document());
    if (asSet)
        m_knownRevision = document()->revision();
    else
        m_knownText = QString();
    m_shapedLines.clear();
    m_stepOver = sameSpanIn(document(), m_stepOver);
    for (auto &layer : m_shading) {
        for (QTextEdit::ExtraSelection &selection : layer)
            selection.cursor = sameSpanIn(document(), selection.cursor);
    }
    showShading();
    setTextCursor(sameSpanIn(document(), caret));
    verticalScrollBar()->setValue(firstLine);
    horizontalScrollBar()->setValue(across);
    emit documentReplaced(old);
    delete old;
    m_lineNumbers->update();
    endFilling();
    emit pageFilled();
}

void SourceEdit::stopFilling()
{
    if (m_rest.isEmpty())
        return;
    m_startBuild.stop();
    if (m_build) {
        m_build->abandon();
        m_build = nullptr;
    }
    m_rest.clear();
    m_restAt = 0;
    endFilling();
}

void SourceEdit::endFilling()
{
    document()->setUndoRedoEnabled(true);
    emit fillingChanged(false);
}

void SourceEdit::onContentsChange(int from, int charsRemoved, int charsAdded)
{
    m_softBreaks.changedFrom(from);
    // Colours redrawn report a change too, with the text and its revision as they were.
    if (document()->revision() != m_knownRevision)
        m_knownText = QString();
    // The whole text replaced or cleared: the rest of the page set before is not wanted.
    if (isFilling() && from == 0 && charsRemoved > 0 && charsAdded == document()->characterCount() - 1)
        stopFilling();
}

void SourceEdit::replaceEach(const QList<qsizetype> &at, int length, const QString &with)
{
    // The offsets are into the whole page.
    finishFilling();
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    // From the last: the stretches before an edit stay where they were.
    for (auto stretch = at.crbegin(); stretch != at.crend(); ++stretch) {
        cursor.setPosition(positionAtPageOffset(*stretch));
        cursor.setPosition(positionAtPageOffset(*stretch + length, true), QTextCursor::KeepAnchor);
        insertShownText(cursor, with);
    }
    cursor.endEditBlock();
}

QString SourceEdit::pageText() const
{
    QString page = quillon::pageText(*document());
    if (isFilling())
        page += QStringView(m_rest).mid(m_restAt);
    return page;
}

QString SourceEdit::pageTextFrom(const QString &boxText) const
{
    if (!isFilling())
        return boxText;
    QString page = boxText;
    page += QStringView(m_rest).mid(m_restAt);
    return page;
}

QString SourceEdit::knownPageText() const
{
    return !isFilling() && document()->revision() == m_knownRevision ? m_knownText : QString();
}

void SourceEdit::knowPageText(const QString &boxText)
{
    // While a big page comes in, the box holds only its first screens.
    if (isFilling())
        return;
    m_knownText = boxText;
    m_knownRevision = document()->revision();
}

qsizetype SourceEdit::pageOffsetAt(int position) const
{
    return m_softBreaks.pageOffsetAt(position);
}

int SourceEdit::positionAtPageOffset(qsizetype offset, bool isEnd) const
{
    return m_softBreaks.positionAtPageOffset(int(std::min<qsizetype>(offset, INT_MAX)), isEnd);
}

int SourceEdit::pageLineAt(int position) const
{
    return m_softBreaks.lineOfBlock(document()->findBlock(position));
}

QMimeData *SourceEdit::createMimeDataFromSelection() const
{
    // The page's own characters as plain text, no-break spaces and all. The
    // box's own copy turns those into blanks, and makes a copy of the
    // document to take them from, seconds long when all of a big page is
    // selected (on this desktop, selecting copies too).
    const QTextCursor caret = textCursor();
    auto *data = new QMimeData;
    data->setText(textBetween(*document(), caret.selectionStart(), caret.selectionEnd()));
    return data;
}

void SourceEdit::insertFromMimeData(const QMimeData *source)
{
    if (source->hasText() && !isReadOnly())
        insertAsPasted(source->text());
}

void SourceEdit::insertAsPasted(const QString &text)
{
    QTextCursor caret = textCursor();
    insertShownText(caret, text);
    setTextCursor(caret);
    ensureCursorVisible();
}

bool SourceEdit::editAcrossSoftBreak(QKeyEvent *event)
{
    if (!mayHaveSoftBreaks(*document()) || (event->modifiers() & ~Qt::KeypadModifier))
        return false;
    QTextCursor caret = textCursor();
    const QTextBlock block = caret.block();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The new line would take the mark of the piece it was split from.
        if (!continuesLine(block))
            return false;
        insertShownText(caret, QStringLiteral("\n"));
        break;
    case Qt::Key_Backspace:
        if (caret.hasSelection() || caret.positionInBlock() > 0 || !continuesLine(block)
            || block.previous().length() <= 1)
            return false;
        caret.movePosition(QTextCursor::PreviousCharacter);
        caret.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
        caret.removeSelectedText();
        caret.setPosition(block.position());
        break;
    case Qt::Key_Delete:
        if (caret.hasSelection() || !caret.atBlockEnd() || !continuesLine(block.next()) || block.next().length() <= 1)
            return false;
        caret.movePosition(QTextCursor::NextCharacter);
        caret.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        caret.removeSelectedText();
        caret.setPosition(block.position() + block.length() - 1);
        break;
    default: return false;
    }
    setTextCursor(caret);
    ensureCursorVisible();
    return true;
}

int SourceEdit::lineNumberAreaWidth() const
{
    return lineNumberAreaWidth(blockCount());
}

int SourceEdit::lineNumberAreaWidth(int blocks) const
{
    int digits = 1;
    for (int max = qMax(1, blocks); max >= 10; max /= 10)
        ++digits;
    // The caret's line has its number in bold, the wider face.
    QFont bold = font();
    bold.setBold(true);
    return 8 + QFontMetrics(bold).horizontalAdvance(QString(qMax(digits, 3), QLatin1Char('9')));
}

QTextBlock SourceEdit::lastShownBlock() const
{
    QTextBlock block = firstVisibleBlock();
    const qreal bottom = viewport()->height();
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    for (QTextBlock next = block.next(); next.isValid(); next = next.next()) {
        top += blockBoundingRect(block).height();
        if (top > bottom)
            break;
        block = next;
    }
    return block;
}

void SourceEdit::updateLineNumberAreaWidth()
{
    setLineNumberMargin(blockCount());
}

void SourceEdit::setLineNumberMargin(int blocks)
{
    setViewportMargins(lineNumberAreaWidth(blocks), 0, 0, 0);
    placeLineNumbers();
}

void SourceEdit::placeLineNumbers()
{
    const QRect area = contentsRect();
    m_lineNumbers->setGeometry(QRect(area.left(), area.top(), viewportMargins().left(), area.height()));
}

void SourceEdit::onUpdateRequest(const QRect &rect, int dy)
{
    if (dy)
        m_lineNumbers->scroll(0, dy);
    else
        m_lineNumbers->update(0, rect.y(), m_lineNumbers->width(), rect.height());
    // Scrolling and whole-box repaints may show other lines; a caret blink does not.
    if (dy || rect.contains(viewport()->rect()))
        emit shownLinesChanged();
}

void SourceEdit::resizeEvent(QResizeEvent *event)
{
    if (lineWrapMode() != NoWrap && event->size().width() != event->oldSize().width())
        layOutAt(document(), viewport()->width());
    QPlainTextEdit::resizeEvent(event);
    // The strip's width goes with the number of lines, not with the box's size.
    placeLineNumbers();
    emit shownLinesChanged();
}

void SourceEdit::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    // A bigger or smaller font needs a wider or narrower strip of numbers.
    if (event->type() == QEvent::FontChange)
        updateLineNumberAreaWidth();
}

void SourceEdit::paintLineNumbers(QPaintEvent *event)
{
    QPainter painter(m_lineNumbers);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::PlaceholderText));
    // A broken line is numbered once, at its first piece.
    const int caretLine = m_softBreaks.lineOfBlock(textCursor().block());
    QTextBlock block = firstVisibleBlock();
    int number = m_softBreaks.lineOfBlock(block) - (continuesLine(block) ? 0 : 1);
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    const int width = m_lineNumbers->width() - 4;
    const int lineHeight = fontMetrics().height();
    while (block.isValid() && top <= event->rect().bottom()) {
        const qreal bottom = top + blockBoundingRect(block).height();
        const bool numbered = !continuesLine(block);
        number += numbered ? 1 : 0;
        if (numbered && block.isVisible() && bottom >= event->rect().top()) {
            QFont face = painter.font();
            face.setBold(number == caretLine);
            painter.setFont(face);
            painter.drawText(0, int(top), width, lineHeight, Qt::AlignRight, QString::number(number + 1));
        }
        block = block.next();
        top = bottom;
    }
}

void SourceEdit::setShading(Shading kind, const QList<QTextEdit::ExtraSelection> &selections)
{
    m_shading[size_t(kind)] = selections;
    showShading();
}

void SourceEdit::showShading()
{
    QList<QTextEdit::ExtraSelection> all;
    for (const auto &layer : m_shading)
        all += layer;
    setExtraSelections(all);
}

void SourceEdit::shadeCurrentLine()
{
    QColor colour = palette().color(QPalette::Highlight);
    colour.setAlpha(28);
    QTextCursor line = textCursor();
    line.clearSelection();
    setShading(Shading::CurrentLine, {shade(line, colour, true)});
    // The bold number follows the caret to another line; typing in the line
    // repaints its own number only.
    if (line.blockNumber() != m_caretBlock) {
        m_caretBlock = line.blockNumber();
        m_lineNumbers->update();
    }
}

void SourceEdit::shadeTagPair()
{
    const QTextCursor caret = textCursor();
    const TagPair pair = matchingTag(DocumentLines(document()), caret.blockNumber(), caret.positionInBlock());
    if (!pair.tag.isValid()) {
        if (!m_shading[size_t(Shading::TagPair)].isEmpty())
            setShading(Shading::TagPair, {});
        return;
    }
    const QColor colour(120, 200, 120, 90);
    setShading(Shading::TagPair, {shade(placeCursor(document(), pair.tag), colour),
                                  shade(placeCursor(document(), pair.partner), colour)});
}

void SourceEdit::insertAtCaret(const QString &text, bool caretStays)
{
    // Its own edit block: one undo takes back what was put in, not what was typed.
    QTextCursor caret = textCursor();
    const int position = caret.position();
    caret.beginEditBlock();
    caret.insertText(text);
    caret.endEditBlock();
    if (caretStays) {
        caret.setPosition(position);
        setTextCursor(caret);
    }
}

bool SourceEdit::followedBy(const QString &text) const
{
    const int at = textCursor().position();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (document()->characterAt(at + int(i)) != text.at(i))
            return false;
    }
    return true;
}

void SourceEdit::mergeIntoFollowingEndTag(const QString &rest)
{
    // "</" typed right before the end tag it would complete (one put in at '>'
    // or typed earlier) becomes the start of that tag, and the rest of the
    // name is stepped over as it is typed, so the tag is never written twice.
    QTextCursor caret = textCursor();
    caret.joinPreviousEditBlock();
    caret.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor, 2);
    caret.removeSelectedText();
    caret.endEditBlock();
    caret.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, 2);
    setTextCursor(caret);
    m_stepOver = QTextCursor(document());
    m_stepOver.setPosition(caret.position());
    m_stepOver.setPosition(caret.position() + int(rest.size()), QTextCursor::KeepAnchor);
}

bool SourceEdit::stepOver(const QString &typed)
{
    // A key that types nothing (Shift, held for "<" and ">") leaves the stepping as it is.
    if (typed.isEmpty())
        return false;
    const QTextCursor caret = textCursor();
    if (m_stepOver.isNull() || caret.hasSelection() || typed.size() != 1
        || caret.position() < m_stepOver.selectionStart() || caret.position() >= m_stepOver.selectionEnd()
        || document()->characterAt(caret.position()) != typed.at(0)) {
        m_stepOver = QTextCursor();
        return false;
    }
    moveCursor(QTextCursor::NextCharacter);
    if (textCursor().position() >= m_stepOver.selectionEnd())
        m_stepOver = QTextCursor();
    return true;
}

void SourceEdit::contextMenuEvent(QContextMenuEvent *event)
{
    // Its commands (select all, copy) take the page as the box holds it.
    finishFilling();
    QPlainTextEdit::contextMenuEvent(event);
}

void SourceEdit::paintEvent(QPaintEvent *event)
{
    keepShapesOfShownLines();
    QPlainTextEdit::paintEvent(event);
    // Started once the painted screen has gone out.
    if (m_startBuild.isActive()) {
        m_startBuild.stop();
        QTimer::singleShot(0, this, &SourceEdit::startBuild);
    }
}

void SourceEdit::keepShapesOfShownLines()
{
    // A coloured line is many runs of text, and a layout lets its glyphs go
    // after each layout pass: every paint shaped every line on screen again,
    // which was most of the cost of a keystroke.
    std::vector<QTextBlock> shown;
    const int bottom = viewport()->height();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        if (blockBoundingGeometry(block).translated(contentOffset()).top() > bottom)
            break;
        if (block.isVisible()) {
            block.layout()->setCacheEnabled(true);
            shown.push_back(block);
        }
    }
    for (const QTextCursor &line : m_shapedLines) {
        const QTextBlock block = line.block();
        if (block.isValid() && std::find(shown.begin(), shown.end(), block) == shown.end()) {
            block.layout()->setCacheEnabled(false);
            // Laid out again, and shaped once, when it comes back on screen.
            block.layout()->clearLayout();
        }
    }
    m_shapedLines.clear();
    for (const QTextBlock &block : shown)
        m_shapedLines.emplace_back(block);
}

void SourceEdit::keyPressEvent(QKeyEvent *event)
{
    // The text box's own line separator (Shift+Enter) would stay in the page
    // as a character that only looks like a line end: it ends the line instead.
    if (event->matches(QKeySequence::InsertLineSeparator)) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, event->modifiers() & Qt::KeypadModifier,
                        QStringLiteral("\r"));
        keyPressEvent(&enter);
        event->setAccepted(enter.isAccepted());
        return;
    }
    if (isFilling()
        && (event->matches(QKeySequence::MoveToEndOfDocument) || event->matches(QKeySequence::SelectEndOfDocument)
            || event->matches(QKeySequence::SelectAll)))
        finishFilling();
    if (editAcrossSoftBreak(event)) {
        event->accept();
        return;
    }
    if (m_closingTags && stepOver(event->text())) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
    const QString typed = event->text();
    if (!m_closingTags || !event->isAccepted() || (typed != QLatin1String(">") && typed != QLatin1String("/"))
        || textCursor().hasSelection())
        return;
    const QTextCursor caret = textCursor();
    const DocumentLines lines(document());
    if (typed == QLatin1String(">")) {
        const QString endTag = endTagForTypedBracket(lines, caret.blockNumber(), caret.positionInBlock());
        if (!endTag.isEmpty())
            insertAtCaret(endTag, true);
    } else {
        const QString rest = endTagCompletion(lines, caret.blockNumber(), caret.positionInBlock());
        if (rest.isEmpty())
            return;
        if (followedBy(QStringLiteral("</") + rest))
            mergeIntoFollowingEndTag(rest);
        else
            insertAtCaret(rest, false);
    }
}

} // namespace quillon
