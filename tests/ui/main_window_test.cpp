// MainWindow driven for real, offscreen, against the demo site on loopback:
// its pages working together, the search, the details, the version check.
#include "ui/main_window.h"
#include "demo/catalogue.h"
#include "demo/png_image.h"
#include "gui_main.h"
#include "widgets/controls.h"
#include "scrape/listing_filters.h"
#include "started_window.h"
#include "widgets/application.h"
#include "widgets/picture_box.h"
#include "widgets/picture_button.h"
#include "widgets/poster_image.h"

#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeWidget>

using namespace pelizo;
using namespace pelizo::testing;

namespace {

} // namespace

// Qt Test runs each private slot below as one test case, in the order declared, and feeds
// versionCheck the rows that versionCheck_data adds.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void pageChangeSizesTheWindow();
    void search();
    void quickSearchPlaceholder();
    void openFilmFromTileAndSeriesFromHit();
    void laterOpeningWins();
    void hitWithNeitherPrefixStartsNoWorker();
    void versionCheck_data();
    void versionCheck();
    void updateWindowWaysOut();
    void noInterfaceEndsStartUp();
    void episodeRowsAreTwentyPixelsHigh();
    void qtTextsAreChineseAndTitlesExact();
    void postedTasksKeepTheirOrder();
};

// The three picture buttons act as a page selector. The page shown decides the window size,
// however it was reached: button 2 gives page 4 and button 3 gives page 3, both at the short size,
// while button 1 gives page 0 at the tall one.
void MainWindowTest::pageChangeSizesTheWindow()
{
    StartedWindow s;
    MainWindow& w = s.window;
    // Equal cache keys mean the normal and hot states share one pixmap, which is how a selected
    // button is told apart without comparing pixels.
    const auto selected = [&](const char* name) {
        auto* b = control<PictureButton>(&w, name);
        return b->normalPicture().cacheKey() == b->hotPicture().cacheKey(); // the selected picture for both
    };
    click(&w, "图形按钮2");
    QVERIFY(selected("图形按钮2"));
    QVERIFY(!selected("图形按钮1"));
    QCOMPARE(w.tabs()->currentIndex(), 4);
    QCOMPARE(w.size(), QSize(745, 400 + w.tabBarRoom()));
    click(&w, "图形按钮3");
    QCOMPARE(w.tabs()->currentIndex(), 3);
    // Changing the tab directly, with no button, still leaves the short size, so the resize
    // follows the tab change itself.
    w.tabs()->setCurrentIndex(1);
    QCOMPARE(w.size(), QSize(745, 400 + w.tabBarRoom()));
    // The exact sizes and offsets are pinned as the test states them; tabBarRoom() is added to
    // each height.
    QCOMPARE(w.tabs()->y(), 48);
    click(&w, "图形按钮1");
    QVERIFY(selected("图形按钮1"));
    QVERIFY(!selected("图形按钮2") && !selected("图形按钮3"));
    QCOMPARE(w.tabs()->currentIndex(), 0);
    QCOMPARE(w.size(), QSize(745, 873 + w.tabBarRoom()));
}

