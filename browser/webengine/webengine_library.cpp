#include "browser/webengine/webengine_library.h"

#include "browser/engine_command_line.h"
#include "browser/webengine/engine_page.h"

#include <QCoreApplication>
#include <QDir>
#include <QThreadPool>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <malloc.h>

namespace pelizo::browser {
namespace {

// How long after a page's load ends, or a view goes, the engine's freed
// memory is handed back: by then the old page's teardown is done.
constexpr int kReleaseDelayMs = 1500;
constexpr int kLargeBufferBytes = 256 * 1024;

} // namespace

WebEngineLibrary::WebEngineLibrary(const EngineHost& host) : host_(host) {}
WebEngineLibrary::~WebEngineLibrary() = default;

QString WebEngineLibrary::toQt(const std::string& gbk) const { return QString::fromStdString(host_.gbkToUtf8(gbk)); }

std::string WebEngineLibrary::fromQt(const QString& text) const { return host_.utf8ToGbk(text.toStdString()); }

QUrl WebEngineLibrary::urlOf(const std::string& gbkAddress) const { return QUrl::fromUserInput(toQt(gbkAddress)); }

void WebEngineLibrary::raiseLater(std::int64_t browser, std::function<void(BrowserEvents&)> event)
{
    // Events reach the handler from the event loop, never from inside the
    // engine's own notification.
    QTimer::singleShot(0, &context_, [this, browser, event = std::move(event)] {
        if (handler_ && viewOf(browser))
            event(*handler_);
    });
}

void WebEngineLibrary::OpenInstaller(const std::string&, const std::string&)
{
    // The host settles the environment the engine reads (its switches, its
    // sandbox) at start-up, before other threads run.
    if (!QCoreApplication::instance())
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// Wrapper classes and references: nothing to keep.
void WebEngineLibrary::elibNewClass(HandleHolder*, int) {}
void WebEngineLibrary::elibAddRef(std::int64_t, int) {}
void WebEngineLibrary::elibRelease(std::int64_t, int) {}

std::int64_t WebEngineLibrary::elibVersion() { return 1; }

void WebEngineLibrary::startEngine()
{
    // The engine's browser side keeps its large buffers (frames, tiles) on
    // this process's C heap. glibc raises its mmap threshold each time such a
    // buffer is freed, so later ones land in the heap, where they stay: the
    // process then swung by 50 MB from one episode to the next, and grew with
    // every reopening of the player. A fixed threshold gives every buffer of
    // this size or more a mapping of its own, returned when it is freed.
    mallopt(M_MMAP_THRESHOLD, kLargeBufferBytes);
    engineStarted_ = true;
}

void WebEngineLibrary::elibBasisInterface(std::int64_t, const BrowserSettings* settings, BrowserEvents* handler,
                                          std::int64_t)
{
    if (!settings)
        return;
    handler_ = handler;
    if (!engineStarted_)
        startEngine();
    if (!profile_) {
        openProfile(*settings);
        milestone("engine started, profile open");
    }
}

void WebEngineLibrary::openProfile(const BrowserSettings& settings)
{
    const QString folder = toQt(settings.profileFolder);
    profile_ = folder.isEmpty() ? new QWebEngineProfile(QCoreApplication::instance())
                                : new QWebEngineProfile(QStringLiteral("pelizo"), QCoreApplication::instance());
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        profile_->setPersistentStoragePath(folder);
        profile_->setCachePath(folder + "/Cache");
    }
    if (!settings.acceptLanguages.empty())
        profile_->setHttpAcceptLanguage(toQt(settings.acceptLanguages));
    QWebEngineScript script;
    script.setName(QStringLiteral("pelizo-frame-names"));
    script.setSourceCode(QString::fromUtf8(kFrameScript));
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    profile_->scripts()->insert(script);
    QWebEngineSettings* s = profile_->settings();
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
}

std::int64_t WebEngineLibrary::elibCreateBrowser(const std::string& address, int parentWindow, int, int, int left,
                                                 int top, int width, int height)
{
    QWidget* parent = host_.widgetOfHandle(parentWindow);
    if (!parent)
        return 0;
    if (!profile_) {
        const BrowserSettings defaults;
        if (!engineStarted_)
            startEngine();
        openProfile(defaults);
    }
    // A page made ahead of time is taken, with its renderer already running.
    const bool takesPrepared = prepared_ != nullptr;
    const std::int64_t handle = takesPrepared ? preparedHandle_ : nextHandle_++;
    auto* view = new QWebEngineView(parent);
    EnginePage* page = takesPrepared ? prepared_.data() : newPage(handle, view);
    if (takesPrepared) {
        page->setParent(view);
        prepared_ = nullptr;
    }
    view->setPage(page);
    view->setGeometry(left, top, width, height);
    BrowserObject& object = browsers_[handle];
    object.view = view;
    object.windowHandle = host_.windowHandleOf(view);
    QObject::connect(view, &QObject::destroyed, &context_, [this, handle] {
        forgetBrowser(handle); // the player closed: nothing its pages reported stays
        releaseFreedMemorySoon();
    });
    QObject::connect(page, &QWebEnginePage::loadingChanged, view,
                     [this, handle](const QWebEngineLoadingInfo& info) { loadingChanged(handle, info); });
    QObject::connect(page, &QWebEnginePage::loadProgress, view, [this, handle](int progress) {
        const auto it = browsers_.find(handle);
        if (it != browsers_.end() && it->second.loading)
            raiseLater(handle, [handle, progress](BrowserEvents& events) { events.loadProgress(handle, progress); });
    });
    view->show();
    view->load(urlOf(address));
    milestone(takesPrepared ? "browser made on the prepared page" : "browser made");
    raiseLater(handle, [handle](BrowserEvents& events) { events.browserCreated(handle); });
    return handle;
}

EnginePage* WebEngineLibrary::newPage(std::int64_t browser, QObject* parent)
{
    auto* page = new EnginePage(profile_, this, browser, parent);
    // The engine does not tell the page when its renderer starts, or when a
    // navigation moves it to another: while it loads, it is watched for.
    if (host_.milestone) {
        auto* watch = new QTimer(page);
        QObject::connect(page, &QWebEnginePage::loadStarted, watch, [watch] { watch->start(5); });
        QObject::connect(watch, &QTimer::timeout, page, [this, page, watch, last = qint64(0)]() mutable {
            const qint64 pid = page->renderProcessPid();
            if (pid != last && pid != 0) {
                milestone(last == 0 ? "renderer process started" : "renderer process replaced");
                last = pid;
            }
            if (last != 0 && !page->isLoading())
                watch->stop();
        });
        watch->start(5);
    }
    return page;
}

void WebEngineLibrary::milestone(const char* step) const
{
    if (host_.milestone)
        host_.milestone(step);
}

std::int64_t WebEngineLibrary::prepareBrowser()
{
    if (prepared_)
        return 1;
    if (!profile_)
        return 0; // not initialised
    preparedHandle_ = nextHandle_++;
    prepared_ = newPage(preparedHandle_, &context_);
    // A blank document needs a renderer: the process starts now, and the
    // browser's first address goes to it.
    prepared_->setUrl(QUrl(QStringLiteral("about:blank")));
    // The first video of the run waited some 70 ms more for its picture than
    // later ones: the engine starts its audio service (a process of its own)
    // on the first sound. A silent audio context, opened and closed on the
    // blank document, starts it now.
    QObject::connect(prepared_.data(), &QWebEnginePage::loadFinished, prepared_.data(), [page = prepared_.data()] {
        page->runJavaScript(QStringLiteral("try { var c = new AudioContext(); c.resume().then(function () { "
                                           "setTimeout(function () { c.close(); }, 200); }); } catch (e) {}"));
    });
    milestone("browser page prepared");
    return 1;
}

void WebEngineLibrary::releasePreparedBrowser()
{
    if (!prepared_)
        return;
    delete prepared_.data(); // and with it the renderer process
    forgetBrowser(preparedHandle_);
    releaseFreedMemorySoon();
    milestone("prepared browser page released");
}

void WebEngineLibrary::loadingChanged(std::int64_t handle, const QWebEngineLoadingInfo& info)
{
    const auto found = browsers_.find(handle);
    if (found == browsers_.end())
        return; // a page going with its view
    BrowserObject& object = found->second;
    const auto ended = [this, handle](BrowserEvents::LoadEnd end, std::string error) {
        raiseLater(handle, [handle, end, error = std::move(error)](BrowserEvents& events) {
            events.loadEnded(handle, end, error);
        });
    };
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        object.loading = true;
        raiseLater(handle, [handle](BrowserEvents& events) { events.loadProgress(handle, 0); });
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        object.loading = false;
        releaseFreedMemorySoon();
        ended(BrowserEvents::Loaded, {});
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        object.loading = false;
        ended(BrowserEvents::LoadStopped, {});
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        object.loading = false;
        releaseFreedMemorySoon();
        // Refused, unreachable, or an answer with an error status: the
        // engine's own error name, or the status code.
        ended(BrowserEvents::LoadFailed, info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain
                                             ? "HTTP " + std::to_string(info.errorCode())
                                             : fromQt(info.errorString()));
        return;
    }
}

