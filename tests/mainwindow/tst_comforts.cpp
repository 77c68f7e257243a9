/*
 * Drives the main form through EditorFixture to check the editing comforts: the find bar with
 * counting, stepping, shading and replacing, Enter and closing-tag handling, tag-pair shading,
 * partial redraws, going to a line, line numbers, wrap, zoom, recent pages, copying and the tag
 * list. Each test builds an Editor, which starts and shows the form. It then acts through the
 * form's named actions and simulated keys and checks the text box's text, caret and selection, the
 * status note and the fixture host's settings, messages and input requests. Tests of remembered
 * settings copy the first host's settings into a second Editor and call start() again so the form
 * reads them.
 */
#include "FindBar.h"
#include "Form1Comforts.h"
#include "SourceEdit.h"
#include "support/EditorFixture.h"
#include "support/WebTestMain.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyleOptionGroupBox>
#include <QTextBlock>
#include <QWebEngineView>

using namespace quillon;

namespace {

// Starts the form, shows it and offers helpers for setting the page, reading the caret and
// selection, and searching through the find bar.
struct Editor : EditorFixture {
    Editor()
    {
        start();
        // The fixture has no tag list to read; that start-up note is not the find bar's.
        form->statusBar()->clearMessage();
        form->show();
        // Waiting for the window to be exposed lets the geometry, screen-grab and focus checks
        // below see a laid-out, drawn window.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    FindBar *bar() const { return form->comforts()->findBar(); }
    // The cast treats Text1 as a SourceEdit, the type whose shading, shown blocks and page text
    // the tests read.
    SourceEdit *source() const { return static_cast<SourceEdit *>(form->Text1); }
    QString note() const { return form->statusBar()->currentMessage(); }
    void setPage(const QString &text, int caret)
    {
        form->Text1->setPlainText(text);
        QTextCursor c = form->Text1->textCursor();
        c.setPosition(caret);
        form->Text1->setTextCursor(c);
    }
    // Returns the selection as start and length: a selection from 5 to 7 gives {5, 2}, and a bare
    // caret at 3 gives {3, 0}.
    QPair<int, int> selection() const
    {
        const QTextCursor c = form->Text1->textCursor();
        return {c.selectionStart(), c.selectionEnd() - c.selectionStart()};
    }
    // Opens the bar and types the pattern; returns once the matches are counted.
    bool find(const QString &pattern, SearchOptions options = {})
    {
        // Triggering the найти action opens the bar; the three boxes are found by object name and
        // set before any text is typed, so every search uses the row's options.
        action(QStringLiteral("найти"))->trigger();
        bar()->findChild<QCheckBox *>(QStringLiteral("matchCase"))->setChecked(options.matchCase);
        bar()->findChild<QCheckBox *>(QStringLiteral("wholeWords"))->setChecked(options.wholeWords);
        bar()->findChild<QCheckBox *>(QStringLiteral("regularExpression"))->setChecked(options.regularExpression);
        // Only the answers to the whole pattern count: a shorter prefix may
        // have been found and counted while the rest was still being typed.
        QTest::keyClicks(bar()->findText(), pattern.chopped(1));
        // The spies are made only after the prefix is typed, so they see only the signals for the
        // full pattern.
        QSignalSpy counted(bar(), &FindBar::countShown);
        QSignalSpy searched(bar(), &FindBar::searched);
        QTest::keyClicks(bar()->findText(), pattern.right(1));
        // A signal may already have come during the last key click, before wait() could start, so
        // a non-empty spy counts as success; otherwise each wait gives up after five seconds and
        // the result is false.
        return (counted.size() > 0 || counted.wait(5000)) && (searched.size() > 0 || searched.wait(5000));
    }
    void typeKey(char key) { QTest::keyClick(form->Text1, key); }
    QString text() const { return form->Text1->toPlainText(); }
    int caret() const { return form->Text1->textCursor().position(); }
};

using Selection = QPair<int, int>;

} // namespace

// Registering SearchOptions lets it serve as a QTest data column.
Q_DECLARE_METATYPE(quillon::SearchOptions)

class TestComforts : public QObject {
    Q_OBJECT
private slots:
    void findAsYouType_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<SearchOptions>("options");
        QTest::addColumn<Selection>("selected");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("note");
        // The page's lines start at 0, 11 and 23; td in either case occurs at 1, 7, 12, 19, 24, 33
        // and 42, seven times, and six of those are whole words because the one at 33 is part of
        // tdx.
        const QString page = QStringLiteral("<TD>1</TD>\n<td>22</td>\n<td class=tdx>333</td>\n");
        QTest::newRow("plain") << page << 0 << "td" << SearchOptions{} << Selection{1, 2} << "1 из 7"
                               << "";
        // With the caret at 11, the first match at or after it is the one at 12, the third of
        // seven.
        QTest::newRow("from the caret") << page << 11 << "td" << SearchOptions{} << Selection{12, 2} << "3 из 7"
                                        << "";
        QTest::newRow("case") << page << 0 << "TD" << SearchOptions{true, false, false} << Selection{1, 2} << "1 из 2"
                              << "";
        QTest::newRow("whole word") << page << 0 << "td" << SearchOptions{false, true, false} << Selection{1, 2}
                                    << "1 из 6"
                                    << "";
        // Only <td>22 at 11 has two or more digits after the tag, giving one match six characters
        // long.
        QTest::newRow("regular expression")
            << page << 0 << "<td>\\d{2,}" << SearchOptions{false, false, true} << Selection{11, 6} << "1 из 1"
            << "";
        // An invalid pattern leaves the caret at 3 with nothing selected and puts the error text
        // in the count label.
        QTest::newRow("bad expression") << page << 3 << "(td" << SearchOptions{false, false, true} << Selection{3, 0}
                                        << "Неверное выражение (знак 4): не хватает закрывающей скобки «)»"
                                        << "";
        QTest::newRow("no match") << page << 3 << "div" << SearchOptions{} << Selection{3, 0} << "не найдено"
                                  << "";
        // Caret 40 is past the only TD>1, at 1, so the search wraps to the start and says so in
        // the status note.
        QTest::newRow("wrap") << page << 40 << "TD>1" << SearchOptions{} << Selection{1, 4} << "1 из 1"
                              << "Поиск продолжен с начала страницы.";
    }
    void findAsYouType()
    {
        QFETCH(QString, page);
        QFETCH(int, caret);
        QFETCH(QString, pattern);
        QFETCH(SearchOptions, options);
        QFETCH(QString, count);
        Editor e;
        e.setPage(page, caret);
        // An invalid expression is typed straight into the bar rather than through find(); the
        // test then checks the red field and label colours and that nothing is shaded.
        if (options.regularExpression && !TextMatcher(pattern, options).isValid()) {
            e.action(QStringLiteral("найти"))->trigger();
            e.bar()->findChild<QCheckBox *>(QStringLiteral("regularExpression"))->setChecked(true);
            QTest::keyClicks(e.bar()->findText(), pattern);
            QCOMPARE(e.bar()->countLabel()->text(), count);
            QCOMPARE(e.bar()->findText()->palette().color(QPalette::Text), QColor(Qt::red));
            QCOMPARE(e.bar()->countLabel()->palette().color(QPalette::WindowText), QColor(Qt::red));
            QVERIFY(e.bar()->shadedMatches().isEmpty());
            // Mending the expression brings the colour back.
            QTest::keyClick(e.bar()->findText(), Qt::Key_Backspace);
            // Backspace turns (td into (t, and typing td) then gives (ttd), which parses.
            QTest::keyClicks(e.bar()->findText(), QStringLiteral("td)"));
            QCOMPARE(e.bar()->findText()->palette().color(QPalette::Text), e.bar()->palette().color(QPalette::Text));
        } else {
            QVERIFY(e.find(pattern, options));
            QCOMPARE(e.bar()->countLabel()->text(), count);
        }
        QTEST(e.selection(), "selected");
        QTEST(e.note(), "note");
        QVERIFY(e.bar()->isVisible());
        // The bar must sit wholly below the text box, not over it.
        QVERIFY(e.bar()->geometry().top() >= e.form->Text1->geometry().bottom());
    }

