// The library page driven for real, offscreen, against the demo site on loopback:
// the grid, its posters, paging, filters and the busy guard.
#include "demo/catalogue.h"
#include "demo/hostile_pictures.h"
#include "demo/png_image.h"
#include "gui_main.h"
#include "scrape/listing_filters.h"
#include "started_window.h"
#include "ui/main_window.h"
#include "widgets/application.h"
#include "widgets/picture_box.h"
#include "widgets/picture_button.h"
#include "widgets/poster_image.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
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

// Whether tile k shows exactly the poster of `title`, and its name, and
// listing entry k opens it.
bool tileShows(const MainWindow& w, int k, const demo::Title& title)
{
    // The tile's picture box; labels are numbered after the 35 pictures, so tile k's title is
    // label k + 35 (tile 1 → label 36).
    PictureBox* tile = w.libraryPage()->tilePicture(k);
    // The expected poster goes through the same decoder at the tile's own size, so a faithful tile
    // matches it pixel for pixel.
    const QImage expected = decodeScaledImage(QByteArray::fromStdString(
                                                  demo::posterPng(static_cast<uint32_t>(title.id))),
                                              tile->size());
    // One listing entry per tile, in tile order: entry k - 1 belongs to tile k.
    const auto& items = w.libraryPage()->listingItems();
    // Both images are converted to RGB32 first, so a difference in pixel format alone cannot fail
    // the match. The size check comes before the index, and && stops there when the listing is
    // short.
    return tile->isVisible() && tile->hasPicture()
        && tile->picture().toImage().convertToFormat(QImage::Format_RGB32)
               == expected.convertToFormat(QImage::Format_RGB32)
        && w.libraryPage()->tileLabel(k + 35)->isVisible()
        && w.libraryPage()->tileLabel(k + 35)->text() == toQt(title.name) && items.size() >= size_t(k)
        && items[size_t(k - 1)].find("/tv/" + std::to_string(title.id) + ".html") != std::string::npos;
}

} // namespace

// Qt Test runs the private slots in their declared order, feeding each `_data` slot's rows to the
// slot of the same name.
class LibraryPageTest : public QObject {
    Q_OBJECT
private slots:
    void startupShowsTheFirstGrid();
    void pagingButtonsAndTheirBounds();
    void postersOutOfOrderOrFailing();
    void laterLoaderWinsOverPostersStillArriving();
    void jump_data();
    void jump();
    void filtersOfBothCategories();
    void theFilterInForceShows();
    void busyGuardRefusesEveryCommand();
    void picturesOfEveryFormat_data();
    void picturesOfEveryFormat();
};

void LibraryPageTest::startupShowsTheFirstGrid()
{
    StartedWindow s;
    MainWindow& w = s.window;
    QVERIFY(s.started);
    QCOMPARE(w.windowTitle(), QStringLiteral("全网Pelizo"));
    // Taller by the tab bar, which is not part of any page.
    QVERIFY(w.tabBarRoom() > 0);
    // 745 wide, and 873 plus whatever room the tab bar takes.
    QCOMPARE(w.geometry().size(), QSize(745, 873 + w.tabBarRoom()));
    QCOMPARE(text(&w, "透明标签5"), QStringLiteral("共获取了3个网络接口"));
    QCOMPARE(text(&w, "透明标签"), QStringLiteral("欢迎使用 - Pelizo"));
    QCOMPARE(w.tabs()->currentIndex(), 0);
    QCOMPARE(w.tabs()->count(), 5);
    QCOMPARE(w.tabs()->tabText(4), QStringLiteral("功能"));

    // The series listing comes first: 100 series, three pages.
    QCOMPARE(text(&w, "透明标签_页数"), QStringLiteral("1/3"));
    // On page 1 only going forward is possible.
    QVERIFY(!control<QPushButton>(&w, "上一页")->isEnabled());
    QVERIFY(control<QPushButton>(&w, "下一页")->isEnabled());
    QCOMPARE(visibleTiles(w), 35);
    QCOMPARE(w.libraryPage()->listingItems().size(), size_t(35));
    QCOMPARE(w.libraryPage()->tileLabel(36)->text(), toQt(demo::series()[0].name));
    QVERIFY(w.libraryPage()->tilePicture(35)->hasPicture());
    // Tile 9: column 1, row 1 of the grid; its label likewise.
    QCOMPARE(w.libraryPage()->tilePicture(9)->pos(), QPoint(6 + 105, 40 + 155));
    QCOMPARE(w.libraryPage()->tileLabel(44)->pos(), QPoint(7 + 105, 173 + 155));
    QCOMPARE(w.libraryPage()->tilePicture(9)->size(), QSize(100, 130));
    // Every tile and title lies whole inside the page.
    const QRect page = w.tabs()->widget(0)->rect();
    // Checks each tile and its label separately; the row name is k, so a failure names the tile.
    for (int k = 1; k <= 35; ++k) {
        QVERIFY2(page.contains(w.libraryPage()->tilePicture(k)->geometry()), qPrintable(QString::number(k)));
        QVERIFY2(page.contains(w.libraryPage()->tileLabel(k + 35)->geometry()), qPrintable(QString::number(k)));
    }

    // Both versions read 4.9, so no update is offered and start-up ends without a message.
    QCOMPARE(text(&w, "标签_当前版本"), QStringLiteral("当前版本：4.9"));
    QCOMPARE(text(&w, "标签_最新版本"), QStringLiteral("最新版本：4.9"));
    QCOMPARE(text(&w, "标签_版本刷新"), QStringLiteral("你使用的是最新版本，无需更新。"));
    QVERIFY(w.isVisible());
    QVERIFY(s.fixture.messages.empty());
}

