#pragma once

#include "Layout.h"
#include "PageDisk.h"
#include "TextFile.h"
#include "Host.h"
#include "HelperFile.h"
#include "TagList.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QTimer;
class QWebEngineLoadingInfo;
class QWebEngineView;

namespace quillon {

class Form2;
class Form3;
class Form4;
class Form5;
class EditorComforts;
class PreviewFile;
class PreviewSync;
class RecoveryStore;
struct RecoveryRecord;

// The main editor window: the source box, the live preview, the tag list and
// the side panel with the current file and folder.
class Form1 : public QMainWindow {
    Q_OBJECT

public:
    explicit Form1(Host &host, QWidget *parent = nullptr);
    ~Form1() override;

    // Runs the start-up sequence. False when the program is to end at once
    // without showing its window (a command-line file handed to another program).
    bool startUp();

    // Editor state.
    QString CurrentFolder;
    bool PreviewPending = false;
    bool IsSaved = false;
    QString LinkUrl;
    bool HelperVisible = false;
    qint16 Trackers = 0;
    // How the current page is stored on disk; saving and the preview write it so.
    TextFormat documentFormat;
    TagList tagList;
    HelperFile helperFile;

    // Controls.
    QPlainTextEdit *Text1 = nullptr;
    QWebEngineView *WebBrowser1 = nullptr;
    QListWidget *List1 = nullptr;
    QGroupBox *Frame1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *Text2 = nullptr;
    QLineEdit *Text3 = nullptr;
    QRadioButton *Option1 = nullptr;
    QRadioButton *Option2 = nullptr;
    QTimer *Timer1 = nullptr;
    QTimer *Timer2 = nullptr;
    Form2 *form2 = nullptr;
    QPointer<Form3> form3;
    QPointer<Form4> form4;
    QPointer<Form5> form5;

    // The document's text with "\n" between lines, every character kept.
    QString sourceText() const;

    // Window procedures.
    void AddStr(const QString &line);
    bool opener(QString files);
    void clrtmp();
    QString WritePreviewFile();
    // The preview file actually written: "tmp.htm" beside the page, or
    // another name or place when that one is not the editor's to write.
    QString previewPath() const;
    void UpdatePreview();
    void applyLayout();
    void refreshCommand();
    void setPreviewInterval(int milliseconds);
    void followLink(const QUrl &address);
    void replaceCommand();
    bool LoadHelper();
    QString SaveHelper();
    void DrawHelper();
    void UseHelper(const QString &Sel);
    void toggleHelperCommand();
    void editHelperCommand();
    void reloadHelperCommand();
    void undoReplaceCommand();

    // Menu commands. The document commands answer whether they did their work.
    bool newDocument();
    bool openDocument();
    // Opens a page from the recent pages, asking the save question first.
    bool openRecentPage(const QString &path);
    bool saveDocument();
    bool saveDocumentAs();
    void exitCommand();

    bool hasEnded() const { return m_ended; }
    // This editor's recovery file, written while the page has unsaved changes.
    QString recoveryFile() const;
    // Writes the recovery file now (it is otherwise written after a pause in typing).
    void keepRecovery();
    // Shows a note that needs no answer in the status area under the window.
    void note(const QString &text);
    // Find bar, go to line, zoom, recent pages, closing tags.
    EditorComforts *comforts() const { return m_comforts; }
    PreviewSync *previewSync() const { return m_sync; }

    // The session ends (the desktop or a terminal asked the program to end):
    // keeps the unsaved page for recovery at once, removes the preview file and ends.
    void endAtSessionEnd();

signals:
    // The program is to end now: every window has been closed.
    void ended();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void createControls();
    void createMenu();
    QAction *addCommand(QMenu *menu, const QString &caption, const QString &name,
                        const QKeySequence &shortcut = QKeySequence());
    void onTextChanged();
    void showIndicator();
    // The encoding the page would be saved in, shown in the status area.
    void showEncoding();
    // The page has unsaved changes, whether its text changed or its file went away.
    void markUnsaved();
    // Another program changed or deleted the page's file.
    void onPageChangedOnDisk(PageDisk::Change change);
    void reloadPage();
    // Before a save over the page's own file: asks when another program changed it.
    bool mayOverwrite(const QString &path);

    // Asks whether to save unsaved changes. False when the calling command must
    // stop: Cancel, or Yes followed by a save that was cancelled or failed.
    bool saveQuestion(const QString &title, Buttons buttons);
    bool writeDocument(const QString &path);
    void storeWindowSettings();
    // The common end of both shut-down paths, after the save question.
    void endProgram();
    void closeWindows();
    void navigatePreview();
    void onPreviewLoading(const QWebEngineLoadingInfo &info);
    void showErrorPage(const QString &what, const QString &reason);
    // A new window the user's click asked for: web and mail addresses only.
    void openWindowOutside(const QUrl &address);
    QString writePreview(const QString &text);
    // The document counts as saved; nothing is left to recover.
    void markSaved();
    RecoveryRecord recoveryRecord() const;
    // Offers back the pages of editors that ended without saving them (or only
    // the one named), restoring the first the user accepts into this window.
    void offerRecovery(const QString &requested);
    void restore(const RecoveryRecord &record);
    void replaceWholeText(const QString &text);
    // Shows a tool window, creating it first when it was closed (or never opened).
    template<typename Window, typename Create>
    void showTool(QPointer<Window> &window, Create create);
    void refreshPreview();
    // Writes the preview file and points the view at it, whatever it showed.
    void showPreviewAfresh();
    void setPreviewTimerEnabled(bool enabled);
    // Hands an address to the user's own program (browser, mail).
    void openOutside(const QUrl &address);
    void setCurrentFolder(const QString &workingDirectory);
    // Makes a page's folder the working directory and the preview's home.
    void moveToFolder(const QString &folder);
    // Replaces the document by the page at path, the way a chosen file is opened.
    bool openPage(const QString &path);
    // Opens a page the user chose; it then counts as saved.
    bool openChosenPage(const QString &path);

    Host &m_host;
    EditorComforts *m_comforts = nullptr;
    // Joins source and preview: Alt+click, the outline under the caret, patches.
    PreviewSync *m_sync = nullptr;
    QAction *m_followCaret = nullptr;
    WindowGeometry m_geometry;
    bool m_ended = false;
    QAction *m_undoReplace = nullptr;
    QString m_textBeforeReplace;
    bool m_replacing = false;
    std::unique_ptr<RecoveryStore> m_recovery;
    PageDisk *m_disk = nullptr;
    QLabel *m_encoding = nullptr;
    bool m_askingAboutDisk = false;
    QTimer *m_recoveryPause = nullptr;
    QTimer *m_recoveryDeadline = nullptr;
    // Set while a key moves the selection of the tag list: that counts as a choice.
    bool m_listKeyPressed = false;
    bool m_previewLoading = false;
    bool m_previewTimerEnabled = false;
    int m_previewInterval = 500;
    std::unique_ptr<PreviewFile> m_preview;
    // The preview file changed place: the view is pointed at it, not reloaded.
    bool m_previewMoved = false;
    bool m_showingErrorPage = false;
};

// Number text as the settings hold it: a blank before a number that is not negative.
QString numberText(qint64 value);

} // namespace quillon
