/*
 * Routes the browser library's player events to the window that hosts each browser and to the
 * shared app state. Creation, load progress and load end go to the PlayerWindow found from the
 * browser's window handle, and do nothing when there is none. A pop-up request is recorded as the
 * last pop-up address and loaded in the main frame instead. A frame named with "&__dfp=" triggers
 * a one-time fallback: back one page, then the parse prefix followed by that address.
 */
#include "ui/player_events.h"

#include "app/app_state.h"
#include "app/settings.h"
#include "browser/binding.h"
#include "browser/window_handles.h"
#include "ui/player_window.h"

namespace pelizo {
namespace {

// The player window a browser lives in, if any.
PlayerWindow* playerOf(browser::Browser& browser)
{
    QWidget* view = browser::widgetOfHandle(browser.GetWindowHandle());
    // window() climbs to the top-level widget, so a browser embedded deeper still finds its
    // player; the cast gives null for any other window.
    return view ? qobject_cast<PlayerWindow*>(view->window()) : nullptr;
}

} // namespace

void onBrowserCreated(browser::Browser& browser)
{
    // Kept app-wide so the pop-up and frame routines can reach this browser without a reference of
    // their own.
    appState().browserWindowHandle = browser.GetWindowHandle();
    if (PlayerWindow* player = playerOf(browser))
        player->setBrowserHandle(browser.GetWindowHandle());
}

void onLoadProgress(browser::Browser& browser, int progress)
{
    if (PlayerWindow* player = playerOf(browser))
        player->showPageLoading(progress);
}

void onLoadEnd(browser::Browser& browser, browser::BrowserEventHandler::LoadEnd end, const std::string& error)
{
    if (PlayerWindow* player = playerOf(browser))
        player->showPageLoadEnd(end, error);
}

int onNewWindow(browser::Browser& browser, const std::string& target)
{
    AppState& state = appState();
    state.browserWindowHandle = browser.GetWindowHandle();
    {
        // The same mutex guards the read in onFrameEvent.
        std::lock_guard lock(state.lastPopupMutex);
        state.lastPopupAddress = target;
    }
    const browser::Browser live = browser::browserFromWindow(state.browserWindowHandle);
    const browser::BrowserFrame main = live.GetMainFrame();
    main.LoadURL(target);
    return 1; // no second window: the pop-up shows in the player's own browser
}

int onFrameEvent(browser::BrowserFrame& frame)
{
    AppState& state = appState();
    const std::string name = frame.GetName();
    // Once fallbackUsed is set below, every later frame returns 0, since nothing here clears it.
    if (name.find("&__dfp=") == std::string::npos || state.fallbackUsed)
        return 0;
    browser::browserFromWindow(state.browserWindowHandle).GoBack();
    std::string popup;
    {
        std::lock_guard lock(state.lastPopupMutex);
        popup = state.lastPopupAddress;
    }
    const browser::Browser live = browser::browserFromWindow(state.browserWindowHandle);
    const browser::BrowserFrame main = live.GetMainFrame();
    // The prefix and the pop-up address are joined directly, with no separator.
    main.LoadURL(currentSettings().parsePrefix + popup);
    state.fallbackUsed = true;
    return 1;
}

void installPlayerRoutines()
{
    browser::browserEvents().setPlayerRoutines({onNewWindow, onBrowserCreated, onFrameEvent, onLoadProgress, onLoadEnd});
}

} // namespace pelizo
