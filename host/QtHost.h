#pragma once

#include "Host.h"

#include <QStringList>

namespace quillon {

// The real desktop: Qt's message boxes, dialogs, clipboard and settings.
class QtHost : public Host {
public:
    explicit QtHost(const QStringList &arguments);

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

private:
    QString m_commandLine;
};

// The folder that holds the program's data (Help/ and helper.ini): the
// executable's own folder when it has Help/, as in the build tree; otherwise
// ../share/quillon, where an installed program keeps it.
QString programDataFolder(const QString &executableFolder);

// Joins the arguments after the program name into the one path the editor takes.
QString commandLineFromArguments(const QStringList &arguments);

} // namespace quillon
