#include "player/player_events.h"

#include "app/app_state.h"
#include "browser/binding/binding.h"
#include "player/player_window.h"
#include "player/window_handles.h"
#include "widgets/ui_thread.h"

#include <mutex>

namespace pelizo {
namespace {

// The target of the latest new-window request of any page this run, and the
// episode the player loaded last. The library may raise its events on
// another thread than the windows'.
struct PlayerAddresses {
    std::mutex mutex;
    std::string lastPopup;
    std::string episode;
};

PlayerAddresses& addresses()
{
    static PlayerAddresses kept;
    return kept;
}

// Shows something on the player window that a browser lives in, if any. The
// window is touched only on the user-interface thread, whichever thread the
// library raises its events on.
void onPlayerOf(browser::Browser& browser, std::function<void(PlayerWindow&)> show)
{
    const int handle = browser.GetWindowHandle();
    auto run = [handle, show = std::move(show)] {
        QWidget* view = browser::widgetOfHandle(handle);
        if (auto* player = view ? qobject_cast<PlayerWindow*>(view->window()) : nullptr)
            show(*player);
    };
    if (onUiThread())
        run();
    else
        postToUi(std::move(run));
}

} // namespace

void onBrowserCreated(browser::Browser& browser)
{
    const int handle = browser.GetWindowHandle();
    appState().browserWindowHandle = handle;
    onPlayerOf(browser, [handle](PlayerWindow& player) { player.setBrowserHandle(handle); });
}

void onLoadProgress(browser::Browser& browser, int progress)
{
    onPlayerOf(browser, [progress](PlayerWindow& player) { player.showPageLoading(progress); });
}

void onLoadEnd(browser::Browser& browser, browser::BrowserEventHandler::LoadEnd end, const std::string& error)
{
    onPlayerOf(browser, [end, error](PlayerWindow& player) { player.showPageLoadEnd(end, error); });
}

void onMedia(browser::Browser& browser, const browser::MediaReport& report)
{
    onPlayerOf(browser, [report](PlayerWindow& player) { player.showMedia(report); });
}

int onNewWindow(browser::Browser& browser, const std::string& target)
{
    AppState& state = appState();
    state.browserWindowHandle = browser.GetWindowHandle();
    {
        std::lock_guard lock(addresses().mutex);
        addresses().lastPopup = target;
    }
    const browser::Browser live = browser::browserFromWindow(state.browserWindowHandle);
    const browser::BrowserFrame main = live.GetMainFrame();
    main.LoadURL(target);
    return 1; // no second window: the pop-up shows in the player's own browser
}

int onFrameEvent(browser::BrowserFrame& frame, const std::string& parsePrefix)
{
    AppState& state = appState();
    const std::string name = frame.GetName();
    if (name.find("&__dfp=") == std::string::npos || state.fallbackUsed)
        return 0;
    browser::browserFromWindow(state.browserWindowHandle).GoBack();
    // The built-in service plays the latest pop-up's page; before any pop-up
    // there is none, and the episode's own page takes its place rather than
    // an address with nothing to play.
    std::string target;
    {
        std::lock_guard lock(addresses().mutex);
        target = addresses().lastPopup.empty() ? addresses().episode : addresses().lastPopup;
    }
    const browser::Browser live = browser::browserFromWindow(state.browserWindowHandle);
    const browser::BrowserFrame main = live.GetMainFrame();
    main.LoadURL(parsePrefix + target);
    state.fallbackUsed = true;
    return 1;
}

std::string lastPopupAddress()
{
    std::lock_guard lock(addresses().mutex);
    return addresses().lastPopup;
}

void setPlayingEpisode(const std::string& episodeAddress)
{
    std::lock_guard lock(addresses().mutex);
    addresses().episode = episodeAddress;
}

void installPlayerRoutines(const std::string& parsePrefix)
{
    {
        std::lock_guard lock(addresses().mutex);
        addresses().lastPopup.clear(); // no pop-up yet in this run of the routines
        addresses().episode.clear();
    }
    browser::browserEvents().setPlayerRoutines(
        {onNewWindow, onBrowserCreated,
         [parsePrefix](browser::BrowserFrame& frame) { return onFrameEvent(frame, parsePrefix); }, onLoadProgress,
         onLoadEnd, onMedia});
}

} // namespace pelizo
