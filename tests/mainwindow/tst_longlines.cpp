#include "CheckList.h"
#include "FindBar.h"
#include "Form1Comforts.h"
#include "HtmlHighlighter.h"
#include "PageCopy.h"
#include "Recovery.h"
#include "SoftBreaks.h"
#include "SourceEdit.h"
#include "support/EditorFixture.h"
#include "support/WebTestMain.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QtMath>

using namespace quillon;

namespace {

// A minified page: about 3 MB on one line, no line end at all; every chapter
// numbered, so any forty characters of it occur once.
QString oneLine()
{
    QString line = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>Поход</title></head><body>");
    for (int i = 0; i < 50000; ++i)
        line += QStringLiteral("<p id=\"p%1\">Глава %1: <b>лес</b></p>").arg(i, 5, 10, QLatin1Char('0'));
    return line + QStringLiteral("</body></html>");
}

// A main window and a page of 40,000 short numbered lines: big enough to come
// into the box in two steps.
struct BigPage : EditorFixture {
    QString page;
    SourceEdit *source;

    BigPage()
    {
        for (int i = 0; i < 40000; ++i)
            page += QStringLiteral("<p>Строка %1</p>\n").arg(i);
        start();
        source = static_cast<SourceEdit *>(form->Text1);
    }
    // True when the page opened and is coming into the box.
    bool openPage()
    {
        const QString file = path(QStringLiteral("big.htm"));
        return writeAll(file, page.toUtf8()) && open(file) && source->isFilling();
    }
};

struct Editor : EditorFixture {
    QString page = oneLine();

    Editor()
    {
        start();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(writeAll(path(QStringLiteral("page.htm")), page.toUtf8()));
        QVERIFY(open(path(QStringLiteral("page.htm"))));
    }
    QTextDocument *document() const { return form->Text1->document(); }
    // The line of the page as the editor gives it out (the box keeps no line end after it).
    QString line() const { return form->sourceText().chopped(form->sourceText().endsWith(u'\n') ? 1 : 0); }
    // Where in the line a place of the box is.
    int offsetOf(int position) const { return int(textBetween(*document(), 0, position).size()); }
    // The end of the page's line, before the empty line the box keeps after it.
    int lineEnd() const
    {
        QTextBlock last = document()->lastBlock();
        if (last.length() == 1 && last.previous().isValid())
            last = last.previous();
        return last.position() + last.length() - 1;
    }
    // A letter typed on the keyboard (the test's key helpers know Latin letters only).
    void type(const QString &letter)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, letter);
        QCoreApplication::sendEvent(form->Text1, &press);
    }
    void placeCaret(int position, int anchor = -1)
    {
        QTextCursor caret(document());
        caret.setPosition(anchor < 0 ? position : anchor);
        caret.setPosition(position, QTextCursor::KeepAnchor);
        form->Text1->setTextCursor(caret);
    }
    // The first piece that goes on with the line, past the middle of the page.
    QTextBlock softBreakNear(double fraction) const
    {
        QTextBlock block = document()->findBlock(int(document()->characterCount() * fraction));
        while (block.isValid() && !continuesLine(block))
            block = block.next();
        return block;
    }
};

} // namespace

class TestLongLines : public QObject {
    Q_OBJECT
private slots:
    void editsAnywhereInTheLine_data()
    {
        QTest::addColumn<double>("where");
        QTest::newRow("start") << 0.0;
        QTest::newRow("middle") << 0.5;
        QTest::newRow("end") << 1.0;
    }
    void editsAnywhereInTheLine()
    {
        QFETCH(double, where);
        Editor e;
        // Shown in pieces, given out whole.
        QVERIFY(e.document()->blockCount() > 1000);
        QCOMPARE(e.line(), e.page);
        // Saved unedited, the page keeps its bytes.
        QVERIFY(e.form->saveDocument());
        QCOMPARE(readAll(e.path(QStringLiteral("page.htm"))), e.page.toUtf8());

        const int position = where == 1.0 ? e.lineEnd() : int((e.document()->characterCount() - 1) * where);
        const int offset = e.offsetOf(position);
        e.placeCaret(position);
        e.type(QStringLiteral("ж"));
        QString edited = e.page;
        edited.insert(offset, QStringLiteral("ж"));
        QCOMPARE(e.line(), edited);

        // An edited page is written line by line, each with its line end.
        QVERIFY(e.form->saveDocument());
        QCOMPARE(readAll(e.path(QStringLiteral("page.htm"))), edited.toUtf8() + "\r\n");
    }

