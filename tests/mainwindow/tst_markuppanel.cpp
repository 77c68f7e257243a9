/*
 * Drives the main window's markup check and reads its results in three places: the problem list
 * under the source box, the wavy underlines in SourceEdit and the outline drawn in the web
 * preview. Each test builds a fresh Editor fixture and puts the sample page kPage into Text1. It
 * then forces a check through the runner rather than waiting for the typing pause, and reads the
 * problems back through CheckList. Positions are character offsets into the source text, so a test
 * that edits the text re-reads problemStart rather than reusing an old value. The last test ends
 * its window and starts a second fixture from the stored setting, which shows that the on/off
 * switch is carried over.
 */
#include "CheckList.h"
#include "MarkupCheckRunner.h"
#include "MarkupPanel.h"
#include "PreviewSync.h"
#include "SoftBreaks.h"
#include "SourceEdit.h"
#include "support/EditorFixture.h"
#include "support/PageScript.h"
#include "support/WebTestMain.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace quillon;

namespace {

const QString kPage =
    QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Проба</title></head>\n<body>\n"
                   "<p id=\"first\">Начало<div>блок</div></p>\n"
                   "<p>картинка <img src=\"nothere.png\" alt=\"\"></p>\n"
                   "<p id=\"first\">повтор</p>\n"
                   "</body></html>\n");

// Fixture shared by the markup tests: it shows and activates the window so key clicks reach it,
// and stops Timer1 so no preview tick runs in the middle of a test.
struct Editor : EditorFixture {
    Editor()
    {
        start();
        form->show();
        form->activateWindow();
        form->Timer1->stop();
    }
    CheckList *list() const { return form->markup()->list(); }
    // Text1 is held as a plain text box; the cast reaches SourceEdit's shading lists.
    SourceEdit *edit() const { return static_cast<SourceEdit *>(form->Text1); }
    // Puts text in the source box and lets the check run as after a pause in typing.
    bool checked(const QString &text, int problems)
    {
        form->Text1->setPlainText(text);
        return recheck(problems);
    }
    // The spy is made before checkNow, so a checked signal emitted at once is still caught.
    // Success needs a checked emission whose second argument is true within ten seconds, and the
    // expected problem count after it; while only false emissions arrive, the wait goes on until
    // it times out.
    bool recheck(int problems)
    {
        QSignalSpy done(form->markup()->runner(), &MarkupCheckRunner::checked);
        form->markup()->runner()->checkNow();
        return QTest::qWaitFor([&] { return !done.isEmpty() && done.last().at(1).toBool(); }, 10000)
               && list()->problemCount() == problems;
    }
    int caret() const { return form->Text1->textCursor().position(); }
    // setPosition in its default mode collapses any selection, so this only moves the caret.
    void putCaret(int position)
    {
        QTextCursor c = form->Text1->textCursor();
        c.setPosition(position);
        form->Text1->setTextCursor(c);
    }
};

} // namespace

class TestMarkupPanel : public QObject {
    Q_OBJECT
private slots:
    void problemsUnderlinedAndListed()
    {
        Editor e;
        QVERIFY(e.list()->isVisible());
        QVERIFY(e.checked(kPage, 4));
        // Each of the four problems gets one underline; the first starts at the <div> that closed
        // the paragraph, which is also the list's first row.
        QCOMPARE(e.edit()->shading(SourceEdit::Shading::Problems).size(), 4);
        const QTextEdit::ExtraSelection first = e.edit()->shading(SourceEdit::Shading::Problems).first();
        QCOMPARE(first.format.underlineStyle(), QTextCharFormat::WaveUnderline);
        QCOMPARE(first.cursor.selectionStart(), int(kPage.indexOf(QStringLiteral("<div>"))));
        QVERIFY(e.list()->item(0)->text().startsWith(QStringLiteral("Строка 4: Абзац закрыт перед <div>")));
        // The message on hover over the underlined text.
        QVERIFY(e.list()
                    ->messagesAt(int(kPage.indexOf(QStringLiteral("nothere"))))
                    .contains(QStringLiteral("Файла «nothere.png» нет в папке сайта")));
        // Text with no problem under it, such as the word before the picture, gives no messages.
        QVERIFY(e.list()->messagesAt(int(kPage.indexOf(QStringLiteral("картинка")))).isEmpty());
        // The list sits under the source box, inside the width it had.
        QVERIFY(e.list()->geometry().top() >= e.form->Text1->geometry().bottom());
        QCOMPARE(e.list()->geometry().left(), e.form->Text1->geometry().left());
    }

