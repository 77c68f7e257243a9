#include "PreviewControl.h"

#include "DocumentRules.h"
#include "Form1.h"
#include "Links.h"
#include "PageCopy.h"
#include "PageMapBuilder.h"
#include "Paths.h"
#include "PreviewFile.h"
#include "PreviewPage.h"
#include "PreviewSync.h"
#include "SourceEdit.h"
#include "TextFile.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QUrl>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <utility>

namespace quillon {

namespace {

constexpr int kLongestLoadMs = 60000;
// How often the page is asked for a sign of life.
constexpr int kPulseCheckMs = 1000;
// A page up to this many characters shows in far less time than it takes to
// count as silent.
constexpr int kLargestPageRestartedByItself = 1000 * 1000;
const QString kSilentNote = QStringLiteral("Просмотр не отвечает: страница ещё показывается, или её сценарий "
                                           "не кончается. «ОБновить» (F5) запустит просмотр заново.");
const QString kRestartedNote =
    QStringLiteral("Просмотр не отвечал: сценарий страницы, похоже, не кончается. Просмотр запущен заново.");
// A page opened is encoded and written at once up to this many characters
// (about a frame's time), on the writer thread beyond.
constexpr qsizetype kWrittenAtOnce = 1024 * 1024;

} // namespace

PreviewControl::PreviewControl(Form1 &form, Host &host)
    : QObject(&form), m_form(form), m_host(host),
      m_file(std::make_unique<PreviewFile>(host.userDataFolder() + QStringLiteral("/previews"), host.cacheFolder())),
      m_loadLimit(this)
{
    m_writer.setMaxThreadCount(1);
    QWebEngineView *view = m_form.WebBrowser1;
    auto *page = new PreviewPage(view);
    view->setPage(page);
    connect(page, &PreviewPage::linkClicked, this, &PreviewControl::followLink, Qt::QueuedConnection);
    connect(page, &PreviewPage::windowRequested, this, &PreviewControl::openWindow, Qt::QueuedConnection);
    connect(page, &PreviewPage::dialogNoted, this, [this](const QString &note) { m_form.note(note); });
    // A file field of the page, clicked: the user picks the file, from the page's folder on.
    page->setFileChooser([this] {
        return m_host.openFileName({{QStringLiteral("Все файлы"), {QStringLiteral("*")}}}, m_form.CurrentFolder);
    });
    connect(page, &QWebEnginePage::loadStarted, this, &PreviewControl::loadStarted);
    connect(page, &QWebEnginePage::loadFinished, this, &PreviewControl::loadEnded);
    connect(page, &QWebEnginePage::loadingChanged, this, &PreviewControl::onLoadingChanged);
    // The page's process ended: the editor shows the page afresh at once when
    // it ended it. Otherwise it waits for the next change: a page that made
    // its process crash (a script that took all memory) would only crash it
    // again, and again.
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status) {
                m_pulse.alive(m_clock.elapsed());
                m_silenceNoted = false;
                loadEnded();
                m_navigateNext = true;
                if (std::exchange(m_restarting, false))
                    QMetaObject::invokeMethod(this, &PreviewControl::showAfresh, Qt::QueuedConnection);
                else if (status != QWebEnginePage::NormalTerminationStatus)
                    m_form.note(QStringLiteral("Просмотр аварийно завершился (возможно, сценарию страницы не хватило "
                                               "памяти). Он покажет страницу, когда текст изменится, или по "
                                               "«ОБновить» (F5)."));
            });
    m_clock.start();
    m_pulseCheck.setInterval(kPulseCheckMs);
    connect(&m_pulseCheck, &QTimer::timeout, this, &PreviewControl::checkPulse);
    m_pulseCheck.start();
    m_loadLimit.setObjectName(QStringLiteral("PreviewLoadLimit"));
    m_loadLimit.setSingleShot(true);
    m_loadLimit.setInterval(kLongestLoadMs);
    connect(&m_loadLimit, &QTimer::timeout, this, [this] { m_loading = false; });
    connect(m_form.Timer1, &QTimer::timeout, this, &PreviewControl::update);

    // One copy of the page out of the box serves the tick and the page map.
    m_copy = new PageCopy(m_form.source(), this);
    m_sync = new PreviewSync(
        page,
        [this] {
            m_mapWaits = true;
            m_copy->start();
        },
        this);
    connect(m_form.source(), &SourceEdit::pageSet, m_sync, &PreviewSync::pageReplaced);
    connect(m_form.source(), &SourceEdit::fillingChanged, &m_sync->builder(), &PageMapBuilder::setPaused);
    connect(m_copy, &PageCopy::copied, this, [this](const QString &boxText) {
        const QString text = m_form.source()->pageTextFrom(boxText);
        if (std::exchange(m_mapWaits, false))
            m_sync->offerText(text);
        if (std::exchange(m_tickWaits, false))
            copied(text);
    });
    // The page map's offsets are those of the page's text, not of the box.
    SourceEdit *source = m_form.source();
    connect(m_sync, &PreviewSync::sourceRequested, this, [source](qsizetype offset) {
        QTextCursor caret = source->textCursor();
        caret.setPosition(std::min(source->positionAtPageOffset(offset), source->document()->characterCount() - 1));
        source->setTextCursor(caret);
        source->centerCursor();
        source->setFocus();
    });
    connect(source, &QPlainTextEdit::cursorPositionChanged, this,
            [this, source] { m_sync->caretMoved(source->pageOffsetAt(source->textCursor().position())); });
}

