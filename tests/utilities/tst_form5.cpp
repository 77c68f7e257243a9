/*
 * Qt Test suite for Form5, a form that writes an HTML table skeleton from six boxes to the
 * clipboard through a FakeHost. As the data rows show, Text1 gives cells per row and Text2 gives
 * rows. Text3 sets the cell bgcolor, Text4 the table bgcolor, Text5 cellspacing and Text6 border.
 * Command1 warns once for each size box that is not a plain whole number. It refuses tables past
 * the size bound with a Warning, and otherwise puts the table on the clipboard and hides the form.
 * Command2 restores the initial contents. Each test gets a fresh host and form from init, and
 * cleanup deletes the form.
 */
#include "Form5.h"
#include "support/FakeHost.h"
#include "support/WindowInvariants.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace quillon;

namespace {

const QString sizeWarning = QStringLiteral("Вводите размеры в целых числах");
const QString created = QStringLiteral("Макет таблицы создан и помещен в буфер обмена.");
const QString tooLarge = QStringLiteral("Таблица слишком велика: в ней может быть не больше "
                                        "1 000 000 ячеек. Уменьшите размеры.");

} // namespace

class TestForm5 : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensWithInitialContents();
    void create_data();
    void create();
    void tooLargeTableIsRefused_data();
    void tooLargeTableIsRefused();
    void clearRestoresInitialContents();
    void closeBoxDiscardsHiddenKeeps();

