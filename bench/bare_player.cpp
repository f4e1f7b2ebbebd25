// The player's floor for the benchmarks: a bare QWebEngineView of the
// player's browser size (1301x718) in a window, with a persistent profile,
// playing one address. It prints "bare: first frame" to stderr when a video
// of the page (in any frame) puts its first picture on screen, and "bare:
// playing" once the page has loaded and played for a while; then it plays on
// until killed.
//
//   pelizo-bare-player URL PROFILE_FOLDER [PLAY_MS]
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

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

} // namespace

int main(int argc, char** argv)
{
    sinceMain.start();
    if (argc < 3) {
        std::fprintf(stderr, "usage: pelizo-bare-player URL PROFILE_FOLDER [PLAY_MS]\n");
        return 2;
    }
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1"); // as Pelizo does for root
    QApplication app(argc, argv);
    step("application made");
    const QUrl url(QString::fromLocal8Bit(argv[1]));
    const int playMs = argc > 3 ? std::atoi(argv[3]) : 8000;

    QWebEngineProfile profile(QStringLiteral("bare"));
    profile.setPersistentStoragePath(QString::fromLocal8Bit(argv[2]));
    profile.setCachePath(QString::fromLocal8Bit(argv[2]) + "/Cache");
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
