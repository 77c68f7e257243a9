#pragma once

#include <QPlainTextDocumentLayout>

class QTextDocument;

namespace quillon {

// The source box's layout: after an edit or a recolouring it lays out and redraws
// only the lines whose text or colours changed. The plain layout takes the
// changed span as twice its length, so one letter typed into a coloured line
// redrew every line on screen.
class LineLayout : public QPlainTextDocumentLayout {
    Q_OBJECT

public:
    explicit LineLayout(QTextDocument *document);

    // A new empty document laid out by this layout, owned by parent.
    static QTextDocument *newDocument(QObject *parent = nullptr);

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;
};

} // namespace quillon
