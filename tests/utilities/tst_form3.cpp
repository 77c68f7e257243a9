/*
 * Drives a shown Form3 through a FakeHost that records message boxes and clipboard writes. Each
 * slot gets a fresh host and form from init, and cleanup deletes the form. Controls are found by
 * object name. verifyShown checks every place a colour appears: the value, swatch, both codes,
 * three bars and the sample. The slots cover typed codes applied with Command5 and Command6,
 * picking in the Space field by press or move, bars that change colours only when dragged, arrow
 * buttons that copy code fields, and close-then-reopen.
 */
#include "ColorCodes.h"
#include "Form3.h"
#include "support/FakeHost.h"
#include "support/WindowInvariants.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QtTest>

#include <memory>

using namespace quillon;

namespace {

// Position in the colour field's widget for a pixel of its inner area (2-pixel border).
QPoint fieldPos(int x, int y)
{
    // The field has a 2-pixel border, so inner (-1, 5) maps to widget (1, 5), a point on the
    // border.
    return QPoint(x + 2, y + 2);
}

QString faceWeb()
{
    // The web code of the window face colour, which both colours hold before anything is picked.
    return webCode(colorFromQColor(QApplication::palette().color(QPalette::Window)));
}

} // namespace

class TestForm3 : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void windowAndInitialState();
    void captions_data();
    void captions();
    void layoutHolds();
    void typedCode_data();
    void typedCode();
    void pick_data();
    void pick();
    void leftDragLeavingTheField();
    void barDragTakesBothColoursFromAllBars();
    void arrowsTrackAndKeysMoveTheThumbOnly();
    void arrowButtonsCopyTheCodeFields_data();
    void arrowButtonsCopyTheCodeFields();
    void closingDiscardsReopeningStartsAfresh();

private:
    template<typename T>
    T *control(const char *name) const
    {
        // The search covers every descendant. A missing name aborts the whole run instead of
        // returning null.
        T *found = form_->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    QWidget *space() const { return control<QWidget>("Space"); }
    QScrollBar *bar(const char *name) const { return control<QScrollBar>(name); }
    QString text(const char *name) const { return control<QLabel>(name)->text(); }
    QColor background(const char *name) const { return control<QWidget>(name)->palette().color(QPalette::Window); }
    QColor textColour(const char *name) const { return control<QWidget>(name)->palette().color(QPalette::WindowText); }
    void moveOver(QPoint pos, Qt::MouseButtons buttons);
    void dragThumb(QScrollBar *bar, int dx);
    void verifyShown(int target, ColorValue color);

    FakeHost host_;
    // A QPointer, so it becomes null once the form deletes itself on close. cleanup's delete of a
    // null pointer does nothing.
    QPointer<Form3> form_;
};

void TestForm3::init()
{
    // A fresh host means messages and clipboard history from earlier slots never count.
    host_ = FakeHost();
    form_ = new Form3(host_);
    form_->show();
    // Waiting for exposure gives real geometry before any mouse event or style rect is used.
    QVERIFY(QTest::qWaitForWindowExposed(form_));
}

void TestForm3::cleanup()
{
    delete form_;
}

// A pointer movement with exactly these buttons held, delivered to the field's handler.
void TestForm3::moveOver(QPoint pos, Qt::MouseButtons buttons)
{
    // The event is sent straight to the field, so any combination of held buttons can be reported
    // while no button changes.
    QMouseEvent move(QEvent::MouseMove, pos, space()->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(space(), &move);
}

// Drags a bar's thumb by dx pixels with the mouse.
void TestForm3::dragThumb(QScrollBar *bar, int dx)
{
    // The option mirrors the bar's current range, position and steps, so the style returns the
    // thumb's rect where it actually is. The orientation is forced to horizontal.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = Qt::Horizontal;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    const QPoint thumb =
        bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar).center();
    QTest::mousePress(bar, Qt::LeftButton, {}, thumb);
    // The move goes halfway and then the full distance, so the drag passes an intermediate
    // position before release.
    QTest::mouseMove(bar, thumb + QPoint(dx / 2, 0));
    QTest::mouseMove(bar, thumb + QPoint(dx, 0));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, thumb + QPoint(dx, 0));
}

