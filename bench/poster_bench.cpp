// Hostile posters: the memory and the longest stall of the user-interface
// thread while a grid of 35 hostile posters loads and one of them is opened,
// side by side with the same grid of ordinary posters; then each kind of
// hostile picture (the scan bomb and the icon around a huge PNG among them)
// read alone, by Pelizo's decoder and by a bare one that trusts every header
// (how posters were read before they were bounded): its time and memory.
// Run build/bench/pelizo-poster-bench [ROUNDS] by hand; it prints two tables.
#include "app/app_state.h"
#include "app/settings.h"
#include "demo/demo_site.h"
#include "demo/hostile_pictures.h"
#include "ui/library_page.h"
#include "ui/main_window.h"
#include "widgets/picture_box.h"
#include "widgets/platform.h"
#include "widgets/poster_image.h"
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
#include <functional>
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

// One picture read by `decode` on this thread: its time and the peak of
// memory above where it started.
struct Decoding {
    qint64 ms = 0;
    qint64 peakAboveIdleMiB = 0;
};

Decoding decodeOnce(const QByteArray& bytes, const std::function<void(const QByteArray&)>& decode)
{
    resetPeak();
    const qint64 idle = statusMiB("VmRSS");
    QElapsedTimer clock;
    clock.start();
    decode(bytes);
    return {clock.elapsed(), statusMiB("VmHWM") - idle};
}

// A decoder that trusts every header: any format the plugins know, guessed
// from the bytes, a 64 MiB limit on the picture that comes out, a scaled
// size.
void trustingDecode(const QByteArray& bytes)
{
    QByteArray data(bytes);
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(64);
    reader.setScaledSize(QSize(100, 130));
    (void)reader.read();
}

// Each hostile picture read by Pelizo's decoder and by the trusting one. The
// scan bomb's 100,000 scans would hold the trusting decoder for a minute or
// more: it reads a bomb of 2,000 scans, a fiftieth of the time.
void perPicture()
{
    struct Row {
        const char* name;
        demo::HostilePicture kind;
    };
    const Row rows[] = {
        {"progressive jpeg declaring 12000 x 12000", demo::HostilePicture::ProgressiveJpeg},
        {"png declaring 30000 x 30000", demo::HostilePicture::HugePng},
        {"jpeg cut in its scans", demo::HostilePicture::TruncatedJpeg},
        {"png with broken data", demo::HostilePicture::CorruptPng},
        {"scan bomb (trusting: 2,000 scans)", demo::HostilePicture::ScanBomb},
        {"icon around a 4090 x 4090 png", demo::HostilePicture::IconAroundHugePng},
    };
    std::printf("\none hostile picture                          Pelizo            trusting headers\n");
    std::printf("%-42s %6s %8s   %6s %8s\n", "", "ms", "peak MiB", "ms", "peak MiB");
    for (const Row& row : rows) {
        const QByteArray bytes = QByteArray::fromStdString(demo::hostilePicture(row.kind));
        const Decoding bounded = decodeOnce(bytes,
                                            [](const QByteArray& b) { (void)decodeScaledImage(b, QSize(100, 130)); });
        const QByteArray trustingBytes = row.kind == demo::HostilePicture::ScanBomb
                                           ? QByteArray::fromStdString(demo::jpegWithScans(4096, 2048, 2000))
                                           : bytes;
        const Decoding trusting = decodeOnce(trustingBytes, trustingDecode);
        std::printf("%-42s %6lld %8lld   %6lld %8lld\n", row.name, static_cast<long long>(bounded.ms),
                    static_cast<long long>(bounded.peakAboveIdleMiB), static_cast<long long>(trusting.ms),
                    static_cast<long long>(trusting.peakAboveIdleMiB));
    }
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
    perPicture();
    return 0;
}
