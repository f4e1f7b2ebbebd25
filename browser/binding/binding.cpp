#include "browser/binding/binding.h"

#include "browser/binding/registry.h"

#include <unistd.h>

namespace pelizo::browser {
namespace {

template <typename T>
T* argAs(const std::vector<Arg>& args, size_t index)
{
    if (index >= args.size())
        return nullptr;
    const auto* wrapper = std::get_if<Wrapper*>(&args[index]);
    return wrapper ? dynamic_cast<T*>(*wrapper) : nullptr;
}

std::string textArg(const std::vector<Arg>& args, size_t index)
{
    if (index >= args.size())
        return {};
    const auto* text = std::get_if<std::string>(&args[index]);
    return text ? *text : std::string();
}

std::int64_t integerArg(const std::vector<Arg>& args, size_t index)
{
    if (index >= args.size())
        return 0;
    const auto* value = std::get_if<std::int64_t>(&args[index]);
    return value ? *value : 0;
}

} // namespace

std::int64_t BrowserEventHandler::raise(int position, const std::vector<Arg>& args)
{
    switch (position) {
    case 1:
        if (auto* commandLine = argAs<BrowserCommandLine>(args, 0))
            onCommandLine(*commandLine);
        return 0;
    case 4:
        if (auto* browser = argAs<Browser>(args, 0); browser && routines_.onLoadProgress)
            routines_.onLoadProgress(*browser, static_cast<int>(integerArg(args, 1)));
        return 0;
    case 5:
        if (auto* browser = argAs<Browser>(args, 0); browser && routines_.onLoadEnd) {
            const std::int64_t end = integerArg(args, 1);
            routines_.onLoadEnd(*browser, end == Loaded || end == LoadStopped ? static_cast<LoadEnd>(end) : LoadFailed,
                                textArg(args, 2));
        }
        return 0;
    case 9:
        if (auto* browser = argAs<Browser>(args, 0); browser && routines_.onNewWindow)
            return routines_.onNewWindow(*browser, textArg(args, 2));
        return 1;
    case 10:
        if (auto* browser = argAs<Browser>(args, 0); browser && routines_.onBrowserCreated)
            routines_.onBrowserCreated(*browser);
        return 0;
    case 17:
        if (auto* frame = argAs<BrowserFrame>(args, 1); frame && routines_.onFrameEvent)
            return routines_.onFrameEvent(*frame);
        return 0;
    default:
        return 0; // events the system leaves alone
    }
}

void BrowserEventHandler::onCommandLine(BrowserCommandLine& commandLine)
{
    const RegistryReader& read = readRegistry_ ? readRegistry_ : readMachineRegistryText;
    const std::string version = read("SOFTWARE\\Macromedia\\FlashPlayerPepper\\Version");
    if (!version.empty()) {
        commandLine.AddCmdAppendSwitchWithValue("ppapi-flash-version", version);
        commandLine.AddCmdAppendSwitchWithValue("ppapi-flash-path",
                                                read("SOFTWARE\\Macromedia\\FlashPlayerPepper\\PlayerPath"));
    }
    commandLine.AddCmdAppendSwitchWithValue("--touch-events", "enabled");
}

void BrowserEventHandler::setRegistryReader(RegistryReader reader) { readRegistry_ = std::move(reader); }

void BrowserEventHandler::commandLineReady(std::int64_t handle)
{
    BrowserCommandLine commandLine;
    commandLine.setHandle(handle);
    raise(1, {static_cast<Wrapper*>(&commandLine)});
}

void BrowserEventHandler::loadProgress(std::int64_t handle, int progress)
{
    Browser browser;
    browser.setHandle(handle);
    raise(4, {static_cast<Wrapper*>(&browser), std::int64_t{progress}, std::int64_t{0}});
}

void BrowserEventHandler::loadEnded(std::int64_t handle, LoadEnd end, const std::string& error)
{
    Browser browser;
    browser.setHandle(handle);
    raise(5, {static_cast<Wrapper*>(&browser), std::int64_t{end}, error});
}

int BrowserEventHandler::newWindowRequested(std::int64_t handle, const std::string& target)
{
    Browser browser;
    browser.setHandle(handle);
    return static_cast<int>(
        raise(9, {static_cast<Wrapper*>(&browser), std::int64_t{0}, target, std::int64_t{0}, std::int64_t{0}}));
}

void BrowserEventHandler::browserCreated(std::int64_t handle)
{
    Browser browser;
    browser.setHandle(handle);
    raise(10, {static_cast<Wrapper*>(&browser)});
}

int BrowserEventHandler::frameLoaded(std::int64_t handle)
{
    BrowserFrame frame;
    frame.setHandle(handle);
    return static_cast<int>(raise(17, {std::int64_t{0}, static_cast<Wrapper*>(&frame), std::int64_t{0}}));
}

void BrowserEventHandler::mediaChanged(std::int64_t handle, const MediaReport& report)
{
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
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    std::string exe(path, static_cast<size_t>(n));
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
    return Browser(fresh);
}

} // namespace pelizo::browser
