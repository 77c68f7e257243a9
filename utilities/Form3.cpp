/*
 * Builds the colour-picking tool window: a picture field where a press or drag picks colour 1 or
 * colour 2, a box for typing a colour code back, and for each colour a swatch, three channel
 * scroll bars, and decimal and web code labels with buttons that hand the code to the host's
 * clipboard. color1_ is the text colour of the sample and color2_ its background. Each input path
 * that accepts a value (picking in the field, dragging a bar, typing a code) first stores the
 * colour and repaints its swatch through setColor1 or setColor2, then calls ApplyColor to push
 * both colours into the bars, code labels and sample. Bars are moved with their signals blocked so
 * that this refresh does not re-enter SetColor. All positions are given in twips and converted by
 * the layout helpers.
 */
#include "utilities/Form3.h"

#include "editor/Layout.h"
#include "utilities/ColorPicture.h"
#include "utilities/PlacedControl.h"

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

// The window's fixed inner size in twips, converted to pixels in the constructor.
constexpr int kInnerWidthTwips = 5985;
constexpr int kInnerHeightTwips = 4425;
// A click in a bar's track moves it by this many channel steps.
constexpr int kBarPageStep = 10;

// The colour field: the picture inside a sunken border, reporting every press
// and pointer movement with its button state and its position in the inner area.
class ColorField : public QFrame {
public:
    using PickHandler = std::function<void(int buttonState, QPoint innerPos)>;

    ColorField(QWidget *parent, PickHandler onPick) : QFrame(parent), onPick_(std::move(onPick))
    {
        // Mouse tracking lets moves with no button held reach mouseMoveEvent as well, so they are
        // also passed on, with the state that buttonState gives for no buttons.
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(kFieldBorder);
        setMouseTracking(true);
        setCursor(Qt::CrossCursor);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The frame draws its sunken border first; the picture is then clipped to the contents
        // rect so it cannot paint over that border.
        QFrame::paintEvent(event);
        QPainter painter(this);
        painter.setClipRect(contentsRect());
        painter.drawImage(contentsRect().topLeft(), colorPicture());
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // A press carries only the button that changed, while a move carries every button held, so
        // a drag keeps reporting the held button.
        onPick_(buttonState(event->button()), innerPosition(event));
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        onPick_(buttonState(event->buttons()), innerPosition(event));
    }

private:
    QPoint innerPosition(const QMouseEvent *event) const
    {
        // Subtracts the border offset, so positions are measured from the picture's top-left
        // corner, the inner coordinates that pick works with.
        return event->position().toPoint() - contentsRect().topLeft();
    }

    PickHandler onPick_;
};

// Sets a palette role only when it changes: the refresh runs at every pointer movement.
void setRoleColor(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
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
    // Auto-fill makes the Window role paint the box background, which is how each swatch shows its
    // colour.
    box->setAutoFillBackground(true);
    box->setGeometry(geometry);
    setRoleColor(box, QPalette::Window, color);
    return box;
}

QLabel *addLabel(QWidget *parent, const char *name, const QString &text, int left, int top,
                 int width, int height, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop)
{
    auto *label = placeControl<QLabel>(parent, name, text, left, top, width, height);
    label->setAlignment(alignment);
    // Word wrap lets the longer captions fit their fixed twips rectangles.
    label->setWordWrap(true);
    return label;
}

void setBar(QScrollBar *bar, int position)
{
    // Blocks every signal of the bar, including valueChanged, while ApplyColor moves it.
    const QSignalBlocker noDrag(bar);
    bar->setValue(position);
}

} // namespace

