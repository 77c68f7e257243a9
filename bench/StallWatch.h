#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

// While it lives, the longest stretch in which the user-interface thread did
// not get to run a 1 ms timer: how long a key pressed then would have waited.
class StallWatch {
public:
    StallWatch()
    {
        m_beat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_beat, &QTimer::timeout, [this] {
            m_longestMs = std::max(m_longestMs, m_sinceBeat.nsecsElapsed() / 1e6);
            m_sinceBeat.restart();
        });
        m_sinceBeat.start();
        m_beat.start(1);
    }
    double longestMs() const { return m_longestMs; }

private:
    QTimer m_beat;
    QElapsedTimer m_sinceBeat;
    double m_longestMs = 0;
};
