/*
 * Runs the insert-picture dialog. The user chooses a source file, a folder relative to the page, a
 * file name and a comment; OK copies the picture and puts an IMG tag on the clipboard.
 * m_chosenFile keeps the last chosen source across clicks of "...". m_folderBox supplies the main
 * window's folder box each time OK is pressed.
 */
#include "Form4.h"

#include "ImageTag.h"
#include "Layout.h"
#include "Paths.h"
#include "PlacedControl.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quillon {

// folderBox is stored and only called when OK is pressed, so it reads the folder box as it is at
// that time.
Form4::Form4(Host &host, std::function<QString()> folderBox, QWidget *parent)
    : QWidget(parent, kToolWindowFlags), m_host(host), m_folderBox(std::move(folderBox))
{
    setObjectName(QStringLiteral("Form4"));
    setAttribute(Qt::WA_DeleteOnClose);
    useDialogFace(this);
    setWindowTitle(QStringLiteral("Вставка  рисунка"));
    setFixedSize(twipsToPixels(4680), twipsToPixels(2745));

    Label1 = placeControl<QLabel>(this, "Label1", QStringLiteral("Исходный файл рисунка"), 240, 60, 1995, 255);
    Text1 = placeControl<QLineEdit>(this, "Text1", QString(), 240, 300, 3975, 315);
    // The source box is read-only; only Command1 fills it.
    Text1->setReadOnly(true);
    Text1->setStyleSheet(QStringLiteral("QLineEdit { background-color: rgb(239, 239, 239); }"));
    Command1 = placeControl<QPushButton>(this, "Command1", QStringLiteral("..."), 4260, 240, 315, 435);
    Label2 = placeControl<QLabel>(this, "Label2", QStringLiteral("Относительная папка"), 240, 660, 1995, 255);
    Text2 = placeControl<QLineEdit>(this, "Text2", QStringLiteral("."), 240, 900, 1815, 315);
    Label4 = placeControl<QLabel>(this, "Label4", QStringLiteral("/"), 2160, 960, 195, 255);
    Label3 = placeControl<QLabel>(this, "Label3", QStringLiteral("Имя файла"), 2400, 660, 1215, 255);
    Text3 = placeControl<QLineEdit>(this, "Text3", QString(), 2340, 900, 1875, 315);
    Label6 = placeControl<QLabel>(this, "Label6", QStringLiteral("Комментарий к рисунку"), 240, 1320, 4335, 255);
    Text4 = placeControl<QLineEdit>(this, "Text4", QString(), 240, 1560, 4335, 285);
    Label5 = placeControl<QLabel>(this, "Label5",
                                  QStringLiteral("Рисунок будет скопирован в указанную папку "
                                                 "относительно редактируемой страницы и ему будет "
                                                 "назначено введенное имя файла."),
                                  120, 1920, 3135, 855);
    Label5->setWordWrap(true);
    Label5->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Command2 = placeControl<QPushButton>(this, "Command2", QStringLiteral("ОК"), 3480, 2280, 1095, 375);

    // The chain runs Text1, Command1, Text2, Text3, Command2 and then Text4, so the comment box
    // comes after OK.
    setTabOrder(Text1, Command1);
    setTabOrder(Command1, Text2);
    setTabOrder(Text2, Text3);
    setTabOrder(Text3, Command2);
    setTabOrder(Command2, Text4);

    connect(Command1, &QPushButton::clicked, this, &Form4::Command1Click);
    connect(Command2, &QPushButton::clicked, this, &Form4::Command2Click);
}

// A cancelled dialog answers with the previous choice, which sets both boxes again.
void Form4::Command1Click()
{
    // The previous choice is passed as the starting point, and an empty answer, a cancelled
    // dialog, keeps m_chosenFile.
    const QString answer = m_host.openFileName(pictureFilters(), m_chosenFile);
    if (!answer.isEmpty())
        m_chosenFile = answer;
    QString path = m_chosenFile;
    QString folder;
    QString name;
    // Only the name part is used: it becomes the default target name in Text3.
    Split(path, folder, name);
    Text1->setText(path);
    Text3->setText(name);
}

// The checks before the copy only warn; any failure up to the copy is reported
// once, by the message about the folder, and leaves the dialog open.
void Form4::Command2Click()
{
    const QString source = Text1->text();
    // These warnings do not return. An empty source goes on to copyPicture, which then reports
    // Failed.
    if (source.isEmpty())
        m_host.message(QStringLiteral("Не выбран файл"), Buttons::Ok, Icon::None);
    // An empty relative folder still yields a path: base, then "/", then the name.
    if (Text2->text().isEmpty())
        m_host.message(QStringLiteral("Не указана относительная папка!"), Buttons::Ok, Icon::Error);

    const QString target = imageTargetPath(m_folderBox(), Text2->text(), Text3->text(), m_host.workingDirectory());
    PictureCopy copy = PictureCopy::Copied;
    // For example, source "/p/img/a.gif" and target "/P/IMG/A.GIF" match in upper case. Then only
    // the tag is created.
    if (pictureInPlace(source, target))
        m_host.message(QStringLiteral("Рисунок уже лежит в той папке, которую вы указали, копирование "
                                      "не требуется. Будет выполнено только создание тега"),
                       Buttons::Ok, Icon::Information);
    else
        copy = copyPicture(source, target);
    // A link target gets its own message, and the dialog stays open.
    if (copy == PictureCopy::TargetIsLink) {
        m_host.message(QStringLiteral("Рисунок не скопирован: «%1» — символическая ссылка, и запись по ней "
                                      "изменила бы файл, на который она указывает.")
                           .arg(target),
                       Buttons::Ok, Icon::Error);
        return;
    }
    // An unreadable source, a missing folder and a write error all get this same message.
    if (copy == PictureCopy::Failed) {
        m_host.message(QStringLiteral("Файл не был скопирован, так как указанная вами относительна "
                                      "папка не существует в текущей. Создайте ее."),
                       Buttons::Ok, Icon::Error);
        return;
    }

    // The tag is built from the relative folder and name as typed, not from the full target path.
    m_host.setClipboardText(imageTag(Text2->text(), Text3->text(), Text4->text()));
    hide();
    m_host.message(QStringLiteral("Операции произведены. Код рисуна в буфере обмена"), Buttons::Ok, Icon::Information);
}

} // namespace quillon
