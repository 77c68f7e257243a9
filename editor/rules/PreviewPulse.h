#pragma once

#include <QtGlobal>

namespace quillon {

// Whether the preview's page still answers. A script that never ends holds the
// page's process, and no new text can be shown until that process is
// replaced; a very big page may keep it as busy for a while. The page is
// asked for a sign of life now and then: it is silent once a question has gone
// unanswered for kSilentAfterMs, and hung when the text also changed after its
// last answer. A new process on the same text is alive; should it hang again,
// it is left alone until the text changes.
class PreviewPulse {
public:
    static constexpr qint64 kSilentAfterMs = 8000;

    explicit PreviewPulse(qint64 now = 0) : m_alive(now) {}

    bool waitsForAnswer() const { return m_asked; }
    void asked() { m_asked = true; }
    // An answer came, or the page has a new process.
    void alive(qint64 now);
    void textChanged(qint64 now) { m_changed = now; }
    bool silent(qint64 now) const;
    bool hung(qint64 now) const { return silent(now) && m_changed > m_alive; }

private:
    qint64 m_alive;
    qint64 m_changed = -1;
    bool m_asked = false;
};

} // namespace quillon
