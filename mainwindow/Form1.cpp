#include "Form1.h"

#include "Form1Comforts.h"
#include "SourceEdit.h"
#include "PreviewPage.h"
#include "HtmlHighlighter.h"
#include "Links.h"
#include "Paths.h"
#include "PreviewFile.h"
#include "Recovery.h"
#include "Replace.h"
#include "Form2.h"
#include "Form3.h"
#include "Form4.h"
#include "Form5.h"
#include "PlacedControl.h"

#include <QAction>
#include <QCoreApplication>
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
#include <QWebEngineLoadingInfo>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace quillon {

namespace {

const QString kSaveQuestion = QStringLiteral("Текущий файл не был сохранен. Сохранить изменения?");
const QString kExitTitle = QStringLiteral("Выход");
const QString kOpenTitle = QStringLiteral("Открытие нового файла");
const QString kFolderTip =
    QStringLiteral("Текущая папка, из которой ведется работа. Относительные ссылки работают относительно него.");

// A page is held several times over while it is read, shown and previewed;
// beyond this size that would no longer fit sensibly in memory.
constexpr qint64 kLargestPage = 64 * 1024 * 1024;

// Client area the window opens with, in twips.
constexpr int kClientWidth = 9975;
constexpr int kClientHeight = 7440;

QList<FileFilter> pageFilters()
{
    return {{QStringLiteral("Страницы HTML"), {QStringLiteral("*.htm"), QStringLiteral("*.html")}},
            {QStringLiteral("Все файлы"), {QStringLiteral("*")}}};
}

const QStringList &newPageTemplate()
{
    static const QStringList lines = {
        QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">"),
        QStringLiteral("<html>"),
        QStringLiteral("<head><title>"),
        QString(),
        QStringLiteral("</title></head>"),
        QStringLiteral("<body>"),
        QString(),
        QString(),
        QStringLiteral("</body>"),
        QStringLiteral("</html>"),
    };
    return lines;
}

bool isPagePath(const QString &path)
{
    return path.endsWith(QStringLiteral("htm"), Qt::CaseInsensitive)
           || path.endsWith(QStringLiteral("html"), Qt::CaseInsensitive);
}

} // namespace

QString numberText(qint64 value)
{
    return value < 0 ? QString::number(value) : QLatin1Char(' ') + QString::number(value);
}

Form1::Form1(Host &host, QWidget *parent)
    : QMainWindow(parent), helperFile(host.userDataFolder(), host.programFolder()), m_host(host)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Orlanto HTML редактор"));
    createControls();
    m_comforts = new EditorComforts(*this, host, static_cast<SourceEdit *>(Text1));
    createMenu();
    setCentralWidget(Text1->parentWidget());
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    m_encoding = new QLabel(statusBar());
    m_encoding->setObjectName(QStringLiteral("EncodingLabel"));
    m_encoding->setToolTip(QStringLiteral("Кодировка, в которой страница будет сохранена."));
    statusBar()->addPermanentWidget(m_encoding);
    resize(twipsToPixels(kClientWidth), twipsToPixels(kClientHeight) + menuBar()->sizeHint().height()
                                            + statusBar()->sizeHint().height());
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

Form1::~Form1() = default;

