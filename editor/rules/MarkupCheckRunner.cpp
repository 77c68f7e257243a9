/*
 * Runs the markup check on one pool thread after typing pauses, once the builder has a map of the
 * current text. A generation count, mirrored in an atomic the worker reads, ties each run to its
 * text: a later edit stops the run early and its results are dropped. Each run posts the markup
 * problems first, then the sorted whole including file problems.
 */
#include "MarkupCheckRunner.h"

#include "PageMapBuilder.h"

#include <QMetaObject>

#include <algorithm>

namespace quillon {

MarkupCheckRunner::MarkupCheckRunner(PageMapBuilder &builder, std::function<CheckPlace()> place, QObject *parent)
    : QObject(parent), m_builder(builder), m_place(std::move(place)), m_pause(this)
{
    // One thread only: a check that becomes due while another runs waits until arrived sees the
    // running one complete.
    m_pool.setMaxThreadCount(1);
    m_pause.setObjectName(QStringLiteral("MarkupCheckPause"));
    m_pause.setSingleShot(true);
    m_pause.setInterval(kPauseMs);
    connect(&m_pause, &QTimer::timeout, this, &MarkupCheckRunner::checkNow);
    // A check that was due before the map existed starts when the map arrives.
    connect(&m_builder, &PageMapBuilder::built, this, &MarkupCheckRunner::tryStart);
}

MarkupCheckRunner::~MarkupCheckRunner()
{
    // The worker reads m_latestGeneration through this pointer, so it must finish before the
    // object goes.
    m_pool.waitForDone();
}

void MarkupCheckRunner::textChanged()
{
    // Clearing m_due keeps a map built for this text from starting a check before the pause ends.
    m_latestGeneration = ++m_generation;
    m_due = false;
    if (m_enabled)
        m_pause.start();
}

void MarkupCheckRunner::setEnabled(bool on)
{
    m_enabled = on;
    // The new generation stops a running check and drops whatever it still sends.
    m_latestGeneration = ++m_generation;
    m_due = false;
    m_pause.stop();
    if (on)
        checkNow();
}

void MarkupCheckRunner::checkNow()
{
    m_pause.stop();
    m_due = m_enabled;
    tryStart();
}

void MarkupCheckRunner::tryStart()
{
    if (!m_due || m_running)
        return;
    // The map of the current text; while it is being built, its arrival starts the check.
    std::shared_ptr<const PageMap> map = m_builder.current();
    if (!map)
        return;
    m_due = false;
    m_running = true;
    const quint64 generation = m_generation;
    const CheckPlace place = m_place();
    m_pool.start([this, map = std::move(map), text = m_builder.currentText(), place, generation]() mutable {
        // A check of a text that has changed since goes no further: on a big
        // page it would take a core for seconds from what the user does next.
        const StopCheck stale = [this, generation] { return m_latestGeneration != generation; };
        const QByteArray encoding = formatToWrite(text, place.format).encoding;
        QList<MarkupProblem> problems = markupProblems(text, *map, encoding, stale);
        QMetaObject::invokeMethod(
            this, [this, problems, generation] { arrived(problems, false, generation); }, Qt::QueuedConnection);
        problems += fileProblems(*map, place.folder, stale);
        std::sort(problems.begin(), problems.end());
        map.reset();
        QMetaObject::invokeMethod(
            this, [this, problems = std::move(problems), generation] { arrived(problems, true, generation); },
            Qt::QueuedConnection);
    });
}

void MarkupCheckRunner::arrived(const QList<MarkupProblem> &problems, bool complete, quint64 generation)
{
    if (complete)
        m_running = false;
    // Partial and complete results of an older generation are both dropped, but completion still
    // frees the thread.
    if (generation == m_generation)
        emit checked(problems, complete);
    if (complete)
        tryStart();
}

} // namespace quillon
