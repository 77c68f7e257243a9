/*
 * Asks OpenGL for its renderer's name once at start-up, and switches Qt Quick to its software
 * backend when that name is empty or belongs to a software rasterizer. openGlRenderer borrows the
 * global share context, or makes a context of its own, makes it current on an offscreen surface
 * and reads GL_RENDERER. rendererDrawsInSoftware decides from the name alone.
 */
#include "WebViewDrawing.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>

#include <memory>

namespace quillon {

namespace {

// The renderer's name, or nothing when OpenGL cannot draw here at all.
QByteArray openGlRenderer()
{
    std::unique_ptr<QOpenGLContext> own;
    QOpenGLContext *context = QOpenGLContext::globalShareContext();
    // With no share context a private one is made; the unique_ptr releases it on every return,
    // including the failing ones.
    if (!context) {
        own = std::make_unique<QOpenGLContext>();
        if (!own->create())
            return {};
        context = own.get();
    }
    QOffscreenSurface surface;
    surface.setFormat(context->format());
    surface.create();
    if (!context->makeCurrent(&surface))
        return {};
    const QByteArray renderer(reinterpret_cast<const char *>(context->functions()->glGetString(GL_RENDERER)));
    context->doneCurrent();
    return renderer;
}

} // namespace

bool rendererDrawsInSoftware(const QByteArray &renderer)
{
    // An empty name, meaning no context could be made or made current, counts as software drawing;
    // so does any name containing "llvmpipe", for example.
    return renderer.isEmpty() || renderer.contains("llvmpipe") || renderer.contains("softpipe")
           || renderer.contains("Software Rasterizer") || renderer.startsWith("SWR ");
}

void chooseWebViewDrawing()
{
    // Either variable being set means the user already chose a backend, and that choice is left as
    // it is.
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return;
    if (rendererDrawsInSoftware(openGlRenderer()))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

} // namespace quillon
