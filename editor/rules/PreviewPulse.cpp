/*
 * An answer restarts the clock; silence needs an open question eight seconds old.
 */
#include "PreviewPulse.h"

namespace quillon {

void PreviewPulse::alive(qint64 now)
{
    m_alive = now;
    m_asked = false;
}

bool PreviewPulse::silent(qint64 now) const
{
    return m_asked && now - m_alive >= kSilentAfterMs;
}

} // namespace quillon
