#pragma once

#include "Host.h"
#include "PageDisk.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <memory>

namespace quillon {

class Form1;
class PageCopy;
struct RecoveryRecord;

// The main window's page and its file: new, open, save and save as, the save
// question, the folder the editor works in, and what other programs do to the
// page's file while it is open.
class DocumentFiles : public QObject {
    Q_OBJECT

public:
    DocumentFiles(Form1 &form, Host &host);

    bool newDocument();
    bool openDocument();
    bool openRecentPage(const QString &path);
    bool saveDocument();
    bool saveDocumentAs();
    // The save command: a page with a name is copied out of the box in slices
    // and written on a worker thread while the user goes on; a failure is told
    // when the write is done.
    void saveCommand();
    // Waits for a save under way (one still copying the page takes the text at
    // once) and takes in its outcome. False when it failed: the failure is told
    // unless the program is ending.
    enum class Failure {
        Told,
        Untold
    };
    bool finishSaving(Failure failure = Failure::Told);
    // Asks whether to save unsaved changes. False when the calling command must
    // stop: Cancel, or Yes followed by a save that was cancelled or failed.
    bool saveQuestion(const QString &title, Buttons buttons);

    // Reads the page at files into the editor; nothing changes when it cannot be read.
    bool opener(QString files);
    // Replaces the document by the page at path, the way a chosen file is opened.
    bool openPage(const QString &path);
    // A page opened through a link in the preview, after the save question.
    void openLinkedPage(const QString &path, const QString &address);
    void restore(const RecoveryRecord &record);

    // Makes a folder the working directory and the preview's home.
    void moveToFolder(const QString &folder);
    void setCurrentFolder(const QString &workingDirectory);

private:
    bool openChosenPage(const QString &path);
    // The page's own file, from the name and folder boxes.
    QString pagePath() const;
    bool writeDocument(const QString &path);
    void startWriting(const QString &path, const QString &text);
    // Before a save over the page's own file: asks when another program changed it.
    bool mayOverwrite(const QString &path);
    void onChangedOnDisk(PageDisk::Change change);
    void reloadPage();

    Form1 &m_form;
    Host &m_host;
    PageDisk m_disk;
    bool m_askingAboutDisk = false;
    // The save command's copy of the page, and the file it is for while it copies.
    PageCopy *m_saveCopy;
    QString m_copyingFor;
    // The write under way, and the edits made before it took the text.
    std::shared_ptr<PageWrite> m_writing;
    quint64 m_editsBeforeWriting = 0;
    // Declared last: destroyed first, it waits for the write.
    QThreadPool m_writer;
};

} // namespace quillon
