#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

namespace quillon {

class SourceEdit;

// The page's text copied out of the source box a slice of a few milliseconds
// at a time, so that a big page never holds the user-interface thread for
// long: a copy that fits in one slice is done at once. A change inside what is
// already copied starts the copy again; one after it (typing at the end, the
// rest of a big page coming into the box) is taken in as the copy goes on, so
// the text copied is the box's text when the copy ends. While the box knows
// its text (SourceEdit::knownPageText()), that text is given without a copy.
class PageCopy : public QObject {
    Q_OBJECT

public:
    explicit PageCopy(SourceEdit *edit, QObject *parent = nullptr);

    // Starts a copy, unless one is under way.
    void start();
    void cancel();
    bool isCopying() const { return m_slices.isActive(); }

signals:
    // The text in the box, the pieces of a broken line joined; breaks are the
    // offsets in text where pieces were joined (SoftBreaks.h).
    void copied(const QString &text, const QList<int> &breaks);

private:
    void followChanges();
    void copySlice();
    void onContentsChange(int position);

    SourceEdit *m_edit;
    QString m_copy;
    QList<int> m_breaks;
    // Where in the box the next block to copy starts.
    int m_copiedUpTo = 0;
    QTimer m_slices;
};

} // namespace quillon