void LibraryPageTest::pagingButtonsAndTheirBounds()
{
    StartedWindow s;
    MainWindow& w = s.window;
    // Two steps from page 1 reach the last of the three pages.
    clickAndSettle(&w, "下一页");
    clickAndSettle(&w, "下一页");
    QCOMPARE(text(&w, "透明标签_页数"), QStringLiteral("3/3"));
    QVERIFY(!control<QPushButton>(&w, "下一页")->isEnabled());
    QVERIFY(control<QPushButton>(&w, "上一页")->isEnabled());
    // The last page holds what the first two leave: 100 - 2 × 35 = 30 tiles.
    QCOMPARE(visibleTiles(w), 30);
    // Tile 31's title, label 66, hides along with its picture.
    QVERIFY(!w.libraryPage()->tileLabel(31 + 35)->isVisible());
    QCOMPARE(w.libraryPage()->listingItems().size(), size_t(30));
    // Going back from the last page fills all 35 tiles again.
    clickAndSettle(&w, "上一页");
    QCOMPARE(text(&w, "透明标签_页数"), QStringLiteral("2/3"));
    QCOMPARE(visibleTiles(w), 35);
}

void LibraryPageTest::postersOutOfOrderOrFailing()
{
    demo::DemoOptions options;
    // The posters come back out of the order they were asked for; tileShows then proves each lands
    // on its own tile and not on the one asked for at that moment.
    options.posterDelayMs = demo::scrambledPosterDelay(15);
    // The fifth series fills tile 5, hence the skip below.
    const demo::Title& broken = demo::series()[4];
    options.failingPosters = {broken.id};
    StartedWindow s(options);
    MainWindow& w = s.window;
    QCOMPARE(text(&w, "透明标签_页数"), QStringLiteral("1/3"));
    QVERIFY(!appState().listLoading);
    QCOMPARE(w.libraryPage()->listingItems().size(), size_t(35));
    for (int k = 1; k <= 35; ++k) {
        if (k == 5)
            continue;
        QVERIFY2(tileShows(w, k, demo::series()[size_t(k - 1)]), qPrintable(QString::number(k)));
    }
    // The broken poster leaves its tile without a picture, with its title.
    QVERIFY(w.libraryPage()->tilePicture(5)->isVisible());
    QVERIFY(!w.libraryPage()->tilePicture(5)->hasPicture());
    // Label 40 is tile 5's title (5 + 35).
    QCOMPARE(w.libraryPage()->tileLabel(40)->text(), toQt(broken.name));
    // The failed poster does not drop the title's entry: entry 4 still opens it.
    QVERIFY(w.libraryPage()->listingItems()[4].find("/tv/" + std::to_string(broken.id) + ".html") != std::string::npos);
}

