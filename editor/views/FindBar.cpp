/*
 * Finds text in the source box as the user types, steps through the matches, counts them and
 * shades the ones on screen. Typing calls restart(), which searches near the anchor for a few
 * milliseconds on this thread and leaves the rest to BackgroundSearch. That worker reads a copy of
 * the page that PageCopy makes in slices, and the m_locateWaits and m_countWaits flags hold
 * requests until the copy is ready. Each worker request gets a ticket, and a result whose ticket
 * is no longer the latest is dropped. Worker offsets are in the copy, where broken lines are
 * joined, and shownMatch() places them back in the box. Any edit marks the copy and the count
 * stale and recounts after a pause.
 */
#include "FindBar.h"

#include "SoftBreaks.h"
#include "SourceEdit.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QToolButton>

namespace quillon {

namespace {

// A screen never needs more shaded matches than this.
constexpr int kMostShaded = 2000;
// A pause in typing this long before the matches of the changed page are counted again.
constexpr int kRecountPauseMs = 300;
// Searching the lines near the caret at once holds the user-interface thread
// no longer than this at a time.
constexpr qint64 kSliceMs = 6;

// Sets the object name and hands the control back, so that each control is made and named in one
// expression.
template<typename Control>
Control *named(Control *control, const char *name)
{
    control->setObjectName(QLatin1String(name));
    return control;
}

} // namespace

FindBar::FindBar(SourceEdit *edit, std::function<void(const QString &)> note, QWidget *parent)
    : QWidget(parent), m_edit(edit), m_note(std::move(note)), m_copy(edit)
{
    setObjectName(QStringLiteral("FindBar"));
    setAutoFillBackground(true);
    m_findText = named(new QLineEdit(this), "findText");
    m_findText->setPlaceholderText(QStringLiteral("что найти"));
    m_replaceText = named(new QLineEdit(this), "replaceText");
    m_replaceText->setPlaceholderText(QStringLiteral("чем заменить"));
    m_count = named(new QLabel(this), "findCount");
    // Wide enough for the longest count it shows, so the buttons beside it do not shift as the
    // numbers change.
    m_count->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("9999999 из 9999999")));
    m_count->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *previous = named(new QToolButton(this), "findPrevious");
    previous->setText(QStringLiteral("▲"));
    previous->setToolTip(QStringLiteral("Предыдущее совпадение (Shift+Enter)"));
    auto *next = named(new QToolButton(this), "findNext");
    next->setText(QStringLiteral("▼"));
    next->setToolTip(QStringLiteral("Следующее совпадение (Enter)"));
    auto *closeButton = named(new QToolButton(this), "findClose");
    closeButton->setText(QStringLiteral("✕"));
    closeButton->setToolTip(QStringLiteral("Закрыть (Esc)"));
    auto *replace = named(new QPushButton(QStringLiteral("Заменить"), this), "replaceOne");
    replace->setToolTip(QStringLiteral("Заменить найденное и перейти к следующему"));
    m_matchCase = named(new QCheckBox(QStringLiteral("Регистр"), this), "matchCase");
    m_matchCase->setToolTip(QStringLiteral("Различать прописные и строчные буквы"));
    m_wholeWords = named(new QCheckBox(QStringLiteral("Слово целиком"), this), "wholeWords");
    m_wholeWords->setToolTip(QStringLiteral("Находить только целые слова"));
    m_regularExpression = named(new QCheckBox(QStringLiteral("Выражение"), this), "regularExpression");
    m_regularExpression->setToolTip(QStringLiteral("Искать по регулярному выражению"));

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    grid->addWidget(new QLabel(QStringLiteral("Найти:"), this), 0, 0);
    grid->addWidget(m_findText, 0, 1);
    auto *steps = new QHBoxLayout;
    steps->setSpacing(2);
    steps->addWidget(previous);
    steps->addWidget(next);
    steps->addWidget(m_count, 1);
    steps->addWidget(closeButton);
    grid->addLayout(steps, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Замена:"), this), 1, 0);
    grid->addWidget(m_replaceText, 1, 1);
    auto *switches = new QHBoxLayout;
    switches->setSpacing(6);
    switches->addWidget(replace);
    switches->addWidget(m_matchCase);
    switches->addWidget(m_wholeWords);
    switches->addWidget(m_regularExpression);
    switches->addStretch(1);
    grid->addLayout(switches, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);

    // Enter, Shift+Enter and Escape in either field go to eventFilter() before the line edit sees
    // them.
    m_findText->installEventFilter(this);
    m_replaceText->installEventFilter(this);

    // Any change to the text or to an option makes every match found so far stale, so the search
    // starts over.
    connect(m_findText, &QLineEdit::textChanged, this, &FindBar::restart);
    for (QCheckBox *box : {m_matchCase, m_wholeWords, m_regularExpression})
        connect(box, &QCheckBox::toggled, this, &FindBar::restart);
    connect(previous, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(next, &QToolButton::clicked, this, &FindBar::findNext);
    connect(closeButton, &QToolButton::clicked, this, &FindBar::close);
    connect(replace, &QPushButton::clicked, this, &FindBar::replaceCurrent);
    // Both results carry the ticket of their request; onFound() and onCounted() drop any that is
    // not the latest.
    connect(&m_search, &BackgroundSearch::found, this, &FindBar::onFound);
    connect(&m_search, &BackgroundSearch::counted, this, &FindBar::onCounted);

    m_recountLater.setSingleShot(true);
    m_recountLater.setInterval(kRecountPauseMs);
    connect(&m_recountLater, &QTimer::timeout, this, &FindBar::recount);
    connect(&m_copy, &PageCopy::copied, this, &FindBar::onCopied);
    m_shadeLater.setSingleShot(true);
    // A zero interval folds every shownLinesChanged of one event-loop pass (scrolling, resizing)
    // into a single shading pass.
    m_shadeLater.setInterval(0);
    connect(&m_shadeLater, &QTimer::timeout, this, &FindBar::shadeShownMatches);
    connect(m_edit, &SourceEdit::shownLinesChanged, &m_shadeLater, qOverload<>(&QTimer::start));
    // Only the document the box holds now is followed; documentReplaced below connects its
    // successor the same way.
    connect(m_edit->document(), &QTextDocument::contentsChanged, this, &FindBar::onDocumentChanged);
    // The rest of a big page came in with the box's new document.
    connect(m_edit, &SourceEdit::documentReplaced, this, [this] {
        connect(m_edit->document(), &QTextDocument::contentsChanged, this, &FindBar::onDocumentChanged);
        onDocumentChanged();
    });
    // Starts hidden; open() shows it and emits shownChanged().
    hide();
}

SearchOptions FindBar::options() const
{
    return {m_matchCase->isChecked(), m_wholeWords->isChecked(), m_regularExpression->isChecked()};
}

TextMatcher FindBar::matcher() const
{
    return TextMatcher(m_findText->text(), options());
}

// Runs whichever searches are waiting. The copy is reused while no edit has come since it was
// taken (m_snapshotReady); otherwise PageCopy makes a new one and onCopied() continues.
void FindBar::requestSnapshot()
{
    // A match may lie past the first screens of a page still coming in.
    m_edit->finishFilling();
    if (m_snapshotReady)
        startWaitingSearches();
    else
        m_copy.start();
}

void FindBar::onCopied(const QString &text, const QList<int> &breaks)
{
    m_snapshot = text;
    m_snapshotBreaks = breaks;
    m_snapshotReady = true;
    startWaitingSearches();
}

// Starts the waiting worker requests on the copy. A locate starts from the anchor, which
// joinedOffset() moves into the copy's offsets, because joined line pieces have no line end
// between them there.
void FindBar::startWaitingSearches()
{
    const TextMatcher m = matcher();
    if (m.isEmpty() || !m.isValid())
        return;
    if (m_locateWaits)
        m_locateTicket =
            m_search.locate(m_snapshot, m.pattern(), m.options(), joinedOffset(m_snapshotBreaks, m_anchor));
    if (m_countWaits)
        m_countTicket = m_search.count(m_snapshot, m.pattern(), m.options());
    m_locateWaits = false;
    m_countWaits = false;
}

// Walks the box line by line from the line holding from. Forward, it returns the first match
// starting at or after from; backward, the last one starting before it. Lines past the first lie
// wholly on the searched side, so the first line that yields a match decides.
TextMatch FindBar::searchLines(const TextMatcher &m, int from, bool forward, qint64 budgetMs, bool *complete) const
{
    QElapsedTimer clock;
    clock.start();
    QList<TextMatch> inLine;
    // The pieces of a broken line are searched as the one line they are.
    const bool soft = mayHaveSoftBreaks(*m_edit->document());
    // characterCount() counts the final paragraph separator, so from is clamped to the last valid
    // position: step() passes characterCount() itself to search backward from the very end.
    QTextBlock block = m_edit->document()->findBlock(qMin(from, m_edit->document()->characterCount() - 1));
    for (int done = 1; block.isValid(); ++done) {
        inLine.clear();
        QTextBlock next;
        if (soft) {
            // A broken line's pieces are searched as their joined text, and each match's start and
            // end are mapped back to box positions. The next block skips every piece of the line.
            const PageLine line(block);
            m.appendLineMatches(line.text(), 0, inLine);
            for (TextMatch &match : inLine) {
                const int start = line.position(match.start);
                match = {start, line.position(match.end(), true) - start};
            }
            next = forward ? line.lastBlock().next() : line.firstBlock().previous();
        } else {
            m.appendLineMatches(block.text(), block.position(), inLine);
            next = forward ? block.next() : block.previous();
        }
        if (forward) {
            for (const TextMatch &match : std::as_const(inLine)) {
                if (match.start >= from)
                    return match;
            }
        } else {
            for (auto it = inLine.crbegin(); it != inLine.crend(); ++it) {
                if (it->start < from)
                    return *it;
            }
        }
        block = next;
        // The clock is read only once every 64 lines to keep its cost low. A budget of -1 never
        // stops, so the search reaches the page's edge and reports complete.
        if (budgetMs >= 0 && done % 64 == 0 && clock.elapsed() >= budgetMs) {
            if (complete)
                *complete = false;
            return {};
        }
    }
    if (complete)
        *complete = true;
    return {};
}

// Anchors at the selection's start, so the selected text is itself the first match found. A
// selection spanning lines is not used as the search text.
void FindBar::open()
{
    const QTextCursor caret = m_edit->textCursor();
    const QString selected = textBetween(*m_edit->document(), caret.selectionStart(), caret.selectionEnd());
    m_anchor = caret.selectionStart();
    const bool wasHidden = isHidden();
    show();
    if (wasHidden)
        emit shownChanged();
    if (!selected.isEmpty() && !selected.contains(QLatin1Char('\n')))
        m_findText->setText(selected);
    else
        restart();
    m_findText->setFocus();
    m_findText->selectAll();
}

// Stops the worker, the pending recount and the copy, and drops any waiting requests, so no late
// result moves the caret once the bar is gone.
void FindBar::close()
{
    if (isHidden())
        return;
    // The bar is hidden at this point; m_shaded is emptied as well, so reopening with the same
    // text shades its matches again.
    m_search.cancel();
    m_recountLater.stop();
    m_copy.cancel();
    m_locateWaits = false;
    m_countWaits = false;
    hide();
    m_shaded.clear();
    m_edit->setShading(SourceEdit::Shading::Matches, {});
    m_edit->setFocus();
    emit shownChanged();
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter in the replace field replaces; in the find field it steps forward, or back with
        // Shift. Returning true keeps the key from the line edit.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == m_replaceText)
                replaceCurrent();
            else if (key->modifiers() & Qt::ShiftModifier)
                findPrevious();
            else
                findNext();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// An empty error brings back the bar's own text colours and empties the label and the tooltip; any
// other error turns both red.
void FindBar::showError(const QString &error)
{
    QPalette red = m_findText->palette();
    red.setColor(QPalette::Text, error.isEmpty() ? palette().color(QPalette::Text) : QColor(Qt::red));
    m_findText->setPalette(red);
    m_findText->setToolTip(error);
    QPalette label = m_count->palette();
    label.setColor(QPalette::WindowText, error.isEmpty() ? palette().color(QPalette::WindowText) : QColor(Qt::red));
    m_count->setPalette(label);
    m_count->setText(error);
}

// Drops the worker's request and the old count first. An empty or invalid pattern still schedules
// shading, so the shading on screen is cleared.
void FindBar::restart()
{
    m_search.cancel();
    m_recountLater.stop();
    m_counted = false;
    m_matches.clear();
    const TextMatcher m = matcher();
    showError(m.error());
    if (m.isEmpty() || !m.isValid()) {
        m_shadeLater.start();
        return;
    }
    m_count->setText(matchCountText(-1, 0, false));
    // A match near the caret is shown at once; the worker looks further.
    const TextMatch near = searchLines(m, m_anchor, true, kSliceMs);
    m_locateWaits = !near.isValid();
    if (near.isValid()) {
        showMatch(near);
        emit searched();
    }
    // Also requests the copy that a waiting locate needs.
    recount();
    m_shadeLater.start();
}

void FindBar::recount()
{
    const TextMatcher m = matcher();
    // A big page still coming in is counted once it is in (documentReplaced),
    // not by holding the window until then.
    if (isHidden() || m.isEmpty() || !m.isValid() || m_edit->isFilling())
        return;
    m_countWaits = true;
    requestSnapshot();
}

// The match is in the copy's offsets. With nothing found, the anchor is clamped, since the page
// may have shrunk since the bar opened.
void FindBar::onFound(int ticket, TextMatch match, bool wrapped)
{
    if (ticket != m_locateTicket)
        return;
    if (match.isValid()) {
        showMatch(shownMatch(match));
        if (wrapped)
            m_note(QStringLiteral("Поиск продолжен с начала страницы."));
    } else {
        // Nothing matches what has been typed so far: the caret goes back to where the search began.
        QTextCursor back(m_edit->document());
        back.setPosition(qMin(m_anchor, m_edit->document()->characterCount() - 1));
        m_edit->setTextCursor(back);
    }
    emit searched();
}

// With no joined lines, the copy's offsets equal box positions and the list is used as it stands.
// The total may exceed the matches kept.
void FindBar::onCounted(int ticket, const QList<TextMatch> &matches, int total)
{
    if (ticket != m_countTicket)
        return;
    m_matches = matches;
    if (!m_snapshotBreaks.isEmpty()) {
        for (TextMatch &match : m_matches)
            match = shownMatch(match);
    }
    m_total = total;
    m_counted = true;
    showCount();
    emit countShown();
}

// Numbers the current match by comparing the selection with the counted list.
void FindBar::showCount()
{
    if (!m_counted || !matcher().isValid())
        return;
    const QTextCursor caret = m_edit->textCursor();
    const TextMatch current{caret.selectionStart(), caret.selectionEnd() - caret.selectionStart()};
    m_count->setText(matchCountText(indexOfMatch(m_matches, current), m_total, true));
}

// Fired on every edit: the copy and the count no longer match the box. The recount timer restarts
// on each edit, so a burst of typing triggers one recount after the typing pauses.
void FindBar::onDocumentChanged()
{
    m_snapshotReady = false;
    m_counted = false;
    m_matches.clear();
    if (!isHidden() && !m_findText->text().isEmpty())
        m_recountLater.start();
    m_shadeLater.start();
}

// The end is mapped with the flag set, so a match ending where two pieces join stays on the
// earlier piece.
TextMatch FindBar::shownMatch(const TextMatch &match) const
{
    const int start = shownPosition(m_snapshotBreaks, match.start);
    return {start, shownPosition(m_snapshotBreaks, match.end(), true) - start};
}

void FindBar::showMatch(const TextMatch &match)
{
    QTextCursor cursor(m_edit->document());
    cursor.setPosition(match.start);
    cursor.setPosition(match.end(), QTextCursor::KeepAnchor);
    m_edit->setTextCursor(cursor);
    m_edit->ensureCursorVisible();
    showCount();
}

// With nothing to search for, the bar is opened instead. The counted list is used only while it is
// current and holds every match. Forward steps search from the selection's end, so the current
// match is skipped.
void FindBar::step(bool forward)
{
    const TextMatcher m = matcher();
    if (m.isEmpty() || !m.isValid()) {
        open();
        return;
    }
    const QTextCursor caret = m_edit->textCursor();
    TextMatch match;
    bool wrapped = false;
    // The counted list answers at once; a page changed since, or one with more
    // matches than are kept, is searched directly.
    const bool listed = m_counted && m_total == m_matches.size();
    if (listed && forward) {
        const Step s = nextIndex(m_matches, caret.selectionEnd());
        if (s.index >= 0)
            match = m_matches[s.index];
        wrapped = s.wrapped;
    } else if (listed) {
        const Step s = previousIndex(m_matches, caret.selectionStart());
        if (s.index >= 0)
            match = m_matches[s.index];
        wrapped = s.wrapped;
    } else {
        const int from = forward ? caret.selectionEnd() : caret.selectionStart();
        // Without a budget this finds the next match before the page's edge, if one exists.
        // Otherwise it searches again from the opposite edge, and that is what wrapping round
        // means here.
        match = searchLines(m, from, forward, -1);
        if (!match.isValid()) {
            match = searchLines(m, forward ? 0 : m_edit->document()->characterCount(), forward, -1);
            wrapped = true;
        }
    }
    if (!match.isValid()) {
        m_note(QStringLiteral("«%1» не найдено.").arg(m.pattern()));
        return;
    }
    showMatch(match);
    // Later typing in the bar then searches from the match just reached.
    m_anchor = match.start;
    if (wrapped)
        m_note(forward ? QStringLiteral("Поиск продолжен с начала страницы.")
                       : QStringLiteral("Поиск продолжен с конца страницы."));
}

void FindBar::findNext()
{
    step(true);
}

void FindBar::findPrevious()
{
    step(false);
}

void FindBar::replaceCurrent()
{
    const TextMatcher m = matcher();
    if (m.isEmpty() || !m.isValid())
        return;
    QTextCursor caret = m_edit->textCursor();
    const TextMatch selected{caret.selectionStart(), caret.selectionEnd() - caret.selectionStart()};
    // Replaces only when the selection is itself a match: the first match starting at or after its
    // start equals it exactly. A selection made by hand, or one that the text no longer matches,
    // is kept. findNext() runs in either case.
    if (caret.hasSelection() && searchLines(m, selected.start, true, -1) == selected) {
        // A line end pasted into the field is a real one, inside a broken line too.
        m_edit->insertAsPasted(m_replaceText->text());
    }
    findNext();
}

// Covers only the lines on screen, each searched as the plain block it is. No more lines are added
// once 2000 matches are held.
void FindBar::shadeShownMatches()
{
    QList<TextMatch> shown;
    const TextMatcher m = matcher();
    if (!isHidden() && !m.isEmpty() && m.isValid()) {
        const QTextBlock last = m_edit->lastShownBlock();
        for (QTextBlock block = m_edit->firstShownBlock(); block.isValid() && shown.size() < kMostShaded;
             block = block.next()) {
            m.appendLineMatches(block.text(), block.position(), shown);
            if (block == last)
                break;
        }
    }
    // Shading repaints the box, which asks for shading again: only a change is applied.
    if (shown == m_shaded)
        return;
    m_shaded = shown;
    QList<QTextEdit::ExtraSelection> selections;
    for (const TextMatch &match : std::as_const(shown)) {
        QTextEdit::ExtraSelection s;
        s.cursor = QTextCursor(m_edit->document());
        s.cursor.setPosition(match.start);
        s.cursor.setPosition(match.end(), QTextCursor::KeepAnchor);
        // Translucent, so the selection and the text's own colours still show through.
        s.format.setBackground(QColor(255, 214, 0, 120));
        selections.append(s);
    }
    m_edit->setShading(SourceEdit::Shading::Matches, selections);
}

} // namespace quillon
