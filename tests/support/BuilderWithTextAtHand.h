#pragma once

#include "PageMapBuilder.h"

namespace quillon {

// A page map builder whose text is at hand: it answers its own asking at once
// with whatever the text holds then.
class BuilderWithTextAtHand : public PageMapBuilder {
public:
    explicit BuilderWithTextAtHand(const QString &text) : PageMapBuilder([this] { buildNow(m_text); }), m_text(text) {}

private:
    const QString &m_text;
};

} // namespace quillon
