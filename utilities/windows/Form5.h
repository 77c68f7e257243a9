#pragma once

#include "Host.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quillon {

// The table dialog: puts the skeleton of an empty table on the clipboard.
// "Создать" only hides the dialog, so its boxes keep their contents; the close
// box destroys it.
class Form5 : public QWidget {
    Q_OBJECT
public:
    explicit Form5(Host &host, QWidget *parent = nullptr);

private:
    void Command1Click();
    void Command2Click();

    Host &m_host;

    QLabel *Label1;
    QLineEdit *Text1;
    QLabel *Label7;
    QLineEdit *Text2;
    QLabel *Label2; // "Столбцы", under Text1
    QLabel *Label9; // "Строки", under Text2
    QLabel *Label3;
    QLineEdit *Text3;
    QLabel *Label4;
    QLineEdit *Text4;
    QLabel *Label5;
    QLineEdit *Text5;
    QLabel *Label6;
    QLineEdit *Text6;
    QLabel *Label8;
    QPushButton *Command2;
    QPushButton *Command1;
};

} // namespace quillon
