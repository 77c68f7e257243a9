/*
 * Builds and runs the editor's main window: the source box with its highlighter, the preview web
 * view, the tag list, the frame with the file's name and folder, the menus and the status bar. The
 * window keeps little logic of its own: page files go to DocumentFiles, the preview to
 * PreviewControl, markup and comforts to their own objects, and recovery copies to RecoveryKeeper,
 * all made in createControls and connected by signals. Every text change counts an edit, marks the
 * page unsaved and tells the preview and the recovery keeper. startUp must run after construction:
 * it loads the tag list and settings, lays the window out, starts a new page and then acts on the
 * command line. The window ends through endProgram or endAtSessionEnd; both finish in
 * closeWindows, which emits ended.
 */
#include "Form1.h"

#include "DocumentFiles.h"
#include "DocumentRules.h"
#include "Form1Comforts.h"
#include "Form2.h"
#include "Form3.h"
#include "Form4.h"
#include "Form5.h"
#include "HelpPages.h"
#include "HtmlHighlighter.h"
#include "MarkupPanel.h"
#include "Numbers.h"
#include "PageCopy.h"
#include "PlacedControl.h"
#include "PreviewControl.h"
#include "Recovery.h"
#include "RecoveryKeeper.h"
#include "Replace.h"
#include "SourceEdit.h"
#include "TextSearch.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTextBlock>
#include <QTimer>
#include <QWebEngineView>

