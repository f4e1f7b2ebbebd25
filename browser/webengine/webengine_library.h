// The browser library over Qt WebEngine: browsers as child views of a
// window, their main frame and named frames, the engine's command line, and
// the events the binding's handler receives.
#pragma once

#include "browser/engine_entry.h"
#include "browser/library_interface.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <utility>
#include <vector>

class QUrl;
class QWebEngineLoadingInfo;
class QWebEngineProfile;
class QWebEngineView;

namespace pelizo::browser {
class EnginePage;
}

namespace pelizo::browser {

class WebEngineLibrary : public AbsentLibrary {
public:
    explicit WebEngineLibrary(const EngineHost& host);
    ~WebEngineLibrary() override;

    // Code page 936 <-> Qt, through the program's conversions.
    QString toQt(const std::string& gbk) const;
    std::string fromQt(const QString& text) const;

    // Reported by the pages.
    void frameLoaded(std::int64_t browser, const std::string& name, bool isMain);
    void newWindowRequested(std::int64_t browser, const std::string& target);
    void mediaChanged(std::int64_t browser, const MediaReport& report);

    // The entry points the library serves; elibNewClass, elibAddRef and
    // elibRelease do nothing, since the library's objects live as long as
    // their browser and references need no counting.
    void OpenInstaller(const std::string& folder, const std::string& file) override;
    std::int64_t elibVersion() override { return 1; }
    void elibBasisInterface(std::int64_t version, const BrowserSettings* settings, BrowserEvents* handler,
                            std::int64_t reserved) override;
    std::int64_t elibCreateBrowser(const std::string& address, int parentWindow, int reserved1, int reserved2, int left,
                                   int top, int width, int height) override;
    void elibGetBrowserObject(int windowHandle, HandleHolder* browser) override;
    std::int64_t prepareBrowser() override;
    void releasePreparedBrowser() override;
    void elibGetMainFrame(std::int64_t browser, HandleHolder* frame) override;
    void elibGetFrame(std::int64_t browser, const std::string& name, HandleHolder* frame) override;
    std::int64_t elibGetFrameCount(std::int64_t browser) override;
    std::int64_t elibCanGoBack(std::int64_t browser) override;
    void elibGoBack(std::int64_t browser) override;
    std::int64_t elibCanGoForward(std::int64_t browser) override;
    void elibGoForward(std::int64_t browser) override;
    std::int64_t elibIsLoading(std::int64_t browser) override;
    void elibReload(std::int64_t browser) override;
    void elibReloadIgnoreCache(std::int64_t browser) override;
    void elibStopLoad(std::int64_t browser) override;
    std::int64_t elibHasDocument(std::int64_t browser) override;
    void elibCloseBrowser(std::int64_t browser) override;
    std::int64_t elibGetWindowHandle(std::int64_t browser) override;
    double elibGetZoomLevel(std::int64_t browser) override;
    void elibSetZoomLevel(std::int64_t browser, double level) override;
    void elibLoadURL(std::int64_t frame, const std::string& address) override;
    void elibExecuteJavaScript(std::int64_t frame, const std::string& script) override;
    std::int64_t elibIsMain(std::int64_t frame) override;
    std::int64_t elibGetName(std::int64_t frame, OutBuffer buffer, std::int64_t size) override;
    std::int64_t elibGetURL(std::int64_t frame, OutBuffer buffer, std::int64_t size) override;
    // The engine's command line is settled by the host before the module
    // loads (the engine reads it once, from the environment, and nothing may
    // write the environment once other threads run): no command line is
    // served here, and these answer 0.
    std::int64_t elibGetCmdString(std::int64_t, OutBuffer, std::int64_t) override { return 0; }
    std::int64_t elibHasCmdSwitchs(std::int64_t) override { return 0; }
    std::int64_t elibHasCmdSwitch(std::int64_t, const std::string&) override { return 0; }
    std::int64_t elibGetCmdSwitchValue(std::int64_t, const std::string&, OutBuffer, std::int64_t) override { return 0; }
    void elibAddCmdAppendSwitch(std::int64_t, const std::string&) override {}
    void elibAddCmdAppendSwitchWithValue(std::int64_t, const std::string&, const std::string&) override {}

private:
    struct BrowserObject {
        QPointer<QWebEngineView> view;
        int windowHandle = 0;
        bool loading = false;
    };
    struct FrameObject {
        std::int64_t browser = 0;
        std::string name;
        bool main = false;
    };
    void startEngine();
    void openProfile(const BrowserSettings& settings);
    // Events 4 and 5: the main page's progress and the end of its load.
    void loadingChanged(std::int64_t browser, const QWebEngineLoadingInfo& info);
    std::int64_t frameHandle(std::int64_t browser, const std::string& name, bool isMain);
    QUrl urlOf(const std::string& gbkAddress) const;
    QWebEngineView* viewOf(std::int64_t browser) const;
    const FrameObject* frameOf(std::int64_t frame) const;
    // The view of a frame's browser, or nullptr.
    QWebEngineView* frameView(std::int64_t frame) const;
    // Raises an event later, from the event loop, while the browser is there.
    void raiseLater(std::int64_t browser, std::function<void(BrowserEvents&)> event);
    void releaseFreedMemorySoon();
    // A new page of the profile, for `browser`, whose renderer's start is told.
    EnginePage* newPage(std::int64_t browser, QObject* parent);
    void milestone(const char* step) const;

    EngineHost host_;
    std::int64_t nextHandle_ = 1;
    std::map<std::int64_t, BrowserObject> browsers_;
    std::map<std::int64_t, FrameObject> frames_;
    BrowserEvents* handler_ = nullptr;
    bool engineStarted_ = false;
    bool releasePending_ = false;
    QPointer<QWebEngineProfile> profile_;
    // The page made ahead of the first browser, and the handle it was made for.
    QPointer<EnginePage> prepared_;
    std::int64_t preparedHandle_ = 0;
    QObject context_; // owns queued event deliveries
};

} // namespace pelizo::browser
