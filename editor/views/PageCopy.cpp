/*
 * Copies the box's text in slices run by a zero-interval timer, appending each block after a line
 * end, or after nothing when the block continues a broken line, whose offset then goes into the
 * breaks. Each slice resumes at m_copiedUpTo, so text added after that point is read as the copy
 * goes on. An edit before that point starts the copy over. A finished copy without breaks is
 * handed to the box as its known text.
 */
#include "PageCopy.h"

#include "SoftBreaks.h"
#include "SourceEdit.h"

#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextDocument>

#include <utility>

namespace quillon {

namespace {

constexpr qint64 kSliceMs = 6;

} // namespace

PageCopy::PageCopy(SourceEdit *edit, QObject *parent) : QObject(parent), m_edit(edit)
{
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, &PageCopy::copySlice);
    followChanges();
    // The box's new document holds the same text and more: what is copied stays good.
    connect(edit, &SourceEdit::documentReplaced, this, &PageCopy::followChanges);
}

void PageCopy::followChanges()
{
    connect(m_edit->document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int) { onContentsChange(position); });
}

void PageCopy::start()
{
    if (isCopying())
        return;
    // The box already knows its text, so it is emitted at once with no breaks and no copy is made.
    if (const QString known = m_edit->knownPageText(); !known.isNull()) {
        emit copied(known, {});
        return;
    }
    m_copy.clear();
    m_copy.reserve(m_edit->document()->characterCount());
    m_breaks.clear();
    m_copiedUpTo = 0;
    m_slices.start();
    // The first slice runs before start() returns, so a page that fits in one slice is copied and
    // emitted straight away.
    copySlice();
}

void PageCopy::cancel()
{
    m_slices.stop();
    m_copy = QString();
    m_breaks = QList<int>();
}

void PageCopy::onContentsChange(int position)
{
    // A change at or after m_copiedUpTo needs nothing here, since later slices read the text as it
    // is then.
    if (isCopying() && position < m_copiedUpTo) {
        // What is copied changed: the copy starts again from the top.
        m_copy.clear();
        m_breaks.clear();
        m_copiedUpTo = 0;
    }
}

void PageCopy::copySlice()
{
    QElapsedTimer clock;
    clock.start();
    QTextBlock block = m_edit->document()->findBlock(m_copiedUpTo);
    for (int done = 1; block.isValid(); ++done) {
        const int at = block.position();
        // Example: blocks "ab" and "cd" where the second continues the first give the copy "abcd"
        // with breaks [2]; if it does not continue, the copy is "ab\ncd".
        if (at > 0) {
            if (continuesLine(block))
                m_breaks.append(int(m_copy.size()));
            else
                m_copy += QLatin1Char('\n');
        }
        m_copy += block.text();
        m_copiedUpTo = at + block.length();
        block = block.next();
        // The clock is read once every 256 blocks; a slice stops once 6 ms have passed.
        if (done % 256 == 0 && clock.elapsed() >= kSliceMs)
            break;
    }
    if (block.isValid())
        return;
    m_slices.stop();
    const QString text = std::exchange(m_copy, QString());
    const QList<int> breaks = std::exchange(m_breaks, QList<int>());
    // Only a copy with no joins equals the box's text exactly, so only such a copy is handed back
    // as known text.
    if (breaks.isEmpty())
        m_edit->knowPageText(text);
    emit copied(text, breaks);
}

} // namespace quillon
