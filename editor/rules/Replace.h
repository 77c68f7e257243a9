#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quillon {

// What the replace command does to a text: every occurrence of the text looked
// for (exact, case-sensitive, found scanning left to right, never overlapping)
// is replaced by the same text, which is never searched again.
struct Replacement {
    QList<qsizetype> at; // where each occurrence starts, in order
    qsizetype length = 0;
    QString with;
};

// The replacement asked for by the command's two answers, found in one pass
// over the text; nothing when either answer is empty (cancelled or left
// blank): the command can never be used to delete text.
std::optional<Replacement> replacementFor(const QString &text, const QString &find, const QString &with);

} // namespace quillon
