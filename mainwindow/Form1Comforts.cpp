/*
 * Adds editor conveniences to the main window: a find bar, go-to-line, closing-tag and wrap
 * switches, zoom for the source box and the preview, and a recent-pages submenu. The constructor
 * builds the find bar and makes each finished page load reapply the chosen preview zoom.
 * addCommands must run before restoreSettings, because restoreSettings checks the switches and
 * refills the recent menu that addCommands creates. Each switch change, zoom step and recent-page
 * change is written to the host's settings at once, and restoreSettings reads these back.
 * placeFindBar is called by the window's layout to place the bar at the bottom of the source box.
 */
#include "Form1Comforts.h"

#include "EditorSteps.h"
#include "FindBar.h"
#include "Form1.h"
#include "SoftBreaks.h"
#include "SourceEdit.h"

#include <QAction>
#include <QCursor>
#include <QListWidget>
#include <QMenu>
#include <QTextBlock>
#include <QWebEngineView>

namespace quillon {

namespace {

// Setting keys. Switches are stored as the text "True" or "False" from switchText, and
// restoreSettings compares against exactly those strings.
const QString kClosingTagsKey = QStringLiteral("closetags");
const QString kWrapKey = QStringLiteral("wrap");
const QString kFontKey = QStringLiteral("fontsize");
const QString kPreviewZoomKey = QStringLiteral("previewzoom");

QString switchText(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

// Creates a menu action with an object name and its shortcuts. The empty default gives it no
// shortcut.
QAction *command(QMenu *menu, const QString &caption, const QString &name, const QList<QKeySequence> &shortcuts = {})
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(name);
    action->setShortcuts(shortcuts);
    return action;
}

QAction *toggle(QMenu *menu, const QString &caption, const QString &name, bool on)
{
    QAction *action = command(menu, caption, name);
    action->setCheckable(true);
    action->setChecked(on);
    return action;
}

} // namespace

// The find bar shows its messages through the form's note and is parented to the source box's
// parent widget. m_initialPoints holds the edit's font size before restoreSettings can change it,
// and every zoom step passes it to nextFontPoints.
EditorComforts::EditorComforts(Form1 &form, Host &host, SourceEdit *edit)
    : QObject(&form), m_form(form), m_host(host), m_edit(edit),
      m_findBar(new FindBar(
          edit, [&form](const QString &text) { form.note(text); }, edit->parentWidget())),
      m_initialPoints(edit->font().pointSize())
{
    // Showing or hiding the find bar changes how much room the source box has, so the window's
    // layout is redone.
    connect(m_findBar, &FindBar::shownChanged, &form, &Form1::applyLayout);
    // A new page in the preview starts at the page's own size; the chosen zoom stays.
    connect(form.WebBrowser1, &QWebEngineView::loadFinished, this, [this] {
        // The factors are compared with a tolerance, so a page that already has the chosen zoom is
        // left alone.
        if (!qFuzzyCompare(m_form.WebBrowser1->zoomFactor(), m_previewZoom))
            m_form.WebBrowser1->setZoomFactor(m_previewZoom);
    });
}

void EditorComforts::addCommands(QMenu *file, QAction *fileBefore, QMenu *edit, QMenu *view, QMenu *tags)
{
    m_recentMenu = new QMenu(QStringLiteral("Последние файлы"), file);
    m_recentMenu->setObjectName(QStringLiteral("последние"));
    m_recentMenu->menuAction()->setObjectName(QStringLiteral("последние"));
    // The submenu and its menu action share one object name, and the submenu goes just before
    // fileBefore in the File menu.
    file->insertMenu(fileBefore, m_recentMenu);
    // The submenu is rebuilt each time it is about to open, so each path's availability is checked
    // again then. The direct call fills it before it is first opened.
    connect(m_recentMenu, &QMenu::aboutToShow, this, &EditorComforts::fillRecentMenu);
    fillRecentMenu();

    edit->addSeparator()->setObjectName(QStringLiteral("п_поиск"));
    connect(command(edit, QStringLiteral("Найти"), QStringLiteral("найти"), {QKeySequence(Qt::CTRL | Qt::Key_F)}),
            &QAction::triggered, m_findBar, &FindBar::open);
    connect(command(edit, QStringLiteral("Найти далее"), QStringLiteral("найти_далее"),
                    {QKeySequence(Qt::CTRL | Qt::Key_G)}),
            &QAction::triggered, m_findBar, &FindBar::findNext);
    connect(command(edit, QStringLiteral("Найти ранее"), QStringLiteral("найти_ранее"),
                    {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G)}),
            &QAction::triggered, m_findBar, &FindBar::findPrevious);
    connect(command(edit, QStringLiteral("Перейти к строке..."), QStringLiteral("к_строке"),
                    {QKeySequence(Qt::CTRL | Qt::Key_L)}),
            &QAction::triggered, this, &EditorComforts::goToLine);
    edit->addSeparator()->setObjectName(QStringLiteral("п_теги"));
    // Closing tags start checked and wrap starts unchecked. restoreSettings then replaces both
    // with the stored choices.
    m_closingTags = toggle(edit, QStringLiteral("Закрывать теги"), QStringLiteral("закрывать_теги"), true);
    // Each toggle applies the change to the edit and saves it. setChecked in restoreSettings also
    // lands here when it changes the state.
    connect(m_closingTags, &QAction::toggled, this, [this](bool on) {
        m_edit->setClosingTags(on);
        saveSwitch(kClosingTagsKey, on);
    });

