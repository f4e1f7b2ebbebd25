// The poster pool: however many posters are asked for, and however fast,
// only its threads fetch and decode them; a request superseded for its place
// is dropped before it starts, and closing waits for no poster.
#include "widgets/poster_pool.h"
#include "app/poster_file.h"
#include "demo/hostile_pictures.h"
#include "demo/loopback_server.h"
#include "gui_main.h"
#include "widgets/controls.h"
#include "started_window.h"
#include "widgets/picture_box.h"
#include "widgets/poster_image.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTreeWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace pelizo;
using namespace pelizo::testing;

namespace {

// The threads of this process, those of the in-process servers left out.
int ownThreads()
{
    int n = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() != kServerThreadName)
            ++n;
    }
    return n;
}

size_t posterRequests(const LoopbackServer& server)
{
    const std::vector<HttpRequest> requests = server.requests();
    return static_cast<size_t>(std::count_if(requests.begin(), requests.end(),
                                             [](const HttpRequest& r) { return r.path.rfind("/poster/", 0) == 0; }));
}

} // namespace

class PosterPoolTest : public QObject {
    Q_OBJECT
private slots:
    void quickSelectionsShareThePool();
    void closingWaitsForNoPoster();
};

// Twenty selections in the search list as fast as keys repeat, while the
// pool's threads are busy: no thread is added beyond the pool's, the
// selections superseded while they waited never reach the server, and the
// last one shows.
void PosterPoolTest::quickSelectionsShareThePool()
{
    GuiFixture fixture;
    MainWindow window(fixture.settings);
    window.show();
    window.searchPage()->runSearch(QStringLiteral("长安"));
    QVERIFY(searchEnds(window));
    GuiFixture::settle();
    auto* list = control<QTreeWidget>(&window, "超级列表框_搜索");
    auto* preview = control<PictureBox>(&window, "图片框2");
    QVERIFY(list->topLevelItemCount() >= 2);
    const int before = ownThreads();
    const size_t postersBefore = posterRequests(fixture.site->server());

    // Every thread of the pool on a job of its own until released.
    std::atomic<int> busy{0};
    std::atomic<bool> release{false};
    for (size_t i = 0; i < kPosterThreads; ++i)
        runPosterJob(PosterRequest(), [&busy, &release] {
            ++busy;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
    QTRY_COMPARE(busy.load(), static_cast<int>(kPosterThreads));
    int peak = ownThreads();
    for (int i = 0; i < 20; ++i) {
        list->setCurrentItem(list->topLevelItem(i % list->topLevelItemCount()));
        QCoreApplication::processEvents();
        peak = std::max(peak, ownThreads());
    }
    const QString last = rowValue(list->currentItem(), RowValue::PosterAddress);
    release = true;
    GuiFixture::settle();
    QVERIFY2(peak - before <= static_cast<int>(kPosterThreads),
             qPrintable(QStringLiteral("%1 threads more").arg(peak - before)));
    const std::vector<HttpRequest> requests = fixture.site->server().requests();
    QCOMPARE(posterRequests(fixture.site->server()) - postersBefore, size_t(1));
    QVERIFY(last.endsWith(QString::fromStdString(requests.back().path)));
    QVERIFY(preview->hasPicture());
}

// Sixty boxes ask for the heaviest poster a poster may be; the workers are
// stopped (as the program ends) while the first are decoding: what waits is
// dropped, and what runs ends within its bounds.
void PosterPoolTest::closingWaitsForNoPoster()
{
    const std::string heaviest = demo::jpegWithScans(4096, 2048, kMaxJpegScans);
    LoopbackServer server([&heaviest](const HttpRequest&) {
        HttpResponse answer;
        answer.headers = {{"Content-Type", "image/jpeg"}};
        answer.body = heaviest;
        return answer;
    });
    QVERIFY(server.start());
    std::vector<std::unique_ptr<PictureBox>> boxes;
    for (int i = 0; i < 60; ++i) {
        boxes.push_back(std::make_unique<PictureBox>());
        boxes.back()->resize(150, 210);
        showPosterLater(boxes.back().get(), server.baseUrl() + "/poster/" + std::to_string(i) + ".jpg");
    }
    QTRY_VERIFY(!server.requests().empty());

    QElapsedTimer closing;
    closing.start();
    stopWorkers();
    QVERIFY2(closing.elapsed() < 1000, qPrintable(QStringLiteral("closing took %1 ms").arg(closing.elapsed())));
    QCoreApplication::processEvents();
    const auto shown = std::count_if(boxes.begin(), boxes.end(), [](const auto& box) { return box->hasPicture(); });
    QVERIFY2(shown < 60 && server.requests().size() < 60,
             qPrintable(QStringLiteral("%1 shown, %2 fetched").arg(shown).arg(server.requests().size())));
    server.stop();
}

PELIZO_GUI_TEST_MAIN(PosterPoolTest)

#include "poster_pool_test.moc"