void Form1::createControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));

    Text1 = new SourceEdit(client);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Owned by the document; colours only, never a change of the text.
    new HtmlHighlighter(Text1->document(), Text1->palette());

    WebBrowser1 = new QWebEngineView(client);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    auto *page = new PreviewPage(WebBrowser1);
    WebBrowser1->setPage(page);
    connect(page, &PreviewPage::linkClicked, this, &Form1::followLink, Qt::QueuedConnection);
    connect(page, &PreviewPage::windowRequested, this, &Form1::openWindowOutside, Qt::QueuedConnection);
    connect(page, &QWebEnginePage::loadStarted, this, [this] { m_previewLoading = true; });
    connect(page, &QWebEnginePage::loadFinished, this, [this] { m_previewLoading = false; });
    connect(page, &QWebEnginePage::loadingChanged, this, &Form1::onPreviewLoading);

    List1 = new QListWidget(client);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setSortingEnabled(false);
    List1->hide();
    List1->installEventFilter(this);
    connect(List1, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { UseHelper(item->text()); });
    connect(List1, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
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
    Frame1->setStyleSheet(QStringLiteral(
        "QGroupBox#Frame1 { border: 1px solid palette(mid); border-radius: 2px; margin-top: 0.5em; }"
        "QGroupBox#Frame1::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }"));

    Label1 = placeControl<QLabel>(Frame1, "Label1", QStringLiteral("Файл:"), 120, 240, 975, 255);
    Label4 = placeControl<QLabel>(Frame1, "Label4", QStringLiteral("Сохранен"), 3000, 240, 1455, 255);
    Label2 = placeControl<QLabel>(Frame1, "Label2", QStringLiteral("Папка:"), 120, 600, 975, 255);
    Label3 = placeControl<QLabel>(Frame1, "Label3", QStringLiteral("При нажатии на ссылку:"),
                                  4680, 120, 2655, 255);
    Text2 = placeControl<QLineEdit>(Frame1, "Text2", QString(), 840, 240, 2055, 285);
    Text2->setToolTip(QStringLiteral("Имя файла, открытого в настоящий момент."));
    Text3 = placeControl<QLineEdit>(Frame1, "Text3", QString(), 840, 600, 3735, 285);
    Text3->setToolTip(kFolderTip);
    // A long folder is cut off in the box: its tooltip shows it whole.
    connect(Text3, &QLineEdit::textChanged, this, [this](const QString &folder) {
        Text3->setToolTip(folder.isEmpty() ? kFolderTip : kFolderTip + QLatin1Char('\n') + folder);
    });
    Option1 = placeControl<QRadioButton>(Frame1, "Option1", QStringLiteral("открыть ее для редактирования"),
                                         4680, 360, 2775, 255);
    Option1->setToolTip(QStringLiteral(
        "Если щелкнуть по ссылке в окне просмотра, редактор перейдет на эту страницу, при этом "
        "закрыв текущую."));
    Option2 = placeControl<QRadioButton>(Frame1, "Option2", QStringLiteral("ничего не предпринимать"),
                                         4680, 600, 2775, 255);
    Option2->setChecked(true);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(500);

    connect(Text1, &QPlainTextEdit::textChanged, this, &Form1::onTextChanged);
    connect(Option1, &QRadioButton::clicked, this, [this] { Trackers = 1; });
    connect(Option2, &QRadioButton::clicked, this, [this] { Trackers = 0; });
    connect(Timer1, &QTimer::timeout, this, &Form1::UpdatePreview);
    connect(Timer2, &QTimer::timeout, this, &Form1::showIndicator);

    m_geometry = initialGeometry();

    m_recovery = std::make_unique<RecoveryStore>(m_host.userDataFolder() + QStringLiteral("/recovery"));
    m_preview = std::make_unique<PreviewFile>(m_host.userDataFolder() + QStringLiteral("/previews"),
                                              m_host.cacheFolder());
    // Kept a few seconds after typing pauses, and at least every 15 s while it goes on.
    m_recoveryPause = new QTimer(this);
    m_recoveryPause->setSingleShot(true);
    m_recoveryPause->setInterval(2000);
    m_recoveryDeadline = new QTimer(this);
    m_recoveryDeadline->setSingleShot(true);
    m_recoveryDeadline->setInterval(15000);
    connect(m_recoveryPause, &QTimer::timeout, this, &Form1::keepRecovery);
    connect(m_recoveryDeadline, &QTimer::timeout, this, &Form1::keepRecovery);
    connect(m_recovery.get(), &RecoveryStore::failed, this, [this](const QString &reason) {
        note(QStringLiteral("Копия для восстановления не сохраняется в папке «%1»: %2. Сохраните страницу, "
                            "чтобы не потерять изменения.")
                 .arg(m_recovery->folder(), reason));
    });

    m_disk = new PageDisk(this);
    connect(m_disk, &PageDisk::changedOnDisk, this, &Form1::onPageChangedOnDisk);
}

QAction *Form1::addCommand(QMenu *menu, const QString &caption, const QString &name,
                           const QKeySequence &shortcut)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    return action;
}

