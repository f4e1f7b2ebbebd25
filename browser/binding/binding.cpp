/*
 * Connects the browser library's events to the player's routines. The handler from
 * browserEvents(), a single static instance, takes each event by its handle, wraps the handle in a
 * Browser, BrowserFrame or BrowserCommandLine, and calls the routine set for that event; where
 * none is set, some events return a fixed answer. startBrowserBinding opens the library from the
 * Cef3-Library folder beside the executable and then announces the wrapper classes.
 * initialiseBrowserLibrary hands the library its own version, the settings and the handler. The
 * remaining functions pass straight through to browserLibrary().
 */
#include "browser/binding/binding.h"

#include "browser/binding/registry.h"

#include <unistd.h>

namespace pelizo::browser {

void BrowserEventHandler::onCommandLine(BrowserCommandLine& commandLine)
{
    // A reader set through setRegistryReader takes the place of the machine registry.
    const RegistryReader& read = readRegistry_ ? readRegistry_ : readMachineRegistryText;
    const std::string version = read("SOFTWARE\\Macromedia\\FlashPlayerPepper\\Version");
    // The Flash switches are added only when a version is recorded. The path is read from the
    // sibling key and added even if it is empty.
    if (!version.empty()) {
        commandLine.AddCmdAppendSwitchWithValue("ppapi-flash-version", version);
        commandLine.AddCmdAppendSwitchWithValue("ppapi-flash-path",
                                                read("SOFTWARE\\Macromedia\\FlashPlayerPepper\\PlayerPath"));
    }
    commandLine.AddCmdAppendSwitchWithValue("--touch-events", "enabled");
}

void BrowserEventHandler::setRegistryReader(RegistryReader reader) { readRegistry_ = std::move(reader); }

// Each event wraps its handle (the wrapper is announced to the library, and
// releases the handle when the event returns), whether or not the player has
// a routine for it.

void BrowserEventHandler::commandLineReady(std::int64_t handle)
{
    BrowserCommandLine commandLine;
    commandLine.setHandle(handle);
    onCommandLine(commandLine);
}

void BrowserEventHandler::loadProgress(std::int64_t handle, int progress)
{
    Browser browser;
    browser.setHandle(handle);
    if (routines_.onLoadProgress)
        routines_.onLoadProgress(browser, progress);
}

void BrowserEventHandler::loadEnded(std::int64_t handle, LoadEnd end, const std::string& error)
{
    Browser browser;
    browser.setHandle(handle);
    // Any end other than Loaded or LoadStopped reaches the routine as LoadFailed.
    if (routines_.onLoadEnd)
        routines_.onLoadEnd(browser, end == Loaded || end == LoadStopped ? end : LoadFailed, error);
}

int BrowserEventHandler::newWindowRequested(std::int64_t handle, const std::string& target)
{
    Browser browser;
    browser.setHandle(handle);
    // Answers 1 when there is no routine; frameLoaded answers 0 in the same case.
    return routines_.onNewWindow ? routines_.onNewWindow(browser, target) : 1;
}

void BrowserEventHandler::browserCreated(std::int64_t handle)
{
    Browser browser;
    browser.setHandle(handle);
    if (routines_.onBrowserCreated)
        routines_.onBrowserCreated(browser);
}

int BrowserEventHandler::frameLoaded(std::int64_t handle)
{
    BrowserFrame frame;
    frame.setHandle(handle);
    return routines_.onFrameEvent ? routines_.onFrameEvent(frame) : 0;
}

void BrowserEventHandler::mediaChanged(std::int64_t handle, const MediaReport& report)
{
    // Unlike the other events, a media event with no routine returns before its handle is wrapped.
    if (!routines_.onMedia)
        return;
    Browser browser;
    browser.setHandle(handle);
    routines_.onMedia(browser, report);
}

BrowserEventHandler& browserEvents()
{
    static BrowserEventHandler handler;
    return handler;
}

std::string runDirectory()
{
    char path[4096];
    // readlink does not terminate the text, so only the length n is used. On failure the run
    // directory is the current one.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    std::string exe(path, static_cast<size_t>(n));
    // Drops the executable's name, so /opt/app/pelizo gives /opt/app.
    return exe.substr(0, exe.rfind('/'));
}

void openBrowserLibrary()
{
    markLibraryOpened();
    browserLibrary().OpenInstaller(runDirectory() + "/Cef3-Library", "libtransfer.dll");
}

void startBrowserBinding()
{
    openBrowserLibrary();
    announceWrapperClasses();
}

void announceWrapperClasses()
{
    BrowserCommandLine commandLine;
    Browser browser;
    BrowserFrame frame;
    BrowserRequest request;
    ScriptEvaluator evaluator;
    // One of each wrapper is built and IsNull is called on it; the answers are discarded.
    for (const Wrapper* w : std::initializer_list<const Wrapper*>{&commandLine, &browser, &frame, &request, &evaluator})
        (void)w->IsNull();
}

void initialiseBrowserLibrary(const BrowserSettings& settings, BrowserEventHandler& handler)
{
    const std::int64_t version = browserLibrary().elibVersion();
    browserLibrary().elibBasisInterface(version, &settings, &handler, 0);
}

std::int64_t browserLibraryVersion() { return browserLibrary().elibVersion(); }

void createBrowser(const std::string& address, int parentWindow, int left, int top, int width, int height)
{
    browserLibrary().elibCreateBrowser(address, parentWindow, 0, 0, left, top, width, height);
}

bool prepareBrowser() { return browserLibrary().prepareBrowser() != 0; }

void releasePreparedBrowser() { browserLibrary().releasePreparedBrowser(); }

Browser browserFromWindow(int windowHandle)
{
    Browser fresh;
    browserLibrary().elibGetBrowserObject(windowHandle, &fresh);
    // Returns a copy of the wrapper the library filled.
    return Browser(fresh);
}

} // namespace pelizo::browser
