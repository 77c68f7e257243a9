#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace quillon {

class Host;
class RecoveryStore;
struct RecoveryRecord;

// Keeps the page's unsaved text in a recovery file a few seconds after typing
// pauses (and at least every 15 s while it goes on), and offers back at start
// the pages that editors left when they ended without saving.
class RecoveryKeeper : public QObject {
    Q_OBJECT

public:
    using Snapshot = std::function<RecoveryRecord()>;
    using Take = std::function<void(const RecoveryRecord &)>;
    // Asks for the page as it stands, handed to take once made: at once, or
    // a moment later (a big page is copied out of the box in slices).
    using SnapshotLater = std::function<void(Take take)>;
    using Restore = std::function<void(const RecoveryRecord &)>;

    // snapshot gives the page as it stands, for a copy written at once;
    // snapshotLater gives it for the copies kept as the user works; restore
    // puts a record back into the window.
    RecoveryKeeper(Host &host, Snapshot snapshot, SnapshotLater snapshotLater, Restore restore,
                   QObject *parent = nullptr);
    ~RecoveryKeeper() override;

    // The text changed: a copy is due after the next pause.
    void changed();
    // The page counts as saved: nothing is left to recover.
    void saved();
    // Writes the copy if the page is unsaved, once the snapshot is made.
    void keep(bool unsaved);
    // Writes the copy at once, without waiting for the writer (the session ends).
    void keepNow();
    // The program ends normally: the copy goes.
    void end();
    // Waits until the copies asked for are written (or have failed).
    void flush();

    QString file() const;
    QString folder() const;
    // Offers back the pages of editors that ended without saving them (or only
    // the one named), restoring the first the user accepts into this window.
    void offer(const QString &requested);

signals:
    // Copies cannot be written; the reason is in Russian.
    void failing(const QString &note);

private:
    Host &m_host;
    Snapshot m_snapshot;
    SnapshotLater m_snapshotLater;
    Restore m_restore;
    // Counts the snapshots asked for: one handed over after a later ask, a save
    // or the end is not written.
    quint64 m_asks = 0;
    std::unique_ptr<RecoveryStore> m_store;
    QTimer m_pause;
    QTimer m_deadline;
};

} // namespace quillon
