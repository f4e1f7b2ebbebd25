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

class WebEngineLibrary : public BrowserLibrary {
public:
    explicit WebEngineLibrary(const EngineHost& host);
    ~WebEngineLibrary() override;

    // Code page 936 <-> Qt, through the program's conversions.
    QString toQt(const std::string& gbk) const;
    std::string fromQt(const QString& text) const;

    // Reported by the pages. A frame's name is kept to its first
    // kMaxFrameNameChars characters, and a browser to its
    // kMaxFramesPerBrowser latest frames (library_interface.h).
    void frameLoaded(std::int64_t browser, const QString& name, bool isMain);
    void newWindowRequested(std::int64_t browser, const std::string& target);
    void mediaChanged(std::int64_t browser, const MediaReport& report);

    // The entry points (library_entry_points.h). elibNewClass, elibAddRef
    // and elibRelease do nothing, since the library's objects live as long
    // as their browser and references need no counting. The engine's command
    // line is settled by the host before the module loads (the engine reads
    // it once, from the environment, and nothing may write the environment
    // once other threads run): no command line is served here, and its
    // entry points answer 0.
    PELIZO_BROWSER_LIBRARY_ENTRY_POINTS(PELIZO_BROWSER_ENTRY_POINT_OVERRIDE)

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
    // Everything kept of a browser whose view, or prepared page, is gone.
    void forgetBrowser(std::int64_t browser);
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
