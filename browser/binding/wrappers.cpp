/*
 * Implements the wrapper classes over library handles. Each constructor opens the library when
 * needed and announces the new object, each destructor releases a held handle, and copies keep the
 * handle without calling the library. Operations go through library(), which is null on an empty
 * wrapper, so they then answer 0, empty text or an empty wrapper. Text getters use the two-pass
 * length-then-fill protocol in getText, frame getters fill a fresh wrapper through getObject, and
 * operations with no entry point have empty bodies.
 */
#include "browser/binding/wrappers.h"

#include "browser/binding/binding.h"

namespace pelizo::browser {

// When libraryOpened reports false, the library is opened before elibNewClass announces this
// object with its class id.
Wrapper::Wrapper(int classId) : HandleHolder(classId)
{
    if (!libraryOpened())
        openBrowserLibrary();
    browserLibrary().elibNewClass(this, classId);
}

// A copy keeps the same handle and class id and makes no library call.
Wrapper::Wrapper(const Wrapper& other) = default;

// Only a wrapper that holds an object gives its handle back; an empty one (handle 0) calls
// nothing.
Wrapper::~Wrapper()
{
    if (handle() != 0)
        browserLibrary().elibRelease(handle(), classId());
}

// The argument is ignored. The reference is added on this wrapper's own handle and class, and
// nothing happens when it is empty.
void Wrapper::AddRef(std::int64_t)
{
    if (handle() != 0)
        browserLibrary().elibAddRef(handle(), classId());
}

// Every operation goes through this pointer, so an empty wrapper never reaches the library.
BrowserLibrary* Wrapper::library() const { return handle() == 0 ? nullptr : &browserLibrary(); }

std::string Wrapper::getText(const std::function<std::int64_t(OutBuffer, std::int64_t)>& get) const
{
    if (handle() == 0)
        return {};
    // This is the length pass, with no buffer. An answer below 1 (no text) ends here with empty
    // text and skips the second call.
    const std::int64_t needed = get(OutBuffer{}, 0);
    if (needed < 1)
        return {};
    // For a needed length of 5 the string holds 6 chars with the last one a NUL. The fill of at
    // most 5 bytes therefore always leaves a terminator, and find cuts the text there or earlier.
    std::string buffer(static_cast<size_t>(needed) + 1, ' ');
    buffer.back() = '\0';
    get(OutBuffer{buffer.data(), static_cast<int>(needed)}, needed);
    return buffer.substr(0, buffer.find('\0'));
}

// -- BrowserCommandLine ----------------------------------------------------------

std::string BrowserCommandLine::GetCmdString() const
{
    // getText calls the lambda only after checking the handle, and library() is null only for
    // handle 0, so it is never null inside.
    return getText([this](OutBuffer b, std::int64_t n) { return library()->elibGetCmdString(handle(), b, n); });
}
int BrowserCommandLine::HasCmdSwitchs() const
{
    return library() ? static_cast<int>(library()->elibHasCmdSwitchs(handle())) : 0;
}
int BrowserCommandLine::HasCmdSwitch(const std::string& name) const
{
    return library() ? static_cast<int>(library()->elibHasCmdSwitch(handle(), name)) : 0;
}
std::string BrowserCommandLine::GetCmdSwitchValue(const std::string& name) const
{
    return getText(
        [this, &name](OutBuffer b, std::int64_t n) { return library()->elibGetCmdSwitchValue(handle(), name, b, n); });
}
void BrowserCommandLine::AddCmdAppendSwitch(const std::string& name) const
{
    if (BrowserLibrary* lib = library())
        lib->elibAddCmdAppendSwitch(handle(), name);
}
void BrowserCommandLine::AddCmdAppendSwitchWithValue(const std::string& name, const std::string& value) const
{
    if (BrowserLibrary* lib = library())
        lib->elibAddCmdAppendSwitchWithValue(handle(), name, value);
}

// -- Browser ---------------------------------------------------------------------

namespace {

// An entry point that takes the handle alone and answers a number.
int ask(BrowserLibrary* lib, std::int64_t (BrowserLibrary::*entry)(std::int64_t), std::int64_t handle)
{
    // The library's 64-bit answer is narrowed to int; with no library the answer is 0.
    return lib ? static_cast<int>((lib->*entry)(handle)) : 0;
}

// An entry point that takes the handle alone and answers nothing.
void tell(BrowserLibrary* lib, void (BrowserLibrary::*entry)(std::int64_t), std::int64_t handle)
{
    if (lib)
        (lib->*entry)(handle);
}

} // namespace

int Browser::CanGoBack() const { return ask(library(), &BrowserLibrary::elibCanGoBack, handle()); }
void Browser::GoBack() const { tell(library(), &BrowserLibrary::elibGoBack, handle()); }
int Browser::CanGoForward() const { return ask(library(), &BrowserLibrary::elibCanGoForward, handle()); }
void Browser::GoForward() const { tell(library(), &BrowserLibrary::elibGoForward, handle()); }
int Browser::IsLoading() const { return ask(library(), &BrowserLibrary::elibIsLoading, handle()); }
void Browser::Reload() const { tell(library(), &BrowserLibrary::elibReload, handle()); }
void Browser::ReloadIgnoreCache() const { tell(library(), &BrowserLibrary::elibReloadIgnoreCache, handle()); }
void Browser::StopLoad() const { tell(library(), &BrowserLibrary::elibStopLoad, handle()); }
int Browser::HasDocument() const { return ask(library(), &BrowserLibrary::elibHasDocument, handle()); }
// getObject makes a fresh BrowserFrame, announced by its constructor, and lets elibGetMainFrame
// set its handle. It stays empty when this browser is empty.
BrowserFrame Browser::GetMainFrame() const
{
    return getObject<BrowserFrame>(
        [](BrowserLibrary& lib, std::int64_t browser, HandleHolder* frame) { lib.elibGetMainFrame(browser, frame); });
}
BrowserFrame Browser::GetFrame(const std::string& name) const
{
    return getObject<BrowserFrame>([&name](BrowserLibrary& lib, std::int64_t browser, HandleHolder* frame) {
        lib.elibGetFrame(browser, name, frame);
    });
}
// Answers a newly made, empty frame for any index; no frame entry point is called.
BrowserFrame Browser::GetFrameIndex(int) const { return BrowserFrame(); }
int Browser::GetFrameCount() const { return ask(library(), &BrowserLibrary::elibGetFrameCount, handle()); }
void Browser::CloseBrowser() const { tell(library(), &BrowserLibrary::elibCloseBrowser, handle()); }
int Browser::GetWindowHandle() const { return ask(library(), &BrowserLibrary::elibGetWindowHandle, handle()); }
// The zoom level is a double, so it is read directly rather than through ask, which narrows to
// int. An empty browser answers 0.0.
double Browser::GetZoomLevel() const { return library() ? library()->elibGetZoomLevel(handle()) : 0.0; }
void Browser::SetZoomLevel(double level) const
{
    if (BrowserLibrary* lib = library())
        lib->elibSetZoomLevel(handle(), level);
}
// These printing, mouse and tool operations do nothing on any browser.
void Browser::Print() const {}
void Browser::MoveTo(int, int) const {}
void Browser::LeftClick(int, int, int) const {}
void Browser::RightClick(int, int, int) const {}
void Browser::LeftDown(int, int) const {}
void Browser::LeftUp(int, int) const {}
void Browser::RightDown(int, int) const {}
void Browser::RightUp(int, int) const {}
void Browser::OpenDevTools(int, int) const {}

// -- BrowserFrame ----------------------------------------------------------------

void BrowserFrame::ExecuteCmd(int) const {}
// ViewSource, GetSource, GetText, LoadRequest, LoadString and ExecuteJavaScriptEx have empty
// bodies and ignore their arguments.
void BrowserFrame::ViewSource() const {}
void BrowserFrame::GetSource(int, int) const {}
void BrowserFrame::GetText(int, int) const {}
void BrowserFrame::LoadRequest(BrowserRequest&) const {}
void BrowserFrame::LoadURL(const std::string& address) const
{
    // The address goes to elibLoadURL as it is; an empty frame drops it.
    if (BrowserLibrary* lib = library())
        lib->elibLoadURL(handle(), address);
}
void BrowserFrame::LoadString(const std::string&, const std::string&) const {}
void BrowserFrame::ExecuteJavaScript(const std::string& script) const
{
    if (BrowserLibrary* lib = library())
        lib->elibExecuteJavaScript(handle(), script);
}
int BrowserFrame::IsMain() const { return ask(library(), &BrowserLibrary::elibIsMain, handle()); }
std::string BrowserFrame::GetName() const
{
    return getText([this](OutBuffer b, std::int64_t n) { return library()->elibGetName(handle(), b, n); });
}
std::string BrowserFrame::GetURL() const
{
    return getText([this](OutBuffer b, std::int64_t n) { return library()->elibGetURL(handle(), b, n); });
}
void BrowserFrame::ExecuteJavaScriptEx(const std::string&, int, int, int) const {}

// -- BrowserRequest --------------------------------------------------------------

std::string BrowserRequest::GetRequestURL() const { return {}; }
// The request getters answer empty text or 0 even when a handle is held.
std::string BrowserRequest::GetRequestMethod() const { return {}; }
std::string BrowserRequest::GetRequestRefererUrl() const { return {}; }
int BrowserRequest::GetRequestResourceType() const { return 0; }
std::string BrowserRequest::GetRequestHeader() const { return {}; }
void BrowserRequest::SetRequestHeader(const std::string&, const std::string&) const {}
std::string BrowserRequest::GetRequestPostData() const { return {}; }
bool BrowserRequest::Create(const RequestArg&, const RequestArg&, const RequestArg&, const RequestArg&,
                            const std::string&)
{
    // A request already held is released under the request class id before the handle is cleared.
    // The four arguments and the post data are never read.
    if (handle() != 0)
        browserLibrary().elibRelease(handle(), kRequestClass);
    setHandle(0); // no library creates requests
    return false;
}
// The request setters drop their values and change nothing.
void BrowserRequest::SetRequestReferer(const std::string&) const {}
void BrowserRequest::SetRequestAddress(const std::string&) const {}
void BrowserRequest::SetRequestPostData(const std::string&) const {}

// -- ScriptEvaluator -------------------------------------------------------------

int ScriptEvaluator::ExecuteJavaScriptEx2(const std::string&, int, ScriptResult&, std::int64_t) const { return 0; }

} // namespace pelizo::browser