namespace quillon {

namespace {

const QString kFollowCaretKey = QStringLiteral("followcaret");
const QString kFolderTip =
    QStringLiteral("Текущая папка, из которой ведется работа. Относительные ссылки работают относительно него.");

// Client area the window opens with, in twips.
constexpr int kClientWidth = 9975;
constexpr int kClientHeight = 7440;

} // namespace

Form1::Form1(Host &host, QWidget *parent)
    : QMainWindow(parent), helperFile(host.userDataFolder(), host.programFolder()), m_host(host)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Orlanto HTML редактор"));
    useDialogFace(this);
    createControls();
    // Hidden until a help command shows it; the menu may reach it before start-up ends.
    form2 = new Form2(m_host, this);
    // Made after createControls, because it takes the source box.
    m_comforts = new EditorComforts(*this, host, source());
    createMenu();
    // Text1's parent is the client widget from createControls; as the central widget, its height
    // is what applyLayout reads.
    setCentralWidget(Text1->parentWidget());
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    m_encoding = new QLabel(statusBar());
    m_encoding->setObjectName(QStringLiteral("EncodingLabel"));
    m_encoding->setToolTip(QStringLiteral("Кодировка, в которой страница будет сохранена."));
    statusBar()->addPermanentWidget(m_encoding);
    // The menu bar's and status bar's heights are added, so the area between them has the twip
    // size on its own.
    resize(twipsToPixels(kClientWidth),
           twipsToPixels(kClientHeight) + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    // The window is centred on the screen's available area.
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

Form1::~Form1()
{
    // The preview's page goes before the objects that listen to it, answering
    // what it was still asked: none of it may reach a window half gone.
    m_preview->releasePage();
    // The comforts stop hearing the web view before either of them is destroyed.
    disconnect(WebBrowser1, nullptr, m_comforts, nullptr);
}

void Form1::createControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));

    Text1 = new SourceEdit(client);
    Text1->setObjectName(QStringLiteral("Text1"));
    // No wrapping: each page line stays one line on screen.
    source()->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Owned by the document it colours; colours only, never a change of the text. A big
    // page comes into the box sooner when the colouring waits for it.
    auto *highlighter = new HtmlHighlighter(Text1->document(), Text1->palette());
    // The highlighter pauses while a big page is still filling in, and resumes when filling ends.
    connect(source(), &SourceEdit::fillingChanged, highlighter, &HtmlHighlighter::setPaused);
    // When the box gets a new document object, the highlighter moves to it and colours at once up
    // to the last line on screen, so the visible part never shows uncoloured.
    connect(source(), &SourceEdit::documentReplaced, highlighter, [this, highlighter] {
        highlighter->setDocument(Text1->document());
        highlighter->colourThrough(source()->lastShownBlock().blockNumber());
    });
    connect(source(), &SourceEdit::shownLinesChanged, highlighter, [this, highlighter] {
        // Only the lines on screen are reported, so colouring follows scrolling.
        highlighter->showLines(source()->firstShownBlock().blockNumber(), source()->lastShownBlock().blockNumber());
    });

    WebBrowser1 = new QWebEngineView(client);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));

    List1 = new QListWidget(client);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setSortingEnabled(false);
    List1->hide();
    List1->installEventFilter(this);
    connect(List1, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { UseHelper(item->text()); });
    connect(List1, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        // currentItemChanged also fires on clicks and on changes made by code; only a change made
        // during a key press inserts the tag. The flag is cleared first, so one key press inserts
        // once.
        if (m_listKeyPressed && item) {
            m_listKeyPressed = false;
            UseHelper(item->text());
            // Chosen from the keyboard: the list keeps the keys for the next choice.
            List1->setFocus();
        }
    });

    Frame1 = new QGroupBox(QStringLiteral("Файлы и ссылки"), client);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    // The frame's line runs through the middle of its caption, as the twip
    // positions inside it expect; drawn under the caption it would cross Label3.
    Frame1->setStyleSheet(
        QStringLiteral("QGroupBox#Frame1 { border: 1px solid palette(mid); border-radius: 2px; margin-top: 0.5em; }"
                       "QGroupBox#Frame1::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }"));

    Label1 = placeControl<QLabel>(Frame1, "Label1", QStringLiteral("Файл:"), 120, 240, 975, 255);
    Label4 = placeControl<QLabel>(Frame1, "Label4", QStringLiteral("Сохранен"), 3000, 240, 1455, 255);
    Label2 = placeControl<QLabel>(Frame1, "Label2", QStringLiteral("Папка:"), 120, 600, 975, 255);
    Label3 = placeControl<QLabel>(Frame1, "Label3", QStringLiteral("При нажатии на ссылку:"), 4680, 120, 2655, 255);
    Text2 = placeControl<QLineEdit>(Frame1, "Text2", QString(), 840, 240, 2055, 285);
    Text2->setToolTip(QStringLiteral("Имя файла, открытого в настоящий момент."));
    Text3 = placeControl<QLineEdit>(Frame1, "Text3", QString(), 840, 600, 3735, 285);
    Text3->setToolTip(kFolderTip);
    // A long folder is cut off in the box: its tooltip shows it whole.
    connect(Text3, &QLineEdit::textChanged, this, [this](const QString &folder) {
        // An empty folder shows only the fixed hint.
        Text3->setToolTip(folder.isEmpty() ? kFolderTip : kFolderTip + QLatin1Char('\n') + folder);
    });
    Option1 = placeControl<QRadioButton>(Frame1, "Option1", QStringLiteral("открыть ее для редактирования"), 4680, 360,
                                         2775, 255);
    Option1->setToolTip(
        QStringLiteral("Если щелкнуть по ссылке в окне просмотра, редактор перейдет на эту страницу, при этом "
                       "закрыв текущую."));
    Option2 =
        placeControl<QRadioButton>(Frame1, "Option2", QStringLiteral("ничего не предпринимать"), 4680, 600, 2775, 255);
    // Checked from the start, matching Trackers being 0.
    Option2->setChecked(true);
    // A style sheet stops the window's face from passing down into the frame.
    for (QWidget *control : Frame1->findChildren<QWidget *>())
        control->setFont(font());

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(500);

    connect(Text1, &QPlainTextEdit::textChanged, this, &Form1::onTextChanged);
    // Trackers follows the link option: 1 for opening linked pages, 0 for doing nothing.
    connect(Option1, &QRadioButton::clicked, this, [this] { Trackers = 1; });
    connect(Option2, &QRadioButton::clicked, this, [this] { Trackers = 0; });
    // Every 500 ms the saved indicator and the encoding label are refreshed.
    connect(Timer2, &QTimer::timeout, this, &Form1::showIndicator);
    connect(source(), &SourceEdit::fillingChanged, this, &Form1::noteFilling);

    // The first geometry, which applyLayout passes to ArrangeWindow and replaces with each result.
    m_geometry = initialGeometry();

    // The preview comes first: the markup panel takes its sync object, and DocumentFiles reaches
    // the preview through the window.
    m_preview = new PreviewControl(*this, m_host);
    m_markup = new MarkupPanel(*this, m_host, source(), *m_preview->sync());
    m_documents = new DocumentFiles(*this, m_host);
    // The copies kept as the user works take a big page out of the box in
    // slices; the one written at once (the session ends) takes it whole.
    m_recoveryCopy = new PageCopy(source(), this);
    connect(m_recoveryCopy, &PageCopy::copied, this, [this](const QString &boxText) {
        // The pending take is moved out before it is used, so a copy finishing with no request
        // pending does nothing.
        if (const RecoveryKeeper::Take take = std::exchange(m_recoveryTake, nullptr))
            take(recoveryRecord(source()->pageTextFrom(boxText)));
    });
    // RecoveryKeeper receives three callbacks: one that builds a record from the whole text at
    // once, one that stores the take and starts the sliced copy, and one that hands a chosen
    // record to DocumentFiles to restore.
    m_recovery = new RecoveryKeeper(
        m_host, [this] { return recoveryRecord(sourceText()); },
        [this](RecoveryKeeper::Take take) {
            m_recoveryTake = std::move(take);
            m_recoveryCopy->start();
        },
        [this](const RecoveryRecord &record) { m_documents->restore(record); }, this);
    connect(m_recovery, &RecoveryKeeper::failing, this, &Form1::note);
}

