// The application against a demo site that serves its listings, detail pages
// or posters broken: truncated, garbage, oversized or slow. Every row must end
// with the window alive, answering input, and showing empty tiles or the
// messages it shows for a page it cannot read.
#include "app/app_state.h"
#include "demo/catalogue.h"
#include "demo/loopback_server.h"
#include "gui_fixture.h"
#include "gui_main.h"
#include "net/http_access.h"
#include "ui/main_window.h"
#include "ui/search_page.h"
#include "ui/update_window.h"
#include "widgets/picture_box.h"
#include "widgets/platform.h"
#include "widgets/poster_image.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <memory>

using namespace pelizo;
using pelizo::demo::Fault;
using pelizo::testing::control;
using pelizo::testing::GuiFixture;
using pelizo::testing::systemText;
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
    void cancellingASearchThatWaits();
    void updateWindowWhoseNotesFail();
    void closingWhileTheConfigurationComes();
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
    QCOMPARE(w.libraryPage()->listingItems().size(), size_t(tiles));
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
    // Pictures that declare 12000 x 12000 or 30000 x 30000 pixels, are cut
    // or broken, run 100,000 scans or are icons around a picture of 4090 x
    // 4090: refused, and the grid stands.
    QTest::newRow("hostile") << Fault::Hostile << 0;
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

    // Opening a tile fetches its poster again, as broken as before; the
    // details come as usual.
    testing::doubleClick(w.libraryPage()->tilePicture(1));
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
        testing::doubleClick(w.libraryPage()->tilePicture(1));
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
            const QString why = systemText(control<QPlainTextEdit>(&w, "编辑框_简介"));
            QVERIFY2(why.startsWith(QStringLiteral("详情加载失败：")) || why == QStringLiteral("页面结构无法识别"),
                     qPrintable(why));
            QVERIFY(episodes->columnWidth(0)
                    >= episodes->fontMetrics().horizontalAdvance(QStringLiteral("暂无播放地址")) + 8);
        }
        w.tabs()->setCurrentIndex(0);
    }
    QVERIFY(s.fixture.messages.empty());
}

// A configuration host that answers once, for start-up, and after that
// holds every request until it stops.
struct OnceThenSilentConfig {
    explicit OnceThenSilentConfig(const std::string& realUrl)
        : server([this, realUrl](const HttpRequest&) {
              HttpResponse response;
              if (requests++ == 0)
                  response.body = HttpAccess(realUrl);
              else
                  server.pause(kSilentMs);
              return response;
          })
    {
    }
    static constexpr int kSilentMs = 60000;
    std::atomic<int> requests{0};
    LoopbackServer server;
};

UpdateWindow* shownUpdateWindow()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* update = qobject_cast<UpdateWindow*>(top); update && update->isVisible())
            return update;
    return nullptr;
}

// The window goes while its listing, a details page, a search, a search
// preview's poster and the update window's fetches all wait on servers that
// never answer: stopping the workers joins them all long before those
// servers would let go, and nothing they were doing reaches the windows
// afterwards. Meanwhile the window takes keys, and the update window stands
// with what is known before its notes come.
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
    OnceThenSilentConfig config(fixture.settings.configUrl);
    QVERIFY(config.server.start());
    Settings settings = fixture.settings;
    settings.configUrl = config.server.baseUrl() + "/rz1.txt";
    settings.seriesHost = "tv.localhost:" + std::to_string(silent->port());
    settings.searchHost = "127.0.0.1:" + std::to_string(silent->port());
    const std::string silentPoster = "http://127.0.0.1:" + std::to_string(silent->port()) + "/poster.jpg";

    QElapsedTimer stopping;
    {
        MainWindow window(settings);
        window.show();
        // The search first, while no modal window stands in front.
        window.tabs()->setCurrentIndex(2);
        auto* keyword = window.findChild<QLineEdit*>(QStringLiteral("编辑框_搜索"));
        keyword->setText(QStringLiteral("长安"));
        QTest::keyClick(keyword, Qt::Key_Return);
        QVERIFY(window.searchPage()->searching());
        QTRY_VERIFY_WITH_TIMEOUT(!silent->requests().empty(), 10000);
        QTest::keyClick(keyword, Qt::Key_A);
        QCOMPARE(keyword->text(), QStringLiteral("长安a"));
        showPosterLater(window.findChild<PictureBox*>(QStringLiteral("图片框2")), silentPoster);

        QVERIFY(window.runCreatedHandler());
        window.detailsPage()->load(
            titleRef("http://" + settings.seriesHost + "/tv/1.html", "", "", settings.catalogueHosts()));
        QTRY_VERIFY_WITH_TIMEOUT(config.requests >= 2 && silent->requests().size() >= 4, 10000);
        QVERIFY(appState().listLoading);
        QVERIFY(window.searchPage()->searching());
        QTRY_VERIFY(shownUpdateWindow());
        UpdateWindow* update = shownUpdateWindow();
        QVERIFY(!window.isVisible());
        QCOMPARE(update->findChild<QLabel*>(QStringLiteral("透明标签1"))->text(), QStringLiteral("5.0"));
        QCOMPARE(update->findChild<QLabel*>(QStringLiteral("透明标签3"))->text(), QStringLiteral("正在获取更新内容…"));
        stopping.start();
    }
    stopWorkers();
    // The clients' own limit for a silent server is 30 s.
    QVERIFY2(stopping.elapsed() < 15000, "the workers waited for their servers");
    QCoreApplication::processEvents();
    QVERIFY(fixture.exitCodes.empty());
    delete shownUpdateWindow();
    appState().listLoading = false;
    silent->stop();
    config.server.stop();
}

