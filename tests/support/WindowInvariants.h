#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWidget>

namespace quillon {

// The rectangle a control fills with ink, in its parent's coordinates: the
// text of a caption (so a wide box around a short caption takes no room), the
// indicator and text of a radio button or check box, else the whole control.
// Accents and descenders may reach two pixels into the leading around a box.
inline QRect inkedRect(const QWidget *control)
{
    if (const auto *label = qobject_cast<const QLabel *>(control);
        label && !label->text().isEmpty() && label->frameShape() == QFrame::NoFrame) {
        const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
        return label->fontMetrics().boundingRect(label->geometry(), flags, label->text()).adjusted(0, 2, 0, -2);
    }
    if (qobject_cast<const QRadioButton *>(control) || qobject_cast<const QCheckBox *>(control)) {
        // The indicator and one line of text, centred in the box.
        const int width = qMin(control->width(), control->sizeHint().width());
        const int height = qMin(control->height(), control->fontMetrics().height());
        return QRect(control->x(), control->y() + (control->height() - height) / 2, width, height);
    }
    return control->geometry();
}

// Every caption fits its box: a label's text, a button's text, a frame's title.
inline void verifyCaptionsFit(const QWidget *window)
{
    for (const QWidget *control : window->findChildren<QWidget *>()) {
        if (!control->isVisibleTo(window))
            continue;
        const QString name = control->objectName();
        if (const auto *label = qobject_cast<const QLabel *>(control); label && !label->text().isEmpty()) {
            const QRect ink = inkedRect(label);
            QVERIFY2(label->geometry().contains(ink), qPrintable(QStringLiteral("%1 «%2» needs %3×%4 in %5×%6")
                                                                     .arg(name, label->text())
                                                                     .arg(ink.width())
                                                                     .arg(ink.height())
                                                                     .arg(label->width())
                                                                     .arg(label->height())));
        } else if (qobject_cast<const QRadioButton *>(control) || qobject_cast<const QCheckBox *>(control)) {
            QVERIFY2(control->sizeHint().width() <= control->width(), qPrintable(QStringLiteral("%1 needs %2 of %3")
                                                                                     .arg(name)
                                                                                     .arg(control->sizeHint().width())
                                                                                     .arg(control->width())));
        } else if (const auto *button = qobject_cast<const QPushButton *>(control);
                   button && !button->text().isEmpty()) {
            const QRect room = button->rect().adjusted(2, 0, -2, 0);
            const QRect ink =
                button->fontMetrics().boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap, button->text());
            QVERIFY2(room.contains(ink), qPrintable(QStringLiteral("%1 «%2»").arg(name, button->text())));
        } else if (const auto *frame = qobject_cast<const QGroupBox *>(control)) {
            QVERIFY2(frame->fontMetrics().horizontalAdvance(frame->title()) < frame->width(), qPrintable(name));
        }
    }
}

// Every control lies inside the window, and no two controls of one parent run
// into each other.
inline void verifyControlsApart(const QWidget *window)
{
    QList<QWidget *> parents = window->findChildren<QWidget *>();
    parents << const_cast<QWidget *>(window);
    for (const QWidget *parent : parents) {
        QList<const QWidget *> controls;
        for (const QObject *child : parent->children()) {
            const auto *control = qobject_cast<const QWidget *>(child);
            // Qt's own parts of a control (scroll area viewports and the like) are its business.
            if (control && !control->isWindow() && control->isVisibleTo(window) && !control->objectName().isEmpty()
                && !control->objectName().startsWith(QLatin1String("qt_")))
                controls << control;
        }
        for (int i = 0; i < controls.size(); ++i) {
            QVERIFY2(parent->rect().contains(inkedRect(controls[i])),
                     qPrintable(controls[i]->objectName() + QStringLiteral(" leaves ") + parent->objectName()));
            for (int j = i + 1; j < controls.size(); ++j) {
                QVERIFY2(
                    !inkedRect(controls[i]).intersects(inkedRect(controls[j])),
                    qPrintable(controls[i]->objectName() + QStringLiteral(" runs into ") + controls[j]->objectName()));
            }
        }
    }
}

} // namespace quillon
