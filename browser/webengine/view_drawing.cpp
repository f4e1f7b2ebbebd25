#include "browser/webengine/view_drawing.h"

#include "browser/gl_renderer.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace pelizo::browser {
namespace {

std::string openGlRenderer()
{
    QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    if (!shared || !shared->isValid())
        return {};
    QOffscreenSurface surface;
    surface.setFormat(shared->format());
    surface.create();
    if (!surface.isValid() || !shared->makeCurrent(&surface))
        return {};
    const auto* name = reinterpret_cast<const char*>(shared->functions()->glGetString(GL_RENDERER));
    std::string renderer = name ? name : "";
    shared->doneCurrent();
    return renderer;
}

} // namespace

// Where OpenGL is the processor's work (a virtual machine, a remote display,
// no graphics driver), composing the player through it is software drawing
// the long way round: every frame of the page is drawn by the engine, then
// drawn again by the rasteriser's threads into the window, whose buffer the
// driver allocates anew for each frame. There the view is drawn with Qt
// Quick's software adaptation, and the engine, which follows it, composes in
// software too: the first picture of an episode came twice as fast. A scene
// graph the user chose (QT_QUICK_BACKEND, QSG_RHI_BACKEND) stands.
void chooseViewDrawing()
{
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        return;
    if (drawsInSoftware(openGlRenderer()))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

} // namespace pelizo::browser
