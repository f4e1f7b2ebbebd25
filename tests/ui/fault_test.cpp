// The application against a demo site that serves its listings, detail pages
// or posters broken: truncated, garbage, oversized or slow. Every row must end
// with the window alive, answering input, and showing empty tiles or the
// messages it shows for a page it cannot read.
#include "app/app_state.h"
#include "demo/catalogue.h"
#include "demo/loopback_server.h"
#include "gui_fixture.h"
#include "net/http_access.h"
#include "ui/main_window.h"
#include "ui/picture_box.h"
#include "ui/search_page.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <atomic>
#include <memory>

using namespace pelizo;
using pelizo::demo::Fault;
using pelizo::testing::control;
using pelizo::testing::GuiFixture;
using pelizo::testing::visibleTiles;

Q_DECLARE_METATYPE(pelizo::demo::Fault)

namespace {

QString labelText(QWidget* window, const char* name) { return control<QLabel>(window, name)->text(); }

int tilesWithPicture(const MainWindow& w)
{
    int n = 0;
    for (int k = 1; k <= 35; ++k)
        n += w.libraryPage()->tilePicture(k) && w.libraryPage()->tilePicture(k)->isVisible()
                  && w.libraryPage()->tilePicture(k)->hasPicture()
               ? 1
               : 0;
    return n;
}

const QString kBusy = QStringLiteral("请稍待片刻，列表还没加载完呢~ ");

demo::DemoOptions withFault(Fault listing, Fault detail, Fault poster)
{
    demo::DemoOptions options;
    options.listingFault = listing;
    options.detailFault = detail;
    options.posterFault = poster;
    // Slow, yet well inside the clients' time-outs: every piece of an answer
    // comes some 40 ms after the one before.
    options.faultShape.slowMs = 320;
    return options;
}

// A started window whose first listing has loaded. While a slow listing is
// still loading, a tab change must come back with the busy message: the
// window keeps answering input while the loader waits on the network.
struct FaultyWindow {
    explicit FaultyWindow(demo::DemoOptions options, bool checkBusyWhileLoading = false) : fixture(std::move(options))
    {
        window.show();
        started = window.runCreatedHandler();
        if (checkBusyWhileLoading && appState().listLoading) {
            window.tabs()->setCurrentIndex(2);
            answeredWhileLoading = window.tabs()->currentIndex() == 0 && fixture.lastMessage() == kBusy;
        }
        GuiFixture::settle();
    }
    GuiFixture fixture;
    MainWindow window{fixture.settings};
    bool started = false;
    bool answeredWhileLoading = false;
};

} // namespace

class FaultTest : public QObject {
    Q_OBJECT
private slots:
    void brokenListing_data();
    void brokenListing();
    void brokenPosters_data();
    void brokenPosters();
    void brokenDetails_data();
    void brokenDetails();
    void closingStopsWorkInFlight();
};

void FaultTest::brokenListing_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("tiles");
    QTest::addColumn<QString>("pageLabel");
    QTest::newRow("truncated") << Fault::Truncated << 0 << "1/0";
    QTest::newRow("garbage") << Fault::Garbage << 0 << "1/0";
    // The client keeps the part it read before the size limit: the page.
    QTest::newRow("huge") << Fault::Huge << 35 << "1/3";
    QTest::newRow("slow") << Fault::Slow << 35 << "1/3";
}

void FaultTest::brokenListing()
{
    QFETCH(Fault, fault);
    QFETCH(int, tiles);
    QFETCH(QString, pageLabel);
    FaultyWindow s(withFault(fault, Fault::None, Fault::None), fault == Fault::Slow);
    MainWindow& w = s.window;
    QVERIFY(s.started);
    QVERIFY(w.isVisible());
    QCOMPARE(labelText(&w, "透明标签_页数"), pageLabel);
    QCOMPARE(visibleTiles(w), tiles);
    QCOMPARE(appState().listingItems.size(), size_t(tiles));
    QCOMPARE(control<QPushButton>(&w, "下一页")->isEnabled(), tiles > 0);
    if (fault == Fault::Slow)
        QVERIFY(s.answeredWhileLoading);
    else
        QVERIFY(s.fixture.messages.empty());

    // Still usable: the film listing loads over the same broken server.
    QTest::mouseClick(control<QPushButton>(&w, "电影"), Qt::LeftButton);
    GuiFixture::settle();
    QCOMPARE(visibleTiles(w), tiles);
    QVERIFY(!appState().listLoading);
}

void FaultTest::brokenPosters_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("pictures");
    QTest::newRow("truncated") << Fault::Truncated << 0;
    QTest::newRow("garbage") << Fault::Garbage << 0;
    QTest::newRow("huge") << Fault::Huge << 0; // a picture declaring 40000 x 40000 pixels
    QTest::newRow("slow") << Fault::Slow << 35;
}