// Searches start from both Return and the search button. A new search replaces the earlier rows
// unless 选择框1 is checked, in which case the new hits are appended.
void MainWindowTest::search()
{
    StartedWindow s;
    MainWindow& w = s.window;
    w.tabs()->setCurrentIndex(2);
    auto* edit = control<QLineEdit>(&w, "编辑框_搜索");
    auto* list = control<QTreeWidget>(&w, "超级列表框_搜索");
    QCOMPARE(list->columnCount(), 2); // the addresses ride on the rows, unseen
    QCOMPARE(list->headerItem()->text(0), QStringLiteral("剧名"));

    edit->setText(QStringLiteral("长安"));
    // searchEnds waits for the search to finish before any rows are counted.
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(searchEnds(w));
    QCOMPARE(list->topLevelItemCount(), 5);
    QVERIFY(list->topLevelItem(0)->text(0).contains(QStringLiteral("长安")));
    QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("电影"));
    QVERIFY(rowValue(list->topLevelItem(0), RowValue::Address).startsWith("http://d"));

    click(&w, "按钮_搜索");
    QVERIFY(searchEnds(w));
    QCOMPARE(list->topLevelItemCount(), 5); // replaced
    // With the box checked, the same keyword adds its 5 hits under the 5 already shown, giving 10.
    control<QCheckBox>(&w, "选择框1")->setChecked(true);
    click(&w, "按钮_搜索");
    QVERIFY(searchEnds(w));
    QCOMPARE(list->topLevelItemCount(), 10); // kept: every hit twice

    // A preview of the selected hit's poster.
    auto* poster = control<PictureBox>(&w, "图片框2");
    // Selecting a row starts the poster fetch, and hasPicture is only checked after settle() has
    // let the decoded picture arrive.
    list->setCurrentItem(list->topLevelItem(1));
    GuiFixture::settle(); // fetched and decoded on a worker
    QVERIFY(poster->hasPicture());

    edit->setText(QStringLiteral("   ")); // not empty untrimmed: searches for nothing
    click(&w, "按钮_搜索");
    QVERIFY(searchEnds(w));
    QCOMPARE(s.fixture.lastMessage(), QStringLiteral("未搜索到任何内容~"));
    QCOMPARE(list->topLevelItemCount(), 10); // earlier rows stay below the message
    // The cleared box takes the other branch from the blank one at 350: an Information box titled
    // 温馨提示： asks for input, and it searches for nothing.
    edit->clear();
    click(&w, "按钮_搜索");
    QVERIFY(searchEnds(w));
    QCOMPARE(s.fixture.lastMessage(), QStringLiteral("请输入要搜索的内容~"));
    QCOMPARE(s.fixture.messages.back().title, QStringLiteral("温馨提示："));
    QCOMPARE(s.fixture.messages.back().icon, QMessageBox::Information);
}

// The quick-search box holds its placeholder as real text. Focus clears it and losing focus while
// empty restores it, while 按钮1 switches to page 2 and searches there.
void MainWindowTest::quickSearchPlaceholder()
{
    StartedWindow s;
    MainWindow& w = s.window;
    auto* box = control<QLineEdit>(&w, "编辑框2");
    QCOMPARE(box->text(), QStringLiteral("请输入搜索内容"));
    box->setFocus();
    // Polled with QTRY, so the clearing does not have to happen inside setFocus itself.
    QTRY_VERIFY(box->text().isEmpty());
    box->insert(QStringLiteral("故园之恋"));
    click(&w, "按钮1");
    QVERIFY(searchEnds(w));
    QCOMPARE(w.tabs()->currentIndex(), 2);
    auto* list = control<QTreeWidget>(&w, "超级列表框_搜索");
    // The one hit is a series, as the 电视剧 in its second column shows.
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("电视剧"));

    // Entering again clears the keyword; leaving empty brings the placeholder back,
    // which a click then searches for.
    box->setFocus();
    QTRY_VERIFY(box->text().isEmpty());
    control<QPushButton>(&w, "按钮1")->setFocus();
    QTRY_COMPARE(box->text(), QStringLiteral("请输入搜索内容"));
    // The restored placeholder is searched as a keyword, so the result is "nothing found" rather
    // than a prompt for input.
    click(&w, "按钮1");
    QVERIFY(searchEnds(w));
    QCOMPARE(s.fixture.lastMessage(), QStringLiteral("未搜索到任何内容~"));

    // Empty at the moment of the click: the page switches first, then the message.
    w.tabs()->setCurrentIndex(0);
    // The box is emptied while page 0 shows, so this click checks that the page switch comes
    // before the empty-keyword message.
    box->clear();
    QTest::mouseClick(control<QPushButton>(&w, "按钮1"), Qt::LeftButton);
    QVERIFY(searchEnds(w));
    QCOMPARE(w.tabs()->currentIndex(), 2);
    QCOMPARE(s.fixture.lastMessage(), QStringLiteral("请输入要搜索的内容~"));
}