void LibraryPageTest::laterLoaderWinsOverPostersStillArriving()
{
    // Page 2's posters are slow; the others come at once, out of order.
    demo::DemoOptions options;
    // The ids of the first and last series on page 2 (indices 35 and 69) bound the slow range.
    const int firstOfPage2 = demo::series()[35].id, lastOfPage2 = demo::series()[69].id;
    options.posterDelayMs = [firstOfPage2, lastOfPage2](int id) {
        // Page 2 posters take 700 ms. The others take 0 to 40 ms, by id: id 3 gives 21 % 5 × 10 =
        // 10 ms.
        return id >= firstOfPage2 && id <= lastOfPage2 ? 700 : (id * 7) % 5 * 10;
    };
    StartedWindow s(options);
    MainWindow& w = s.window;
    // Page 2 starts loading; once its first posters are in, page 3 follows
    // while the next of page 2's are still on their way.
    appState().currentPage = 2;
    w.libraryPage()->loadListingPage();
    // Page 2's titles show on the tiles before its slow posters arrive. Seeing one of them proves
    // page 2 is now filling the grid.
    QTRY_VERIFY_WITH_TIMEOUT(w.libraryPage()->tileLabel(36)->text() == toQt(demo::series()[35].name)
                                 || w.libraryPage()->tileLabel(37)->text() == toQt(demo::series()[36].name),
                             10000);
    QVERIFY(appState().listLoading);
    // Setting the page and calling the loader directly goes round the busy guard that buttons
    // meet. That guard would refuse a page change while listLoading holds.
    appState().currentPage = 3;
    w.libraryPage()->loadListingPage();
    GuiFixture::settle();
    // One second exceeds page 2's 700 ms delay, so any poster it still awaited has arrived by the
    // check.
    QTest::qWait(1000); // anything page 2 still had in flight would land by now
    QCoreApplication::processEvents();
    QCOMPARE(text(&w, "透明标签_页数"), QStringLiteral("3/3"));
    QVERIFY(!appState().listLoading);
    QCOMPARE(visibleTiles(w), 30);
    QCOMPARE(w.libraryPage()->listingItems().size(), size_t(30));
    // Page 3 starts at series index 70. Every tile must show page 3's poster, none of page 2's.
    for (int k = 1; k <= 30; ++k)
        QVERIFY2(tileShows(w, k, demo::series()[size_t(70 + k - 1)]), qPrintable(QString::number(k)));
}

void LibraryPageTest::jump_data()
{
    // `typed` goes into the jump box; `page` is the label expected after, empty where the jump is
    // refused.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("page");
    QTest::newRow("valid") << "2"
                           << "2/3";
    // Only the leading digits count, so "3页" reads as page 3.
    QTest::newRow("leading digits") << "3页"
                                    << "3/3";
    // Zero, 4 and no digits fall outside 1 to 3, the pages the series listing has.
    QTest::newRow("zero") << "0"
                          << "";
    QTest::newRow("too high") << "4"
                              << "";
    QTest::newRow("no digits") << "abc"
                               << "";
    QTest::newRow("empty") << ""
                           << "";
}

void LibraryPageTest::jump()
{
    QFETCH(QString, typed);
    QFETCH(QString, page);
    StartedWindow s;
    MainWindow& w = s.window;
    auto* edit = control<QLineEdit>(&w, "编辑框_跳转");
    // Some text first, so that gaining the focus has something to empty.
    edit->setText(QStringLiteral("old"));
    edit->setFocus();
    // QTRY retries until focus handling has emptied the box.
    QTRY_VERIFY(edit->text().isEmpty()); // gaining the focus empties it
    edit->insert(typed);
    QTest::keyClick(edit, Qt::Key_Return); // Enter acts like 跳转
    GuiFixture::settle();
    // A refused jump brings exactly one message naming the valid range, with a critical icon, and
    // leaves the page at 1/3.
    if (page.isEmpty()) {
        QCOMPARE(s.fixture.messages.size(), size_t(1));
        QCOMPARE(s.fixture.lastMessage(), QStringLiteral("请输入 1-3 之间的数字！"));
        QCOMPARE(s.fixture.messages.back().title, QStringLiteral("提示："));
        QCOMPARE(s.fixture.messages.back().icon, QMessageBox::Critical);
        QCOMPARE(text(&w, "透明标签_页数"), QStringLiteral("1/3"));
    } else {
        QVERIFY(s.fixture.messages.empty());
        QCOMPARE(text(&w, "透明标签_页数"), page);
    }
}

