/*
 * Builds the colour-matching tool window and keeps its two colours, m_color1 and m_color2. Every
 * input path sets those colours through setColor1 or setColor2, then calls ApplyColor to redraw
 * the bars, code fields and sample. The input paths are a pick on the colour field, a drag of any
 * bar, and a code typed into CIT followed by one of its two buttons. setColor1 and setColor2
 * repaint only the row's colour box, so ApplyColor must follow for everything else to catch up.
 * The arrow buttons hand a code field's current text to the host's clipboard.
 */
#include "Form3.h"

#include "ColorPicture.h"
#include "Layout.h"
#include "PlacedControl.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include <functional>

namespace quillon {

namespace {

// The window's fixed inner size in twips, converted with twipsToPixels.
constexpr int kInnerWidthTwips = 5985;
constexpr int kInnerHeightTwips = 4425;
constexpr int kBarPageStep = 10;

// The colour field: the picture inside a sunken border, reporting every press
// and pointer movement with its button state and its position in the inner area.
class ColorField : public QFrame {
public:
    using PickHandler = std::function<void(int buttonState, QPoint innerPos)>;

    // Mouse tracking delivers moves even with no button held. Those moves reach pick with state 0.
    ColorField(QWidget *parent, PickHandler onPick) : QFrame(parent), m_onPick(std::move(onPick))
    {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(kFieldBorder);
        setMouseTracking(true);
        setCursor(Qt::CrossCursor);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QFrame::paintEvent(event);
        QPainter painter(this);
        // Clipping to the inner area keeps the parts of the picture beyond it from covering the
        // sunken border.
        painter.setClipRect(contentsRect());
        painter.drawImage(contentsRect().topLeft(), colorPicture());
    }

    // A press counts only the button that changed, while a move counts every button held.
    void mousePressEvent(QMouseEvent *event) override { m_onPick(buttonState(event->button()), innerPosition(event)); }

    void mouseMoveEvent(QMouseEvent *event) override { m_onPick(buttonState(event->buttons()), innerPosition(event)); }

private:
    QPoint innerPosition(const QMouseEvent *event) const
    {
        // Positions are measured from the inner area's corner, so (0, 0) is the picture's first
        // pixel.
        return event->position().toPoint() - contentsRect().topLeft();
    }

    PickHandler m_onPick;
};

// Sets a palette role only when it changes: the refresh runs at every pointer movement.
void setRoleColor(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    // Returning early avoids setting a palette, and so repainting, when nothing changed.
    if (widget->palette().color(role) == color)
        return;
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

QFrame *addColorBox(QWidget *parent, const char *name, const QRect &geometry, const QColor &color)
{
    auto *box = new QFrame(parent);
    box->setObjectName(QLatin1String(name));
    box->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    box->setLineWidth(kFieldBorder);
    box->setAutoFillBackground(true);
    box->setGeometry(geometry);
    setRoleColor(box, QPalette::Window, color);
    return box;
}

void setBar(QScrollBar *bar, int position)
{
    // Blocks the bar's signals while its value is set from code.
    const QSignalBlocker noDrag(bar);
    bar->setValue(position);
}

} // namespace

Form3::Form3(Host &host, QWidget *parent)
    : QWidget(parent, kToolWindowFlags), m_host(host),
      m_color1(colorFromQColor(QApplication::palette().color(QPalette::Window))), m_color2(m_color1)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Подбор цвета"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(twipsToPixels(kInnerWidthTwips), twipsToPixels(kInnerHeightTwips));
    // A wide default face would wrap the hints under the colour field and off the window's foot.
    useDialogFace(this);

    placeLabel(this, "Label1",
               QStringLiteral("Используйте левую кнопку для выбора цвета шрифта, а правую - для "
                              "выбора цвета фона."),
               twipsRect(120, 0, 3495, 495));

    // Every press and pointer movement over the field goes to pick.
    auto *space = new ColorField(this, [this](int state, QPoint pos) { pick(state, pos); });
    space->setObjectName(QStringLiteral("Space"));
    space->setGeometry(twipsRect(360, 480, 3045, 2055));