void Form1::createMenu()
{
    auto menu = [this](QMenu *parent, const QString &caption, const QString &name) {
        QMenu *m = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
        m->setObjectName(name);
        m->menuAction()->setObjectName(name);
        return m;
    };
    auto separator = [](QMenu *m, const QString &name) { m->addSeparator()->setObjectName(name); };

    QMenu *file = menu(nullptr, QStringLiteral("Файл"), QStringLiteral("файл"));
    connect(addCommand(file, QStringLiteral("Создать"), QStringLiteral("новый"),
                       QKeySequence(Qt::CTRL | Qt::Key_N)),
            &QAction::triggered, this, &Form1::newDocument);
    separator(file, QStringLiteral("п8"));
    connect(addCommand(file, QStringLiteral("Открыть..."), QStringLiteral("открыть"),
                       QKeySequence(Qt::CTRL | Qt::Key_O)),
            &QAction::triggered, this, &Form1::openDocument);
    connect(addCommand(file, QStringLiteral("Сохранить"), QStringLiteral("сохранить_текущий"),
                       QKeySequence(Qt::CTRL | Qt::Key_S)),
            &QAction::triggered, this, &Form1::saveDocument);
    connect(addCommand(file, QStringLiteral("Сохранить как..."), QStringLiteral("сохранить"),
                       QKeySequence(Qt::CTRL | Qt::Key_T)),
            &QAction::triggered, this, &Form1::saveDocumentAs);
    QAction *beforeRecent = file->addSeparator();
    beforeRecent->setObjectName(QStringLiteral("п3"));
    connect(addCommand(file, QStringLiteral("Предпросмотр на полном экране"), QStringLiteral("пред"),
                       QKeySequence(Qt::Key_F12)),
            &QAction::triggered, this, [this] { openOutside(QUrl::fromLocalFile(m_preview->path())); });
    separator(file, QStringLiteral("п2"));
    connect(addCommand(file, QStringLiteral("Выход"), QStringLiteral("ВЫход")), &QAction::triggered,
            this, &Form1::exitCommand);

    QMenu *edit = menu(nullptr, QStringLiteral("Правка"), QStringLiteral("правка"));
    connect(addCommand(edit, QStringLiteral("Заменить"), QStringLiteral("Заменить")),
            &QAction::triggered, this, &Form1::replaceCommand);
    m_undoReplace = addCommand(edit, QStringLiteral("Отменить замену"), QStringLiteral("cancelrepl"));
    m_undoReplace->setEnabled(false);
    connect(m_undoReplace, &QAction::triggered, this, &Form1::undoReplaceCommand);

    QMenu *view = menu(nullptr, QStringLiteral("Вид"), QStringLiteral("првк"));
    QMenu *refresh = menu(view, QStringLiteral("Обновление страницы"), QStringLiteral("обн"));
    const QList<QPair<QString, QString>> intervals = {
        {QStringLiteral("0.5"), QStringLiteral("а05с")}, {QStringLiteral("1"), QStringLiteral("а1с")},
        {QStringLiteral("2"), QStringLiteral("а2с")},    {QStringLiteral("5"), QStringLiteral("а5с")},
        {QStringLiteral("Вручную"), QStringLiteral("вручную")}};
    const int milliseconds[] = {500, 1000, 2000, 5000, 0};
    for (int i = 0; i < intervals.size(); ++i) {
        connect(addCommand(refresh, intervals[i].first, intervals[i].second), &QAction::triggered,
                this, [this, ms = milliseconds[i]] { setPreviewInterval(ms); });
    }
    connect(addCommand(view, QStringLiteral("ОБновить"), QStringLiteral("обновить"), QKeySequence(Qt::Key_F5)),
            &QAction::triggered, this, &Form1::refreshCommand);

    QMenu *tools = menu(nullptr, QStringLiteral("Утилиты"), QStringLiteral("утил"));
    connect(addCommand(tools, QStringLiteral("Таблица цветов"), QStringLiteral("цвета"), QKeySequence(Qt::Key_F2)),
            &QAction::triggered, this, [this] { showTool(form3, [this] { return new Form3(m_host, this); }); });
    connect(addCommand(tools, QStringLiteral("Вставка рисунка"), QStringLiteral("рисунок"), QKeySequence(Qt::Key_F3)),
            &QAction::triggered, this, [this] {
                showTool(form4, [this] { return new Form4(m_host, [this] { return Text3->text(); }, this); });
            });
    connect(addCommand(tools, QStringLiteral("Вставка таблицы"), QStringLiteral("таблица"), QKeySequence(Qt::Key_F4)),
            &QAction::triggered, this, [this] { showTool(form5, [this] { return new Form5(m_host, this); }); });
    QMenu *tags = menu(tools, QStringLiteral("Список тегов и атрибутов"), QStringLiteral("список"));
    connect(addCommand(tags, QStringLiteral("Показать\\скрыть"), QStringLiteral("Помошник"), QKeySequence(Qt::Key_F6)),
            &QAction::triggered, this, &Form1::toggleHelperCommand);
    connect(addCommand(tags, QStringLiteral("Пересортировать"), QStringLiteral("сортировка")),
            &QAction::triggered, this, &Form1::DrawHelper);
    connect(addCommand(tags, QStringLiteral("Изменить список"), QStringLiteral("список_изменить")),
            &QAction::triggered, this, &Form1::editHelperCommand);
    connect(addCommand(tags, QStringLiteral("Перезагрузить из файла"), QStringLiteral("список_заново")),
            &QAction::triggered, this, &Form1::reloadHelperCommand);
    m_comforts->addCommands(file, beforeRecent, edit, view, tags);

    QMenu *help = menu(nullptr, QStringLiteral("Справка"), QStringLiteral("Справка"));
    connect(addCommand(help, QStringLiteral("Вызов справки"), QStringLiteral("о"), QKeySequence(Qt::Key_F1)),
            &QAction::triggered, this, [this] { form2->openPage(QStringLiteral("/Help/about.htm")); });
    connect(addCommand(help, QStringLiteral("Справка по HTML"), QStringLiteral("хтмл")),
            &QAction::triggered, this, [this] { form2->openPage(QStringLiteral("/Help/html.htm")); });
}