// A film is opened from a library tile and a series from a search hit. The details text expected
// for each is rebuilt from the catalogue entry, and the film layout and the series layout differ.
void MainWindowTest::openFilmFromTileAndSeriesFromHit()
{
    StartedWindow s;
    MainWindow& w = s.window;
    clickAndSettle(&w, "电影");
    // Tile 9 is paired with films()[8], so tile numbers run one ahead of catalogue indices.
    const demo::Title& film = demo::films()[8];
    doubleClick(w.libraryPage()->tilePicture(9));
    QCOMPARE(w.tabs()->currentIndex(), 1);
    QCOMPARE(w.size(), QSize(745, 400 + w.tabBarRoom()));
    QCOMPARE(text(&w, "透明标签_详情剧名"), toQt(film.name));
    GuiFixture::settle();
    // The grid keeps only the tile's small picture: the details fetch the
    // poster again and show it at their own size.
    auto* detailPoster = control<PictureBox>(&w, "图片框_详情");
    QVERIFY(detailPoster->hasPicture());
    QVERIFY(w.libraryPage()->tilePicture(9)->size() != detailPoster->size());
    QCOMPARE(detailPoster->picture().size(), detailPoster->size());

    // The type label is looked up through the title's typeIndex, using list 1 for films here and
    // list 2 for the series below, so the expectation follows the catalogue.
    const auto label = typeFilterItems(1)[static_cast<size_t>(film.typeIndex)].label;
    QString cast;
    for (const auto& name : film.cast)
        cast += toQt(name) + QStringLiteral("、");
    const QString filmInfo = QStringLiteral(" 类型：") + toQt(label) + QStringLiteral("   年代：")
                           + QString::number(film.year) + QStringLiteral("   地区：") + toQt(film.region)
                           + QStringLiteral("\r\n 导演：") + toQt(film.director) + QStringLiteral("\r\n 主演：") + cast
                           + QStringLiteral("\r\n\r\n 简介：") + toQt(film.synopsis);
    // In the film text each line starts with a space and a blank line comes before 简介. The series
    // text at 453 has neither, and its 简介 stands on its own line.
    QCOMPARE(systemText(control<QPlainTextEdit>(&w, "编辑框_简介")), filmInfo);
    QCOMPARE(text(&w, "透明标签_评分"), QStringLiteral("评分：") + toQt(film.score));
    auto* sources = control<QComboBox>(&w, "组合框_来源");
    auto* episodes = control<QTreeWidget>(&w, "超级列表框_剧集");
    QCOMPARE(sources->count(), static_cast<int>(film.platforms.size()));
    QCOMPARE(sources->currentIndex(), 0);
    QCOMPARE(episodes->topLevelItemCount(), 1);
    QCOMPARE(episodes->topLevelItem(0)->text(0), QStringLiteral("正片"));
    QCOMPARE(episodes->currentItem(), episodes->topLevelItem(0)); // chosen: Enter plays it
    // The row's hidden address must equal the first episode address of playRequest(0), the address
    // that playing the row uses.
    QCOMPARE(rowValue(episodes->topLevelItem(0), RowValue::Address), toQt(w.detailsPage()->playRequest(0).episodes[0].address));
    QVERIFY(rowValue(episodes->topLevelItem(0), RowValue::Address).contains(QString("/play/%1.html").arg(film.id)));

    // A series from a search hit; picking a source rebuilds the episode rows.
    const demo::Title& show = *demo::findTitle(2044); // 80 episodes on two platforms
    w.tabs()->setCurrentIndex(2);
    control<QLineEdit>(&w, "编辑框_搜索")->setText(toQt(show.name));
    click(&w, "按钮_搜索");
    QVERIFY(searchEnds(w));
    auto* hits = control<QTreeWidget>(&w, "超级列表框_搜索");
    QCOMPARE(hits->topLevelItemCount(), 1);
    // The row is clicked once to select it, then double-clicked at the centre of its rectangle to
    // open it.
    const QPoint hit = hits->visualItemRect(hits->topLevelItem(0)).center();
    QTest::mouseClick(hits->viewport(), Qt::LeftButton, {}, hit);
    doubleClick(hits->viewport(), hit);
    QCOMPARE(w.tabs()->currentIndex(), 1);
    QCOMPARE(text(&w, "透明标签_详情剧名"), toQt(show.name));
    GuiFixture::settle();
    QString seriesCast;
    for (const auto& name : show.cast)
        seriesCast += toQt(name) + QStringLiteral("、");
    const QString seriesInfo = QStringLiteral("类型：")
                             + toQt(typeFilterItems(2)[static_cast<size_t>(show.typeIndex)].label)
                             + QStringLiteral("   年代：") + QString::number(show.year) + QStringLiteral("   地区：")
                             + toQt(show.region) + QStringLiteral("\r\n导演：") + toQt(show.director)
                             + QStringLiteral("\r\n主演：") + seriesCast + QStringLiteral("\r\n简介：\r\n")
                             + toQt(show.synopsis);
    QCOMPARE(systemText(control<QPlainTextEdit>(&w, "编辑框_简介")), seriesInfo);
    QCOMPARE(text(&w, "透明标签_评分"),
             QStringLiteral("评分：") + toQt(show.score) + QStringLiteral("    集数：全80集"));
    QCOMPARE(sources->count(), static_cast<int>(show.platforms.size()));
    QCOMPARE(episodes->topLevelItemCount(), 80);
    QCOMPARE(episodes->topLevelItem(11)->text(0), QStringLiteral("第12集"));
    QVERIFY(rowValue(episodes->topLevelItem(79), RowValue::Address).endsWith("/play/2044-80.html"));
    const QString firstSourceEpisode = rowValue(episodes->topLevelItem(0), RowValue::Address);
    // setCurrentIndex does not emit activated, which QComboBox sends only for user picks, so the
    // signal is emitted by hand to get the rebuild.
    sources->setCurrentIndex(1);
    emit sources->activated(1);
    QCOMPARE(episodes->topLevelItemCount(), 80);
    // The same row count with a different first address shows that the rows were rebuilt for the
    // second source.
    QVERIFY(rowValue(episodes->topLevelItem(0), RowValue::Address) != firstSourceEpisode);
}