// Every display of one colour shows it.
void TestForm3::verifyShown(int target, ColorValue color)
{
    // Colour 1 also shows as the text colour of Prim2 and Prim3. Colour 2 shows as the background
    // of Prim1.
    const bool first = target == 1;
    QCOMPARE(first ? form_->color1() : form_->color2(), color);
    QCOMPARE(background(first ? "Color1" : "Color2"), toQColor(color));
    QCOMPARE(text(first ? "RGB1" : "RGB2"), decimalCode(color));
    QCOMPARE(text(first ? "WEB1" : "WEB2"), webCode(color));
    QCOMPARE(bar(first ? "R1" : "R2")->value(), redOf(color));
    QCOMPARE(bar(first ? "G1" : "G2")->value(), greenOf(color));
    QCOMPARE(bar(first ? "B1" : "B2")->value(), blueOf(color));
    if (first) {
        QCOMPARE(textColour("Prim2"), toQColor(color));
        QCOMPARE(textColour("Prim3"), toQColor(color));
    } else {
        QCOMPARE(background("Prim1"), toQColor(color));
    }
}

void TestForm3::windowAndInitialState()
{
    QCOMPARE(form_->windowTitle(), QStringLiteral("Подбор цвета"));
    QCOMPARE(form_->size(), QSize(399, 295));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(form_->minimumSize(), form_->maximumSize());
    QVERIFY(form_->windowFlags().testFlag(Qt::Tool));
    QVERIFY(!form_->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!form_->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(form_->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(!form_->isModal());

    const ColorValue face = colorFromQColor(QApplication::palette().color(QPalette::Window));
    QCOMPARE(form_->color1(), face);
    QCOMPARE(form_->color2(), face);
    QCOMPARE(background("Color1"), toQColor(face));
    QCOMPARE(background("Color2"), toQColor(face));
    QCOMPARE(background("Prim1"), toQColor(face));
    QCOMPARE(textColour("Prim2"), QApplication::palette().color(QPalette::WindowText));
    // The bars start at 0 and the code labels start empty, even though both colours start at the
    // face colour.
    for (const char *name : {"R1", "G1", "B1", "R2", "G2", "B2"}) {
        QCOMPARE(bar(name)->value(), 0);
        QCOMPARE(bar(name)->maximum(), 255);
    }
    for (const char *name : {"RGB1", "WEB1", "RGB2", "WEB2"})
        QCOMPARE(text(name), QString());
    QCOMPARE(control<QLineEdit>("CIT")->text(), QStringLiteral("000000"));
}

void TestForm3::captions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");

    QTest::newRow("Label1") << "Label1"
                            << "Используйте левую кнопку для выбора цвета шрифта, а правую - для "
                               "выбора цвета фона.";
    QTest::newRow("Space") << "Space"
                           << "";
    QTest::newRow("Frame1") << "Frame1"
                            << "Обратный перевод";
    QTest::newRow("CIT") << "CIT"
                         << "000000";
    QTest::newRow("Command5") << "Command5"
                              << "В цвет текста";
    QTest::newRow("Command6") << "Command6"
                              << "В цвет фона";
    QTest::newRow("Label4") << "Label4"
                            << "Пример текста:";
    QTest::newRow("Prim1") << "Prim1"
                           << "";
    QTest::newRow("Prim2") << "Prim2"
                           << "Заголовок";
    QTest::newRow("Prim3") << "Prim3"
                           << "Текст на странице.";
    QTest::newRow("Label2") << "Label2"
                            << "Цвет 1 - шрифт";
    QTest::newRow("Color1") << "Color1"
                            << "";
    QTest::newRow("R1") << "R1"
                        << "";
    QTest::newRow("G1") << "G1"
                        << "";
    QTest::newRow("B1") << "B1"
                        << "";
    QTest::newRow("RGB1") << "RGB1"
                          << "";
    QTest::newRow("Command1") << "Command1"
                              << "->";
    QTest::newRow("WEB1") << "WEB1"
                          << "";
    QTest::newRow("Command2") << "Command2"
                              << "->";
    QTest::newRow("Label3") << "Label3"
                            << "Цвет 2 - фон";
    QTest::newRow("Color2") << "Color2"
                            << "";
    QTest::newRow("R2") << "R2"
                        << "";
    QTest::newRow("G2") << "G2"
                        << "";
    QTest::newRow("B2") << "B2"
                        << "";
    QTest::newRow("RGB2") << "RGB2"
                          << "";
    QTest::newRow("Command3") << "Command3"
                              << "->";
    QTest::newRow("WEB2") << "WEB2"
                          << "";
    QTest::newRow("Command4") << "Command4"
                              << "->";
    QTest::newRow("Label5") << "Label5"
                            << "Нажатие кнопки со стелкой приведет к передаче кода цвета в Буфер "
                               "обмена";
}

void TestForm3::captions()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QWidget *widget = control<QWidget>(qPrintable(name));
    QString shown;
    if (auto *label = qobject_cast<QLabel *>(widget))
        shown = label->text();
    else if (auto *button = qobject_cast<QPushButton *>(widget))
        shown = button->text();
    else if (auto *edit = qobject_cast<QLineEdit *>(widget))
        shown = edit->text();
    else if (auto *frame = qobject_cast<QGroupBox *>(widget))
        shown = frame->title();
    QCOMPARE(shown, caption);
}

