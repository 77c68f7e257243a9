#pragma once

#include "RecentPages.h"

#include <QObject>
#include <QRect>

class QAction;
class QMenu;

namespace quillon {

class FindBar;
class Form1;
class Host;
class SourceEdit;

// What the main window offers beyond its own commands: the find bar, going to a
// line, line wrapping, zoom of the source box and the preview, the recent pages,
// closing tags as the user types and reaching the tag list from the keyboard.
// Its choices are kept in the settings as soon as they are made.
class EditorComforts : public QObject {
    Q_OBJECT

public:
    EditorComforts(Form1 &form, Host &host, SourceEdit *edit);

    // Adds the commands to the window's menus; the recent pages go before `fileBefore`.
    void addCommands(QMenu *file, QAction *fileBefore, QMenu *edit, QMenu *view, QMenu *tags);
    // Takes up the choices kept from the last run.
    void restoreSettings();
    // Places the find bar under the source box, when shown; gives back the box's rectangle.
    QRect placeFindBar(QRect sourceBoxTwips);
    // A page was opened or saved under a name: it heads the recent pages.
    void pageUsed(const QString &path);

    FindBar *findBar() const { return m_findBar; }
    // Bigger (1), smaller (-1) or back to normal (0): the preview when the
    // pointer is over it, the source box otherwise.
    void zoom(int direction);
    void goToLine();
    // Puts the focus in the tag list, showing the list first when it is hidden.
    void focusTagList();

private:
    void zoomSource(int direction);
    void zoomPreview(int direction);
    void fillRecentMenu();
    void saveRecent();
    void saveSwitch(const QString &key, bool on);

    Form1 &m_form;
    Host &m_host;
    SourceEdit *m_edit;
    FindBar *m_findBar;
    RecentPages m_recent;
    QMenu *m_recentMenu = nullptr;
    QAction *m_closingTags = nullptr;
    QAction *m_wrap = nullptr;
    int m_initialPoints;
    double m_previewZoom = 1.0;
};

} // namespace quillon
