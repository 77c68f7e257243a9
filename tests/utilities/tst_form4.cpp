/*
 * Qt Test suite for Form4, a form that copies a chosen picture into a page folder and puts an IMG
 * tag for it on the clipboard. Each test gets a fresh temporary tree from init: a page folder
 * "site" with an "images" subfolder, and a "pics" folder holding small files. The form talks to a
 * FakeHost, which answers the open dialog from a queue and records prompts, filters and clipboard
 * text. The form reads the page folder through a lambda that returns the folderBox field, so a
 * test can change that folder after the form exists. Tests queue a path and click Command1 to
 * choose, click Command2 for OK, then check messages, tag, copied files and visibility.
 */
#include "Form4.h"
#include "support/FakeHost.h"
#include "support/WindowInvariants.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace quillon;

namespace {

// Expected message texts; host.prompts() is compared against them exactly, so they must match the
// form's strings character for character.
const QString noFile = QStringLiteral("Не выбран файл");
const QString noFolder = QStringLiteral("Не указана относительная папка!");
const QString inPlace = QStringLiteral("Рисунок уже лежит в той папке, которую вы указали, "
                                       "копирование не требуется. Будет выполнено только создание тега");
const QString notCopied = QStringLiteral("Файл не был скопирован, так как указанная вами относительна "
                                         "папка не существует в текущей. Создайте ее.");
const QString done = QStringLiteral("Операции произведены. Код рисуна в буфере обмена");

// Returns an empty array when the file cannot be opened, so a missing file compares equal only to
// another unreadable one.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// A page folder "site" with an "images" folder, and a picture elsewhere in "pics".
class TestForm4 : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensWithInitialContents();
    void fileButtonKeepsPreviousChoiceOnCancel();
    void ok_data();
    void ok();
    void bothBoxesEmptyGiveThreeMessagesInOrder();
    void folderBoxIsReadAtOk();
    void rootFolderUsesWorkingDirectory();
    void pictureOnItselfUnderOtherSpellingIsKept();
    void aLinkUnderThePicturesNameIsRefused();
    void closeBoxDiscardsHiddenKeeps();

private:
    // Both helpers look children up by objectName and return null when no child has that name.
    QLineEdit *box(const char *name) { return form->findChild<QLineEdit *>(name); }
    QPushButton *button(const char *name) { return form->findChild<QPushButton *>(name); }
    // The path must be queued before the click, because the fake host answers the open dialog from
    // this queue.
    void choose(const QString &path)
    {
        host.openPaths.enqueue(path);
        button("Command1")->click();
    }

    // Held by pointer so that each init replaces it; the replaced QTemporaryDir removes its tree
    // when destroyed.
    std::unique_ptr<QTemporaryDir> dir;
    FakeHost host;
    // Read by the form's lambda whenever the form asks for the page folder, not only once at
    // construction.
    QString folderBox;
    // QPointer becomes null once the form deletes itself on close, and cleanup's delete of a null
    // pointer does nothing.
    QPointer<Form4> form;
    // Working directory at the start of the test; rootFolderUsesWorkingDirectory changes it and
    // cleanup puts it back.
    QString savedCurrent;
};

void TestForm4::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QDir root(dir->path());
    QVERIFY(root.mkpath("site/images") && root.mkpath("pics"));
    // Each file holds "picture " plus its own relative path, so a copy can be matched byte for
    // byte to its source.
    for (const QString name : {"pics/logo.gif", "pics/PHOTO.JPG", "site/images/in.png"}) {
        QFile file(root.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("picture " + name.toUtf8());
    }
    // A fresh host drops the messages, queue and clipboard left by the previous test.
    host = FakeHost();
    folderBox = root.filePath("site");
    form = new Form4(host, [this] { return folderBox; });
    form->show();
    savedCurrent = QDir::currentPath();
}

void TestForm4::cleanup()
{
    delete form;
    QDir::setCurrent(savedCurrent);
}

