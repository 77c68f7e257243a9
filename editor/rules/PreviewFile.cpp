/*
 * Chooses, records and writes the file that the preview is shown from. moveTo releases the current
 * file and calls choose, which tries up to nine names in the page's folder through chooseIn and
 * claim, and falls back on a hashed subfolder of the cache. claim takes a name only while it holds
 * that name's lock in the registry, and only when it either creates the file exclusively and
 * records its device and inode, or finds an existing file that matches its record. write opens the
 * chosen file without following links, checks its identity again before truncating it, and chooses
 * afresh when the file is lost or the folder fails. The fields m_path, m_identity and m_lock go
 * together, and m_failure and m_lastError carry the reason into choose's note.
 */
#include "PreviewFile.h"

#include "Paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon {

namespace {

// The names tried in one folder before giving up on it.
constexpr int kNamesPerFolder = 9;

// Turns the errno values that claim and writeHere meet into a short reason for the user; any other
// code is shown with its number.
QString reasonOf(int error)
{
    switch (error) {
    case EACCES:
    case EPERM: return QStringLiteral("нет прав на запись");
    case EROFS: return QStringLiteral("папка доступна только для чтения");
    case ENOENT:
    case ENOTDIR: return QStringLiteral("папка не существует");
    case ENOSPC:
    case EDQUOT: return QStringLiteral("диск переполнен");
    default: return QStringLiteral("ошибка системы (код %1)").arg(error);
    }
}

// Two paths name one file: through links when both exist, else as written.
bool samePlace(const QString &a, const QString &b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    // Canonical paths resolve links only for files that exist; otherwise the cleaned absolute
    // paths are compared, so a preview path not yet created still matches the document path when
    // both are written alike.
    if (first.exists() && second.exists())
        return first.canonicalFilePath() == second.canonicalFilePath();
    return QDir::cleanPath(first.absoluteFilePath()) == QDir::cleanPath(second.absoluteFilePath());
}

QByteArray nativePath(const QString &path)
{
    // The path in the file system's encoding, used for the POSIX calls and as the bytes hashed for
    // registry and cache keys, so one path always gives one key.
    return QFile::encodeName(path);
}

// Writes all bytes to an open file; false with errno set on failure.
bool writeAllTo(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        // write may take fewer bytes than asked: the loop moves on by what was written, and an
        // interrupted call is retried instead of failing.
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

} // namespace

PreviewFile::PreviewFile(const QString &registryFolder, const QString &cacheFolder)
    : m_registry(registryFolder), m_cache(cacheFolder)
{
}

PreviewFile::~PreviewFile() = default;

QString PreviewFile::candidateName(int n)
{
    // Both 1 and anything below it give the plain name; 2 gives "tmp-2.htm".
    return n <= 1 ? QStringLiteral("tmp.htm") : QStringLiteral("tmp-%1.htm").arg(n);
}

QString PreviewFile::fileName() const
{
    return QFileInfo(m_path).fileName();
}

QString PreviewFile::recordPath(const QString &path) const
{
    // The record is named by the hex SHA-1 of the path, so each path has one record, and its lock
    // is that name with ".lock" added.
    const QByteArray key = QCryptographicHash::hash(nativePath(path), QCryptographicHash::Sha1).toHex();
    return m_registry + QLatin1Char('/') + QString::fromLatin1(key);
}

QString PreviewFile::cacheFolderFor(const QString &folder) const
{
    // Only the first 16 hex digits are kept, giving each page folder its own short subfolder under
    // "preview".
    const QByteArray key = QCryptographicHash::hash(nativePath(folder), QCryptographicHash::Sha1).toHex().left(16);
    return m_cache + QStringLiteral("/preview/") + QString::fromLatin1(key);
}

PreviewFile::Claim PreviewFile::claim(const QString &path, const QString &documentPath)
{
    // The page being edited is never claimed, even when it is itself called "tmp.htm".
    if (!documentPath.isEmpty() && samePlace(path, documentPath))
        return Claim::Taken;
    QDir().mkpath(m_registry);
    // A live editor holds the lock of each file it writes; a dead one's lock
    // is stale and is taken over.
    auto lock = std::make_unique<QLockFile>(recordPath(path) + QStringLiteral(".lock"));
    lock->setStaleLockTime(0);
    // tryLock(0) does not wait: a lock held by another editor makes this name Taken at once.
    if (!lock->tryLock(0))
        return Claim::Taken;

    const QByteArray native = nativePath(path);
    struct stat st {};
    // lstat does not follow links, so a symbolic link at the path is seen as not a regular file
    // and is left alone.
    if (::lstat(native.constData(), &st) == 0) {
        Identity recorded;
        QFile record(recordPath(path));
        if (record.open(QIODevice::ReadOnly)) {
            // The record holds the device and inode as two numbers; a missing or malformed record
            // leaves recorded at its defaults.
            const QList<QByteArray> fields = record.readAll().simplified().split(' ');
            if (fields.size() == 2) {
                recorded.device = fields[0].toULongLong();
                recorded.inode = fields[1].toULongLong();
            }
        }
        const Identity found{quint64(st.st_dev), quint64(st.st_ino)};
        // An existing file is the editor's only when it is a regular file with a single link whose
        // device and inode match the record; otherwise the next name is tried.
        if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || !(found == recorded))
            return Claim::Taken;
        m_identity = found;
        m_lock = std::move(lock);
        return Claim::Mine;
    }
    if (errno != ENOENT) {
        m_lastError = errno;
        // Permission trouble or a missing folder makes the whole folder unusable; other lstat
        // errors only skip this name.
        return errno == EACCES || errno == ENOTDIR ? Claim::FolderUnusable : Claim::Taken;
    }

