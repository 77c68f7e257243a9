#include "LineLayout.h"

#include <QTextDocument>

namespace quillon {

LineLayout::LineLayout(QTextDocument *document) : QPlainTextDocumentLayout(document) {}

QTextDocument *LineLayout::newDocument(QObject *parent)
{
    auto *document = new QTextDocument(parent);
    document->setDocumentLayout(new LineLayout(document));
    return document;
}

void LineLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    // After the change the text it touched is [from, from + charsAdded): the
    // characters removed are gone, and a line end removed shows in the count of
    // lines, which the plain layout checks by itself. A removal with nothing
    // added still touches the line it was made in.
    Q_UNUSED(charsRemoved);
    QPlainTextDocumentLayout::documentChanged(from, 0, qMax(charsAdded, 1));
}

} // namespace quillon
