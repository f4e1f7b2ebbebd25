// What the windows show while pages load and when they fail (the loading
// grid, titles before their posters, a failed listing with 重试, a details
// page that never mixes two titles, a search whose page did not come), how
// they answer keys and screen readers, and what a hostile poster costs.
#include "app/app_state.h"
#include "demo/catalogue.h"
#include "demo/hostile_pictures.h"
#include "demo/loopback_server.h"
#include "gui_main.h"
#include "net/http_access.h"
#include "started_window.h"
#include "widgets/controls.h"
#include "widgets/picture_box.h"
#include "widgets/poster_image.h"

#include <QAccessible>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>
#include <atomic>
#include <functional>

using namespace pelizo;
using namespace pelizo::testing;
using pelizo::demo::Fault;

namespace {

QFrame* gridStatus(MainWindow& w) { return w.findChild<QFrame*>(QStringLiteral("列表状态")); }

// What a click on the status panel's button lands on: 重试 and 取消 share a
// place, and the one on top takes it.
QString buttonUnderClick(MainWindow& w)
{
    const QPoint centre = control<QPushButton>(&w, "重试")->geometry().center();
    auto* button = qobject_cast<QPushButton*>(gridStatus(w)->childAt(centre));
    return button ? button->text() : QString();
}
QString gridStatusText(MainWindow& w) { return text(&w, "列表状态文字"); }

// The address of a port that refuses connections.
std::string refusingHost()
{
    LoopbackServer closed([](const HttpRequest&) { return HttpResponse{}; });
    closed.start();
    const std::string host = "127.0.0.1:" + std::to_string(closed.port());
    closed.stop();
    return host;
}

// A started window whose settings are the fixture's with one host replaced.
struct WindowWith {
    explicit WindowWith(std::string Settings::*host, const std::string& value)
        : settings([&] {
              Settings changed = fixture.settings;
              changed.*host = value;
              return changed;
          }())
    {
        window.show();
        started = window.runCreatedHandler();
        GuiFixture::settle();
    }
    GuiFixture fixture;
    Settings settings;
    MainWindow window{settings};
    bool started = false;
};

} // namespace

class PageStatesTest : public QObject {
    Q_OBJECT
private slots:
    void loadingGridThenTitlesBeforePosters();
    void failedListingSaysWhyAndRetries();
    void unreachableListingGivesTheClientsError();
    void detailsOfOneTitleOnly();
    void waitForASilentListingCanEnd();
    void failedSearchSaysWhy();
    void screenReaderReachesTheNewControls();
    void everyFocusableControlHasAName();
    void windowsAreWindowsAndThePosterIsNamed();
    void screenReaderHearsControlsNotPlumbing();
    void newSearchTakesTheOldPosterAway();
    void keysBesideTheMouse();
    void arrowsAndEnterOnTheGrid();
    void tabVisitsThePageInOrderAndTheGridOnce();
    void updateWindowWithoutABrowser();
    void downloadLinkWithoutABrowser();
    void hostilePostersTakeNoMemory();
};

void PageStatesTest::loadingGridThenTitlesBeforePosters()
{
    demo::DemoOptions options;
    options.listingFault = Fault::Slow;
    options.faultShape.slowMs = 600;
    options.posterDelayMs = demo::scrambledPosterDelay(400);
    GuiFixture fixture(options);
    MainWindow w(fixture.settings);
    w.show();
    QVERIFY(w.runCreatedHandler());
    QVERIFY(gridStatus(w)->isVisible());
    QCOMPARE(gridStatusText(w), QStringLiteral("正在加载列表…"));
    QVERIFY(!control<QPushButton>(&w, "重试")->isVisible());

    // The listing is read: every title shows, over a placeholder until its
    // poster comes.
    QTRY_VERIFY_WITH_TIMEOUT(!gridStatus(w)->isVisible(), 10000);
    int waiting = 0;
    for (int k = 1; k <= 35; ++k) {
        QVERIFY(w.libraryPage()->tileLabel(k + 35)->isVisible());
        QCOMPARE(w.libraryPage()->tileLabel(k + 35)->text(), toQt(demo::series()[size_t(k - 1)].name));
        QCOMPARE(w.libraryPage()->tilePicture(k)->accessibleName(), toQt(demo::series()[size_t(k - 1)].name));
        waiting += w.libraryPage()->tilePicture(k)->showsPlaceholder() ? 1 : 0;
    }
    QVERIFY(waiting > 0);
    GuiFixture::settle();
    for (int k = 1; k <= 35; ++k)
        QVERIFY(w.libraryPage()->tilePicture(k)->hasPicture());
}

