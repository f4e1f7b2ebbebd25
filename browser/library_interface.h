// The browser library as the binding sees it: one virtual for each entry
// point a library serves, named after it. Two implementations exist: the one
// over Qt WebEngine that the application loads as a module, and a recording
// fake in the tests. The binding's wrappers call nothing else; what no
// library serves, the wrappers answer themselves (see wrappers.h).
//
// Texts are code page 936. A handle names one of the library's objects
// (0: none); a HandleHolder* argument is the wrapper the library fills in.
#pragma once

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

// A buffer the library fills (the text getters).
struct OutBuffer {
    char* data = nullptr;
    int size = 0;
};

class BrowserLibrary {
public:
    virtual ~BrowserLibrary() = default;

    // The library's folder and file, given once before anything else.
    virtual void OpenInstaller(const std::string& folder, const std::string& file) = 0;

    // A wrapper class announces itself; references to an object.
    virtual void elibNewClass(HandleHolder* wrapper, int classId) = 0;
    virtual void elibAddRef(std::int64_t handle, int classId) = 0;
    virtual void elibRelease(std::int64_t handle, int classId) = 0;

    // The library itself: its version, its initialisation with the settings
    // record and the handler its events go to, and browsers.
    virtual std::int64_t elibVersion() = 0;
    virtual void elibBasisInterface(std::int64_t version, const BrowserSettings* settings, BrowserEvents* handler,
                                    std::int64_t reserved) = 0;
    virtual std::int64_t elibCreateBrowser(const std::string& address, int parentWindow, int reserved1, int reserved2,
                                           int left, int top, int width, int height) = 0;
    virtual void elibGetBrowserObject(int windowHandle, HandleHolder* browser) = 0;
    // Beyond the numbered entry points: a browser made ahead of time, while
    // the user looks about to play. After the initialisation, it opens a
    // blank page, whose renderer process starts at once; the next
    // elibCreateBrowser takes that page instead of starting its own. Answers
    // 1 when such a page is (or already was) ready to be taken.
    virtual std::int64_t prepareBrowser() = 0;
    // The page prepared and never taken is closed, with its renderer.
    virtual void releasePreparedBrowser() = 0;

    // A browser.
    virtual void elibGetMainFrame(std::int64_t browser, HandleHolder* frame) = 0;
    virtual void elibGetFrame(std::int64_t browser, const std::string& name, HandleHolder* frame) = 0;
    virtual std::int64_t elibGetFrameCount(std::int64_t browser) = 0;
    virtual std::int64_t elibCanGoBack(std::int64_t browser) = 0;
    virtual void elibGoBack(std::int64_t browser) = 0;
    virtual std::int64_t elibCanGoForward(std::int64_t browser) = 0;
    virtual void elibGoForward(std::int64_t browser) = 0;
    virtual std::int64_t elibIsLoading(std::int64_t browser) = 0;
    virtual void elibReload(std::int64_t browser) = 0;
    virtual void elibReloadIgnoreCache(std::int64_t browser) = 0;
    virtual void elibStopLoad(std::int64_t browser) = 0;
    virtual std::int64_t elibHasDocument(std::int64_t browser) = 0;
    virtual void elibCloseBrowser(std::int64_t browser) = 0;
    virtual std::int64_t elibGetWindowHandle(std::int64_t browser) = 0;
    virtual double elibGetZoomLevel(std::int64_t browser) = 0;
    virtual void elibSetZoomLevel(std::int64_t browser, double level) = 0;

    // A frame. The text getters answer the text's length; they copy it only
    // when `buffer` has room (the binding asks for the length first).
    virtual void elibLoadURL(std::int64_t frame, const std::string& address) = 0;
    virtual void elibExecuteJavaScript(std::int64_t frame, const std::string& script) = 0;
    virtual std::int64_t elibIsMain(std::int64_t frame) = 0;
    virtual std::int64_t elibGetName(std::int64_t frame, OutBuffer buffer, std::int64_t size) = 0;
    virtual std::int64_t elibGetURL(std::int64_t frame, OutBuffer buffer, std::int64_t size) = 0;

