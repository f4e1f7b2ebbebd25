// The player's floor for the benchmarks: a bare QWebEngineView of the
// player's browser size (1301x718) in a window, with a persistent profile,
// playing one address. It prints "bare: first frame" to stderr when a video
// of the page (in any frame) puts its first picture on screen, and "bare:
// playing" once the page has loaded and played for a while; then it plays on
// until killed.
//
//   pelizo-bare-player URL PROFILE_FOLDER [PLAY_MS]
//   pelizo-bare-player --sequence FILE PROFILE_FOLDER [PLAY_MS]
//
// With --sequence, it does what the program's player does over a run of
// episodes, so that the two can be measured at the same points: each line of
// FILE is "load URL" (the same view goes to URL) or "reopen URL" (the view is
// closed, and a second later a new one opens on URL). Each address, once
// loaded and played for PLAY_MS, prints "bare: playing N"; the next line
// follows 2.5 s later, and "bare: done" ends the run.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// With PELIZO_TIMINGS=1, the steps of the start, in milliseconds since main().
QElapsedTimer sinceMain;
void step(const char* what)
{
    if (qEnvironmentVariable("PELIZO_TIMINGS") == QLatin1String("1"))
        std::fprintf(stderr, "bare: %s after %lld ms\n", what, static_cast<long long>(sinceMain.elapsed()));
}

// Every frame: each video's first picture on screen, told on the console.
const char* const kFirstFrameScript = R"JS(
(function () {
  function watch(v) {
    if (!v || v.tagName !== 'VIDEO' || v.__bareWatched) return;
    v.__bareWatched = true;
    var told = false;
    function tell() { if (!told) { told = true; console.log('bare-first-frame'); } }
    if (v.requestVideoFrameCallback) v.requestVideoFrameCallback(tell);
    else v.addEventListener('timeupdate', function () { if (v.currentTime > 0) tell(); });
  }
  var present = document.getElementsByTagName('video');
  for (var n = 0; n < present.length; ++n) watch(present[n]);
  ['loadstart', 'play'].forEach(function (type) {
    document.addEventListener(type, function (e) { watch(e.target); }, true);
  });
})();
)JS";

class BarePage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&) override
    {
        if (message == QLatin1String("bare-first-frame") && !told_) {
            told_ = true;
            step("first video frame shown");
            std::fprintf(stderr, "bare: first frame\n");
            std::fflush(stderr);
        }
    }

private:
    bool told_ = false;
};

constexpr int kBetweenStepsMs = 2500;
constexpr int kReopenAfterMs = 1000;

class Sequence : public QObject {
public:
    Sequence(QWebEngineProfile* profile, QWidget* window, std::vector<std::pair<bool, QUrl>> steps, int playMs)
        : profile_(profile), window_(window), steps_(std::move(steps)), playMs_(playMs)
    {
    }
    ~Sequence() override { delete view_.data(); } // before the profile

    void next()
    {
        if (at_ >= steps_.size()) {
            std::fprintf(stderr, "bare: done\n");
            std::fflush(stderr);
            return;
        }
        const auto& [reopen, url] = steps_[at_];
        if (reopen && view_) {
            delete view_.data();
            QTimer::singleShot(kReopenAfterMs, this, [this, url = url] { open(url); });
        } else if (!view_) {
            open(url);
        } else {
            awaiting_ = true;
            view_->load(url);
        }
    }

private:
    void open(const QUrl& url)
    {
        view_ = new QWebEngineView(window_);
        view_->setPage(new BarePage(profile_, view_));
        view_->setGeometry(0, 25, 1301, 718);
        QObject::connect(view_, &QWebEngineView::loadFinished, this, [this](bool) { loaded(); });
        view_->show();
        awaiting_ = true;
        view_->load(url);
    }

    void loaded()
    {
        if (!awaiting_)
            return;
        awaiting_ = false;
        QTimer::singleShot(playMs_, this, [this] {
            std::fprintf(stderr, "bare: playing %zu\n", at_);
            std::fflush(stderr);
            ++at_;
            QTimer::singleShot(kBetweenStepsMs, this, [this] { next(); });
        });
    }

    QWebEngineProfile* profile_;
    QWidget* window_;
    std::vector<std::pair<bool, QUrl>> steps_;
    int playMs_;
    size_t at_ = 0;
    bool awaiting_ = false;
    QPointer<QWebEngineView> view_;
};

std::vector<std::pair<bool, QUrl>> readSequence(const QString& path)
{
    std::vector<std::pair<bool, QUrl>> steps;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return steps;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const auto space = line.indexOf(QLatin1Char(' '));
        if (space > 0)
            steps.emplace_back(line.left(space) == QLatin1String("reopen"), QUrl(line.mid(space + 1)));
    }
    return steps;
}

} // namespace

int main(int argc, char** argv)
{
    sinceMain.start();
    const bool sequence = argc > 1 && std::string_view(argv[1]) == "--sequence";
    const int first = sequence ? 2 : 1; // the URL, or the sequence's file
    if (argc < first + 2) {
        std::fprintf(stderr, "usage: pelizo-bare-player [--sequence FILE | URL] PROFILE_FOLDER [PLAY_MS]\n");
        return 2;
    }
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1"); // as Pelizo does for root
    QApplication app(argc, argv);
    step("application made");
    const QString target = QString::fromLocal8Bit(argv[first]);
    const QString folder = QString::fromLocal8Bit(argv[first + 1]);
    const int playMs = argc > first + 2 ? std::atoi(argv[first + 2]) : 8000;

    QWebEngineProfile profile(QStringLiteral("bare"));
    profile.setPersistentStoragePath(folder);
    profile.setCachePath(folder + "/Cache");
    step("engine started, profile open");
    profile.settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    QWebEngineScript script;
    script.setSourceCode(QString::fromUtf8(kFirstFrameScript));
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    profile.scripts()->insert(script);
    QWidget window;
    window.resize(1303, 748);
    if (sequence) {
        Sequence run(&profile, &window, readSequence(target), playMs);
        window.show();
        run.next();
        return app.exec();
    }
    const QUrl url(target);
    auto* view = new QWebEngineView(&window);
    auto* page = new BarePage(&profile, view);
    view->setPage(page);
    view->setGeometry(0, 25, 1301, 718);
    window.show();
    bool reported = false;
    QObject::connect(view, &QWebEngineView::loadFinished, [&](bool) {
        if (reported)
            return;
        step("parse page loaded");
        reported = true;
        QTimer::singleShot(playMs, [] {
            std::fprintf(stderr, "bare: playing\n");
            std::fflush(stderr);
        });
    });
    view->load(url);
    step("browser made");
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (page->renderProcessPid() == 0)
            return;
        step("renderer process started");
        watch.stop();
    });
    watch.start(5);
    const int code = app.exec();
    delete view; // before the profile
    return code;
}
