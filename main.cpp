// Process entry: global state, exit routine, the start-up steps, MainWindow
// and the event loop. The application takes nothing on its command line.
#include "app/app_state.h"
#include "app/settings.h"
#include "app/timings.h"
#include "browser/binding/binding.h"
#include "player/engine_module.h"
#include "player/player_events.h"
#include "player/player_window.h"
#include "skin/prepared_skin.h"
#include "skin/skin_data.h"
#include "skin/skin_engine.h"
#include "ui/main_window.h"
#include "widgets/application.h"
#include "widgets/skin_look.h"
#include "widgets/ui_thread.h"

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
    // The environment is read here, once, before any thread but this one runs.
    const pelizo::Settings settings = pelizo::settingsFromEnvironment();
    pelizo::setTimingsEnabled(settings.timings);
    pelizo::createGlobalState();
    const ExitRoutine exitRoutine;
    // What the browser engine reads from the environment is written now,
    // while this is the only thread.
    pelizo::installPlayerRoutines(settings.parsePrefix);
    auto engineLibrary = std::make_unique<pelizo::browser::EngineModuleLibrary>(
        pelizo::browser::engineModuleCandidates());
    pelizo::browser::EngineModuleLibrary& engine = *engineLibrary;
    pelizo::browser::installBrowserLibrary(std::move(engineLibrary));
    pelizo::browser::startBrowserBinding();
    engine.settleCommandLine(pelizo::browser::browserEvents(), settings.engineFlags, pelizo::PlayerWindow::kLocale);
    // The engine loads, and attaches the default skin, on a thread of its own
    // while the application and its window are built; the created handler
    // applies what it committed. Neither result is examined.
    pelizo::skin::PreparedSkin preparedSkin(pelizo::skin::skinData(0));

    QApplication app(argc, argv);
    // Workers still fetching or scanning when the event loop ends are stopped
    // and joined here, on every way out, before anything they use goes.
    const pelizo::WorkerShutdown workerShutdown;
    pelizo::setUpApplication(app);
    // The main window is hidden while other windows stand alone; the program
    // ends only where it says so.
    app.setQuitOnLastWindowClosed(false);
    // The look the skin gives is the application's before its window is
    // built, so that every widget is polished once, in its final style,
    // instead of once more when the created handler attaches the skin.
    const auto applyStart = std::chrono::steady_clock::now();
    const pelizo::skin::PreparedSkinResult prepared = preparedSkin.take();
    pelizo::skin::restSkinEngine();
    if (prepared.output)
        pelizo::applySkinOutput(*prepared.output);
    const auto applied = std::chrono::steady_clock::now() - applyStart;
    pelizo::MainWindow window(settings);
    window.setSkinAttachStep([&prepared, applied] {
        pelizo::reportMicroseconds("loading the skin engine", prepared.loading);
        pelizo::reportMicroseconds("attaching the skin", prepared.attaching);
        pelizo::reportMicroseconds("applying the skin", std::chrono::duration_cast<std::chrono::microseconds>(applied));
    });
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