QString Form1::sourceText() const
{
    return static_cast<const SourceEdit *>(Text1)->pageText();
}

void Form1::onTextChanged()
{
    PreviewPending = true;
    if (!m_replacing)
        m_undoReplace->setEnabled(false);
    markUnsaved();
}

void Form1::markUnsaved()
{
    IsSaved = false;
    m_recoveryPause->start();
    if (!m_recoveryDeadline->isActive())
        m_recoveryDeadline->start();
}

void Form1::markSaved()
{
    IsSaved = true;
    m_recoveryPause->stop();
    m_recoveryDeadline->stop();
    m_recovery->remove();
}

RecoveryRecord Form1::recoveryRecord() const
{
    return {sourceText(), documentFormat, Text2->text(), Text3->text(), CurrentFolder,
            QDateTime::currentDateTime()};
}

void Form1::keepRecovery()
{
    m_recoveryPause->stop();
    m_recoveryDeadline->stop();
    if (!IsSaved)
        m_recovery->save(recoveryRecord());
}

QString Form1::recoveryFile() const
{
    return m_recovery->path();
}

void Form1::offerRecovery(const QString &requested)
{
    bool restoredHere = false;
    for (RecoveryStore::Orphan &orphan : m_recovery->claimOrphans()) {
        if (!requested.isEmpty() && orphan.path != requested)
            continue;
        RecoveryRecord record;
        if (!RecoveryStore::read(orphan.path, record)) {
            const QString aside = RecoveryStore::setAside(orphan);
            m_host.message(QStringLiteral("Файл восстановления «%1» повреждён, и текст из него прочитать "
                                          "не удалось. Файл сохранён под именем «%2».")
                               .arg(orphan.path, aside),
                           Buttons::Ok, Icon::Error, QStringLiteral("Восстановление"));
            continue;
        }
        if (requested.isEmpty()) {
            const QString page = record.name.isEmpty() ? QStringLiteral("«без имени»")
                                                       : QStringLiteral("«%1»").arg(record.name);
            QString prompt = QStringLiteral("Редактор завершился аварийно, не сохранив страницу %1 в папке «%2». "
                                            "Последнее изменение: %3.\n\nВосстановить её?")
                                 .arg(page, record.folder,
                                      QLocale(QLocale::Russian).toString(record.changed, QStringLiteral("dd.MM.yyyy HH:mm:ss")));
            if (restoredHere)
                prompt += QStringLiteral(" Она откроется в новом окне редактора.");
            const Answer answer = m_host.message(prompt, Buttons::YesNo, Icon::Warning, QStringLiteral("Восстановление"));
            if (answer == Answer::Cancel) {
                // Escape decides nothing: the page is offered again at the next start.
                orphan.lock.reset();
                continue;
            }
            if (answer != Answer::Yes) {
                RecoveryStore::discard(orphan);
                continue;
            }
        }
        if (restoredHere) {
            // This window holds a restored page already: another editor takes this one.
            const QString path = orphan.path;
            orphan.lock.reset();
            m_host.launch(QCoreApplication::applicationFilePath(), {path});
            continue;
        }
        restore(record);
        m_recovery->flush();
        RecoveryStore::discard(orphan);
        restoredHere = true;
    }
}

void Form1::restore(const RecoveryRecord &record)
{
    clrtmp();
    // The file may hold anything by now; the restored text is compared with nothing.
    m_disk->forget();
    documentFormat = record.format;
    static_cast<SourceEdit *>(Text1)->setPageText(record.text);
    Text2->setText(record.name);
    Text3->setText(record.folder);
    moveToFolder(record.currentFolder);
    showPreviewAfresh();
    keepRecovery();
}

void Form1::replaceWholeText(const QString &text)
{
    // One edit block: one step of the source box's own undo, one text change.
    m_replacing = true;
    static_cast<SourceEdit *>(Text1)->replacePageText(text);
    m_replacing = false;
}

