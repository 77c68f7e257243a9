#pragma once

#include "Host.h"

#include <QList>
#include <QMap>
#include <QQueue>
#include <QStringList>

namespace quillon {

// A scriptable desktop for tests: queued answers for boxes and dialogs, and
// records of everything the program asked of the desktop.
class FakeHost : public Host {
public:
    struct Message {
        QString prompt;
        Buttons buttons;
        Icon icon;
        QString title; // as shown: kProgramTitle when none was given
    };
    struct Launch {
        QString program;
        QStringList arguments;
    };
    struct InputRequest {
        QString prompt;
        QString title;
    };

    // Scripted answers, taken in order (Cancel for a Yes/No box stands for
    // Escape or its close button). A message box with nothing queued answers
    // Ok/Yes-less: Ok for Ok boxes, No for Yes/No, Cancel for Yes/No/Cancel.
    QQueue<Answer> answers;
    QQueue<QString> inputs;    // input boxes; nothing queued reads as cancelled
    QQueue<QString> openPaths; // open dialogs; nothing queued reads as cancelled
    QQueue<QString> savePaths; // save dialogs; nothing queued reads as cancelled

    QList<Message> messages;
    QList<InputRequest> inputRequests;
    QList<QList<FileFilter>> openFilters;
    QList<QList<FileFilter>> saveFilters;
    QList<Launch> launches;
    QString clipboard;
    QStringList clipboardHistory;
    QMap<QString, QString> settings;
    QStringList settingsWritten; // keys in the order they were written
    bool launchSucceeds = true;

    QString programDir;
    QString dataDir;
    QString cacheDir; // empty: "cache" inside the data folder
    int revisionNumber = 18;
    QString cmdLine;

    Answer message(const QString &prompt, Buttons buttons, Icon icon, const QString &title) override;
    QString inputBox(const QString &prompt, const QString &title) override;
    QString openFileName(const QList<FileFilter> &filters, const QString &startPath) override;
    QString saveFileName(const QList<FileFilter> &filters, const QString &startPath) override;
    void setClipboardText(const QString &text) override;
    QString clipboardText() override;
    QString setting(const QString &key) override;
    void saveSetting(const QString &key, const QString &value) override;
    bool launch(const QString &program, const QStringList &arguments) override;
    QString programFolder() override;
    QString userDataFolder() override;
    QString cacheFolder() override;
    int revision() override;
    QString workingDirectory() override;
    bool changeWorkingDirectory(const QString &folder) override;
    QString commandLine() override;

    // The prompts of all messages shown so far, in order.
    QStringList prompts() const;
};

} // namespace quillon
