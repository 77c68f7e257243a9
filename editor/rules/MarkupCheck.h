#pragma once

#include "PageMap.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace quillon {

// One fault found in a page's markup: what it is, where it stands in the text
// (UTF-16 offsets) and what the user reads about it.
struct MarkupProblem {
    enum Kind : quint8 {
        // What the browser made of markup it had to repair.
        ParagraphClosed,   // a block inside a paragraph closed it
        EmptyParagraph,    // </p> with no paragraph open became an empty one
        TextOutOfTable,    // text inside a table, outside a cell, put before the table
        ElementOutOfTable, // the same for an element
        Unclosed,          // an element that needs its end tag has none
        StrayEndTag,       // an end tag with nothing to close
        IgnoredTag,        // a start tag out of place, dropped
        Rearranged,        // other markup out of place that the browser rebuilt
        TooDeep,           // elements nested deeper than the browser nests them
        TooManyAttributes, // a tag with more attributes than the page map takes
        // How the markup is written.
        Doctype,
        CharacterReference,
        LessThanAsText,
        BadTag,
        UnfinishedAtEnd,
        AttributeQuote,
        AttributeSpace,
        DuplicateAttribute,
        BadComment,
        BadCharacter,
        SelfClosing,
        UnquotedSplit,
        // What a hand-written page needs besides.
        MissingAlt,
        MissingFile,
        WrongCase,
        CharsetMismatch,
        DuplicateId,
        KindCount
    };

    Kind kind = Rearranged;
    qsizetype start = 0;
    qsizetype end = 0;
    QString message;
    // The element the browser built for it, when there is one to show in the preview.
    ElementPath element;
    bool hasElement = false;

    bool operator<(const MarkupProblem &o) const { return start < o.start || (start == o.start && kind < o.kind); }
};

// The message of a kind, with %1, %2 and %3 for the names it tells about.
QString problemText(MarkupProblem::Kind kind);

// Asked now and then while a check goes over a page; true ends the check at
// once, with part of what it would have found.
using StopCheck = std::function<bool()>;

// The faults of the markup itself: the parser's, each told as what the browser
// did about it, and the checks that need no disk. encoding is the one the page
// is written in. Sorted by place.
QList<MarkupProblem> markupProblems(const QString &text, const PageMap &map, const QByteArray &encoding,
                                    const StopCheck &stop = {});

// Links and pictures whose local file is missing from folder, or is there only
// under another letter case. Sorted by place.
QList<MarkupProblem> fileProblems(const PageMap &map, const QString &folder, const StopCheck &stop = {});

// The whole check, sorted by place.
QList<MarkupProblem> checkMarkup(const QString &text, const PageMap &map, const QString &folder,
                                 const QByteArray &encoding);

// The problem to go to from caret: the first one starting after it (forward) or
// the last one starting before it, wrapping round; -1 when there is none.
int problemNear(const QList<qsizetype> &starts, qsizetype caret, bool forward);

} // namespace quillon
