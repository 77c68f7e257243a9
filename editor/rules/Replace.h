#pragma once

#include <QString>

#include <optional>

namespace quillon {

// Every occurrence of find in text replaced by with: exact, case-sensitive
// comparison, scanning left to right; occurrences never overlap and the inserted
// text is never searched again. One pass over the text. An empty find changes nothing.
QString replaceAll(const QString &text, const QString &find, const QString &with);

// The text after the replace command with the two answers of its input boxes, or
// nothing when either answer is empty (cancelled or left blank): the command can
// never be used to delete text.
std::optional<QString> replacedText(const QString &text, const QString &find, const QString &with);

} // namespace quillon
