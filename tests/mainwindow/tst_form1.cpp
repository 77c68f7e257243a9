/*
 * Tests the main editor window, Form1, through a fixture that builds the window, owns a temporary
 * folder and gives it a host object. The host answers questions, file dialogs and input prompts
 * from queues the test fills in advance, and records every message, launch, settings write and
 * prompt. Most tests build an Editor, call startUp, then drive commands by triggering menu actions
 * found by object name or by calling form methods directly. They then check the text box, the name
 * and folder boxes, the IsSaved, PreviewPending and Trackers flags, and the files on disk. Each
 * answer or path must be queued before the command that reads it; the tests treat an empty queue
 * as a cancelled dialog.
 */
#include "Form2.h"
#include "HtmlHighlighter.h"
#include "support/EditorFixture.h"
#include "support/WebTestMain.h"
#include "support/WindowInvariants.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using namespace quillon;

namespace {

// A new page's bytes with CRLF line ends. A saved new page matches these bytes exactly. The
// preview file tmp.htm holds one more CRLF at the end, so tests compare it with kTemplate +
// "\r\n".
const QByteArray kTemplate =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n<html>\r\n<head><title>\r\n"
    "\r\n</title></head>\r\n<body>\r\n\r\n\r\n</body>\r\n</html>\r\n";

// Calls create() in the constructor, so the window exists but startUp has not run. Tests that need
// a started window must call startUp themselves, and a command line passed here is read only then.
struct Editor : EditorFixture {
    explicit Editor(const QString &commandLine = QString()) : EditorFixture(commandLine) { create(); }
    // Sends real key clicks to Text1, so the box's normal change handling runs, which setPlainText
    // in other tests does not go through in the same way.
    void type(const QString &text) { QTest::keyClicks(form->Text1, text); }
};

} // namespace

