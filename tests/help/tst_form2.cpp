/*
 * Tests the help window Form2 against a throwaway program folder whose Help subfolder holds five
 * small pages, each titled with its own file name. initTestCase builds that folder once and points
 * the FakeHost at it. Before each test, init makes a fresh window and a spy on its web view's
 * loadFinished signal, and cleanup deletes both. expectPage works with that spy: it waits for a
 * page, checks its file and title, then resets the spy for the next load. The cases cover
 * helpPagePath, the fixed window shape, captions, page buttons and commands, hiding, and
 * placement.
 */
#include "Form2.h"
#include "HelpPages.h"
#include "WebViewDrawing.h"
#include "support/FakeHost.h"
#include "support/WindowInvariants.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest>

using namespace quillon;

namespace {

// Each page is written with its file name as title and body, which lets expectPage tell which page
// loaded.
const QStringList kPageFiles = {QStringLiteral("About.htm"), QStringLiteral("Working.htm"), QStringLiteral("Html.htm"),
                                QStringLiteral("Recomendations.htm"), QStringLiteral("History.htm")};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    // The file is closed, and its bytes written out, when the QFile leaves scope just after this.
    file.write(bytes);
}

} // namespace

class TestForm2 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pagePathLookup_data();
    void pagePathLookup();
    void windowFacts();
    void controls_data();
    void controls();
    void layoutHolds();
    void buttonsReachTheirPages_data();
    void buttonsReachTheirPages();
    void pageCommandsShowTheWindow_data();
    void pageCommandsShowTheWindow();
    void newPageReplacesShownOne();
    void hidingKeepsVersionLine_data();
    void hidingKeepsVersionLine();
    void centredWhenFirstShown();

private:
    // The view has finished loading fileName of the program's Help folder.
    void expectPage(const QString &fileName);

    // Lives for the whole run, so the pages stay on disk for every test.
    QTemporaryDir programDir_;
    FakeHost host_;
    // A guarded pointer, so it reads null if the window is deleted elsewhere.
    QPointer<Form2> form_;
    // Made in init for each new window and deleted in cleanup before that window.
    QSignalSpy *loads_ = nullptr;
};

void TestForm2::initTestCase()
{
    QVERIFY(programDir_.isValid());
    QVERIFY(QDir(programDir_.path()).mkdir(QStringLiteral("Help")));
    for (const QString &name : kPageFiles)
        writeFile(programDir_.filePath(QStringLiteral("Help/") + name), "<html><head><meta charset=\"utf-8\"><title>"
                                                                            + name.toUtf8() + "</title></head><body>"
                                                                            + name.toUtf8() + "</body></html>");
    // Set once before any window exists, since init builds every Form2 from this host.
    host_.programDir = programDir_.path();
}

void TestForm2::init()
{
    form_ = new Form2(host_);
    // The spy is attached right after construction, so no load of the new window can be missed.
    loads_ = new QSignalSpy(form_->WebBrowser1, &QWebEngineView::loadFinished);
}

void TestForm2::cleanup()
{
    delete loads_;
    delete form_;
}

void TestForm2::expectPage(const QString &fileName)
{
    // A load already recorded is used as is; only an empty spy waits, for up to twenty seconds.
    if (loads_->isEmpty())
        QVERIFY(loads_->wait(20000));
    QCOMPARE(loads_->last().at(0).toBool(), true);
    QCOMPARE(form_->WebBrowser1->url().toLocalFile(), programDir_.filePath(QStringLiteral("Help/") + fileName));
    // The title is retried because it may still change after loadFinished.
    QTRY_COMPARE(form_->WebBrowser1->title(), fileName);
    // Clearing makes the next call wait for a fresh load instead of reusing this one.
    loads_->clear();
}