PreviewControl::~PreviewControl() = default;

void PreviewControl::releasePage()
{
    m_pulseCheck.stop();
    m_form.WebBrowser1->page()->disconnect(this);
    m_sync->releasePage();
}

void PreviewControl::moveTo(const QString &folder, const QString &documentPath)
{
    finishWriting();
    m_file->moveTo(folder, documentPath);
    if (!m_file->note().isEmpty())
        m_form.note(m_file->note());
}

PreviewControl::Written PreviewControl::writeFile(const QString &text, const TextFormat &documentFormat,
                                                  const QString &folder)
{
    const TextFormat format = formatToWrite(text, documentFormat);
    // A copy in the cache finds the site's files through the page's folder as its base.
    auto bytes = [&] {
        const QString shown = m_file->inCache() ? withBaseAddress(text, QUrl::fromLocalFile(folder).toString()) : text;
        return previewBytes(shown, format);
    };
    const QString before = m_file->path();
    const bool wasInCache = m_file->inCache();
    Written written;
    written.error = m_file->write(bytes());
    if (written.error.isEmpty() && m_file->inCache() != wasInCache)
        written.error = m_file->write(bytes());
    written.address = QUrl::fromLocalFile(m_file->path());
    written.moved = m_file->path() != before;
    written.note = m_file->note();
    return written;
}

void PreviewControl::takeWritten(const QString &text, const Written &written)
{
    m_sync->written(text, written.address);
    if (written.moved) {
        // The file stopped being the editor's or its folder failed: the view
        // follows the preview to its new place.
        m_form.note(written.note);
        m_navigateNext = true;
    }
}

QString PreviewControl::write(const QString &text)
{
    finishWriting();
    const Written written = writeFile(text, m_form.documentFormat, m_form.CurrentFolder);
    takeWritten(text, written);
    return written.error;
}

void PreviewControl::finishWriting()
{
    // A command writes the page itself: the tick's copy is not wanted.
    m_tickWaits = false;
    m_writer.waitForDone();
    ++m_writes;
    if (m_writing) {
        // What the write came to stands; the reload it waited for is the next tick's.
        takeWritten(m_writingText, m_written);
        if (m_reloadWhenWritten || m_written.moved)
            m_form.PreviewPending = true;
    }
    m_writing = false;
    m_reloadWhenWritten = false;
    m_writingText = QString();
}

void PreviewControl::remove()
{
    finishWriting();
    m_file->remove();
}