    // The engine's command line, while the handler fills it (event 1).
    virtual std::int64_t elibGetCmdString(std::int64_t commandLine, OutBuffer buffer, std::int64_t size) = 0;
    virtual std::int64_t elibHasCmdSwitchs(std::int64_t commandLine) = 0;
    virtual std::int64_t elibHasCmdSwitch(std::int64_t commandLine, const std::string& name) = 0;
    virtual std::int64_t elibGetCmdSwitchValue(std::int64_t commandLine, const std::string& name, OutBuffer buffer,
                                               std::int64_t size) = 0;
    virtual void elibAddCmdAppendSwitch(std::int64_t commandLine, const std::string& name) = 0;
    virtual void elibAddCmdAppendSwitchWithValue(std::int64_t commandLine, const std::string& name,
                                                 const std::string& value) = 0;
};

// What the library raises: one virtual per event it reports, by the handles
// of the objects concerned. The binding's event handler implements it and
// hands the events on, by their positions, as wrappers.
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
};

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

// A library that serves nothing: every entry point does nothing and answers
// 0. It stands in until a library is installed, and is the base of a library
// that loads the real one late.
class AbsentLibrary : public BrowserLibrary {
public:
    void OpenInstaller(const std::string&, const std::string&) override {}
    void elibNewClass(HandleHolder*, int) override {}
    void elibAddRef(std::int64_t, int) override {}
    void elibRelease(std::int64_t, int) override {}
    std::int64_t elibVersion() override { return 0; }
    void elibBasisInterface(std::int64_t, const BrowserSettings*, BrowserEvents*, std::int64_t) override {}
    std::int64_t elibCreateBrowser(const std::string&, int, int, int, int, int, int, int) override { return 0; }
    void elibGetBrowserObject(int, HandleHolder*) override {}
    std::int64_t prepareBrowser() override { return 0; }
    void releasePreparedBrowser() override {}
    void elibGetMainFrame(std::int64_t, HandleHolder*) override {}
    void elibGetFrame(std::int64_t, const std::string&, HandleHolder*) override {}
    std::int64_t elibGetFrameCount(std::int64_t) override { return 0; }
    std::int64_t elibCanGoBack(std::int64_t) override { return 0; }
    void elibGoBack(std::int64_t) override {}
    std::int64_t elibCanGoForward(std::int64_t) override { return 0; }
    void elibGoForward(std::int64_t) override {}
    std::int64_t elibIsLoading(std::int64_t) override { return 0; }
    void elibReload(std::int64_t) override {}
    void elibReloadIgnoreCache(std::int64_t) override {}
    void elibStopLoad(std::int64_t) override {}
    std::int64_t elibHasDocument(std::int64_t) override { return 0; }
    void elibCloseBrowser(std::int64_t) override {}
    std::int64_t elibGetWindowHandle(std::int64_t) override { return 0; }
    double elibGetZoomLevel(std::int64_t) override { return 0; }
    void elibSetZoomLevel(std::int64_t, double) override {}
    void elibLoadURL(std::int64_t, const std::string&) override {}
    void elibExecuteJavaScript(std::int64_t, const std::string&) override {}
    std::int64_t elibIsMain(std::int64_t) override { return 0; }
    std::int64_t elibGetName(std::int64_t, OutBuffer, std::int64_t) override { return 0; }
    std::int64_t elibGetURL(std::int64_t, OutBuffer, std::int64_t) override { return 0; }
    std::int64_t elibGetCmdString(std::int64_t, OutBuffer, std::int64_t) override { return 0; }
    std::int64_t elibHasCmdSwitchs(std::int64_t) override { return 0; }
    std::int64_t elibHasCmdSwitch(std::int64_t, const std::string&) override { return 0; }
    std::int64_t elibGetCmdSwitchValue(std::int64_t, const std::string&, OutBuffer, std::int64_t) override { return 0; }
    void elibAddCmdAppendSwitch(std::int64_t, const std::string&) override {}
    void elibAddCmdAppendSwitchWithValue(std::int64_t, const std::string&, const std::string&) override {}
};

} // namespace pelizo::browser
