#pragma once

#include <QStringView>

namespace quillon {

// The web engine builds elements at most this deep, the root element counting
// as the first level: what a page opens deeper goes beside the innermost
// element instead of inside it.
constexpr int kDeepestNesting = 512;

// Where the tags of text first open an element deeper than limit, with
// depthAround elements already open around the text; -1 when none does.
// An estimate from the tags as written, in one pass: an end tag closes what is
// open inside its element, and a start tag whose element closes its like (a
// paragraph, a list item, a cell) closes it as the browser does. Tags in
// comments, scripts, styles and other plain-text elements do not count.
qsizetype deeperThan(QStringView text, int depthAround, int limit = kDeepestNesting);

} // namespace quillon