    void keysAtASoftBreakActOnTheLine()
    {
        Editor e;
        const QTextBlock piece = e.softBreakNear(0.5);
        QVERIFY(piece.isValid());
        const int offset = e.offsetOf(piece.position());

        // Backspace at a piece's start takes the character before it.
        e.placeCaret(piece.position());
        QTest::keyClick(e.form->Text1, Qt::Key_Backspace);
        QCOMPARE(e.line(), QString(e.page).remove(offset - 1, 1));
        e.form->Text1->undo();
        QCOMPARE(e.line(), e.page);

        // Delete at the end of the piece before it takes the character after it.
        e.placeCaret(piece.position() - 1);
        QTest::keyClick(e.form->Text1, Qt::Key_Delete);
        QCOMPARE(e.line(), QString(e.page).remove(offset, 1));
        e.form->Text1->undo();

        // Enter inside a piece ends the line there, and undo joins it again;
        // Shift+Enter does the same.
        for (const Qt::KeyboardModifier modifier : {Qt::NoModifier, Qt::ShiftModifier}) {
            e.placeCaret(piece.position() + 3);
            QTest::keyClick(e.form->Text1, Qt::Key_Return, modifier);
            QCOMPARE(e.line(), QString(e.page).insert(offset + 3, u'\n'));
            e.form->Text1->undo();
            QCOMPARE(e.line(), e.page);
            QVERIFY(continuesLine(e.softBreakNear(0.5)));
        }
    }

    void copiesAndPastesAcrossASoftBreak()
    {
        Editor e;
        const QTextBlock piece = e.softBreakNear(0.3);
        const int offset = e.offsetOf(piece.position());
        e.placeCaret(piece.position() + 5, piece.position() - 5);
        e.form->Text1->copy();
        const QString copied = e.page.mid(offset - 4, 9);
        QCOMPARE(QGuiApplication::clipboard()->text(), copied);

        e.placeCaret(e.lineEnd());
        e.form->Text1->paste();
        QCOMPARE(e.line(), e.page + copied);
    }

    // An entry of the tag list may hold line ends: each stays a real one
    // wherever in the broken line it goes.
    void tagListEntryKeepsItsLineEnds_data()
    {
        QTest::addColumn<bool>("inFirstPiece");
        QTest::newRow("in a piece that goes on with the line") << false;
        QTest::newRow("in the line's first piece") << true;
    }
    void tagListEntryKeepsItsLineEnds()
    {
        QFETCH(bool, inFirstPiece);
        Editor e;
        const int position = inFirstPiece ? 20 : e.softBreakNear(0.5).position() + 3;
        const int offset = e.offsetOf(position);
        e.placeCaret(position);
        const QString entry = QStringLiteral("<ul>\n<li></li>\n</ul>");
        e.form->UseHelper(entry);
        QCOMPARE(e.line(), QString(e.page).insert(offset, entry));
        QCOMPARE(lineCount(*e.document()), 4);
        e.form->Text1->undo();
        QCOMPARE(e.line(), e.page);
    }

