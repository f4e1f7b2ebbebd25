// The module's one exported function, and the one call it makes beyond Qt's
// public interface.
#include "browser/engine_entry.h"
#include "browser/webengine/view_drawing.h"
#include "browser/webengine/webengine_library.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace QtWebEngineCore {
// The engine's own set-up of the OpenGL context it shares with Qt. A program
// linked with Qt WebEngine runs it when its application object is made; this
// module is loaded later, when the player first opens, and no public call
// does the same then (QtWebEngineQuick::initialize is for before the
// application object, and would load Qt Quick besides). So it is declared
// here, in this one place, and run before the engine's first use.
void initialize();
} // namespace QtWebEngineCore

extern "C" __attribute__((visibility("default"))) void pelizoMakeBrowserLibrary(
    const pelizo::browser::EngineHost& host, std::unique_ptr<pelizo::browser::BrowserLibrary>& out)
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        && QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts)) {
        QtWebEngineCore::initialize();
        pelizo::browser::chooseViewDrawing();
    }
    out = std::make_unique<pelizo::browser::WebEngineLibrary>(host);
}