void Form1::replaceCommand()
{
    const QString find = m_host.inputBox(QStringLiteral("Исходное выражение?"), QStringLiteral("Замена"));
    const QString with = m_host.inputBox(QStringLiteral("Чем заменить?"), QStringLiteral("Замена"));
    const QString before = sourceText();
    const std::optional<QString> after = replacedText(before, find, with);
    if (!after)
        return;
    replaceWholeText(*after);
    m_textBeforeReplace = before;
    m_undoReplace->setEnabled(*after != before);
}

void Form1::undoReplaceCommand()
{
    replaceWholeText(m_textBeforeReplace);
    m_textBeforeReplace.clear();
    m_undoReplace->setEnabled(false);
}

bool Form1::LoadHelper()
{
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
    tagList.sort();
    List1->clear();
    List1->addItems(tagList.texts());
}

void Form1::UseHelper(const QString &Sel)
{
    tagList.use(Sel);
    Text1->setFocus();
    Text1->insertPlainText(Sel);
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    // The list moves its selection while it handles the key press, between
    // the press and its release.
    if (watched == List1 && event->type() == QEvent::KeyPress) {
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
        m_listKeyPressed = true;
    }
    else if (watched == List1 && event->type() == QEvent::KeyRelease)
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
    if (!window)
        window = create();
    window->show();
    window->raise();
    window->activateWindow();
}

void Form1::note(const QString &text)
{
    statusBar()->showMessage(text);
}

void Form1::showIndicator()
{
    Label4->setText(IsSaved ? QStringLiteral("Сохранено") : QStringLiteral("Изменено"));
    showEncoding();
}

void Form1::showEncoding()
{
    // A declaration stands near the start: the head is enough, however big the page.
    constexpr int kHead = 4096;
    QTextCursor head(Text1->document());
    head.setPosition(qMin(kHead, Text1->document()->characterCount() - 1), QTextCursor::KeepAnchor);
    m_encoding->setText(QStringLiteral("Кодировка: ")
                        + encodingCaption(formatToWrite(head.selectedText(), documentFormat)));
}

void Form1::AddStr(const QString &line)
{
    QTextCursor cursor(Text1->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(line + QLatin1Char('\n'));
}

void Form1::clrtmp()
{
    m_preview->remove();
}

QString Form1::previewPath() const
{
    return m_preview->path();
}

QString Form1::WritePreviewFile()
{
    return writePreview(sourceText());
}

QString Form1::writePreview(const QString &text)
{
    // A copy in the cache finds the site's files through the page's folder as its base.
    auto bytes = [&] {
        const QString shown = m_preview->inCache()
                                  ? withBaseAddress(text, QUrl::fromLocalFile(CurrentFolder).toString())
                                  : text;
        return encodeText(withLineEnds(shown, documentFormat.lineEnd) + QStringLiteral("\r\n"),
                          formatToWrite(text, documentFormat));
    };
    const QString before = m_preview->path();
    const bool wasInCache = m_preview->inCache();
    QString error = m_preview->write(bytes());
    if (error.isEmpty() && m_preview->inCache() != wasInCache)
        error = m_preview->write(bytes());
    if (m_preview->path() != before) {
        // The file stopped being the editor's or its folder failed: the view
        // follows the preview to its new place.
        note(m_preview->note());
        m_previewMoved = true;
    }
    return error;
}

void Form1::UpdatePreview()
{
    // A big page may still be loading from the previous tick: the change stays
    // pending instead of aborting that load, so the preview catches up.
    if (!PreviewPending || m_previewLoading)
        return;
    PreviewPending = false;
    WritePreviewFile();
    refreshPreview();
}

void Form1::refreshPreview()
{
    if (m_previewMoved || m_showingErrorPage) {
        navigatePreview();
        return;
    }
    WebBrowser1->settings()->setDefaultTextEncoding(QString::fromLatin1(documentFormat.encoding));
    m_previewLoading = !WebBrowser1->url().isEmpty();
    WebBrowser1->reload();
}

void Form1::navigatePreview()
{
    m_previewMoved = false;
    m_showingErrorPage = false;
    WebBrowser1->settings()->setDefaultTextEncoding(QString::fromLatin1(documentFormat.encoding));
    m_previewLoading = true;
    WebBrowser1->setUrl(QUrl::fromLocalFile(m_preview->path()));
}

void Form1::onPreviewLoading(const QWebEngineLoadingInfo &info)
{
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus)
        return;
    // The preview shows the editor's own page, never the engine's.
    const QUrl address = info.url();
    const QString what = address.isLocalFile() ? QStringLiteral("Файл «%1».").arg(address.toLocalFile())
                                               : QStringLiteral("Адрес «%1».").arg(address.toString());
    const QString reason = address.isLocalFile() ? unreadableReason(address.toLocalFile())
                                                 : info.errorString();
    showErrorPage(what, reason);
}

