#pragma once

#include "Layout.h"

#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace quillon {

// Creates a control of a fixed-size dialog with its caption or initial text,
// named as the dialog's code refers to it and placed at a position in twips.
template<typename Control>
Control *placeControl(QWidget *dialog, const char *name, const QString &text, int left, int top, int width, int height)
{
    auto *control = new Control(text, dialog);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(twipsRect(left, top, width, height));
    return control;
}

// A caption that wraps inside its box.
inline QLabel *placeLabel(QWidget *parent, const char *name, const QString &text, const QRect &geometry,
                          Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setAlignment(alignment);
    label->setWordWrap(true);
    return label;
}

// The frame of the tool windows: a title and a close box, kept above the main window.
inline constexpr Qt::WindowFlags kToolWindowFlags =
    Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// The face every window's twip positions are measured for: the program's
// sans-serif face at 8 points, condensed, so each caption fits its box.
inline QFont dialogFace(QFont face)
{
    face.setStyleHint(QFont::SansSerif);
    face.setPointSizeF(8);
    face.setStretch(QFont::Condensed);
    return face;
}

inline void useDialogFace(QWidget *window)
{
    window->setFont(dialogFace(window->font()));
}

} // namespace quillon
