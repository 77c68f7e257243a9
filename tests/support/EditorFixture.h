#pragma once

#include "Form1.h"
#include "support/FakeHost.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace quillon {

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A main window with a scripted desktop, working in a fresh temporary folder:
// the program folder and the user's data folder lie inside it too.
struct EditorFixture {
    QTemporaryDir dir;
    FakeHost host;
    std::unique_ptr<Form1> form;

    explicit EditorFixture(const QString &commandLine = QString())
    {
        QDir::setCurrent(dir.path());
        host.programDir = dir.filePath(QStringLiteral("program"));
        host.dataDir = dir.filePath(QStringLiteral("data"));
        host.cmdLine = commandLine;
    }
    // Creates the window; start() also runs its start-up sequence.
    Form1 &create()
    {
        form = std::make_unique<Form1>(host);
        return *form;
    }
    Form1 &start()
    {
        create().startUp();
        return *form;
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    QAction *action(const QString &name) const { return form->findChild<QAction *>(name); }
    // Opens a page the way "Открыть..." does with the path chosen in its dialog.
    bool open(const QString &page)
    {
        host.openPaths.enqueue(page);
        return form->openDocument();
    }
};

} // namespace quillon
