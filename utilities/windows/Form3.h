#pragma once

#include "ColorCodes.h"
#include "Host.h"

#include <QWidget>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace quillon {

// "Подбор цвета": composes a text colour and a background colour, shows both
// codes and a sample, and hands a code over on the clipboard. Closing the
// window discards it; the next opening starts afresh.
class Form3 : public QWidget {
    Q_OBJECT
public:
    explicit Form3(Host &host, QWidget *parent = nullptr);

    ColorValue color1() const { return m_color1; }
    ColorValue color2() const { return m_color2; }

    // Reads the code typed into CIT into colour 1 or colour 2.
    void InputColor(int target);
    // Takes both colours from the six bars.
    void SetColor();
    // Brings the bars, the code fields and the sample into line with the colours.
    void ApplyColor();

private:
    // The controls of one colour: its box, its three bars and its two code fields.
    struct ColorRow {
        QFrame *box;
        QScrollBar *red, *green, *blue;
        QLabel *decimal, *web;

        ColorValue fromBars() const;
        void show(ColorValue color) const;
    };

    ColorRow addColorRow(int number, const QString &caption, int top, ColorValue color);
    QScrollBar *addBar(const QString &name, int top);
    QLabel *addCodeField(const QString &name, int top);
    void addArrowButton(int number, int top, QLabel *codeField);
    void pick(int buttonState, QPoint innerPos);
    void setColor1(ColorValue color);
    void setColor2(ColorValue color);

    Host &m_host;
    ColorValue m_color1;
    ColorValue m_color2;

    QLineEdit *m_cit;
    QFrame *m_prim1;
    QLabel *m_prim2, *m_prim3;
    ColorRow m_row1;
    ColorRow m_row2;
};

} // namespace quillon