void TestForm2::pagePathLookup_data()
{
    QTest::addColumn<QStringList>("files"); // created below the program folder
    QTest::addColumn<QString>("folder");    // program folder, relative to a fresh temp dir
    QTest::addColumn<QString>("tail");
    QTest::addColumn<QString>("expected"); // relative to the same temp dir

    // The test joins the temp dir, a slash, the folder and the tail, so an empty folder gives a
    // doubled slash; every expected path has single slashes, so helpPagePath must collapse it.
    QTest::newRow("exact name") << QStringList{"Help/About.htm"} << ""
                                << "/Help/About.htm"
                                << "/Help/About.htm";
    QTest::newRow("small letters reach About.htm") << QStringList{"Help/About.htm"} << ""
                                                   << "/Help/about.htm"
                                                   << "/Help/About.htm";
    QTest::newRow("small letters reach Html.htm") << QStringList{"Help/Html.htm"} << ""
                                                  << "/Help/html.htm"
                                                  << "/Help/Html.htm";
    // When the folder exists only as help in small letters, it is found in that case.
    QTest::newRow("folder in other letter case") << QStringList{"help/History.htm"} << ""
                                                 << "/Help/History.htm"
                                                 << "/help/History.htm";
    // With both about.htm and About.htm present, the exact name is taken.
    QTest::newRow("exact name wins over a near one") << QStringList{"Help/about.htm", "Help/About.htm"} << ""
                                                     << "/Help/about.htm"
                                                     << "/Help/about.htm";
    // When nothing matches, the path comes back with its letters unchanged.
    QTest::newRow("missing page keeps its path") << QStringList{"Help/About.htm"} << ""
                                                 << "/Help/Missing.htm"
                                                 << "/Help/Missing.htm";
    QTest::newRow("missing folder keeps its path") << QStringList{} << ""
                                                   << "/Help/about.htm"
                                                   << "/Help/about.htm";
    QTest::newRow("program folder with a trailing separator") << QStringList{"bin/Help/Working.htm"} << "bin/"
                                                              << "/Help/working.htm"
                                                              << "/bin/Help/Working.htm";
    QTest::newRow("folder with blanks and Cyrillic") << QStringList{"Мои программы/Help/About.htm"} << "Мои программы"
                                                     << "/Help/about.htm"
                                                     << "/Мои программы/Help/About.htm";
}

void TestForm2::pagePathLookup()
{
    QFETCH(QStringList, files);
    QFETCH(QString, folder);
    QFETCH(QString, tail);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString &file : files) {
        // mkpath makes every missing parent, such as bin/Help.
        QVERIFY(QDir(dir.path()).mkpath(QFileInfo(dir.filePath(file)).path()));
        writeFile(dir.filePath(file), "x");
    }
    QCOMPARE(helpPagePath(dir.path() + QLatin1Char('/') + folder, tail), dir.path() + expected);
}

void TestForm2::windowFacts()
{
    QCOMPARE(form_->windowTitle(), QStringLiteral("О программе"));
    QCOMPARE(form_->size(), QSize(698, 464));
    // Equal minimum and maximum sizes fix the window at 698 by 464.
    QCOMPARE(form_->minimumSize(), form_->maximumSize());
    const Qt::WindowFlags flags = form_->windowFlags();
    QVERIFY(flags & Qt::Window);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    // A new window stays hidden and is not modal until a page command shows it.
    QVERIFY(!form_->isVisible());
    QVERIFY(!form_->isModal());
    QCOMPARE(form_->WebBrowser1->objectName(), QStringLiteral("WebBrowser1"));
    QCOMPARE(form_->WebBrowser1->url(), QUrl()); // blank until the first page
}

void TestForm2::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("bold");

    QTest::newRow("Label1") << "Label1"
                            << "Quillon, 2026" << false;
    QTest::newRow("Label5") << "Label5"
                            << "Текущая версия:" << true;
    QTest::newRow("Label3") << "Label3"
                            << "Почта: —" << true;
    QTest::newRow("Label4") << "Label4"
                            << "Сайт: —" << true;
    QTest::newRow("Command2") << "Command2"
                              << "О программе Авторы" << false;
    QTest::newRow("Command3") << "Command3"
                              << "Работа с программой" << false;
    QTest::newRow("Command4") << "Command4"
                              << "Основы HTML" << false;
    QTest::newRow("Command5") << "Command5"
                              << "Рекомендации и советы" << false;
    QTest::newRow("Command6") << "Command6"
                              << "История версий" << false;
    QTest::newRow("Command1") << "Command1"
                              << "ОК" << false;
}

void TestForm2::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(bool, bold);

    QWidget *control = form_->findChild<QWidget *>(name);
    QVERIFY2(control, qPrintable(name));
    // Any control that is not a label is taken to be a button.
    if (auto *label = qobject_cast<QLabel *>(control))
        QCOMPARE(label->text(), caption);
    else
        QCOMPARE(qobject_cast<QPushButton *>(control)->text(), caption);
    QCOMPARE(control->font().bold(), bold);
}

void TestForm2::layoutHolds()
{
    // Shared checks from the support folder, applied to the whole window.
    verifyCaptionsFit(form_);
    verifyControlsApart(form_);
}

void TestForm2::buttonsReachTheirPages_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("page");

    QTest::newRow("О программе Авторы") << "Command2"
                                        << "About.htm";
    QTest::newRow("Работа с программой") << "Command3"
                                         << "Working.htm";
    QTest::newRow("Основы HTML") << "Command4"
                                 << "Html.htm";
    QTest::newRow("Рекомендации и советы") << "Command5"
                                           << "Recomendations.htm";
    QTest::newRow("История версий") << "Command6"
                                    << "History.htm";
}

