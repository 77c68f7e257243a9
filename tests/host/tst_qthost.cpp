/*
 * Tests QtHost's message box and the renderer check for web views. answerWith queues a zero-delay
 * timer, then asks QtHost::message with the given buttons. The timer's callback runs while the box
 * is up, waits for it to become the active modal widget and hands it to the test's action;
 * whatever the action does decides the returned Answer. The renderer rows pair renderer names with
 * whether rendererDrawsInSoftware should report software drawing.
 */
#include "QtHost.h"
#include "WebViewDrawing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace quillon;

namespace {

// Acts on the message box once it is shown.
Answer answerWith(Buttons buttons, const std::function<void(QMessageBox *)> &act)
{
    // The callback can only reach the box once message() has shown it, so QTRY_VERIFY polls until
    // a QMessageBox is the active modal widget instead of assuming it is already there.
    QTimer::singleShot(0, [act] {
        QTRY_VERIFY(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
        act(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
    });
    QtHost host({QStringLiteral("quillon")});
    return host.message(QStringLiteral("Сохранить изменения?"), buttons, Icon::Warning, QStringLiteral("Выход"));
}

} // namespace

class QtHostTest : public QObject {
    Q_OBJECT

private slots:
    void escapeAndCloseAnswerCancel_data()
    {
        // Buttons travels through the table as an int and is cast back with Buttons(buttons) in
        // the test.
        QTest::addColumn<int>("buttons");
        QTest::addColumn<bool>("escape"); // else the box's close button
        QTest::newRow("yes/no, escape") << int(Buttons::YesNo) << true;
        QTest::newRow("yes/no, closed") << int(Buttons::YesNo) << false;
        QTest::newRow("yes/no/cancel, escape") << int(Buttons::YesNoCancel) << true;
    }
    void escapeAndCloseAnswerCancel()
    {
        QFETCH(int, buttons);
        QFETCH(bool, escape);
        const Answer answer = answerWith(Buttons(buttons), [escape](QMessageBox *box) {
            if (escape)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->close();
        });
        // Escape and the close button both give Cancel, even for Yes/No, which shows no Cancel
        // button.
        QCOMPARE(answer, Answer::Cancel);
    }

    void yesNoShowsOnlyYesAndNo()
    {
        QList<QMessageBox::StandardButton> shown;
        const Answer answer = answerWith(Buttons::YesNo, [&shown](QMessageBox *box) {
            // Only visible buttons are collected, so a hidden button the box holds is not counted.
            for (QAbstractButton *button : box->buttons())
                if (button->isVisible())
                    shown << box->standardButton(button);
            box->button(QMessageBox::No)->click();
        });
        QCOMPARE(answer, Answer::No);
        // Exactly Yes and No, with Yes listed first.
        QCOMPARE(shown, (QList<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::No}));
    }

    // Names as the drivers give them.
    void webViewsDrawInSoftwareWhereOpenGlDoes_data()
    {
        QTest::addColumn<QByteArray>("renderer");
        QTest::addColumn<bool>("software");
        // An empty name, as when there is no OpenGL, counts as software drawing; a hardware card
        // name that merely contains LLVM does not.
        QTest::newRow("no OpenGL") << QByteArray() << true;
        QTest::newRow("llvmpipe") << QByteArray("llvmpipe (LLVM 15.0.6, 256 bits)") << true;
        QTest::newRow("softpipe") << QByteArray("softpipe") << true;
        QTest::newRow("old software rasteriser") << QByteArray("Software Rasterizer") << true;
        QTest::newRow("OpenSWR") << QByteArray("SWR (LLVM 7.0, 256 bits)") << true;
        QTest::newRow("integrated card") << QByteArray("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << false;
        QTest::newRow("card named with LLVM")
            << QByteArray("AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)") << false;
        QTest::newRow("virtual machine's card") << QByteArray("SVGA3D; build: RELEASE; LLVM;") << false;
        QTest::newRow("other vendor") << QByteArray("NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2") << false;
    }
    void webViewsDrawInSoftwareWhereOpenGlDoes()
    {
        QFETCH(QByteArray, renderer);
        // QTEST compares the result with the row's software column.
        QTEST(rendererDrawsInSoftware(renderer), "software");
    }
};

QTEST_MAIN(QtHostTest)
#include "tst_qthost.moc"