class TestForm1 : public QObject {
    Q_OBJECT
private slots:
    // The side panel's captions fit and nothing runs into anything, with the
    // tag list shown or not.
    void layoutHolds_data()
    {
        // One row runs the layout checks with the tag list in its first state, the other after
        // toggling it, so both arrangements of the side panel are measured.
        QTest::addColumn<bool>("tagList");
        QTest::newRow("without the tag list") << false;
        QTest::newRow("with the tag list") << true;
    }
    void layoutHolds()
    {
        QFETCH(bool, tagList);
        // Uses start() rather than Editor, and waits until the window is exposed so the geometry
        // checked below is the real on-screen one.
        EditorFixture e;
        e.start();
        e.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(e.form.get()));
        if (tagList)
            e.form->toggleHelperCommand();
        verifyCaptionsFit(e.form.get());
        verifyControlsApart(e.form->centralWidget());
    }

    // Each row names an action by object name, with its expected caption, shortcut and enabled
    // state. A default-constructed QKeySequence stands for no shortcut. Only cancelrepl starts
    // disabled, since no replacement exists yet to undo.
    void menuHasEveryCommandByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<bool>("enabled");
        const QKeySequence none;
        QTest::newRow("новый") << "новый"
                               << "Создать" << QKeySequence(Qt::CTRL | Qt::Key_N) << true;
        QTest::newRow("открыть") << "открыть"
                                 << "Открыть..." << QKeySequence(Qt::CTRL | Qt::Key_O) << true;
        QTest::newRow("сохранить_текущий") << "сохранить_текущий"
                                           << "Сохранить" << QKeySequence(Qt::CTRL | Qt::Key_S) << true;
        QTest::newRow("сохранить") << "сохранить"
                                   << "Сохранить как..." << QKeySequence(Qt::CTRL | Qt::Key_T) << true;
        QTest::newRow("пред") << "пред"
                              << "Предпросмотр на полном экране" << QKeySequence(Qt::Key_F12) << true;
        QTest::newRow("ВЫход") << "ВЫход"
                               << "Выход" << none << true;
        QTest::newRow("Заменить") << "Заменить"
                                  << "Заменить" << none << true;
        QTest::newRow("cancelrepl") << "cancelrepl"
                                    << "Отменить замену" << none << false;
        QTest::newRow("а05с") << "а05с"
                              << "0.5" << none << true;
        QTest::newRow("вручную") << "вручную"
                                 << "Вручную" << none << true;
        QTest::newRow("обновить") << "обновить"
                                  << "ОБновить" << QKeySequence(Qt::Key_F5) << true;
        QTest::newRow("цвета") << "цвета"
                               << "Таблица цветов" << QKeySequence(Qt::Key_F2) << true;
        QTest::newRow("рисунок") << "рисунок"
                                 << "Вставка рисунка" << QKeySequence(Qt::Key_F3) << true;
        QTest::newRow("таблица") << "таблица"
                                 << "Вставка таблицы" << QKeySequence(Qt::Key_F4) << true;
        QTest::newRow("Помошник") << "Помошник"
                                  << "Показать\\скрыть" << QKeySequence(Qt::Key_F6) << true;
        QTest::newRow("список_заново") << "список_заново"
                                       << "Перезагрузить из файла" << none << true;
        QTest::newRow("о") << "о"
                           << "Вызов справки" << QKeySequence(Qt::Key_F1) << true;
        QTest::newRow("хтмл") << "хтмл"
                              << "Справка по HTML" << none << true;
        QTest::newRow("обн") << "обн"
                             << "Обновление страницы" << none << true;
    }
    void menuHasEveryCommandByName()
    {
        QFETCH(QString, name);
        Editor e;
        QAction *a = e.action(name);
        // Stops the row with the action's name before the null pointer would be dereferenced by
        // the QTEST checks.
        QVERIFY2(a, qPrintable(name));
        QTEST(a->text(), "caption");
        QTEST(a->shortcut(), "shortcut");
        QTEST(a->isEnabled(), "enabled");
    }

    // With no command line, startUp loads the template, marks the page saved, hides the helper
    // list, clears Trackers and the name box, and sets both the folder box and CurrentFolder to
    // the process's current directory.
    void startsWithTheNewPageTemplate()
    {
        Editor e;
        QVERIFY(e.form->startUp());
        // Text1 holds LF line ends, so they are turned back into CRLF before the byte comparison
        // with kTemplate.
        QCOMPARE(e.form->Text1->toPlainText().toUtf8().replace("\n", "\r\n"), kTemplate);
        QVERIFY(e.form->IsSaved);
        QVERIFY(!e.form->HelperVisible);
        QCOMPARE(e.form->Trackers, qint16(0));
        QCOMPARE(e.form->Text2->text(), QString());
        QCOMPARE(e.form->Text3->text(), QDir::currentPath());
        QCOMPARE(e.form->CurrentFolder, QDir::currentPath());
        QCOMPARE(e.form->windowTitle(), QStringLiteral("Orlanto HTML редактор"));
        // startUp also writes the preview file tmp.htm into the fixture folder, with the extra
        // trailing CRLF.
        QCOMPARE(readAll(e.path(QStringLiteral("tmp.htm"))), kTemplate + "\r\n");
        QVERIFY(e.form->form2);
        // The help window exists before start-up ends: the menu may reach it at any time.
        EditorFixture early;
        early.create();
        early.action(QStringLiteral("о"))->trigger();
        QVERIFY(early.form->form2->isVisible());
        QCOMPARE(e.form->form2->findChild<QLabel *>(QStringLiteral("Label5"))->text(),
                 QStringLiteral("Текущая версия: 1. 18"));
    }

    // Only the exact stored text "True" shows the list. The empty row inserts no key at all, and
    // any other text, such as "yes", leaves it hidden.
    void helperSettingDecidesTheList_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("visible");
        QTest::newRow("True") << "True" << true;
        QTest::newRow("False") << "False" << false;
        QTest::newRow("absent") << "" << false;
        QTest::newRow("garbage") << "yes" << false;
    }
    void helperSettingDecidesTheList()
    {
        QFETCH(QString, stored);
        Editor e;
        if (!stored.isEmpty())
            e.host.settings.insert(QStringLiteral("helper"), stored);
        e.form->startUp();
        QTEST(e.form->HelperVisible, "visible");
    }

    void commandLinePageOpensLikeAChosenFile_data()
    {
        QTest::addColumn<bool>("quoted");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << false << "page.htm";
        QTest::newRow("quoted with blanks") << true << "my page.HTML";
    }
    // A page path on the command line loads as if chosen in the open dialog. Surrounding double
    // quotes are removed, so a name with blanks still works.
    void commandLinePageOpensLikeAChosenFile()
    {
        QFETCH(bool, quoted);
        QFETCH(QString, name);
        QTemporaryDir site;
        QVERIFY(writeAll(site.filePath(name), "<p>hi</p>\n"));
        const QString path = site.filePath(name);
        Editor e(quoted ? QLatin1Char('"') + path + QLatin1Char('"') : path);
        QVERIFY(e.form->startUp());
        QCOMPARE(e.form->Text1->toPlainText(), QStringLiteral("<p>hi</p>\n"));
        // The name box gets the bare file name, while the folder box and CurrentFolder get the
        // page's folder. The preview tmp.htm is written beside the page, not in the fixture
        // folder, as the last two checks show.
        QCOMPARE(e.form->Text2->text(), name);
        QCOMPARE(e.form->Text3->text(), site.path());
        QCOMPARE(e.form->CurrentFolder, site.path());
        QVERIFY(e.form->IsSaved);
        QVERIFY(!QFile::exists(e.path(QStringLiteral("tmp.htm"))));
        QCOMPARE(readAll(site.filePath(QStringLiteral("tmp.htm"))), QByteArray("<p>hi</p>\n\r\n"));
    }

    // A non-HTML file is handed to xdg-open with the unquoted path as its only argument. startUp
    // returns false, the window is never shown, and a successful launch produces no message.
    void commandLineOtherFileGoesToTheDesktop()
    {
        Editor e(QStringLiteral("\"/tmp/notes.txt\""));
        QVERIFY(!e.form->startUp());
        QCOMPARE(e.host.launches.size(), 1);
        QCOMPARE(e.host.launches[0].program, QStringLiteral("xdg-open"));
        QCOMPARE(e.host.launches[0].arguments, QStringList{QStringLiteral("/tmp/notes.txt")});
        QVERIFY(e.host.messages.isEmpty());
        QVERIFY(!e.form->isVisible());
    }

    // When the launch fails, startUp still returns false and one message naming the opener is
    // shown.
    void commandLineLaunchFailureIsReported()
    {
        Editor e(QStringLiteral("/tmp/notes.txt"));
        e.host.launchSucceeds = false;
        QVERIFY(!e.form->startUp());
        QCOMPARE(e.host.messages.size(), 1);
        QVERIFY(e.host.messages[0].prompt.contains(QStringLiteral("xdg-open")));
    }

    // Exit writes the five settings in this order before asking about unsaved work, so they are
    // stored even when the user cancels. formwidth is stored as text with a leading blank, and
    // helper as "False" because the list is hidden.
    void exitWritesSettingsInOrderEvenWhenCancelled()
    {
        Editor e;
        e.form->startUp();
        e.type(QStringLiteral("x"));
        QSignalSpy ended(e.form.get(), &Form1::ended);
        // Cancel on the Yes/No/Cancel warning keeps the program running and tmp.htm on disk. A
        // second Exit answered No emits ended once and deletes tmp.htm.
        e.host.answers.enqueue(Answer::Cancel);
        e.action(QStringLiteral("ВЫход"))->trigger();
        QCOMPARE(e.host.settingsWritten, QStringList({"formwidth", "formheight", "formtop", "formleft", "helper"}));
        QCOMPARE(e.host.settings.value(QStringLiteral("formwidth")), QStringLiteral(" 10095"));
        QCOMPARE(e.host.settings.value(QStringLiteral("helper")), QStringLiteral("False"));
        QCOMPARE(e.host.messages.size(), 1);
        QCOMPARE(e.host.messages[0].title, QStringLiteral("Выход"));
        QCOMPARE(e.host.messages[0].buttons, Buttons::YesNoCancel);
        QCOMPARE(e.host.messages[0].icon, Icon::Warning);
        QCOMPARE(ended.size(), 0);
        QVERIFY(QFile::exists(e.path(QStringLiteral("tmp.htm"))));

        e.host.answers.enqueue(Answer::No);
        e.action(QStringLiteral("ВЫход"))->trigger();
        QCOMPARE(ended.size(), 1);
        QVERIFY(!QFile::exists(e.path(QStringLiteral("tmp.htm"))));
    }

    // Closing the window asks only Yes or No. A Yes that leads to a failed save must refuse the
    // close event, so unsaved work is never dropped.
    void closingAsksYesNoAndNeverLosesWork()
    {
        Editor e;
        e.form->startUp();
        e.type(QStringLiteral("x"));
        // Yes on an untitled page, then the save dialog cancelled: the window stays.
        e.host.answers.enqueue(Answer::Yes);
        QCloseEvent refused;
        QApplication::sendEvent(e.form.get(), &refused);
        QVERIFY(!refused.isAccepted());
        QCOMPARE(e.host.messages.last().buttons, Buttons::YesNo);
        // The untitled page makes Yes open the save dialog once. The savePaths queue is empty, so
        // the dialog counts as cancelled and the event stays ignored.
        QCOMPARE(e.host.saveFilters.size(), 1);

        // Yes with a file chosen: saved, then the program ends.
        e.host.answers.enqueue(Answer::Yes);
        e.host.savePaths.enqueue(e.path(QStringLiteral("kept.htm")));
        QSignalSpy ended(e.form.get(), &Form1::ended);
        QCloseEvent accepted;
        QApplication::sendEvent(e.form.get(), &accepted);
        QVERIFY(accepted.isAccepted());
        QCOMPARE(ended.size(), 1);
        // The typed x went in at the caret at the start of the page, so the saved file begins with
        // x followed by the template.
        QVERIFY(readAll(e.path(QStringLiteral("kept.htm"))).startsWith("x<!DOCTYPE"));
    }

    // New resets the text, Trackers and saved flag but leaves the name box showing the last opened
    // file. A plain save then writes the template straight over a.htm without asking for a path.
    void newKeepsTheNameBoxAndSaveOverwritesThatFile()
    {
        Editor e;
        QVERIFY(writeAll(e.path(QStringLiteral("a.htm")), "old\r\n"));
        e.form->startUp();
        e.host.openPaths.enqueue(e.path(QStringLiteral("a.htm")));
        QVERIFY(e.form->openDocument());
        e.form->Trackers = 1;
        QVERIFY(e.form->newDocument());
        QCOMPARE(e.form->Text2->text(), QStringLiteral("a.htm"));
        QCOMPARE(e.form->Trackers, qint16(0));
        QVERIFY(e.form->IsSaved);
        QVERIFY(e.form->saveDocument());
        QCOMPARE(readAll(e.path(QStringLiteral("a.htm"))), kTemplate);
    }

    // Three commands each stop before changing the text. Cancel on New's question stops New. Yes
    // with no queued save path cancels the save and so stops New. Yes on Open's question also
    // cancels the save, and the open dialog is never shown.
    void saveQuestionCancelOrFailedSaveStopsTheCommand()
    {
        Editor e;
        e.form->startUp();
        e.type(QStringLiteral("work"));
        const QString before = e.form->Text1->toPlainText();
        e.host.answers.enqueue(Answer::Cancel);
        QVERIFY(!e.form->newDocument());
        e.host.answers.enqueue(Answer::Yes); // then the save dialog is cancelled
        QVERIFY(!e.form->newDocument());
        e.host.answers.enqueue(Answer::Yes);
        QVERIFY(!e.form->openDocument());
        QCOMPARE(e.host.openFilters.size(), 0);
        QCOMPARE(e.form->Text1->toPlainText(), before);
        QVERIFY(!e.form->IsSaved);
        // The test expects New's question to be titled Выход. Message 2 is Open's question, with
        // its own title.
        QCOMPARE(e.host.messages[0].title, QStringLiteral("Выход"));
        QCOMPARE(e.host.messages[2].title, QStringLiteral("Открытие нового файла"));
    }

    // No skips saving, then the open dialog has no queued path and is cancelled. Nothing changes,
    // tmp.htm stays, and the dialog's first filter is checked.
    void cancelledOpenChangesNothing()
    {
        Editor e;
        e.form->startUp();
        e.type(QStringLiteral("x"));
        e.host.answers.enqueue(Answer::No);
        QVERIFY(!e.form->openDocument());
        QVERIFY(!e.form->IsSaved);
        QVERIFY(QFile::exists(e.path(QStringLiteral("tmp.htm"))));
        QCOMPARE(e.host.openFilters.size(), 1);
        QCOMPARE(e.host.openFilters[0][0].caption, QStringLiteral("Страницы HTML"));
    }

    // Each row gives a file's bytes and the bytes a plain save must write back after opening it
    // unchanged. The rows cover UTF-8 with LF, a single-byte page with CRLF, a lone 0xA0 byte, a
    // last line with no line end (no end is added), and an empty file.
    void openAndSaveKeepTheBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("saved");
        const QString russian = QStringLiteral("<p>Пример текста на странице</p>");
        QTest::newRow("lf utf-8") << (russian + "\n<br>\n").toUtf8() << (russian + "\n<br>\n").toUtf8();
        QTest::newRow("crlf windows-1251") << QByteArray(
            "<p>\xCF\xF0\xE8\xEC\xE5\xF0 \xF2\xE5\xEA\xF1\xF2\xE0 \xED\xE0 \xF1\xF2\xF0\xE0\xED\xE8\xF6\xE5</p>\r\n")
                                           << QByteArray("<p>\xCF\xF0\xE8\xEC\xE5\xF0 \xF2\xE5\xEA\xF1\xF2\xE0 "
                                                         "\xED\xE0 \xF1\xF2\xF0\xE0\xED\xE8\xF6\xE5</p>\r\n");
        QTest::newRow("no-break space kept") << QByteArray("a\xA0"
                                                           "b\r\n")
                                             << QByteArray("a\xA0"
                                                           "b\r\n");
        QTest::newRow("last line without end kept so") << QByteArray("a\r\nb") << QByteArray("a\r\nb");
        QTest::newRow("empty file") << QByteArray() << QByteArray();
    }
    void openAndSaveKeepTheBytes()
    {
        QFETCH(QByteArray, bytes);
        Editor e;
        QVERIFY(writeAll(e.path(QStringLiteral("p.htm")), bytes));
        e.form->startUp();
        e.host.openPaths.enqueue(e.path(QStringLiteral("p.htm")));
        QVERIFY(e.form->openDocument());
        QVERIFY(e.form->IsSaved);
        QVERIFY(e.form->saveDocument());
        QTEST(readAll(e.path(QStringLiteral("p.htm"))), "saved");
    }

    // Saving over an existing page keeps its permission bits. The expected value adds ReadUser and
    // WriteUser because QFile::permissions reports the current user's rights, and that user owns
    // the file.
    void savingKeepsThePermissions()
    {
        Editor e;
        e.form->startUp();
        const QString page = e.path(QStringLiteral("p.htm"));
        QVERIFY(writeAll(page, "<p>x</p>\r\n"));
        const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
        QVERIFY(QFile::setPermissions(page, permissions));
        QVERIFY(e.open(page));
        QVERIFY(e.form->saveDocument());
        QCOMPARE(QFile::permissions(page), permissions | QFileDevice::ReadUser | QFileDevice::WriteUser);
    }

    // Each of CR, LF and CRLF ends one line, and nothing follows the last line end. For example,
    // "\r\na\rb\n\n" gives an empty line, a, b and an empty line: four lines in all.
    void loadingGivesWhatAppendingLineByLineGives_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
        QTest::newRow("no last line end") << QByteArray("a\nb") << QStringList{"a", "b"};
        QTest::newRow("mixed and empty lines") << QByteArray("\r\na\rb\n\n") << QStringList{"", "a", "b", ""};
        QTest::newRow("empty") << QByteArray() << QStringList{};
    }
    void loadingGivesWhatAppendingLineByLineGives()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        Editor e;
        e.form->startUp();
        QVERIFY(writeAll(e.path(QStringLiteral("p.htm")), bytes));
        // opener loads the text but, unlike openDocument, leaves the page unsaved and a preview
        // pending.
        QVERIFY(e.form->opener(e.path(QStringLiteral("p.htm"))));
        QVERIFY(!e.form->IsSaved);
        QVERIFY(e.form->PreviewPending);
        const QString loaded = e.form->Text1->toPlainText();
        // The box is cleared and rebuilt with AddStr one line at a time. Both ways must give the
        // same text.
        e.form->Text1->clear();
        for (const QString &line : lines)
            e.form->AddStr(line);
        QCOMPARE(loaded, e.form->Text1->toPlainText());
    }

    // On save, characters that have a byte in the page's encoding are written as that byte. The
    // arrow, which has none, becomes the decimal reference &#8594;, and the final LF becomes CRLF.
    void typedCharactersOutsideTheEncodingBecomeReferences()
    {
        Editor e;
        e.form->startUp();
        e.form->Text1->setPlainText(QStringLiteral("Ж → €\n"));
        e.host.savePaths.enqueue(e.path(QStringLiteral("new.htm")));
        QVERIFY(e.form->saveDocument());
        QCOMPARE(readAll(e.path(QStringLiteral("new.htm"))), QByteArray("\xC6 &#8594; \x88\r\n"));
        QCOMPARE(e.form->Text2->text(), QStringLiteral("new.htm"));
        QVERIFY(e.form->IsSaved);
    }

    // Save As into another folder moves CurrentFolder, the folder box and the process's current
    // directory there. tmp.htm leaves the old folder and is rewritten in the new one, while
    // Trackers and PreviewPending are cleared.
    void saveAsMovesThePreview()
    {
        Editor e;
        e.form->startUp();
        QDir(e.dir.path()).mkdir(QStringLiteral("site"));
        e.form->Trackers = 1;
        e.host.savePaths.enqueue(e.path(QStringLiteral("site/new.htm")));
        QVERIFY(e.form->saveDocumentAs());
        QCOMPARE(e.form->Trackers, qint16(0));
        QCOMPARE(e.form->CurrentFolder, e.path(QStringLiteral("site")));
        QCOMPARE(e.form->Text3->text(), e.path(QStringLiteral("site")));
        QCOMPARE(QDir::currentPath(), e.path(QStringLiteral("site")));
        QVERIFY(!QFile::exists(e.path(QStringLiteral("tmp.htm"))));
        QCOMPARE(readAll(e.path(QStringLiteral("site/tmp.htm"))), kTemplate + "\r\n");
        QVERIFY(!e.form->PreviewPending);
        QVERIFY(e.form->IsSaved);
    }

    void saveFailuresAreReported_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("missing folder") << "nowhere/p.htm";
        QTest::newRow("folder in place of the file") << "taken.htm";
    }
    // Both rows make the write fail: the folder is missing, or a folder already holds the file's
    // name. The folder is created in every row but only matters in the second. One error message
    // names the path, and the page stays unsaved and untitled.
    void saveFailuresAreReported()
    {
        QFETCH(QString, target);
        Editor e;
        QDir(e.dir.path()).mkdir(QStringLiteral("taken.htm"));
        e.form->startUp();
        e.type(QStringLiteral("x"));
        e.host.savePaths.enqueue(e.path(target));
        QVERIFY(!e.form->saveDocument());
        QVERIFY(!e.form->IsSaved);
        QCOMPARE(e.host.messages.size(), 1);
        QVERIFY(e.host.messages[0].prompt.contains(e.path(target)));
        QCOMPARE(e.host.messages[0].icon, Icon::Error);
        QCOMPARE(e.form->Text2->text(), QString());
    }

    void openFailuresLeaveEverythingAsItWas_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("missing") << "none.htm";
        QTest::newRow("folder") << "dir.htm";
    }
    // After No to the save question, opening a missing file or a folder fails with a second
    // message naming the path. Text, flags, name box and tmp.htm all stay as they were.
    void openFailuresLeaveEverythingAsItWas()
    {
        QFETCH(QString, target);
        Editor e;
        QDir(e.dir.path()).mkdir(QStringLiteral("dir.htm"));
        e.form->startUp();
        e.type(QStringLiteral("x"));
        const QString text = e.form->Text1->toPlainText();
        e.host.answers.enqueue(Answer::No);
        e.host.openPaths.enqueue(e.path(target));
        QVERIFY(!e.form->openDocument());
        QCOMPARE(e.form->Text1->toPlainText(), text);
        QVERIFY(!e.form->IsSaved);
        QCOMPARE(e.form->Text2->text(), QString());
        QCOMPARE(e.host.messages.size(), 2);
        QVERIFY(e.host.messages[1].prompt.contains(e.path(target)));
        QVERIFY(QFile::exists(e.path(QStringLiteral("tmp.htm"))));
    }

    // Both prompts are always asked, and the text changes only when both answers are non-empty.
    // Matching runs left to right without overlap and is case-sensitive. For example, "aaaa aaa"
    // with aa by b gives bb, then b plus the leftover a, which is "bb ba". In the one-answer row
    // the second prompt finds the queue empty and counts as cancelled.
    void replaceAsksTwiceAndChangesTheTextOnce_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("undoable");
        QTest::newRow("aa by b") << QStringList{"aa", "b"} << "aaaa aaa\n"
                                 << "bb ba\n"
                                 << true;
        QTest::newRow("first cancelled") << QStringList{"", "b"} << "aaaa\n"
                                         << "aaaa\n"
                                         << false;
        QTest::newRow("second cancelled") << QStringList{"a"} << "aaaa\n"
                                          << "aaaa\n"
                                          << false;
        QTest::newRow("case counts") << QStringList{"Td", "x"} << "td Тд\n"
                                     << "td Тд\n"
                                     << false;
    }
    void replaceAsksTwiceAndChangesTheTextOnce()
    {
        QFETCH(QStringList, answers);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(bool, undoable);
        Editor e;
        e.form->startUp();
        e.form->Text1->setPlainText(text);
        // The page is marked saved first so the check below shows that the replacement clears the
        // flag.
        e.form->IsSaved = true;
        for (const QString &a : answers)
            e.host.inputs.enqueue(a);
        // Exactly one textChanged shows that every match is replaced in a single edit.
        QSignalSpy changes(e.form->Text1, &QPlainTextEdit::textChanged);
        e.action(QStringLiteral("Заменить"))->trigger();
        QCOMPARE(e.host.inputRequests.size(), 2);
        QCOMPARE(e.host.inputRequests[0].prompt, QStringLiteral("Исходное выражение?"));
        QCOMPARE(e.host.inputRequests[1].prompt, QStringLiteral("Чем заменить?"));
        QCOMPARE(e.host.inputRequests[1].title, QStringLiteral("Замена"));
        QCOMPARE(e.form->Text1->toPlainText(), expected);
        QCOMPARE(e.action(QStringLiteral("cancelrepl"))->isEnabled(), undoable);
        if (undoable) {
            QCOMPARE(changes.size(), 1);
            QVERIFY(!e.form->IsSaved);
        }
    }

    // cancelrepl restores the text from before the replacement and then disables itself.
    void undoReplacementPutsTheTextBack()
    {
        Editor e;
        e.form->startUp();
        e.form->Text1->setPlainText(QStringLiteral("a a\n"));
        e.host.inputs << QStringLiteral("a") << QStringLiteral("bb");
        e.action(QStringLiteral("Заменить"))->trigger();
        QCOMPARE(e.form->Text1->toPlainText(), QStringLiteral("bb bb\n"));
        QAction *undo = e.action(QStringLiteral("cancelrepl"));
        undo->trigger();
        QCOMPARE(e.form->Text1->toPlainText(), QStringLiteral("a a\n"));
        QVERIFY(!undo->isEnabled());

        // The source box's own undo takes the replacement back in one step too.
        e.host.inputs << QStringLiteral("a") << QStringLiteral("bb");
        e.action(QStringLiteral("Заменить"))->trigger();
        // The box's own undo also reverses the whole replacement in one step, because it was a
        // single edit.
        e.form->Text1->undo();
        QCOMPARE(e.form->Text1->toPlainText(), QStringLiteral("a a\n"));

        // Any other change of the text disables it.
        e.host.inputs << QStringLiteral("a") << QStringLiteral("c");
        e.action(QStringLiteral("Заменить"))->trigger();
        QVERIFY(undo->isEnabled());
        // Any later edit, here one typed key, disables cancelrepl, since its saved text no longer
        // matches the page.
        QTest::keyClicks(e.form->Text1, QStringLiteral("x"));
        QVERIFY(!undo->isEnabled());
    }

    // Only the stretch the replacement changed is put back: the caret stays by its text.
    void replacementLeavesTheRestInPlace()
    {
        Editor e;
        e.form->startUp();
        const QString page = QStringLiteral("<h1>Глава</h1>\n<p>текст</p>\n");
        e.form->Text1->setPlainText(page);
        QTextCursor caret = e.form->Text1->textCursor();
        const int inWord = int(page.indexOf(QStringLiteral("екст")));
        caret.setPosition(inWord);
        e.form->Text1->setTextCursor(caret);
        e.host.inputs << QStringLiteral("Глава") << QStringLiteral("Часть первая");
        e.action(QStringLiteral("Заменить"))->trigger();
        QCOMPARE(e.form->Text1->toPlainText(),
                 QString(page).replace(QStringLiteral("Глава"), QStringLiteral("Часть первая")));
        QCOMPARE(e.form->Text1->textCursor().position(), inWord + 7);
        e.action(QStringLiteral("cancelrepl"))->trigger();
        QCOMPARE(e.form->Text1->toPlainText(), page);
        QCOMPARE(e.form->Text1->textCursor().position(), inWord);
    }

    // Each row pairs a command with the object name of the tool window it opens.
    void toolWindowsOpenOnceAndStartAfreshAfterClosing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("window");
        QTest::newRow("colours") << "цвета"
                                 << "Form3";
        QTest::newRow("picture") << "рисунок"
                                 << "Form4";
        QTest::newRow("table") << "таблица"
                               << "Form5";
    }
    void toolWindowsOpenOnceAndStartAfreshAfterClosing()
    {
        QFETCH(QString, command);
        QFETCH(QString, window);
        Editor e;
        e.form->startUp();
        e.action(command)->trigger();
        QPointer<QWidget> first = e.form->findChild<QWidget *>(window);
        QVERIFY(first && first->isVisible());
        e.action(command)->trigger();
        // A second trigger while the window is open must not create another one.
        QCOMPARE(e.form->findChildren<QWidget *>(window).size(), 1);
        first->close();
        // Closing destroys the window, so the QPointer becomes null, and the next trigger builds a
        // fresh window.
        QTRY_VERIFY(first.isNull());
        e.action(command)->trigger();
        QWidget *second = e.form->findChild<QWidget *>(window);
        QVERIFY(second && second->isVisible());
    }

    // Command1 picks the picture from the queued open path. The folder box is changed after
    // picking but before Command2, and the copy goes to the folder shown at that moment. The
    // clipboard gets an IMG tag with a path relative to it.
    void imageDialogReadsTheFolderBoxAtOk()
    {
        Editor e;
        e.form->startUp();
        e.action(QStringLiteral("рисунок"))->trigger();
        QWidget *dialog = e.form->findChild<QWidget *>(QStringLiteral("Form4"));
        QVERIFY(QDir(e.dir.path()).mkdir(QStringLiteral("site")));
        QVERIFY(writeAll(e.path(QStringLiteral("pic.png")), "png"));
        e.host.openPaths.enqueue(e.path(QStringLiteral("pic.png")));
        QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("Command1")), Qt::LeftButton);
        e.form->Text3->setText(e.path(QStringLiteral("site")));
        QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("Command2")), Qt::LeftButton);
        QVERIFY(QFile::exists(e.path(QStringLiteral("site/pic.png"))));
        QCOMPARE(e.host.clipboard, QStringLiteral("<IMG src=\"./pic.png\">"));
    }

    // 3000 copies of a two-line snippet give a 6000-line page with comments, attributes and
    // entities. Colouring continues in idle time, up to 10 s, and must leave the page saved with
    // no undo step.
    void colouringAnOpenedPageIsNoChange()
    {
        Editor e;
        e.form->startUp();
        QByteArray page;
        for (int i = 0; i < 3000; ++i)
            page += "<!-- note\r\n--><p class=\"x\">&nbsp;text</p>\r\n";
        QVERIFY(writeAll(e.path(QStringLiteral("p.htm")), page));
        QVERIFY(e.open(e.path(QStringLiteral("p.htm"))));
        // Colouring goes on in idle time until the whole page is done.
        auto *highlighter = e.form->Text1->document()->findChild<HtmlHighlighter *>();
        QVERIFY(highlighter);
        QTRY_VERIFY_WITH_TIMEOUT(highlighter->isComplete(), 10000);
        QVERIFY(e.form->IsSaved);
        QVERIFY(!e.form->Text1->document()->isUndoAvailable());
        // The status label updates on its own schedule, so it is polled for up to 1.5 s.
        QTRY_COMPARE_WITH_TIMEOUT(e.form->Label4->text(), QStringLiteral("Сохранено"), 1500);
    }

    // A typed key sets PreviewPending and clears IsSaved. The label follows within 1.5 s and shows
    // the saved text again after a successful save.
    void textChangeRuleAndIndicator()
    {
        Editor e;
        e.form->startUp();
        e.form->PreviewPending = false;
        e.type(QStringLiteral("a"));
        QVERIFY(e.form->PreviewPending);
        QVERIFY(!e.form->IsSaved);
        QTRY_COMPARE_WITH_TIMEOUT(e.form->Label4->text(), QStringLiteral("Изменено"), 1500);
        e.host.savePaths.enqueue(e.path(QStringLiteral("s.htm")));
        e.form->saveDocument();
        QTRY_COMPARE_WITH_TIMEOUT(e.form->Label4->text(), QStringLiteral("Сохранено"), 1500);
    }
};

// The macro supplies main() for this test class. The moc include is needed because the Q_OBJECT
// class is defined in this .cpp file.
QUILLON_WEB_TEST_MAIN(TestForm1)
#include "tst_form1.moc"
