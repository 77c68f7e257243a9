/*
 * Stores crash-recovery records. A record is serialised as magic, the SHA-256 of the payload, then
 * a QDataStream payload, and parsing checks all three. RecoveryStore names one file per run, takes
 * its lock on the first write, and feeds saves and removals through a one-thread pool with a
 * single waiting slot, so a newer request replaces one not yet started. saveNow() writes on the
 * calling thread after the pool is idle, and claimOrphans() locks files left by editors no longer
 * running, so that read(), discard() or setAside() can deal with them.
 */
#include "Recovery.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QIODevice>

namespace quillon {

namespace {

const QByteArray kMagic = "QUILLON-RECOVERY";
constexpr qint32 kVersion = 1;
const QString kSuffix = QStringLiteral(".rec");

QString lockPathFor(const QString &recoveryPath)
{
    return recoveryPath + QStringLiteral(".lock");
}

} // namespace

QByteArray serializeRecovery(const RecoveryRecord &record)
{
    QByteArray payload;
    {
        // The stream ends with its scope before the payload is hashed.
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        // The field order must match the reads in parseRecovery; the line end travels as qint32.
        out << kVersion << record.text << record.format.encoding << record.format.byteOrderMark
            << qint32(record.format.lineEnd) << record.name << record.folder << record.currentFolder << record.changed;
    }
    return kMagic + QCryptographicHash::hash(payload, QCryptographicHash::Sha256) + payload;
}

// The caller's record is assigned only after every check passes, so a rejected file leaves it
// untouched.
bool parseRecovery(const QByteArray &bytes, RecoveryRecord &record)
{
    // The size of a SHA-256 digest.
    constexpr int kHashSize = 32;
    if (!bytes.startsWith(kMagic) || bytes.size() < kMagic.size() + kHashSize)
        return false;
    const QByteArray hash = bytes.mid(kMagic.size(), kHashSize);
    const QByteArray payload = bytes.mid(kMagic.size() + kHashSize);
    if (QCryptographicHash::hash(payload, QCryptographicHash::Sha256) != hash)
        return false;
    QDataStream in(payload);
    in.setVersion(QDataStream::Qt_6_0);
    qint32 version = 0;
    qint32 lineEnd = 0;
    RecoveryRecord r;
    in >> version >> r.text >> r.format.encoding >> r.format.byteOrderMark >> lineEnd >> r.name >> r.folder
        >> r.currentFolder >> r.changed;
    // A line end outside 0 to 2 cannot be one of the three LineEnd values and marks the file as
    // damaged.
    if (in.status() != QDataStream::Ok || version != kVersion || lineEnd < 0 || lineEnd > 2)
        return false;
    r.format.lineEnd = LineEnd(lineEnd);
    record = r;
    return true;
}

RecoveryStore::RecoveryStore(const QString &folder) : m_folder(folder)
{
    // Unique for this run, so a later editor that happens to get the same
    // process id never takes over a file left by a crash.
    m_path = m_folder
             + QStringLiteral("/session-%1-%2")
                   .arg(QCoreApplication::applicationPid())
                   .arg(QDateTime::currentMSecsSinceEpoch())
             + kSuffix;
    // One thread keeps jobs in request order and never runs two at once.
    m_writer.setMaxThreadCount(1);
}

RecoveryStore::~RecoveryStore()
{
    // A job still running uses this object, so it must end before the store goes.
    m_writer.waitForDone();
}

QString RecoveryStore::ensureOwnLock()
{
    if (m_lock)
        return QString();
    if (!QDir().mkpath(m_folder))
        return QStringLiteral("папку не удалось создать");
    auto lock = std::make_unique<QLockFile>(lockPathFor(m_path));
    // A zero timeout fails at once instead of waiting for a lock another process holds; once
    // taken, the lock is kept for the store's lifetime.
    if (!lock->tryLock(0))
        return QStringLiteral("в папку нельзя записать файл");
    m_lock = std::move(lock);
    return QString();
}

void RecoveryStore::save(RecoveryRecord record)
{
    schedule(Job(std::move(record)));
}

void RecoveryStore::remove()
{
    schedule(Job());
}

void RecoveryStore::schedule(Job job)
{
    QMutexLocker locker(&m_mutex);
    // A job not yet started is overwritten: save A, then save B and remove while A runs, carries
    // out A and the removal only.
    m_waiting = std::move(job);
    if (m_running)
        return;
    m_running = true;
    m_writer.start([this] { runWaitingJobs(); });
}

void RecoveryStore::runWaitingJobs()
{
    for (;;) {
        Job job;
        {
            QMutexLocker locker(&m_mutex);
            // Clearing m_running in the same locked step that finds nothing waiting means a racing
            // schedule() either leaves its job for this loop or starts a new runner.
            if (!m_waiting) {
                m_running = false;
                return;
            }
            job = std::move(*m_waiting);
            m_waiting.reset();
        }
        // The disk work runs outside the mutex, so save() and remove() never wait for it.
        const QString error = carryOut(job);
        // A removal's outcome does not change the failing state.
        if (job)
            noteOutcome(error);
    }
}

QString RecoveryStore::carryOut(const Job &job)
{
    if (!job) {
        // The lock stays held, so the path remains this editor's for later writes.
        QFile::remove(m_path);
        return QString();
    }
    if (QString error = ensureOwnLock(); !error.isEmpty())
        return error;
    return writeFileAtomically(m_path, serializeRecovery(*job));
}

void RecoveryStore::noteOutcome(const QString &error)
{
    bool startsFailing = false;
    {
        QMutexLocker locker(&m_mutex);
        // Only the step from succeeding to failing emits; a success clears m_failing, so the next
        // failure emits again, and emitting happens after the mutex is released.
        startsFailing = !error.isEmpty() && !m_failing;
        m_failing = !error.isEmpty();
    }
    if (startsFailing)
        emit failed(error);
}

void RecoveryStore::flush()
{
    m_writer.waitForDone();
}

QString RecoveryStore::saveNow(const RecoveryRecord &record)
{
    {
        QMutexLocker locker(&m_mutex);
        // Dropping the waiting job and then waiting for the running one means no older job can
        // overwrite this write afterwards.
        m_waiting.reset();
    }
    m_writer.waitForDone();
    const QString error = carryOut(Job(record));
    noteOutcome(error);
    return error;
}

QList<RecoveryStore::Orphan> RecoveryStore::claimOrphans()
{
    QList<Orphan> orphans;
    const QDir dir(m_folder);
    // Oldest files come first.
    const QStringList names = dir.entryList({QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        if (path == m_path)
            continue;
        // The lock travels with the Orphan, so no other editor can claim the file while it is
        // being offered.
        auto lock = std::make_shared<QLockFile>(lockPathFor(path));
        // A lock still held by a running editor means the file is alive.
        if (!lock->tryLock(0))
            continue;
        orphans.append({path, lock});
    }
    return orphans;
}

bool RecoveryStore::read(const QString &path, RecoveryRecord &record)
{
    const ReadResult bytes = readFileBytes(path);
    return bytes.ok && parseRecovery(bytes.bytes, record);
}

void RecoveryStore::discard(Orphan &orphan)
{
    QFile::remove(orphan.path);
    orphan.lock.reset();
}

QString RecoveryStore::setAside(Orphan &orphan)
{
    QString target = orphan.path + QStringLiteral(".damaged");
    // The first free name among ".damaged", ".damaged-2", ".damaged-3" and on is taken.
    for (int n = 2; QFile::exists(target); ++n)
        target = orphan.path + QStringLiteral(".damaged-%1").arg(n);
    QFile::rename(orphan.path, target);
    orphan.lock.reset();
    return target;
}

} // namespace quillon