QAction *Form1::addCommand(QMenu *menu, const QString &caption, const QString &name, const QKeySequence &shortcut)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    return action;
}

void Form1::createMenu()
{
    // A menu with no parent goes on the menu bar; the menu and its action carry the same object
    // name.
    auto menu = [this](QMenu *parent, const QString &caption, const QString &name) {
        QMenu *m = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
        m->setObjectName(name);
        m->menuAction()->setObjectName(name);
        return m;
    };
    auto separator = [](QMenu *m, const QString &name) { m->addSeparator()->setObjectName(name); };

    QMenu *file = menu(nullptr, QStringLiteral("Файл"), QStringLiteral("файл"));
    connect(addCommand(file, QStringLiteral("Создать"), QStringLiteral("новый"), QKeySequence(Qt::CTRL | Qt::Key_N)),
            &QAction::triggered, this, &Form1::newDocument);
    separator(file, QStringLiteral("п8"));
    connect(
        addCommand(file, QStringLiteral("Открыть..."), QStringLiteral("открыть"), QKeySequence(Qt::CTRL | Qt::Key_O)),
        &QAction::triggered, this, &Form1::openDocument);
    connect(addCommand(file, QStringLiteral("Сохранить"), QStringLiteral("сохранить_текущий"),
                       QKeySequence(Qt::CTRL | Qt::Key_S)),
            &QAction::triggered, this, &Form1::saveCommand);
    connect(addCommand(file, QStringLiteral("Сохранить как..."), QStringLiteral("сохранить"),
                       QKeySequence(Qt::CTRL | Qt::Key_T)),
            &QAction::triggered, this, &Form1::saveDocumentAs);
    // Kept so the comforts can put their recent-page commands before this separator.
    QAction *beforeRecent = file->addSeparator();
    beforeRecent->setObjectName(QStringLiteral("п3"));
    connect(addCommand(file, QStringLiteral("Предпросмотр на полном экране"), QStringLiteral("пред"),
                       QKeySequence(Qt::Key_F12)),
            &QAction::triggered, this, [this] { openOutside(QUrl::fromLocalFile(previewPath())); });
    separator(file, QStringLiteral("п2"));
    connect(addCommand(file, QStringLiteral("Выход"), QStringLiteral("ВЫход")), &QAction::triggered, this,
            &Form1::exitCommand);

    QMenu *edit = menu(nullptr, QStringLiteral("Правка"), QStringLiteral("правка"));
    connect(addCommand(edit, QStringLiteral("Заменить"), QStringLiteral("Заменить")), &QAction::triggered, this,
            &Form1::replaceCommand);
    m_undoReplace = addCommand(edit, QStringLiteral("Отменить замену"), QStringLiteral("cancelrepl"));
    m_undoReplace->setEnabled(false);
    connect(m_undoReplace, &QAction::triggered, this, &Form1::undoReplaceCommand);

    QMenu *view = menu(nullptr, QStringLiteral("Вид"), QStringLiteral("првк"));
    QMenu *refresh = menu(view, QStringLiteral("Обновление страницы"), QStringLiteral("обн"));
    const QList<QPair<QString, QString>> intervals = {{QStringLiteral("0.5"), QStringLiteral("а05с")},
                                                      {QStringLiteral("1"), QStringLiteral("а1с")},
                                                      {QStringLiteral("2"), QStringLiteral("а2с")},
                                                      {QStringLiteral("5"), QStringLiteral("а5с")},
                                                      {QStringLiteral("Вручную"), QStringLiteral("вручную")}};
    // Matches intervals by index: "2" at index 2 sets 2000 ms, and "Вручную" sets 0.
    const int milliseconds[] = {500, 1000, 2000, 5000, 0};
    for (int i = 0; i < intervals.size(); ++i) {
        connect(addCommand(refresh, intervals[i].first, intervals[i].second), &QAction::triggered, this,
                [this, ms = milliseconds[i]] { setPreviewInterval(ms); });
    }
    connect(addCommand(view, QStringLiteral("ОБновить"), QStringLiteral("обновить"), QKeySequence(Qt::Key_F5)),
            &QAction::triggered, this, &Form1::refreshCommand);
    m_followCaret = addCommand(view, QStringLiteral("Следовать за курсором"), QStringLiteral("следовать"));
    m_followCaret->setCheckable(true);
    connect(m_followCaret, &QAction::toggled, this, [this](bool on) {
        m_preview->setFollowCaret(on);
        // Stored as "True" or "False", the exact strings startUp checks for.
        m_host.saveSetting(kFollowCaretKey, on ? QStringLiteral("True") : QStringLiteral("False"));
    });

    QMenu *tools = menu(nullptr, QStringLiteral("Утилиты"), QStringLiteral("утил"));
    connect(addCommand(tools, QStringLiteral("Таблица цветов"), QStringLiteral("цвета"), QKeySequence(Qt::Key_F2)),
            &QAction::triggered, this, [this] { showTool(form3, [this] { return new Form3(m_host, this); }); });
    connect(addCommand(tools, QStringLiteral("Вставка рисунка"), QStringLiteral("рисунок"), QKeySequence(Qt::Key_F3)),
            &QAction::triggered, this, [this] {
                showTool(form4, [this] {
                    // Form4 reads the folder box through this function each time it needs it, so
                    // it always sees the current folder.
                    return new Form4(
                        m_host, [this] { return Text3->text(); }, this);
                });
            });
    connect(addCommand(tools, QStringLiteral("Вставка таблицы"), QStringLiteral("таблица"), QKeySequence(Qt::Key_F4)),
            &QAction::triggered, this, [this] { showTool(form5, [this] { return new Form5(m_host, this); }); });
    QMenu *tags = menu(tools, QStringLiteral("Список тегов и атрибутов"), QStringLiteral("список"));
    connect(addCommand(tags, QStringLiteral("Показать\\скрыть"), QStringLiteral("Помошник"), QKeySequence(Qt::Key_F6)),
            &QAction::triggered, this, &Form1::toggleHelperCommand);
    connect(addCommand(tags, QStringLiteral("Пересортировать"), QStringLiteral("сортировка")), &QAction::triggered,
            this, &Form1::DrawHelper);
    connect(addCommand(tags, QStringLiteral("Изменить список"), QStringLiteral("список_изменить")), &QAction::triggered,
            this, &Form1::editHelperCommand);
    connect(addCommand(tags, QStringLiteral("Перезагрузить из файла"), QStringLiteral("список_заново")),
            &QAction::triggered, this, &Form1::reloadHelperCommand);
    // Comes after every menu it extends exists.
    m_comforts->addCommands(file, beforeRecent, edit, view, tags);
    m_markup->addCommands(view);

    QMenu *help = menu(nullptr, QStringLiteral("Справка"), QStringLiteral("Справка"));
    connect(addCommand(help, QStringLiteral("Вызов справки"), QStringLiteral("о"), QKeySequence(Qt::Key_F1)),
            &QAction::triggered, this, [this] { form2->openPage(kHelpCallPage); });
    connect(addCommand(help, QStringLiteral("Справка по HTML"), QStringLiteral("хтмл")), &QAction::triggered, this,
            [this] { form2->openPage(kHtmlHelpPage); });
}