// A tool window with only a title and a close button, deleted when closed; both colours start from
// the application palette's window colour.
Form3::Form3(Host &host, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      host_(host),
      color1_(colorFromQColor(QApplication::palette().color(QPalette::Window))),
      color2_(color1_)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Подбор цвета"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(twipsToPixels(kInnerWidthTwips), twipsToPixels(kInnerHeightTwips));
    // The captions are measured for a narrow 8-point dialog face; a wide default
    // face would wrap the hints under the colour field and off the window's foot.
    QFont face = font();
    face.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("Nimbus Sans"), face.family()});
    face.setStyleHint(QFont::SansSerif);
    face.setPixelSize(11);
    setFont(face);

    addLabel(this, "Label1",
             QStringLiteral("Используйте левую кнопку для выбора цвета шрифта, а правую - для "
                            "выбора цвета фона."),
             120, 0, 3495, 495);

    // The field forwards each press and move to pick, in inner coordinates.
    auto *space = new ColorField(this, [this](int state, QPoint pos) { pick(state, pos); });
    space->setObjectName(QStringLiteral("Space"));
    space->setGeometry(twipsRect(360, 480, 3045, 2055));

    auto *frame1 = placeControl<QGroupBox>(this, "Frame1", QStringLiteral("Обратный перевод"), 3720,
                                           120, 2055, 1335);
    // The code box starts with six zeros, a hex form that readColorCode accepts.
    cit_ = placeControl<QLineEdit>(frame1, "CIT", QStringLiteral("000000"), 120, 240, 1695, 285);
    auto *command5 = placeControl<QPushButton>(frame1, "Command5", QStringLiteral("В цвет текста"),
                                             120, 600, 1815, 255);
    auto *command6 = placeControl<QPushButton>(frame1, "Command6", QStringLiteral("В цвет фона"),
                                             120, 960, 1815, 255);
    // Command5 writes the typed code into colour 1, and Command6 into colour 2.
    connect(command5, &QPushButton::clicked, this, [this] { InputColor(1); });
    connect(command6, &QPushButton::clicked, this, [this] { InputColor(2); });

    addLabel(this, "Label4", QStringLiteral("Пример текста:"), 4080, 1560, 1455, 255);
    prim1_ = addColorBox(this, "Prim1", twipsRect(3720, 1800, 2055, 735), toQColor(color2_));
    // Prim2 and Prim3 are children of Prim1, so the sample text sits on the background swatch:
    // their text role takes colour 1, while Prim1's window role takes colour 2.
    prim2_ = addLabel(prim1_, "Prim2", QStringLiteral("Заголовок"), 0, 0, 2055, 375,
                      Qt::AlignHCenter | Qt::AlignTop);
    QFont heading(QStringLiteral("Times New Roman"));
    heading.setStyleHint(QFont::Serif);
    heading.setPointSizeF(15.75);
    heading.setWeight(QFont::Normal);
    prim2_->setFont(heading);
    prim3_ = addLabel(prim1_, "Prim3", QStringLiteral("Текст на странице."),
                      0, 360, 2055, 615, Qt::AlignHCenter | Qt::AlignTop);

    addLabel(this, "Label2", QStringLiteral("Цвет 1 - шрифт"), 120, 2640, 735, 615,
             Qt::AlignHCenter | Qt::AlignTop);
    colorBox1_ = addColorBox(this, "Color1", twipsRect(960, 2640, 855, 615), toQColor(color1_));
    r1_ = addBar("R1", 1920, 2640);
    g1_ = addBar("G1", 1920, 2880);
    b1_ = addBar("B1", 1920, 3120);
    rgb1_ = addCodeField("RGB1", 3960, 2640);
    addArrowButton("Command1", 5400, 2640, rgb1_);
    web1_ = addCodeField("WEB1", 3960, 3000);
    addArrowButton("Command2", 5400, 3000, web1_);

    auto *line1 = new QFrame(this);
    line1->setObjectName(QStringLiteral("Line1"));
    line1->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    line1->setGeometry(twipsRect(360, 3345, 3240, 30));

    addLabel(this, "Label3", QStringLiteral("Цвет 2 - фон"), 120, 3480, 735, 615,
             Qt::AlignHCenter | Qt::AlignTop);
    colorBox2_ = addColorBox(this, "Color2", twipsRect(960, 3480, 855, 615), toQColor(color2_));
    r2_ = addBar("R2", 1920, 3480);
    g2_ = addBar("G2", 1920, 3720);
    b2_ = addBar("B2", 1920, 3960);
    rgb2_ = addCodeField("RGB2", 3960, 3480);
    addArrowButton("Command3", 5400, 3480, rgb2_);
    web2_ = addCodeField("WEB2", 3960, 3840);
    addArrowButton("Command4", 5400, 3840, web2_);

    addLabel(this, "Label5",
             QStringLiteral("Нажатие кнопки со стелкой приведет к передаче кода цвета в Буфер "
                            "обмена"),
             0, 4140, 6015, 435);
}