void TestForm3::layoutHolds()
{
    verifyCaptionsFit(form_);
    verifyControlsApart(form_);
}

void TestForm3::typedCode_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("recognised");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");

    QTest::newRow("ff8000") << "ff8000" << true << 255 << 128 << 0;
    QTest::newRow("0A0B0C") << "0A0B0C" << true << 10 << 11 << 12;
    QTest::newRow("000000") << "000000" << true << 0 << 0 << 0;
    QTest::newRow("#FF8000") << "#FF8000" << false << 0 << 0 << 0;
    QTest::newRow("FF800") << "FF800" << false << 0 << 0 << 0;
    QTest::newRow("&HFF8000") << "&HFF8000" << false << 0 << 0 << 0;
    QTest::newRow("12345G") << "12345G" << false << 0 << 0 << 0;
    QTest::newRow("255,128,0") << "255,128,0" << true << 255 << 128 << 0;
    QTest::newRow(" 255, 128, 0") << " 255, 128, 0" << true << 255 << 128 << 0;
    QTest::newRow("300,0,0") << "300,0,0" << true << 255 << 0 << 0;
    QTest::newRow("1,2,34") << "1,2,34" << true << 1 << 2 << 34;
    QTest::newRow("1,2") << "1,2" << false << 0 << 0 << 0;
    QTest::newRow("-1,2,3") << "-1,2,3" << false << 0 << 0 << 0;
    QTest::newRow("1,2,40000") << "1,2,40000" << false << 0 << 0 << 0;
}

void TestForm3::typedCode()
{
    QFETCH(QString, typed);
    QFETCH(bool, recognised);
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    // face is read once, before the loop. Each pass then calls cleanup and init, so both targets
    // start from a fresh form and host.
    const ColorValue face = form_->color1();

    for (int target : {1, 2}) {
        cleanup();
        init();
        control<QLineEdit>("CIT")->setText(typed);
        QTest::mouseClick(control<QPushButton>(target == 1 ? "Command5" : "Command6"), Qt::LeftButton);
        // CIT keeps the typed text whether or not it was recognised.
        QCOMPARE(control<QLineEdit>("CIT")->text(), typed);
        if (!recognised) {
            QCOMPARE(host_.messages.size(), 1);
            QCOMPARE(host_.messages[0].prompt, QStringLiteral("Формат не распознан!"));
            QCOMPARE(host_.messages[0].buttons, Buttons::Ok);
            QCOMPARE(host_.messages[0].icon, Icon::None);
            QCOMPARE(host_.messages[0].title, kProgramTitle);
            QCOMPARE(form_->color1(), face);
            QCOMPARE(form_->color2(), face);
            QCOMPARE(text("WEB1"), QString());
            QCOMPARE(text("WEB2"), QString());
            continue;
        }
        QVERIFY(host_.messages.isEmpty());
        verifyShown(target, colorFromChannels(red, green, blue));
        // 3 − target names the other colour, 2 for 1 and 1 for 2, which must still show the face
        // colour.
        verifyShown(3 - target, face);
    }
}