void Form1::showErrorPage(const QString &what, const QString &reason)
{
    m_showingErrorPage = true;
    WebBrowser1->setHtml(previewErrorPage(what, reason));
}

void Form1::showPreviewAfresh()
{
    PreviewPending = false;
    WritePreviewFile();
    navigatePreview();
}

void Form1::refreshCommand()
{
    const QString error = WritePreviewFile();
    if (!error.isEmpty()) {
        const QString path = m_preview->path().isEmpty() ? previewFilePath(CurrentFolder) : m_preview->path();
        m_host.message(QStringLiteral("Не удалось записать файл предпросмотра «%1»: %2.").arg(path, error),
                       Buttons::Ok, Icon::Error);
    }
    refreshPreview();
}

void Form1::setPreviewInterval(int milliseconds)
{
    m_previewInterval = milliseconds;
    setPreviewTimerEnabled(m_previewTimerEnabled);
}

void Form1::setPreviewTimerEnabled(bool enabled)
{
    // An interval of 0 means the timer never fires, enabled or not.
    m_previewTimerEnabled = enabled;
    Timer1->setInterval(m_previewInterval);
    if (enabled && m_previewInterval > 0)
        Timer1->start();
    else
        Timer1->stop();
}

void Form1::openOutside(const QUrl &address)
{
    const QString target = address.isLocalFile() ? address.toLocalFile() : address.toString();
    if (!m_host.launch(kDesktopOpener, {target})) {
        m_host.message(QStringLiteral("Не удалось запустить программу «%1», чтобы открыть «%2».")
                           .arg(kDesktopOpener, target),
                       Buttons::Ok, Icon::Error);
    }
}

void Form1::openWindowOutside(const QUrl &address)
{
    if (opensOutside(address))
        openOutside(address);
}

void Form1::followLink(const QUrl &address)
{
    switch (linkAction(address, LinkUrl, Trackers, m_preview->fileName())) {
    case LinkAction::OpenOutside:
        openOutside(address);
        return;
    case LinkAction::Refuse:
        return;
    case LinkAction::Stay:
        WebBrowser1->setUrl(address);
        return;
    case LinkAction::OpenInEditor:
        break;
    }
    const QString path = localPathOf(address);
    const QFileInfo target(path);
    if (!target.isFile() || !target.isReadable()) {
        // Not a page the editor can open: the preview shows what it can of it.
        WebBrowser1->setUrl(address);
        return;
    }
    if (!saveQuestion(kOpenTitle, Buttons::YesNoCancel))
        return;
    if (!openPage(path))
        return;
    LinkUrl = address.toString();
    markSaved();
}

void Form1::applyLayout()
{
    const int W = width() * kTwipsPerPixel + kFrameWidthTwips;
    const int H = centralWidget()->height() * kTwipsPerPixel + kFrameHeightTwips;
    m_geometry = ArrangeWindow(W, H, HelperVisible, m_geometry);
    Text1->setGeometry(twipsRect(m_comforts->placeFindBar(m_geometry.text1)));
    List1->setGeometry(twipsRect(m_geometry.list1));
    WebBrowser1->setGeometry(twipsRect(m_geometry.webBrowser1));
    Frame1->setGeometry(twipsRect(m_geometry.frame1));
    List1->setVisible(m_geometry.list1Visible);
}

void Form1::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    applyLayout();
}

