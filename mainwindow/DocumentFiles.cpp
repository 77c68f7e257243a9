/*
 * Carries the main window's page between the editor and the disk: the save question, new, open,
 * restore, the saves, and what happens when another program changes the page's file. Opening
 * checks the size, reads the bytes and decodes them before anything in the editor changes. m_disk
 * keeps the bytes and text last read or written, so a save can notice an outside change and an
 * unedited page can be written back byte for byte. Writes run on m_writer and m_writing names the
 * one under way; finishSaving waits for it and takes in its outcome, which is why every command
 * that reads or replaces the page calls it first. The save command first copies a big page out of
 * the box in slices through PageCopy, and m_copyingFor holds the file it is for until that copy
 * arrives.
 */
#include "DocumentFiles.h"

#include "DocumentRules.h"
#include "Form1.h"
#include "Form1Comforts.h"
#include "Links.h"
#include "PageCopy.h"
#include "Paths.h"
#include "PreviewControl.h"
#include "Recovery.h"
#include "SourceEdit.h"
#include "TextFile.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

namespace quillon {

namespace {

const QString kSaveQuestion = QStringLiteral("Текущий файл не был сохранен. Сохранить изменения?");
const QString kExitTitle = QStringLiteral("Выход");
const QString kOpenTitle = QStringLiteral("Открытие нового файла");

} // namespace

DocumentFiles::DocumentFiles(Form1 &form, Host &host)
    : QObject(&form), m_form(form), m_host(host), m_disk(this), m_saveCopy(new PageCopy(form.source(), this))
{
    connect(&m_disk, &PageDisk::changedOnDisk, this, &DocumentFiles::onChangedOnDisk);
    // The target is taken and cleared in one step, so finishSaving no longer sees a copy pending;
    // the box's text is turned into page text before it is written.
    connect(m_saveCopy, &PageCopy::copied, this, [this](const QString &boxText) {
        startWriting(std::exchange(m_copyingFor, QString()), m_form.source()->pageTextFrom(boxText));
    });
}

bool DocumentFiles::saveQuestion(const QString &title, Buttons buttons)
{
    // A write under way is finished first, so IsSaved already reflects its outcome when the
    // question is decided.
    finishSaving();
    if (m_form.IsSaved)
        return true;
    switch (m_host.message(kSaveQuestion, buttons, Icon::Warning, title)) {
    // A page with no name goes through Save As. Yes returns what the save returned, so a cancelled
    // dialog or a failed write stops the calling command too.
    case Answer::Yes: return m_form.Text2->text().isEmpty() ? saveDocumentAs() : saveDocument();
    case Answer::No: return true;
    // Cancel, and any answer other than Yes or No, stops the calling command.
    default: return false;
    }
}

bool DocumentFiles::newDocument()
{
    if (!saveQuestion(kExitTitle, Buttons::YesNoCancel))
        return false;
    m_form.clrtmp();
    m_form.documentFormat = TextFormat();
    // The old file is no longer followed, so no change note about it can arrive for the new page.
    m_disk.forget();
    QPlainTextEdit *text = m_form.Text1;
    text->clear();
    for (const QString &line : newPageTemplate())
        m_form.AddStr(line);
    // A new page starts with nothing to undo and the caret at its top.
    text->document()->clearUndoRedoStacks();
    text->moveCursor(QTextCursor::Start);
    m_form.Trackers = 0;
    // Filling in the template marked the page unsaved through the text changes; the fresh page
    // counts as saved.
    m_form.markSaved();
    return true;
}

bool DocumentFiles::openDocument()
{
    if (!saveQuestion(kOpenTitle, Buttons::YesNoCancel))
        return false;
    // The dialog starts in the folder shown in the folder box.
    const QString path = m_host.openFileName(pageFilters(), m_form.Text3->text());
    return !path.isEmpty() && openChosenPage(path);
}

bool DocumentFiles::openRecentPage(const QString &path)
{
    return saveQuestion(kOpenTitle, Buttons::YesNoCancel) && openChosenPage(path);
}

bool DocumentFiles::openChosenPage(const QString &path)
{
    if (!openPage(path))
        return false;
    // Setting the text marked the page unsaved, so it is marked saved only once the open has
    // succeeded.
    m_form.markSaved();
    return true;
}

void DocumentFiles::openLinkedPage(const QString &path, const QString &address)
{
    if (!saveQuestion(kOpenTitle, Buttons::YesNoCancel) || !openPage(path))
        return;
    // opener set LinkUrl from the file; the page reached through a link keeps the link's own
    // address instead.
    m_form.LinkUrl = address;
    m_form.markSaved();
}

bool DocumentFiles::openPage(const QString &path)
{
    // The page is read before anything is changed: one that cannot be opened
    // leaves the page and the preview as they were.
    if (!opener(path))
        return false;
    m_form.comforts()->pageUsed(path);
    return true;
}

bool DocumentFiles::opener(QString files)
{
    finishSaving();
    if (files.isEmpty())
        return false;
    QString folder;
    QString name;
    Split(files, folder, name);
    // An oversized page is refused before any byte is read, and the refusal itself is the message
    // shown.
    if (const QString refusal = pageSizeRefusal(files, QFileInfo(files).size()); !refusal.isEmpty()) {
        m_host.message(refusal, Buttons::Ok, Icon::Error);
        return false;
    }
    const ReadResult read = readFileBytes(files);
    if (!read.ok) {
        m_host.message(QStringLiteral("Не удалось открыть файл «%1»: %2.").arg(files, read.error), Buttons::Ok,
                       Icon::Error);
        return false;
    }
    PreviewControl &preview = m_form.preview();
    // The old preview goes and its timer stops while the text is replaced, so no refresh shows a
    // half-loaded page; the timer restarts only after showOpened.
    preview.remove();
    preview.setTimerEnabled(false);
    m_form.LinkUrl = reportedAddress(files);
    TextFormat format;
    // decodeFile fills format with the way the bytes were read; that format is kept so a save can
    // write the page back the same way.
    const QString text = documentText(decodeFile(read.bytes, format));
    m_form.documentFormat = format;
    m_form.source()->setPageText(text);
    // These bytes and this text become the comparison point for later outside changes and for
    // writing an unedited page unchanged.
    m_disk.follow(files, read.bytes, text);
    m_form.Text2->setText(name);
    m_form.Text3->setText(folder);
    // Comes after the name and folder boxes are filled, because setCurrentFolder builds the
    // preview's page path from them.
    moveToFolder(folder);
    preview.showOpened(text);
    preview.setTimerEnabled(true);
    // A page that looks binary is still opened; the user is only warned.
    if (looksBinary(text))
        m_form.note(
            QStringLiteral("Похоже, «%1» — не страница, а двоичный файл: после правки не сохраняйте его.").arg(name));
    return true;
}

void DocumentFiles::restore(const RecoveryRecord &record)
{
    finishSaving();
    m_form.clrtmp();
    // The file may hold anything by now; the restored text is compared with nothing.
    m_disk.forget();
    m_form.documentFormat = record.format;
    // The restored text replaces the page without a save question; callers decide when to restore.
    m_form.source()->setPageText(record.text);
    m_form.Text2->setText(record.name);
    m_form.Text3->setText(record.folder);
    moveToFolder(record.currentFolder);
    m_form.preview().showAfresh();
    // The recovery copy is kept for as long as the restored text stays unsaved.
    m_form.keepRecovery();
}

bool DocumentFiles::writeDocument(const QString &path)
{
    finishSaving();
    // Checked after the earlier write is done, so the comparison sees that write's bytes.
    if (!mayOverwrite(path))
        return false;
    // The write is started and then waited for at once, so the result tells whether the file was
    // written.
    startWriting(path, m_form.sourceText());
    return finishSaving();
}

void DocumentFiles::startWriting(const QString &path, const QString &text)
{
    // The write is shared between the worker and the queued callback; m_writing always names the
    // latest one started.
    auto write = std::make_shared<PageWrite>();
    write->path = path;
    write->text = text;
    write->format = formatToWrite(text, m_form.documentFormat);
    // A page saved without an edit keeps its bytes, mixed line ends and all.
    write->unchangedBytes = m_disk.unchangedBytes(text);
    // Safety copies go under the user's data folder, in safety-copies.
    write->safetyFolder = m_host.userDataFolder() + QStringLiteral("/safety-copies");
    m_writing = write;
    // The edit count at the moment the text was taken; finishSaving compares against it.
    m_editsBeforeWriting = m_form.edits();
    // Warns the disk watcher so the program's own write is not reported as another program's
    // change.
    m_disk.expectOwnWrite();
    m_writer.start([this, write] {
        carryOut(*write);
        QMetaObject::invokeMethod(
            this,
            [this, write] {
                // The callback runs on this object's thread. If finishSaving already took this
                // write in, or a newer write has started, m_writing differs and the late callback
                // does nothing.
                if (m_writing == write)
                    finishSaving();
            },
            Qt::QueuedConnection);
    });
}

bool DocumentFiles::finishSaving(Failure failure)
{
    if (!m_copyingFor.isEmpty()) {
        // A save command still copying in slices is cut short: the text is taken from the box at
        // once and written, so no caller has to wait for the slices.
        m_saveCopy->cancel();
        startWriting(std::exchange(m_copyingFor, QString()), m_form.sourceText());
    }
    if (!m_writing)
        return true;
    // Blocks until the worker has finished, so the write's fields below are complete.
    m_writer.waitForDone();
    // Cleared before the outcome is handled, so nothing that runs meanwhile takes the same write
    // in twice.
    const std::shared_ptr<PageWrite> write = std::exchange(m_writing, nullptr);
    if (!write->error.isEmpty()) {
        m_disk.ownWriteFailed();
        // Untold is used when the program is ending and no box may be shown.
        if (failure == Failure::Told)
            m_host.message(QStringLiteral("Не удалось сохранить файл «%1»: %2.").arg(write->path, write->error),
                           Buttons::Ok, Icon::Error);
        return false;
    }
    // An unedited page was written with its old bytes, so its format stays; otherwise the format
    // used for the write becomes the page's format.
    if (!write->unchangedBytes)
        m_form.documentFormat = write->format;
    // A successful write becomes the new comparison point for outside changes.
    m_disk.follow(write->path, write->bytes, write->text);
    // safetyCopy is filled only when the file was written in place and its old content was kept
    // aside; the note tells the user where.
    if (!write->safetyCopy.isEmpty())
        m_form.note(QStringLiteral("У файла есть другие имена (жёсткие ссылки), поэтому он записан на месте; "
                                   "прежнее содержимое сохранено в «%1».")
                        .arg(write->safetyCopy));
    // Typing while the page was written leaves it unsaved.
    if (m_form.edits() == m_editsBeforeWriting)
        m_form.markSaved();
    return true;
}

bool DocumentFiles::saveDocument()
{
    if (m_form.Text2->text().isEmpty())
        return saveDocumentAs();
    return writeDocument(pagePath());
}

void DocumentFiles::saveCommand()
{
    // A page with no name goes through Save As, which writes and waits.
    if (m_form.Text2->text().isEmpty()) {
        saveDocumentAs();
        return;
    }
    // An earlier write or copy is finished before the overwrite check and the new copy begin.
    finishSaving();
    const QString path = pagePath();
    if (!mayOverwrite(path))
        return;
    // The page is taken when the copy is made: typing meanwhile goes into it.
    m_copyingFor = path;
    m_saveCopy->start();
}

QString DocumentFiles::pagePath() const
{
    // Folder box, a slash, then name box: "/home/u" and "a.htm" give "/home/u/a.htm"; an empty
    // folder (the root) gives "/a.htm".
    return m_form.Text3->text() + QLatin1Char('/') + m_form.Text2->text();
}

bool DocumentFiles::saveDocumentAs()
{
    // Trackers goes back to 0, and the preview file is removed before the dialog opens.
    m_form.Trackers = 0;
    m_form.clrtmp();
    const QString chosen = m_host.saveFileName(pageFilters(), m_form.Text3->text());
    if (chosen.isEmpty())
        return false;
    // The dialog asked about replacing the name typed, not the one completed here.
    QString path = withPageExtension(chosen);
    // Only when the extension was added and that file exists: the dialog never asked about that
    // name. Any answer but Yes stops the save.
    if (path != chosen && QFileInfo::exists(path)
        && m_host.message(QStringLiteral("Файл «%1» уже существует. Заменить его?").arg(path), Buttons::YesNo,
                          Icon::Warning, QStringLiteral("Сохранить как"))
               != Answer::Yes)
        return false;
    // writeDocument also runs the overwrite check and waits for the write; the boxes and the
    // folder change only after it succeeds.
    if (!writeDocument(path))
        return false;
    QString folder;
    QString name;
    Split(path, folder, name);
    m_form.Text2->setText(name);
    m_form.Text3->setText(folder);
    moveToFolder(folder);
    // The preview is rebuilt for the page's new place.
    m_form.preview().showAfresh();
    m_form.comforts()->pageUsed(path);
    return true;
}

// A page at the root has an empty folder part, and "/" is used instead. The working directory is
// read back from the host, so CurrentFolder takes the host's own spelling of it.
void DocumentFiles::moveToFolder(const QString &folder)
{
    // The folder part of a page at the root is empty.
    if (m_host.changeWorkingDirectory(folder.isEmpty() ? QStringLiteral("/") : folder))
        setCurrentFolder(m_host.workingDirectory());
}

void DocumentFiles::setCurrentFolder(const QString &workingDirectory)
{
    m_form.CurrentFolder = corrcpath(workingDirectory);
    const QString name = m_form.Text2->text();
    // The preview gets the corrected folder and the page's full path; a page with no name gives an
    // empty path.
    m_form.preview().moveTo(m_form.CurrentFolder,
                            name.isEmpty() ? QString() : m_form.Text3->text() + QLatin1Char('/') + name);
}

bool DocumentFiles::mayOverwrite(const QString &path)
{
    // Asks only when the save goes over the file being followed and that file reads as Changed;
    // every other case lets the write go ahead.
    if (!m_disk.isFollowing(path) || m_disk.compare() != PageDisk::Change::Changed)
        return true;
    const Answer answer = m_host.message(
        QStringLiteral("Файл «%1» изменён другой программой после того, как вы его открыли или сохранили.\n\n"
                       "Записать ваш текст поверх этих изменений?")
            .arg(path),
        Buttons::YesNo, Icon::Warning, QStringLiteral("Сохранение"));
    if (answer == Answer::Yes)
        return true;
    // The refusal is noted in the status bar, and the page stays unsaved.
    m_form.note(QStringLiteral("Страница не сохранена: файл «%1» изменён другой программой.").arg(path));
    return false;
}

void DocumentFiles::onChangedOnDisk(PageDisk::Change change)
{
    // Nothing is done once the window has ended. While the question below is open the event loop
    // keeps running, and further change reports arriving then are dropped.
    if (m_form.hasEnded() || m_askingAboutDisk)
        return;
    const QString path = m_disk.path();
    // A deleted or renamed file is not reloaded: the text stays and is marked unsaved, so the user
    // is asked before leaving.
    if (change == PageDisk::Change::Deleted) {
        m_form.markUnsaved();
        m_form.note(QStringLiteral("Файл «%1» удалён или переименован другой программой. Текст остался в "
                                   "редакторе несохранённым.")
                        .arg(path));
        return;
    }
    // A saved page is reloaded without asking; an unsaved one is reloaded only when the user
    // answers Yes.
    if (!m_form.IsSaved) {
        m_askingAboutDisk = true;
        const Answer answer = m_host.message(
            QStringLiteral("Файл «%1» изменён другой программой, а в редакторе есть несохранённые изменения.\n\n"
                           "Перечитать файл? Да — загрузить файл с диска (ваши изменения пропадут), "
                           "Нет — оставить ваш текст.")
                .arg(path),
            Buttons::YesNo, Icon::Warning, QStringLiteral("Файл изменён"));
        m_askingAboutDisk = false;
        if (answer != Answer::Yes) {
            m_form.note(
                QStringLiteral("Файл «%1» изменён другой программой; в редакторе оставлен ваш текст.").arg(path));
            return;
        }
    }
    reloadPage();
}

void DocumentFiles::reloadPage()
{
    const QString path = m_disk.path();
    // A file grown past the size limit is refused here with a note instead of a box.
    if (const QString refusal = pageSizeRefusal(path, QFileInfo(path).size()); !refusal.isEmpty()) {
        m_form.note(refusal);
        return;
    }
    const ReadResult read = readFileBytes(path);
    if (!read.ok) {
        m_form.note(QStringLiteral("Файл «%1» изменён другой программой, но перечитать его не удалось: %2.")
                        .arg(path, read.error));
        return;
    }
    QPlainTextEdit *box = m_form.Text1;
    // Caret and scroll positions are taken before the text is replaced, so the view can come back
    // to the same place.
    const int caret = box->textCursor().position();
    const int top = box->verticalScrollBar()->value();
    const int left = box->horizontalScrollBar()->value();
    TextFormat format;
    const QString text = documentText(decodeFile(read.bytes, format));
    m_form.documentFormat = format;
    m_form.source()->setPageText(text);
    m_disk.follow(path, read.bytes, text);
    // The place to come back to may lie past a big page's first screens.
    if (caret >= box->document()->characterCount() - 1 || top >= box->verticalScrollBar()->maximum())
        m_form.source()->finishFilling();
    // finishFilling runs first when the old caret or scroll lies at or past what the new text
    // shows so far; for example a caret at 50000 while only 20000 characters are in yet. The caret
    // is then clamped, since characterCount counts one more place than the caret can take.
    QTextCursor cursor(box->document());
    cursor.setPosition(qMin(caret, box->document()->characterCount() - 1));
    box->setTextCursor(cursor);
    box->verticalScrollBar()->setValue(top);
    box->horizontalScrollBar()->setValue(left);
    // The reloaded page matches the disk, so it counts as saved.
    m_form.markSaved();
    m_form.note(QStringLiteral("Файл «%1» изменён другой программой и перечитан.").arg(path));
}

} // namespace quillon