void PreviewControl::release()
{
    finishWriting();
    m_file->release();
}

QString PreviewControl::path()
{
    finishWriting();
    return m_file->path();
}

void PreviewControl::update()
{
    // A big page may still be loading from the previous tick: the change stays
    // pending instead of aborting that load, so the preview catches up.
    if (!m_form.PreviewPending || m_loading || m_writing || m_sync->busy() || m_tickWaits)
        return;
    // Copying a big page out of the box takes longer than a frame: it goes in
    // slices, and the tick goes on when the copy is made.
    m_tickWaits = true;
    m_copy->start();
}

void PreviewControl::copied(const QString &text)
{
    // The view started a load meanwhile: the next tick tries again.
    if (m_loading || m_writing || m_sync->busy())
        return;
    m_form.PreviewPending = false;
    const QUrl address = QUrl::fromLocalFile(m_file->path());
    startWriting(text);
    // A change inside the body is patched into the loaded page while the file,
    // which stays true for F12 and links, is written; a reload waits for the file.
    // The document the view holds, not the address of a navigation the page
    // started and the preview refused.
    if (m_navigateNext || m_form.WebBrowser1->history()->currentItem().url() != address)
        m_reloadWhenWritten = true;
    else
        m_sync->show(text, [this] { reloadWhenWritten(); });
}

void PreviewControl::startWriting(const QString &text)
{
    m_writing = true;
    m_reloadWhenWritten = false;
    m_writingText = text;
    const quint64 write = ++m_writes;
    // The result is read only once the writer is done with it: after the call
    // it posts, or after waiting for it.
    m_writer.start([this, text, format = m_form.documentFormat, folder = m_form.CurrentFolder, write] {
        m_written = writeFile(text, format, folder);
        QMetaObject::invokeMethod(
            this, [this, write] { tickWritten(write); }, Qt::QueuedConnection);
    });
}

void PreviewControl::reloadWhenWritten()
{
    if (m_writing)
        m_reloadWhenWritten = true;
    else
        reload();
}

void PreviewControl::tickWritten(quint64 write)
{
    // A command took the result since, wrote the file and showed it.
    if (write != m_writes)
        return;
    m_writing = false;
    takeWritten(std::exchange(m_writingText, QString()), m_written);
    if (m_reloadWhenWritten || m_written.moved) {
        m_reloadWhenWritten = false;
        reload();
    }
}

void PreviewControl::textChanged()
{
    m_pulse.textChanged(m_clock.elapsed());
    m_sync->textChanged();
}

void PreviewControl::checkPulse()
{
    const qint64 now = m_clock.elapsed();
    if (m_pulse.silent(now)) {
        // A page this small is shown in far less time; a bigger one may just
        // be slow, and the user decides with "ОБновить".
        if (m_pulse.hung(now) && m_form.Text1->document()->characterCount() <= kLargestPageRestartedByItself)
            restartPage(kRestartedNote);
        else if (!m_silenceNoted)
            m_form.note(kSilentNote);
        m_silenceNoted = true;
        return;
    }
    if (std::exchange(m_silenceNoted, false))
        m_form.withdrawNote(kSilentNote);
    if (m_pulse.waitsForAnswer())
        return;
    m_pulse.asked();
    // The answer may come while the window is being destroyed (the page
    // answers what it was asked as it goes): it touches nothing but the pulse.
    m_form.WebBrowser1->page()->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld,
                                              [this, alive = QPointer<PreviewControl>(this)](const QVariant &) {
                                                  if (alive)
                                                      m_pulse.alive(m_clock.elapsed());
                                              });
}

void PreviewControl::restartPage(const QString &note)
{
    // The page is shown afresh in its new process (renderProcessTerminated).
    if (!static_cast<PreviewPage *>(m_form.WebBrowser1->page())->endProcess())
        return;
    m_restarting = true;
    m_form.note(note);
}

void PreviewControl::setFollowCaret(bool on)
{
    m_sync->setFollowCaret(on);
}

