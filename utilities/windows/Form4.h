#pragma once

#include "Host.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quillon {

// The image dialog: copies a picture into a folder relative to the page and
// puts an image tag for it on the clipboard. A successful "ОК" only hides the
// dialog, so its boxes keep their contents; the close box destroys it.
class Form4 : public QWidget {
    Q_OBJECT
public:
    // folderBox gives the main window's folder box text, read at each "ОК".
    Form4(Host &host, std::function<QString()> folderBox, QWidget *parent = nullptr);

private:
    void Command1Click();
    void Command2Click();

    Host &m_host;
    std::function<QString()> m_folderBox;
    QString m_chosenFile; // the file dialog's answer, kept when the user cancels

    QLabel *Label1;
    QLineEdit *Text1;
    QPushButton *Command1;
    QLabel *Label2;
    QLineEdit *Text2;
    QLabel *Label4;
    QLabel *Label3;
    QLineEdit *Text3;
    QLabel *Label6;
    QLineEdit *Text4;
    QLabel *Label5;
    QPushButton *Command2;
};

} // namespace quillon