void PageStatesTest::failedListingSaysWhyAndRetries()
{
    GuiFixture fixture;
    // The first listing comes back as a page without the list's markers; the
    // next ones as the site serves them.
    std::atomic<int> listings{0};
    const std::string seriesHost = fixture.settings.seriesHost;
    LoopbackServer flaky([&](const HttpRequest& request) {
        HttpResponse response;
        response.body = listings++ == 0 ? "<html><body>maintenance</body></html>"
                                        : HttpAccess("http://" + seriesHost + request.path);
        return response;
    });
    QVERIFY(flaky.start());
    Settings settings = fixture.settings;
    settings.seriesHost = "tv.localhost:" + std::to_string(flaky.port());
    MainWindow w(settings);
    w.show();
    QVERIFY(w.runCreatedHandler());
    GuiFixture::settle();
    // The described results stay: "1/0", no tile, no entry.
    QCOMPARE(text(&w, "透明标签_页数"), QStringLiteral("1/0"));
    QCOMPARE(visibleTiles(w), 0);
    QVERIFY(w.libraryPage()->listingItems().empty());
    QVERIFY(gridStatus(w)->isVisible());
    QCOMPARE(gridStatusText(w), QStringLiteral("页面结构已变化，暂时无法解析"));
    QVERIFY(control<QPushButton>(&w, "重试")->isVisible());
    QCOMPARE(buttonUnderClick(w), QStringLiteral("重试"));

    QTest::mouseClick(control<QPushButton>(&w, "重试"), Qt::LeftButton);
    GuiFixture::settle();
    QVERIFY(!gridStatus(w)->isVisible());
    QCOMPARE(visibleTiles(w), 35);
    QCOMPARE(text(&w, "透明标签_页数"), QStringLiteral("1/3"));
    QVERIFY(fixture.messages.empty());
    flaky.stop();
}

void PageStatesTest::unreachableListingGivesTheClientsError()
{
    WindowWith s(&Settings::seriesHost, refusingHost());
    MainWindow& w = s.window;
    QVERIFY(s.started);
    QVERIFY(gridStatus(w)->isVisible());
    QCOMPARE(gridStatusText(w), QStringLiteral("列表加载失败：无法连接（711）"));
    QVERIFY(control<QPushButton>(&w, "重试")->isVisible());
    QCOMPARE(buttonUnderClick(w), QStringLiteral("重试"));
}

// A listing host that says nothing: 取消 ends the wait at once, stops the
// loader's transfer, and 重试 is offered.
void PageStatesTest::waitForASilentListingCanEnd()
{
    demo::DemoOptions options;
    options.listingFault = Fault::Silent;
    GuiFixture fixture(options);
    MainWindow w(fixture.settings);
    w.show();
    QVERIFY(w.runCreatedHandler());
    QVERIFY(appState().listLoading);
    QVERIFY(control<QPushButton>(&w, "取消加载")->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.site->server().requests().empty(), 10000);
    QElapsedTimer stopping;
    stopping.start();
    QTest::mouseClick(control<QPushButton>(&w, "取消加载"), Qt::LeftButton);
    QVERIFY(!appState().listLoading);
    QCOMPARE(gridStatusText(w), QStringLiteral("已取消加载"));
    QVERIFY(control<QPushButton>(&w, "重试")->isVisible());
    QVERIFY(!control<QPushButton>(&w, "取消加载")->isVisible());
    QCOMPARE(visibleTiles(w), 0);
    GuiFixture::settle(); // the loader has ended, long before the client's 30 s
    QVERIFY2(stopping.elapsed() < 15000, "the loader waited for its server");
    // Other commands work again: 电影 starts a loader of its own (no busy
    // message), which can be cancelled in turn.
    QTest::mouseClick(control<QPushButton>(&w, "电影"), Qt::LeftButton);
    QVERIFY(fixture.messages.empty());
    QVERIFY(appState().listLoading);
    QTest::mouseClick(control<QPushButton>(&w, "取消加载"), Qt::LeftButton);
    GuiFixture::settle();
    QVERIFY2(stopping.elapsed() < 15000, "the second loader waited for its server");
}

