/*
 * Follows one page file on disk and writes page files. The watcher's file and folder events only
 * restart a short settle timer; its timeout runs check(), which re-adds a lost file watch, skips
 * states already reported and asks compare() whether the bytes really differ before emitting
 * changedOnDisk. follow() sets the baseline (path, stamp, bytes, text) after each read or write,
 * and expectOwnWrite() silences checks until the next follow(), forget() or ownWriteFailed().
 * savePage() replaces a file atomically unless it has other hard links, and carryOut() joins
 * encoding and saving into one PageWrite.
 */
#include "PageDisk.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace quillon {

namespace {

// Another program usually writes in several steps: the check waits until they settle.
constexpr int kSettleMs = 150;

} // namespace

FileStamp statFile(const QString &path)
{
    // A failed stat or anything but a regular file, such as a folder or pipe, gives a stamp with
    // exists false and all zeros.
    FileStamp stamp;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return stamp;
    stamp.exists = true;
    stamp.size = info.st_size;
    // Seconds and nanoseconds become one count, so 3 s and 250 ns give 3000000250.
    stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.inode = info.st_ino;
    return stamp;
}

QByteArray bytesHash(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

PageDisk::PageDisk(QObject *parent) : QObject(parent), m_settle(this)
{
    m_settle.setObjectName(QStringLiteral("PageDiskSettle"));
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    // Every event only restarts the single-shot timer, so a burst of events less than 150 ms apart
    // leads to one check.
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &PageDisk::checkSoon);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &PageDisk::checkSoon);
    connect(&m_settle, &QTimer::timeout, this, &PageDisk::check);
}

void PageDisk::follow(const QString &path, const QByteArray &bytes, const QString &text)
{
    const QString clean = QFileInfo(path).absoluteFilePath();
    // Only a new path drops the old watches and state; following the same path again keeps its
    // watches.
    if (clean != m_path) {
        forget();
        m_path = clean;
        m_watcher.addPath(QFileInfo(clean).absolutePath());
    }
    if (!m_watcher.files().contains(m_path))
        m_watcher.addPath(m_path);
    m_stamp = statFile(m_path);
    // The state just read or written becomes the baseline, so the next outside change is reported
    // even if an earlier one was.
    m_reported.reset();
    m_writingOwn = false;
    m_bytes = bytes;
    m_text = text;
}

void PageDisk::forget()
{
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    m_settle.stop();
    m_path.clear();
    m_stamp = FileStamp();
    m_reported.reset();
    m_writingOwn = false;
    m_bytes.clear();
    m_text.clear();
}

void PageDisk::expectOwnWrite()
{
    m_writingOwn = true;
}

void PageDisk::ownWriteFailed()
{
    m_writingOwn = false;
    // Events seen while the own write was expected were ignored, so the file is looked at again.
    checkSoon();
}

bool PageDisk::isFollowing(const QString &path) const
{
    return !m_path.isEmpty() && QFileInfo(path).absoluteFilePath() == m_path;
}

std::optional<QByteArray> PageDisk::unchangedBytes(const QString &text) const
{
    // The text is compared whole; any edit, even one later undone to a different string, gives no
    // bytes.
    if (m_path.isEmpty() || text != m_text)
        return std::nullopt;
    return m_bytes;
}

// Same is returned when nothing is followed, when the metadata matches, and when the file cannot
// be read; only a readable file with other bytes counts as Changed.
PageDisk::Change PageDisk::compare()
{
    if (m_path.isEmpty())
        return Change::Same;
    const FileStamp now = statFile(m_path);
    if (!now.exists)
        return Change::Deleted;
    if (now.sameMetadata(m_stamp))
        return Change::Same;
    const ReadResult read = readFileBytes(m_path);
    if (!read.ok)
        return Change::Same;
    if (read.bytes == m_bytes) {
        // Touched or rewritten with the same bytes: nothing to tell.
        m_stamp = now;
        return Change::Same;
    }
    return Change::Changed;
}

void PageDisk::checkSoon()
{
    if (!m_path.isEmpty())
        m_settle.start();
}

void PageDisk::check()
{
    // While the editor writes, its own changes must not be reported as another program's.
    if (m_path.isEmpty() || m_writingOwn)
        return;
    // A save by renaming drops the watch on the file it replaced.
    if (!m_watcher.files().contains(m_path) && QFileInfo::exists(m_path))
        m_watcher.addPath(m_path);
    const FileStamp now = statFile(m_path);
    // A state already reported, or a deletion already reported while the file is still absent, is
    // not reported twice.
    if (m_reported && m_reported->exists == now.exists && (!now.exists || now.sameMetadata(*m_reported)))
        return;
    const Change change = compare();
    if (change == Change::Same) {
        // Clearing the reported state means a later change back and forth is reported anew.
        m_reported.reset();
        return;
    }
    // m_stamp stays as it was, so compare() keeps finding a change until follow() sets a new
    // baseline; m_reported alone keeps the signal from repeating.
    m_reported = now;
    emit changedOnDisk(change);
}

QString savePage(const QString &path, const QByteArray &bytes, const QString &safetyFolder, QString *safetyCopy)
{
    struct stat info {};
    // A link count above one is what decides between writing in place and replacing the file.
    const bool hardLinked =
        ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink > 1;
    if (!hardLinked)
        return writeFileAtomically(path, bytes);

    const ReadResult old = readFileBytes(path);
    if (!old.ok)
        return old.error;
    if (!QDir().mkpath(safetyFolder))
        return QStringLiteral("папку для страховочной копии «%1» не удалось создать").arg(safetyFolder);
    // The first eight hex digits of the absolute path's SHA-256 keep copies of same-named files
    // from different folders apart.
    const QString pathKey =
        QString::fromLatin1(bytesHash(QFile::encodeName(QFileInfo(path).absoluteFilePath())).toHex().left(8));
    const QString copy =
        QDir(safetyFolder).filePath(QFileInfo(path).fileName() + QLatin1Char('.') + pathKey + QStringLiteral(".bak"));
    if (const QString error = writeFileAtomically(copy, old.bytes); !error.isEmpty())
        return QStringLiteral("страховочную копию «%1» не удалось записать: %2").arg(copy, error);
    if (safetyCopy)
        *safetyCopy = copy;

    // In place: every hard link keeps naming the page.
    QFile file(path);
    // ReadWrite opens without emptying the file; the bytes are written, then the file is cut to
    // their size, flushed and synced in that order.
    if (!file.open(QIODevice::ReadWrite))
        return QStringLiteral("файл не удалось открыть для записи");
    const bool written =
        file.write(bytes) == bytes.size() && file.resize(bytes.size()) && file.flush() && ::fsync(file.handle()) == 0;
    if (!written)
        return QStringLiteral("ошибка записи; прежний текст страницы сохранён в «%1»").arg(copy);
    return QString();
}

void carryOut(PageWrite &write)
{
    // Unchanged bytes, when present, are written as they are, so a page saved without an edit
    // stays byte for byte the same.
    write.bytes = write.unchangedBytes ? *write.unchangedBytes : pageBytes(write.text, write.format);
    write.error = savePage(write.path, write.bytes, write.safetyFolder, &write.safetyCopy);
}

} // namespace quillon
