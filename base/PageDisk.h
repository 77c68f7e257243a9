#pragma once

#include "TextFile.h"

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

namespace quillon {

// What a file looks like on disk: enough to notice that another program
// changed it.
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    quint64 inode = 0;

    // Size, time and inode alike: the bytes are taken to be alike too.
    bool sameMetadata(const FileStamp &o) const
    {
        return exists == o.exists && size == o.size && modifiedNs == o.modifiedNs && inode == o.inode;
    }
};

// The metadata of the file at path.
FileStamp statFile(const QString &path);
QByteArray bytesHash(const QByteArray &bytes);

// The page's file as the editor last read or wrote it. It watches the file and
// its folder (an editor that saves by renaming replaces the file the watch was
// on), and reports a change made by another program once per new state of the
// file. It also keeps the bytes, so that a page saved without an edit is
// written back exactly as it was.
class PageDisk : public QObject {
    Q_OBJECT

public:
    enum class Change {
        Same,
        Changed,
        Deleted
    };
    Q_ENUM(Change)

    explicit PageDisk(QObject *parent = nullptr);

    // The editor has just read or written these bytes at path, holding text.
    void follow(const QString &path, const QByteArray &bytes, const QString &text);
    // The page has no file of its own any more.
    void forget();
    // The editor is writing the file: what the watch sees until the next
    // follow() or forget() is the editor's own doing, not another program's.
    void expectOwnWrite();
    // The write failed: changes seen from now on are another program's again.
    void ownWriteFailed();

    QString path() const { return m_path; }
    bool isFollowing(const QString &path) const;

    // The bytes last read or written, while text is still what they hold.
    std::optional<QByteArray> unchangedBytes(const QString &text) const;

    // Compares the file now with what the editor last read or wrote.
    Change compare();

signals:
    // Another program changed or deleted the file.
    void changedOnDisk(quillon::PageDisk::Change change);

private:
    void checkSoon();
    void check();

    QString m_path;
    FileStamp m_stamp;                   // as last read or written by the editor
    std::optional<FileStamp> m_reported; // the other program's state already reported
    QByteArray m_bytes;
    // The text itself, not a hash of it: hashing a big page's text took a
    // quarter of a second at each save, comparing takes a hundredth.
    QString m_text;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    bool m_writingOwn = false;
};

// Writes a page's file. A file with other hard links is written in place, so
// every name keeps seeing the page, after a copy of its old bytes is kept in
// safetyFolder (*safetyCopy receives its path); any other file is replaced
// atomically. Empty on success, else the Russian reason.
QString savePage(const QString &path, const QByteArray &bytes, const QString &safetyFolder,
                 QString *safetyCopy = nullptr);

// One save of a page: what is asked for, then what became of it. It holds no
// reference to the editor, so it can be carried out on any thread.
struct PageWrite {
    QString path;
    QString text;
    TextFormat format;
    // The bytes the page was read from, when its text is still what they hold.
    std::optional<QByteArray> unchangedBytes;
    QString safetyFolder;

    QByteArray bytes;   // as written
    QString error;      // empty on success, else the Russian reason
    QString safetyCopy; // where the old bytes of a hard-linked file went
};

// Encodes the text (or takes the unchanged bytes) and saves the page.
void carryOut(PageWrite &write);

} // namespace quillon
