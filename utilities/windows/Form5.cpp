/*
 * Builds the table dialog from controls placed at twip positions. "Создать" reads the two size
 * boxes and the four option boxes into TableOptions, refuses sizes that tableTooLarge flags, and
 * otherwise puts tableText's result on the host's clipboard. "Очистить" puts every box back to the
 * value the constructor gave it.
 */
#include "Form5.h"

#include "Layout.h"
#include "PlacedControl.h"
#include "TableText.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quillon {

Form5::Form5(Host &host, QWidget *parent) : QWidget(parent, kToolWindowFlags), m_host(host)
{
    setObjectName(QStringLiteral("Form5"));
    setAttribute(Qt::WA_DeleteOnClose);
    useDialogFace(this);
    setWindowTitle(QStringLiteral("Заготовка таблицы"));
    // The window size is given in twips like the controls, so it scales with them through
    // twipsToPixels.
    setFixedSize(twipsToPixels(5235), twipsToPixels(2625));

    Label1 = placeControl<QLabel>(this, "Label1", QStringLiteral("Размер таблицы:"), 720, 120, 1395, 255);
    Text1 = placeControl<QLineEdit>(this, "Text1", QStringLiteral("2"), 360, 360, 495, 285);
    Label7 = placeControl<QLabel>(this, "Label7", QStringLiteral("х"), 1320, 360, 255, 255);
    Text2 = placeControl<QLineEdit>(this, "Text2", QStringLiteral("2"), 1920, 360, 495, 285);
    // Each size box has its own caption under it, naming what the box gives.
    Label2 = placeControl<QLabel>(this, "Label2", QStringLiteral("Столбцы"), 240, 720, 735, 255);
    Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label9 = placeControl<QLabel>(this, "Label9", QStringLiteral("Строки"), 1800, 720, 735, 255);
    Label9->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label3 = placeControl<QLabel>(this, "Label3", QStringLiteral("Цвет внутри ячеек:"), 120, 1080, 1455, 255);
    Text3 = placeControl<QLineEdit>(this, "Text3", QString(), 1680, 1080, 855, 285);
    Label4 = placeControl<QLabel>(this, "Label4", QStringLiteral("Цвет между ячеек:"), 120, 1440, 1815, 255);
    Text4 = placeControl<QLineEdit>(this, "Text4", QString(), 1680, 1440, 855, 285);
    Label5 = placeControl<QLabel>(this, "Label5", QStringLiteral("Расстояние между ячейками:"), 120, 1800, 1695, 375);
    Label5->setWordWrap(true);
    Text5 = placeControl<QLineEdit>(this, "Text5", QString(), 1680, 1800, 855, 285);
    Label6 = placeControl<QLabel>(this, "Label6", QStringLiteral("Ширина рамки:"), 120, 2280, 1695, 255);
    Text6 = placeControl<QLineEdit>(this, "Text6", QStringLiteral("1"), 1680, 2280, 855, 285);
    Label8 = placeControl<QLabel>(this, "Label8",
                                  QStringLiteral("Ячейки, которые не заполнены, не будут "
                                                 "учитываться при создании макета таблицы."),
                                  2760, 120, 2415, 1935);
    Label8->setWordWrap(true);
    Label8->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Command2 = placeControl<QPushButton>(this, "Command2", QStringLiteral("Очистить"), 2760, 2160, 1095, 375);
    Command1 = placeControl<QPushButton>(this, "Command1", QStringLiteral("Создать"), 3960, 2160, 1095, 375);

    // Tab order goes through the six boxes top to bottom, then to "Очистить" and "Создать" in
    // their left-to-right order.
    setTabOrder(Text1, Text2);
    setTabOrder(Text2, Text3);
    setTabOrder(Text3, Text4);
    setTabOrder(Text4, Text5);
    setTabOrder(Text5, Text6);
    setTabOrder(Text6, Command2);
    setTabOrder(Command2, Command1);

    connect(Command1, &QPushButton::clicked, this, &Form5::Command1Click);
    connect(Command2, &QPushButton::clicked, this, &Form5::Command2Click);
}

// Cells per row (columns) come from Text1, rows from Text2.
void Form5::Command1Click()
{
    const QString sizeWarning = QStringLiteral("Вводите размеры в целых числах");
    // Each box is checked on its own, so when both sizes are bad the user gets two messages, one
    // per box.
    for (const QLineEdit *size : {Text1, Text2}) {
        if (!isNumber(size->text()))
            m_host.message(sizeWarning, Buttons::Ok, Icon::Information);
    }
    TableOptions options;
    options.cellsPerRow = leadingWholeNumber(Text1->text());
    options.rows = leadingWholeNumber(Text2->text());
    // The size check comes before the other boxes are read. On refusal the dialog stays open with
    // its text untouched, so the user can fix the sizes.
    if (tableTooLarge(options.rows, options.cellsPerRow)) {
        m_host.message(QStringLiteral("Таблица слишком велика: в ней может быть не больше "
                                      "1 000 000 ячеек. Уменьшите размеры."),
                       Buttons::Ok, Icon::Warning);
        return;
    }
    options.cellColour = Text3->text();
    options.tableColour = Text4->text();
    options.spacing = Text5->text();
    options.border = Text6->text();

    // The clipboard is filled before the dialog is hidden, and the confirmation comes after, so it
    // shows without the dialog behind it.
    m_host.setClipboardText(tableText(options));
    hide();
    m_host.message(QStringLiteral("Макет таблицы создан и помещен в буфер обмена."), Buttons::Ok, Icon::Information);
}

void Form5::Command2Click()
{
    // These are the constructor's starting values: empty colours and spacing, border 1, and a 2 by
    // 2 table.
    Text3->clear();
    Text4->clear();
    Text5->clear();
    Text6->setText(QStringLiteral("1"));
    Text1->setText(QStringLiteral("2"));
    Text2->setText(QStringLiteral("2"));
}

} // namespace quillon