// A slow first title, then a second: the page is cleared at once, shows that
// it loads, and only the second title's details land.
void PageStatesTest::detailsOfOneTitleOnly()
{
    demo::DemoOptions options;
    options.detailFault = Fault::Slow;
    options.faultShape.slowMs = 800;
    StartedWindow s(options);
    MainWindow& w = s.window;
    auto* info = control<QPlainTextEdit>(&w, "编辑框_简介");
    auto* episodes = control<QTreeWidget>(&w, "超级列表框_剧集");
    doubleClick(w.libraryPage()->tilePicture(1));
    QCOMPARE(info->toPlainText(), QStringLiteral("加载中…"));
    QVERIFY(text(&w, "透明标签_评分").isEmpty());
    // The list says it waits, with a row that plays nothing.
    QCOMPARE(episodes->topLevelItemCount(), 1);
    QCOMPARE(episodes->topLevelItem(0)->text(0), QStringLiteral("加载中…"));
    QVERIFY(w.detailsPage()->playRequest(0).episodes.at(0).address.empty());
    w.tabs()->setCurrentIndex(0);
    doubleClick(w.libraryPage()->tilePicture(2));
    QCOMPARE(info->toPlainText(), QStringLiteral("加载中…"));

    const demo::Title& second = demo::series()[1];
    QTRY_VERIFY_WITH_TIMEOUT(info->toPlainText() != QStringLiteral("加载中…"), 10000);
    QVERIFY2(info->toPlainText().contains(toQt(second.synopsis)), qPrintable(info->toPlainText()));
    GuiFixture::settle();
    QCOMPARE(text(&w, "透明标签_详情剧名"), toQt(second.name));
    QVERIFY(info->toPlainText().contains(toQt(second.synopsis)));
    QCOMPARE(episodes->topLevelItemCount(), second.episodes);
}

void PageStatesTest::failedSearchSaysWhy()
{
    WindowWith s(&Settings::searchHost, refusingHost());
    MainWindow& w = s.window;
    QVERIFY(s.started);
    // The quick search shows its keyword on the search page.
    auto* box = control<QLineEdit>(&w, "编辑框2");
    box->setText(QStringLiteral("长安"));
    click(&w, "按钮1");
    QVERIFY(searchEnds(w));
    QCOMPARE(control<QLineEdit>(&w, "编辑框_搜索")->text(), QStringLiteral("长安"));
    QCOMPARE(s.fixture.lastMessage(), QStringLiteral("搜索失败：无法连接（711）"));
    QCOMPARE(s.fixture.messages.back().icon, QMessageBox::Warning);
}