// A search that waits on a silent host shows that it runs, and 取消 ends
// the wait at once: nothing it brings back later lands, and a new search
// can start.
void FaultTest::cancellingASearchThatWaits()
{
    demo::DemoOptions options;
    options.searchFault = Fault::Silent;
    GuiFixture fixture(options);
    MainWindow window(fixture.settings);
    window.show();
    window.tabs()->setCurrentIndex(2);
    auto* keyword = control<QLineEdit>(&window, "编辑框_搜索");
    auto* search = control<QPushButton>(&window, "按钮_搜索");
    auto* cancel = control<QPushButton>(&window, "取消搜索");
    auto* status = control<QLabel>(&window, "搜索状态");
    QVERIFY(!cancel->isVisible() && !status->isVisible());
    keyword->setText(QStringLiteral("长安"));
    QTest::mouseClick(search, Qt::LeftButton);
    QVERIFY(window.searchPage()->searching());
    QVERIFY(!search->isEnabled());
    QVERIFY(cancel->isVisible());
    QCOMPARE(status->text(), QStringLiteral("正在搜索…"));
    QTest::mouseClick(search, Qt::LeftButton); // greyed: no second search
    QTRY_COMPARE_WITH_TIMEOUT(fixture.site->server().requests().size(), size_t(1), 10000);

    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(!window.searchPage()->searching());
    QVERIFY(search->isEnabled());
    QVERIFY(!cancel->isVisible() && !status->isVisible());
    GuiFixture::settle(); // the cancelled worker ends without waiting for the host
    QVERIFY(fixture.messages.empty());
    QCOMPARE(control<QTreeWidget>(&window, "超级列表框_搜索")->topLevelItemCount(), 0);
}

// The update window's fetches fail: it says so, and still offers 下载新版.
void FaultTest::updateWindowWhoseNotesFail()
{
    demo::DemoOptions options;
    options.latestVersion = "5.0";
    GuiFixture fixture(options);
    OnceThenSilentConfig config(fixture.settings.configUrl);
    QVERIFY(config.server.start());
    Settings settings = fixture.settings;
    settings.configUrl = config.server.baseUrl() + "/rz1.txt";
    MainWindow window(settings);
    window.show();
    QVERIFY(window.runCreatedHandler());
    QTRY_VERIFY_WITH_TIMEOUT(config.requests >= 2, 10000);
    QTRY_VERIFY(shownUpdateWindow());
    config.server.stop(); // the held fetch ends without an answer, and so does the next
    QLabel* notes = shownUpdateWindow()->findChild<QLabel*>(QStringLiteral("透明标签3"));
    QTRY_COMPARE_WITH_TIMEOUT(notes->text(), QStringLiteral("更新内容获取失败，仍可下载新版。"), 20000);
    QTest::mouseClick(shownUpdateWindow()->findChild<QPushButton*>(QStringLiteral("按钮1")), Qt::LeftButton);
    QCOMPARE(fixture.openedUrls.size(), size_t(1));
    QCOMPARE(fixture.exitCodes, std::vector<int>{0});
    delete shownUpdateWindow();
}

// Closing the window while the configuration has not come ends start-up at
// once: no message, the program told to end, the fetch stopped.
void FaultTest::closingWhileTheConfigurationComes()
{
    GuiFixture fixture;
    platformHooks().exitApplication = [&fixture](int code) {
        fixture.exitCodes.push_back(code);
        QCoreApplication::exit(code);
    };
    LoopbackServer silent([&silent](const HttpRequest&) {
        silent.pause(60000);
        return HttpResponse{};
    });
    QVERIFY(silent.start());
    Settings settings = fixture.settings;
    settings.configUrl = silent.baseUrl() + "/rz1.txt";
    MainWindow window(settings);
    window.show();
    QLineEdit* quickSearch = window.findChild<QLineEdit*>(QStringLiteral("编辑框2"));
    bool keysIgnored = false;
    QTimer closer;
    QElapsedTimer waited;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (silent.requests().empty())
            return;
        closer.stop();
        // The window repaints and answers, but starts nothing while it waits.
        QTest::keyClick(quickSearch, Qt::Key_A);
        keysIgnored = !quickSearch->isEnabled() && window.findChild<QWidget*>(QStringLiteral("关闭"))->isEnabled();
        waited.start();
        window.close();
    });
    closer.start(20);
    QVERIFY(!window.runCreatedHandler());
    QVERIFY2(waited.isValid() && waited.elapsed() < 15000, "the fetch was not stopped");
    QVERIFY(keysIgnored);
    QVERIFY(fixture.messages.empty());
    QCOMPARE(fixture.exitCodes, std::vector<int>{0});
    silent.stop();
    // The application's own loop clears the quit that the close asked for,
    // so that later event loops of this process run again.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

PELIZO_GUI_TEST_MAIN(FaultTest)

#include "fault_test.moc"
