/*
 * Tests the tag helper list beside the source box. Entries come from data/helper.ini in
 * windows-1251 and are shown sorted by use count. Choosing one by click or arrow key types it into
 * the source and counts the use, and the list is written back on exit or before editing. Editor
 * writes the user's list before start and sets the helper setting so the list starts shown or
 * hidden; actions are found by their names through action().
 */
#include "support/EditorFixture.h"
#include "support/WebTestMain.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <memory>

using namespace quillon;

namespace {

const QByteArray kHeader = "#Список часто используемых тегов и атрибутов\r\n";

void writeList(const QString &path, const QString &entries)
{
    // The folder is created first, because data/ may not exist before start; entries are written
    // in windows-1251 as given, with no header line added.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringEncoder("windows-1251").encode(entries));
}

QString readList(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return QStringDecoder("windows-1251").decode(f.readAll());
}

struct Editor : EditorFixture {
    explicit Editor(const QString &userList, bool helperShown = true)
    {
        // A null userList writes no file at all, unlike an empty string, which writes an empty
        // file.
        if (!userList.isNull())
            writeList(userFile(), userList);
        host.settings.insert(QStringLiteral("helper"), helperShown ? QStringLiteral("True") : QStringLiteral("False"));
        start();
        form->show();
    }
    QString userFile() const { return path(QStringLiteral("data/helper.ini")); }
    QStringList shown() const
    {
        QStringList out;
        for (int i = 0; i < form->List1->count(); ++i)
            out << form->List1->item(i)->text();
        return out;
    }
    void click(int row)
    {
        QListWidgetItem *item = form->List1->item(row);
        // Clicks the centre of the item's rectangle in viewport coordinates, the same space
        // visualItemRect uses.
        QTest::mouseClick(form->List1->viewport(), Qt::LeftButton, {}, form->List1->visualItemRect(item).center());
    }
};

} // namespace

class TestTagListWindow : public QObject {
    Q_OBJECT
private slots:
    void startsFromTheUsersListOrdered()
    {
        Editor e(QStringLiteral("<b>, 5 \r\n<i>, 7 \r\n<u>, 5 \r\n"));
        // Higher counts come first and equal counts keep file order: <i> with 7, then <b> and <u>
        // with 5.
        QCOMPARE(e.shown(), QStringList({"<i>", "<b>", "<u>"}));
        QVERIFY(e.form->List1->isVisible());
    }

    void missingListStartsEmptyAndIsCreatedAtTheEnd()
    {
        // Braces keep Editor e(QString()) from being parsed as a function declaration.
        Editor e{QString()};
        QCOMPARE(e.form->List1->count(), 0);
        QVERIFY(e.host.messages.isEmpty());
        // Exiting writes the list with its header line, even though no file existed at start.
        e.action(QStringLiteral("ВЫход"))->trigger();
        QVERIFY(readList(e.userFile()).startsWith(QStringLiteral("#Список часто используемых тегов и атрибутов\r\n")));
    }

    void choosingAnEntryTypesItAndCountsIt()
    {
        // {+^%~} is typed literally, showing that the entry text is inserted as is.
        Editor e(QStringLiteral("<br>, 0 \r\n{+^%~}, 0 \r\n"));
        e.form->Text1->setPlainText(QStringLiteral("abc"));
        QTextCursor caret = e.form->Text1->textCursor();
        caret.setPosition(1);
        e.form->Text1->setTextCursor(caret);
        e.click(1);
        QCOMPARE(e.form->Text1->toPlainText(), QStringLiteral("a{+^%~}bc"));
        QCOMPARE(e.form->focusWidget(), e.form->Text1);
        // Row 1 is inserted at position 1, and the caret ends right after it at 1 + 6 = 7, with
        // focus back in the source box.
        QCOMPARE(e.form->Text1->textCursor().position(), 7);
        QVERIFY(!e.form->IsSaved);

        caret.setPosition(7);
        // Positions 7 to 9 select "bc", so choosing <br> replaces the selection, and one undo
        // brings "bc" back.
        caret.setPosition(9, QTextCursor::KeepAnchor);
        e.form->Text1->setTextCursor(caret);
        e.click(0);
        QCOMPARE(e.form->Text1->toPlainText(), QStringLiteral("a{+^%~}<br>"));
        e.form->Text1->undo();
        QCOMPARE(e.form->Text1->toPlainText(), QStringLiteral("a{+^%~}bc"));
        e.click(1);

        // Two uses, no re-sort until asked.
        QCOMPARE(e.form->tagList.at(2).count, qint16(2));
        QCOMPARE(e.shown(), QStringList({"<br>", "{+^%~}"}));
        e.action(QStringLiteral("сортировка"))->trigger();
        QCOMPARE(e.shown(), QStringList({"{+^%~}", "<br>"}));
    }