bool Form1::startUp()
{
    form2 = new Form2(m_host, this);
    form2->Label5->setText(QStringLiteral("Текущая версия: 1.") + numberText(m_host.revision()));
    // No box at start-up: the window is not even shown yet.
    if (!LoadHelper())
        note(helperFile.loadFailureNote());

    const QString helper = m_host.setting(QStringLiteral("helper"));
    if (helper == QLatin1String("True"))
        HelperVisible = true;
    else if (helper == QLatin1String("False"))
        HelperVisible = false;
    m_comforts->restoreSettings();
    applyLayout();

    markSaved();
    newDocument();
    PreviewPending = true;
    const QString startFolder = m_host.workingDirectory();
    Text3->setText(startFolder);
    setCurrentFolder(startFolder);
    showPreviewAfresh();
    setPreviewTimerEnabled(true);
    Timer2->start();

    QString path = m_host.commandLine();
    if (path.isEmpty()) {
        offerRecovery(QString());
        return true;
    }
    QString folder;
    QString name;
    Split(path, folder, name);
    if (folder == m_recovery->folder()) {
        offerRecovery(path);
        return true;
    }
    if (!isPagePath(path)) {
        if (!m_host.launch(kDesktopOpener, {path})) {
            m_host.message(QStringLiteral("Не удалось запустить программу «%1», чтобы открыть «%2».")
                               .arg(kDesktopOpener, path),
                           Buttons::Ok, Icon::Error);
        }
        m_ended = true;
        return false;
    }
    if (QFileInfo(path).isRelative())
        path = QFileInfo(QDir(startFolder), path).absoluteFilePath();
    if (openPage(path))
        markSaved();
    offerRecovery(QString());
    return true;
}

void Form1::moveToFolder(const QString &folder)
{
    // The folder part of a page at the root is empty.
    if (m_host.changeWorkingDirectory(folder.isEmpty() ? QStringLiteral("/") : folder))
        setCurrentFolder(m_host.workingDirectory());
}

void Form1::setCurrentFolder(const QString &workingDirectory)
{
    CurrentFolder = corrcpath(workingDirectory);
    const QString document = Text2->text().isEmpty() ? QString() : Text3->text() + QLatin1Char('/') + Text2->text();
    m_preview->moveTo(CurrentFolder, document);
    if (!m_preview->note().isEmpty())
        note(m_preview->note());
}

bool Form1::openPage(const QString &path)
{
    // The page is read before anything is changed: one that cannot be opened
    // leaves the page and the preview as they were.
    if (!opener(path))
        return false;
    m_comforts->pageUsed(path);
    return true;
}

bool Form1::opener(QString files)
{
    if (files.isEmpty())
        return false;
    QString folder;
    QString name;
    Split(files, folder, name);
    const qint64 size = QFileInfo(files).size();
    if (size > kLargestPage) {
        m_host.message(QStringLiteral("Файл «%1» слишком велик для редактора: %2 МБ, а открыть можно "
                                      "страницу не больше %3 МБ.")
                           .arg(files)
                           .arg(size / (1024 * 1024))
                           .arg(kLargestPage / (1024 * 1024)),
                       Buttons::Ok, Icon::Error);
        return false;
    }
    const ReadResult read = readFileBytes(files);
    if (!read.ok) {
        m_host.message(QStringLiteral("Не удалось открыть файл «%1»: %2.").arg(files, read.error),
                       Buttons::Ok, Icon::Error);
        return false;
    }
    clrtmp();
    setPreviewTimerEnabled(false);
    LinkUrl = reportedAddress(files);
    TextFormat format;
    const QString text = documentText(decodeFile(read.bytes, format));
    documentFormat = format;
    static_cast<SourceEdit *>(Text1)->setPageText(text);
    m_disk->follow(files, read.bytes, text);
    Text2->setText(name);
    Text3->setText(folder);
    moveToFolder(folder);
    writePreview(text);
    navigatePreview();
    setPreviewTimerEnabled(true);
    return true;
}

bool Form1::saveQuestion(const QString &title, Buttons buttons)
{
    if (IsSaved)
        return true;
    switch (m_host.message(kSaveQuestion, buttons, Icon::Warning, title)) {
    case Answer::Yes:
        return Text2->text().isEmpty() ? saveDocumentAs() : saveDocument();
    case Answer::No:
        return true;
    default:
        return false;
    }
}

bool Form1::newDocument()
{
    if (!saveQuestion(kExitTitle, Buttons::YesNoCancel))
        return false;
    clrtmp();
    documentFormat = TextFormat();
    m_disk->forget();
    Text1->clear();
    for (const QString &line : newPageTemplate())
        AddStr(line);
    // A new page starts with nothing to undo and the caret at its top.
    Text1->document()->clearUndoRedoStacks();
    Text1->moveCursor(QTextCursor::Start);
    Trackers = 0;
    markSaved();
    return true;
}

bool Form1::openDocument()
{
    if (!saveQuestion(kOpenTitle, Buttons::YesNoCancel))
        return false;
    const QString path = m_host.openFileName(pageFilters(), Text3->text());
    return !path.isEmpty() && openChosenPage(path);
}

bool Form1::openRecentPage(const QString &path)
{
    return saveQuestion(kOpenTitle, Buttons::YesNoCancel) && openChosenPage(path);
}

bool Form1::openChosenPage(const QString &path)
{
    if (!openPage(path))
        return false;
    markSaved();
    return true;
}