SourceEdit *Form1::source() const
{
    // Text1 is always made as a SourceEdit in createControls, so this cast holds from then on.
    return static_cast<SourceEdit *>(Text1);
}

QString Form1::sourceText() const
{
    return source()->pageText();
}

void Form1::onTextChanged()
{
    // m_edits counts every change; finishSaving compares it to tell whether the user typed during
    // a write.
    ++m_edits;
    PreviewPending = true;
    m_preview->textChanged();
    // Any change made outside a replacement disables undoing the replacement, since undo would no
    // longer take back that replacement.
    if (!m_replacing)
        m_undoReplace->setEnabled(false);
    markUnsaved();
}

void Form1::markUnsaved()
{
    IsSaved = false;
    m_recovery->changed();
}

void Form1::markSaved()
{
    IsSaved = true;
    m_recovery->saved();
}

RecoveryRecord Form1::recoveryRecord(const QString &text) const
{
    // The record takes the given text with the window's format, name, folder, current folder and
    // the time it was made.
    return {text, documentFormat, Text2->text(), Text3->text(), CurrentFolder, QDateTime::currentDateTime()};
}

void Form1::keepRecovery()
{
    m_recovery->keep(!IsSaved);
}

QString Form1::recoveryFile() const
{
    return m_recovery->file();
}

