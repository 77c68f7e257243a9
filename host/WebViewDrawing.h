#pragma once

#include <QByteArray>

namespace quillon {

// Whether an OpenGL renderer of this name draws in software, on the processor.
bool rendererDrawsInSoftware(const QByteArray &renderer);

// Where the desktop's OpenGL draws in software (no graphics card: a virtual
// machine, a remote or virtual screen), a window that holds a web view is
// composed through that OpenGL on every repaint, a few milliseconds for each
// letter typed. There the web views draw in software too, and their windows
// stay plain ones. A user's own choice of the scene graph's backend stands.
// Called once the application object exists and before the first web view.
void chooseWebViewDrawing();

} // namespace quillon
