#pragma once

#include <QObject>
#include <QRect>

class QAction;
class QMenu;

namespace quillon {

class CheckList;
class Form1;
class Host;
class MarkupCheckRunner;
class PreviewSync;
class SourceEdit;

// The markup check in the main window: the "Проверка разметки" switch, kept
// in the settings, the list under the source box, F8 and Shift+F8, and the
// check that runs after a pause in typing.
class MarkupPanel : public QObject {
    Q_OBJECT

public:
    MarkupPanel(Form1 &form, Host &host, SourceEdit *edit, PreviewSync &sync);

    void addCommands(QMenu *view);
    // Takes up the switch kept from the last run.
    void restoreSettings();
    // Places the list under the source box, when shown; gives back the box's rectangle.
    QRect placeList(QRect sourceBoxTwips);

    CheckList *list() const { return m_list; }
    MarkupCheckRunner *runner() const { return m_runner; }

private:
    void setShown(bool on);

    Form1 &m_form;
    Host &m_host;
    CheckList *m_list;
    MarkupCheckRunner *m_runner;
    QAction *m_switch = nullptr;
    QAction *m_next = nullptr;
    QAction *m_previous = nullptr;
};

} // namespace quillon
