/*
 * Runs locate and count requests over a copy of the page on a two-thread pool, with one shared
 * atomic ticket for each kind of request. Each request takes the next number from m_lastTicket and
 * stores it in its kind's ticket. A job compares the stored value with its own every 512 lines and
 * again before it answers, so a newer request or cancel() stops it. Answers come back to this
 * object's thread by a queued call, which checks the ticket once more before emitting found or
 * counted.
 */
#include "BackgroundSearch.h"

namespace quillon {

namespace {

// How many lines a job searches between two looks at whether it is still wanted.
constexpr int kLinesBetweenChecks = 512;

} // namespace

BackgroundSearch::BackgroundSearch(QObject *parent)
    : QObject(parent), m_locateTicket(std::make_shared<std::atomic<int>>(0)),
      m_countTicket(std::make_shared<std::atomic<int>>(0))
{
    // Two threads let a locate and a count run at the same time.
    m_pool.setMaxThreadCount(2);
}

BackgroundSearch::~BackgroundSearch()
{
    // Cancelling first makes running jobs stop at their next check, and waiting afterwards keeps
    // any job from reaching this object once it is destroyed.
    cancel();
    m_pool.waitForDone();
}

void BackgroundSearch::cancel()
{
    *m_locateTicket = ++m_lastTicket;
    *m_countTicket = ++m_lastTicket;
}

void BackgroundSearch::waitForIdle()
{
    m_pool.waitForDone();
}

int BackgroundSearch::locate(const QString &text, const QString &pattern, SearchOptions options, int from)
{
    const int ticket = ++m_lastTicket;
    *m_locateTicket = ticket;
    // The text is captured by value, so later edits to the page do not change what this job
    // searches.
    m_pool.start([this, text, pattern, options, from, ticket, wanted = m_locateTicket] {
        // Each job compiles its own expression: compiled ones are not shared across threads.
        const TextMatcher matcher(pattern, options);
        const QStringView view(text);
        // Searched a stretch of lines at a time, so a newer request stops it soon.
        auto search = [&](int begin, int end) -> TextMatch {
            int at = begin;
            while (at < end && *wanted == ticket) {
                qsizetype stop = at;
                // Moves stop on by up to 512 newlines; indexOf gives -1 when no newline remains,
                // which ends the loop.
                for (int lines = 0; lines < kLinesBetweenChecks && stop >= 0 && stop < end; ++lines)
                    stop = view.indexOf(u'\n', stop + 1);
                const int chunkEnd = stop < 0 || stop > end ? end : int(stop);
                // The matcher sees the view only up to chunkEnd, so a match found here ends within
                // this chunk; the next round starts just past the newline at chunkEnd.
                const TextMatch m = matcher.next(view.first(chunkEnd), at);
                if (m.isValid())
                    return m;
                at = chunkEnd + 1;
            }
            return {};
        };
        TextMatch match = search(from, int(view.size()));
        // A search that started at 0 has already covered the whole page, so it never wraps.
        const bool wrapped = !match.isValid() && from > 0;
        if (wrapped) {
            // Up to the end of the line the search began in: a match may straddle `from`.
            const qsizetype lineEnd = view.indexOf(u'\n', from);
            match = search(0, lineEnd < 0 ? int(view.size()) : int(lineEnd));
        }
        // A newer locate or a cancel made in the meantime drops this answer before it is queued.
        if (*wanted != ticket)
            return;
        QMetaObject::invokeMethod(
            this,
            [this, ticket, match, wrapped, wanted] {
                if (*wanted == ticket)
                    emit found(ticket, match, wrapped);
            },
            Qt::QueuedConnection);
    });
    return ticket;
}

int BackgroundSearch::count(const QString &text, const QString &pattern, SearchOptions options)
{
    const int ticket = ++m_lastTicket;
    *m_countTicket = ticket;
    m_pool.start([this, text, pattern, options, ticket, wanted = m_countTicket] {
        const TextMatcher matcher(pattern, options);
        const QStringView view(text);
        QList<TextMatch> matches;
        QList<TextMatch> line;
        int total = 0;
        int lines = 0;
        for (qsizetype start = 0; start <= view.size(); ++lines) {
            // The bound of <= size also scans an empty last line after a final newline, so a
            // pattern that matches an empty line is counted there.
            if (lines % kLinesBetweenChecks == 0 && *wanted != ticket)
                return;
            qsizetype end = view.indexOf(u'\n', start);
            if (end < 0)
                end = view.size();
            line.clear();
            matcher.appendLineMatches(view.mid(start, end - start), int(start), line);
            total += int(line.size());
            // Once kKeptMatches are kept, further matches only add to total.
            if (matches.size() < kKeptMatches)
                matches.append(line.first(qMin(line.size(), kKeptMatches - matches.size())));
            start = end + 1;
        }
        QMetaObject::invokeMethod(
            this,
            [this, ticket, matches = std::move(matches), total, wanted] {
                if (*wanted == ticket)
                    emit counted(ticket, matches, total);
            },
            Qt::QueuedConnection);
    });
    return ticket;
}

} // namespace quillon