// Through the accessibility tree, as a screen reader goes: the filters (once
// 筛选 opens them), the grid's status with 重试, the search's status with 取消
// and the keyword boxes are there, and each has a name.
void PageStatesTest::screenReaderReachesTheNewControls()
{
    WindowWith s(&Settings::seriesHost, refusingHost()); // the grid fails: its status and 重试 show
    MainWindow& w = s.window;
    QVERIFY(s.started);
    click(&w, "筛选");
    // What a reader can reach: every accessible object under the window.
    QStringList reached;
    const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (!node || node->state().invisible)
            return;
        if (QObject* object = node->object())
            if (!object->objectName().isEmpty())
                reached << object->objectName() + QLatin1Char('=') + node->text(QAccessible::Name);
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(&w));
    for (const char* name : {"筛选", "分组框1", "单选框_电视剧", "单选框_电影", "组合框_年代", "组合框_类型",
                             "按钮_确定", "列表状态", "重试", "编辑框2", "编辑框_跳转"}) {
        const QString prefix = QString::fromUtf8(name) + QLatin1Char('=');
        const auto found = std::find_if(reached.begin(), reached.end(),
                                        [&prefix](const QString& entry) { return entry.startsWith(prefix); });
        QVERIFY2(found != reached.end(), name);
        QVERIFY2(found->size() > prefix.size(), qPrintable(*found + QStringLiteral(" has no name")));
    }
}

// A screen reader hears a window as a window, not as a filler, and the
// details page's poster by a name.
void PageStatesTest::windowsAreWindowsAndThePosterIsNamed()
{
    StartedWindow s;
    MainWindow& w = s.window;
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&w);
    QVERIFY(window);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("全网Pelizo"));
    QAccessibleInterface* poster = QAccessible::queryAccessibleInterface(control<QWidget>(&w, "图片框_详情"));
    QVERIFY(poster);
    QCOMPARE(poster->text(QAccessible::Name), QStringLiteral("海报"));
}

// What a screen reader hears of the lists, the filters, the grid and the
// links: the captions and the titles, never the addresses the lists keep
// behind their rows or a caption that repeats its tile.
void PageStatesTest::screenReaderHearsControlsNotPlumbing()
{
    StartedWindow s;
    MainWindow& w = s.window;
    QVERIFY(s.started);
    const auto nameOf = [&w](const char* name, QAccessible::Text which = QAccessible::Name) {
        return QAccessible::queryAccessibleInterface(control<QWidget>(&w, name))->text(which);
    };

    // Combo boxes: the caption is the name, the choice is the value.
    for (const auto& [box, caption] : {std::pair{"组合框_年代", "年代"}, {"组合框_类型", "题材"}}) {
        QCOMPARE(nameOf(box), QString::fromUtf8(caption));
        QCOMPARE(nameOf(box, QAccessible::Value), QStringLiteral("全部"));
    }

    // A tile is one pressable control named by its title; its caption is
    // not heard a second time.
    QAccessibleInterface* tile = QAccessible::queryAccessibleInterface(w.libraryPage()->tilePicture(1));
    QCOMPARE(tile->role(), QAccessible::Button);
    QVERIFY(!tile->text(QAccessible::Name).isEmpty());
    QCOMPARE(tile->text(QAccessible::Name), toQt(w.libraryPage()->titleOfTile(1).title));
    QCOMPARE(tile->childCount(), 0);
    QStringList heard;
    const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (!node || node->state().invisible)
            return;
        if (QObject* object = node->object())
            heard << object->objectName();
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(&w));
    QVERIFY(heard.contains(QStringLiteral("图片框1")));
    QVERIFY(!heard.contains(QStringLiteral("透明标签1")));
    tile->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(w.tabs()->currentIndex(), 1); // pressed, it opens its title
    GuiFixture::settle();

    // Lists: only the columns that show are cells; the addresses are not.
    const auto columnsHeard = [&w](const char* name) {
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(control<QWidget>(&w, name));
        QStringList cells;
        for (int i = 0; i < list->childCount(); ++i)
            if (QAccessibleInterface* cell = list->child(i); cell && !cell->state().invisible)
                cells << cell->text(QAccessible::Name);
        return std::pair{list->tableInterface() ? list->tableInterface()->columnCount() : -1, cells};
    };
    auto* episodes = control<QTreeWidget>(&w, "超级列表框_剧集");
    QVERIFY(episodes->topLevelItemCount() > 0);
    const auto [episodeColumns, episodeCells] = columnsHeard("超级列表框_剧集");
    QCOMPARE(episodeColumns, 1);
    QVERIFY(!episodeCells.join(' ').contains(QStringLiteral("http://")));
    QCOMPARE(QAccessible::queryAccessibleInterface(control<QWidget>(&w, "组合框_来源"))->text(QAccessible::Name),
             QStringLiteral("来源"));

    w.tabs()->setCurrentIndex(2);
    control<QLineEdit>(&w, "编辑框_搜索")->setText(toQt(demo::findTitle(2044)->name));
    click(&w, "按钮_搜索");
    QVERIFY(searchEnds(w));
    auto* hits = control<QTreeWidget>(&w, "超级列表框_搜索");
    QVERIFY(hits->topLevelItemCount() > 0);
    QVERIFY(rowValue(hits->topLevelItem(0), RowValue::Address).startsWith(QStringLiteral("http://"))); // kept behind the row
    const auto [hitColumns, hitCells] = columnsHeard("超级列表框_搜索");
    QCOMPARE(hitColumns, 2);
    QVERIFY(hitCells.contains(QStringLiteral("剧名")));
    QVERIFY(!hitCells.contains(QStringLiteral("地址")));
    QVERIFY(!hitCells.join(' ').contains(QStringLiteral("http://")));

    // Links are links, their address the value.
    for (const char* link : {"C1", "C2"}) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(control<QWidget>(&w, link));
        QCOMPARE(node->role(), QAccessible::Link);
        QVERIFY(node->text(QAccessible::Value).startsWith(QStringLiteral("http://")));
    }
    QCOMPARE(nameOf("C1"), QStringLiteral("百度云"));
}

