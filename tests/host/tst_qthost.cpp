#include "QtHost.h"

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
        QCOMPARE(answer, Answer::Cancel);
    }

    void yesNoShowsOnlyYesAndNo()
    {
        QList<QMessageBox::StandardButton> shown;
        const Answer answer = answerWith(Buttons::YesNo, [&shown](QMessageBox *box) {
            for (QAbstractButton *button : box->buttons())
                if (button->isVisible())
                    shown << box->standardButton(button);
            box->button(QMessageBox::No)->click();
        });
        QCOMPARE(answer, Answer::No);
        QCOMPARE(shown, (QList<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::No}));
    }
};

QTEST_MAIN(QtHostTest)
#include "tst_qthost.moc"