    auto *frame1 = placeControl<QGroupBox>(this, "Frame1", QStringLiteral("Обратный перевод"), 3720, 120, 2055, 1335);
    m_cit = placeControl<QLineEdit>(frame1, "CIT", QStringLiteral("000000"), 120, 240, 1695, 285);
    auto *command5 =
        placeControl<QPushButton>(frame1, "Command5", QStringLiteral("В цвет текста"), 120, 600, 1815, 255);
    auto *command6 = placeControl<QPushButton>(frame1, "Command6", QStringLiteral("В цвет фона"), 120, 960, 1815, 255);
    // Target 1 is the text colour and target 2 is the background colour.
    connect(command5, &QPushButton::clicked, this, [this] { InputColor(1); });
    connect(command6, &QPushButton::clicked, this, [this] { InputColor(2); });

    placeLabel(this, "Label4", QStringLiteral("Пример текста:"), twipsRect(4080, 1560, 1455, 255));
    // The box behind the sample labels shows colour 2 as its background; the labels show colour 1.
    m_prim1 = addColorBox(this, "Prim1", twipsRect(3720, 1800, 2055, 735), toQColor(m_color2));
    m_prim2 = placeLabel(m_prim1, "Prim2", QStringLiteral("Заголовок"), twipsRect(0, 0, 2055, 375),
                         Qt::AlignHCenter | Qt::AlignTop);
    QFont heading(QStringLiteral("Times New Roman"));
    heading.setStyleHint(QFont::Serif);
    heading.setPointSizeF(15.75);
    heading.setWeight(QFont::Normal);
    m_prim2->setFont(heading);
    m_prim3 = placeLabel(m_prim1, "Prim3", QStringLiteral("Текст на странице."), twipsRect(0, 360, 2055, 615),
                         Qt::AlignHCenter | Qt::AlignTop);

    m_row1 = addColorRow(1, QStringLiteral("Цвет 1 - шрифт"), 2640, m_color1);

    auto *line1 = new QFrame(this);
    line1->setObjectName(QStringLiteral("Line1"));
    line1->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    line1->setGeometry(twipsRect(360, 3345, 3240, 30));

    m_row2 = addColorRow(2, QStringLiteral("Цвет 2 - фон"), 3480, m_color2);