void TestForm2::buttonsReachTheirPages()
{
    QFETCH(QString, button);
    QFETCH(QString, page);

    // Start from another page, so that only the click can bring this one.
    const bool history = page == QStringLiteral("History.htm");
    // Loading History first, or About when History is the target, means only the click can bring
    // the expected page.
    form_->openPage(history ? kAboutPage : kHistoryPage);
    expectPage(history ? QStringLiteral("About.htm") : QStringLiteral("History.htm"));

    QTest::mouseClick(form_->findChild<QPushButton *>(button), Qt::LeftButton);
    expectPage(page);
    // A page button loads into the same window and does not hide it.
    QVERIFY(form_->isVisible()); // the window stays open
}

void TestForm2::pageCommandsShowTheWindow_data()
{
    QTest::addColumn<QString>("tail");
    QTest::addColumn<QString>("page");

    QTest::newRow("Вызов справки") << kHelpCallPage << "About.htm";
    QTest::newRow("Справка по HTML") << kHtmlHelpPage << "Html.htm";
}

void TestForm2::pageCommandsShowTheWindow()
{
    QFETCH(QString, tail);
    QFETCH(QString, page);

    form_->openPage(tail);
    // openPage shows the window at once, while activation is retried because the window system
    // grants it later.
    QVERIFY(form_->isVisible());
    expectPage(page);
    QTRY_VERIFY(form_->isActiveWindow());
}

void TestForm2::newPageReplacesShownOne()
{
    // "Справка по HTML" and then "Основы HTML" show the same page; F1 over the
    // version history brings the about page.
    form_->openPage(kHtmlHelpPage);
    expectPage(QStringLiteral("Html.htm"));
    // Clicking Command4 while Html.htm is already shown must still cause a new load, or expectPage
    // waits out its time limit.
    QTest::mouseClick(form_->findChild<QPushButton *>(QStringLiteral("Command4")), Qt::LeftButton);
    expectPage(QStringLiteral("Html.htm"));
    QTest::mouseClick(form_->findChild<QPushButton *>(QStringLiteral("Command6")), Qt::LeftButton);
    expectPage(QStringLiteral("History.htm"));

    QWidget other;
    // Another window takes activation first, so the final check proves that a page command brings
    // the help window back to the front.
    other.show();
    other.activateWindow();
    QTRY_VERIFY(other.isActiveWindow());
    form_->openPage(kHelpCallPage);
    expectPage(QStringLiteral("About.htm"));
    QTRY_VERIFY(form_->isActiveWindow());
}

void TestForm2::hidingKeepsVersionLine_data()
{
    QTest::addColumn<bool>("closeBox"); // else "ОК"

    QTest::newRow("ОК") << false;
    QTest::newRow("close box") << true;
}

void TestForm2::hidingKeepsVersionLine()
{
    QFETCH(bool, closeBox);
    const QString version = QStringLiteral("Текущая версия: 1. 18");
    // A version line set from outside must survive hiding.
    form_->Label5->setText(version);

    form_->openPage(kHelpCallPage);
    expectPage(QStringLiteral("About.htm"));
    // Waiting for exposure gives the window a native handle for the close-box path.
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    QPointer<Form2> alive(form_);
    if (closeBox)
        QVERIFY(form_->windowHandle()->close());
    else
        QTest::mouseClick(form_->findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
    // Any deleteLater caused by closing runs here, so alive would read null had the window been
    // destroyed rather than hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(alive);
    QVERIFY(!form_->isVisible());
    QCOMPARE(form_->Label5->text(), version);
    // The page loaded before hiding stays in the view.
    QCOMPARE(form_->WebBrowser1->url().fileName(), QStringLiteral("About.htm")); // keeps its page

    form_->openPage(kHtmlHelpPage);
    QVERIFY(form_->isVisible());
    expectPage(QStringLiteral("Html.htm"));
    QCOMPARE(form_->Label5->text(), version);
}

void TestForm2::centredWhenFirstShown()
{
    form_->openPage(kHelpCallPage);
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    const QPoint centre = form_->screen()->availableGeometry().center();
    // The frame centre must lie within 40 pixels, summed over both axes, of the centre of the
    // screen's available area.
    QVERIFY2((form_->frameGeometry().center() - centre).manhattanLength() <= 40,
             qPrintable(QStringLiteral("centre %1,%2")
                            .arg(form_->frameGeometry().center().x())
                            .arg(form_->frameGeometry().center().y())));

    // Moved by the user, hidden and shown again: it stays where the user put it.
    form_->move(form_->pos() + QPoint(50, 30));
    const QPoint moved = form_->pos();
    form_->hide();
    form_->openPage(kHtmlHelpPage);
    // Retried because the move may settle late; the window keeps the user's position instead of
    // centring again.
    QTRY_COMPARE(form_->pos(), moved);
}

// QtWebEngine asks for shared OpenGL contexts before the application exists;
// the help page draws as in the program.
int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    quillon::chooseWebViewDrawing();
    TestForm2 test;
    // Records this source file's folder, so QFINDTESTDATA can find paths relative to it.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_form2.moc"
