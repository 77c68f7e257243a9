#pragma once

#include "MarkupCheck.h"

#include <QListWidget>
#include <QTimer>

#include <optional>

namespace quillon {

class SourceEdit;

// The markup check as the user sees it: a list of messages under the source
// box, a wavy underline under each problem in the source, the message as a
// tooltip over it, and going from one problem to the next.
class CheckList : public QListWidget {
    Q_OBJECT

public:
    // More than this helps no one and slows the source box: the rest are counted.
    static constexpr int kMostShown = 1000;

    explicit CheckList(SourceEdit *edit, QWidget *parent = nullptr);

    // The problems of the current text, placed by offsets into the page's text;
    // complete once the files have been looked at too.
    void setProblems(const QList<MarkupProblem> &problems, bool complete);
    // Takes the underlines and messages away (the check is switched off).
    void clearProblems();
    int problemCount() const { return int(m_shown.size()); }
    // Where a problem now stands in the source: the underlines follow edits.
    qsizetype problemStart(int index) const;
    // The messages of the problems under position in the source, one a line.
    QString messagesAt(int position) const;
    // Puts the caret on the next (or previous) problem from the caret.
    void goNear(bool forward);
    // Puts the caret on a problem and shows its element in the preview.
    void goTo(int index);

signals:
    // A problem was chosen: the browser built this element for it.
    void elementChosen(const ElementPath &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A problem's stretch of the source box, by positions in its document.
    struct Place {
        int start = 0;
        int end = 0;
        bool operator==(const Place &other) const { return start == other.start && end == other.end; }
    };

    void followDocument();
    void followChange(int from, int removed, int added);
    void underlineShownProblems();

    SourceEdit *m_edit;
    QList<MarkupProblem> m_shown;
    // Where each problem shown stands, moved along by every edit. Positions,
    // not cursors: the document moves each of its cursors on every line a
    // big edit puts in or takes away, a thousand of them for seconds.
    QList<Place> m_places;
    // The problems on screen, the only ones underlined, as last underlined;
    // nothing when the underlines drawn may stand elsewhere.
    std::optional<QList<Place>> m_underlined;
    QTimer m_underlineLater;
};

} // namespace quillon