void WebEngineLibrary::releaseFreedMemorySoon()
{
    // The engine's browser side runs in this process on the C heap, whose
    // arenas keep what a page freed: without this, every episode played
    // leaves the process larger. One release serves any number of requests.
    if (releasePending_)
        return;
    releasePending_ = true;
    QTimer::singleShot(kReleaseDelayMs, &context_, [this] {
        releasePending_ = false;
        // Walking the arenas takes some milliseconds: not on this thread.
        QThreadPool::globalInstance()->start([] { malloc_trim(0); });
    });
}

void WebEngineLibrary::newWindowRequested(std::int64_t browser, const std::string& target)
{
    raiseLater(browser, [browser, target](BrowserEvents& events) { events.newWindowRequested(browser, target); });
}

void WebEngineLibrary::mediaChanged(std::int64_t browser, const MediaReport& report)
{
    raiseLater(browser, [browser, report](BrowserEvents& events) { events.mediaChanged(browser, report); });
}

void WebEngineLibrary::frameLoaded(std::int64_t browser, const QString& name, bool isMain)
{
    // A page writes the names it reports as it likes, as many and as long as
    // it likes: they are kept here, in this process, so only so much of them.
    if (!viewOf(browser))
        return; // a page without its view (prepared, or going): nothing to tell
    QString kept = name.left(static_cast<qsizetype>(kMaxFrameNameChars));
    if (!kept.isEmpty() && kept.back().isHighSurrogate())
        kept.chop(1); // not half a character
    const std::int64_t frame = frameHandle(browser, fromQt(kept), isMain);
    raiseLater(browser, [frame](BrowserEvents& events) { events.frameLoaded(frame); });
}

