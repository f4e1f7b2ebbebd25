// PlayerWindow and EpisodePanelWindow with the real Qt WebEngine, offscreen,
// against the demo site and its parse services on loopback.
#include "app/timings.h"
#include "browser/binding/binding.h"
#include "browser/binding/installed_library.h"
#include "browser/binding/wrappers.h"
#include "demo/catalogue.h"
#include "demo/loopback_server.h"
#include "player/engine_module.h"
#include "player/episode_panel.h"
#include "player/player_events.h"
#include "player/player_window.h"
#include "player_fixture.h"
#include "ui/main_window.h"
#include "widgets/picture_box.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QQuickWindow>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTreeWidget>
#include <QWebEngineView>
#include <QWindow>
#include <memory>
#include <optional>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace pelizo;
using namespace pelizo::testing;

class PlayerTest : public QObject {
    Q_OBJECT
private slots:
    void playsTheEpisodeThroughLineOne();
    void lineTwoOpensAPopUpInTheSameBrowserAndStaysChosen();
    void endsOfTheList();
    void oneRowListHidesTheSteppingButtons();
    void enterPlaysTheRow();
    void aDoubleClickOpensThePlayerOnItsRelease();
    void toolRowFitsTheWindow();
    void fallbackHappensOncePerRun();
    void episodePanel();
    void fullScreenAndBack();
    void aFailingLineSaysSo();
    void aSilentLineWaitsItsLimit();
    void framesAPageReportsAreBounded();
};

