/*
 * Fits the Host interface onto Qt's widgets and services: message and input boxes, Qt's own file
 * dialogs, the application clipboard, a per-user INI settings file, detached processes and the
 * standard folders. Each box is parented to the active window and run modally, and each way of
 * cancelling it is turned into the empty text or the Cancel answer that Host promises. The
 * settings file is opened anew for each read and each write, so no settings object lives between
 * calls. The command line is joined once, in the constructor, and handed back unchanged.
 */
#include "QtHost.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

namespace quillon {

namespace {

// "*.htm" becomes "*.[hH][tT][mM]", so PAGE.HTM and page.htm are offered alike.
QString caseFreePattern(const QString &pattern)
{
    QString out;
    for (const QChar c : pattern) {
        // Only letters get a bracket class; '*', '.', '?' and digits pass through with their usual
        // wildcard or literal meaning.
        if (c.isLetter())
            out += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

// Builds Qt's filter string: each filter becomes "caption (pattern pattern)" and the filters are
// joined by ";;". For example a caption "Pages" with "*.htm" and "*.html" gives "Pages
// (*.[hH][tT][mM] *.[hH][tT][mM][lL])".
QString qtFilter(const QList<FileFilter> &filters)
{
    QStringList items;
    for (const FileFilter &f : filters) {
        QStringList patterns;
        for (const QString &p : f.patterns)
            patterns << caseFreePattern(p);
        items << f.caption + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return items.join(QStringLiteral(";;"));
}

QString runFileDialog(QFileDialog::AcceptMode mode, const QList<FileFilter> &filters, const QString &startPath)
{
    QFileDialog dialog(QApplication::activeWindow(), QString(), startPath, qtFilter(filters));
    dialog.setAcceptMode(mode);
    // An open dialog accepts only a file that exists; a save dialog accepts any name, including
    // one not yet on disk.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Qt's own dialog: Russian through the translator, and it honours the
    // letter-case-free patterns above.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    // Refusing the dialog, or accepting it with nothing selected, both come back as the empty path
    // that Host treats as a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

// Per-user INI file: organisation "Quillon", application "html", section "main".
class MainSettings {
public:
    // Every instance opens the same file and enters the group "main", so a key written through
    // saveSetting is read back by setting from the same place.
    MainSettings()
        : m_settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillon"), QStringLiteral("html"))
    {
        m_settings.beginGroup(QStringLiteral("main"));
    }
    // Hands out the grouped QSettings itself; it lives only as long as this wrapper does.
    QSettings &operator*() { return m_settings; }

private:
    QSettings m_settings;
};

} // namespace

QString commandLineFromArguments(const QStringList &arguments)
{
    // Drops the program name and joins the rest with single spaces: ["quillon", "My", "Page.htm"]
    // gives "My Page.htm", so a path split by the shell comes back whole. With only the program
    // name the result is empty.
    return arguments.mid(1).join(QLatin1Char(' '));
}

QString programDataFolder(const QString &executableFolder)
{
    const QDir folder(executableFolder);
    // A Help folder beside the executable marks the build tree. Otherwise, from /opt/q/bin for
    // example, cleanPath resolves the ".." and the result is /opt/q/share/quillon.
    if (QFileInfo(folder.filePath(QStringLiteral("Help"))).isDir())
        return QDir::cleanPath(executableFolder);
    return QDir::cleanPath(folder.filePath(QStringLiteral("../share/quillon")));
}

QtHost::QtHost(const QStringList &arguments) : m_commandLine(commandLineFromArguments(arguments)) {}

Answer QtHost::message(const QString &prompt, Buttons buttons, Icon icon, const QString &title)
{
    QMessageBox box(QApplication::activeWindow());
    // An empty title falls back to kProgramTitle here, so callers may leave the title out.
    box.setWindowTitle(title.isEmpty() ? kProgramTitle : title);
    box.setText(prompt);
    switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Error: box.setIcon(QMessageBox::Critical); break;
    }
    switch (buttons) {
    case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case Buttons::YesNo:
        // Cancel is added to the two visible buttons only so that Escape and the close box have a
        // button that answers Cancel.
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // Escape and the close box would otherwise answer No: they answer
        // Cancel through a button that is never shown.
        box.button(QMessageBox::Cancel)->hide();
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case Buttons::YesNoCancel: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    }
    // exec returns the code of the standard button pressed; each one maps to the matching Answer.
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    // Here the Ok box's own code ends up as Ok; for YesNoCancel any other code is taken as Cancel.
    default: return buttons == Buttons::YesNoCancel ? Answer::Cancel : Answer::Ok;
    }
}

QString QtHost::inputBox(const QString &prompt, const QString &title)
{
    bool accepted = false;
    const QString text =
        QInputDialog::getText(QApplication::activeWindow(), title, prompt, QLineEdit::Normal, QString(), &accepted);
    // On a cancel the text is dropped, so a cancel and an accepted empty entry both come back as
    // empty text.
    return accepted ? text : QString();
}

QString QtHost::openFileName(const QList<FileFilter> &filters, const QString &startPath)
{
    return runFileDialog(QFileDialog::AcceptOpen, filters, startPath);
}

QString QtHost::saveFileName(const QList<FileFilter> &filters, const QString &startPath)
{
    return runFileDialog(QFileDialog::AcceptSave, filters, startPath);
}

void QtHost::setClipboardText(const QString &text)
{
    QApplication::clipboard()->setText(text);
}

QString QtHost::clipboardText()
{
    return QApplication::clipboard()->text();
}

QString QtHost::setting(const QString &key)
{
    MainSettings settings;
    // A key never written gives an invalid QVariant, whose string is empty, as Host promises for
    // absent keys.
    return (*settings).value(key).toString();
}

void QtHost::saveSetting(const QString &key, const QString &value)
{
    MainSettings settings;
    (*settings).setValue(key, value);
}

bool QtHost::launch(const QString &program, const QStringList &arguments)
{
    // The program and its arguments are passed as a list with no shell in between, so spaces or
    // quotes inside an argument stay part of it; false when the process could not be started.
    return QProcess::startDetached(program, arguments);
}

QString QtHost::programFolder()
{
    return programDataFolder(QCoreApplication::applicationDirPath());
}

QString QtHost::userDataFolder()
{
    // The program's own subfolder under the generic per-user data location; cacheFolder below
    // builds its path the same way.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quillon");
}

QString QtHost::cacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Quillon");
}

int QtHost::revision()
{
    // The revision is fixed at build time through the QUILLON_REVISION macro.
    return QUILLON_REVISION;
}

QString QtHost::workingDirectory()
{
    return QDir::currentPath();
}

bool QtHost::changeWorkingDirectory(const QString &folder)
{
    // False when the folder cannot be entered; callers then leave their idea of the current folder
    // as it was.
    return QDir::setCurrent(folder);
}

QString QtHost::commandLine()
{
    return m_commandLine;
}

} // namespace quillon