void Form1::replaceCommand()
{
    // Both boxes are always shown; a cancelled box gives empty text, and replacementFor alone
    // decides whether anything is done.
    const QString find = m_host.inputBox(QStringLiteral("Исходное выражение?"), QStringLiteral("Замена"));
    const QString with = m_host.inputBox(QStringLiteral("Чем заменить?"), QStringLiteral("Замена"));
    const std::optional<Replacement> replacement = replacementFor(sourceText(), find, with);
    if (!replacement)
        return;
    // One edit block: one step of the source box's own undo, one text change.
    // Nothing found still counts as a change, as putting the text back did.
    m_replacing = true;
    // With no match the text is left untouched, but onTextChanged runs once as if it had changed.
    if (replacement->at.isEmpty())
        onTextChanged();
    else
        source()->replaceEach(replacement->at, int(replacement->length), replacement->with);
    m_replacing = false;
    // Undo is offered only when something was replaced and the replacement differs from what was
    // found.
    m_undoReplace->setEnabled(!replacement->at.isEmpty() && find != with);
}

void Form1::undoReplaceCommand()
{
    // Enabled only while the replacement is the last change: the document's
    // undo takes it back whole, and the caret stays by its text.
    Text1->document()->undo();
    m_undoReplace->setEnabled(false);
}

bool Form1::LoadHelper()
{
    // A failed load leaves the list as it was, with nothing redrawn.
    if (!helperFile.load(tagList))
        return false;
    DrawHelper();
    return true;
}

QString Form1::SaveHelper()
{
    return helperFile.save(tagList);
}