void PlayerTest::playsTheEpisodeThroughLineOne()
{
    OpenTitle open(true, 2); // a series with 14 episodes
    PlayerWindow* player = open.play(0);
    QVERIFY(player);
    QVERIFY(!open.window.isVisible());
    QCOMPARE(player->windowTitle(), open.title->text() + QStringLiteral(" - 第1集"));
    QCOMPARE(player->geometry().size(), QSize(1303, 748));
    auto* lines = player->findChild<QComboBox*>(QStringLiteral("组合框_线路"));
    QCOMPARE(lines->count(), 3);
    QCOMPARE(lines->itemText(2), QStringLiteral("线路3"));
    QCOMPARE(lines->currentIndex(), 0);
    for (const char* name : {"透明标签1", "组合框_线路", "刷新", "上一集", "下一集", "打开列表"})
        QVERIFY2(player->findChild<QWidget*>(QString::fromUtf8(name))->isVisible(), name);
    QCOMPARE(player->findChild<QPushButton*>(QStringLiteral("刷新"))->text(), QStringLiteral("更换线路"));

    // Entry 0 directly followed by the episode address.
    QWebEngineView* view = viewOf(player);
    QVERIFY(view);
    QCOMPARE(view->geometry(), QRect(0, 25, 1301, 718));
    const QString expected = QString::fromStdString(appState().InterfaceList[0]) + open.episode(0);
    QCOMPARE(QString::fromStdString(player->playAddress()), expected);
    QTRY_COMPARE_WITH_TIMEOUT(open.requestsFor("/jiexi/1.html", open.episode(0)), 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(view->url().toString(), expected, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("演示解析线路 1"), 20000);
    QVERIFY(videoPlays(view));
    // Offscreen, OpenGL (if any) is drawn by the processor: the page is drawn
    // in software, and the video plays all the same.
    QCOMPARE(QQuickWindow::sceneGraphBackend(), QStringLiteral("software"));
    // The profile went below the data folder, made for this user alone.
    QVERIFY(QFileInfo(QString::fromStdString(open.fixture.settings.dataFolder) + QStringLiteral("/User Data")).isDir());
    // The engine started with the switches the handler added, in Chinese.
    QCOMPARE(evaluate(view, "navigator.language").toString(), QStringLiteral("zh-CN"));
    QCOMPARE(evaluate(view, "'ontouchstart' in window").toBool(), true);
    auto* progress = player->findChild<QProgressBar*>(QStringLiteral("加载进度"));
    QTRY_VERIFY(progress->isHidden());
    QCOMPARE(player->findChild<QLabel*>(QStringLiteral("透明标签1"))->text(), kHint);

    closePlayer(player);
    QVERIFY(open.window.isVisible());
}

void PlayerTest::lineTwoOpensAPopUpInTheSameBrowserAndStaysChosen()
{
    OpenTitle open(true, 2);
    PlayerWindow* player = open.play(0);
    QVERIFY(player);
    const int viewsBefore = allViews();
    const int windowsBefore = static_cast<int>(QApplication::topLevelWidgets().size());
    player->findChild<QComboBox*>(QStringLiteral("组合框_线路"))->setCurrentIndex(1);
    QTest::mouseClick(player->findChild<QPushButton*>(QStringLiteral("刷新")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(open.requestsFor("/jiexi/2.html", open.episode(0)), 1, 20000);

    // The fragmented file comes in byte ranges through MediaSource and plays.
    QWebEngineView* view = viewOf(player);
    QVERIFY(videoPlays(view));
    QVERIFY(evaluate(view, "document.querySelector('video').src").toString().startsWith("blob:"));
    const auto ranges = [&] {
        int n = 0;
        for (const auto& r : open.fixture.site->server().requests())
            n += r.path == "/media/demo-fragmented.mp4" && !r.header("Range").empty() ? 1 : 0;
        return n;
    };
    QTRY_VERIFY_WITH_TIMEOUT(ranges() >= 4, 20000); // about 430 KB, asked for in 128 KB pieces

    // Once the preview has played, the page's pop-up replaces the content of
    // the player's own browser.
    QTRY_COMPARE_WITH_TIMEOUT(view->url().toString(), open.episode(0), 40000);
    QCOMPARE(QString::fromStdString(lastPopupAddress()), open.episode(0));
    QCOMPARE(allViews(), viewsBefore);
    QCOMPARE(static_cast<int>(QApplication::topLevelWidgets().size()), windowsBefore);

    // The next episode keeps line 2.
    QTest::mouseClick(player->findChild<QPushButton*>(QStringLiteral("下一集")), Qt::LeftButton);
    QCOMPARE(open.episodes->indexOfTopLevelItem(open.episodes->currentItem()), 1);
    QCOMPARE(player->windowTitle(), open.title->text() + QStringLiteral(" - 第2集"));
    QTRY_COMPARE_WITH_TIMEOUT(open.requestsFor("/jiexi/2.html", open.episode(1)), 1, 20000);
    closePlayer(player);
}

void PlayerTest::endsOfTheList()
{
    OpenTitle open(true, 2);
    PlayerWindow* player = open.play(0);
    QVERIFY(player);
    const QString caption = player->windowTitle();
    const QString address = QString::fromStdString(player->playAddress());
    QTest::mouseClick(player->findChild<QPushButton*>(QStringLiteral("上一集")), Qt::LeftButton);
    QCOMPARE(open.fixture.lastMessage(), QStringLiteral("亲，这是第一集~"));
    QCOMPARE(open.fixture.messages.back().title, QStringLiteral("温馨提示"));
    QCOMPARE(open.fixture.messages.back().icon, QMessageBox::NoIcon);
    QCOMPARE(player->windowTitle(), caption);
    QCOMPARE(QString::fromStdString(player->playAddress()), address);

    const int last = open.episodes->topLevelItemCount() - 1;
    player->playRow(last);
    QTest::mouseClick(player->findChild<QPushButton*>(QStringLiteral("下一集")), Qt::LeftButton);
    QCOMPARE(open.fixture.lastMessage(), QStringLiteral("亲，这是最后一集~"));
    QCOMPARE(open.episodes->indexOfTopLevelItem(open.episodes->currentItem()), last);
    QCOMPARE(player->windowTitle(), open.title->text() + QStringLiteral(" - 第%1集").arg(last + 1));
    closePlayer(player);
}

void PlayerTest::oneRowListHidesTheSteppingButtons()
{
    {
        OpenTitle open(false, 1); // a film: one row, 正片
        QCOMPARE(open.episodes->topLevelItemCount(), 1);
        PlayerWindow* player = open.play(0);
        QVERIFY(player);
        QCOMPARE(player->windowTitle(), open.title->text() + QStringLiteral(" - 正片"));
        for (const char* name : {"上一集", "下一集", "打开列表"})
            QVERIFY2(!player->findChild<QWidget*>(QString::fromUtf8(name))->isVisible(), name);
        for (const char* name : {"透明标签1", "组合框_线路", "刷新"})
            QVERIFY2(player->findChild<QWidget*>(QString::fromUtf8(name))->isVisible(), name);
        closePlayer(player);
    }

    // The "暂无播放地址" row of an unreadable page, without an address,
    // opens nothing.
    demo::DemoOptions unreadable;
    unreadable.detailFault = demo::Fault::Garbage;
    OpenTitle broken(false, 1, unreadable);
    QTRY_COMPARE_WITH_TIMEOUT(broken.episodes->topLevelItem(0)->text(0), QStringLiteral("暂无播放地址"), 20000);
    QVERIFY(broken.play(0) == nullptr);
    QVERIFY(broken.window.isVisible());
}

// Enter on a row of the episode list plays it, as a double-click does.
void PlayerTest::enterPlaysTheRow()
{
    OpenTitle open(true, 2);
    open.episodes->setFocus();
    open.episodes->setCurrentItem(open.episodes->topLevelItem(1));
    QTest::keyClick(open.episodes, Qt::Key_Return);
    PlayerWindow* player = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<PlayerWindow*>(top); p && p->isVisible())
            player = p;
    QVERIFY(player);
    QCOMPARE(player->windowTitle(), open.title->text() + QStringLiteral(" - 第2集"));
    closePlayer(player);
}

// A double-click as the window system delivers it: press, release, press
// (which Qt makes the double-click), release. The player hides the main
// window; it opens only once the second release has reached the list, so
// that no button is left held in a hidden window and the pointer coming
// back over the list opens nothing.
void PlayerTest::aDoubleClickOpensThePlayerOnItsRelease()
{
    OpenTitle open(true, 2);
    QWindow* window = open.window.windowHandle();
    QTreeWidgetItem* item = open.episodes->topLevelItem(1);
    open.episodes->setCurrentItem(item);
    const QPoint at = open.episodes->viewport()->mapTo(&open.window, open.episodes->visualItemRect(item).center());

    // What the buttons were when a player first showed.
    struct ShowWatch : QObject {
        std::optional<Qt::MouseButtons> buttons;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show && qobject_cast<PlayerWindow*>(watched) && !buttons)
                buttons = QGuiApplication::mouseButtons();
            return false;
        }
    } watch;
    qApp->installEventFilter(&watch);
    QTest::mouseDClick(window, Qt::LeftButton, {}, at);
    PlayerWindow* player = nullptr;
    QTRY_VERIFY((player = visiblePlayer()) != nullptr);
    qApp->removeEventFilter(&watch);
    QVERIFY(watch.buttons.has_value());
    QCOMPARE(*watch.buttons, Qt::MouseButtons(Qt::NoButton));
    QCOMPARE(player->windowTitle(), open.title->text() + QStringLiteral(" - 第2集"));
    closePlayer(player);

    // Back over the list, without a click: nothing opens.
    QTRY_VERIFY(open.window.isVisible());
    QTest::mouseMove(window, at + QPoint(0, 3));
    QTest::mouseMove(window, at);
    QTest::qWait(800);
    QVERIFY(!visiblePlayer());
}

