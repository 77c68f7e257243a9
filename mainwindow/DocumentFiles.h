#pragma once

#include "Host.h"
#include "PageDisk.h"

#include <QObject>
#include <QString>

namespace quillon {

class Form1;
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
    bool writeDocument(const QString &path);
    // Before a save over the page's own file: asks when another program changed it.
    bool mayOverwrite(const QString &path);
    void onChangedOnDisk(PageDisk::Change change);
    void reloadPage();

    Form1 &m_form;
    Host &m_host;
    PageDisk m_disk;
    bool m_askingAboutDisk = false;
};

} // namespace quillon