void Form1::DrawHelper()
{
    // The list is sorted before it is drawn, so the menu's resort command is this same method.
    tagList.sort();
    List1->clear();
    List1->addItems(tagList.texts());
}

void Form1::UseHelper(const QString &Sel)
{
    // tagList.use is told of the choice before the tag goes into the page the way pasted text
    // does.
    tagList.use(Sel);
    Text1->setFocus();
    source()->insertAsPasted(Sel);
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    // The list moves its selection while it handles the key press, between
    // the press and its release.
    if (watched == List1 && event->type() == QEvent::KeyPress) {
        // Enter inserts the current item and keeps focus in the list; Escape sends focus back to
        // the source box without inserting.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && List1->currentItem()) {
            UseHelper(List1->currentItem()->text());
            List1->setFocus();
            return true;
        }
        if (key == Qt::Key_Escape) {
            Text1->setFocus();
            return true;
        }
        // Any other key sets the flag, so the selection move the list makes for this press inserts
        // its tag; the release clears it.
        m_listKeyPressed = true;
    } else if (watched == List1 && event->type() == QEvent::KeyRelease)
        m_listKeyPressed = false;
    return QMainWindow::eventFilter(watched, event);
}

void Form1::toggleHelperCommand()
{
    HelperVisible = !HelperVisible;
    applyLayout();
}

void Form1::editHelperCommand()
{
    // The list is saved first so the outside editor opens its current state; it is opened even
    // when the save failed.
    const QString error = SaveHelper();
    if (!error.isEmpty())
        m_host.message(helperFile.saveFailureMessage(error), Buttons::Ok, Icon::Error);
    openOutside(QUrl::fromLocalFile(helperFile.path()));
}

void Form1::reloadHelperCommand()
{
    if (!LoadHelper())
        m_host.message(helperFile.loadFailureMessage(), Buttons::Ok, Icon::Error);
}

template<typename Window, typename Create>
void Form1::showTool(QPointer<Window> &window, Create create)
{
    // Each call shows the tool, makes it first if needed, and raises and activates it.
    if (!window)
        window = create();
    window->show();
    window->raise();
    window->activateWindow();
}

void Form1::note(const QString &text)
{
    statusBar()->showMessage(text);
    // A long note is cut off at the encoding's label: the tooltip shows it whole.
    statusBar()->setToolTip(text);
}

void Form1::withdrawNote(const QString &text)
{
    // Another note given meanwhile stays.
    if (statusBar()->currentMessage() == text) {
        // Only cleared when the note shown is still the one being withdrawn.
        statusBar()->clearMessage();
        statusBar()->setToolTip(QString());
    }
}

void Form1::noteFilling(bool filling)
{
    // The same text is used to show and to withdraw, so withdrawNote can recognise it.
    const QString coming = QStringLiteral("Страница большая: показано её начало, остальной текст подгружается…");
    if (filling)
        note(coming);
    else
        withdrawNote(coming);
}

void Form1::showIndicator()
{
    // Refreshed by Timer2, not on each change.
    Label4->setText(IsSaved ? QStringLiteral("Сохранено") : QStringLiteral("Изменено"));
    showEncoding();
}

void Form1::showEncoding()
{
    // A declaration stands near the start: the head is enough, however big the page.
    constexpr int kHead = 4096;
    QTextCursor head(Text1->document());
    // Takes at most the first 4096 characters, clamped to the page's end: a page of 100 characters
    // gives position 100, since characterCount is 101.
    head.setPosition(qMin(kHead, Text1->document()->characterCount() - 1), QTextCursor::KeepAnchor);
    m_encoding->setText(QStringLiteral("Кодировка: ")
                        + encodingCaption(formatToWrite(head.selectedText(), documentFormat)));
}