void TestForm3::pick_data()
{
    QTest::addColumn<bool>("press");
    QTest::addColumn<Qt::MouseButtons>("buttons");
    QTest::addColumn<QPoint>("innerPos");
    QTest::addColumn<QString>("web1"); // "face": unchanged
    QTest::addColumn<QString>("web2");
    QTest::addColumn<bool>("refreshed");

    const Qt::MouseButtons none;
    // Inner (5, 5) is the centre of the first swatch, and 6 × 11 + 5 is the centre of the seventh.
    QTest::newRow("left on red") << true << Qt::MouseButtons(Qt::LeftButton) << QPoint(5, 5) << "FF0000"
                                 << "face" << true;
    QTest::newRow("right on white") << true << Qt::MouseButtons(Qt::RightButton) << QPoint(6 * 11 + 5, 5) << "face"
                                    << "FFFFFF" << true;
    QTest::newRow("middle") << true << Qt::MouseButtons(Qt::MiddleButton) << QPoint(5, 5) << "face"
                            << "face" << true;
    QTest::newRow("move, no button") << false << none << QPoint(5, 5) << "face"
                                     << "face" << true;
    QTest::newRow("move, left held") << false << Qt::MouseButtons(Qt::LeftButton) << QPoint(11 + 5, 5) << "FFFF00"
                                     << "face" << true;
    QTest::newRow("move, right held") << false << Qt::MouseButtons(Qt::RightButton) << QPoint(2 * 11 + 5, 5) << "face"
                                      << "00FF00" << true;
    // A move with more than one button held picks nothing, but it still refreshes every display.
    QTest::newRow("move, both held") << false << (Qt::LeftButton | Qt::RightButton) << QPoint(5, 5) << "face"
                                     << "face" << true;
    QTest::newRow("move, left and middle held")
        << false << (Qt::LeftButton | Qt::MiddleButton) << QPoint(5, 5) << "face"
        << "face" << true;
    // (198, 5) lies in the black strip right of the swatches yet inside the pickable area. Row 132
    // is the last pickable shade row.
    QTest::newRow("last pickable column") << true << Qt::MouseButtons(Qt::LeftButton) << QPoint(198, 5) << "000000"
                                          << "face" << true;
    QTest::newRow("last pickable row") << true << Qt::MouseButtons(Qt::RightButton) << QPoint(0, 132) << "face"
                                       << "330100" << true;
    QTest::newRow("hidden column") << true << Qt::MouseButtons(Qt::LeftButton) << QPoint(199, 5) << "face"
                                   << "face" << false;
    QTest::newRow("hidden row") << true << Qt::MouseButtons(Qt::LeftButton) << QPoint(5, 133) << "face"
                                << "face" << false;
    // Points on the border or outside the field neither change a colour nor refresh anything.
    QTest::newRow("on the border") << true << Qt::MouseButtons(Qt::LeftButton) << QPoint(-1, 5) << "face"
                                   << "face" << false;
    QTest::newRow("move above the field") << false << none << QPoint(5, -2) << "face"
                                          << "face" << false;
}