QScrollBar *Form3::addBar(const char *name, int left, int top)
{
    auto *bar = new QScrollBar(Qt::Horizontal, this);
    bar->setObjectName(QLatin1String(name));
    // The range 0..255 matches one colour channel.
    bar->setRange(0, 255);
    bar->setSingleStep(1);
    bar->setPageStep(kBarPageStep);
    bar->setGeometry(twipsRect(left, top, 1935, 135));
    // Only a drag recomputes the colours; arrows, track and keys just move the thumb.
    connect(bar, &QScrollBar::sliderMoved, this, &Form3::SetColor);
    return bar;
}

QLabel *Form3::addCodeField(const char *name, int left, int top)
{
    auto *field = addLabel(this, name, QString(), left, top, 1335, 255,
                           Qt::AlignLeft | Qt::AlignVCenter);
    // Plain text keeps the code shown literally, and mouse selection lets it also be copied by
    // hand.
    field->setTextFormat(Qt::PlainText);
    field->setWordWrap(false);
    field->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    field->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return field;
}

QPushButton *Form3::addArrowButton(const char *name, int left, int top, QLabel *codeField)
{
    auto *button = placeControl<QPushButton>(this, name, QStringLiteral("->"), left, top, 495, 255);
    // The label's text is read at click time, so the button sends whatever ApplyColor last wrote.
    connect(button, &QPushButton::clicked, this,
            [this, codeField] { host_.setClipboardText(codeField->text()); });
    return button;
}

void Form3::setColor1(ColorValue color)
{
    color1_ = color;
    // Only the stored value and the swatch change here; the caller runs ApplyColor to refresh
    // everything else.
    setRoleColor(colorBox1_, QPalette::Window, toQColor(color));
}

void Form3::setColor2(ColorValue color)
{
    color2_ = color;
    setRoleColor(colorBox2_, QPalette::Window, toQColor(color));
}

void Form3::InputColor(int target)
{
    // Accepts six hex digits or three comma-separated decimals; on failure the host shows a
    // message and neither colour changes.
    const std::optional<ColorValue> color = readColorCode(cit_->text());
    if (!color) {
        host_.message(QStringLiteral("Формат не распознан!"), Buttons::Ok, Icon::None);
        return;
    }
    // Any target other than 1 goes to colour 2.
    if (target == 1)
        setColor1(*color);
    else
        setColor2(*color);
    ApplyColor();
}

void Form3::SetColor()
{
    // sliderMoved comes before the dragged bar's value follows its thumb.
    setColor1(colorFromChannels(r1_->sliderPosition(), g1_->sliderPosition(),
                                b1_->sliderPosition()));
    // Both colours are rebuilt from all six bars, because this one slot serves every bar.
    setColor2(colorFromChannels(r2_->sliderPosition(), g2_->sliderPosition(),
                                b2_->sliderPosition()));
    ApplyColor();
}

void Form3::ApplyColor()
{
    // Runs after every accepted change and rewrites all values even when they are unchanged;
    // setRoleColor skips palette updates that would change nothing.
    setBar(r1_, redOf(color1_));
    setBar(g1_, greenOf(color1_));
    setBar(b1_, blueOf(color1_));
    rgb1_->setText(decimalCode(color1_));
    web1_->setText(webCode(color1_));
    setRoleColor(prim2_, QPalette::WindowText, toQColor(color1_));
    setRoleColor(prim3_, QPalette::WindowText, toQColor(color1_));

    setBar(r2_, redOf(color2_));
    setBar(g2_, greenOf(color2_));
    setBar(b2_, blueOf(color2_));
    rgb2_->setText(decimalCode(color2_));
    web2_->setText(webCode(color2_));
    setRoleColor(prim1_, QPalette::Window, toQColor(color2_));
}

void Form3::pick(int buttonState, QPoint innerPos)
{
    // Positions outside the pickable part of the picture are ignored entirely, with no refresh.
    if (!isPickable(innerPos))
        return;
    // A button state that maps to neither colour still falls through to ApplyColor, which then
    // only rewrites the current values.
    switch (pickTarget(buttonState)) {
    case 1:
        setColor1(pictureColorAt(innerPos));
        break;
    case 2:
        setColor2(pictureColorAt(innerPos));
        break;
    default:
        break;
    }
    ApplyColor();
}

} // namespace quillon
