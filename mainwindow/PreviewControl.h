#pragma once

#include "PreviewPulse.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <memory>

class QWebEngineLoadingInfo;

namespace quillon {

struct TextFormat;
class Form1;
class Host;
class PageCopy;
class PreviewFile;
class PreviewSync;

// The main window's live preview: the preview file, the refresh timer's ticks,
// the loading state of the view, reloads and navigations, the editor's own
// error pages and the links the user clicks in the preview.
class PreviewControl : public QObject {
    Q_OBJECT

public:
    PreviewControl(Form1 &form, Host &host);
    ~PreviewControl() override;

    // The window closes: nothing the page does or answers as it goes reaches
    // the window any more.
    void releasePage();

    // The preview file: chosen for a folder, written, deleted.
    void moveTo(const QString &folder, const QString &documentPath);
    QString write(const QString &text);
    void remove();
    void release();
    QString path();

    // A tick of the refresh timer: a pending change is written and shown.
    void update();
    // "ОБновить": writes whatever is pending and reloads, telling what failed.
    void refreshCommand();
    // Writes the file and points the view at it, whatever it showed.
    void showAfresh();
    // The same for a page just opened, its text at hand: a big one is written
    // on the writer thread and shown once written.
    void showOpened(const QString &text);
    void navigate();

    void setInterval(int milliseconds);
    void setTimerEnabled(bool enabled);

    // The source text changed; the caret moved; whether the preview follows the caret.
    void textChanged();
    void setFollowCaret(bool on);
    PreviewSync *sync() const { return m_sync; }

    void followLink(const QUrl &address);
    // A new window the user's click asked for: web and mail addresses only.
    void openWindow(const QUrl &address);

private:
    // What writing the preview file came to.
    struct Written {
        QString error;
        QUrl address;
        // The file went to another place, and why.
        bool moved = false;
        QString note;
    };
    // Encodes and writes the text; on the writer thread for a tick.
    Written writeFile(const QString &text, const TextFormat &documentFormat, const QString &folder);
    // The tick's copy of the page is made: it is written and shown.
    void copied(const QString &text);
    void takeWritten(const QString &text, const Written &written);
    // Writes on the writer thread; tickWritten() takes the result.
    void startWriting(const QString &text);
    void tickWritten(quint64 write);
    void reloadWhenWritten();
    // Waits for a write under way and takes what it came to; the reload it
    // waited for is left to the next tick.
    void finishWriting();
    void reload();
    void onLoadingChanged(const QWebEngineLoadingInfo &info);
    // Asks the page for a sign of life; ends its process when it hung.
    void checkPulse();
    // Ends the page's process, saying so; the page is then shown afresh.
    void restartPage(const QString &note);
    void loadStarted();
    void loadEnded();
    void showErrorPage(const QString &what, const QString &reason);

    Form1 &m_form;
    Host &m_host;
    std::unique_ptr<PreviewFile> m_file;
    // Joins source and preview: Alt+click, the outline under the caret, patches.
    PreviewSync *m_sync = nullptr;
    // A tick, and the page map, copy a big page out of the box in slices.
    PageCopy *m_copy = nullptr;
    bool m_tickWaits = false;
    bool m_mapWaits = false;
    bool m_loading = false;
    // A load that never ends (the engine hangs or its process died) must not
    // stop the preview for good: after this long the next tick may go on.
    QTimer m_loadLimit;
    bool m_timerEnabled = false;
    QElapsedTimer m_clock;
    PreviewPulse m_pulse;
    QTimer m_pulseCheck;
    bool m_silenceNoted = false;
    bool m_restarting = false;
    int m_interval = 500;
    // The file changed place, or the view shows the editor's error page: the
    // next refresh points the view at the file instead of reloading.
    bool m_navigateNext = false;
    // A tick writes the file off the user-interface thread: a big page takes
    // longer to encode and write than a frame.
    bool m_writing = false;
    bool m_reloadWhenWritten = false;
    quint64 m_writes = 0;
    // The text being written and, once the writer is done, what it came to.
    QString m_writingText;
    Written m_written;
    // Declared last, so that it waits for a write under way before the file goes.
    QThreadPool m_writer;
};

} // namespace quillon