void TestForm3::pick()
{
    QFETCH(bool, press);
    QFETCH(Qt::MouseButtons, buttons);
    QFETCH(QPoint, innerPos);
    QFETCH(QString, web1);
    QFETCH(QString, web2);
    QFETCH(bool, refreshed);
    const QPoint pos = fieldPos(innerPos.x(), innerPos.y());
    if (press)
        QTest::mouseClick(space(), Qt::MouseButton(buttons.toInt()), {}, pos);
    else
        moveOver(pos, buttons);

    QCOMPARE(webCode(form_->color1()), web1 == "face" ? faceWeb() : web1);
    QCOMPARE(webCode(form_->color2()), web2 == "face" ? faceWeb() : web2);
    if (refreshed) {
        verifyShown(1, form_->color1());
        verifyShown(2, form_->color2());
    } else {
        // Without a refresh, the codes stay empty and R1 stays at 0 even though the colours are
        // the face colour.
        QCOMPARE(text("RGB1"), QString());
        QCOMPARE(text("WEB2"), QString());
        QCOMPARE(bar("R1")->value(), 0);
    }
}

void TestForm3::leftDragLeavingTheField()
{
    QTest::mousePress(space(), Qt::LeftButton, {}, fieldPos(5, 5));
    QCOMPARE(webCode(form_->color1()), QStringLiteral("FF0000"));
    QTest::mouseMove(space(), fieldPos(11 + 5, 5));
    QCOMPARE(webCode(form_->color1()), QStringLiteral("FFFF00"));
    // Moves outside the field leave colour 1 where it was. Back inside, with the button still
    // held, picking resumes.
    QTest::mouseMove(space(), fieldPos(250, 5));
    QTest::mouseMove(space(), fieldPos(5, 200));
    QTest::mouseMove(space(), fieldPos(-20, 5));
    QCOMPARE(webCode(form_->color1()), QStringLiteral("FFFF00"));
    QTest::mouseMove(space(), fieldPos(2 * 11 + 5, 5));
    QCOMPARE(webCode(form_->color1()), QStringLiteral("00FF00"));
    QTest::mouseRelease(space(), Qt::LeftButton, {}, fieldPos(2 * 11 + 5, 5));
    // A left drag never touches colour 2, which stays at the face colour.
    QCOMPARE(webCode(form_->color2()), faceWeb());
    verifyShown(1, form_->color1());
}

void TestForm3::barDragTakesBothColoursFromAllBars()
{
    // The very first action: colour 2 comes from its bars, still at 0.
    dragThumb(bar("R1"), 40);
    // The value is read back because the distance from thumb pixels to bar value depends on the
    // style and the bar's width.
    const int red = bar("R1")->value();
    QVERIFY(red > 0);
    verifyShown(1, colorFromChannels(red, 0, 0));
    verifyShown(2, colorFromChannels(0, 0, 0));

    // White background from the field; a drag of G1 keeps it, since its bars show it.
    QTest::mouseClick(space(), Qt::RightButton, {}, fieldPos(6 * 11 + 5, 5));
    dragThumb(bar("G1"), 30);
    const int green = bar("G1")->value();
    QVERIFY(green > 0);
    verifyShown(1, colorFromChannels(red, green, 0));
    verifyShown(2, colorFromChannels(255, 255, 255));
}

void TestForm3::arrowsTrackAndKeysMoveTheThumbOnly()
{
    QScrollBar *r1 = bar("R1");
    const ColorValue face = form_->color1();
    // End and Home jump to 255 and 0. A click 2 pixels from the right end hits the arrow and steps
    // to 1. A click 20 pixels in hits the track and moves from 1 to 11.
    QTest::keyClick(r1, Qt::Key_End);
    QCOMPARE(r1->value(), 255);
    QTest::keyClick(r1, Qt::Key_Home);
    QCOMPARE(r1->value(), 0);
    QTest::mouseClick(r1, Qt::LeftButton, {}, QPoint(r1->width() - 2, r1->height() / 2));
    QCOMPARE(r1->value(), 1);
    QTest::mouseClick(r1, Qt::LeftButton, {}, QPoint(r1->width() - 20, r1->height() / 2));
    QCOMPARE(r1->value(), 11);
    // B2's arrow moves it to 1. Like the moves on R1, it leaves both colours and the codes alone.
    QTest::mouseClick(bar("B2"), Qt::LeftButton, {}, QPoint(bar("B2")->width() - 2, 4));
    QCOMPARE(form_->color1(), face);
    QCOMPARE(form_->color2(), face);
    QCOMPARE(text("RGB1"), QString());

    // The moved positions count at the next drag of any bar.
    dragThumb(bar("G2"), 20);
    const int green = bar("G2")->value();
    QVERIFY(green > 0);
    // The drag reads all six bars. Colour 1 takes R1's 11 and colour 2 takes B2's 1, besides the
    // dragged green.
    verifyShown(1, colorFromChannels(11, 0, 0));
    verifyShown(2, colorFromChannels(0, green, 1));

    // A refresh puts a bar moved by its arrow back at its colour's channel.
    QTest::mouseClick(r1, Qt::LeftButton, {}, QPoint(r1->width() - 2, r1->height() / 2));
    QCOMPARE(r1->value(), 12);
    // A plain move over the field refreshes the displays, putting R1 back from 12 to 11.
    moveOver(fieldPos(5, 5), Qt::NoButton);
    QCOMPARE(r1->value(), 11);
}