    // O_EXCL with O_NOFOLLOW creates the file only when nothing, not even a dangling link, is
    // there; another creator winning the race gives EEXIST and the next name.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        m_lastError = errno;
        return errno == EEXIST ? Claim::Taken : Claim::FolderUnusable;
    }
    ::fstat(fd, &st);
    ::close(fd);
    // The identity comes from the open descriptor, so it is the file just created and not whatever
    // the path names later.
    m_identity = {quint64(st.st_dev), quint64(st.st_ino)};
    // QSaveFile replaces the record whole on commit, so a crash never leaves half an identity
    // behind.
    QSaveFile record(recordPath(path));
    if (!record.open(QIODevice::WriteOnly)
        || record.write(QByteArray::number(m_identity.device) + ' ' + QByteArray::number(m_identity.inode) + '\n') < 0
        || !record.commit()) {
        // Unrecorded, the file could not be told apart from the user's after a crash.
        ::unlink(native.constData());
        return Claim::Taken;
    }
    // The lock is kept for as long as the name is held; forget drops it, which lets another editor
    // take the name.
    m_lock = std::move(lock);
    return Claim::Mine;
}

QString PreviewFile::chooseIn(const QString &folder, const QString &documentPath)
{
    for (int n = 1; n <= kNamesPerFolder; ++n) {
        // Name 1 comes from previewFilePath, and names 2 to 9 from candidateName. A Taken name
        // moves on, an unusable folder stops at once, and nine taken names give an empty path.
        const QString path = n == 1 ? previewFilePath(folder) : folder + QLatin1Char('/') + candidateName(n);
        const Claim last = claim(path, documentPath);
        if (last == Claim::Mine)
            return path;
        if (last == Claim::FolderUnusable)
            return QString();
    }
    return QString();
}

void PreviewFile::moveTo(const QString &folder, const QString &documentPath)
{
    // release works on the current path, so it runs before the new folder is set; the failure
    // state is then cleared so the new folder gets its own chance.
    release();
    m_folder = folder;
    m_documentPath = documentPath;
    m_folderFailed = false;
    m_failure.clear();
    choose();
}

void PreviewFile::choose()
{
    m_inCache = false;
    m_note.clear();
    m_lastError = 0;
    // An empty folder is named as the root, both in the note and in the cache key.
    const QString pageFolder = m_folder.isEmpty() ? QStringLiteral("/") : m_folder;
    if (!m_folderFailed) {
        m_path = chooseIn(m_folder, m_documentPath);
        if (!m_path.isEmpty()) {
            // Any name other than "tmp.htm" means that "tmp.htm" was taken, so the note tells the
            // user which file is used instead.
            if (fileName() != candidateName(1)) {
                m_note = QStringLiteral("Файл «tmp.htm» в папке «%1» не принадлежит редактору и не будет "
                                        "изменён: предпросмотр записывается в «%2».")
                             .arg(pageFolder, fileName());
            }
            return;
        }
    }
    // The reason is chosen in order: the write failure kept by write, then the errno of the last
    // claim, then all names being taken.
    const QString reason = !m_failure.isEmpty() ? m_failure
                           : m_lastError        ? reasonOf(m_lastError)
                                                : QStringLiteral("все имена заняты");
    const QString cache = cacheFolderFor(pageFolder);
    QDir().mkpath(cache);
    m_path = chooseIn(cache, m_documentPath);
    // If no name in the cache can be had either, m_path stays empty, the note names the cache
    // folder, and write returns that note.
    m_inCache = !m_path.isEmpty();
    m_note = QStringLiteral("В папку «%1» нельзя записать файл предпросмотра (%2): предпросмотр "
                            "записывается в «%3».")
                 .arg(pageFolder, reason, m_inCache ? m_path : cache);
}