// A new search empties the list, and the poster of the hit chosen before
// goes with it, also when nothing is found.
void PageStatesTest::newSearchTakesTheOldPosterAway()
{
    StartedWindow s;
    MainWindow& w = s.window;
    w.tabs()->setCurrentIndex(2);
    auto* box = control<QLineEdit>(&w, "编辑框_搜索");
    auto* hits = control<QTreeWidget>(&w, "超级列表框_搜索");
    auto* poster = control<PictureBox>(&w, "图片框2");
    box->setText(toQt(demo::findTitle(2044)->name));
    click(&w, "按钮_搜索");
    QVERIFY(searchEnds(w));
    QVERIFY(hits->topLevelItemCount() > 0);
    hits->setCurrentItem(hits->topLevelItem(0));
    QTRY_VERIFY(poster->hasPicture());

    box->setText(QStringLiteral("没有这样的片子"));
    click(&w, "按钮_搜索");
    QVERIFY(searchEnds(w));
    QCOMPARE(s.fixture.lastMessage(), QStringLiteral("未搜索到任何内容~"));
    QCOMPARE(hits->topLevelItemCount(), 0);
    GuiFixture::settle();
    QVERIFY(!poster->hasPicture());
}

// On every page of the main window, a screen reader finds a name on each
// control that takes the focus.
void PageStatesTest::everyFocusableControlHasAName()
{
    StartedWindow s;
    MainWindow& w = s.window;
    QStringList nameless;
    for (int page = 0; page < 5; ++page) {
        w.tabs()->setCurrentIndex(page);
        GuiFixture::settle();
        nameless << namelessFocusables(&w);
    }
    nameless.removeDuplicates();
    QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QStringLiteral(", "))));
}