void PreviewControl::reload()
{
    if (m_navigateNext) {
        navigate();
        return;
    }
    QWebEngineView *view = m_form.WebBrowser1;
    view->settings()->setDefaultTextEncoding(QString::fromLatin1(m_form.documentFormat.encoding));
    if (!view->url().isEmpty())
        loadStarted();
    view->reload();
}

void PreviewControl::navigate()
{
    m_navigateNext = false;
    QWebEngineView *view = m_form.WebBrowser1;
    view->settings()->setDefaultTextEncoding(QString::fromLatin1(m_form.documentFormat.encoding));
    loadStarted();
    view->setUrl(QUrl::fromLocalFile(m_file->path()));
}

void PreviewControl::showAfresh()
{
    m_form.PreviewPending = false;
    write(m_form.sourceText());
    navigate();
}

void PreviewControl::showOpened(const QString &text)
{
    if (text.size() <= kWrittenAtOnce) {
        write(text);
        navigate();
        return;
    }
    finishWriting();
    m_navigateNext = true;
    startWriting(text);
    m_reloadWhenWritten = true;
}

void PreviewControl::refreshCommand()
{
    if (m_pulse.silent(m_clock.elapsed())) {
        restartPage(QStringLiteral("Просмотр не отвечал и запущен заново."));
        return;
    }
    const QString error = write(m_form.sourceText());
    if (!error.isEmpty()) {
        const QString shown = m_file->path().isEmpty() ? previewFilePath(m_form.CurrentFolder) : m_file->path();
        m_host.message(QStringLiteral("Не удалось записать файл предпросмотра «%1»: %2.").arg(shown, error),
                       Buttons::Ok, Icon::Error);
    }
    reload();
}

void PreviewControl::setInterval(int milliseconds)
{
    m_interval = milliseconds;
    setTimerEnabled(m_timerEnabled);
}

void PreviewControl::setTimerEnabled(bool enabled)
{
    // An interval of 0 means the timer never fires, enabled or not.
    m_timerEnabled = enabled;
    QTimer *timer = m_form.Timer1;
    timer->setInterval(m_interval);
    if (enabled && m_interval > 0)
        timer->start();
    else
        timer->stop();
}

void PreviewControl::loadStarted()
{
    m_loading = true;
    m_loadLimit.start();
}

void PreviewControl::loadEnded()
{
    m_loading = false;
    m_loadLimit.stop();
}

void PreviewControl::onLoadingChanged(const QWebEngineLoadingInfo &info)
{
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus)
        return;
    // The preview shows the editor's own page, never the engine's.
    const QUrl address = info.url();
    const QString what = address.isLocalFile() ? QStringLiteral("Файл «%1».").arg(address.toLocalFile())
                                               : QStringLiteral("Адрес «%1».").arg(address.toString());
    const QString reason = address.isLocalFile() ? unreadableReason(address.toLocalFile()) : info.errorString();
    showErrorPage(what, reason);
}

void PreviewControl::showErrorPage(const QString &what, const QString &reason)
{
    m_navigateNext = true;
    m_form.WebBrowser1->setHtml(previewErrorPage(what, reason));
}

void PreviewControl::openWindow(const QUrl &address)
{
    if (opensOutside(address))
        m_form.openOutside(address);
}

void PreviewControl::followLink(const QUrl &address)
{
    finishWriting();
    switch (linkAction(address, m_form.LinkUrl, m_form.Trackers, m_file->fileName())) {
    case LinkAction::OpenOutside: m_form.openOutside(address); return;
    case LinkAction::Refuse: return;
    case LinkAction::Stay: m_form.WebBrowser1->setUrl(address); return;
    case LinkAction::OpenInEditor: break;
    }
    const QString path = localPathOf(address);
    if (!canOpenInEditor(path)) {
        // Not a page the editor can open: the preview shows what it can of it.
        m_form.WebBrowser1->setUrl(address);
        return;
    }
    m_form.openLinkedPage(path, address.toString());
}

} // namespace quillon