void FaultTest::brokenPosters()
{
    QFETCH(Fault, fault);
    QFETCH(int, pictures);
    FaultyWindow s(withFault(Fault::None, Fault::None, fault));
    MainWindow& w = s.window;
    QVERIFY(s.started);
    // Every tile keeps its title; only the picture is missing.
    QCOMPARE(visibleTiles(w), 35);
    QCOMPARE(tilesWithPicture(w), pictures);
    QCOMPARE(w.libraryPage()->tileLabel(36)->text(), toQt(demo::series()[0].name));
    QVERIFY(s.fixture.messages.empty());

    // Opening a tile downloads nothing more; the details come as usual.
    QTest::mouseDClick(w.libraryPage()->tilePicture(1), Qt::LeftButton);
    GuiFixture::settle();
    QCOMPARE(w.tabs()->currentIndex(), 1);
    QCOMPARE(control<PictureBox>(&w, "图片框_详情")->hasPicture(), pictures > 0);
    QCOMPARE(control<QTreeWidget>(&w, "超级列表框_剧集")->topLevelItemCount(), demo::series()[0].episodes);
}

void FaultTest::brokenDetails_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("readable");
    QTest::newRow("truncated") << Fault::Truncated << false;
    QTest::newRow("garbage") << Fault::Garbage << false;
    QTest::newRow("huge") << Fault::Huge << true; // the page comes first, the filler after it
    QTest::newRow("slow") << Fault::Slow << true;
}

void FaultTest::brokenDetails()
{
    QFETCH(Fault, fault);
    QFETCH(bool, readable);
    FaultyWindow s(withFault(Fault::None, fault, Fault::None));
    MainWindow& w = s.window;
    QVERIFY(s.started);
    auto* sources = control<QComboBox>(&w, "组合框_来源");
    auto* episodes = control<QTreeWidget>(&w, "超级列表框_剧集");

    // A film and a series, each opened from its tile.
    for (const bool films : {true, false}) {
        QTest::mouseClick(control<QPushButton>(&w, films ? "电影" : "电视剧"), Qt::LeftButton);
        GuiFixture::settle();
        const demo::Title& title = films ? demo::films()[0] : demo::series()[0];
        QTest::mouseDClick(w.libraryPage()->tilePicture(1), Qt::LeftButton);
        GuiFixture::settle();
        QCOMPARE(w.tabs()->currentIndex(), 1);
        QCOMPARE(labelText(&w, "透明标签_详情剧名"), toQt(title.name));
        if (readable) {
            QCOMPARE(sources->count(), static_cast<int>(title.platforms.size()));
            QCOMPARE(episodes->topLevelItemCount(), films ? 1 : title.episodes);
        } else {
            // An unreadable page: the labels alone and "no play address".
            QVERIFY(labelText(&w, "透明标签_评分").startsWith(QStringLiteral("评分：")));
            QCOMPARE(sources->count(), 0);
            QCOMPARE(episodes->topLevelItemCount(), 1);
            QCOMPARE(episodes->topLevelItem(0)->text(0), QStringLiteral("暂无播放地址"));
        }
        w.tabs()->setCurrentIndex(0);
    }
    QVERIFY(s.fixture.messages.empty());
}

// The window goes while its listing, a details page, a search and the
// version check all wait on servers that never answer: stopping the workers joins them
// all long before those servers would let go, and nothing they were doing
// reaches the windows afterwards.
void FaultTest::closingStopsWorkInFlight()
{
    constexpr int kSilentMs = 60000;
    std::unique_ptr<LoopbackServer> silent;
    silent = std::make_unique<LoopbackServer>([&silent](const HttpRequest&) {
        silent->pause(kSilentMs);
        return HttpResponse{};
    });
    QVERIFY(silent->start());
    demo::DemoOptions options;
    options.latestVersion = "5.0"; // the version check goes on to fetch the notes
    GuiFixture fixture(options);
    // The configuration answers once, for start-up; after that, never.
    const std::string configUrl = fixture.settings.configUrl;
    std::atomic<int> configRequests{0};
    LoopbackServer config([&](const HttpRequest&) {
        HttpResponse response;
        if (configRequests++ == 0)
            response.body = HttpAccess(configUrl);
        else
            config.pause(kSilentMs);
        return response;
    });
    QVERIFY(config.start());
    Settings settings = fixture.settings;
    settings.configUrl = config.baseUrl() + "/rz1.txt";
    settings.seriesHost = "tv.localhost:" + std::to_string(silent->port());
    settings.searchHost = "127.0.0.1:" + std::to_string(silent->port());

    QElapsedTimer stopping;
    {
        MainWindow window(settings);
        window.show();
        QVERIFY(window.runCreatedHandler());
        appState().currentDetailUrl = "http://" + settings.seriesHost + "/tv/1.html";
        window.detailsPage()->load();
        window.tabs()->setCurrentIndex(2);
        auto* keyword = window.findChild<QLineEdit*>(QStringLiteral("编辑框_搜索"));
        keyword->setText(QStringLiteral("长安"));
        QTest::keyClick(keyword, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(configRequests >= 2 && silent->requests().size() >= 3, 10000);
        QVERIFY(appState().listLoading);
        QVERIFY(window.searchPage()->searching());
        // The window takes keys while the search waits.
        QTest::keyClick(keyword, Qt::Key_A);
        QCOMPARE(keyword->text(), QStringLiteral("长安a"));
        stopping.start();
    }
    stopWorkers();
    // The clients' own limit for a silent server is 30 s.
    QVERIFY2(stopping.elapsed() < 15000, "the workers waited for their servers");
    QCoreApplication::processEvents();
    QVERIFY(fixture.exitCodes.empty());
    appState().listLoading = false;
    silent->stop();
    config.stop();
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    FaultTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "fault_test.moc"