    void f8MovesBetweenProblems()
    {
        Editor e;
        QVERIFY(e.checked(kPage, 4));
        // Key clicks reach Text1 only once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(e.form.get()));
        e.form->Text1->setFocus();
        e.putCaret(0);
        // Starting from offset 0, each F8 moves the caret to the next problem and selects its row:
        // 0, 1, 2, 3 in turn.
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(e.form->Text1, Qt::Key_F8);
            QCOMPARE(e.caret(), int(e.list()->problemStart(i)));
            QCOMPARE(e.list()->currentRow(), i);
        }
        // From the last problem F8 wraps to the first; Shift+F8 then goes back, wrapping from 0 to
        // 3 and then to 2.
        QTest::keyClick(e.form->Text1, Qt::Key_F8);
        QCOMPARE(e.caret(), int(e.list()->problemStart(0)));
        QTest::keyClick(e.form->Text1, Qt::Key_F8, Qt::ShiftModifier);
        QCOMPARE(e.caret(), int(e.list()->problemStart(3)));
        QTest::keyClick(e.form->Text1, Qt::Key_F8, Qt::ShiftModifier);
        QCOMPARE(e.caret(), int(e.list()->problemStart(2)));
    }

    void listAndUnderlinesFollowAnEdit()
    {
        Editor e;
        QVERIFY(e.checked(kPage, 4));
        const int before = int(e.list()->problemStart(1));
        // Typing before the problems moves their underlines at once.
        e.putCaret(int(kPage.indexOf(QStringLiteral("Начало"))));
        e.form->Text1->insertPlainText(QStringLiteral("Самое "));
        // "Самое " is six characters, so problem 1 moves from before to before + 6 as soon as the
        // text changes, without a check. The underlines catch up a moment later, hence the wait.
        QCOMPARE(int(e.list()->problemStart(1)), before + 6);
        QVERIFY(QTest::qWaitFor([&] {
            const auto underlines = e.edit()->shading(SourceEdit::Shading::Problems);
            return underlines.size() == 4 && underlines.at(1).cursor.selectionStart() == before + 6;
        }));
        // The edit has started the runner's pause timer, so a fresh check is already scheduled.
        QVERIFY(e.form->markup()->runner()->pause().isActive());
        // Mending the paragraph takes its two problems away at the next check.
        QString mended = e.form->sourceText();
        // Turning the outer paragraph into a <div> removes both problems it caused; the missing
        // picture and the repeated id stay, in that order.
        mended.replace(QStringLiteral("<p id=\"first\">Самое Начало<div>блок</div></p>"),
                       QStringLiteral("<div id=\"first\">Самое Начало<div>блок</div></div>"));
        e.form->Text1->setPlainText(mended);
        QVERIFY(e.recheck(2));
        QCOMPARE(e.edit()->shading(SourceEdit::Shading::Problems).size(), 2);
        QVERIFY(e.list()->item(0)->text().contains(QStringLiteral("nothere.png")));
        QVERIFY(e.list()->item(1)->text().startsWith(QStringLiteral("Строка 6: id «first» уже есть")));
        // A clean page says so.
        mended.replace(QStringLiteral("<p id=\"first\">повтор"), QStringLiteral("<p>повтор"));
        mended.replace(QStringLiteral("nothere.png"), QStringLiteral("tmp.htm"));
        e.form->Text1->setPlainText(mended);
        QVERIFY(e.recheck(0));
        // With no problems the list still holds one row, the message that nothing was found, and
        // no underline is left.
        QCOMPARE(e.list()->count(), 1);
        QCOMPARE(e.list()->item(0)->text(), QStringLiteral("Ошибок в разметке не найдено."));
        QVERIFY(e.edit()->shading(SourceEdit::Shading::Problems).isEmpty());
    }

    // A minified page's line is shown in pieces: its problems are still placed
    // and numbered as in the page.
    void problemsInALongLineStayOnIt()
    {
        QString line;
        for (int i = 0; i < 400; ++i)
            line += QStringLiteral("<i id=\"e%1\">x</i>").arg(i % 399);
        const QString page = QString(kPage).replace(QStringLiteral("<p id=\"first\">повтор</p>"), line);
        Editor e;
        // Before the line is broken, records where the last underline starts and what it covers;
        // these are the reference for the broken layout.
        QVERIFY(e.checked(page, 4));
        const QTextCursor last = e.edit()->shading(SourceEdit::Shading::Problems).last().cursor;
        const int start = last.selectionStart();
        const QString underlined = last.selectedText();
        const QString message = e.list()->item(3)->text();
        QVERIFY(message.startsWith(QStringLiteral("Строка 6: id «e0» уже есть")));

        // setPageText shows the long line in many blocks, here more than twenty, yet the check
        // must still give the same message and numbering.
        e.edit()->setPageText(page);
        QVERIFY(e.edit()->document()->blockCount() > 20);
        QVERIFY(e.recheck(4));
        const QTextDocument &document = *e.edit()->document();
        const int brokenStart = int(e.list()->problemStart(3));
        // textBetween over the broken document gives the page's own text, so its length up to the
        // problem must equal the start seen in the unbroken text.
        QCOMPARE(textBetween(document, 0, brokenStart).size(), start);
        QCOMPARE(e.list()->item(3)->text(), message);
        // Only the problems on screen are underlined; this one is once gone to.
        auto underlineAt = [&] {
            for (const QTextEdit::ExtraSelection &s : e.edit()->shading(SourceEdit::Shading::Problems)) {
                if (s.cursor.selectionStart() == brokenStart)
                    return s.cursor;
            }
            return QTextCursor();
        };
        // The repeated id sits far along the long line, off screen, so no underline starts there
        // until goTo brings it into view.
        QVERIFY(underlineAt().isNull());
        e.list()->goTo(3);
        QVERIFY(QTest::qWaitFor([&] { return !underlineAt().isNull(); }));
        // Once shown, the underline covers the same page text as before the line was broken.
        QCOMPARE(textBetween(document, brokenStart, underlineAt().selectionEnd()), underlined);
    }

    void clickOutlinesTheElementInThePreview()
    {
        Editor e;
        // The spy is attached before the check and the refresh, so the preview's load is not
        // missed.
        QSignalSpy loaded(e.form->WebBrowser1->page(), &QWebEnginePage::loadFinished);
        QVERIFY(e.checked(kPage, 4));
        e.form->refreshCommand();
        QVERIFY(loaded.wait(10000));
        QListWidgetItem *item = e.list()->item(0);
        // Clicking the first row moves the caret to that problem's start, the <div>.
        QTest::mouseClick(e.list()->viewport(), Qt::LeftButton, {}, e.list()->visualItemRect(item).center());
        QCOMPARE(e.caret(), int(kPage.indexOf(QStringLiteral("<div>"))));
        // The paragraph the browser closed before the block is outlined.
        const QString outlined = QStringLiteral(
            "(function(){var b=document.documentElement.lastElementChild;var r=document.getElementById('first')"
            ".getBoundingClientRect();return b.tagName=='DIV'&&b.style.display=='block'"
            "&&Math.abs(parseFloat(b.style.top)-(r.top+scrollY))<1&&Math.abs(parseFloat(b.style.height)-r.height)<1;})("
            ")");
        // The script passes only if the document's last element is a shown DIV whose top and
        // height match, within a pixel, the element with id "first". Adding scrollY turns that
        // element's viewport top into a page coordinate, like the outline's top.
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(e.form->WebBrowser1->page(), outlined).toBool(), 5000);
    }

    void switchIsRemembered()
    {
        QString kept;
        {
            Editor e;
            QVERIFY(e.checked(kPage, 4));
            // The check starts switched on. Turning it off must hide the list, drop every
            // underline, disable the следующая_ошибка action and store "False" under markupcheck.
            QAction *check = e.action(QStringLiteral("проверка_разметки"));
            QVERIFY(check->isChecked());
            check->setChecked(false);
            QVERIFY(e.list()->isHidden());
            QVERIFY(e.edit()->shading(SourceEdit::Shading::Problems).isEmpty());
            QVERIFY(!e.action(QStringLiteral("следующая_ошибка"))->isEnabled());
            kept = e.host.settings.value(QStringLiteral("markupcheck"));
            QCOMPARE(kept, QStringLiteral("False"));
        }
        // The inner block has ended the first window. The stored value goes in before start(), so
        // the new window starts with the check off and its runner disabled.
        EditorFixture next;
        next.host.settings.insert(QStringLiteral("markupcheck"), kept);
        next.start();
        QVERIFY(!next.action(QStringLiteral("проверка_разметки"))->isChecked());
        QVERIFY(next.form->markup()->list()->isHidden());
        QVERIFY(!next.form->markup()->runner()->isEnabled());
    }
};

QUILLON_WEB_TEST_MAIN(TestMarkupPanel)
#include "tst_markuppanel.moc"