std::int64_t WebEngineLibrary::frameHandle(std::int64_t browser, const std::string& name, bool isMain)
{
    size_t count = 0;
    auto oldest = frames_.end();
    for (auto it = frames_.begin(); it != frames_.end(); ++it) {
        const FrameObject& frame = it->second;
        if (frame.browser != browser)
            continue;
        if (frame.main == isMain && (isMain || frame.name == name))
            return it->first;
        ++count;
        if (!frame.main && oldest == frames_.end())
            oldest = it; // handles only grow: the first is the oldest
    }
    if (count >= kMaxFramesPerBrowser && oldest != frames_.end())
        frames_.erase(oldest);
    const std::int64_t handle = nextHandle_++;
    frames_[handle] = FrameObject{browser, name, isMain};
    return handle;
}

void WebEngineLibrary::forgetBrowser(std::int64_t browser)
{
    browsers_.erase(browser);
    std::erase_if(frames_, [browser](const auto& entry) { return entry.second.browser == browser; });
}

QWebEngineView* WebEngineLibrary::viewOf(std::int64_t browser) const
{
    const auto it = browsers_.find(browser);
    return it == browsers_.end() ? nullptr : it->second.view.data();
}

const WebEngineLibrary::FrameObject* WebEngineLibrary::frameOf(std::int64_t frame) const
{
    const auto it = frames_.find(frame);
    return it == frames_.end() ? nullptr : &it->second;
}

QWebEngineView* WebEngineLibrary::frameView(std::int64_t frame) const
{
    const FrameObject* object = frameOf(frame);
    return object ? viewOf(object->browser) : nullptr;
}

// -- browsers --------------------------------------------------------------------

