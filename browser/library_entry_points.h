// The browser library's entry points, listed once. Each entry is
//
//     X(Result, name, (parameters), (arguments))
//
// where `arguments` names the parameters in order, so that an implementation
// made from the list can hand a call on (`target().name arguments`). The
// interface (BrowserLibrary), the library that serves nothing, the library
// that hands every call on to another, the library over Qt WebEngine and the
// tests' recording fake are all made from this list.
//
// Texts are code page 936. A handle names one of the library's objects (0:
// none); a HandleHolder* argument is the wrapper the library fills in. The
// text getters answer the text's length and copy it only when `buffer` has
// room (the binding asks for the length first).
//
// The wrapper classes also name entry points that no library serves, and
// that are therefore not in this list: elibGetFrameIndex, elibPrint,
// elibMoveTo, elibLeftClick, elibRightClick, elibLeftDown, elibLeftUp,
// elibRightDown, elibRightUp and elibOpenDevTools of a browser;
// elibExecuteCmd, elibViewSource, elibGetSource, elibGetText,
// elibLoadRequest, elibLoadString and elibExecuteJavaScriptEx of a frame;
// elibGetRequestURL, elibGetRequestMethod, elibGetRequestRefererUrl,
// elibGetRequestResourceType, elibGetRequestHeader, elibSetRequestHeader,
// elibGetRequestPostData, elibCreateRequest, elibSetRequestReferer,
// elibSetRequestAddress and elibSetRequestPostData of a request; and
// elibExecuteJavaScriptEx2 with elibGetString and elibFreeString of a script
// evaluator. Their wrapper operations call nothing and answer as an empty
// wrapper does (wrappers.h).
#pragma once

// clang-format off
#define PELIZO_BROWSER_LIBRARY_ENTRY_POINTS(X)                                                                        \
    /* The library's folder and file, given once before anything else. */                                           \
    X(void, OpenInstaller, (const std::string& folder, const std::string& file), (folder, file))                      \
    /* A wrapper class announces itself; references to an object. */                                                 \
    X(void, elibNewClass, (HandleHolder* wrapper, int classId), (wrapper, classId))                                   \
    X(void, elibAddRef, (std::int64_t handle, int classId), (handle, classId))                                        \
    X(void, elibRelease, (std::int64_t handle, int classId), (handle, classId))                                       \
    /* The library itself: its version, its initialisation with the settings record and the handler its events go   \
       to, and browsers. */                                                                                          \
    X(std::int64_t, elibVersion, (), ())                                                                              \
    X(void, elibBasisInterface,                                                                                       \
      (std::int64_t version, const BrowserSettings* settings, BrowserEvents* handler, std::int64_t reserved),         \
      (version, settings, handler, reserved))                                                                         \
    X(std::int64_t, elibCreateBrowser,                                                                                \
      (const std::string& address, int parentWindow, int reserved1, int reserved2, int left, int top, int width,     \
       int height),                                                                                                   \
      (address, parentWindow, reserved1, reserved2, left, top, width, height))                                        \
    X(void, elibGetBrowserObject, (int windowHandle, HandleHolder* browser), (windowHandle, browser))                 \
    /* Beyond the library's own entry points: a browser made ahead of time, while the user looks about to play.      \
       After the initialisation, prepareBrowser opens a blank page, whose renderer process starts at once; the next  \
       elibCreateBrowser takes that page instead of starting its own. It answers 1 when such a page is (or already   \
       was) ready to be taken. releasePreparedBrowser closes the page prepared and never taken, with its renderer. */ \
    X(std::int64_t, prepareBrowser, (), ())                                                                           \
    X(void, releasePreparedBrowser, (), ())                                                                           \
    /* A browser. */                                                                                                  \
    X(void, elibGetMainFrame, (std::int64_t browser, HandleHolder* frame), (browser, frame))                          \
    X(void, elibGetFrame, (std::int64_t browser, const std::string& name, HandleHolder* frame), (browser, name, frame))\
    X(std::int64_t, elibGetFrameCount, (std::int64_t browser), (browser))                                             \
    X(std::int64_t, elibCanGoBack, (std::int64_t browser), (browser))                                                 \
    X(void, elibGoBack, (std::int64_t browser), (browser))                                                            \
    X(std::int64_t, elibCanGoForward, (std::int64_t browser), (browser))                                              \
    X(void, elibGoForward, (std::int64_t browser), (browser))                                                         \
    X(std::int64_t, elibIsLoading, (std::int64_t browser), (browser))                                                 \
    X(void, elibReload, (std::int64_t browser), (browser))                                                            \
    X(void, elibReloadIgnoreCache, (std::int64_t browser), (browser))                                                 \
    X(void, elibStopLoad, (std::int64_t browser), (browser))                                                          \
    X(std::int64_t, elibHasDocument, (std::int64_t browser), (browser))                                               \
    X(void, elibCloseBrowser, (std::int64_t browser), (browser))                                                      \
    X(std::int64_t, elibGetWindowHandle, (std::int64_t browser), (browser))                                           \
    X(double, elibGetZoomLevel, (std::int64_t browser), (browser))                                                    \
    X(void, elibSetZoomLevel, (std::int64_t browser, double level), (browser, level))                                 \
    /* A frame. */                                                                                                    \
    X(void, elibLoadURL, (std::int64_t frame, const std::string& address), (frame, address))                          \
    X(void, elibExecuteJavaScript, (std::int64_t frame, const std::string& script), (frame, script))                  \
    X(std::int64_t, elibIsMain, (std::int64_t frame), (frame))                                                        \
    X(std::int64_t, elibGetName, (std::int64_t frame, OutBuffer buffer, std::int64_t size), (frame, buffer, size))    \
    X(std::int64_t, elibGetURL, (std::int64_t frame, OutBuffer buffer, std::int64_t size), (frame, buffer, size))     \
    /* The engine's command line, while the handler fills it (event 1). */                                            \
    X(std::int64_t, elibGetCmdString, (std::int64_t commandLine, OutBuffer buffer, std::int64_t size),                \
      (commandLine, buffer, size))                                                                                    \
    X(std::int64_t, elibHasCmdSwitchs, (std::int64_t commandLine), (commandLine))                                     \
    X(std::int64_t, elibHasCmdSwitch, (std::int64_t commandLine, const std::string& name), (commandLine, name))       \
    X(std::int64_t, elibGetCmdSwitchValue,                                                                            \
      (std::int64_t commandLine, const std::string& name, OutBuffer buffer, std::int64_t size),                       \
      (commandLine, name, buffer, size))                                                                              \
    X(void, elibAddCmdAppendSwitch, (std::int64_t commandLine, const std::string& name), (commandLine, name))         \
    X(void, elibAddCmdAppendSwitchWithValue,                                                                          \
      (std::int64_t commandLine, const std::string& name, const std::string& value), (commandLine, name, value))
// clang-format on

// An entry point declared as a pure virtual, and as an override.
#define PELIZO_BROWSER_ENTRY_POINT_PURE(Result, name, parameters, arguments) virtual Result name parameters = 0;
#define PELIZO_BROWSER_ENTRY_POINT_OVERRIDE(Result, name, parameters, arguments) Result name parameters override;