bool Form1::writeDocument(const QString &path)
{
    if (!mayOverwrite(path))
        return false;
    const QString text = sourceText();
    const TextFormat format = formatToWrite(text, documentFormat);
    // A page saved without an edit keeps its bytes, mixed line ends and all.
    const std::optional<QByteArray> unchanged = m_disk->unchangedBytes(text);
    const QByteArray bytes = unchanged ? *unchanged : pageBytes(text, format);
    QString safetyCopy;
    const QString error =
        savePage(path, bytes, m_host.userDataFolder() + QStringLiteral("/safety-copies"), &safetyCopy);
    if (!error.isEmpty()) {
        m_host.message(QStringLiteral("Не удалось сохранить файл «%1»: %2.").arg(path, error),
                       Buttons::Ok, Icon::Error);
        return false;
    }
    if (!unchanged)
        documentFormat = format;
    m_disk->follow(path, bytes, text);
    if (!safetyCopy.isEmpty())
        note(QStringLiteral("У файла есть другие имена (жёсткие ссылки), поэтому он записан на месте; "
                            "прежнее содержимое сохранено в «%1».")
                 .arg(safetyCopy));
    return true;
}

bool Form1::saveDocument()
{
    if (Text2->text().isEmpty())
        return saveDocumentAs();
    if (!writeDocument(Text3->text() + QLatin1Char('/') + Text2->text()))
        return false;
    markSaved();
    return true;
}

bool Form1::saveDocumentAs()
{
    Trackers = 0;
    clrtmp();
    const QString chosen = m_host.saveFileName(pageFilters(), Text3->text());
    if (chosen.isEmpty())
        return false;
    // The dialog asked about replacing the name typed, not the one completed here.
    QString path = withPageExtension(chosen);
    if (path != chosen && QFileInfo::exists(path)
        && m_host.message(QStringLiteral("Файл «%1» уже существует. Заменить его?").arg(path), Buttons::YesNo,
                          Icon::Warning, QStringLiteral("Сохранить как"))
               != Answer::Yes)
        return false;
    if (!writeDocument(path))
        return false;
    QString folder;
    QString name;
    Split(path, folder, name);
    Text2->setText(name);
    Text3->setText(folder);
    moveToFolder(folder);
    showPreviewAfresh();
    markSaved();
    m_comforts->pageUsed(path);
    return true;
}

void Form1::storeWindowSettings()
{
    const QRect outer = frameGeometry();
    m_host.saveSetting(QStringLiteral("formwidth"), numberText(qint64(width()) * kTwipsPerPixel + kFrameWidthTwips));
    m_host.saveSetting(QStringLiteral("formheight"),
                       numberText(qint64(centralWidget()->height()) * kTwipsPerPixel + kFrameHeightTwips));
    m_host.saveSetting(QStringLiteral("formtop"), numberText(qint64(outer.top()) * kTwipsPerPixel));
    m_host.saveSetting(QStringLiteral("formleft"), numberText(qint64(outer.left()) * kTwipsPerPixel));
    m_host.saveSetting(QStringLiteral("helper"), HelperVisible ? QStringLiteral("True") : QStringLiteral("False"));
}

void Form1::exitCommand()
{
    storeWindowSettings();
    if (!saveQuestion(kExitTitle, Buttons::YesNoCancel))
        return;
    endProgram();
}

void Form1::closeEvent(QCloseEvent *event)
{
    if (m_ended) {
        event->accept();
        return;
    }
    storeWindowSettings();
    // Ending after a cancelled or failed save would lose the work: the window stays.
    if (!saveQuestion(kExitTitle, Buttons::YesNo)) {
        event->ignore();
        return;
    }
    event->accept();
    endProgram();
}

void Form1::endProgram()
{
    m_preview->release();
    m_recovery->remove();
    m_recovery->flush();
    if (const QString error = SaveHelper(); !error.isEmpty())
        m_host.message(helperFile.saveFailureMessage(error), Buttons::Ok, Icon::Error);
    closeWindows();
}

void Form1::endAtSessionEnd()
{
    if (m_ended)
        return;
    if (!IsSaved)
        m_recovery->saveNow(recoveryRecord());
    clrtmp();
    closeWindows();
}

void Form1::closeWindows()
{
    m_ended = true;
    setPreviewTimerEnabled(false);
    Timer2->stop();
    form2->hide();
    for (QWidget *tool : std::initializer_list<QWidget *>{form3, form4, form5}) {
        if (tool)
            tool->close();
    }
    hide();
    emit ended();
}

} // namespace quillon
