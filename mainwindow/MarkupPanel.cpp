/*
 * Wires the markup check into the main window. Edits to the source box or the folder field notify
 * the runner, the runner's results fill the check list, and choosing an entry outlines that
 * element through the preview sync. A View-menu switch shows or hides the list and enables or
 * disables F8, Shift+F8 and the runner together; it is saved as "True" or "False". addCommands
 * must run before restoreSettings, which uses the actions it creates.
 */
#include "MarkupPanel.h"

#include "CheckList.h"
#include "Form1.h"
#include "Layout.h"
#include "MarkupCheckRunner.h"
#include "PreviewSync.h"
#include "SourceEdit.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>

namespace quillon {

namespace {

const QString kCheckKey = QStringLiteral("markupcheck");
// The list's height: a few messages, never more than a third of the source box.
constexpr int kListTwips = 1500;

} // namespace

MarkupPanel::MarkupPanel(Form1 &form, Host &host, SourceEdit *edit, PreviewSync &sync)
    : QObject(&form), m_form(form), m_host(host), m_list(new CheckList(edit, edit->parentWidget())),
      m_runner(new MarkupCheckRunner(
          sync.builder(),
          [&form] {
              // The runner calls this each time it needs the context, so it gets the form's
              // current folder and document format rather than values captured once.
              return CheckPlace{form.CurrentFolder, form.documentFormat};
          },
          this))
{
    connect(m_runner, &MarkupCheckRunner::checked, m_list, &CheckList::setProblems);
    connect(m_list, &CheckList::elementChosen, &sync, &PreviewSync::outline);
    connect(edit, &QPlainTextEdit::textChanged, m_runner, &MarkupCheckRunner::textChanged);
    // Another folder changes what the links find.
    connect(form.Text3, &QLineEdit::textChanged, m_runner, &MarkupCheckRunner::textChanged);
}

void MarkupPanel::addCommands(QMenu *view)
{
    view->addSeparator()->setObjectName(QStringLiteral("п_проверка"));
    m_switch = view->addAction(QStringLiteral("Проверка разметки"));
    m_switch->setObjectName(QStringLiteral("проверка_разметки"));
    m_switch->setCheckable(true);
    m_switch->setChecked(true);
    m_next = view->addAction(QStringLiteral("Следующая ошибка"));
    m_next->setObjectName(QStringLiteral("следующая_ошибка"));
    m_next->setShortcut(QKeySequence(Qt::Key_F8));
    m_previous = view->addAction(QStringLiteral("Предыдущая ошибка"));
    m_previous->setObjectName(QStringLiteral("предыдущая_ошибка"));
    m_previous->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F8));
    connect(m_next, &QAction::triggered, m_list, [this] { m_list->goNear(true); });
    connect(m_previous, &QAction::triggered, m_list, [this] { m_list->goNear(false); });
    connect(m_switch, &QAction::toggled, this, [this](bool on) {
        setShown(on);
        m_host.saveSetting(kCheckKey, on ? QStringLiteral("True") : QStringLiteral("False"));
    });
}

void MarkupPanel::restoreSettings()
{
    // Any stored value other than "False" turns the check on.
    const bool on = m_host.setting(kCheckKey) != QLatin1String("False");
    // setChecked emits toggled only on a change, so setShown is called directly to apply the state
    // either way. When the state does change, setShown runs twice.
    m_switch->setChecked(on);
    setShown(on);
}

void MarkupPanel::setShown(bool on)
{
    m_list->setVisible(on);
    m_next->setEnabled(on);
    m_previous->setEnabled(on);
    // Turning the check off empties the list and disables the runner. applyLayout then redoes the
    // layout without the hidden list.
    if (!on)
        m_list->clearProblems();
    m_runner->setEnabled(on);
    m_form.applyLayout();
}

QRect MarkupPanel::placeList(QRect sourceBoxTwips)
{
    if (!m_list->isHidden()) {
        // The height is kListTwips or a third of the box, whichever is smaller: a 3000-twip box
        // gives 1000, a 6000-twip box gives 1500.
        const int height = std::min(kListTwips, sourceBoxTwips.height() / 3);
        m_list->setGeometry(twipsRect(takeBarFromBottom(sourceBoxTwips, height)));
    }
    return sourceBoxTwips;
}

} // namespace quillon
