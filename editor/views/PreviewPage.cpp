#include "PreviewPage.h"

#include <QBuffer>
#include <QChildEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineView>

#include <csignal>

namespace quillon {

namespace {

// A link or window caused by a click must follow it closely; a busy machine
// may take a second or two to turn the click into a navigation.
constexpr qint64 kUserActionLifetimeMs = 2500;
// Frames are read whole; anything bigger is not a frame of a hand-written site.
constexpr qint64 kLargestFrame = 64 * 1024 * 1024;

// Schemes must be known before the web engine starts.
void registerFrameScheme()
{
    QWebEngineUrlScheme scheme(kFrameScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}
Q_CONSTRUCTOR_FUNCTION(registerFrameScheme)

// Enough of a script's message to know it by in the status area.
constexpr qsizetype kLongestDialogMessage = 200;

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme != QLatin1String("file") && scheme != QLatin1String("about") && scheme != QLatin1String("data")
           && scheme != QLatin1String("blob");
}

// Catches the address of a window the user's click opened, then goes away.
class WindowCatcher : public QWebEnginePage {
public:
    WindowCatcher(PreviewPage *owner) : QWebEnginePage(owner), m_owner(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        if (m_owner)
            emit m_owner->windowRequested(url);
        m_owner = nullptr;
        deleteLater();
        return false;
    }

private:
    PreviewPage *m_owner;
};

} // namespace

RequestVerdict requestVerdict(QWebEngineUrlRequestInfo::ResourceType type, const QUrl &address)
{
    const QString scheme = address.scheme().toLower();
    if (scheme != QLatin1String("file") && scheme != QString::fromLatin1(kFrameScheme))
        return RequestVerdict::Allow;
    switch (type) {
    case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
    case QWebEngineUrlRequestInfo::ResourceTypeStylesheet:
    case QWebEngineUrlRequestInfo::ResourceTypeScript:
    case QWebEngineUrlRequestInfo::ResourceTypeImage:
    case QWebEngineUrlRequestInfo::ResourceTypeFontResource:
    case QWebEngineUrlRequestInfo::ResourceTypeSubResource:
    case QWebEngineUrlRequestInfo::ResourceTypeMedia:
    case QWebEngineUrlRequestInfo::ResourceTypeFavicon:
    case QWebEngineUrlRequestInfo::ResourceTypeWorker:
    case QWebEngineUrlRequestInfo::ResourceTypeSharedWorker: return RequestVerdict::Allow;
    case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
    case QWebEngineUrlRequestInfo::ResourceTypeObject: return RequestVerdict::AsFrame;
    default: return RequestVerdict::Block;
    }
}

QString FrameOrigins::newHost()
{
    quint32 bits[4];
    QRandomGenerator::system()->fillRange(bits);
    QString host;
    for (const quint32 part : bits)
        host += QStringLiteral("%1").arg(part, 8, 16, QLatin1Char('0'));
    m_waiting.insert(host);
    return host;
}

bool FrameOrigins::admit(const QString &host)
{
    return m_waiting.remove(host);
}

void PreviewGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const QUrl address = info.requestUrl();
    switch (requestVerdict(info.resourceType(), address)) {
    case RequestVerdict::Allow: return;
    case RequestVerdict::Block: info.block(true); return;
    case RequestVerdict::AsFrame: {
        // The redirected request comes back here with the host made for it.
        if (address.scheme() == QString::fromLatin1(kFrameScheme) && m_frames.admit(address.host()))
            return;
        QUrl frame(address);
        frame.setScheme(QString::fromLatin1(kFrameScheme));
        frame.setHost(m_frames.newHost());
        info.redirect(frame);
        return;
    }
    }
}

