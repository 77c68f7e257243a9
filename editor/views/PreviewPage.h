#pragma once

#include <QElapsedTimer>
#include <QSet>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>

#include <functional>

class QWebEngineView;

namespace quillon {

// The scheme under which frames of local pages are shown. Its host names an
// origin and is ignored when the file is served: each frame's document comes
// under a host of its own, so that no script of the page or of another frame
// reads it.
inline const QByteArray kFrameScheme = QByteArrayLiteral("quillon-frame");

enum class RequestVerdict {
    Allow,
    Block,
    AsFrame
};

// What the preview does with a request for address made for a resource of the
// given type. Local files load as pictures, style sheets, scripts, fonts and
// media; as frames they are shown under the frame scheme; scripts never read
// them (fetch, XMLHttpRequest, beacons and the like are blocked). Other
// addresses load as usual.
RequestVerdict requestVerdict(QWebEngineUrlRequestInfo::ResourceType type, const QUrl &address);

// Hosts of the frame scheme handed out for frames: each one lets a single
// request through, the one it was made for.
class FrameOrigins {
public:
    QString newHost();
    // True once for a host made by newHost().
    bool admit(const QString &host);

private:
    QSet<QString> m_waiting;
};

// Applies requestVerdict to every request of the preview.
class PreviewGuard : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT

public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    FrameOrigins m_frames;
};

// Serves a local file shown as a frame; folders are never listed.
class FrameFiles : public QWebEngineUrlSchemeHandler {
    Q_OBJECT

public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob *job) override;
};

enum class PageDialog {
    Alert,
    Confirm,
    Prompt
};

// What the status area says when a page's script asks for a dialog: the
// preview shows none and answers as if the user had cancelled it. Long
// messages are cut, and their line ends become blanks.
QString pageDialogNote(PageDialog kind, const QString &message);

// The preview's page: it tells the main window about link clicks instead of
// deciding them itself, never lets the preview browse away by itself, and
// hands on nothing the user did not ask for with a click or a key.
class PreviewPage : public QWebEnginePage {
    Q_OBJECT

public:
    explicit PreviewPage(QWebEngineView *view);

    // A click or a key press in the view: the next link or new window it
    // causes, within a moment, counts as the user's own.
    void noteUserAction();
    // Ends the page's process, when it is one of its own, so that the engine
    // starts a new one; false when there is none to end.
    bool endProcess();
    // Asks the user for the file a page's file field takes (the engine lets a
    // page ask only on the user's click); empty when none was chosen.
    using FileChooser = std::function<QString()>;
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

signals:
    // A link clicked by the user in the main frame, to another document. The
    // preview has not moved; the main window decides.
    void linkClicked(const QUrl &address);
    // The user's click asked for a new window at this address.
    void windowRequested(const QUrl &address);
    // A script asked for a dialog; this is what the status area says of it.
    void dialogNoted(const QString &note);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl &origin, const QString &message) override;
    bool javaScriptConfirm(const QUrl &origin, const QString &message) override;
    bool javaScriptPrompt(const QUrl &origin, const QString &message, const QString &defaultValue,
                          QString *result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // One file through the main window's chooser; never a folder, which would
    // hand the page every file in it, nor a place to write to.
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                            const QStringList &acceptedMimeTypes) override;

private:
    // True once per user action, while they are recent.
    bool takeUserAction();

    QElapsedTimer m_sinceUserAction;
    // Clicks and keys not yet used by a link or a window: two quick clicks
    // may both arrive before the first one's link does.
    int m_userActions = 0;
    FileChooser m_chooseFile;
};

} // namespace quillon