// Enter in the quick search searches; Alt+1..5 choose pages, Ctrl+F goes to
// the search box, F5 loads the listing again; the strip's pictures have names.
void PageStatesTest::keysBesideTheMouse()
{
    StartedWindow s;
    MainWindow& w = s.window;
    auto* box = control<QLineEdit>(&w, "编辑框2");
    box->setFocus();
    QTRY_VERIFY(box->text().isEmpty());
    box->insert(QStringLiteral("故园之恋"));
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(searchEnds(w));
    QCOMPARE(w.tabs()->currentIndex(), 2);
    QCOMPARE(control<QTreeWidget>(&w, "超级列表框_搜索")->topLevelItemCount(), 1);

    QTest::keyClick(&w, Qt::Key_4, Qt::AltModifier);
    QCOMPARE(w.tabs()->currentIndex(), 3);
    QTest::keyClick(&w, Qt::Key_F1); // the list of keys
    QCOMPARE(w.tabs()->currentIndex(), 4);
    QVERIFY(control<QTreeWidget>(&w, "快捷键列表")->topLevelItemCount() >= 8);
    QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(w.tabs()->currentIndex(), 2);
    QTRY_VERIFY(control<QLineEdit>(&w, "编辑框_搜索")->hasFocus());
    const size_t before = s.fixture.site->server().requests().size();
    QTest::keyClick(&w, Qt::Key_F5);
    QCOMPARE(w.tabs()->currentIndex(), 0);
    GuiFixture::settle();
    QVERIFY(s.fixture.site->server().requests().size() > before);
    QCOMPARE(visibleTiles(w), 35);

    for (const char* name : {"图形按钮1", "图形按钮2", "图形按钮3", "菜单", "最小化", "关闭"})
        QVERIFY2(!control<QWidget>(&w, name)->accessibleName().isEmpty(), name);
}

// The grid by keyboard: arrows move the focus from tile to tile within the
// rows and columns, and Enter opens the tile as a double-click does.
void PageStatesTest::arrowsAndEnterOnTheGrid()
{
    StartedWindow s;
    MainWindow& w = s.window;
    const auto tile = [&w](int k) { return w.libraryPage()->tilePicture(k); };
    tile(1)->setFocus();
    QTRY_VERIFY(tile(1)->hasFocus());
    const struct {
        Qt::Key key;
        int lands;
    } steps[] = {{Qt::Key_Right, 2}, {Qt::Key_Down, 9}, {Qt::Key_Left, 8}, {Qt::Key_Left, 8},
                 {Qt::Key_Up, 1},    {Qt::Key_Up, 1},   {Qt::Key_Down, 8}};
    for (const auto& step : steps) {
        QTest::keyClick(QApplication::focusWidget(), step.key);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(tile(step.lands)));
    }
    QTest::keyClick(tile(8), Qt::Key_Return);
    GuiFixture::settle();
    QCOMPARE(w.tabs()->currentIndex(), 1);
    QCOMPARE(text(&w, "透明标签_详情剧名"), toQt(demo::series()[7].name));
}

// Tab follows the page from its top left, and the grid is one stop: the
// tile the focus was last on, whichever the arrows reached.
void PageStatesTest::tabVisitsThePageInOrderAndTheGridOnce()
{
    StartedWindow s;
    MainWindow& w = s.window;
    w.activateWindow();
    control<QWidget>(&w, "电视剧")->setFocus();
    QTRY_VERIFY(control<QWidget>(&w, "电视剧")->hasFocus());
    QStringList visited;
    QSet<QWidget*> tiles;
    for (int press = 0; press < 60; ++press) {
        QWidget* at = QApplication::focusWidget();
        if (qobject_cast<PictureBox*>(at))
            tiles.insert(at);
        visited << (at ? at->objectName() : QString());
        QTest::keyClick(at, Qt::Key_Tab);
    }
    // 上一页 is greyed on the first page, and the filter panel closed.
    const QStringList header = {QStringLiteral("电视剧"),      QStringLiteral("电影"),  QStringLiteral("筛选"),
                                QStringLiteral("编辑框2"),     QStringLiteral("按钮1"), QStringLiteral("下一页"),
                                QStringLiteral("编辑框_跳转"), QStringLiteral("跳转"),  QStringLiteral("图片框1")};
    QCOMPARE(visited.mid(0, header.size()), header);
    QCOMPARE(tiles.size(), 1);

    // The arrows move the grid's stop; Tab away and back lands on it again.
    QWidget* first = w.libraryPage()->tilePicture(1);
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QWidget* reached = w.libraryPage()->tilePicture(9);
    QTRY_COMPARE(QApplication::focusWidget(), reached);
    control<QWidget>(&w, "跳转")->setFocus();
    QTest::keyClick(control<QWidget>(&w, "跳转"), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), reached);
}