// Two titles are opened without settling in between, so the first load may still be running. After
// settle(), every field must show the second title, so a late result for the first must not
// overwrite it.
void MainWindowTest::laterOpeningWins()
{
    StartedWindow s;
    MainWindow& w = s.window;
    // Two openings in a row: only the second title's sources may show.
    doubleClick(w.libraryPage()->tilePicture(1));
    w.tabs()->setCurrentIndex(0);
    doubleClick(w.libraryPage()->tilePicture(2));
    GuiFixture::settle();
    // Tile 2 is paired with series()[1], in line with the tile numbering at 403.
    const demo::Title& second = demo::series()[1];
    QCOMPARE(control<QComboBox>(&w, "组合框_来源")->count(), static_cast<int>(second.platforms.size()));
    QCOMPARE(control<QTreeWidget>(&w, "超级列表框_剧集")->topLevelItemCount(), second.episodes);
    QCOMPARE(text(&w, "透明标签_详情剧名"), toQt(second.name));
}

// A hand-made hit whose address points at an unknown host still opens the details page with its
// name. It gets no sources, and its kind is left Unknown.
void MainWindowTest::hitWithNeitherPrefixStartsNoWorker()
{
    StartedWindow s;
    MainWindow& w = s.window;
    auto* hits = control<QTreeWidget>(&w, "超级列表框_搜索");
    auto* row = new QTreeWidgetItem(hits);
    row->setText(0, QStringLiteral("别处"));
    setRowValue(row, RowValue::Address, "http://elsewhere.localhost/x.html");
    hits->setCurrentItem(row);
    // The hit is opened by calling openCurrentHit directly, with no double click.
    w.searchPage()->openCurrentHit();
    GuiFixture::settle();
    QCOMPARE(w.tabs()->currentIndex(), 1);
    QCOMPARE(text(&w, "透明标签_详情剧名"), QStringLiteral("别处"));
    QCOMPARE(control<QComboBox>(&w, "组合框_来源")->count(), 0);
    QCOMPARE(w.detailsPage()->title().detailUrl, std::string("http://elsewhere.localhost/x.html"));
    QCOMPARE(w.detailsPage()->title().kind, TitleKind::Unknown);
}

// As these rows show, a blank after the version or an empty version counts as different from 4.9,
// just as the older 4.8 does.
void MainWindowTest::versionCheck_data()
{
    QTest::addColumn<QString>("published");
    QTest::addColumn<bool>("updateShown");
    QTest::newRow("equal") << "4.9" << false;
    QTest::newRow("older") << "4.8" << true;
    QTest::newRow("with a blank") << "4.9 " << true;
    QTest::newRow("empty") << "" << true;
}

