#pragma once

#include <QString>
#include <QStringList>

namespace quillon {

enum class Buttons {
    Ok,
    YesNo,
    YesNoCancel
};
enum class Icon {
    None,
    Information,
    Warning,
    Error
};
enum class Answer {
    Ok,
    Yes,
    No,
    Cancel
};

// The program's own title: message boxes without a title of their own carry it.
inline const QString kProgramTitle = QStringLiteral("Quillon");

// A file dialog filter, given as Qt's filter list ("Страницы HTML (*.htm *.html)").
// Patterns are matched without regard to letter case.
struct FileFilter {
    QString caption;
    QStringList patterns;
};

// The one door to the desktop. Windows receive a Host and never reach the
// desktop services directly, so tests can script every answer.
class Host {
public:
    virtual ~Host() = default;

    // Modal message box; an empty title shows kProgramTitle. Escape and the
    // box's close button answer Cancel, also where the buttons are Yes and No.
    virtual Answer message(const QString &prompt, Buttons buttons, Icon icon, const QString &title = QString()) = 0;
    // Modal single-line input box; an empty text when the user cancels.
    virtual QString inputBox(const QString &prompt, const QString &title) = 0;
    // Modal file dialogs; an empty path when the user cancels.
    virtual QString openFileName(const QList<FileFilter> &filters, const QString &startPath) = 0;
    virtual QString saveFileName(const QList<FileFilter> &filters, const QString &startPath) = 0;

    virtual void setClipboardText(const QString &text) = 0;
    virtual QString clipboardText() = 0;

    // Per-user settings: application "html", section "main". Absent keys read as empty.
    virtual QString setting(const QString &key) = 0;
    virtual void saveSetting(const QString &key, const QString &value) = 0;

    // Starts a program detached, never through a shell: each argument reaches it whole.
    // False when the program could not be started.
    virtual bool launch(const QString &program, const QStringList &arguments) = 0;

    virtual QString programFolder() = 0;    // folder of the program's data: Help/ and helper.ini
    virtual QString userDataFolder() = 0;   // per-user data folder of the program
    virtual QString cacheFolder() = 0;      // per-user folder for files that may be thrown away
    virtual int revision() = 0;             // patch component of the version
    virtual QString workingDirectory() = 0; // as the host reports it, "/" at the root
    virtual bool changeWorkingDirectory(const QString &folder) = 0;
    virtual QString commandLine() = 0; // the text after the program name, whole
};

// The desktop opener used for "open with the user's program" (browser, text editor).
inline const QString kDesktopOpener = QStringLiteral("xdg-open");

} // namespace quillon