void TestForm4::opensWithInitialContents()
{
    QCOMPARE(form->windowTitle(), QStringLiteral("Вставка  рисунка"));
    QCOMPARE(form->size(), QSize(312, 183));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(form->minimumSize(), form->maximumSize());
    QVERIFY(form->windowFlags() & Qt::Tool);
    QVERIFY(!(form->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(form->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(box("Text1")->text(), QString());
    QVERIFY(box("Text1")->isReadOnly());
    QCOMPARE(box("Text2")->text(), QStringLiteral("."));
    QCOMPARE(box("Text3")->text(), QString());
    QCOMPARE(box("Text4")->text(), QString());
    QCOMPARE(button("Command1")->text(), QStringLiteral("..."));
    QCOMPARE(button("Command2")->text(), QStringLiteral("ОК"));
    verifyCaptionsFit(form);
    verifyControlsApart(form);

    // Walks the focus chain from Text1, skipping widgets with NoFocus, to record the first six tab
    // stops in order.
    QStringList order;
    QWidget *w = box("Text1");
    for (int i = 0; i < 6; ++i, w = w->nextInFocusChain()) {
        while (w->focusPolicy() == Qt::NoFocus)
            w = w->nextInFocusChain();
        order << w->objectName();
    }
    QCOMPARE(order, (QStringList{"Text1", "Command1", "Text2", "Text3", "Command2", "Text4"}));
}

void TestForm4::fileButtonKeepsPreviousChoiceOnCancel()
{
    // With nothing queued the fake dialog is cancelled; the single dialog call still records one
    // filter list of five patterns.
    button("Command1")->click();
    QCOMPARE(box("Text1")->text(), QString());
    QCOMPARE(host.openFilters.size(), 1);
    QCOMPARE(host.openFilters[0][0].patterns.size(), 5);

    const QString logo = dir->filePath("pics/logo.gif");
    choose(logo);
    QCOMPARE(box("Text1")->text(), logo);
    // Choosing a file fills Text1 with the full path and Text3 with its bare name.
    QCOMPARE(box("Text3")->text(), QStringLiteral("logo.gif"));

    // After a cancelled choice Text3 shows the name of the kept file again, so the typed name is
    // gone.
    box("Text3")->setText("typed.gif");
    button("Command1")->click(); // cancelled
    QCOMPARE(box("Text1")->text(), logo);
    QCOMPARE(box("Text3")->text(), QStringLiteral("logo.gif"));
}

void TestForm4::ok_data()
{
    // Each row chooses a picture, fills the boxes and gives the expected prompts, tag and copied
    // file.
    QTest::addColumn<QString>("picture"); // under the temporary folder
    QTest::addColumn<QString>("folder");  // Text2
    QTest::addColumn<QString>("name");    // Text3, empty: as chosen
    QTest::addColumn<QString>("comment"); // Text4
    QTest::addColumn<QStringList>("prompts");
    QTest::addColumn<QString>("tag");  // empty: nothing on the clipboard
    QTest::addColumn<QString>("copy"); // under the page folder, empty: no new file

    QTest::newRow("default folder") << "pics/logo.gif"
                                    << "."
                                    << ""
                                    << "" << QStringList{done} << "<IMG src=\"./logo.gif\">"
                                    << "logo.gif";
    QTest::newRow("changed name") << "pics/logo.gif"
                                  << "images"
                                  << "new.gif"
                                  << "Логотип" << QStringList{done} << "<IMG src=\"images/new.gif\" alt=\"Логотип\">"
                                  << "images/new.gif";
    QTest::newRow("upper-case extension") << "pics/PHOTO.JPG"
                                          << "images"
                                          << ""
                                          << "" << QStringList{done} << "<IMG src=\"images/PHOTO.JPG\">"
                                          << "images/PHOTO.JPG";
    // The picture already sits in the target folder; only the case of the typed name differs, so
    // nothing is copied and the tag uses the typed name.
    QTest::newRow("already in place, other case") << "site/images/in.png"
                                                  << "images"
                                                  << "IN.PNG"
                                                  << "" << QStringList{inPlace, done} << "<IMG src=\"images/IN.PNG\">"
                                                  << "";
    // The folder does not exist under the page folder: notCopied only, no tag, and the form stays
    // open.
    QTest::newRow("missing folder") << "pics/logo.gif"
                                    << "nothere"
                                    << ""
                                    << "x" << QStringList{notCopied} << ""
                                    << "";
    // An empty folder box warns, then copies into the page folder itself, and the tag's path
    // starts with "/".
    QTest::newRow("empty folder: page folder, path from /")
        << "pics/logo.gif"
        << ""
        << ""
        << "" << QStringList{noFolder, done} << "<IMG src=\"/logo.gif\">"
        << "logo.gif";
    // "-" clears Text3, and with no name the copy is refused.
    QTest::newRow("empty name") << "pics/logo.gif"
                                << "images"
                                << "-"
                                << "" << QStringList{notCopied} << ""
                                << "";
    // Quotes become &quot; in the tag, while the file on disk keeps the literal quote in its name.
    QTest::newRow("quotes escaped") << "pics/logo.gif"
                                    << "."
                                    << "a\"b.gif"
                                    << "the \"best\"" << QStringList{done}
                                    << "<IMG src=\"./a&quot;b.gif\" alt=\"the &quot;best&quot;\">"
                                    << "a\"b.gif";
}

void TestForm4::ok()
{
    QFETCH(QString, picture);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, comment);
    QFETCH(QStringList, prompts);
    QFETCH(QString, tag);
    QFETCH(QString, copy);

    choose(dir->filePath(picture));
    box("Text2")->setText(folder);
    // "-" marks a cleared box, because an empty name in the table means keeping the name set by
    // the choice.
    if (name == "-")
        box("Text3")->clear();
    else if (!name.isEmpty())
        box("Text3")->setText(name);
    box("Text4")->setText(comment);
    // Counts files in the page folder and its images folder only; a copy adds exactly one entry to
    // them.
    const auto pageFiles = [this] {
        return QDir(folderBox).entryList(QDir::Files) + QDir(folderBox + "/images").entryList(QDir::Files);
    };
    const QStringList before = pageFiles();

    button("Command2")->click();

    QCOMPARE(host.prompts(), prompts);
    QCOMPARE(host.clipboard, tag);
    // The form hides only when a tag was produced; after a refusal it stays visible.
    QCOMPARE(form->isHidden(), !tag.isEmpty());
    QCOMPARE(pageFiles().size(), before.size() + (copy.isEmpty() ? 0 : 1));
    if (!copy.isEmpty())
        QCOMPARE(contents(folderBox + "/" + copy), contents(dir->filePath(picture)));
    // OK leaves the folder and comment boxes as entered.
    QCOMPARE(box("Text2")->text(), folder);
    QCOMPARE(box("Text4")->text(), comment);
}

void TestForm4::bothBoxesEmptyGiveThreeMessagesInOrder()
{
    box("Text2")->clear();
    button("Command2")->click();
    // With no file and a cleared folder box, one click gives three messages in this order; only
    // the first has no icon.
    QCOMPARE(host.prompts(), (QStringList{noFile, noFolder, notCopied}));
    QCOMPARE(host.messages[0].icon, Icon::None);
    QCOMPARE(host.messages[1].icon, Icon::Error);
    QCOMPARE(host.messages[2].icon, Icon::Error);
    for (const FakeHost::Message &m : host.messages) {
        QCOMPARE(m.buttons, Buttons::Ok);
        QCOMPARE(m.title, QStringLiteral("Quillon"));
    }
    QVERIFY(host.clipboardHistory.isEmpty());
    QVERIFY(form->isVisible());
}

void TestForm4::folderBoxIsReadAtOk()
{
    // folderBox changes after the choice and before OK; the copy lands in "other", so the page
    // folder is read at OK.
    QVERIFY(QDir(dir->path()).mkpath("other"));
    choose(dir->filePath("pics/logo.gif"));
    folderBox = dir->filePath("other");
    button("Command2")->click();
    QVERIFY(QFile::exists(dir->filePath("other/logo.gif")));
    QVERIFY(!QFile::exists(dir->filePath("site/logo.gif")));
    QCOMPARE(host.messages.last().icon, Icon::Information);
}

void TestForm4::rootFolderUsesWorkingDirectory()
{
    // A page folder of "/" makes the form work from the current directory, here "site", so the
    // copy goes to site/images.
    QVERIFY(QDir::setCurrent(dir->filePath("site")));
    folderBox = "/";
    choose(dir->filePath("pics/logo.gif"));
    box("Text2")->setText("images");
    button("Command2")->click();
    QCOMPARE(host.prompts(), QStringList{done});
    QCOMPARE(contents(dir->filePath("site/images/logo.gif")), QByteArray("picture pics/logo.gif"));
    QCOMPARE(host.clipboard, QStringLiteral("<IMG src=\"images/logo.gif\">"));
}

// The same file named another way is a picture already in place: nothing is copied.
void TestForm4::pictureOnItselfUnderOtherSpellingIsKept()
{
    // "./images" names the same folder as "images", so the form treats the picture as already in
    // place.
    choose(dir->filePath("site/images/in.png"));
    box("Text2")->setText("./images");
    button("Command2")->click();
    QCOMPARE(host.prompts(), (QStringList{inPlace, done}));
    // The file is left unchanged on disk.
    QCOMPARE(contents(dir->filePath("site/images/in.png")), QByteArray("picture site/images/in.png"));
}

// A site from elsewhere may hold a link where the picture would go: the
// file it points to is kept, and the message says why nothing was copied.
void TestForm4::aLinkUnderThePicturesNameIsRefused()
{
    const QString elsewhere = dir->filePath("precious.txt");
    QFile file(elsewhere);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("precious");
    file.close();
    // A symbolic link now occupies the copy's target name and points to precious.txt.
    QVERIFY(QFile::link(elsewhere, dir->filePath("site/images/logo.gif")));
    choose(dir->filePath("pics/logo.gif"));
    box("Text2")->setText("images");
    button("Command2")->click();
    // The single error message names the link's path.
    QCOMPARE(host.prompts(),
             QStringList{QStringLiteral("Рисунок не скопирован: «%1» — символическая ссылка, и запись по ней изменила "
                                        "бы файл, на который она указывает.")
                             .arg(dir->filePath("site/images/logo.gif"))});
    QCOMPARE(host.messages[0].icon, Icon::Error);
    // The file the link points to keeps its contents.
    QCOMPARE(contents(elsewhere), QByteArray("precious"));
    QVERIFY(host.clipboardHistory.isEmpty());
    QVERIFY(form->isVisible());
}

void TestForm4::closeBoxDiscardsHiddenKeeps()
{
    // A successful OK hides the form without deleting it: after posted deletions are flushed the
    // QPointer is still set.
    choose(dir->filePath("pics/logo.gif"));
    button("Command2")->click();
    QVERIFY(form->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(form);
    form->show();
    QCOMPARE(box("Text3")->text(), QStringLiteral("logo.gif"));
    // Closing the form deletes it, through WA_DeleteOnClose, once posted deletions run.
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!form);
}

// The class is declared in this file, so its Q_OBJECT code comes from the included moc output.
QTEST_MAIN(TestForm4)
#include "tst_form4.moc"