    view->addSeparator()->setObjectName(QStringLiteral("п_вид"));
    m_wrap = toggle(view, QStringLiteral("Перенос строк"), QStringLiteral("перенос_строк"), false);
    connect(m_wrap, &QAction::toggled, this, [this](bool on) {
        m_edit->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        saveSwitch(kWrapKey, on);
    });
    // Ctrl+Plus and Ctrl+Equal both enlarge.
    connect(command(view, QStringLiteral("Крупнее"), QStringLiteral("крупнее"),
                    {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)}),
            &QAction::triggered, this, [this] { zoom(1); });
    connect(command(view, QStringLiteral("Мельче"), QStringLiteral("мельче"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)}),
            &QAction::triggered, this, [this] { zoom(-1); });
    connect(command(view, QStringLiteral("Обычный размер"), QStringLiteral("обычный_размер"),
                    {QKeySequence(Qt::CTRL | Qt::Key_0)}),
            &QAction::triggered, this, [this] { zoom(0); });

    connect(command(tags, QStringLiteral("Перейти в список"), QStringLiteral("в_список"), {QKeySequence(Qt::Key_F7)}),
            &QAction::triggered, this, &EditorComforts::focusTagList);
}

void EditorComforts::restoreSettings()
{
    // Any stored value other than "False" keeps closing tags on. Only "True" turns wrap on.
    m_closingTags->setChecked(m_host.setting(kClosingTagsKey) != QLatin1String("False"));
    // setChecked emits toggled only when the state changes, so the edit is set here directly for
    // the case where the stored value matches the default.
    m_edit->setClosingTags(m_closingTags->isChecked());
    m_wrap->setChecked(m_host.setting(kWrapKey) == QLatin1String("True"));
    bool ok = false;
    // A stored font size is used only if it parses as an integer within
    // kSmallestFontPoints..kLargestFontPoints. Otherwise the current font stays.
    const int points = m_host.setting(kFontKey).toInt(&ok);
    if (ok && points >= kSmallestFontPoints && points <= kLargestFontPoints) {
        QFont face = m_edit->font();
        face.setPointSize(points);
        m_edit->setFont(face);
    }
    // The same check applies to the preview zoom, reusing ok. A valid factor is also kept in
    // m_previewZoom so that later page loads reapply it.
    const double factor = m_host.setting(kPreviewZoomKey).toDouble(&ok);
    if (ok && factor >= kSmallestZoom && factor <= kLargestZoom) {
        m_previewZoom = factor;
        m_form.WebBrowser1->setZoomFactor(factor);
    }
    // One setting is read per slot, RecentPages::kLimit in all, in slot order, and handed to
    // RecentPages::read.
    QStringList stored;
    for (int i = 0; i < RecentPages::kLimit; ++i)
        stored.append(m_host.setting(RecentPages::key(i)));
    m_recent.read(stored);
    fillRecentMenu();
}

QRect EditorComforts::placeFindBar(QRect sourceBoxTwips)
{
    if (!m_findBar->isHidden()) {
        // The bar's pixel height is converted to twips and taken off the bottom of the box. The
        // box's rectangle is returned for the rest of the layout, unchanged when the bar is
        // hidden. raise keeps the bar above its sibling widgets.
        const QRect bar = takeBarFromBottom(sourceBoxTwips, m_findBar->sizeHint().height() * kTwipsPerPixel);
        m_findBar->setGeometry(twipsRect(bar));
        m_findBar->raise();
    }
    return sourceBoxTwips;
}