namespace {

} // namespace

void MainWindowTest::versionCheck()
{
    QFETCH(QString, published);
    QFETCH(bool, updateShown);
    demo::DemoOptions options;
    options.latestVersion = fromQt(published);
    StartedWindow s(options);
    MainWindow& w = s.window;
    // A null updateWindow() means no update window appeared. When one does appear, the main window
    // stays hidden.
    QWidget* update = updateWindow();
    QCOMPARE(update != nullptr, updateShown);
    QCOMPARE(w.isVisible(), !updateShown);
    if (!updateShown)
        return;
    QCOMPARE(text(&w, "标签_版本刷新"), QStringLiteral("已有新版本，请及时更新"));
    QCOMPARE(text(&w, "标签_当前版本"), QStringLiteral("当前版本：1.2")); // the check stopped at the window
    QCOMPARE(update->windowTitle(), QStringLiteral("骚年，软件有新版啦"));
    QCOMPARE(update->geometry(), QRect(50, 50, 380, 300));
    // The current version label always reads 4.9, while 透明标签1 shows the published string exactly
    // as served, blank or empty.
    QCOMPARE(update->findChild<QLabel*>(QStringLiteral("当前版本号"))->text(), QStringLiteral("4.9"));
    QCOMPARE(update->findChild<QLabel*>(QStringLiteral("透明标签1"))->text(), published);
    const QString notes = update->findChild<QLabel*>(QStringLiteral("透明标签3"))->text();
    // Two newlines mean three lines of release notes.
    QCOMPARE(notes.count('\n'), 2);
    QVERIFY(notes.startsWith(QStringLiteral("1. 新增三条演示解析线路")));
    // Closing the window is one way out: it records exactly one exit and opens no page.
    update->close();
    QCOMPARE(s.fixture.exitCodes.size(), size_t(1));
    QVERIFY(s.fixture.openedUrls.empty());
}

// The other way out is 按钮1. It opens the download page on the demo site's app host and exits.
void MainWindowTest::updateWindowWaysOut()
{
    demo::DemoOptions options;
    options.latestVersion = "5.0";
    StartedWindow s(options);
    QWidget* update = updateWindow();
    QVERIFY(update);
    QTest::mouseClick(update->findChild<QPushButton*>(QStringLiteral("按钮1")), Qt::LeftButton);
    QCOMPARE(s.fixture.openedUrls.size(), size_t(1));
    QCOMPARE(s.fixture.openedUrls[0],
             QString::fromStdString("http://" + s.fixture.site->host("app") + "/download.html"));
    QCOMPARE(s.fixture.exitCodes.size(), size_t(1));
    update->close();
    // Closing the window after the button adds no second exit, so only one exit is requested
    // across both ways out.
    QCOMPARE(s.fixture.exitCodes.size(), size_t(1));
}

// With no interfaces, start-up stops after one untitled-icon message and one exit. The tile and
// the label checked below were never filled, which shows that nothing after the stop ran.
void MainWindowTest::noInterfaceEndsStartUp()
{
    demo::DemoOptions options;
    options.noInterfaces = true;
    StartedWindow s(options);
    QVERIFY(!s.started);
    QCOMPARE(s.fixture.messages.size(), size_t(1));
    QCOMPARE(s.fixture.lastMessage(), QStringLiteral("获取接口失败！请联系作者更新。"));
    QCOMPARE(s.fixture.messages.back().title, QStringLiteral("提示："));
    QCOMPARE(s.fixture.messages.back().icon, QMessageBox::NoIcon);
    QCOMPARE(s.fixture.exitCodes.size(), size_t(1));
    QVERIFY(s.window.libraryPage()->tilePicture(2) == nullptr); // nothing after the stop ran
    QVERIFY(s.window.findChild<QLabel*>(QStringLiteral("透明标签5"))->text().isEmpty());
}

