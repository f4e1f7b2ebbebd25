// The browser library as the binding sees it: one virtual for each entry
// point a library serves, named after it, from the one list of them in
// library_entry_points.h. The library over Qt WebEngine, which the
// application loads as a module, implements it, and so does a recording fake
// in the tests. The binding's wrappers call nothing else; what no library
// serves, the wrappers answer themselves (see wrappers.h).
//
// Texts are code page 936. A handle names one of the library's objects
// (0: none); a HandleHolder* argument is the wrapper the library fills in.
#pragma once

#include "browser/library_entry_points.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace pelizo::browser {

class BrowserEvents;

// What the library sees of a wrapper handed to it: the handle it fills in.
class HandleHolder {
public:
    explicit HandleHolder(int classId) : classId_(classId) {}

    std::int64_t handle() const { return handle_; }
    int classId() const { return classId_; }
    void setHandle(std::int64_t handle) { handle_ = handle; }

protected:
    HandleHolder(const HandleHolder&) = default;
    HandleHolder& operator=(const HandleHolder&) = default;
    ~HandleHolder() = default;

private:
    std::int64_t handle_ = 0;
    int classId_;
};

// The settings record handed to the library's initialisation, by reference
// and for the time of that call. Seven fields, in this order:
//
//   #  field           type            what the player puts in it
//   1  profileFolder   text            the folder of the browser's profile
//   2  reservedText1   text            empty
//   3  reservedText2   text            empty
//   4  locale          text            the user-interface locale, "zh-CN"
//   5  reservedNumber  32-bit integer  1
//   6  acceptLanguages text            the languages web sites are told, "zh-CN,zh"
//   7  reservedText3   text            empty
//
// The reserved fields mean what a library makes of them; the player fills
// them with the fixed values above. The library over Qt WebEngine reads the
// profile folder and the accepted languages only: the engine's locale reaches
// it on its command line, before the engine loads.
struct BrowserSettings {
    std::string profileFolder;
    std::string reservedText1;
    std::string reservedText2;
    std::string locale;
    std::int32_t reservedNumber = 0;
    std::string acceptLanguages;
    std::string reservedText3;
};

// What a page can make the library keep for it, in the program's own process
// (not the page's sandboxed renderer): of the frames it reports, a browser
// lists at most kMaxFramesPerBrowser, forgetting the oldest first, each with
// the first kMaxFrameNameChars characters of its name (in code page 936, at
// most twice as many bytes). A browser's frames go with it.
inline constexpr std::size_t kMaxFramesPerBrowser = 64;
inline constexpr std::size_t kMaxFrameNameChars = 1024;

// A buffer the library fills (the text getters).
struct OutBuffer {
    char* data = nullptr;
    int size = 0;
};

// The library's entry points, one virtual each (library_entry_points.h).
class BrowserLibrary {
public:
    virtual ~BrowserLibrary() = default;

    PELIZO_BROWSER_LIBRARY_ENTRY_POINTS(PELIZO_BROWSER_ENTRY_POINT_PURE)
};

// What a page's video last did, as the script in every frame reports it:
// paused or not, its clock and its volume (0 to 1), and its length in
// seconds (0 while unknown).
struct MediaReport {
    bool paused = true;
    double position = 0;
    double volume = 0;
    double duration = 0;
    // The video's first picture has just been put on screen (once a video).
    bool firstPicture = false;
    // The video cannot play: it reported an error (its code, 0 to 4, in
    // `error`); the other fields say nothing then.
    bool failed = false;
    int error = 0;
};

// What the library raises: one virtual per event it reports, by the handles
// of the objects concerned. The binding's event handler implements it, makes
// wrappers of the handles and hands each event on to the player's routine.
// The numbers are the events' positions among the library's 23 (binding.h).
class BrowserEvents {
public:
    // How a page's load ended (event 5).
    enum LoadEnd : std::int64_t { LoadFailed = 0, Loaded = 1, LoadStopped = 2 };

    virtual ~BrowserEvents() = default;
    virtual void commandLineReady(std::int64_t commandLine) = 0;                             // event 1
    virtual void loadProgress(std::int64_t browser, int progress) = 0;                       // event 4
    virtual void loadEnded(std::int64_t browser, LoadEnd end, const std::string& error) = 0; // event 5
    virtual int newWindowRequested(std::int64_t browser, const std::string& target) = 0;     // event 9
    virtual void browserCreated(std::int64_t browser) = 0;                                   // event 10
    virtual int frameLoaded(std::int64_t frame) = 0;                                         // event 17
    // Beyond the numbered events: a video in any frame of the browser's page
    // played, paused, moved or changed its volume.
    virtual void mediaChanged(std::int64_t browser, const MediaReport& report) = 0;
};

namespace detail {
template <typename... T>
constexpr void ignoreArguments(const T&... /*arguments*/)
{
}
} // namespace detail

// A library that serves nothing: every entry point does nothing and answers
// 0. It stands in until a library is installed, and while a library loaded
// late is not there yet.
class AbsentLibrary : public BrowserLibrary {
public:
#define PELIZO_BROWSER_ENTRY_POINT_ABSENT(Result, name, parameters, arguments)                                         \
    Result name parameters override                                                                                    \
    {                                                                                                                  \
        detail::ignoreArguments arguments;                                                                             \
        return Result();                                                                                               \
    }
    PELIZO_BROWSER_LIBRARY_ENTRY_POINTS(PELIZO_BROWSER_ENTRY_POINT_ABSENT)
#undef PELIZO_BROWSER_ENTRY_POINT_ABSENT
};

// A library that hands every entry point on to the one `target()` names at
// the time of the call. A library that serves some entry points itself
// overrides those again.
class ForwardingLibrary : public BrowserLibrary {
public:
#define PELIZO_BROWSER_ENTRY_POINT_FORWARD(Result, name, parameters, arguments)                                        \
    Result name parameters override { return target().name arguments; }
    PELIZO_BROWSER_LIBRARY_ENTRY_POINTS(PELIZO_BROWSER_ENTRY_POINT_FORWARD)
#undef PELIZO_BROWSER_ENTRY_POINT_FORWARD

protected:
    virtual BrowserLibrary& target() = 0;
};

} // namespace pelizo::browser
