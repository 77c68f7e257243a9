/*
 * Builds the fixed-size help window from twip coordinates: a credits line, the version, mail and
 * site labels, five page buttons, a web view and "ОК". Each page button loads its path tail,
 * resolved under the host's program folder by helpPagePath, into the same view through showPage.
 * openPage does the same and then shows the window and brings it to the front. "ОК" only hides the
 * window, and the first show centres it on its screen.
 */
#include "Form2.h"

#include "HelpPages.h"
#include "Layout.h"
#include "PlacedControl.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QUrl>
#include <QWebEngineView>

namespace quillon {

namespace {

// A push button whose caption wraps onto a second line when it is wider than
// the button, as the long page captions of this window need.
class WrappingButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // The caption is cleared so the style draws only the button face; it is drawn after,
        // wrapped inside the contents area.
        option.text.clear();
        style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
        const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        // The text colour follows the enabled state, so a disabled button shows a dimmed caption.
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, text());
    }
};

} // namespace

Form2::Form2(Host &host, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      m_host(host)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("О программе"));
    // Sizes are in twips and converted to pixels, as are all the rectangles below.
    setFixedSize(twipsToPixels(10470), twipsToPixels(6960));
    useDialogFace(this);

    placeLabel(this, "Label1", QStringLiteral("Quillon, 2026"), twipsRect(120, 120, 2895, 255));
    Label5 = placeLabel(this, "Label5", QStringLiteral("Текущая версия:"), twipsRect(2880, 120, 2535, 255));
    QLabel *mail = placeLabel(this, "Label3", QStringLiteral("Почта: —"), twipsRect(5520, 0, 1455, 495));
    QLabel *site = placeLabel(this, "Label4", QStringLiteral("Сайт: —"), twipsRect(7080, 0, 1575, 495));
    QFont bold = font();
    bold.setBold(true);
    // The version, mail and site labels are bold; the credits line keeps the normal font.
    for (QLabel *label : {Label5, mail, site})
        label->setFont(bold);

    addPageButton("Command2", QStringLiteral("О программе Авторы"), twipsRect(120, 480, 1455, 495), kAboutPage);
    addPageButton("Command3", QStringLiteral("Работа с программой"), twipsRect(1680, 480, 1455, 495), kWorkingPage);
    addPageButton("Command4", QStringLiteral("Основы HTML"), twipsRect(3240, 480, 1455, 495), kHtmlPage);
    addPageButton("Command5", QStringLiteral("Рекомендации и советы"), twipsRect(4800, 480, 1455, 495), kTipsPage);
    addPageButton("Command6", QStringLiteral("История версий"), twipsRect(6360, 480, 1575, 495), kHistoryPage);

    WebBrowser1 = new QWebEngineView(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setGeometry(twipsRect(120, 1080, 10215, 5295));

    auto *ok = new WrappingButton(QStringLiteral("ОК"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setGeometry(twipsRect(8760, 6480, 1575, 375));
    // Hiding keeps the window, its version line and its current page for the next show.
    connect(ok, &QPushButton::clicked, this, &QWidget::hide);
}

void Form2::addPageButton(const char *name, const QString &caption, QRect geometry, const QString &tail)
{
    auto *button = new WrappingButton(caption, this);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    // The tail is captured by value, so each button keeps its own page after addPageButton
    // returns.
    connect(button, &QPushButton::clicked, this, [this, tail] { showPage(tail); });
}

void Form2::showPage(const QString &tail)
{
    WebBrowser1->setUrl(QUrl::fromLocalFile(helpPagePath(m_host.programFolder(), tail)));
}

void Form2::openPage(const QString &tail)
{
    showPage(tail);
    show();
    raise();
    activateWindow();
}

void Form2::showEvent(QShowEvent *event)
{
    // Centring happens only on the first show, so later shows keep wherever the window was moved.
    if (!m_placed) {
        m_placed = true;
        if (const QScreen *screen = this->screen()) {
            // The frame geometry includes the title bar, so the whole window, not just its
            // contents, is centred in the screen's available area.
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QWidget::showEvent(event);
}

} // namespace quillon
