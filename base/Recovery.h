#pragma once

#include "TextFile.h"

#include <QDateTime>
#include <QLockFile>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <memory>
#include <optional>

namespace quillon {

// What the editor keeps of a page with unsaved changes, so that a crash loses nothing.
struct RecoveryRecord {
    QString text;          // the source text, "\n" between lines
    TextFormat format;     // how the page is stored on disk
    QString name;          // name box
    QString folder;        // folder box
    QString currentFolder; // home of the preview file
    QDateTime changed;     // when the text was last changed

    bool operator==(const RecoveryRecord &o) const
    {
        return text == o.text && format == o.format && name == o.name && folder == o.folder
               && currentFolder == o.currentFolder && changed == o.changed;
    }
};

// The recovery file's bytes: a header, the fields and a checksum, so that a
// damaged file is told from a good one.
QByteArray serializeRecovery(const RecoveryRecord &record);
bool parseRecovery(const QByteArray &bytes, RecoveryRecord &record);

// One editor's recovery file in the shared recovery folder. Each running
// editor owns its file through a lock held for its lifetime, so editors never
// touch each other's live files; a file whose lock is no longer held by a
// running editor is left over from a crash.
class RecoveryStore : public QObject {
    Q_OBJECT

public:
    explicit RecoveryStore(const QString &folder);
    ~RecoveryStore() override;

    QString folder() const { return m_folder; }
    QString path() const { return m_path; }

    // Writes the record atomically, off the user-interface thread; writes and
    // removals happen in the order they were asked for, and of those still
    // waiting only the latest is carried out.
    void save(RecoveryRecord record);
    void remove();
    // Waits until every write and removal asked for so far is done.
    void flush();
    // Writes the record at once, on this thread, in place of anything still
    // waiting. Empty on success, else the Russian reason.
    QString saveNow(const RecoveryRecord &record);

    // A file left by an editor that is no longer running, claimed for this
    // editor while it is being offered back.
    struct Orphan {
        QString path;
        std::shared_ptr<QLockFile> lock;
    };
    QList<Orphan> claimOrphans();

    // Reads a claimed file; false when it is damaged.
    static bool read(const QString &path, RecoveryRecord &record);
    // Deletes a claimed file and lets go of it.
    static void discard(Orphan &orphan);
    // Moves a damaged file aside (name + ".damaged") and lets go of it; the new path.
    static QString setAside(Orphan &orphan);

signals:
    // Writing has started to fail (emitted once until a write succeeds again,
    // possibly from the writing thread); reason is Russian.
    void failed(const QString &reason);

private:
    // A write of the record, or a removal when there is none.
    using Job = std::optional<RecoveryRecord>;

    void schedule(Job job);
    void runWaitingJobs();
    QString carryOut(const Job &job);
    void noteOutcome(const QString &error);
    QString ensureOwnLock();

    QString m_folder;
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    QThreadPool m_writer;
    QMutex m_mutex; // guards the three below
    std::optional<Job> m_waiting;
    bool m_running = false;
    bool m_failing = false;
};

} // namespace quillon
