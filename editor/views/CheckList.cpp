/*
 * Lists a page's markup problems beside the source box, keeps each problem's place in box
 * positions as the text is edited, and underlines only the places within the visible blocks.
 * setProblems turns page offsets into box positions once; followChange then carries those places
 * through every contentsChange with positionAfter. Redrawing is deferred through a single-shot
 * timer with zero interval, and m_underlined keeps what was last drawn so repeated requests cost
 * nothing. An event filter on the box's viewport shows the messages under the mouse as a tooltip,
 * and goTo moves the caret to a chosen problem.
 */
#include "CheckList.h"

#include "SourceEdit.h"
#include "TextChange.h"

#include <QHelpEvent>
#include <QTextBlock>
#include <QToolTip>

namespace quillon {

CheckList::CheckList(SourceEdit *edit, QWidget *parent) : QListWidget(parent), m_edit(edit)
{
    setObjectName(QStringLiteral("CheckList"));
    setToolTip(QStringLiteral("Ошибки разметки страницы. Щелчок по сообщению ставит курсор на ошибку; F8 и "
                              "Shift+F8 — следующая и предыдущая."));
    setWordWrap(false);
    // Tooltip events over the text reach the viewport, so the filter is installed there.
    m_edit->viewport()->installEventFilter(this);
    m_underlineLater.setSingleShot(true);
    // A zero interval runs the redraw once the event loop is free, merging several requests from
    // scrolling or edits into one.
    m_underlineLater.setInterval(0);
    connect(&m_underlineLater, &QTimer::timeout, this, &CheckList::underlineShownProblems);
    connect(m_edit, &SourceEdit::shownLinesChanged, &m_underlineLater, qOverload<>(&QTimer::start));
    // The rest of a big page came in with a new document of the same text.
    connect(m_edit, &SourceEdit::documentReplaced, this, [this] {
        // The new document needs its own connection; resetting m_underlined makes the next redraw
        // draw even if the visible places are unchanged.
        followDocument();
        m_underlined.reset();
        m_underlineLater.start();
    });
    followDocument();
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // Rows past m_shown are the notes added after the problems, which have no place to go to.
        const int index = row(item);
        if (index < m_shown.size())
            goTo(index);
    });
}

void CheckList::followDocument()
{
    connect(m_edit->document(), &QTextDocument::contentsChange, this, &CheckList::followChange);
}

void CheckList::followChange(int from, int removed, int added)
{
    if (m_places.isEmpty())
        return;
    const TextChange change{from, removed, added};
    bool moved = false;
    for (Place &place : m_places) {
        // Both ends move as a cursor in the document would: a problem at 10 to 14 with 3
        // characters typed at 5 moves to 13 to 17, while typing at 20 leaves it alone.
        const Place after{positionAfter(place.start, change), positionAfter(place.end, change)};
        moved = moved || !(after == place);
        place = after;
    }
    // Colours redrawn report a change that moves nothing, and so does typing after every problem.
    if (!moved)
        return;
    // The underlines drawn moved with the text; they are drawn anew from the places.
    m_underlined.reset();
    m_underlineLater.start();
}

void CheckList::setProblems(const QList<MarkupProblem> &problems, bool complete)
{
    // Only the first kMostShown problems get rows, places and underlines; the rest are counted in
    // a note.
    m_shown = problems.mid(0, kMostShown);
    m_places.clear();
    clear();
    // characterCount includes the final paragraph separator, so last is the largest position a
    // cursor may take and places are clamped to it.
    const int last = m_edit->document()->characterCount() - 1;
    for (const MarkupProblem &problem : std::as_const(m_shown)) {
        const Place place{std::min(m_edit->positionAtPageOffset(problem.start), last),
                          std::min(m_edit->positionAtPageOffset(problem.end, true), last)};
        m_places.append(place);
        // The row's number is the page line, counting a softly broken line once, shown from 1.
        addItem(QStringLiteral("Строка %1: %2").arg(m_edit->pageLineAt(place.start) + 1).arg(problem.message));
    }
    m_underlined.reset();
    // Called directly, not deferred, so the underlines match the new list at once.
    underlineShownProblems();
    auto note = [this](const QString &text) {
        auto *item = new QListWidgetItem(text, this);
        item->setFlags(Qt::ItemIsEnabled);
        item->setForeground(palette().placeholderText());
    };
    if (problems.size() > m_shown.size())
        note(
            QStringLiteral("…и ещё %1 (исправьте эти, чтобы увидеть остальные)").arg(problems.size() - m_shown.size()));
    if (!complete)
        note(QStringLiteral("Проверяются ссылки на файлы…"));
    else if (problems.isEmpty())
        note(QStringLiteral("Ошибок в разметке не найдено."));
}