    void enterStepsThroughTheMatchesAndWraps()
    {
        Editor e;
        // Matches of ab are at 0, 5 and 8; Return steps forward and Shift+Return steps back, each
        // wrapping with its own note.
        e.setPage(QStringLiteral("ab x ab\nab"), 0);
        QVERIFY(e.find(QStringLiteral("ab")));
        QCOMPARE(e.selection(), Selection(0, 2));
        QLineEdit *field = e.bar()->findText();
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(e.selection(), Selection(5, 2));
        QCOMPARE(e.bar()->countLabel()->text(), QStringLiteral("2 из 3"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(e.selection(), Selection(8, 2));
        QTest::keyClick(field, Qt::Key_Return);
        // The third Return passes the last match at 8 and wraps to the first.
        QCOMPARE(e.selection(), Selection(0, 2));
        QCOMPARE(e.note(), QStringLiteral("Поиск продолжен с начала страницы."));
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(e.selection(), Selection(8, 2));
        QCOMPARE(e.note(), QStringLiteral("Поиск продолжен с конца страницы."));

        // Escape closes the bar; Ctrl+G and Ctrl+Shift+G go on with the same text.
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(!e.bar()->isVisible());
        QVERIFY(e.bar()->shadedMatches().isEmpty());
        QCOMPARE(e.action(QStringLiteral("найти_далее"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
        QCOMPARE(e.action(QStringLiteral("найти_ранее"))->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
        // The bar is hidden and the last selection is at 8, so searching backwards finds 5.
        e.action(QStringLiteral("найти_ранее"))->trigger();
        QCOMPARE(e.selection(), Selection(5, 2));
        // An edit since the count: the page is searched afresh.
        QTextCursor top(e.form->Text1->document());
        // Putting ab and a space at the top shifts the selection at 5 to 8 and adds a match at 0,
        // giving matches at 0, 3, 8 and 11; the next one after the selection is at 11.
        top.insertText(QStringLiteral("ab "));
        e.action(QStringLiteral("найти_далее"))->trigger();
        QCOMPARE(e.selection(), Selection(11, 2));
        // Stepping through the actions leaves the closed bar closed.
        QVERIFY(!e.bar()->isVisible());
    }

    void matchesOnScreenAreShaded()
    {
        Editor e;
        QString page;
        // Five hundred one-line paragraphs, each with one <p>, are far more than fit on screen.
        for (int i = 0; i < 500; ++i)
            page += QStringLiteral("<p>строка</p>\n");
        e.setPage(page, 0);
        QVERIFY(e.find(QStringLiteral("<p>")));
        QCOMPARE(e.bar()->countLabel()->text(), QStringLiteral("1 из 500"));
        QTRY_VERIFY(!e.bar()->shadedMatches().isEmpty());
        // Counts the shown lines from the first to the last shown block inclusive; with one match
        // per line the shading must cover exactly those, and a count under 100 shows that
        // off-screen matches are not shaded.
        const int shown = e.source()->lastShownBlock().blockNumber() - e.source()->firstShownBlock().blockNumber() + 1;
        QCOMPARE(e.bar()->shadedMatches().size(), shown);
        QVERIFY(shown < 100);
        // The text box's own match shading holds as many ranges as the bar reports.
        QCOMPARE(e.source()->shading(SourceEdit::Shading::Matches).size(), shown);
    }

    void replaceInTheBarIsOneUndoStepAndMovesOn()
    {
        Editor e;
        // The a's sit at 0, 4 and 8; after the first is replaced by bb they are at 5 and 9, hence
        // the selection (5, 1).
        e.setPage(QStringLiteral("a x a x a"), 0);
        QVERIFY(e.find(QStringLiteral("a")));
        QTest::keyClicks(e.bar()->replaceText(), QStringLiteral("bb"));
        auto *replace = e.bar()->findChild<QPushButton *>(QStringLiteral("replaceOne"));
        replace->click();
        QCOMPARE(e.text(), QStringLiteral("bb x a x a"));
        QCOMPARE(e.selection(), Selection(5, 1));
        replace->click();
        QCOMPARE(e.text(), QStringLiteral("bb x bb x a"));
        // A replacement marks the page as unsaved.
        QVERIFY(!e.form->IsSaved);
        // One undo takes back only the second replacement, so each replacement is a single undo
        // step.
        e.form->Text1->undo();
        QCOMPARE(e.text(), QStringLiteral("bb x a x a"));
        // The menu's own replacement is untouched.
        QCOMPARE(e.action(QStringLiteral("Заменить"))->text(), QStringLiteral("Заменить"));
        QCOMPARE(e.action(QStringLiteral("cancelrepl"))->text(), QStringLiteral("Отменить замену"));
    }

    // Every key that ends a line in other text boxes ends a line of the page:
    // none puts in a line separator, which the page would keep as a character.
    void everyEnterEndsALine_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier);
        QTest::newRow("Shift+Enter on the keypad") << int(Qt::Key_Enter) << int(Qt::ShiftModifier | Qt::KeypadModifier);
    }
    void everyEnterEndsALine()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        Editor e;
        // The caret at 4 sits between a and b, so every row must split the line there and leave
        // the caret at 5, just after the line end.
        e.setPage(QStringLiteral("<p>ab</p>"), 4);
        QTest::keyClick(e.form->Text1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(e.form->sourceText(), QStringLiteral("<p>a\nb</p>"));
        QCOMPARE(e.caret(), 5);
        // The line end is taken back in one undo step.
        e.form->Text1->undo();
        QCOMPARE(e.form->sourceText(), QStringLiteral("<p>ab</p>"));
    }

    void closingTags_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<char>("key");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("caret");
        // Each row sets the page to before with the caret at its end and types key; caret is the
        // expected position afterwards, for example 3 in <p>|</p>.
        QTest::newRow("start tag") << "<p" << '>' << "<p></p>" << 3;
        QTest::newRow("attributes") << "<a href=\"x.htm\"" << '>' << "<a href=\"x.htm\"></a>" << 16;
        // No end tag is put in for a void element, nor inside a comment, script or style.
        QTest::newRow("void element") << "<br" << '>' << "<br>" << 4;
        QTest::newRow("inside a comment") << "<!-- <p" << '>' << "<!-- <p>" << 8;
        QTest::newRow("inside a script") << "<script>\nif (a <b" << '>' << "<script>\nif (a <b>" << 18;
        QTest::newRow("inside a style") << "<style>\n<p" << '>' << "<style>\n<p>" << 11;
        // Typing / after < completes the innermost open element, p here; once </p> is in place, it
        // completes the outer div instead. With nothing open, only the slash goes in.
        QTest::newRow("completes </") << "<div><p>x<" << '/' << "<div><p>x</p>" << 13;
        QTest::newRow("completes the outer one") << "<div><p>x</p><" << '/' << "<div><p>x</p></div>" << 19;
        QTest::newRow("nothing open") << "x<" << '/' << "x</" << 3;
    }
    void closingTags()
    {
        QFETCH(QString, before);
        QFETCH(char, key);
        Editor e;
        e.setPage(before, int(before.size()));
        e.typeKey(key);
        QTEST(e.text(), "after");
        QTEST(e.caret(), "caret");
        // One undo takes back what was put in; the typed character stays.
        if (e.text() != before + QLatin1Char(key)) {
            e.form->Text1->undo();
            QCOMPARE(e.text(), before + QLatin1Char(key));
        }
    }

    // Typing the whole element by hand steps over the end tag put in for it.
    void typingTheEndTagStepsOverTheOnePutIn_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("shiftForBrackets");
        // In every row the page must end up as exactly what was typed: the end tag put in after
        // each start tag is stepped over, not doubled.
        QTest::newRow("whole element") << "<p>two</p>"
                                       << "<p>two</p>" << false;
        // On a keyboard, Shift goes down on its own before "<" and ">".
        QTest::newRow("shift for the brackets") << "<p>two</p>"
                                                << "<p>two</p>" << true;
        QTest::newRow("nested, shift for the brackets") << "<div><b>x</b></div>"
                                                        << "<div><b>x</b></div>" << true;
        QTest::newRow("nested") << "<div><b>x</b></div>"
                                << "<div><b>x</b></div>" << false;
        // Here the typed end tag differs from the one put in, and the page must still hold only
        // what was typed.
        QTest::newRow("other text ends the stepping") << "<p>a</pre"
                                                      << "<p>a</pre>" << false;
        QTest::newRow("a new tag before the end tag") << "<p>a<b>c</b></p>"
                                                      << "<p>a<b>c</b></p>" << false;
    }
    void typingTheEndTagStepsOverTheOnePutIn()
    {
        QFETCH(QString, typed);
        QFETCH(bool, shiftForBrackets);
        Editor e;
        e.setPage(QString(), 0);
        for (const QChar c : typed) {
            // Shift is pressed and released as its own key around < and >, so the stepping must
            // survive a bare Shift key event.
            const bool shifted = shiftForBrackets && (c == u'<' || c == u'>');
            if (shifted)
                QTest::keyPress(e.form->Text1, Qt::Key_Shift);
            // toLatin1 is enough because every typed character is ASCII.
            QTest::keyClick(e.form->Text1, c.toLatin1(), shifted ? Qt::ShiftModifier : Qt::NoModifier);
            if (shifted)
                QTest::keyRelease(e.form->Text1, Qt::Key_Shift, Qt::ShiftModifier);
        }
        QTEST(e.text(), "after");
    }

    void closingTagsCanBeSwitchedOffAndStaySo()
    {
        QStringList written;
        {
            Editor e;
            // The action starts checked; triggering it once switches closing off, after which
            // typing > after <p adds nothing.
            QAction *closing = e.action(QStringLiteral("закрывать_теги"));
            QVERIFY(closing->isCheckable());
            QVERIFY(closing->isChecked());
            closing->trigger();
            e.setPage(QStringLiteral("<p"), 2);
            e.typeKey('>');
            QCOMPARE(e.text(), QStringLiteral("<p>"));
            // Switching it off is written to the host's settings as False at once.
            QCOMPARE(e.host.settings.value(QStringLiteral("closetags")), QStringLiteral("False"));
            written = e.host.settingsWritten;
        }
        Editor again;
        // The setting goes in after the constructor's own start(), so start() is called again for
        // the form to read it.
        again.host.settings.insert(QStringLiteral("closetags"), QStringLiteral("False"));
        again.start();
        QVERIFY(!again.action(QStringLiteral("закрывать_теги"))->isChecked());
        QVERIFY(!again.source()->closingTags());
    }

    void theTagPairAroundTheCaretIsShaded()
    {
        Editor e;
        // With the caret at 1, inside <div>, the div's start and end tags are shaded; position 10
        // lies inside the text xyz, where no pair is shaded.
        e.setPage(QStringLiteral("<div>\n<p>xyz</p>\n</div>"), 1);
        QTRY_COMPARE(e.source()->shading(SourceEdit::Shading::TagPair).size(), 2);
        const auto pair = e.source()->shading(SourceEdit::Shading::TagPair);
        QCOMPARE(pair[0].cursor.selectedText(), QStringLiteral("<div>"));
        QCOMPARE(pair[1].cursor.selectedText(), QStringLiteral("</div>"));
        QTextCursor inText = e.form->Text1->textCursor();
        inText.setPosition(10);
        e.form->Text1->setTextCursor(inText);
        QTRY_VERIFY(e.source()->shading(SourceEdit::Shading::TagPair).isEmpty());
    }

    // What an edit changes on screen is drawn again; when it changes the colours
    // of no other line, only the line edited is.
    void anEditRedrawsWhatItChanges_data()
    {
        // Row columns: offset within the fourth line, characters removed there, text typed in
        // their place, whether the redraw must stay within that line, and whether wrapping is on.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("onlyThatLine");
        QTest::addColumn<bool>("wrapped");
        // The line edited: <p class="a">текст &amp; x</p>
        QTest::newRow("letter in a tag name") << 2 << 0 << "re" << true << false;
        QTest::newRow("letter in the text") << 16 << 0 << "y" << true << false;
        QTest::newRow("letter removed") << 5 << 1 << "" << true << false;
        QTest::newRow("word replaced") << 3 << 5 << "id" << true << false;
        // Opening a comment or adding or removing a line end changes other lines, so those rows
        // only check that the screen ends up right.
        QTest::newRow("comment opened") << 0 << 0 << "<!--" << false << false;
        QTest::newRow("line end typed") << 16 << 0 << "\n" << false << false;
        QTest::newRow("line end removed") << 29 << 1 << "" << false << false;
        QTest::newRow("letter in the text, lines wrapped") << 16 << 0 << "y" << true << true;
        // Three hundred w's make the line wrap onto more rows, which moves the lines below it.
        QTest::newRow("line grown past the box's width, lines wrapped")
            << 16 << 0 << QString(300, QLatin1Char('w')) << false << true;
    }
    void anEditRedrawsWhatItChanges()
    {
        QFETCH(int, from);
        QFETCH(int, removed);
        QFETCH(QString, typed);
        QFETCH(bool, onlyThatLine);
        QFETCH(bool, wrapped);
        Editor e;
        // A caret that blinks would make the screen differ from a fresh drawing;
        // the markup check's marks come in their own time and redraw their lines.
        QApplication::setCursorFlashTime(0);
        e.action(QStringLiteral("проверка_разметки"))->setChecked(false);
        e.action(QStringLiteral("перенос_строк"))->setChecked(wrapped);
        QPlainTextEdit *box = e.form->Text1;
        QString page;
        // Thirty identical lines, so the edited line has lines above and below it on screen.
        for (int line = 0; line < 30; ++line)
            page += QStringLiteral("<p class=\"a\">текст &amp; x</p>\n");
        e.setPage(page, 0);
        // Grabs what the screen really shows of the viewport, taken from the window at the
        // viewport's offset.
        auto onScreen = [box] {
            // Another test's window may have come over this one meanwhile;
            // the retries give the box time to draw what it uncovers.
            box->window()->raise();
            const QPoint at = box->viewport()->mapTo(box->window(), QPoint(0, 0));
            return box->screen()
                ->grabWindow(box->window()->winId(), at.x(), at.y(), box->viewport()->width(),
                             box->viewport()->height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        // Renders the viewport anew into an image; when it equals the screen grab, the screen
        // holds no stale pixels.
        auto drawnAfresh = [box] { return box->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); };
        // Block 3 is the fourth line; the caret goes to the row's offset in it.
        const QTextBlock edited = box->document()->findBlockByNumber(3);
        QTextCursor caret(edited);
        caret.setPosition(edited.position() + from);
        box->setTextCursor(caret);
        // Waiting for screen and fresh drawing to agree before the edit keeps earlier drawing out
        // of the redraw region gathered next.
        QTRY_VERIFY(onScreen() == drawnAfresh());

        const QRect caretAt = box->cursorRect(QTextCursor(edited));
        // The edited line's band across the viewport, with 2 pixels of slack above and below.
        const QRect lineShown(0, caretAt.top() - 2, box->viewport()->width(), caretAt.height() + 4);
        QRegion redrawn;
        // Only requests with dy 0 are gathered, since a scroll is not a redraw of changed text.
        connect(box, &QPlainTextEdit::updateRequest, box, [&redrawn](const QRect &rect, int dy) {
            if (dy == 0)
                redrawn += rect;
        });
        // Selects the characters to remove from the caret and types over them in one step.
        caret.setPosition(caret.position() + removed, QTextCursor::KeepAnchor);
        caret.insertText(typed);
        QTRY_VERIFY(onScreen() == drawnAfresh());
        // For single-line rows every gathered rectangle must lie inside that band; the message
        // gives the redrawn top and height against the line's top.
        if (onlyThatLine)
            QVERIFY2(lineShown.contains(redrawn.boundingRect()),
                     qPrintable(QStringLiteral("redrawn %1 px from the top, %2 px high; the line is %3 px from the top")
                                    .arg(redrawn.boundingRect().top())
                                    .arg(redrawn.boundingRect().height())
                                    .arg(lineShown.top() + 2)));
    }

    void goToLine_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("note");
        // The answer 3 moves the caret to block 2, since blocks count from 0. An empty answer,
        // taken as cancelled, leaves the caret on the first line, and so do the invalid answers,
        // which also give an explaining note.
        QTest::newRow("line 3") << "3" << 2 << "";
        QTest::newRow("cancelled") << "" << 0 << "";
        QTest::newRow("words") << "три" << 0 << "«три» — не номер строки. Введите целое число от 1 до 5.";
        QTest::newRow("beyond the end") << "6" << 0 << "Строки 6 нет: в странице строк от 1 до 5.";
    }
    void goToLine()
    {
        QFETCH(QString, answer);
        Editor e;
        e.setPage(QStringLiteral("1\n2\n3\n4\n5"), 0);
        // The fixture host hands the queued answer to the form's input request and records the
        // request's title and prompt.
        e.host.inputs.enqueue(answer);
        QCOMPARE(e.action(QStringLiteral("к_строке"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
        e.action(QStringLiteral("к_строке"))->trigger();
        QCOMPARE(e.host.inputRequests.last().title, QStringLiteral("Переход к строке"));
        QCOMPARE(e.host.inputRequests.last().prompt, QStringLiteral("Номер строки (от 1 до 5):"));
        QTEST(e.form->Text1->textCursor().blockNumber(), "line");
        QTEST(e.note(), "note");
    }

    void lineNumbersAndWrap()
    {
        Editor e;
        QCOMPARE(e.form->Text1->objectName(), QStringLiteral("Text1"));
        auto *numbers = e.form->Text1->findChild<QWidget *>(QStringLiteral("lineNumbers"));
        QVERIFY(numbers && numbers->isVisible());
        const int narrow = numbers->width();
        QString lines;
        // 400000 lines need six digits, so the number strip must grow wider than it was for the
        // short page.
        for (int i = 0; i < 400000; ++i)
            lines += QStringLiteral("<br>\n");
        e.form->Text1->setPlainText(lines);
        QVERIFY(numbers->width() > narrow);
        // The caret's line number is drawn bold: the widest one fits too.
        QFont bold = numbers->font();
        bold.setBold(true);
        // The widest number, drawn bold, fits with 4 pixels to spare.
        QVERIFY(QFontMetrics(bold).horizontalAdvance(QStringLiteral("400000")) <= numbers->width() - 4);
        // The text area begins right after the strip's last pixel column.
        QCOMPARE(e.form->Text1->viewport()->geometry().left(), numbers->geometry().right() + 1);

        QAction *wrap = e.action(QStringLiteral("перенос_строк"));
        QVERIFY(wrap->isCheckable());
        // Wrapping starts off; switching it on wraps at the box's width and stores wrap as True.
        QVERIFY(!wrap->isChecked());
        QCOMPARE(e.form->Text1->lineWrapMode(), QPlainTextEdit::NoWrap);
        wrap->trigger();
        QCOMPARE(e.form->Text1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(e.host.settings.value(QStringLiteral("wrap")), QStringLiteral("True"));
    }

    void zoomFollowsThePointerAndIsRemembered()
    {
        QMap<QString, QString> settings;
        int startPoints = 0;
        {
            Editor e;
            startPoints = e.form->Text1->font().pointSize();
            // The pointer's position picks what zooms. Over the text box, each step changes the
            // font by one point and leaves the web view at 1.0. Over the web view, a step sets its
            // zoom to 1.1 and leaves the font alone.
            QCursor::setPos(e.form->Text1->mapToGlobal(e.form->Text1->rect().center()));
            e.action(QStringLiteral("крупнее"))->trigger();
            e.action(QStringLiteral("крупнее"))->trigger();
            QCOMPARE(e.form->Text1->font().pointSize(), startPoints + 2);
            e.action(QStringLiteral("мельче"))->trigger();
            QCOMPARE(e.form->Text1->font().pointSize(), startPoints + 1);
            QCOMPARE(e.form->WebBrowser1->zoomFactor(), 1.0);

            QCursor::setPos(e.form->WebBrowser1->mapToGlobal(e.form->WebBrowser1->rect().center()));
            e.action(QStringLiteral("крупнее"))->trigger();
            QCOMPARE(e.form->WebBrowser1->zoomFactor(), 1.1);
            QCOMPARE(e.form->Text1->font().pointSize(), startPoints + 1);
            QCOMPARE(e.action(QStringLiteral("крупнее"))->shortcuts().first(), QKeySequence(Qt::CTRL | Qt::Key_Plus));
            QCOMPARE(e.action(QStringLiteral("мельче"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Minus));
            QCOMPARE(e.action(QStringLiteral("обычный_размер"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_0));
            // The settings are copied before this editor goes out of scope, then given to a fresh
            // one to show that both sizes are restored.
            settings = e.host.settings;
        }
        Editor again;
        again.host.settings = settings;
        again.start();
        QCOMPARE(again.form->Text1->font().pointSize(), startPoints + 1);
        QCOMPARE(again.form->WebBrowser1->zoomFactor(), 1.1);
        QCursor::setPos(again.form->Text1->mapToGlobal(again.form->Text1->rect().center()));
        // Normal size with the pointer over the text brings back the starting point size.
        again.action(QStringLiteral("обычный_размер"))->trigger();
        QCOMPARE(again.form->Text1->font().pointSize(), startPoints);
    }

    void recentPages()
    {
        QMap<QString, QString> settings;
        Editor e;
        const QString first = e.path(QStringLiteral("first.htm"));
        const QString second = e.path(QStringLiteral("second.htm"));
        QVERIFY(writeAll(first, "<p>1</p>\n"));
        QVERIFY(writeAll(second, "<p>2</p>\n"));
        QVERIFY(e.open(first));
        QVERIFY(e.open(second));
        // The page opened last is listed first, as recent1; with two pages opened the third slot
        // stays empty.
        QCOMPARE(e.host.settings.value(QStringLiteral("recent1")), second);
        QCOMPARE(e.host.settings.value(QStringLiteral("recent2")), first);
        QVERIFY(e.host.settings.value(QStringLiteral("recent3")).isEmpty());

        auto *menu = e.form->findChild<QMenu *>(QStringLiteral("последние"));
        QVERIFY(menu);
        QCOMPARE(menu->title(), QStringLiteral("Последние файлы"));
        QVERIFY(QFile::remove(second));
        // Emitting aboutToShow updates the menu: the entry for the removed file keeps its numbered
        // text but is disabled.
        emit menu->aboutToShow();
        QAction *gone = e.action(QStringLiteral("recent1"));
        QAction *there = e.action(QStringLiteral("recent2"));
        QCOMPARE(gone->text(), QStringLiteral("1. ") + second);
        QVERIFY(!gone->isEnabled());
        QVERIFY(there->isEnabled());

        // Opening one asks the save question as "Открыть..." does; Cancel keeps the page.
        e.form->Text1->insertPlainText(QStringLiteral("x"));
        e.host.answers.enqueue(Answer::Cancel);
        there->trigger();
        QCOMPARE(e.host.messages.last().title, QStringLiteral("Открытие нового файла"));
        QCOMPARE(e.form->Text2->text(), QStringLiteral("second.htm"));
        e.host.answers.enqueue(Answer::No);
        there->trigger();
        QCOMPARE(e.form->Text2->text(), QStringLiteral("first.htm"));
        QCOMPARE(e.text(), QStringLiteral("<p>1</p>\n"));
        QVERIFY(e.form->IsSaved);
        QCOMPARE(e.host.settings.value(QStringLiteral("recent1")), first);
        settings = e.host.settings;

        Editor again;
        again.host.settings = settings;
        again.start();
        QCOMPARE(again.action(QStringLiteral("recent1"))->text(), QStringLiteral("1. ") + first);
        // second.htm was removed, so the restored menu disables its entry.
        QVERIFY(!again.action(QStringLiteral("recent2"))->isEnabled());
    }

    // What is copied is the page's text as it stands, and only text.
    void copyKeepsThePagesCharacters()
    {
        Editor e;
        // The page mixes an entity, a no-break space, a non-ASCII sign, a tab and U+2028, all of
        // which must come through copying and pasting unchanged.
        const QString page = QStringLiteral("<p>1&nbsp;000\u00A0₽</p>\n\t<td>\u2028x</td>\n");
        e.setPage(page, 0);
        QTest::keyClick(e.form->Text1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(e.form->Text1, Qt::Key_C, Qt::ControlModifier);
        const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
        QCOMPARE(copied->text(), page);
        // Only plain text is put on the clipboard, no rich formats.
        QCOMPARE(copied->formats(), QStringList{QStringLiteral("text/plain")});
        e.setPage(QString(), 0);
        QTest::keyClick(e.form->Text1, Qt::Key_V, Qt::ControlModifier);
        // Pasting it back into the emptied page yields the same page text.
        QCOMPARE(e.source()->pageText(), page);
    }

    void theTagListWorksFromTheKeyboard()
    {
        Editor e;
        // The list is read from three lines, each a tag, a comma and a number.
        QVERIFY(e.form->tagList.read(QStringLiteral("<p>, 0 \r\n<b>, 0 \r\n<i>, 0 \r\n")));
        e.form->DrawHelper();
        e.setPage(QString(), 0);
        // The window must be active for the focus checks to mean anything.
        e.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(e.form.get()));
        QVERIFY(!e.form->List1->isVisible());
        QAction *toList = e.action(QStringLiteral("в_список"));
        QCOMPARE(toList->shortcut(), QKeySequence(Qt::Key_F7));
        // F7 shows the hidden list and moves focus to it without touching the page.
        toList->trigger();
        QVERIFY(e.form->List1->isVisible());
        QCOMPARE(QApplication::focusWidget(), e.form->List1);
        QCOMPARE(e.text(), QString());
        // Moving down to <b> puts it into the page, and Return puts it in again, both times
        // keeping focus in the list; Escape hands focus back to the text box.
        QTest::keyClick(e.form->List1, Qt::Key_Down);
        QCOMPARE(e.text(), QStringLiteral("<b>"));
        QCOMPARE(QApplication::focusWidget(), e.form->List1);
        QTest::keyClick(e.form->List1, Qt::Key_Return);
        QCOMPARE(e.text(), QStringLiteral("<b><b>"));
        QCOMPARE(QApplication::focusWidget(), e.form->List1);
        QTest::keyClick(e.form->List1, Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), e.form->Text1);
    }

    void panelFaultsMended()
    {
        Editor e;
        // The frame's line passes above the label in its top right corner.
        QStyleOptionGroupBox option;
        option.initFrom(e.form->Frame1);
        option.text = e.form->Frame1->title();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect frame = e.form->Frame1->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                                    QStyle::SC_GroupBoxFrame, e.form->Frame1);
        QVERIFY2(frame.top() < e.form->Label3->geometry().top(), qPrintable(QString::number(frame.top())));
        // The folder box shows a long path whole in its tooltip.
        const QString deep = e.path(QStringLiteral("a rather long folder name/and another long folder name"));
        QVERIFY(QDir().mkpath(deep));
        QVERIFY(writeAll(deep + QStringLiteral("/page.htm"), "<p>x</p>\n"));
        QVERIFY(e.open(deep + QStringLiteral("/page.htm")));
        QCOMPARE(e.form->Text3->toolTip(),
                 QStringLiteral("Текущая папка, из которой ведется работа. Относительные ссылки работают "
                                "относительно него.\n")
                     + deep);
    }
};

QUILLON_WEB_TEST_MAIN(TestComforts)
#include "tst_comforts.moc"