void LibraryPageTest::filtersOfBothCategories()
{
    StartedWindow s;
    MainWindow& w = s.window;
    auto* types = control<QComboBox>(&w, "组合框_类型");
    auto* years = control<QComboBox>(&w, "组合框_年代");

    // The category shown is marked (each skin makes it stand out).
    QVERIFY(control<QPushButton>(&w, "电视剧")->property("current").toBool());
    clickAndSettle(&w, "电影");
    QVERIFY(control<QPushButton>(&w, "电影")->property("current").toBool());
    QVERIFY(!control<QPushButton>(&w, "电视剧")->property("current").toBool());
    QVERIFY(control<QRadioButton>(&w, "单选框_电影")->isChecked());
    QVERIFY(!control<QRadioButton>(&w, "单选框_电视剧")->isChecked());
    // The film filters: 24 types and 10 year ranges, the last of which is 1969-1800.
    QCOMPARE(types->count(), 24);
    QCOMPARE(types->itemText(1), QStringLiteral("爱情"));
    QCOMPARE(years->count(), 10);
    QCOMPARE(years->itemText(9), QStringLiteral("1969-1800"));
    QCOMPARE(text(&w, "透明标签_页数"), QStringLiteral("1/5"));
    QCOMPARE(w.libraryPage()->tileLabel(36)->text(), toQt(demo::films()[0].name));

    // Page count by rounding up: (n + 34) / 35. 36 titles give 70 / 35 = 2, so "1/2"; no titles
    // give "1/0".
    const auto expectPages = [&](bool series, const char* type, const char* year) {
        std::vector<const demo::Title*> titles;
        demo::filterTitles(series, type, year, titles);
        return QString("1/%1").arg((titles.size() + 34) / 35);
    };
    // The filters open from 筛选, inside the page the user sees, and close
    // once applied.
    clickAndSettle(&w, "筛选");
    QWidget* page = w.libraryPage();
    // Each control of the panel must be visible and lie whole inside the library page.
    for (const char* name : {"分组框1", "组合框_年代", "组合框_类型", "按钮_确定"}) {
        auto* control = w.findChild<QWidget*>(QString::fromUtf8(name));
        QVERIFY2(control->isVisible(), name);
        QVERIFY2(page->rect().contains(QRect(control->mapTo(page, QPoint(0, 0)), control->size())), name);
    }
    // Esc closes the panel again, and 筛选 reopens it.
    QTest::keyClick(control<QPushButton>(&w, "按钮_确定"), Qt::Key_Escape);
    QVERIFY(!types->isVisible());
    clickAndSettle(&w, "筛选");
    QVERIFY(types->isVisible());
    // Index 2 and index 9 map to the codes "dongzuo" and "19691800", checked below.
    types->setCurrentIndex(2); // 动作
    years->setCurrentIndex(9); // 1969-1800
    clickAndSettle(&w, "按钮_确定");
    QVERIFY(!control<QComboBox>(&w, "组合框_类型")->isVisible());
    QCOMPARE(appState().typeCode, std::string("dongzuo"));
    QCOMPARE(appState().yearCode, std::string("19691800"));
    QCOMPARE(text(&w, "透明标签_页数"), expectPages(false, "dongzuo", "19691800"));

    types->setCurrentIndex(0);
    years->setCurrentIndex(3); // 2015
    clickAndSettle(&w, "按钮_确定");
    QCOMPARE(appState().yearCode, std::string("2015"));
    QCOMPARE(text(&w, "透明标签_页数"), expectPages(false, "", "2015"));

    clickAndSettle(&w, "电视剧");
    // Series offer 24 types like films, but 11 year ranges to films' 10.
    QCOMPARE(types->count(), 24);
    QCOMPARE(types->itemText(23), QStringLiteral("军旅"));
    QCOMPARE(years->count(), 11);
    types->setCurrentIndex(1); // 言情
    years->setCurrentIndex(8); // 2010-2000
    clickAndSettle(&w, "按钮_确定");
    QCOMPARE(appState().typeCode, std::string("yanqing"));
    QCOMPARE(appState().yearCode, std::string("20102000"));
    QCOMPARE(text(&w, "透明标签_页数"), expectPages(true, "yanqing", "20102000"));
    // The last series year range, index 10, stands for "19891800".
    years->setCurrentIndex(10);
    types->setCurrentIndex(0);
    clickAndSettle(&w, "按钮_确定");
    QCOMPARE(appState().yearCode, std::string("19891800"));

    // A category switch keeps the page number and the codes of the last filter.
    years->setCurrentIndex(0);
    clickAndSettle(&w, "按钮_确定");
    clickAndSettle(&w, "电影");
    for (int i = 0; i < 4; ++i)
        clickAndSettle(&w, "下一页");
    QCOMPARE(text(&w, "透明标签_页数"), QStringLiteral("5/5"));
    clickAndSettle(&w, "电视剧");
    // Films reach page 5, but the 100 series fill only three pages. Page 5 of the series lists
    // nothing, and its page total reads 0.
    QCOMPARE(text(&w, "透明标签_页数"), QStringLiteral("5/0"));
    QCOMPARE(visibleTiles(w), 0);
    // A page that lists nothing says so, and offers no retry, nor a 取消
    // with nothing left to cancel.
    QCOMPARE(text(&w, "列表状态文字"), QStringLiteral("这一页没有列出任何影片"));
    QVERIFY(!control<QPushButton>(&w, "重试")->isVisible());
    QVERIFY(!control<QPushButton>(&w, "取消加载")->isVisible());
    QVERIFY(!control<QPushButton>(&w, "下一页")->isEnabled());
    QVERIFY(control<QPushButton>(&w, "上一页")->isEnabled());
}