void CheckList::clearProblems()
{
    m_shown.clear();
    m_places.clear();
    clear();
    m_underlined.reset();
    underlineShownProblems();
}

void CheckList::underlineShownProblems()
{
    m_underlineLater.stop();
    QList<Place> shown;
    if (!m_places.isEmpty()) {
        // A place is shown when it overlaps the span from the first visible block's start to the
        // last visible block's end.
        const int top = m_edit->firstShownBlock().position();
        const QTextBlock bottomBlock = m_edit->lastShownBlock();
        const int bottom = bottomBlock.position() + bottomBlock.length();
        for (const Place &place : std::as_const(m_places)) {
            if (place.end >= top && place.start <= bottom)
                shown.append(place);
        }
    }
    // Underlining repaints the box, which asks for underlines again: only a change is drawn.
    if (shown == m_underlined)
        return;
    m_underlined = shown;
    QTextCharFormat wavy;
    wavy.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    wavy.setUnderlineColor(QColor(220, 30, 30));
    QTextDocument *document = m_edit->document();
    const int last = document->characterCount() - 1;
    QList<QTextEdit::ExtraSelection> underlines;
    for (const Place &place : std::as_const(shown)) {
        QTextCursor span(document);
        // Clamping keeps setPosition inside the document even if a place lies past its end.
        span.setPosition(std::min(place.start, last));
        span.setPosition(std::min(place.end, last), QTextCursor::KeepAnchor);
        underlines.append({span, wavy});
    }
    m_edit->setShading(SourceEdit::Shading::Problems, underlines);
}

qsizetype CheckList::problemStart(int index) const
{
    return m_places[index].start;
}

QString CheckList::messagesAt(int position) const
{
    QStringList messages;
    for (int i = 0; i < m_places.size(); ++i) {
        const Place &place = m_places[i];
        // A problem of no width still shows under the character it stands at.
        if (place.start <= position && position < std::max(place.end, place.start + 1))
            messages.append(m_shown[i].message);
    }
    return messages.join(QLatin1Char('\n'));
}

void CheckList::goNear(bool forward)
{
    QList<qsizetype> starts;
    starts.reserve(m_places.size());
    for (int i = 0; i < m_places.size(); ++i)
        starts.append(problemStart(i));
    const int index = problemNear(starts, m_edit->textCursor().position(), forward);
    // A negative index leaves the caret where it is.
    if (index >= 0)
        goTo(index);
}

void CheckList::goTo(int index)
{
    setCurrentRow(index);
    QTextCursor caret = m_edit->textCursor();
    caret.setPosition(int(problemStart(index)));
    m_edit->setTextCursor(caret);
    m_edit->centerCursor();
    // Focus goes back to the box so typing continues at the problem.
    m_edit->setFocus();
    // Only problems tied to an element emit elementChosen.
    if (m_shown[index].hasElement)
        emit elementChosen(m_shown[index].element);
}

bool CheckList::eventFilter(QObject *watched, QEvent *event)
{
    // Only tooltips over the viewport while problems exist are handled here; every other event
    // passes on.
    if (watched == m_edit->viewport() && event->type() == QEvent::ToolTip && !m_places.isEmpty()) {
        auto *help = static_cast<QHelpEvent *>(event);
        // cursorForPosition turns the mouse point into a text position, which messagesAt compares
        // with each place.
        const QString messages = messagesAt(m_edit->cursorForPosition(help->pos()).position());
        if (!messages.isEmpty()) {
            QToolTip::showText(help->globalPos(), messages, m_edit->viewport());
            // Returning true keeps the box from showing a tooltip of its own.
            return true;
        }
        // A tooltip left over from a problem the mouse has moved off is hidden before the event
        // goes on.
        QToolTip::hideText();
    }
    return QListWidget::eventFilter(watched, event);
}

} // namespace quillon
