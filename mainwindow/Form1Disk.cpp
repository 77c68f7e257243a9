// The main window's answers to what other programs do to the page's file.
#include "Form1.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

namespace quillon {

// Called before a save to path. It asks only when path is the file being followed and compare()
// reports Changed. Any other result, including a deleted file, lets the write go ahead. Answering
// anything but Yes leaves a note and returns false.
bool Form1::mayOverwrite(const QString &path)
{
    if (!m_disk->isFollowing(path) || m_disk->compare() != PageDisk::Change::Changed)
        return true;
    const Answer answer = m_host.message(
        QStringLiteral("Файл «%1» изменён другой программой после того, как вы его открыли или сохранили.\n\n"
                       "Записать ваш текст поверх этих изменений?")
            .arg(path),
        Buttons::YesNo, Icon::Warning, QStringLiteral("Сохранение"));
    if (answer == Answer::Yes)
        return true;
    note(QStringLiteral("Страница не сохранена: файл «%1» изменён другой программой.").arg(path));
    return false;
}

void Form1::onPageChangedOnDisk(PageDisk::Change change)
{
    // m_askingAboutDisk stops a change notice that arrives while the question below is open from
    // asking again. Such notices are dropped, not queued.
    if (m_ended || m_askingAboutDisk)
        return;
    const QString path = m_disk->path();
    if (change == PageDisk::Change::Deleted) {
        // A deleted or renamed file leaves the editor's text in place, marked unsaved.
        markUnsaved();
        note(QStringLiteral("Файл «%1» удалён или переименован другой программой. Текст остался в редакторе "
                            "несохранённым.")
                 .arg(path));
        return;
    }
    // With no unsaved edits, the file is reloaded without asking.
    if (!IsSaved) {
        m_askingAboutDisk = true;
        const Answer answer = m_host.message(
            QStringLiteral("Файл «%1» изменён другой программой, а в редакторе есть несохранённые изменения.\n\n"
                           "Перечитать файл? Да — загрузить файл с диска (ваши изменения пропадут), "
                           "Нет — оставить ваш текст.")
                .arg(path),
            Buttons::YesNo, Icon::Warning, QStringLiteral("Файл изменён"));
        m_askingAboutDisk = false;
        if (answer != Answer::Yes) {
            note(QStringLiteral("Файл «%1» изменён другой программой; в редакторе оставлен ваш текст.").arg(path));
            return;
        }
    }
    reloadPage();
}

void Form1::reloadPage()
{
    const QString path = m_disk->path();
    const ReadResult read = readFileBytes(path);
    if (!read.ok) {
        note(QStringLiteral("Файл «%1» изменён другой программой, но перечитать его не удалось: %2.")
                 .arg(path, read.error));
        return;
    }
    // Caret and scroll positions are saved first, because setPlainText resets them.
    const int caret = Text1->textCursor().position();
    const int top = Text1->verticalScrollBar()->value();
    const int left = Text1->horizontalScrollBar()->value();
    TextFormat format;
    const QString text = documentText(decodeFile(read.bytes, format));
    documentFormat = format;
    Text1->setPlainText(text);
    // The reloaded bytes and decoded text are given to follow before markSaved.
    m_disk->follow(path, read.bytes, text);
    QTextCursor cursor(Text1->document());
    // The old caret is clamped to characterCount() - 1, because the reloaded text may be shorter.
    // With characterCount 121, caret 500 goes to 120.
    cursor.setPosition(qMin(caret, Text1->document()->characterCount() - 1));
    Text1->setTextCursor(cursor);
    Text1->verticalScrollBar()->setValue(top);
    Text1->horizontalScrollBar()->setValue(left);
    markSaved();
    note(QStringLiteral("Файл «%1» изменён другой программой и перечитан.").arg(path));
}

} // namespace quillon