void WebEngineLibrary::elibGetBrowserObject(int windowHandle, HandleHolder* browser)
{
    for (const auto& [handle, object] : browsers_)
        if (object.windowHandle == windowHandle && object.view && browser)
            browser->setHandle(handle);
}

void WebEngineLibrary::elibGetMainFrame(std::int64_t browser, HandleHolder* frame)
{
    if (viewOf(browser) && frame)
        frame->setHandle(frameHandle(browser, "", true));
}

void WebEngineLibrary::elibGetFrame(std::int64_t browser, const std::string& name, HandleHolder* frame)
{
    if (!viewOf(browser) || !frame)
        return;
    for (const auto& [handle, object] : frames_)
        if (object.browser == browser && object.name == name)
            frame->setHandle(handle);
}

std::int64_t WebEngineLibrary::elibGetFrameCount(std::int64_t browser)
{
    if (!viewOf(browser))
        return 0;
    std::int64_t count = 0;
    for (const auto& [handle, object] : frames_)
        count += object.browser == browser ? 1 : 0;
    return count;
}

std::int64_t WebEngineLibrary::elibCanGoBack(std::int64_t browser)
{
    QWebEngineView* view = viewOf(browser);
    return view && view->history()->canGoBack() ? 1 : 0;
}

void WebEngineLibrary::elibGoBack(std::int64_t browser)
{
    if (QWebEngineView* view = viewOf(browser))
        view->back();
}

std::int64_t WebEngineLibrary::elibCanGoForward(std::int64_t browser)
{
    QWebEngineView* view = viewOf(browser);
    return view && view->history()->canGoForward() ? 1 : 0;
}

void WebEngineLibrary::elibGoForward(std::int64_t browser)
{
    if (QWebEngineView* view = viewOf(browser))
        view->forward();
}

std::int64_t WebEngineLibrary::elibIsLoading(std::int64_t browser)
{
    return viewOf(browser) && browsers_[browser].loading ? 1 : 0;
}

void WebEngineLibrary::elibReload(std::int64_t browser)
{
    if (QWebEngineView* view = viewOf(browser))
        view->page()->triggerAction(QWebEnginePage::Reload);
}

void WebEngineLibrary::elibReloadIgnoreCache(std::int64_t browser)
{
    if (QWebEngineView* view = viewOf(browser))
        view->page()->triggerAction(QWebEnginePage::ReloadAndBypassCache);
}

void WebEngineLibrary::elibStopLoad(std::int64_t browser)
{
    if (QWebEngineView* view = viewOf(browser))
        view->stop();
}

std::int64_t WebEngineLibrary::elibHasDocument(std::int64_t browser)
{
    QWebEngineView* view = viewOf(browser);
    return view && !view->url().isEmpty() ? 1 : 0;
}

void WebEngineLibrary::elibCloseBrowser(std::int64_t browser)
{
    if (QWebEngineView* view = viewOf(browser))
        view->deleteLater();
}

std::int64_t WebEngineLibrary::elibGetWindowHandle(std::int64_t browser)
{
    return viewOf(browser) ? browsers_[browser].windowHandle : 0;
}

double WebEngineLibrary::elibGetZoomLevel(std::int64_t browser)
{
    QWebEngineView* view = viewOf(browser);
    return view ? view->zoomFactor() : 0.0;
}

void WebEngineLibrary::elibSetZoomLevel(std::int64_t browser, double level)
{
    if (QWebEngineView* view = viewOf(browser))
        view->setZoomFactor(level);
}

// -- the engine's command line, settled by the host: none here -------------------

std::int64_t WebEngineLibrary::elibGetCmdString(std::int64_t, OutBuffer, std::int64_t) { return 0; }
std::int64_t WebEngineLibrary::elibHasCmdSwitchs(std::int64_t) { return 0; }
std::int64_t WebEngineLibrary::elibHasCmdSwitch(std::int64_t, const std::string&) { return 0; }
std::int64_t WebEngineLibrary::elibGetCmdSwitchValue(std::int64_t, const std::string&, OutBuffer, std::int64_t)
{
    return 0;
}
void WebEngineLibrary::elibAddCmdAppendSwitch(std::int64_t, const std::string&) {}
void WebEngineLibrary::elibAddCmdAppendSwitchWithValue(std::int64_t, const std::string&, const std::string&) {}

} // namespace pelizo::browser
