/*
 * Carries out the scripted desktop. Each call first appends what was asked to a public record
 * list. It then answers from a queue the test filled, or with a cancel-like default once that
 * queue is empty. Folder, revision and command-line queries return the fields the test set, while
 * the working directory reads and changes the real process directory.
 */
#include "support/FakeHost.h"

#include <QDir>

namespace quillon {

Answer FakeHost::message(const QString &prompt, Buttons buttons, Icon icon, const QString &title)
{
    // The title is stored as a box would show it, with kProgramTitle in place of an empty one, so
    // tests compare against the shown caption.
    messages.append({prompt, buttons, icon, title.isEmpty() ? kProgramTitle : title});
    if (!answers.isEmpty())
        return answers.dequeue();
    // With nothing queued the least committing answer comes back; for example, a Yes/No/Cancel box
    // gives Cancel, as if it were closed.
    switch (buttons) {
    case Buttons::Ok: return Answer::Ok;
    case Buttons::YesNo: return Answer::No;
    case Buttons::YesNoCancel: return Answer::Cancel;
    }
    return Answer::Ok;
}

QString FakeHost::inputBox(const QString &prompt, const QString &title)
{
    inputRequests.append({prompt, title});
    return inputs.isEmpty() ? QString() : inputs.dequeue();
}

QString FakeHost::openFileName(const QList<FileFilter> &filters, const QString &)
{
    openFilters.append(filters);
    return openPaths.isEmpty() ? QString() : openPaths.dequeue();
}

QString FakeHost::saveFileName(const QList<FileFilter> &filters, const QString &)
{
    saveFilters.append(filters);
    return savePaths.isEmpty() ? QString() : savePaths.dequeue();
}

void FakeHost::setClipboardText(const QString &text)
{
    clipboard = text;
    clipboardHistory.append(text);
}

QString FakeHost::clipboardText()
{
    return clipboard;
}

QString FakeHost::setting(const QString &key)
{
    return settings.value(key);
}

void FakeHost::saveSetting(const QString &key, const QString &value)
{
    settings.insert(key, value);
    // Rewriting a key appends it again, so tests can check both the order and the number of
    // writes.
    settingsWritten.append(key);
}

bool FakeHost::launch(const QString &program, const QStringList &arguments)
{
    launches.append({program, arguments});
    return launchSucceeds;
}

QString FakeHost::programFolder()
{
    return programDir;
}

QString FakeHost::cacheFolder()
{
    // With cacheDir empty and dataDir "/t/data", this gives "/t/data/cache".
    return cacheDir.isEmpty() ? dataDir + QStringLiteral("/cache") : cacheDir;
}

QString FakeHost::userDataFolder()
{
    return dataDir;
}

int FakeHost::revision()
{
    return revisionNumber;
}

// The working directory is the real one: the editor's relative paths and the
// preview file rely on it, and tests run each case in a temporary folder.
QString FakeHost::workingDirectory()
{
    return QDir::currentPath();
}

bool FakeHost::changeWorkingDirectory(const QString &folder)
{
    return QDir::setCurrent(folder);
}

QString FakeHost::commandLine()
{
    return cmdLine;
}

QStringList FakeHost::prompts() const
{
    QStringList out;
    for (const Message &m : messages)
        out << m.prompt;
    return out;
}

} // namespace quillon