PreviewFile::Outcome PreviewFile::writeHere(const QByteArray &bytes, QString &error)
{
    const QByteArray native = nativePath(m_path);
    // There is no O_CREAT here: a file deleted since it was claimed is reported Lost, so claim
    // creates and records it again.
    const int fd = ::open(native.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        return Outcome::Lost; // deleted since: chosen and recorded afresh
    if (fd < 0) {
        error = reasonOf(errno);
        // ELOOP under O_NOFOLLOW means a link now stands at the path; it is treated as Lost so
        // that nothing is written through it.
        return errno == ELOOP ? Outcome::Lost : Outcome::Failed;
    }
    struct stat st {};
    // Checked on the open descriptor, so a file swapped in at the path or given a second hard link
    // is left untouched.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1
        || !(Identity{quint64(st.st_dev), quint64(st.st_ino)} == m_identity)) {
        ::close(fd);
        return Outcome::Lost;
    }
    // Truncating first means a shorter text leaves no tail of the old one; errno is saved before
    // close can change it.
    const bool written = ::ftruncate(fd, 0) == 0 && writeAllTo(fd, bytes);
    const int failure = errno;
    ::close(fd);
    if (written)
        return Outcome::Written;
    error = reasonOf(failure);
    return Outcome::Failed;
}

QString PreviewFile::write(const QByteArray &bytes)
{
    QString error;
    // Three rounds cover, for example, Lost in the folder, then Failed on the name chosen next,
    // then the write to the cache; each Lost or Failed clears m_path so that the next round
    // chooses again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (m_path.isEmpty())
            choose();
        if (m_path.isEmpty())
            return m_note;
        switch (writeHere(bytes, error)) {
        case Outcome::Written: return QString();
        case Outcome::Lost:
            // No longer the file the editor made: left alone, another is chosen.
            forget();
            break;
        case Outcome::Failed:
            if (m_inCache)
                return error;
            // The page's folder took the file but not its text: the cache takes over.
            remove();
            QFile::remove(recordPath(m_path));
            forget();
            m_folderFailed = true;
            m_lastError = 0;
            m_failure = error;
            break;
        }
    }
    // All three rounds failed: the last error is returned, and the bytes were written nowhere.
    return error;
}

void PreviewFile::remove()
{
    // Only a file whose lock this object holds is deleted, and only while it is still the same
    // regular file with a single link.
    if (m_path.isEmpty() || !m_lock)
        return;
    const QByteArray native = nativePath(m_path);
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1
        && Identity{quint64(st.st_dev), quint64(st.st_ino)} == m_identity)
        ::unlink(native.constData());
}

void PreviewFile::forget()
{
    // Letting go of the lock frees the name for other editors; the record file stays.
    m_lock.reset();
    m_path.clear();
}

void PreviewFile::release()
{
    remove();
    // The record is deleted only while the lock is held.
    if (m_lock)
        QFile::remove(recordPath(m_path));
    forget();
}

QString withBaseAddress(const QString &text, const QString &folderAddress)
{
    static const QRegularExpression doctype(QStringLiteral("^\\s*<!doctype[^>]*>"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString address = folderAddress;
    // A folder address without a final slash would have its last folder replaced when relative
    // addresses are resolved.
    if (!address.endsWith(QLatin1Char('/')))
        address += QLatin1Char('/');
    const QString base = QStringLiteral("<base href=\"%1\">").arg(address.toHtmlEscaped());
    const QRegularExpressionMatch match = doctype.match(text);
    // capturedEnd is just past the declaration and any whitespace before it; for example,
    // "<!DOCTYPE html><p>" gets the base at 15, and a text with no declaration gets it at 0.
    const qsizetype at = match.hasMatch() ? match.capturedEnd() : 0;
    return text.left(at) + base + text.mid(at);
}

} // namespace quillon