void EditorComforts::pageUsed(const QString &path)
{
    // The recent list is saved and the menu rebuilt on every open or save, not only on exit.
    m_recent.add(path);
    saveRecent();
    fillRecentMenu();
}

void EditorComforts::saveRecent()
{
    // Each entry is saved under RecentPages::key(i), the same keys restoreSettings reads back.
    const QStringList stored = m_recent.stored();
    for (int i = 0; i < stored.size(); ++i)
        m_host.saveSetting(RecentPages::key(i), stored[i]);
}

void EditorComforts::saveSwitch(const QString &key, bool on)
{
    m_host.saveSetting(key, switchText(on));
}

void EditorComforts::fillRecentMenu()
{
    // clear deletes the actions the menu owns, together with their connections, before the list is
    // rebuilt.
    m_recentMenu->clear();
    const QStringList paths = m_recent.paths();
    if (paths.isEmpty()) {
        // An empty list shows a single disabled placeholder entry.
        QAction *none = m_recentMenu->addAction(QStringLiteral("(пока пусто)"));
        none->setEnabled(false);
        return;
    }
    for (int i = 0; i < paths.size(); ++i) {
        QAction *page = m_recentMenu->addAction(RecentPages::caption(i, paths[i]));
        page->setObjectName(RecentPages::key(i));
        // A page that is gone stays listed, greyed out, in case its disk comes back.
        page->setEnabled(RecentPages::isAvailable(paths[i]));
        // The path is captured by value. Because the form is the connection's context, the lambda
        // runs only while the form exists.
        connect(page, &QAction::triggered, &m_form, [this, path = paths[i]] { m_form.openRecentPage(path); });
    }
}

void EditorComforts::zoom(int direction)
{
    QWebEngineView *preview = m_form.WebBrowser1;
    // The pointer's position decides, not the focus. The global cursor position is mapped into the
    // preview's coordinates and tested against its rectangle, and only a visible preview counts.
    const bool overPreview = preview->isVisible() && preview->rect().contains(preview->mapFromGlobal(QCursor::pos()));
    if (overPreview)
        zoomPreview(direction);
    else
        zoomSource(direction);
}

void EditorComforts::zoomSource(int direction)
{
    // The new size is worked out from the current size, the direction and the initial size, then
    // applied and saved as text.
    const int points = nextFontPoints(m_edit->font().pointSize(), direction, m_initialPoints);
    QFont face = m_edit->font();
    face.setPointSize(points);
    m_edit->setFont(face);
    m_host.saveSetting(kFontKey, QString::number(points));
}

void EditorComforts::zoomPreview(int direction)
{
    m_previewZoom = nextZoomFactor(m_previewZoom, direction);
    m_form.WebBrowser1->setZoomFactor(m_previewZoom);
    m_host.saveSetting(kPreviewZoomKey, QString::number(m_previewZoom));
    // The note shows the factor as a rounded percentage: 1.25 becomes 125 %.
    m_form.note(QStringLiteral("Масштаб просмотра: %1 %").arg(qRound(m_previewZoom * 100)));
}

void EditorComforts::goToLine()
{
    // The edit finishes filling before lines are counted, so the count and the jump both use its
    // full document.
    m_edit->finishFilling();
    const int lines = lineCount(*m_edit->document());
    const QString answer =
        m_host.inputBox(QStringLiteral("Номер строки (от 1 до %1):").arg(lines), QStringLiteral("Переход к строке"));
    // A blank answer does nothing and shows no message.
    if (answer.trimmed().isEmpty())
        return;
    // readLineNumber gives either a line or a non-empty error. An error is shown as a note and the
    // caret stays where it was.
    const LineAnswer line = readLineNumber(answer, lines);
    if (!line.error.isEmpty()) {
        m_form.note(line.error);
        return;
    }
    // The caret goes to the start of the line's first block, is centred, and the edit takes focus
    // so typing continues there.
    m_edit->setTextCursor(QTextCursor(firstBlockOfLine(*m_edit->document(), line.line)));
    m_edit->centerCursor();
    m_edit->setFocus();
}

void EditorComforts::focusTagList()
{
    // The tag list is shown first, since a hidden widget cannot take focus.
    if (!m_form.HelperVisible)
        m_form.toggleHelperCommand();
    QListWidget *list = m_form.List1;
    list->setFocus();
    // Marking the first entry is no choice: nothing is typed until a key moves or Enter.
    if (!list->currentItem() && list->count() > 0)
        list->setCurrentRow(0);
}

} // namespace quillon