// The tool row stays whole and in order at any width where it fits: at the
// described width in its described places, otherwise against the right edge.
void PlayerTest::toolRowFitsTheWindow()
{
    OpenTitle open(true, 2);
    PlayerWindow* player = open.play(0);
    QVERIFY(player);
    const char* const order[] = {"透明标签1", "组合框_线路", "刷新", "上一集", "下一集", "打开列表"};
    const auto row = [&] {
        std::vector<QRect> places;
        for (const char* name : order)
            places.push_back(player->findChild<QWidget*>(QString::fromUtf8(name))->geometry());
        return places;
    };
    QCOMPARE(row()[5], QRect(1235, 1, 60, 20));
    for (const int width : {560, 900, 1380}) {
        player->resize(width, 600);
        const std::vector<QRect> places = row();
        QVERIFY2(places.front().left() >= 0, qPrintable(QString::number(width)));
        QCOMPARE(places.back().right(), width - 9); // 8 px from the edge, as described
        for (size_t i = 1; i < places.size(); ++i)
            QVERIFY2(places[i - 1].right() < places[i].left(), qPrintable(QStringLiteral("%1: %2").arg(width).arg(i)));
    }
    player->resize(1303, 748);
    QCOMPARE(row()[0].topRight(), QPoint(615, 1));
    QCOMPARE(row()[2], QRect(696, 1, 55, 20));
    closePlayer(player);
}