// Rows are 20 pixels high both for loaded episodes and for rows added later, so the height belongs
// to the view and not to each item.
void MainWindowTest::episodeRowsAreTwentyPixelsHigh()
{
    StartedWindow s;
    MainWindow& w = s.window;
    doubleClick(w.libraryPage()->tilePicture(2)); // a series of 14 episodes
    GuiFixture::settle();
    auto* episodes = control<QTreeWidget>(&w, "超级列表框_剧集");
    QVERIFY(episodes->topLevelItemCount() > 1);
    // The row height is checked once on the loaded first row here.
    QCOMPARE(episodes->visualItemRect(episodes->topLevelItem(0)).height(), 20);
    for (int i = 0; i < 5; ++i)
        new QTreeWidgetItem(episodes, {QStringLiteral("第%1集").arg(100 + i)});
    // It is then checked again on the last of the five rows added after loading.
    QCOMPARE(episodes->visualItemRect(episodes->topLevelItem(episodes->topLevelItemCount() - 1)).height(), 20);
    // The single column is as wide as the viewport, and the next check requires at least 65
    // pixels.
    QCOMPARE(episodes->columnWidth(0), episodes->viewport()->width()); // at least 65
    QVERIFY(episodes->columnWidth(0) >= 65);
    QCOMPARE(episodes->columnCount(), 1);
    QVERIFY(episodes->isHeaderHidden());
    // The list shows its border and scroll bar whole.
    QVERIFY(episodes->verticalScrollBar()->isVisible());
    // The whole list, border included, must lie inside page 1. On failure, the page width is
    // printed.
    QVERIFY2(w.tabs()->widget(1)->rect().contains(episodes->geometry()),
             qPrintable(QStringLiteral("page %1 wide").arg(w.tabs()->widget(1)->width())));
}

// The buttons come out as 确定 and 取消 only if a Chinese Qt translation is installed before the test
// runs.
void MainWindowTest::qtTextsAreChineseAndTitlesExact()
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("提示："), QStringLiteral("x"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
    // A display name of its own would be appended to every title the window
    // manager shows.
    QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("pelizo"));
}

// Workers' results reach the user-interface thread in each worker's order,
// each after the events queued before it. The tasks share plain, unguarded
// data with the workers: the hand-over has to order it (ThreadSanitizer
// checks that).
void MainWindowTest::postedTasksKeepTheirOrder()
{
    // In the first part, a task posted from the UI thread itself must run between the queued
    // events around it, in the order of posting.
    std::vector<QString> seen;
    QMetaObject::invokeMethod(
        qApp, [&] { seen.push_back("event"); }, Qt::QueuedConnection);
    postToUi([&] { seen.push_back("task"); });
    QMetaObject::invokeMethod(
        qApp, [&] { seen.push_back("later event"); }, Qt::QueuedConnection);
    // One processEvents call runs all three queued calls.
    QCoreApplication::processEvents();
    QCOMPARE(seen, (std::vector<QString>{"event", "task", "later event"}));

    // In the second part, three workers post 40 tasks each. Every task reads made[w][n], which its
    // worker wrote just before posting it, so the hand-over has to make that write visible on the
    // UI thread.
    constexpr int kWorkers = 3, kTasks = 40;
    std::vector<std::vector<int>> made(kWorkers, std::vector<int>(kTasks));
    std::vector<std::vector<int>> received(kWorkers);
    bool allOnUiThread = true;
    for (int w = 0; w < kWorkers; ++w)
        startWorker([&, w] {
            for (int n = 0; n < kTasks; ++n) {
                // The values are distinct per worker and position while n stays below 1000. For
                // example, worker 2, task 7 stores 2007.
                made[size_t(w)][size_t(n)] = w * 1000 + n;
                postToUi([&, w, n] {
                    // This flag is only touched inside tasks. It turns false if any task ran off
                    // the UI thread.
                    allOnUiThread = allOnUiThread && onUiThread();
                    received[size_t(w)].push_back(made[size_t(w)][size_t(n)]);
                });
            }
        });
    // After settle(), every worker must have delivered all 40 tasks, and their values must be in
    // ascending order.
    GuiFixture::settle();
    QVERIFY(allOnUiThread);
    for (int w = 0; w < kWorkers; ++w) {
        QCOMPARE(received[size_t(w)].size(), size_t(kTasks));
        for (int n = 0; n < kTasks; ++n)
            QCOMPARE(received[size_t(w)][size_t(n)], w * 1000 + n);
    }
}

PELIZO_GUI_TEST_MAIN(MainWindowTest)

#include "main_window_test.moc"