    void findsAndReplacesAcrossASoftBreak()
    {
        Editor e;
        const QTextBlock piece = e.softBreakNear(0.7);
        const int offset = e.offsetOf(piece.position());
        const QString pattern = e.page.mid(offset - 20, 40);
        QCOMPARE(e.page.count(pattern), 1);
        e.placeCaret(0);

        FindBar *bar = e.form->comforts()->findBar();
        QSignalSpy counted(bar, &FindBar::countShown);
        QSignalSpy searched(bar, &FindBar::searched);
        e.action(QStringLiteral("найти"))->trigger();
        bar->findText()->setText(pattern);
        QVERIFY(counted.size() > 0 || counted.wait(10000));
        QVERIFY(searched.size() > 0 || searched.wait(10000));
        QCOMPARE(bar->countLabel()->text(), QStringLiteral("1 из 1"));
        auto selected = [&] {
            const QTextCursor c = e.form->Text1->textCursor();
            return textBetween(*e.document(), c.selectionStart(), c.selectionEnd());
        };
        QCOMPARE(selected(), pattern);
        QCOMPARE(e.offsetOf(e.form->Text1->textCursor().selectionStart()), offset - 20);
        // Stepping goes round to the one match from the counted list and from the lines alike.
        bar->findNext();
        QCOMPARE(selected(), pattern);
        e.placeCaret(0);
        bar->findPrevious();
        QCOMPARE(selected(), pattern);

        // A line end in what replaces it (pasted into the field) is a real one.
        bar->replaceText()->setText(QStringLiteral("[за\nмена]"));
        bar->replaceCurrent();
        QCOMPARE(e.line(), QString(e.page).replace(pattern, QStringLiteral("[за\nмена]")));
    }

    // Each occurrence is replaced where it stands, also one that spans a soft
    // break (every break follows a tag end, many of them a "><").
    void replaceCommandKeepsTheLine_data()
    {
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("with");
        QTest::newRow("inside the pieces") << QStringLiteral("Глава") << QStringLiteral("Часть");
        QTest::newRow("across soft breaks") << QStringLiteral("><") << QStringLiteral("> <");
    }
    void replaceCommandKeepsTheLine()
    {
        QFETCH(QString, find);
        QFETCH(QString, with);
        Editor e;
        e.host.inputs.enqueue(find);
        e.host.inputs.enqueue(with);
        e.action(QStringLiteral("Заменить"))->trigger();
        QCOMPARE(e.line(), QString(e.page).replace(find, with));
        QVERIFY(e.document()->blockCount() > 1000);
        QCOMPARE(lineCount(*e.document()), 2);
        e.action(QStringLiteral("cancelrepl"))->trigger();
        QCOMPARE(e.line(), e.page);
        QCOMPARE(lineCount(*e.document()), 2);
    }

    void recoveryAndPreviewHoldTheLineWhole()
    {
        Editor e;
        const int position = e.softBreakNear(0.5).position();
        const int offset = e.offsetOf(position);
        e.placeCaret(position);
        e.type(QStringLiteral("ж"));
        const QString edited = QString(e.page).insert(offset, QStringLiteral("ж"));

        e.form->keepRecovery();
        RecoveryRecord record;
        QTRY_VERIFY_WITH_TIMEOUT(RecoveryStore::read(e.form->recoveryFile(), record), 5000);
        QCOMPARE(record.text.chopped(record.text.endsWith(u'\n') ? 1 : 0), edited);

        QVERIFY(e.form->WritePreviewFile().isEmpty());
        const QByteArray preview = readAll(e.form->previewPath());
        QVERIFY(preview.startsWith(edited.toUtf8()));
        QVERIFY(!preview.left(edited.toUtf8().size()).contains('\n'));
    }

    // A big page shows its first screens at once while the whole document is
    // built aside; meanwhile the page is whole wherever it is taken, and what is
    // typed into the first screens is in the whole document, the caret where it was.
    void bigPageComesInWithWhatWasTypedMeanwhile_data()
    {
        QTest::addColumn<QString>("where"); // start, end of the first screens, a line selected
        QTest::addColumn<QString>("typed");
        QTest::newRow("nothing") << QString() << QString();
        QTest::newRow("letter at the start") << QStringLiteral("start") << QStringLiteral("x");
        QTest::newRow("letter at the end of the first screens") << QStringLiteral("end") << QStringLiteral("y");
        QTest::newRow("line typed over") << QStringLiteral("line") << QStringLiteral("z");
        QTest::newRow("line taken out") << QStringLiteral("line") << QString();
    }
    void bigPageComesInWithWhatWasTypedMeanwhile()
    {
        QFETCH(QString, where);
        QFETCH(QString, typed);
        BigPage e;
        e.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(e.form.get()));
        SourceEdit *source = e.source;
        const QString &page = e.page;
        QSignalSpy filled(source, &SourceEdit::pageFilled);
        QVERIFY(e.openPage());
        QVERIFY(e.form->IsSaved);
        QCOMPARE(e.form->sourceText(), page);

