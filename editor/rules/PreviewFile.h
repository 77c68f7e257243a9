#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace quillon {

// The file the preview is written to. It lies beside the page, so relative
// links and pictures resolve as for the saved page, and it is only ever a
// regular file that this editor created itself: a symbolic link, a file with
// other hard links, a folder, the user's own file, the page being edited or
// another running editor's preview is never written, replaced or deleted.
//
// "tmp.htm" is used when it is free or the editor's own (also when left by an
// editor that crashed: each file written is recorded with its identity in the
// registry folder, and a lock there tells a live owner from a dead one). Else
// "tmp-2.htm", "tmp-3.htm"… in the same folder. When the page's folder cannot
// take a file at all (read-only, deleted, full), the preview is written to a
// folder of its own in the cache folder instead, and the page's address is
// given to it as its base.
class PreviewFile {
public:
    PreviewFile(const QString &registryFolder, const QString &cacheFolder);
    ~PreviewFile();
    PreviewFile(const PreviewFile &) = delete;
    PreviewFile &operator=(const PreviewFile &) = delete;

    // Gives up the current file (deleting it) and chooses one for the page
    // folder. documentPath is the page being edited, which is never used.
    void moveTo(const QString &folder, const QString &documentPath = QString());
    // Writes text bytes to the preview file, choosing another file when the
    // current one stopped being the editor's or its folder failed. Empty on
    // success, else the Russian reason; bytes are then written nowhere.
    QString write(const QByteArray &bytes);
    // Deletes the preview file if it is still the editor's own. Its name stays
    // chosen: the next write creates it again.
    void remove();
    // Deletes the file and gives up its name for good (the editor ends).
    void release();

    QString folder() const { return m_folder; }
    QString path() const { return m_path; }
    // The file's name: links to it are the editor's own navigations.
    QString fileName() const;
    // True when the preview is written outside the page's folder.
    bool inCache() const { return m_inCache; }
    // Why the file is not "tmp.htm" beside the page; empty when it is.
    QString note() const { return m_note; }

    // The name of the n-th file tried in a folder: "tmp.htm", "tmp-2.htm", …
    static QString candidateName(int n);

private:
    struct Identity {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const Identity &o) const { return device == o.device && inode == o.inode; }
    };
    enum class Claim {
        Mine,
        Taken,
        FolderUnusable
    };
    enum class Outcome {
        Written,
        Lost,
        Failed
    };

    // Takes path as the editor's preview file when it is free or the editor's own.
    Claim claim(const QString &path, const QString &documentPath);
    QString chooseIn(const QString &folder, const QString &documentPath);
    // Chooses the file for the current folder, falling back on the cache.
    void choose();
    Outcome writeHere(const QByteArray &bytes, QString &error);
    void forget();
    QString recordPath(const QString &path) const;
    QString cacheFolderFor(const QString &folder) const;

    QString m_registry;
    QString m_cache;
    QString m_folder;
    QString m_documentPath;
    QString m_path;
    QString m_note;
    bool m_inCache = false;
    // The page's folder failed a write: the cache is used until the next move.
    bool m_folderFailed = false;
    QString m_failure;
    int m_lastError = 0;
    Identity m_identity;
    std::unique_ptr<QLockFile> m_lock;
};

// The page text with a <base> element giving folderAddress as the base of its
// relative addresses: after a leading document type declaration (a base before
// it would change how the page is laid out), else at the very start.
QString withBaseAddress(const QString &text, const QString &folderAddress);

} // namespace quillon
