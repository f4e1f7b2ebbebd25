// The binding to the browser library: opening it, its settings record, the
// event handler, and the three operations the player uses.
#pragma once

#include "browser/binding/wrappers.h"

#include <functional>
#include <string>

namespace pelizo::browser {

struct BrowserSettings {
    std::string profileFolder;
    std::string field2;
    std::string field3;
    std::string locale;
    std::int32_t field5 = 0;
    std::string acceptLanguages;
    std::string field7;
};

// The one event handler the library reports to. Events are raised by their
// position (1 to 23); the answer goes back to the library.
class BrowserEventHandler {
public:
    // How a page's load ended (event 5).
    enum LoadEnd : std::int64_t { LoadFailed = 0, Loaded = 1, LoadStopped = 2 };

    // The player's routines behind events 9, 10 and 17, and behind the two
    // load events through which it shows what the browser is doing: 4, a
    // browser's main page loading (progress 0 to 100), and 5, its load ended
    // (how, and the engine's text for a failure).
    struct PlayerRoutines {
        std::function<int(Browser& browser, const std::string& target)> onNewWindow;
        std::function<void(Browser& browser)> onBrowserCreated;
        std::function<int(BrowserFrame& frame)> onFrameEvent;
        std::function<void(Browser& browser, int progress)> onLoadProgress;
        std::function<void(Browser& browser, LoadEnd end, const std::string& error)> onLoadEnd;
    };

    std::int64_t raise(int position, const std::vector<Arg>& args);

    // Event 1: the switches for the browser engine's command line.
    void onCommandLine(BrowserCommandLine& commandLine);

    void setPlayerRoutines(PlayerRoutines routines) { routines_ = std::move(routines); }

private:
    PlayerRoutines routines_;
};

BrowserEventHandler& browserEvents();
bool& libraryOpened();

// The folder the program runs from.
std::string runDirectory();

void startBrowserBinding();
void openBrowserLibrary();
void announceWrapperClasses();
void initialiseBrowserLibrary(const BrowserSettings& settings, BrowserEventHandler& handler);
void createBrowser(const std::string& address, int parentWindow, int left, int top, int width, int height);
Browser browserFromWindow(int windowHandle);

} // namespace pelizo::browser
