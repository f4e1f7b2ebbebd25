// The player's floor for the memory benchmark: a bare QWebEngineView of the
// player's browser size (1301x718) in a window, with a persistent profile,
// playing one address. After the page has loaded and played for a while it
// prints one line to stderr, then plays on until killed.
//
//   pelizo-bare-player URL PROFILE_FOLDER [PLAY_MS]
#include <QApplication>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: pelizo-bare-player URL PROFILE_FOLDER [PLAY_MS]\n");
        return 2;
    }
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1"); // as Pelizo does for root
    QApplication app(argc, argv);
    const QUrl url(QString::fromLocal8Bit(argv[1]));
    const int playMs = argc > 3 ? std::atoi(argv[3]) : 8000;

    QWebEngineProfile profile(QStringLiteral("bare"));
    profile.setPersistentStoragePath(QString::fromLocal8Bit(argv[2]));
    profile.setCachePath(QString::fromLocal8Bit(argv[2]) + "/Cache");
    profile.settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    QWidget window;
    window.resize(1303, 748);
    auto* view = new QWebEngineView(&window);
    auto* page = new QWebEnginePage(&profile, view);
    view->setPage(page);
    view->setGeometry(0, 25, 1301, 718);
    window.show();
    bool reported = false;
    QObject::connect(view, &QWebEngineView::loadFinished, [&](bool) {
        if (reported)
            return;
        reported = true;
        QTimer::singleShot(playMs, [] {
            std::fprintf(stderr, "bare: playing\n");
            std::fflush(stderr);
        });
    });
    view->load(url);
    const int code = app.exec();
    delete view; // before the profile
    return code;
}
