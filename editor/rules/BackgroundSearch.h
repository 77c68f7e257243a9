#pragma once

#include "TextSearch.h"

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace quillon {

// Searches a copy of the page on a worker thread, so that a big page never
// holds up typing. Each request gets a ticket; a newer request of the same kind
// makes the older one stop early and its answer is never delivered.
class BackgroundSearch : public QObject {
    Q_OBJECT

public:
    // Every match of the page, up to this many kept; more are counted only.
    static constexpr int kKeptMatches = 1000000;

    explicit BackgroundSearch(QObject *parent = nullptr);
    ~BackgroundSearch() override;

    // The first match at or after `from`, going round to the page's top when
    // there is none below: answered by found().
    int locate(const QString &text, const QString &pattern, SearchOptions options, int from);
    // Every match of the page: answered by counted().
    int count(const QString &text, const QString &pattern, SearchOptions options);
    // No answer to any request made so far will come.
    void cancel();
    // Waits for the worker to finish what it is doing (tests and benchmarks).
    void waitForIdle();

signals:
    void found(int ticket, quillon::TextMatch match, bool wrapped);
    // `matches` holds the first kKeptMatches of `total`.
    void counted(int ticket, const QList<quillon::TextMatch> &matches, int total);

private:
    QThreadPool m_pool;
    // Shared with running jobs, which outlive no request of their own kind.
    std::shared_ptr<std::atomic<int>> m_locateTicket;
    std::shared_ptr<std::atomic<int>> m_countTicket;
    int m_lastTicket = 0;
};

} // namespace quillon
