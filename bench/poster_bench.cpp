// Hostile posters: the memory and the longest stall of the user-interface
// thread while a grid of 35 hostile posters loads and one of them is opened,
// side by side with the same grid of ordinary posters, and with a bare
// decoder that trusts every header (how posters were read before they were
// bounded). Run build/bench/pelizo-poster-bench [ROUNDS] by hand; it prints
// one table.
#include "app/app_state.h"
#include "app/settings.h"
#include "demo/demo_site.h"
#include "demo/hostile_pictures.h"
#include "ui/library_page.h"
#include "ui/main_window.h"
#include "widgets/picture_box.h"
#include "widgets/platform.h"
#include "widgets/ui_thread.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImageReader>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

using namespace pelizo;

namespace {

qint64 statusMiB(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong() / 1024;
    return -1;
}

void resetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

// Runs the event loop (without the pauses QTest's waits take between
// rounds, which would count as stalls) until `done` or `limitMs`.
void runEventsUntil(const std::function<bool()>& done, int limitMs)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Figures {
    qint64 peakAboveIdleMiB = 0;
    qint64 longestStallMs = 0;
};

// Measures `work` on the user-interface thread: a timer that should fire
// every 5 ms records the longest gap beyond that.
Figures measure(const std::function<void()>& work)
{
    resetPeak();
    const qint64 idle = statusMiB("VmRSS");
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last - 5);
        last = now;
    });
    clock.start();
    ticker.start(5);
    work();
    ticker.stop();
    return {statusMiB("VmHWM") - idle, longest};
}

// The grid of the first page, then a double-click on its first tile, all
// against a demo site serving `posterFault`.
Figures gridAndDetails(demo::Fault posterFault)
{
    demo::DemoOptions options;
    options.posterFault = posterFault;
    demo::DemoSite site(options);
    site.start();
    Settings settings = settingsFrom({});
    settings.filmHost = site.host("dianying");
    settings.seriesHost = site.host("tv");
    settings.searchHost = site.host("so");
    settings.configUrl = "http://" + site.host("app") + "/rz1.txt";
    createGlobalState();
    platformHooks().showMessage = [](const MessageRecord&) {};
    platformHooks().exitApplication = [](int) {};
    Figures figures;
    {
        MainWindow window(settings);
        window.show();
        figures = measure([&window] {
            window.runCreatedHandler();
            runEventsUntil([] { return !appState().listLoading; }, 60000);
            QTest::mouseDClick(window.libraryPage()->tilePicture(1), Qt::LeftButton);
            runEventsUntil([] { return false; }, 1500); // the details and their poster
        });
        stopWorkers();
    }
    releaseGlobalState();
    return figures;
}

// Every hostile poster of a grid read by a decoder that trusts its header
// (a 64 MiB limit on the picture that comes out, a scaled size), one after
// another on this thread.
Figures trustingDecoder()
{
    return measure([] {
        for (uint32_t tile = 0; tile < 35; ++tile) {
            QByteArray bytes = QByteArray::fromStdString(demo::hostilePictureFor(tile));
            QBuffer buffer(&bytes);
            QImageReader reader(&buffer);
            reader.setAllocationLimit(64);
            reader.setScaledSize(QSize(100, 130));
            (void)reader.read();
            QCoreApplication::processEvents();
        }
    });
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    // Rounds alternate between the two grids, so that both meet the same
    // machine; the first round pays for what any first window pays (fonts,
    // styles, plugins) and is left out.
    const int rounds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 6;
    std::vector<Figures> ordinary, hostile;
    for (int round = 0; round < rounds; ++round) {
        const Figures o = gridAndDetails(demo::Fault::None);
        const Figures h = gridAndDetails(demo::Fault::Hostile);
        if (round > 0) {
            ordinary.push_back(o);
            hostile.push_back(h);
        }
    }
    const Figures trusting = trustingDecoder();
    const auto median = [](std::vector<qint64> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const auto row = [&median](const char* name, const std::vector<Figures>& runs) {
        std::vector<qint64> peaks, stalls;
        for (const Figures& f : runs) {
            peaks.push_back(f.peakAboveIdleMiB);
            stalls.push_back(f.longestStallMs);
        }
        std::printf("%-40s %8lld %8lld MiB %8lld %8lld ms\n", name, static_cast<long long>(median(peaks)),
                    static_cast<long long>(*std::max_element(peaks.begin(), peaks.end())),
                    static_cast<long long>(median(stalls)),
                    static_cast<long long>(*std::max_element(stalls.begin(), stalls.end())));
    };
    std::printf("35 posters, then one opened; %d rounds   peak above idle       longest UI stall\n", rounds - 1);
    std::printf("%-40s %8s %8s     %8s %8s\n", "", "median", "worst", "median", "worst");
    row("ordinary posters (baseline)", ordinary);
    row("hostile posters, Pelizo", hostile);
    row("hostile posters, decoder trusting headers", {trusting});
    return 0;
}