void PlayerTest::fallbackHappensOncePerRun()
{
    OpenTitle open(true, 2);
    PlayerWindow* player = open.play(0);
    QVERIFY(player);
    const QString builtIn = "/jiexi/5.html";
    player->findChild<QComboBox*>(QStringLiteral("组合框_线路"))->setCurrentIndex(2);
    QTest::mouseClick(player->findChild<QPushButton*>(QStringLiteral("刷新")), Qt::LeftButton);
    // No pop-up seen yet: the built-in service is given the episode's own
    // page, not an address with nothing after "?url=".
    QTRY_COMPARE_WITH_TIMEOUT(open.requestsFor(builtIn, open.episode(0)), 1, 20000);
    QCOMPARE(open.requestsFor(builtIn, ""), 0);
    QVERIFY(appState().fallbackUsed);
    QTRY_COMPARE_WITH_TIMEOUT(viewOf(player)->title(), QStringLiteral("内置解析服务"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(evaluate(viewOf(player), "document.body.innerText").toString().contains(open.episode(0)),
                             20000);
    // The fallback is no failure of line 3: it plays there, and stays the line.
    QTRY_VERIFY_WITH_TIMEOUT(player->linePlays(), 20000);
    QVERIFY(!open.window.lineMemory().hasFailed(open.window.detailsPage()->title().detailUrl, 2));
    QCOMPARE(player->findChild<QComboBox*>(QStringLiteral("组合框_线路"))->currentIndex(), 2);
    closePlayer(player);

    // Never again in this run, also not in a new player window.
    player = open.play(0);
    QVERIFY(player);
    player->findChild<QComboBox*>(QStringLiteral("组合框_线路"))->setCurrentIndex(2);
    QTest::mouseClick(player->findChild<QPushButton*>(QStringLiteral("刷新")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(open.requestsFor("/jiexi/3.html", open.episode(0)), 2, 20000);
    // Once the marked frame has reported itself, its event has been answered.
    QTRY_VERIFY_WITH_TIMEOUT(browser::browserFromWindow(appState().browserWindowHandle).GetFrameCount() >= 2, 20000);
    QTest::qWait(50);
    QCOMPARE(open.requestsFor(builtIn, QString()), 1);
    QCOMPARE(viewOf(player)->title(), QStringLiteral("演示解析线路 3"));
    closePlayer(player);
}

void PlayerTest::episodePanel()
{
    OpenTitle open(true, 2);
    QVERIFY(open.episodes->topLevelItemCount() >= 7);
    PlayerWindow* player = open.play(0);
    QVERIFY(player);
    QTest::mouseClick(player->findChild<QPushButton*>(QStringLiteral("打开列表")), Qt::LeftButton);
    auto* panel = player->findChild<EpisodePanelWindow*>();
    QVERIFY(panel);
    QTRY_VERIFY(panel->isVisible());
    QCOMPARE(panel->numberLabel(1)->pos(), QPoint(6, 6));
    QCOMPARE(panel->numberLabel(6)->pos(), QPoint(171, 6));
    QCOMPARE(panel->numberLabel(7)->pos(), QPoint(6, 39));
    QCOMPARE(panel->numberLabel(7)->text(), QStringLiteral("7"));
    QVERIFY(panel->numberLabel(open.episodes->topLevelItemCount() + 1) == nullptr);
    // It ends above the strip where the page keeps its own controls.
    QCOMPARE(panel->height(), player->height() - 30 - EpisodePanelWindow::kPageControlsRoom);
    QCOMPARE(panel->findChild<QTabWidget*>(QStringLiteral("选择夹1"))->height(), panel->height() - 20);

    // Docked at the player's top right, and back there when moved.
    const QPoint docked(player->x() + player->width() - panel->width(), player->y() + 30);
    QCOMPARE(panel->pos(), docked);
    panel->move(10, 10);
    QCOMPARE(panel->pos(), docked);
    // It follows the player when the player moves or changes size.
    player->move(player->pos() + QPoint(40, 30));
    player->resize(1100, 700);
    QTRY_COMPARE(panel->pos(), QPoint(player->x() + player->width() - panel->width(), player->y() + 30));
    player->resize(1303, 748);

    // It marks the episode playing in the skin's highlight, and the button
    // brings back the same panel.
    QVERIFY(panel->numberLabel(1)->property("playing").toBool());
    QVERIFY(panel->numberLabel(1)->styleSheet().contains(panel->palette().color(QPalette::Highlight).name()));
    QTest::mouseClick(player->findChild<QPushButton*>(QStringLiteral("打开列表")), Qt::LeftButton);
    QCOMPARE(player->findChildren<EpisodePanelWindow*>().size(), 1);

    QTest::mouseClick(panel->numberLabel(3), Qt::LeftButton);
    QVERIFY(panel->numberLabel(3)->property("playing").toBool());
    QVERIFY(!panel->numberLabel(1)->property("playing").toBool());
    QCOMPARE(open.episodes->indexOfTopLevelItem(open.episodes->currentItem()), 2);
    QCOMPARE(player->windowTitle(), open.title->text() + QStringLiteral(" - 第3集"));
    QTRY_COMPARE_WITH_TIMEOUT(open.requestsFor("/jiexi/1.html", open.episode(2)), 1, 20000);
    QVERIFY(panel->isVisible()); // it stays open

    // Full screen puts it away; the window back, the panel comes back.
    player->toggleFullScreen();
    QTRY_VERIFY(!panel->isVisible());
    player->toggleFullScreen();
    QTRY_VERIFY(panel->isVisible());

    QPointer<EpisodePanelWindow> guard(panel);
    QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("收起列表")), Qt::LeftButton);
    QTRY_VERIFY(guard.isNull());
    closePlayer(player);
}

void PlayerTest::fullScreenAndBack()
{
    OpenTitle open(true, 2);
    PlayerWindow* player = open.play(0);
    QVERIFY(player);
    QWebEngineView* view = viewOf(player);
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("演示解析线路 1"), 20000);
    // The browser follows the window's size.
    player->resize(1000, 600);
    QCOMPARE(view->geometry(), QRect(0, 25, 998, 570));
    // The page's own full-screen button, clicked as a user would.
    QWidget* surface = view->focusProxy();
    QVERIFY(surface);
    // The page takes input once its first frame is drawn: click until it answers.
    for (int attempt = 0; attempt < 40 && !player->isFullScreen(); ++attempt) {
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(view->width() - 40, view->height() - 19));
        (void)QTest::qWaitFor([&] { return player->isFullScreen(); }, 500);
    }
    QVERIFY(player->isFullScreen());
    QCOMPARE(view->geometry(), player->rect());
    QTest::keyClick(player, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!player->isFullScreen(), 20000);
    QTRY_COMPARE(view->geometry(), QRect(0, 25, 998, 570));
    closePlayer(player);
}