// The codes of a filter stay in force across a change of category while the
// boxes read 全部 again: 筛选 and its panel say what is in force.
void LibraryPageTest::theFilterInForceShows()
{
    StartedWindow s;
    MainWindow& w = s.window;
    auto* filter = control<QPushButton>(&w, "筛选");
    auto* types = control<QComboBox>(&w, "组合框_类型");
    auto* years = control<QComboBox>(&w, "组合框_年代");
    // Before any filter the button has its plain text and no tooltip.
    QCOMPARE(filter->text(), QStringLiteral("筛选"));
    QVERIFY(filter->toolTip().isEmpty());
    clickAndSettle(&w, "电影");
    years->setCurrentIndex(3); // 2015
    types->setCurrentIndex(2); // 动作
    clickAndSettle(&w, "按钮_确定");
    const QString inForce = QStringLiteral("当前筛选：年代 2015，题材 动作");
    // A filter in force marks the button with "•". The same sentence serves as its tooltip and its
    // accessible description.
    QCOMPARE(filter->text(), QStringLiteral("筛选•"));
    QCOMPARE(filter->toolTip(), inForce);
    QCOMPARE(filter->accessibleDescription(), inForce);

    // Switching category resets both boxes to index 0, yet the codes, and so the text, stay.
    clickAndSettle(&w, "电视剧");
    QCOMPARE(years->currentIndex(), 0);
    QCOMPARE(types->currentIndex(), 0);
    QCOMPARE(filter->toolTip(), inForce);
    QCOMPARE(text(&w, "当前筛选"), inForce);

    // 全部 and 全部 end it.
    clickAndSettle(&w, "按钮_确定");
    QCOMPARE(filter->text(), QStringLiteral("筛选"));
    QVERIFY(text(&w, "当前筛选").isEmpty());
}

void LibraryPageTest::busyGuardRefusesEveryCommand()
{
    StartedWindow s;
    MainWindow& w = s.window;
    // The first step settles completely, to page 2.
    clickAndSettle(&w, "下一页");
    // Without settling, this second step leaves the load running.
    click(&w, "下一页"); // the loader now runs until its results are taken in
    QVERIFY(appState().listLoading);
    // Each command in turn must be refused with exactly one message: no icon, titled 温馨提示, owned
    // by the window. The list is cleared before each so counts stay separate.
    for (const char* command : {"上一页", "下一页", "跳转", "按钮_确定", "电影", "电视剧"}) {
        s.fixture.messages.clear();
        click(&w, command);
        QCOMPARE(s.fixture.messages.size(), size_t(1));
        QCOMPARE(s.fixture.lastMessage(), QStringLiteral("请稍待片刻，列表还没加载完呢~ "));
        QCOMPARE(s.fixture.messages.back().title, QStringLiteral("温馨提示："));
        QCOMPARE(s.fixture.messages.back().icon, QMessageBox::NoIcon);
        QCOMPARE(s.fixture.messages.back().owner, &w);
    }
    // The refused 电影 has not moved the radio buttons off series.
    QVERIFY(control<QRadioButton>(&w, "单选框_电视剧")->isChecked());
    // Opening a tile is refused too, and the details page never gets a detail address.
    w.openFromTile(w.libraryPage()->titleOfTile(3), w.libraryPage()->tilePicture(3));
    QCOMPARE(s.fixture.lastMessage(), QStringLiteral("请稍待片刻，列表还没加载完呢~ "));
    QVERIFY(w.detailsPage()->title().detailUrl.empty());

    s.fixture.messages.clear();
    // A tab change is undone at once, with an Information message instead of the commands' plain
    // one, and the window keeps its size.
    w.tabs()->setCurrentIndex(2);
    QCOMPARE(w.tabs()->currentIndex(), 0);
    QCOMPARE(s.fixture.messages.size(), size_t(1));
    QCOMPARE(s.fixture.messages.back().icon, QMessageBox::Information);
    QCOMPARE(w.size(), QSize(745, 873 + w.tabBarRoom()));

    // Once the load finishes, the refused commands have left no trace: the second step lands on
    // page 3.
    GuiFixture::settle();
    QCOMPARE(text(&w, "透明标签_页数"), QStringLiteral("3/3"));
    QVERIFY(!appState().listLoading);
}

