// The binding to the browser library: opening it, the event handler, and the three operations the player uses.
#pragma once

#include "browser/binding/wrappers.h"

#include <functional>
#include <string>

namespace pelizo::browser {

// The one event handler the library reports to. The library raises its
// events through BrowserEvents, by handles; the handler makes wrappers of
// them and calls the player's routine for the event, whose answer goes back
// to the library.
//
// The library knows 23 events by their positions. Those the system answers:
//
//   1   commandLineReady    the engine's command line: the switches go in
//   4   loadProgress        a browser's main page loading, 0 to 100
//   5   loadEnded           its load ended: how (an end the library does not
//                           name counts as a failure), and the engine's text
//                           for a failure
//   9   newWindowRequested  a page asks for a new window; answers what the
//                           player's routine answers, 1 without one
//   10  browserCreated      a browser was created
//   17  frameLoaded         a frame loaded; answers what the player's routine
//                           answers, 0 without one
//
// The others (2, 3, 6 to 8, 11 to 16 and 18 to 23) the system leaves alone,
// answering 0 where an answer is asked for, and BrowserEvents has no virtual
// for them. mediaChanged comes beyond the numbered events.
class BrowserEventHandler : public BrowserEvents {
public:
    // The player's routines behind events 9, 10 and 17, and behind the two
    // load events through which it shows what the browser is doing (4 and
    // 5), and its video.
    struct PlayerRoutines {
        std::function<int(Browser& browser, const std::string& target)> onNewWindow;
        std::function<void(Browser& browser)> onBrowserCreated;
        std::function<int(BrowserFrame& frame)> onFrameEvent;
        std::function<void(Browser& browser, int progress)> onLoadProgress;
        std::function<void(Browser& browser, LoadEnd end, const std::string& error)> onLoadEnd;
        // A video of the page played, paused, moved or changed its volume.
        std::function<void(Browser& browser, const MediaReport& report)> onMedia;
    };
    // Where the command-line event reads the machine's registry.
    using RegistryReader = std::function<std::string(const std::string& path)>;

    // Event 1: the switches for the browser engine's command line.
    void onCommandLine(BrowserCommandLine& commandLine);

    void setPlayerRoutines(PlayerRoutines routines) { routines_ = std::move(routines); }
    // The system's registry unless told otherwise.
    void setRegistryReader(RegistryReader reader);

    // BrowserEvents
    void commandLineReady(std::int64_t commandLine) override;
    void loadProgress(std::int64_t browser, int progress) override;
    void loadEnded(std::int64_t browser, LoadEnd end, const std::string& error) override;
    int newWindowRequested(std::int64_t browser, const std::string& target) override;
    void browserCreated(std::int64_t browser) override;
    int frameLoaded(std::int64_t frame) override;
    void mediaChanged(std::int64_t browser, const MediaReport& report) override;

private:
    PlayerRoutines routines_;
    RegistryReader readRegistry_;
};

BrowserEventHandler& browserEvents();

// The folder the program runs from.
std::string runDirectory();

void startBrowserBinding();
void openBrowserLibrary();
void announceWrapperClasses();
void initialiseBrowserLibrary(const BrowserSettings& settings, BrowserEventHandler& handler);
// The library's version: the first call to a library loaded late loads it.
std::int64_t browserLibraryVersion();
void createBrowser(const std::string& address, int parentWindow, int left, int top, int width, int height);
// A browser's page made ahead of the player (see prepareBrowser in
// library_entry_points.h): true when one is ready for the next createBrowser.
bool prepareBrowser();
void releasePreparedBrowser();
Browser browserFromWindow(int windowHandle);

} // namespace pelizo::browser