void PlayerTest::aFailingLineSaysSo()
{
    // A server that never answers, and a port where nothing listens.
    std::unique_ptr<LoopbackServer> silent;
    silent = std::make_unique<LoopbackServer>([&silent](const HttpRequest&) {
        silent->pause(60000);
        return HttpResponse{};
    });
    QVERIFY(silent->start());
    LoopbackServer gone([](const HttpRequest&) { return HttpResponse{}; });
    QVERIFY(gone.start());
    const std::string refused = gone.baseUrl() + "/jiexi.html?url=";
    gone.stop();

    OpenTitle open(true, 2);
    auto& lines = appState().InterfaceList;
    lines.insert(lines.begin(), "http://" + open.fixture.site->host("jx") + "/missing.html?url="); // 404
    lines.push_back(refused);                                                                      // line 5
    lines.push_back(silent->baseUrl() + "/jiexi.html?url=");                                       // line 6

    // Line 1 fails at once; with timings on, the load is reported as failed.
    // The switch to the next line is announced, and 取消 keeps the described
    // notice in its place.
    open.window.detailsPage()->setFailoverTimes({20000, 60000});
    setTimingsEnabled(true);
    QTemporaryFile log;
    QVERIFY(log.open());
    const int standardError = dup(2);
    dup2(log.handle(), 2);
    PlayerWindow* player = open.play(0);
    QVERIFY(player);
    auto* hint = player->findChild<QLabel*>(QStringLiteral("透明标签1"));
    auto* progress = player->findChild<QProgressBar*>(QStringLiteral("加载进度"));
    auto* cancel = player->findChild<QPushButton*>(QStringLiteral("取消换线"));
    const auto refusedThenCancelled = [&](const QString& announced, const QString& described) {
        QTRY_COMPARE_WITH_TIMEOUT(hint->text(), announced, 20000);
        QVERIFY(cancel->isVisible());
        QVERIFY(hint->geometry().right() < cancel->x());
        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(hint->text(), described);
        QVERIFY(!cancel->isVisible());
    };
    refusedThenCancelled(QStringLiteral("线路1打不开，60秒后自动换到线路2"),
                         QStringLiteral("线路1打不开，请换一条线路"));
    dup2(standardError, 2);
    close(standardError);
    setTimingsEnabled(false);
    QCOMPARE(hint->toolTip(), QStringLiteral("HTTP 404"));
    QVERIFY(progress->isHidden());
    log.seek(0); // the standard error wrote through the same file offset
    const QByteArray timings = log.readAll();
    QVERIFY2(timings.contains("pelizo timing: parse page failed to load"), timings.constData());
    QVERIFY(!timings.contains("parse page loaded"));

    const auto chooseLine = [&](int index) {
        player->findChild<QComboBox*>(QStringLiteral("组合框_线路"))->setCurrentIndex(index);
        QTest::mouseClick(player->findChild<QPushButton*>(QStringLiteral("刷新")), Qt::LeftButton);
    };
    chooseLine(4);
    refusedThenCancelled(QStringLiteral("线路5打不开，60秒后自动换到线路6"),
                         QStringLiteral("线路5打不开，请换一条线路"));
    QVERIFY(hint->toolTip().contains("ERR_CONNECTION_REFUSED"));
    QVERIFY(hint->geometry().right() < player->findChild<QComboBox*>(QStringLiteral("组合框_线路"))->x());

    // A line that loads brings the hint back.
    chooseLine(1);
    QTRY_COMPARE_WITH_TIMEOUT(hint->text(), kHint, 20000);
    QVERIFY(hint->toolTip().isEmpty());
    QCOMPARE(hint->geometry().topRight(), QPoint(615, 1));
    // That page loads whole, and plays, before the next line starts.
    QTRY_VERIFY_WITH_TIMEOUT(!progress->isVisible(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(player->linePlays(), 20000);

    closePlayer(player);
}

// A line that does not answer: the bar shows while it loads, and after the
// time limit the hint says so.
void PlayerTest::aSilentLineWaitsItsLimit()
{
    std::unique_ptr<LoopbackServer> silent;
    silent = std::make_unique<LoopbackServer>([&silent](const HttpRequest&) {
        silent->pause(60000);
        return HttpResponse{};
    });
    QVERIFY(silent->start());
    OpenTitle open(true, 2);
    auto& lines = appState().InterfaceList;
    lines.insert(lines.begin(), silent->baseUrl() + "/jiexi.html?url="); // line 1
    open.window.detailsPage()->setFailoverTimes({1000, 60000});
    PlayerWindow* player = open.play(0);
    QVERIFY(player);
    auto* hint = player->findChild<QLabel*>(QStringLiteral("透明标签1"));
    auto* progress = player->findChild<QProgressBar*>(QStringLiteral("加载进度"));
    auto* cancel = player->findChild<QPushButton*>(QStringLiteral("取消换线"));
    const auto chooseLine = [&](int index) {
        player->findChild<QComboBox*>(QStringLiteral("组合框_线路"))->setCurrentIndex(index);
        QTest::mouseClick(player->findChild<QPushButton*>(QStringLiteral("刷新")), Qt::LeftButton);
    };
    QTRY_VERIFY_WITH_TIMEOUT(progress->isVisible(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(hint->text(), QStringLiteral("线路1打不开，60秒后自动换到线路2"), 20000);
    QVERIFY(cancel->isVisible());
    QTest::mouseClick(cancel, Qt::LeftButton);
    QCOMPARE(hint->text(), QStringLiteral("线路1没有响应，请换一条线路"));
    QVERIFY(progress->isVisible());
    // Choosing again while that page still loads starts a fresh time limit:
    // the hint is the plain one at once, and says so again only later.
    chooseLine(0);
    QCOMPARE(hint->text(), kHint);
    QTRY_COMPARE_WITH_TIMEOUT(hint->text(), QStringLiteral("线路1打不开，60秒后自动换到线路2"), 20000);
    closePlayer(player);
    silent->stop();
}

namespace {

// Every frame the library keeps, of any browser: its handle and the length of
// its name. Handles are numbered from 1 up, browsers and frames alike.
std::vector<std::pair<std::int64_t, std::int64_t>> keptFrames()
{
    browser::BrowserLibrary& library = browser::browserLibrary();
    std::vector<std::pair<std::int64_t, std::int64_t>> frames;
    for (std::int64_t handle = 1; handle < 100000; ++handle) {
        const std::int64_t length = library.elibGetName(handle, {}, 0);
        if (length > 0 || library.elibIsMain(handle) != 0)
            frames.emplace_back(handle, length);
    }
    return frames;
}

} // namespace

// The frames a page reports are kept in this process, not in the page's
// renderer, and a page writes their names as it likes: 400 names of 1 MB
// each leave the browser at most kMaxFramesPerBrowser frames, the latest,
// each with the first kMaxFrameNameChars characters of its name, and
// nothing once the player closes.
void PlayerTest::framesAPageReportsAreBounded()
{
    OpenTitle open(true, 2);
    PlayerWindow* player = open.play(0);
    QVERIFY(player);
    QWebEngineView* view = viewOf(player);
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("演示解析线路 1"), 20000);
    const browser::Browser browser = browser::browserFromWindow(appState().browserWindowHandle);
    QVERIFY(!browser.IsNull());
    evaluate(view,
             QStringLiteral("var big = 'x'.repeat(1 << 20);"
                            "for (var k = 0; k < 400; ++k) console.log('pelizo-frame|0|' + (1000 + k) + big); 1"));
    const std::string latest = "1399" + std::string(browser::kMaxFrameNameChars - 4, 'x');
    QTRY_VERIFY_WITH_TIMEOUT(!browser.GetFrame(latest).IsNull(), 60000);
    QCOMPARE(browser.GetFrameCount(), static_cast<int>(browser::kMaxFramesPerBrowser));
    QVERIFY(browser.GetFrame("1000" + std::string(browser::kMaxFrameNameChars - 4, 'x')).IsNull()); // forgotten
    const auto kept = keptFrames();
    QVERIFY(kept.size() <= browser::kMaxFramesPerBrowser);
    for (const auto& [handle, length] : kept)
        QVERIFY2(length <= static_cast<std::int64_t>(browser::kMaxFrameNameChars),
                 qPrintable(QStringLiteral("frame %1 keeps %2 bytes").arg(handle).arg(length)));

    closePlayer(player);
    QTRY_VERIFY(keptFrames().empty());
}

int main(int argc, char** argv) { return runWithEngine<PlayerTest>(argc, argv); }

#include "player_test.moc"
