#pragma once

#include "BackgroundSearch.h"
#include "PageCopy.h"
#include "TextSearch.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace quillon {

class SourceEdit;

// The find bar under the source box: finds as the user types, steps through the
// matches going round the page's end, shades the matches on screen, counts them
// on a worker thread and replaces the current one.
class FindBar : public QWidget {
    Q_OBJECT

public:
    FindBar(SourceEdit *edit, std::function<void(const QString &)> note, QWidget *parent);

    // Shows the bar with the focus in its text, which starts as the selection
    // when that is a piece of one line.
    void open();
    void close();
    void findNext();
    void findPrevious();
    // Replaces the current match (one undo step) and goes on to the next one.
    void replaceCurrent();

    QLineEdit *findText() const { return m_findText; }
    QLineEdit *replaceText() const { return m_replaceText; }
    QLabel *countLabel() const { return m_count; }
    BackgroundSearch &search() { return m_search; }
    // The matches now shaded on screen (tests).
    QList<TextMatch> shadedMatches() const { return m_shaded; }

signals:
    void shownChanged();
    // A search as the user typed has ended: the caret is on the match, or there was none.
    void searched();
    // The count of the matches is shown.
    void countShown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TextMatcher matcher() const;
    SearchOptions options() const;
    // Copies the page for the worker a slice at a time, then starts what waits for it.
    void requestSnapshot();
    void onCopied(const QString &text, const QList<int> &breaks);
    void startWaitingSearches();
    // Searches the box's own lines from `from` on the user-interface thread, giving
    // up (an invalid match, `complete` false) after budgetMs; -1: no limit.
    TextMatch searchLines(const TextMatcher &m, int from, bool forward, qint64 budgetMs,
                          bool *complete = nullptr) const;
    void restart();
    void recount();
    void onFound(int ticket, quillon::TextMatch match, bool wrapped);
    void onCounted(int ticket, const QList<quillon::TextMatch> &matches, int total);
    void onDocumentChanged();
    // A match in the worker's copy of the page, placed in the box.
    TextMatch shownMatch(const TextMatch &match) const;
    void step(bool forward);
    void showMatch(const TextMatch &match);
    void showCount();
    void showError(const QString &error);
    void shadeShownMatches();

    SourceEdit *m_edit;
    std::function<void(const QString &)> m_note;
    QLineEdit *m_findText;
    QLineEdit *m_replaceText;
    QLabel *m_count;
    QCheckBox *m_matchCase;
    QCheckBox *m_wholeWords;
    QCheckBox *m_regularExpression;

    BackgroundSearch m_search;
    int m_locateTicket = 0;
    int m_countTicket = 0;
    // The page as the worker searches it, and where it joins the pieces of
    // broken lines (SoftBreaks.h).
    QString m_snapshot;
    bool m_snapshotReady = false;
    QList<int> m_snapshotBreaks;
    PageCopy m_copy;
    bool m_locateWaits = false;
    bool m_countWaits = false;
    // Every match of the page while it is unchanged since they were counted.
    QList<TextMatch> m_matches;
    int m_total = 0;
    bool m_counted = false;
    // Typing in the bar searches from here: where the caret stood when the bar opened.
    int m_anchor = 0;
    QList<TextMatch> m_shaded;
    QTimer m_recountLater;
    QTimer m_shadeLater;
};

} // namespace quillon