    void arrowKeysChooseToo()
    {
        Editor e(QStringLiteral("<p>, 0 \r\n</p>, 0 \r\n"));
        e.form->Text1->clear();
        e.form->List1->setFocus();
        // Setting the current row in code types nothing; only the Down key's move to row 1 chooses
        // "</p>".
        e.form->List1->setCurrentRow(0);
        QCOMPARE(e.form->Text1->toPlainText(), QString());
        QTest::keyClick(e.form->List1, Qt::Key_Down);
        QCOMPARE(e.form->Text1->toPlainText(), QStringLiteral("</p>"));
        QCOMPARE(e.form->tagList.at(2).count, qint16(1));
    }

    void showAndHideSwitchesTheLayout()
    {
        Editor e(QStringLiteral("<p>, 0 \r\n"), false);
        const int wide = e.form->Text1->width();
        QVERIFY(!e.form->List1->isVisible());
        e.action(QStringLiteral("Помошник"))->trigger();
        QVERIFY(e.form->List1->isVisible());
        QVERIFY(e.form->Text1->width() < wide);
        // As tall as the source box together with the markup check's list under it.
        const QWidget *checks = e.form->findChild<QWidget *>(QStringLiteral("CheckList"));
        QVERIFY(checks && checks->isVisible());
        QCOMPARE(e.form->List1->geometry().top(), e.form->Text1->geometry().top());
        QVERIFY(qAbs(e.form->List1->geometry().bottom() - checks->geometry().bottom()) <= 1);
        e.action(QStringLiteral("Помошник"))->trigger();
        QCOMPARE(e.form->Text1->width(), wide);
        e.action(QStringLiteral("ВЫход"))->trigger();
        // Exit stores whether the helper is shown, which is off again after the second toggle.
        QCOMPARE(e.host.settings.value(QStringLiteral("helper")), QStringLiteral("False"));
    }

    void editSavesThenOpensTheFile()
    {
        Editor e(QStringLiteral("<p>, 0 \r\n"));
        e.click(0);
        e.action(QStringLiteral("список_изменить"))->trigger();
        // Edit first saves the list, so the click's count of 1 is on disk before xdg-open receives
        // the file path as its only argument.
        QVERIFY(readList(e.userFile()).contains(QStringLiteral("<p>, 1 \r\n")));
        QCOMPARE(e.host.launches.size(), 1);
        QCOMPARE(e.host.launches[0].program, QStringLiteral("xdg-open"));
        QCOMPARE(e.host.launches[0].arguments, QStringList{e.userFile()});
    }

    void reloadForgetsUnsavedUsesAndReportsFailures()
    {
        Editor e(QStringLiteral("<p>, 0 \r\n<b>, 0 \r\n"));
        e.click(1);
        e.action(QStringLiteral("список_заново"))->trigger();
        // Reloading drops the unsaved click count without any message.
        QCOMPARE(e.form->tagList.at(2).count, qint16(0));
        QVERIFY(e.host.messages.isEmpty());

        // 40000 does not fit the qint16 count, so this reload fails, names the file in a message
        // and keeps the entries already shown.
        writeList(e.userFile(), QStringLiteral("<p>, 0 \r\n<b>, 40000 \r\n"));
        e.action(QStringLiteral("список_заново"))->trigger();
        QCOMPARE(e.host.messages.size(), 1);
        QVERIFY(e.host.messages[0].prompt.contains(e.userFile()));
        QCOMPARE(e.shown(), QStringList({"<p>", "<b>"}));
        // The file that failed to load is left for the user to mend.
        e.action(QStringLiteral("ВЫход"))->trigger();
        QVERIFY(readList(e.userFile()).contains(QStringLiteral("40000")));
    }
};

QUILLON_WEB_TEST_MAIN(TestTagListWindow)
#include "tst_taglistwindow.moc"