        QString expected = page;
        QTextCursor caret(source->document());
        if (where == QLatin1String("end")) {
            caret.movePosition(QTextCursor::End);
            expected.insert(caret.position(), typed);
        } else if (where == QLatin1String("line")) {
            caret.setPosition(source->document()->findBlockByNumber(100).position());
            caret.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
            expected.replace(caret.selectionStart(), caret.selectionEnd() - caret.selectionStart(), typed);
        } else {
            expected.prepend(typed);
        }
        if (!where.isEmpty()) {
            source->setTextCursor(caret);
            if (typed.isEmpty())
                QTest::keyClick(source, Qt::Key_Delete);
            else
                QTest::keyClicks(source, typed);
            QVERIFY(!e.form->IsSaved);
        }
        const int caretAt = source->textCursor().position();
        QCOMPARE(e.form->sourceText(), expected);

        QVERIFY(filled.wait(20000));
        QVERIFY(!source->isFilling());
        // The screen shown is coloured at once, not a moment later.
        QVERIFY(!source->firstShownBlock().layout()->formats().isEmpty());
        // The numbers' strip is as wide as the page's last number needs, and the text beside it.
        const QWidget *numbers = source->findChild<QWidget *>(QStringLiteral("lineNumbers"));
        QCOMPARE(numbers->width(), source->lineNumberAreaWidth());
        QCOMPARE(source->viewport()->x(), numbers->geometry().right() + 1);
        QCOMPARE(e.form->sourceText(), expected);
        QCOMPARE(source->toPlainText(), expected);
        QCOMPARE(source->textCursor().position(), caretAt);
        QCOMPARE(e.form->IsSaved, where.isEmpty());
        // What was typed meanwhile is not undone; what is typed now is.
        QVERIFY(!source->document()->isUndoAvailable());
        QTest::keyClicks(source, QStringLiteral("q"));
        QVERIFY(source->document()->isUndoAvailable());
        source->undo();
        QCOMPARE(e.form->sourceText(), expected);
        // The colouring goes on to the page's last lines, coloured once shown.
        QTRY_VERIFY_WITH_TIMEOUT(source->document()->findChild<HtmlHighlighter *>()->isComplete(), 20000);
        const QTextBlock last = source->document()->lastBlock().previous();
        source->moveCursor(QTextCursor::End);
        QTRY_VERIFY(!last.layout()->formats().isEmpty());
        QVERIFY(e.form->saveDocument());
        QCOMPARE(readAll(e.path(QStringLiteral("big.htm"))), expected.toUtf8());
    }

    // Colours go to the lines on screen and to those near them: a line far
    // from the screen has no colours until it is shown, and then has them at once.
    void linesGetTheirColoursWhenShown()
    {
        BigPage e;
        e.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(e.form.get()));
        QSignalSpy filled(e.source, &SourceEdit::pageFilled);
        QVERIFY(e.openPage());
        QVERIFY(filled.wait(20000));
        QTextDocument *document = e.source->document();
        QTRY_VERIFY_WITH_TIMEOUT(document->findChild<HtmlHighlighter *>()->isComplete(), 20000);
        QVERIFY(!document->findBlockByNumber(200).layout()->formats().isEmpty());
        QVERIFY(document->findBlockByNumber(20000).layout()->formats().isEmpty());
        e.source->setTextCursor(QTextCursor(document->findBlockByNumber(20000)));
        QVERIFY(!document->findBlockByNumber(20000).layout()->formats().isEmpty());
        QVERIFY(!e.source->firstShownBlock().layout()->formats().isEmpty());
    }

    // Marks and problems in the first screens stay on their text when the whole page comes
    // in, the font and wrapping set meanwhile hold for all of it, and the find
    // bar counts matches in all of it.
    void commandsPastTheFirstScreensTakeTheWholePage_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("end of the page") << QStringLiteral("end");
        QTest::newRow("all selected") << QStringLiteral("all");
        QTest::newRow("go to line") << QStringLiteral("line");
        QTest::newRow("find") << QStringLiteral("find");
        QTest::newRow("scrolled to the bottom") << QStringLiteral("scroll");
    }

    void commandsPastTheFirstScreensTakeTheWholePage()
    {
        QFETCH(QString, command);
        BigPage e;
        QVERIFY(e.openPage());
        QPlainTextEdit *box = e.form->Text1;
        FindBar *bar = e.form->comforts()->findBar();
        QSignalSpy searched(bar, &FindBar::searched);
        if (command == QLatin1String("end")) {
            QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
        } else if (command == QLatin1String("all")) {
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        } else if (command == QLatin1String("line")) {
            e.host.inputs.enqueue(QStringLiteral("40000"));
            e.action(QStringLiteral("к_строке"))->trigger();
        } else if (command == QLatin1String("scroll")) {
            box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
            QCoreApplication::processEvents();
        } else {
            // The match further on is shown once the rest is in, without holding the window.
            e.action(QStringLiteral("найти"))->trigger();
            bar->findText()->setText(QStringLiteral("Строка 39999"));
            QVERIFY(e.source->isFilling());
            QVERIFY(searched.wait(20000));
        }
        QVERIFY(!e.source->isFilling());

        const QTextCursor caret = box->textCursor();
        const QString selected = caret.selectedText();
        const int end = box->document()->characterCount() - 1;
        if (command == QLatin1String("end")) {
            QCOMPARE(caret.position(), end);
        } else if (command == QLatin1String("all")) {
            QCOMPARE(caret.selectionStart(), 0);
            QCOMPARE(caret.selectionEnd(), end);
            QCOMPARE(e.form->sourceText(), e.page);
        } else if (command == QLatin1String("line")) {
            QCOMPARE(e.host.inputRequests.last().prompt, QStringLiteral("Номер строки (от 1 до 40001):"));
            QCOMPARE(caret.blockNumber(), 39999);
        } else if (command == QLatin1String("scroll")) {
            // The lines shown stay, and the rest of the page lies below them.
            QVERIFY(box->verticalScrollBar()->value() < box->verticalScrollBar()->maximum());
            QCOMPARE(box->document()->blockCount(), 40001);
        } else {
            QCOMPARE(box->textCursor().selectedText(), QStringLiteral("Строка 39999"));
        }
    }

    void statusSaysTheRestIsComing_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("after");
        QTest::newRow("nothing else said") << QString() << QString();
        QTest::newRow("another note meanwhile") << QStringLiteral("Другая заметка") << QStringLiteral("Другая заметка");
    }

    void statusSaysTheRestIsComing()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, after);
        BigPage e;
        QSignalSpy filled(e.source, &SourceEdit::pageFilled);
        QVERIFY(e.openPage());
        QVERIFY(e.form->statusBar()->currentMessage().contains(QStringLiteral("подгружается")));
        if (!meanwhile.isEmpty())
            e.form->note(meanwhile);
        QVERIFY(filled.wait(20000));
        QCOMPARE(e.form->statusBar()->currentMessage(), after);
    }

    void marksAndMatchesFollowTheWholePage()
    {
        BigPage e;
        SourceEdit *source = e.source;
        QSignalSpy filled(source, &SourceEdit::pageFilled);
        QVERIFY(e.openPage());
        QTextCursor mark(source->document());
        mark.setPosition(10);
        mark.setPosition(20, QTextCursor::KeepAnchor);
        source->setShading(SourceEdit::Shading::Matches, {{mark, QTextCharFormat()}});
        // The check itself is off: the problem listed is the test's own.
        e.action(QStringLiteral("проверка_разметки"))->setChecked(false);
        auto *problems = e.form->findChild<CheckList *>(QStringLiteral("CheckList"));
        MarkupProblem problem;
        problem.start = 30;
        problem.end = 35;
        problem.message = QStringLiteral("Проблема");
        problems->setProblems({problem}, true);
        QFont larger = source->font();
        larger.setPointSize(larger.pointSize() + 5);
        source->setFont(larger);
        source->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        FindBar *bar = e.form->comforts()->findBar();
        e.action(QStringLiteral("найти"))->trigger();
        bar->findText()->setText(QStringLiteral("Строка 3999"));

        QVERIFY(filled.count() > 0 || filled.wait(20000));
        const QList<QTextEdit::ExtraSelection> marks = source->shading(SourceEdit::Shading::Matches);
        QCOMPARE(marks.size(), 1);
        QCOMPARE(marks[0].cursor.document(), source->document());
        QCOMPARE(marks[0].cursor.selectionStart(), 10);
        QCOMPARE(marks[0].cursor.selectionEnd(), 20);
        QCOMPARE(problems->problemStart(0), 30);
        QCOMPARE(problems->messagesAt(32), QStringLiteral("Проблема"));
        QCOMPARE(source->document()->defaultFont().pointSize(), larger.pointSize());
        QVERIFY(source->document()->defaultTextOption().wrapMode() != QTextOption::NoWrap);
        // 3999 and 39990…39999.
        QTRY_COMPARE_WITH_TIMEOUT(bar->countLabel()->text().section(QLatin1Char(' '), -1), QStringLiteral("11"), 20000);
    }

    // The page copied out of the box in slices is the page's text, line pieces
    // joined, whatever changes while it is copied.
    void pageCopyIsThePageText_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("editAt"); // -1: no edit; -2: at the end
        QString big;
        for (int i = 0; i < 150000; ++i)
            big += QStringLiteral("<p>Строка %1</p>\n").arg(i);
        QTest::newRow("small page, at once") << QStringLiteral("<p>a</p>\n<p>b</p>") << -1;
        QTest::newRow("big page") << big << -1;
        QTest::newRow("one long line") << oneLine() << -1;
        QTest::newRow("typed at the end meanwhile") << big << -2;
        QTest::newRow("typed at the start meanwhile") << big << 0;
    }
    void pageCopyIsThePageText()
    {
        QFETCH(QString, page);
        QFETCH(int, editAt);
        SourceEdit box;
        QSignalSpy filled(&box, &SourceEdit::pageFilled);
        box.setPageText(page);
        if (box.isFilling())
            QVERIFY(filled.wait(20000));
        if (editAt != -1) {
            // A letter typed and taken back: the text is the same, but the copy
            // is made out of the box, in slices.
            QTextCursor(box.document()).insertText(QStringLiteral("ы"));
            box.undo();
        }
        PageCopy copy(&box);
        QSignalSpy copied(&copy, &PageCopy::copied);
        copy.start();
        if (editAt == -1 && page.size() < 100) {
            // A copy that fits in one slice is made at once.
            QCOMPARE(copied.size(), 1);
        }
        if (editAt != -1) {
            QVERIFY(copy.isCopying());
            QCoreApplication::processEvents();
            QTextCursor cursor(box.document());
            cursor.movePosition(editAt == -2 ? QTextCursor::End : QTextCursor::Start);
            cursor.insertText(QStringLiteral("ы"));
        }
        QVERIFY(copied.size() == 1 || copied.wait(20000));
        QCOMPARE(copied.size(), 1);
        const QString text = copied[0][0].toString();
        QCOMPARE(text, box.pageText());
        QCOMPARE(copied[0][1].value<QList<int>>().isEmpty(), !mayHaveSoftBreaks(*box.document()));
    }

    // A big page comes into the box laid out for it, and keeps following the
    // box's width: a long line far down wraps inside the box once wrapping is
    // on, and again when the box narrows or widens; unwrapped, it stays one
    // line and the horizontal bar reaches its end at every width.
    void bigPageLinesFollowTheBoxWidth_data()
    {
        QTest::addColumn<bool>("wrapped");
        QTest::addColumn<int>("widthChange");
        QTest::newRow("wrapped, narrower") << true << -200;
        QTest::newRow("wrapped, wider") << true << 200;
        QTest::newRow("unwrapped, narrower") << false << -200;
        QTest::newRow("unwrapped, wider") << false << 200;
    }
    void bigPageLinesFollowTheBoxWidth()
    {
        QFETCH(bool, wrapped);
        QFETCH(int, widthChange);
        BigPage e;
        QString longLine;
        for (int i = 0; i < 100; ++i)
            longLine += QStringLiteral("слово%1 ").arg(i);
        constexpr int kLongLine = 30000;
        QStringList lines = e.page.split(QLatin1Char('\n'));
        lines[kLongLine] = longLine;
        e.page = lines.join(QLatin1Char('\n'));
        e.form->resize(900, 700);
        e.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(e.form.get()));
        QVERIFY(e.openPage());
        QTRY_VERIFY_WITH_TIMEOUT(!e.source->isFilling(), 20000);
        e.action(QStringLiteral("перенос_строк"))->setChecked(wrapped);
        const auto laidOutForTheBox = [&e, wrapped] {
            const QTextBlock block = e.source->document()->findBlockByNumber(kLongLine);
            QTextCursor caret(block);
            e.source->setTextCursor(caret);
            e.source->ensureCursorVisible();
            const QTextLayout *layout = block.layout();
            const int box = e.source->viewport()->width();
            if (!wrapped) {
                const int beyond = qCeil(layout->lineAt(0).naturalTextWidth()) - box;
                return layout->lineCount() == 1 && qAbs(e.source->horizontalScrollBar()->maximum() - beyond) <= 16;
            }
            if (layout->lineCount() < 2)
                return false;
            for (int i = 0; i < layout->lineCount(); ++i) {
                if (layout->lineAt(i).naturalTextWidth() > box)
                    return false;
            }
            return true;
        };
        QVERIFY(laidOutForTheBox());
        const int linesBefore = e.source->document()->findBlockByNumber(kLongLine).layout()->lineCount();
        e.form->resize(e.form->width() + widthChange, e.form->height());
        QTRY_VERIFY(laidOutForTheBox());
        if (wrapped) {
            const int linesAfter = e.source->document()->findBlockByNumber(kLongLine).layout()->lineCount();
            QVERIFY(widthChange < 0 ? linesAfter > linesBefore : linesAfter < linesBefore);
        }
    }

    // Ctrl+S on a big page copies it out of the box in slices before the write.
    // Typing at the end meanwhile goes into the file; an edit inside what is
    // copied starts the copy again; another command on the page takes the save
    // in at once, with the text as it stands.
    void saveCommandCopiesInSlices_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("typing at the end") << QStringLiteral("end");
        QTest::newRow("typing at the start") << QStringLiteral("start");
        QTest::newRow("a new page") << QStringLiteral("new");
    }
    void saveCommandCopiesInSlices()
    {
        QFETCH(QString, meanwhile);
        BigPage e;
        QVERIFY(e.openPage());
        QTRY_VERIFY_WITH_TIMEOUT(!e.source->isFilling(), 20000);
        const QString file = e.path(QStringLiteral("big.htm"));
        e.source->moveCursor(QTextCursor::End);
        e.source->insertPlainText(QStringLiteral("x"));
        e.form->findChild<QAction *>(QStringLiteral("сохранить_текущий"))->trigger();
        QCOMPARE(readAll(file), e.page.toUtf8());
        QString expected = e.page + QStringLiteral("x\n");
        if (meanwhile == QLatin1String("new")) {
            QVERIFY(e.form->newDocument());
        } else {
            QTextCursor cursor(e.source->document());
            cursor.movePosition(meanwhile == QLatin1String("end") ? QTextCursor::End : QTextCursor::Start);
            cursor.insertText(QStringLiteral("y"));
            expected =
                meanwhile == QLatin1String("end") ? e.page + QStringLiteral("xy\n") : QStringLiteral("y") + expected;
            QTRY_VERIFY_WITH_TIMEOUT(e.form->IsSaved, 20000);
        }
        QCOMPARE(readAll(file), expected.toUtf8());
        QVERIFY(e.host.messages.isEmpty());
    }

    // A page put into the box and not changed since is copied out as the very
    // text put in, and a copy made out of the box serves the next copies until
    // the box changes: the preview, the page map and the find bar share one text.
    void copiesShareOneText_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("typeMeanwhile");
        QTest::addColumn<bool>("shared");
        QString big;
        for (int i = 0; i < 150000; ++i)
            big += QStringLiteral("<p>Строка %1</p>\n").arg(i);
        QTest::newRow("small page") << QStringLiteral("<p>a</p>\n<p>b</p>\n") << false << true;
        QTest::newRow("carriage return, a line end in the box")
            << QStringLiteral("<p>a</p>\r<p>b</p>") << false << false;
        QTest::newRow("paragraph separator") << QStringLiteral("<p>a\u2029b</p>") << false << false;
        QTest::newRow("one long line") << oneLine() << false << false;
        QTest::newRow("big page") << big << false << true;
        QTest::newRow("big page typed into meanwhile") << big << true << false;
        QString separated = big;
        separated.insert(separated.indexOf(QStringLiteral("Строка 100000")), QChar(QChar::ParagraphSeparator));
        QTest::newRow("big page, paragraph separator far down") << separated << false << false;
    }
    void copiesShareOneText()
    {
        QFETCH(QString, page);
        QFETCH(bool, typeMeanwhile);
        QFETCH(bool, shared);
        SourceEdit box;
        QSignalSpy filled(&box, &SourceEdit::pageFilled);
        box.setPageText(page);
        if (typeMeanwhile) {
            QVERIFY(box.isFilling());
            QTextCursor(box.document()).insertText(QStringLiteral("ы"));
        }
        if (box.isFilling())
            QVERIFY(filled.wait(20000));
        PageCopy copy(&box);
        QSignalSpy copied(&copy, &PageCopy::copied);
        auto copyNow = [&] {
            const qsizetype before = copied.size();
            copy.start();
            return copied.size() > before || copied.wait(20000);
        };
        QVERIFY(copyNow());
        const QString first = copied.last().at(0).toString();
        QCOMPARE(first, box.pageText());
        QCOMPARE(first.constData() == page.constData(), shared);

        QVERIFY(copyNow());
        QCOMPARE(copied.last().at(0).toString(), first);
        QCOMPARE(copied.last().at(0).toString().constData() == first.constData(), !mayHaveSoftBreaks(*box.document()));

        QTextCursor end(box.document());
        end.movePosition(QTextCursor::End);
        end.insertText(QStringLiteral("я"));
        QVERIFY(copyNow());
        QCOMPARE(copied.last().at(0).toString(), box.pageText());
        QVERIFY(copied.last().at(0).toString().endsWith(QStringLiteral("я")));
    }

    // Only the lines on screen keep their shaped glyphs; a line that left the
    // screen lets them go, even when its page was replaced meanwhile.
    void onlyLinesOnScreenKeepTheirGlyphs()
    {
        SourceEdit box;
        box.resize(400, 300);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.setPageText(QStringLiteral("<p>строка</p>\n").repeated(2000));
        box.viewport()->repaint();
        QVERIFY(box.document()->firstBlock().layout()->cacheEnabled());
        box.moveCursor(QTextCursor::End);
        box.viewport()->repaint();
        QVERIFY(!box.document()->firstBlock().layout()->cacheEnabled());
        QVERIFY(box.document()->lastBlock().layout()->cacheEnabled());
        box.setPageText(QStringLiteral("<p>a</p>\n<p>b</p>"));
        box.viewport()->repaint();
        QVERIFY(box.document()->firstBlock().layout()->cacheEnabled());
        QCOMPARE(box.pageText(), QStringLiteral("<p>a</p>\n<p>b</p>"));
    }

    void newPageStopsTheBuild()
    {
        EditorFixture e;
        e.start();
        auto *source = static_cast<SourceEdit *>(e.form->Text1);
        const QString blank = e.form->sourceText();
        QVERIFY(writeAll(e.path(QStringLiteral("big.htm")), QByteArray("<p>line</p>\r\n").repeated(40000)));
        QVERIFY(e.open(e.path(QStringLiteral("big.htm"))));
        QVERIFY(source->isFilling());
        QVERIFY(e.form->newDocument());
        QVERIFY(!source->isFilling());
        QCoreApplication::processEvents();
        QCOMPARE(e.form->sourceText(), blank);
        QVERIFY(e.form->IsSaved);
    }
};

QUILLON_WEB_TEST_MAIN(TestLongLines)
#include "tst_longlines.moc"
