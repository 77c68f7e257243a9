#pragma once

#include "PageMap.h"

#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <memory>

namespace quillon {

// Builds page maps off the user-interface thread, one at a time. The text is
// taken only when a build starts, so while one runs, changes just mark the
// page changed and the next build takes the latest text; a map of a text that
// has changed since is dropped.
class PageMapBuilder : public QObject {
    Q_OBJECT

public:
    // wantText asks for the current text, which its owner hands over through
    // buildNow(text), at once or later (a big page is copied out in slices).
    explicit PageMapBuilder(std::function<void()> wantText, QObject *parent = nullptr);
    ~PageMapBuilder() override;

    // The text changed: a map of it will follow once typing pauses.
    void textChanged();
    // A map of the current text is wanted now: its build starts at once, or
    // once the text comes. A caller holding the current text offers it.
    void buildNow(const QString &currentText = QString());
    // The map of the current text, or null while it is being built.
    std::shared_ptr<const PageMap> current() const { return m_changed || m_running ? nullptr : m_current; }
    // The text the current map was built from.
    const QString &currentText() const { return m_currentText; }
    // Lets go of a map on the builder's thread: a big page's tree takes a while to free.
    void release(std::shared_ptr<const PageMap> map);
    // The text was replaced whole: the map of the text before cannot help to
    // map the next one, and goes now instead of once the next one is built.
    void forgetCurrent();
    // While paused, no build starts: one that is wanted starts when the pause
    // ends. A big page's parse takes a core the page's coming in needs.
    void setPaused(bool paused);

signals:
    // A map of the current text is ready.
    void built();

private:
    void start();
    void finished(const QString &text, std::shared_ptr<const PageMap> map, quint64 generation);

    std::function<void()> m_wantText;
    QThreadPool m_pool;
    // Each build copies and parses the whole page: a burst of keys makes one.
    QTimer m_pause;
    bool m_running = false;
    bool m_paused = false;
    bool m_changed = false;
    quint64 m_generation = 0;
    QString m_offered;
    quint64 m_offeredGeneration = 0;
    QString m_currentText;
    std::shared_ptr<const PageMap> m_current;
};

} // namespace quillon
