// Process entry: global state, exit routine, the start-up steps, MainWindow
// and the event loop. The application takes nothing on its command line.
#include "app/app_state.h"
#include "app/timings.h"
#include "browser/binding.h"
#include "browser/engine_module.h"
#include "skin/skin_data.h"
#include "skin/skin_engine.h"
#include "ui/application.h"
#include "ui/player_events.h"
#include "ui/main_window.h"
#include "ui/skin_look.h"
#include "ui/ui_thread.h"

#include <QApplication>
#include <QPointer>

namespace {

// Runs when main() is left by any path.
struct ExitRoutine {
    ~ExitRoutine() { pelizo::releaseGlobalState(); }
};

} // namespace

int main(int argc, char** argv)
{
    pelizo::markProcessStart();
    pelizo::createGlobalState();
    const ExitRoutine exitRoutine;
    const auto engineStart = std::chrono::steady_clock::now();
    pelizo::skin::loadSkinEngine(); // its result is not examined
    pelizo::reportDuration("loading the skin engine", engineStart);
    pelizo::browser::installBrowserLibrary(
        std::make_unique<pelizo::browser::EngineModuleLibrary>(pelizo::browser::engineModuleCandidates()));
    pelizo::browser::startBrowserBinding();
    pelizo::installPlayerRoutines();

    QApplication app(argc, argv);
    pelizo::setUpApplication(app);
    // The main window is hidden while other windows stand alone; the program
    // ends only where it says so.
    app.setQuitOnLastWindowClosed(false);
    pelizo::installMessagePump();
    pelizo::installSkinLook();
    pelizo::startupHooks().attachSkin = [] {
        const auto start = std::chrono::steady_clock::now();
        pelizo::skin::attachSkin(pelizo::skin::skinData(0), std::string(), 0, 0, 0);
        pelizo::reportDuration("attaching the skin", start);
    };

    pelizo::MainWindow window;
    window.show();
    if (!window.runCreatedHandler())
        return 0;
    const int code = app.exec();
    // Windows still open (a player, the update window) go before the
    // browser engine's profile, which the application object owns.
    QList<QPointer<QWidget>> others;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != &window && !top->parentWidget())
            others.append(top);
    for (const QPointer<QWidget>& top : others)
        delete top.data();
    return code;
}
