#pragma once

#include <QStringView>

namespace quillon {

// The web engine builds elements at most this deep, the root element counting
// as the first level: what a page opens deeper goes beside the innermost
// element instead of inside it.
constexpr int kDeepestNesting = 512;
// The most attributes of one tag that the page map's parser takes: its time
// grows with the square of their number.
constexpr int kMostAttributes = 1000;

// Where a page first goes past what its map follows.
struct ParseLimit {
    enum Kind : quint8 {
        None,
        Nesting,    // an element deeper than the browser nests
        Attributes, // a tag with more attributes than the parser takes in time
    };
    Kind kind = None;
    qsizetype at = -1;
};

// Where the tags of text first open an element deeper than deepest, with
// depthAround elements already open around the text, or first hold more than
// mostAttributes attributes. The depth is an estimate from the tags as
// written, in one pass: an end tag closes what is open inside its element, a
// start tag whose element closes its like (a paragraph, a list item, a cell)
// closes it, and formatting closed around text is opened again, as the browser
// does. Tags in comments, scripts, styles and other plain-text elements do
// not count.
ParseLimit parseLimitPassed(QStringView text, int depthAround, int deepest = kDeepestNesting,
                            int mostAttributes = kMostAttributes);

} // namespace quillon
