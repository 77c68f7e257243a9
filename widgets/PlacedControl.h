#pragma once

#include "Layout.h"

#include <QFont>
#include <QString>
#include <QWidget>

namespace quillon {

// Creates a control of a fixed-size dialog with its caption or initial text,
// named as the dialog's code refers to it and placed at a position in twips.
template <typename Control>
Control *placeControl(QWidget *dialog, const char *name, const QString &text, int left, int top,
                      int width, int height)
{
    auto *control = new Control(text, dialog);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(twipsRect(left, top, width, height));
    return control;
}

// The twip positions are measured for a narrow dialog face; the condensed cut
// of the program's face keeps every caption inside its box where one exists.
inline void useNarrowFace(QWidget *dialog)
{
    QFont face = dialog->font();
    face.setStretch(QFont::Condensed);
    dialog->setFont(face);
}

} // namespace quillon