namespace {

// The same red 40 × 60 picture in each format, so rows differ only in encoding. Its 2:3 shape
// scales to the 20 × 30 asked for below without distortion.
QByteArray encoded(const char* format)
{
    QImage image(40, 60, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

// Posters are read by the format their first bytes announce (without
// loading every image plugin to guess), and only in the formats posters come
// in: anything else, an icon whose directory names one size around a picture
// of another included, reads as none, as does a picture whose bytes break
// off or whose header declares more than a poster.
void LibraryPageTest::picturesOfEveryFormat_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("announced");
    QTest::addColumn<bool>("readable");
    const QByteArray gif = QByteArray::fromHex(
        "47494638396101000100800000ff000000000021f90401000000002c00000000010001000002024401003b");
    QTest::newRow("png") << encoded("PNG") << QByteArray("png") << true;
    QTest::newRow("jpeg") << encoded("JPEG") << QByteArray("jpeg") << true;
    QTest::newRow("gif") << gif << QByteArray("gif") << true;
    QTest::newRow("bmp") << encoded("BMP") << QByteArray("bmp") << true;
    QTest::newRow("progressive jpeg, ten scans")
        << QByteArray::fromStdString(demo::jpegWithScans(320, 448, 10)) << QByteArray("jpeg") << true;
    // Qt can write PPM, but posters never come in it, so it must not be recognised.
    QTest::newRow("ppm, no poster format") << encoded("PPM") << QByteArray() << false;
    QTest::newRow("icon around a png of 4090 x 4090")
        << QByteArray::fromStdString(demo::hostilePicture(demo::HostilePicture::IconAroundHugePng)) << QByteArray()
        << false;
    // Only the first 40 bytes of a PNG: the format still reads as png, the picture as none.
    QTest::newRow("png cut short") << encoded("PNG").left(40) << QByteArray("png") << false;
    // A PNG's 8-byte signature in front of a JPEG's bytes past its own first 8. The first bytes
    // decide the announced format, and decoding then fails.
    QTest::newRow("png signature, jpeg body")
        << QByteArray("\x89PNG\r\n\x1a\n", 8) + encoded("JPEG").mid(8) << QByteArray("png") << false;
    QTest::newRow("text") << QByteArray("<html>not a picture</html>") << QByteArray() << false;
    // Nothing at all announces no format and decodes to a null image.
    QTest::newRow("empty") << QByteArray() << QByteArray() << false;
    const auto hostile = [](demo::HostilePicture kind) {
        return QByteArray::fromStdString(demo::hostilePicture(kind));
    };
    QTest::newRow("progressive jpeg declaring 12000 x 12000")
        << hostile(demo::HostilePicture::ProgressiveJpeg) << QByteArray("jpeg") << false;
    QTest::newRow("png declaring 30000 x 30000")
        << hostile(demo::HostilePicture::HugePng) << QByteArray("png") << false;
    QTest::newRow("png with broken data") << hostile(demo::HostilePicture::CorruptPng) << QByteArray("png") << false;
    QTest::newRow("jpeg of 100,000 scans") << hostile(demo::HostilePicture::ScanBomb) << QByteArray("jpeg") << false;
    QTest::newRow("png declaring 8193 x 1, wider than any poster")
        << QByteArray::fromStdString(demo::oversizedPng(8193, 1)) << QByteArray("png") << false;
}

void LibraryPageTest::picturesOfEveryFormat()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, announced);
    QFETCH(bool, readable);
    // The announced format is read from the bytes alone; an empty result means not a poster
    // format.
    QCOMPARE(imageFormatOf(bytes), announced);
    const QImage poster = decodeScaledImage(bytes, QSize(20, 30));
    QCOMPARE(!poster.isNull(), readable);
    // A readable picture comes back at exactly the size asked for, 20 × 30.
    if (readable)
        QCOMPARE(poster.size(), QSize(20, 30));
}

// Runs this class through the shared GUI main: offscreen by default, with no quitting on the last
// window's close.
PELIZO_GUI_TEST_MAIN(LibraryPageTest)

#include "library_page_test.moc"