    placeLabel(this, "Label5",
               QStringLiteral("Нажатие кнопки со стелкой приведет к передаче кода цвета в Буфер "
                              "обмена"),
               twipsRect(0, 4140, 6015, 435));
}

// Colour n's row: caption Label(n+1), box Color(n), bars R(n) G(n) B(n), code
// fields RGB(n) and WEB(n) with the arrow buttons Command(2n-1) and Command(2n).
Form3::ColorRow Form3::addColorRow(int number, const QString &caption, int top, ColorValue color)
{
    const QString n = QString::number(number);
    // For example, row 1 gets Label2, Color1, R1, G1, B1, RGB1, WEB1, Command1 and Command2. Row 2
    // gets Label3 and Command3 with Command4.
    placeLabel(this, qPrintable(QStringLiteral("Label%1").arg(number + 1)), caption, twipsRect(120, top, 735, 615),
               Qt::AlignHCenter | Qt::AlignTop);
    ColorRow row;
    row.box =
        addColorBox(this, qPrintable(QStringLiteral("Color") + n), twipsRect(960, top, 855, 615), toQColor(color));
    // The three bars stack 240 twips apart, starting at the row's top.
    row.red = addBar(QStringLiteral("R") + n, top);
    row.green = addBar(QStringLiteral("G") + n, top + 240);
    row.blue = addBar(QStringLiteral("B") + n, top + 480);
    row.decimal = addCodeField(QStringLiteral("RGB") + n, top);
    addArrowButton(2 * number - 1, top, row.decimal);
    row.web = addCodeField(QStringLiteral("WEB") + n, top + 360);
    addArrowButton(2 * number, top + 360, row.web);
    return row;
}

QScrollBar *Form3::addBar(const QString &name, int top)
{
    auto *bar = new QScrollBar(Qt::Horizontal, this);
    bar->setObjectName(name);
    // The range 0 to 255 matches one channel, so a bar position is used as a channel value
    // directly.
    bar->setRange(0, 255);
    bar->setSingleStep(1);
    bar->setPageStep(kBarPageStep);
    bar->setGeometry(twipsRect(1920, top, 1935, 135));
    // Only a drag recomputes the colours; arrows, track and keys just move the thumb.
    connect(bar, &QScrollBar::sliderMoved, this, &Form3::SetColor);
    return bar;
}

QLabel *Form3::addCodeField(const QString &name, int top)
{
    auto *field = placeLabel(this, qPrintable(name), QString(), twipsRect(3960, top, 1335, 255),
                             Qt::AlignLeft | Qt::AlignVCenter);
    field->setTextFormat(Qt::PlainText);
    field->setWordWrap(false);
    field->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    field->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return field;
}

void Form3::addArrowButton(int number, int top, QLabel *codeField)
{
    const QString name = QStringLiteral("Command%1").arg(number);
    auto *button = placeControl<QPushButton>(this, qPrintable(name), QStringLiteral("->"), 5400, top, 495, 255);
    // The text is read at click time, so the code shown at that moment is copied.
    connect(button, &QPushButton::clicked, this, [this, codeField] { m_host.setClipboardText(codeField->text()); });
}

// The positions already lie within 0 to 255, so colorFromChannels never has to clamp them.
ColorValue Form3::ColorRow::fromBars() const
{
    // sliderMoved comes before the dragged bar's value follows its thumb.
    return colorFromChannels(red->sliderPosition(), green->sliderPosition(), blue->sliderPosition());
}

void Form3::ColorRow::show(ColorValue color) const
{
    // For example, ColorValue 0x00804020 sets the bars to 32, 64 and 128 and shows " 32, 64, 128"
    // and "204080".
    setBar(red, redOf(color));
    setBar(green, greenOf(color));
    setBar(blue, blueOf(color));
    decimal->setText(decimalCode(color));
    web->setText(webCode(color));
}

void Form3::setColor1(ColorValue color)
{
    m_color1 = color;
    // Only the colour box follows here. The bars, codes and sample wait for ApplyColor.
    setRoleColor(m_row1.box, QPalette::Window, toQColor(color));
}

void Form3::setColor2(ColorValue color)
{
    m_color2 = color;
    setRoleColor(m_row2.box, QPalette::Window, toQColor(color));
}

void Form3::InputColor(int target)
{
    const std::optional<ColorValue> color = readColorCode(m_cit->text());
    // An unreadable code leaves both colours unchanged and skips ApplyColor.
    if (!color) {
        m_host.message(QStringLiteral("Формат не распознан!"), Buttons::Ok, Icon::None);
        return;
    }
    if (target == 1)
        setColor1(*color);
    else
        setColor2(*color);
    ApplyColor();
}

void Form3::SetColor()
{
    // Both rows are re-read on every drag. The untouched row's bars still match its colour,
    // because show always moves them along with it.
    setColor1(m_row1.fromBars());
    setColor2(m_row2.fromBars());
    ApplyColor();
}

void Form3::ApplyColor()
{
    // Both rows are refreshed, along with the sample's text and its background.
    m_row1.show(m_color1);
    setRoleColor(m_prim2, QPalette::WindowText, toQColor(m_color1));
    setRoleColor(m_prim3, QPalette::WindowText, toQColor(m_color1));
    m_row2.show(m_color2);
    setRoleColor(m_prim1, QPalette::Window, toQColor(m_color2));
}

void Form3::pick(int buttonState, QPoint innerPos)
{
    // Outside the inner area nothing happens, not even ApplyColor.
    if (!isPickable(innerPos))
        return;
    switch (pickTarget(buttonState)) {
    case 1: setColor1(pictureColorAt(innerPos)); break;
    case 2: setColor2(pictureColorAt(innerPos)); break;
    default: break;
    }
    // ApplyColor also runs when no colour was set. setRoleColor then changes no palette, which
    // keeps plain pointer movement cheap.
    ApplyColor();
}

} // namespace quillon
