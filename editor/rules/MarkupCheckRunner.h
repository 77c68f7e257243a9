#pragma once

#include "MarkupCheck.h"
#include "TextFile.h"

#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

namespace quillon {

class PageMapBuilder;

// Where the page lives and how it is stored: what the check needs besides its text.
struct CheckPlace {
    QString folder;
    TextFormat format;
};

// Checks the page's markup off the user-interface thread after a pause in
// typing, taking the page map the builder makes of the current text. Markup
// problems come first, the files on disk after; a result of a text that has
// changed since is dropped.
class MarkupCheckRunner : public QObject {
    Q_OBJECT

public:
    static constexpr int kPauseMs = 700;

    MarkupCheckRunner(PageMapBuilder &builder, std::function<CheckPlace()> place, QObject *parent = nullptr);
    ~MarkupCheckRunner() override;

    // The text (or the page's folder) changed: a check follows after the pause.
    void textChanged();
    // Off: no check runs and none is due. On: the current text is checked at once.
    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }
    // Checks the current text without waiting for the pause.
    void checkNow();
    QTimer &pause() { return m_pause; }

signals:
    // The problems of the current text; complete once the files have been looked at too.
    void checked(const QList<MarkupProblem> &problems, bool complete);

private:
    void tryStart();
    void arrived(const QList<MarkupProblem> &problems, bool complete, quint64 generation);

    PageMapBuilder &m_builder;
    std::function<CheckPlace()> m_place;
    QThreadPool m_pool;
    QTimer m_pause;
    bool m_enabled = true;
    bool m_due = false;
    bool m_running = false;
    quint64 m_generation = 0;
    // The generation as the check's thread sees it.
    std::atomic<quint64> m_latestGeneration = 0;
};

} // namespace quillon
