#include "PageMapBuilder.h"

#include <QMetaObject>

#include <malloc.h>

#include <utility>

namespace quillon {

PageMapBuilder::PageMapBuilder(std::function<void()> wantText, QObject *parent)
    : QObject(parent), m_wantText(std::move(wantText))
{
    m_pool.setMaxThreadCount(1);
    // A big page's parse tree is large: it needs more than the default stack of a pool thread.
    m_pool.setStackSize(8 * 1024 * 1024);
    m_pause.setSingleShot(true);
    m_pause.setInterval(300);
    connect(&m_pause, &QTimer::timeout, this, [this] { buildNow(); });
}

PageMapBuilder::~PageMapBuilder()
{
    m_pool.waitForDone();
}

void PageMapBuilder::textChanged()
{
    m_changed = true;
    ++m_generation;
    m_pause.start();
}

void PageMapBuilder::buildNow(const QString &currentText)
{
    if (!currentText.isNull()) {
        m_offered = currentText;
        m_offeredGeneration = m_generation;
    }
    m_pause.stop();
    if (m_changed && !m_running)
        start();
}

void PageMapBuilder::setPaused(bool paused)
{
    m_paused = paused;
    if (!paused && m_changed && !m_running)
        start();
}

void PageMapBuilder::start()
{
    if (m_paused)
        return;
    const quint64 generation = m_generation;
    if (m_offered.isNull() || m_offeredGeneration != generation) {
        m_offered.clear();
        m_wantText();
        return;
    }
    m_running = true;
    m_changed = false;
    QString text = std::exchange(m_offered, QString());
    // Most changes stay inside one element: only that element is parsed anew.
    m_pool.start([this, text = std::move(text), generation, before = m_current, beforeText = m_currentText]() mutable {
        std::shared_ptr<const PageMap> map = PageMap::updated(before, beforeText, text);
        before.reset();
        if (!map) {
            map = std::make_shared<const PageMap>(text);
            // A whole parse frees hundreds of megabytes on a big page; the C
            // library keeps them for this thread unless asked to give them back.
            malloc_trim(0);
        }
        QMetaObject::invokeMethod(
            this,
            [this, text = std::move(text), map = std::move(map), generation]() mutable {
                finished(text, std::move(map), generation);
            },
            Qt::QueuedConnection);
    });
}

void PageMapBuilder::finished(const QString &text, std::shared_ptr<const PageMap> map, quint64 generation)
{
    m_running = false;
    if (generation != m_generation) {
        start();
        return;
    }
    m_currentText = text;
    release(std::exchange(m_current, std::move(map)));
    emit built();
}

void PageMapBuilder::forgetCurrent()
{
    m_currentText = QString();
    release(std::exchange(m_current, nullptr));
}

void PageMapBuilder::release(std::shared_ptr<const PageMap> map)
{
    if (map)
        m_pool.start([map = std::move(map)]() mutable {
            map.reset();
            malloc_trim(0);
        });
}

} // namespace quillon