void FrameFiles::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QString path = job->requestUrl().path();
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || info.size() > kLargestFrame || !file.open(QIODevice::ReadOnly)) {
        job->fail(info.exists() ? QWebEngineUrlRequestJob::RequestDenied : QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto *body = new QBuffer(job);
    body->setData(file.readAll());
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    job->reply(type.name().toLatin1(), body);
}

QString pageDialogNote(PageDialog kind, const QString &message)
{
    QString shown = message.simplified();
    if (shown.size() > kLongestDialogMessage) {
        qsizetype cut = kLongestDialogMessage;
        if (shown.at(cut - 1).isHighSurrogate())
            --cut;
        shown = shown.left(cut) + QStringLiteral("…");
    }
    switch (kind) {
    case PageDialog::Alert: return QStringLiteral("Сообщение страницы: %1").arg(shown);
    case PageDialog::Confirm: return QStringLiteral("Вопрос страницы: %1 — в просмотре ответ «Отмена».").arg(shown);
    case PageDialog::Prompt: return QStringLiteral("Запрос страницы: %1 — в просмотре ответ «Отмена».").arg(shown);
    }
    return shown;
}

PreviewPage::PreviewPage(QWebEngineView *view) : QWebEnginePage(view)
{
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // The editor shows its own page when the preview cannot show the file.
    settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    // The preview's menu offers no saving and no source: nothing would
    // receive a download, and the source is the editor's own text.
    for (const WebAction unused : {SavePage, ViewSource, DownloadLinkToDisk, DownloadImageToDisk, DownloadMediaToDisk})
        action(unused)->setVisible(false);
    auto *guard = new PreviewGuard(this);
    setUrlRequestInterceptor(guard);
    if (!profile()->urlSchemeHandler(kFrameScheme))
        profile()->installUrlSchemeHandler(kFrameScheme, new FrameFiles(profile()));
    // The view's input goes to a child widget made when the first page loads.
    view->installEventFilter(this);
    for (QObject *child : view->children())
        child->installEventFilter(this);
}

bool PreviewPage::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded: static_cast<QChildEvent *>(event)->child()->installEventFilter(this); break;
    case QEvent::MouseButtonRelease: noteUserAction(); break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
            noteUserAction();
        break;
    }
    default: break;
    }
    return QWebEnginePage::eventFilter(watched, event);
}

bool PreviewPage::endProcess()
{
    const qint64 pid = renderProcessPid();
    if (pid <= 0 || pid == QCoreApplication::applicationPid())
        return false;
    return ::kill(pid_t(pid), SIGKILL) == 0;
}

void PreviewPage::noteUserAction()
{
    if (!m_sinceUserAction.isValid() || m_sinceUserAction.elapsed() > kUserActionLifetimeMs)
        m_userActions = 0;
    m_sinceUserAction.start();
    ++m_userActions;
}

bool PreviewPage::takeUserAction()
{
    if (m_userActions == 0 || m_sinceUserAction.elapsed() > kUserActionLifetimeMs) {
        m_userActions = 0;
        return false;
    }
    --m_userActions;
    return true;
}

bool PreviewPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (!isMainFrame)
        return true;
    // The editor's own navigations and reloads, and moves inside the page.
    if (type == NavigationTypeTyped || type == NavigationTypeReload)
        return !isWebAddress(url);
    if (url.adjusted(QUrl::RemoveFragment) == this->url().adjusted(QUrl::RemoveFragment))
        return true;
    // Scripts, forms and refreshes never take the preview anywhere; a link
    // the user clicked goes to the main window.
    if (type == NavigationTypeLinkClicked && takeUserAction())
        emit linkClicked(url);
    return false;
}

QStringList PreviewPage::chooseFiles(FileSelectionMode mode, const QStringList &, const QStringList &)
{
    if ((mode != FileSelectOpen && mode != FileSelectOpenMultiple) || !m_chooseFile)
        return {};
    const QString path = m_chooseFile();
    return path.isEmpty() ? QStringList() : QStringList{path};
}

QWebEnginePage *PreviewPage::createWindow(WebWindowType)
{
    return takeUserAction() ? new WindowCatcher(this) : nullptr;
}

// A box over the preview would take the keys the user types into the text,
// and come back with every reload; the status area says what was asked.
void PreviewPage::javaScriptAlert(const QUrl &, const QString &message)
{
    emit dialogNoted(pageDialogNote(PageDialog::Alert, message));
}

bool PreviewPage::javaScriptConfirm(const QUrl &, const QString &message)
{
    // The question a page with a leaving handler raises before each reload:
    // the editor shows the text anew, so the page is always left.
    if (message
        == QCoreApplication::translate(
            "QWebEnginePage", "Are you sure you want to leave this page? Changes that you made may not be saved."))
        return true;
    emit dialogNoted(pageDialogNote(PageDialog::Confirm, message));
    return false;
}

bool PreviewPage::javaScriptPrompt(const QUrl &, const QString &message, const QString &, QString *)
{
    emit dialogNoted(pageDialogNote(PageDialog::Prompt, message));
    return false;
}

} // namespace quillon