// 百度云 with no browser to take it: the address is copied and the user told.
void PageStatesTest::downloadLinkWithoutABrowser()
{
    StartedWindow s;
    s.fixture.browserOpens = false;
    MainWindow& w = s.window;
    w.tabs()->setCurrentIndex(3);
    QTest::mouseClick(control<QPushButton>(&w, "C1"), Qt::LeftButton);
    QCOMPARE(s.fixture.openedUrls.size(), size_t(1));
    const QString address = s.fixture.openedUrls[0];
    QVERIFY(s.fixture.lastMessage().endsWith(address));
    QVERIFY(s.fixture.lastMessage().startsWith(QStringLiteral("没有找到可以打开链接的浏览器")));
    QCOMPARE(QGuiApplication::clipboard()->text(), address);
}

// No browser takes the address: the window shows it to copy, and the program
// ends only when the window is closed.
void PageStatesTest::updateWindowWithoutABrowser()
{
    demo::DemoOptions options;
    options.latestVersion = "5.0";
    StartedWindow s(options);
    s.fixture.browserOpens = false;
    QWidget* update = updateWindow();
    QVERIFY(update);
    auto* address = update->findChild<QLineEdit*>(QStringLiteral("下载地址"));
    QVERIFY(!address->isVisible());
    QTest::mouseClick(update->findChild<QPushButton*>(QStringLiteral("按钮1")), Qt::LeftButton);
    QCOMPARE(s.fixture.openedUrls.size(), size_t(1));
    QVERIFY(s.fixture.exitCodes.empty());
    QVERIFY(address->isVisible());
    QVERIFY(address->isReadOnly());
    QCOMPARE(address->text(), s.fixture.openedUrls[0]);
    QTest::mouseClick(update->findChild<QPushButton*>(QStringLiteral("复制")), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), s.fixture.openedUrls[0]);
    update->close();
    QCOMPARE(s.fixture.exitCodes, std::vector<int>{0});
}

namespace {

// A field of /proc/self/status, in KiB.
qint64 statusKiB(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

// A hostile poster costs the decoder next to nothing: the peak of the
// process's resident memory, reset before each picture, stays within a few
// MiB of where it stood (an unbounded decoder would take hundreds), and the
// decoder is done at once (the scan bomb held one for over a minute, and an
// icon's 4090 x 4090 picture took 144 MB).
void PageStatesTest::hostilePostersTakeNoMemory()
{
    for (int kind = 0; kind < demo::kHostilePictureKinds; ++kind) {
        const QByteArray bytes = QByteArray::fromStdString(demo::hostilePicture(demo::HostilePicture(kind)));
        QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
        if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1)
            QSKIP("this kernel cannot reset the peak of resident memory");
        clearRefs.close();
        const qint64 before = statusKiB("VmRSS");
        QElapsedTimer decoding;
        decoding.start();
        const QImage poster = decodeScaledImage(bytes, QSize(150, 210));
        const qint64 took = decoding.elapsed();
        const qint64 peak = statusKiB("VmHWM");
        // Those beyond a poster's bounds are refused unread; a picture cut
        // short or broken may still give what its decoder makes of it.
        using demo::HostilePicture;
        const bool beyondBounds = HostilePicture(kind) != HostilePicture::TruncatedJpeg
                               && HostilePicture(kind) != HostilePicture::CorruptPng;
        QVERIFY2(!beyondBounds || poster.isNull(), qPrintable(QStringLiteral("picture %1 was decoded").arg(kind)));
        QVERIFY2(before > 0 && peak - before < 32 * 1024,
                 qPrintable(QStringLiteral("picture %1 took %2 KiB").arg(kind).arg(peak - before)));
        QVERIFY2(took < 1000, qPrintable(QStringLiteral("picture %1 took %2 ms").arg(kind).arg(took)));
    }
}

PELIZO_GUI_TEST_MAIN(PageStatesTest)

#include "page_states_test.moc"