void TestForm3::arrowButtonsCopyTheCodeFields_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("copied");

    QTest::newRow("Command1: RGB1") << "Command1"
                                    << " 255, 128, 0";
    QTest::newRow("Command2: WEB1") << "Command2"
                                    << "FF8000";
    QTest::newRow("Command3: RGB2") << "Command3"
                                    << " 10, 11, 12";
    QTest::newRow("Command4: WEB2") << "Command4"
                                    << "0A0B0C";
}

void TestForm3::arrowButtonsCopyTheCodeFields()
{
    QFETCH(QString, button);
    auto *arrow = control<QPushButton>(qPrintable(button));

    // Before the first refresh the fields are empty, and so is what they hand over.
    host_.clipboard = QStringLiteral("before");
    QTest::mouseClick(arrow, Qt::LeftButton);
    QCOMPARE(host_.clipboardHistory, QStringList{QString()});

    // Colour 1 becomes ff8000 and colour 2 becomes 10, 11, 12. Each arrow then copies its own code
    // field, with the blanks the decimal code adds.
    control<QLineEdit>("CIT")->setText(QStringLiteral("ff8000"));
    QTest::mouseClick(control<QPushButton>("Command5"), Qt::LeftButton);
    control<QLineEdit>("CIT")->setText(QStringLiteral("10,11,12"));
    QTest::mouseClick(control<QPushButton>("Command6"), Qt::LeftButton);
    QTest::mouseClick(arrow, Qt::LeftButton);
    QTEST(host_.clipboard, "copied");
}

void TestForm3::closingDiscardsReopeningStartsAfresh()
{
    // What the "Таблица цветов" command does: one window, created when none is open.
    QPointer<Form3> picker = form_;
    // Reuses the window while the QPointer holds it, and creates a new Form3 only after the old
    // one is gone.
    const auto openPicker = [&] {
        if (!picker)
            picker = new Form3(host_);
        picker->show();
        picker->raise();
        return picker.data();
    };

    QTest::mouseClick(space(), Qt::LeftButton, {}, fieldPos(5, 5));
    QTest::mouseClick(space(), Qt::RightButton, {}, fieldPos(6 * 11 + 5, 5));
    QCOMPARE(openPicker(), form_.data());
    QCOMPARE(webCode(form_->color1()), QStringLiteral("FF0000"));
    QCOMPARE(text("WEB2"), QStringLiteral("FFFFFF"));

    QVERIFY(form_->close());
    // With WA_DeleteOnClose, Qt deletes the window later from the event loop, so QTRY waits for
    // the pointer to clear.
    QTRY_VERIFY(form_.isNull());
    QVERIFY(picker.isNull());

    // The new window must start with face colours, empty codes and bars at 0, carrying nothing
    // over from the closed one.
    form_ = openPicker();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    QCOMPARE(webCode(form_->color1()), faceWeb());
    QCOMPARE(webCode(form_->color2()), faceWeb());
    for (const char *name : {"RGB1", "WEB1", "RGB2", "WEB2"})
        QCOMPARE(text(name), QString());
    QCOMPARE(bar("R1")->value(), 0);
}

QTEST_MAIN(TestForm3)
#include "tst_form3.moc"
