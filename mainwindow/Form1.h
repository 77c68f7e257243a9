#pragma once

#include "HelperFile.h"
#include "Host.h"
#include "Layout.h"
#include "TagList.h"
#include "TextFile.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QTimer;
class QWebEngineView;

namespace quillon {

class Form2;
class Form3;
class Form4;
class Form5;
class DocumentFiles;
class EditorComforts;
class MarkupPanel;
class PageCopy;
class PreviewControl;
class PreviewSync;
class SourceEdit;
class RecoveryKeeper;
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
    // Ctrl+S: the page is written while the user goes on typing.
    void saveCommand();
    void exitCommand();

    bool hasEnded() const { return m_ended; }
    // The preview file actually written: "tmp.htm" beside the page, or
    // another name or place when that one is not the editor's to write.
    QString previewPath() const;
    // This editor's recovery file, written while the page has unsaved changes.
    QString recoveryFile() const;
    // Writes the recovery file now (it is otherwise written after a pause in typing).
    void keepRecovery();
    // Shows a note that needs no answer in the status area under the window.
    void note(const QString &text);
    // Takes the note away when it is still the one shown.
    void withdrawNote(const QString &text);
    // Hands an address to the user's own program (browser, mail, text editor).
    void openOutside(const QUrl &address);
    // Find bar, go to line, zoom, recent pages, closing tags.
    EditorComforts *comforts() const { return m_comforts; }
    // The markup check: its list, underlines and runs.
    MarkupPanel *markup() const { return m_markup; }
    PreviewSync *previewSync() const;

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
    // The parts of the window: they work on its controls and state.
    friend class DocumentFiles;
    friend class PreviewControl;

    void createControls();
    void createMenu();
    QAction *addCommand(QMenu *menu, const QString &caption, const QString &name,
                        const QKeySequence &shortcut = QKeySequence());
    void onTextChanged();
    // How many edits the text has had: a save knows whether typing came in
    // while it wrote the page.
    quint64 edits() const { return m_edits; }
    // A big page shows its first screens before the rest: the status area says
    // why the page seems to end there, until the rest is in.
    void noteFilling(bool filling);
    void showIndicator();
    // The encoding the page would be saved in, shown in the status area.
    void showEncoding();
    // The page has unsaved changes, whether its text changed or its file went away.
    void markUnsaved();
    // The document counts as saved; nothing is left to recover.
    void markSaved();
    // The page's recovery record, with the page's text given.
    RecoveryRecord recoveryRecord(const QString &text) const;
    void openLinkedPage(const QString &path, const QString &address);
    PreviewControl &preview() { return *m_preview; }
    // The source box as what it is: Text1 is made one.
    SourceEdit *source() const;
    void storeWindowSettings();
    // The common end of both shut-down paths, after the save question.
    void endProgram();
    void closeWindows();
    // Shows a tool window, creating it first when it was closed (or never opened).
    template<typename Window, typename Create>
    void showTool(QPointer<Window> &window, Create create);

    Host &m_host;
    EditorComforts *m_comforts = nullptr;
    MarkupPanel *m_markup = nullptr;
    PreviewControl *m_preview = nullptr;
    DocumentFiles *m_documents = nullptr;
    RecoveryKeeper *m_recovery = nullptr;
    // The page copied for the recovery copy, and who waits for it.
    PageCopy *m_recoveryCopy = nullptr;
    std::function<void(const RecoveryRecord &)> m_recoveryTake;
    QAction *m_followCaret = nullptr;
    WindowGeometry m_geometry;
    bool m_ended = false;
    quint64 m_edits = 0;
    QAction *m_undoReplace = nullptr;
    bool m_replacing = false;
    QLabel *m_encoding = nullptr;
    // Set while a key moves the selection of the tag list: that counts as a choice.
    bool m_listKeyPressed = false;
};

} // namespace quillon