void Form1::AddStr(const QString &line)
{
    // Appends at the document's end whatever the caret's place, each line followed by a newline.
    QTextCursor cursor(Text1->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(line + QLatin1Char('\n'));
}

void Form1::clrtmp()
{
    m_preview->remove();
}

PreviewSync *Form1::previewSync() const
{
    return m_preview->sync();
}

QString Form1::previewPath() const
{
    return m_preview->path();
}

QString Form1::WritePreviewFile()
{
    return m_preview->write(sourceText());
}

void Form1::UpdatePreview()
{
    m_preview->update();
}

void Form1::refreshCommand()
{
    m_preview->refreshCommand();
}

void Form1::setPreviewInterval(int milliseconds)
{
    m_preview->setInterval(milliseconds);
}

void Form1::followLink(const QUrl &address)
{
    m_preview->followLink(address);
}

void Form1::openLinkedPage(const QString &path, const QString &address)
{
    m_documents->openLinkedPage(path, address);
}

void Form1::openOutside(const QUrl &address)
{
    // Local file URLs go out as plain paths, any other address as its whole string.
    const QString target = address.isLocalFile() ? address.toLocalFile() : address.toString();
    if (!m_host.launch(kDesktopOpener, {target}))
        m_host.message(launchFailure(kDesktopOpener, target), Buttons::Ok, Icon::Error);
}

void Form1::applyLayout()
{
    // The window's width and the client area's height are turned into twips and the frame
    // allowances added, the form ArrangeWindow works in.
    const int W = width() * kTwipsPerPixel + kFrameWidthTwips;
    const int H = centralWidget()->height() * kTwipsPerPixel + kFrameHeightTwips;
    m_geometry = ArrangeWindow(W, H, HelperVisible, m_geometry);
    // The source box's rectangle is cut first by the markup list and then by the find bar, and the
    // box gets what is left.
    Text1->setGeometry(twipsRect(m_comforts->placeFindBar(m_markup->placeList(m_geometry.text1))));
    List1->setGeometry(twipsRect(m_geometry.list1));
    WebBrowser1->setGeometry(twipsRect(m_geometry.webBrowser1));
    Frame1->setGeometry(twipsRect(m_geometry.frame1));
    // Visibility follows ArrangeWindow's result, not HelperVisible directly.
    List1->setVisible(m_geometry.list1Visible);
}

void Form1::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    applyLayout();
}

bool Form1::startUp()
{
    // The version shown is "1." followed by the host's revision: revision 7 shows "1.7".
    form2->Label5->setText(QStringLiteral("Текущая версия: 1.") + numberText(m_host.revision()));
    // No box at start-up: the window is not even shown yet.
    if (!LoadHelper())
        note(helperFile.loadFailureNote());

    // Only the exact strings "True" and "False" change HelperVisible; anything else, or an absent
    // key, keeps the current value.
    const QString helper = m_host.setting(QStringLiteral("helper"));
    if (helper == QLatin1String("True"))
        HelperVisible = true;
    else if (helper == QLatin1String("False"))
        HelperVisible = false;
    m_comforts->restoreSettings();
    m_markup->restoreSettings();
    m_followCaret->setChecked(m_host.setting(kFollowCaretKey) == QLatin1String("True"));
    // Laid out after the settings that change the layout have been read.
    applyLayout();

    // The page counts as saved first, so newDocument's save question asks nothing.
    markSaved();
    newDocument();
    PreviewPending = true;
    // The folder the editor started in fills the folder box and becomes the preview's home.
    const QString startFolder = m_host.workingDirectory();
    Text3->setText(startFolder);
    m_documents->setCurrentFolder(startFolder);
    m_preview->showAfresh();
    m_preview->setTimerEnabled(true);
    Timer2->start();

    const StartArgument start = startArgument(m_host.commandLine(), m_recovery->folder());
    const QString &path = start.path;
    switch (start.request) {
    case StartRequest::Nothing: m_recovery->offer(QString()); return true;
    case StartRequest::OfferRecovery: m_recovery->offer(path); return true;
    // The argument goes to the desktop opener and the window ends at once: m_ended lets closeEvent
    // accept without a question, and false tells the caller not to go on.
    case StartRequest::HandToDesktop:
        openOutside(QUrl::fromLocalFile(path));
        m_ended = true;
        return false;
    case StartRequest::OpenPage: break;
    }
    // A relative path is taken from the folder the editor started in.
    if (m_documents->openPage(QFileInfo(QDir(startFolder), path).absoluteFilePath()))
        markSaved();
    // The recovery offer is made with no path after opening a page too.
    m_recovery->offer(QString());
    return true;
}