private:
    QLineEdit *box(const char *name) { return form->findChild<QLineEdit *>(name); }
    QPushButton *button(const char *name) { return form->findChild<QPushButton *>(name); }
    // Reads Text1 to Text6 in order, matching the order of the data rows' "texts" column.
    QStringList boxTexts()
    {
        QStringList texts;
        for (const char *name : {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6"})
            texts << box(name)->text();
        return texts;
    }
    // Sets only as many boxes as texts are given, so a two-item list changes the size boxes alone.
    void setBoxTexts(const QStringList &texts)
    {
        const char *names[] = {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6"};
        for (int i = 0; i < texts.size(); ++i)
            box(names[i])->setText(texts[i]);
    }

    FakeHost host;
    QPointer<Form5> form;
};

// Two columns, two rows, empty colour and spacing boxes, border 1.
const QStringList initialTexts{"2", "2", "", "", "", "1"};

void TestForm5::init()
{
    host = FakeHost();
    form = new Form5(host);
    form->show();
}

void TestForm5::cleanup()
{
    delete form;
}

void TestForm5::opensWithInitialContents()
{
    QCOMPARE(form->windowTitle(), QStringLiteral("Заготовка таблицы"));
    QCOMPARE(form->size(), QSize(349, 175));
    QCOMPARE(form->minimumSize(), form->maximumSize());
    QVERIFY(form->windowFlags() & Qt::Tool);
    QVERIFY(form->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(boxTexts(), initialTexts);
    QCOMPARE(form->findChild<QLabel *>("Label7")->text(), QStringLiteral("\u0445"));
    // Each size box has the caption of what it gives right under it.
    const QLabel *columns = form->findChild<QLabel *>("Label2");
    const QLabel *rows = form->findChild<QLabel *>("Label9");
    QCOMPARE(columns->text(), QStringLiteral("Столбцы"));
    QCOMPARE(rows->text(), QStringLiteral("Строки"));
    // Each caption is centred under its box and starts at or below the box's bottom edge.
    QCOMPARE(columns->geometry().center().x(), box("Text1")->geometry().center().x());
    QCOMPARE(rows->geometry().center().x(), box("Text2")->geometry().center().x());
    QVERIFY(columns->geometry().top() >= box("Text1")->geometry().bottom());
    QCOMPARE(button("Command1")->text(), QStringLiteral("Создать"));
    QCOMPARE(button("Command2")->text(), QStringLiteral("Очистить"));
    verifyCaptionsFit(form);
    verifyControlsApart(form);

    // Eight tab stops; Command2 comes before Command1 in the chain.
    QStringList order;
    QWidget *w = box("Text1");
    for (int i = 0; i < 8; ++i, w = w->nextInFocusChain()) {
        while (w->focusPolicy() == Qt::NoFocus)
            w = w->nextInFocusChain();
        order << w->objectName();
    }
    QCOMPARE(order, (QStringList{"Text1", "Text2", "Text3", "Text4", "Text5", "Text6", "Command2", "Command1"}));
}

void TestForm5::create_data()
{
    QTest::addColumn<QStringList>("texts"); // Text1 … Text6
    QTest::addColumn<QStringList>("prompts");
    QTest::addColumn<QString>("table");

    // Lines end in CRLF, each level indents by four spaces, and each cell reads column-row, so 2-1
    // is column 2 of row 1.
    QTest::newRow("initial contents, byte for byte") << initialTexts << QStringList{created}
                                                     << "<table border=1>\r\n"
                                                        "    <tr>\r\n"
                                                        "        <td>1-1</td>\r\n"
                                                        "        <td>2-1</td>\r\n"
                                                        "    </tr>\r\n"
                                                        "    <tr>\r\n"
                                                        "        <td>1-2</td>\r\n"
                                                        "        <td>2-2</td>\r\n"
                                                        "    </tr>\r\n"
                                                        "</table>\r\n";
    QTest::newRow("Text1 gives cells per row")
        << QStringList{"3", "1", "", "", "", "1"} << QStringList{created}
        << "<table border=1>\r\n    <tr>\r\n"
           "        <td>1-1</td>\r\n        <td>2-1</td>\r\n        <td>3-1</td>\r\n"
           "    </tr>\r\n</table>\r\n";
    QTest::newRow("Text2 gives rows") << QStringList{"1", "3", "", "", "", "1"} << QStringList{created}
                                      << "<table border=1>\r\n"
                                         "    <tr>\r\n        <td>1-1</td>\r\n    </tr>\r\n"
                                         "    <tr>\r\n        <td>1-2</td>\r\n    </tr>\r\n"
                                         "    <tr>\r\n        <td>1-3</td>\r\n    </tr>\r\n</table>\r\n";
    // An empty attribute box leaves its attribute out of the tag.
    QTest::newRow("attribute boxes empty")
        << QStringList{"1", "1", "", "", "", ""} << QStringList{created}
        << "<table>\r\n    <tr>\r\n        <td>1-1</td>\r\n    </tr>\r\n</table>\r\n";
    // Table attributes come in the order bgcolor, cellspacing, border, and Text3's colour goes on
    // each td.
    QTest::newRow("all boxes filled") << QStringList{"1", "1", "#FFFFFF", "black", "4", "2"} << QStringList{created}
                                      << "<table bgcolor=black cellspacing=4 border=2>\r\n    <tr>\r\n"
                                         "        <td bgcolor=#FFFFFF>1-1</td>\r\n    </tr>\r\n</table>\r\n";
    // "abc" warns and counts as zero cells, yet both rows are still written.
    QTest::newRow("abc cells: rows without cells")
        << QStringList{"abc", "2", "", "", "", "1"} << QStringList{sizeWarning, created}
        << "<table border=1>\r\n    <tr>\r\n    </tr>\r\n    <tr>\r\n    </tr>\r\n</table>\r\n";
    QTest::newRow("abc both: warned twice, no rows")
        << QStringList{"abc", "abc", "", "", "", "1"} << QStringList{sizeWarning, sizeWarning, created}
        << "<table border=1>\r\n</table>\r\n";
    // "1.9" reads as 1 and "+1" as 1, both without a warning.
    QTest::newRow("fraction is a number, rounded down")
        << QStringList{"1.9", "+1", "", "", "", ""} << QStringList{created}
        << "<table>\r\n    <tr>\r\n        <td>1-1</td>\r\n    </tr>\r\n</table>\r\n";
    // "1x" warns but still reads its leading 1.
    QTest::newRow("number with tail warns, reads its start")
        << QStringList{"1", "1x", "", "", "", ""} << QStringList{sizeWarning, created}
        << "<table>\r\n    <tr>\r\n        <td>1-1</td>\r\n    </tr>\r\n</table>\r\n";
    // Negative rows give an empty table and no warning.
    QTest::newRow("negative rows") << QStringList{"2", "-1", "", "", "", ""} << QStringList{created}
                                   << "<table>\r\n</table>\r\n";
}

void TestForm5::create()
{
    QFETCH(QStringList, texts);
    QFETCH(QStringList, prompts);
    QFETCH(QString, table);

    setBoxTexts(texts);
    button("Command1")->click();

    QCOMPARE(host.prompts(), prompts);
    // Every message, warnings included, carries the Information icon.
    for (const FakeHost::Message &m : host.messages) {
        QCOMPARE(m.icon, Icon::Information);
        QCOMPARE(m.buttons, Buttons::Ok);
        QCOMPARE(m.title, QStringLiteral("Quillon"));
    }
    // The table goes to the clipboard exactly once.
    QCOMPARE(host.clipboardHistory, QStringList{table});
    QVERIFY(form->isHidden());
    QCOMPARE(boxTexts(), texts);
}

void TestForm5::tooLargeTableIsRefused_data()
{
    QTest::addColumn<QStringList>("sizes");
    QTest::addColumn<QStringList>("prompts");

    // 1001 × 1000 = 1 001 000 cells, past the bound of one million.
    QTest::newRow("past the bound") << QStringList{"1001", "1000"} << QStringList{tooLarge};
    // The twenty-digit width is refused as too large.
    QTest::newRow("too many digits") << QStringList{"99999999999999999999", "2"} << QStringList{tooLarge};
    // Zero cells per row times 5 000 000 rows is refused all the same, so the check does not rest
    // on the cell product alone.
    QTest::newRow("many empty rows") << QStringList{"abc", "5000000"} << QStringList{sizeWarning, tooLarge};
}

void TestForm5::tooLargeTableIsRefused()
{
    QFETCH(QStringList, sizes);
    QFETCH(QStringList, prompts);
    setBoxTexts(sizes);
    button("Command1")->click();
    QCOMPARE(host.prompts(), prompts);
    // The refusal is the last message and carries a Warning icon.
    QCOMPARE(host.messages.last().icon, Icon::Warning);
    QVERIFY(host.clipboardHistory.isEmpty());
    QVERIFY(form->isVisible());
    // A refused table leaves the size boxes as typed.
    QCOMPARE(boxTexts().mid(0, 2), sizes);
}

void TestForm5::clearRestoresInitialContents()
{
    // Command2 restores the initial texts with no message, no clipboard text, and the form still
    // open.
    setBoxTexts({"7", "8", "red", " ", "3", ""});
    button("Command2")->click();
    QCOMPARE(boxTexts(), initialTexts);
    QVERIFY(host.messages.isEmpty());
    QVERIFY(host.clipboardHistory.isEmpty());
    QVERIFY(form->isVisible());
}

void TestForm5::closeBoxDiscardsHiddenKeeps()
{
    box("Text3")->setText("red");
    // A successful Create hides the form but keeps it, with its boxes, until it is closed.
    button("Command1")->click();
    QVERIFY(form->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(form);
    form->show();
    QCOMPARE(box("Text3")->text(), QStringLiteral("red"));
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!form);
}

QTEST_MAIN(TestForm5)
#include "tst_form5.moc"