bool Form1::opener(QString files)
{
    return m_documents->opener(files);
}

bool Form1::newDocument()
{
    return m_documents->newDocument();
}

bool Form1::openDocument()
{
    return m_documents->openDocument();
}

bool Form1::openRecentPage(const QString &path)
{
    return m_documents->openRecentPage(path);
}

bool Form1::saveDocument()
{
    return m_documents->saveDocument();
}

bool Form1::saveDocumentAs()
{
    return m_documents->saveDocumentAs();
}

void Form1::saveCommand()
{
    m_documents->saveCommand();
}

void Form1::storeWindowSettings()
{
    const QRect outer = frameGeometry();
    // Sizes are stored in twips and computed in 64 bits; the height is the client area's, as
    // startUp's layout expects.
    m_host.saveSetting(QStringLiteral("formwidth"), numberText(qint64(width()) * kTwipsPerPixel + kFrameWidthTwips));
    m_host.saveSetting(QStringLiteral("formheight"),
                       numberText(qint64(centralWidget()->height()) * kTwipsPerPixel + kFrameHeightTwips));
    m_host.saveSetting(QStringLiteral("formtop"), numberText(qint64(outer.top()) * kTwipsPerPixel));
    m_host.saveSetting(QStringLiteral("formleft"), numberText(qint64(outer.left()) * kTwipsPerPixel));
    m_host.saveSetting(QStringLiteral("helper"), HelperVisible ? QStringLiteral("True") : QStringLiteral("False"));
}

void Form1::exitCommand()
{
    // The window settings are stored before the question, so they are kept even when the exit is
    // cancelled.
    storeWindowSettings();
    if (!m_documents->saveQuestion(QStringLiteral("Выход"), Buttons::YesNoCancel))
        return;
    endProgram();
}

void Form1::closeEvent(QCloseEvent *event)
{
    // A window already ended closes without the save question.
    if (m_ended) {
        event->accept();
        return;
    }
    storeWindowSettings();
    // Ending after a cancelled or failed save would lose the work: the window stays.
    if (!m_documents->saveQuestion(QStringLiteral("Выход"), Buttons::YesNo)) {
        // Ignoring the event keeps the window open.
        event->ignore();
        return;
    }
    event->accept();
    endProgram();
}

void Form1::endProgram()
{
    // The preview is released and recovery ended before the tag list is saved and the windows
    // close.
    m_preview->release();
    m_recovery->end();
    if (const QString error = SaveHelper(); !error.isEmpty())
        m_host.message(helperFile.saveFailureMessage(error), Buttons::Ok, Icon::Error);
    closeWindows();
}

void Form1::endAtSessionEnd()
{
    // Runs at most once; after the window has ended it does nothing.
    if (m_ended)
        return;
    // A failed save leaves the page unsaved, and so kept for recovery.
    m_documents->finishSaving(DocumentFiles::Failure::Untold);
    // An unsaved page is written to recovery at once, since no box may ask about it now.
    if (!IsSaved)
        m_recovery->keepNow();
    clrtmp();
    closeWindows();
}

void Form1::closeWindows()
{
    // Set first, so the close that hide may bring on is accepted without a question and late disk
    // reports are dropped.
    m_ended = true;
    m_preview->setTimerEnabled(false);
    Timer2->stop();
    form2->hide();
    // Tool windows never opened are null pointers and are skipped.
    for (QWidget *tool : std::initializer_list<QWidget *>{form3, form4, form5}) {
        if (tool)
            tool->close();
    }
    hide();
    // ended is emitted last, after every window is closed or hidden.
    emit ended();
}

} // namespace quillon
