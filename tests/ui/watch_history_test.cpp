// The watch history end to end: the player keeps the second reached, the
// 功能 page lists the title, and 继续观看 (Enter on the row, or the details
// page's button) plays on from there.
#include "player_fixture.h"
#include "ui/functions_page.h"
#include "widgets/history_service.h"
#include "widgets/preferences.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <algorithm>

using namespace pelizo;
using namespace pelizo::testing;

namespace {

double clockOf(PlayerWindow* player)
{
    return evaluate(viewOf(player),
                    "document.querySelector('video') ? document.querySelector('video').currentTime : -1")
        .toDouble();
}

std::optional<HistoryEntry> stored(HistoryService& history, const std::string& url)
{
    std::optional<HistoryEntry> found;
    bool done = false;
    history.find(url, [&](std::optional<HistoryEntry> e) {
        found = std::move(e);
        done = true;
    });
    (void)QTest::qWaitFor([&] { return done; }, 10000);
    return found;
}

} // namespace

class WatchHistoryTest : public QObject {
    Q_OBJECT
private slots:
    void keptAndContinued_data();
    void keptAndContinued();
    void historyOffErasesTheFile();
    void noPlaceForTheHistory();
    void aFirstRunMakesTheFolder();
    void smallThingsPersist();
};

void WatchHistoryTest::keptAndContinued_data()
{
    QTest::addColumn<int>("line");
    QTest::newRow("线路1: a plain file") << 0;
    QTest::newRow("线路2: MediaSource") << 1;
}

void WatchHistoryTest::keptAndContinued()
{
    QFETCH(int, line);
    OpenTitle open(true, 2);
    const std::string url = open.window.detailsPage()->title().detailUrl;
    PlayerWindow* player = open.play(3);
    QVERIFY(player);
    if (line != 0) {
        player->findChild<QComboBox*>(QStringLiteral("组合框_线路"))->setCurrentIndex(line);
        player->playCurrentEpisode();
    }
    QTRY_VERIFY_WITH_TIMEOUT(player->linePlays(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(clockOf(player) >= 6, 20000);
    closePlayer(player);

    const auto entry = stored(*open.window.history(), url);
    QVERIFY(entry);
    QVERIFY2(entry->position >= 5 && entry->position <= 7.5, qPrintable(QString::number(entry->position)));
    QCOMPARE(entry->episode, 3);
    QCOMPARE(entry->line, line);
    QVERIFY(qAbs(entry->duration - 10) < 0.1); // the demo video: 10 s, a fragmented file a little more
    QCOMPARE(toQt(entry->title), open.title->text());

    // The 功能 page lists it; Enter on the row plays that episode on, on that line.
    open.window.tabs()->setCurrentIndex(4);
    auto* list = open.window.findChild<QTreeWidget*>(QStringLiteral("观看记录列表"));
    QTRY_COMPARE_WITH_TIMEOUT(list->topLevelItemCount(), 1, 10000);
    QCOMPARE(list->topLevelItem(0)->text(0), open.title->text());
    QVERIFY(list->topLevelItem(0)->text(1).startsWith(open.episodes->topLevelItem(3)->text(0) + " 0:0"));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT((player = visiblePlayer()) != nullptr, 30000);
    QCOMPARE(player->windowTitle(), open.title->text() + " - " + open.episodes->topLevelItem(3)->text(0));
    QCOMPARE(player->findChild<QComboBox*>(QStringLiteral("组合框_线路"))->currentIndex(), line);
    QTRY_VERIFY_WITH_TIMEOUT(player->linePlays(), 30000);
    // From the second reached: the seek follows the first moving frame.
    QTRY_VERIFY_WITH_TIMEOUT(clockOf(player) >= 5, 10000);
    closePlayer(player);

    // The details page offers the same, and marks the episodes before it.
    auto* resume = open.window.findChild<QPushButton*>(QStringLiteral("继续观看"));
    QTRY_VERIFY_WITH_TIMEOUT(resume->isVisible(), 10000);
    QCOMPARE(resume->text(), QStringLiteral("继续观看 第4集"));
    QCOMPARE(open.episodes->topLevelItem(1)->toolTip(0), QStringLiteral("已看过"));
    QVERIFY(open.episodes->topLevelItem(3)->toolTip(0).startsWith(QStringLiteral("看到 0:0")));
    // Opened again, the title has that episode chosen, so that Enter goes on
    // with it.
    open.window.tabs()->setCurrentIndex(0);
    doubleClick(open.window.libraryPage()->tilePicture(2));
    QTRY_COMPARE_WITH_TIMEOUT(open.episodes->indexOfTopLevelItem(open.episodes->currentItem()), 3, 10000);

    // Delete on the row removes it, and it alone.
    open.window.tabs()->setCurrentIndex(4);
    QTRY_COMPARE_WITH_TIMEOUT(list->topLevelItemCount(), 1, 10000);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    QTRY_COMPARE_WITH_TIMEOUT(list->topLevelItemCount(), 0, 10000);
    QVERIFY(!stored(*open.window.history(), url));
}

void WatchHistoryTest::historyOffErasesTheFile()
{
    OpenTitle open(true, 2);
    PlayerWindow* player = open.play(0);
    QVERIFY(player);
    QTRY_VERIFY_WITH_TIMEOUT(player->linePlays(), 30000);
    closePlayer(player);
    const QString file = QString::fromStdString(open.fixture.settings.historyFile);
    open.window.history()->waitForIdle();
    QVERIFY(QFile::exists(file));

    open.window.tabs()->setCurrentIndex(3);
    // 清除全部记录 empties it, and keeps it on.
    const std::string url = open.window.detailsPage()->title().detailUrl;
    QVERIFY(stored(*open.window.history(), url));
    QTest::mouseClick(open.window.findChild<QPushButton*>(QStringLiteral("清除全部记录")), Qt::LeftButton);
    open.window.history()->waitForIdle();
    QVERIFY(!stored(*open.window.history(), url));
    QVERIFY(open.window.history()->enabled());
    auto* keep = open.window.findChild<QCheckBox*>(QStringLiteral("记录观看历史"));
    QVERIFY(keep->isChecked());
    keep->click();
    open.window.history()->waitForIdle();
    QVERIFY(!QFile::exists(file));
    QVERIFY(!open.window.preferences()->historyEnabled());
    // Nothing is written while it is off.
    player = open.play(1);
    QVERIFY(player);
    QTRY_VERIFY_WITH_TIMEOUT(player->linePlays(), 30000);
    closePlayer(player);
    open.window.history()->waitForIdle();
    QVERIFY(!QFile::exists(file));
}

// A data folder that cannot be made: the history lives in memory for the
// run, the 功能 page and one message say so, and the program plays on.
void WatchHistoryTest::noPlaceForTheHistory()
{
    GuiFixture fixture;
    QFile blocker(fixture.scratch.path() + "/data");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    fixture.settings.historyFile = fixture.scratch.path().toStdString() + "/data/history.sqlite3";
    MainWindow window(fixture.settings);
    window.show();
    QVERIFY(window.runCreatedHandler());
    window.history()->waitForIdle();
    window.tabs()->setCurrentIndex(4);
    auto* note = window.findChild<QLabel*>(QStringLiteral("观看记录提示"));
    QTRY_VERIFY_WITH_TIMEOUT(note->text().startsWith(QStringLiteral("数据文件夹")), 10000);
    QVERIFY(window.history()->inMemory());
    const auto aboutTheFolder = [&fixture] {
        return std::count_if(fixture.messages.begin(), fixture.messages.end(), [&fixture](const MessageRecord& m) {
            return m.text.contains(fixture.scratch.path() + "/data");
        });
    };
    QCOMPARE(aboutTheFolder(), 1);
    QCOMPARE(window.findChild<QTreeWidget*>(QStringLiteral("观看记录列表"))->topLevelItemCount(), 0);
    // Titles still open.
    window.tabs()->setCurrentIndex(0);
    GuiFixture::settle();
    doubleClick(window.libraryPage()->tilePicture(2));
    QTRY_VERIFY_WITH_TIMEOUT(window.findChild<QTreeWidget*>(QStringLiteral("超级列表框_剧集"))->topLevelItemCount() > 0,
                             20000);
}

// On a first run the data folder is not there yet: it is made, the user's own.
void WatchHistoryTest::aFirstRunMakesTheFolder()
{
    QTemporaryDir home;
    const QString folder = home.path() + "/.local/share/pelizo";
    HistoryService service((folder + "/history.sqlite3").toStdString(), true);
    HistoryEntry entry;
    entry.detailUrl = "http://tv.localhost/1.html";
    service.save(entry);
    service.waitForIdle();
    QVERIFY(service.problem().isEmpty());
    QVERIFY(QFile::exists(folder + "/history.sqlite3"));
    QCOMPARE(QFile::permissions(folder) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
}

// The last category and the player's size come back in the next run.
void WatchHistoryTest::smallThingsPersist()
{
    QTemporaryDir kept;
    const QString conf = kept.path() + "/pelizo.conf";
    {
        OpenTitle open(false, 2); // films
        PlayerWindow* player = open.play(0);
        QVERIFY(player);
        player->resize(700, 500); // within the offscreen screen
        closePlayer(player);
        open.window.close();
        GuiFixture::settle(); // the preferences reach their file from the event loop
        QVERIFY(QFile::copy(QString::fromStdString(open.fixture.settings.preferencesFile), conf));
    }
    GuiFixture fixture;
    fixture.settings.preferencesFile = conf.toStdString();
    MainWindow window(fixture.settings);
    window.show();
    QVERIFY(window.runCreatedHandler());
    QVERIFY(window.findChild<QRadioButton*>(QStringLiteral("单选框_电影"))->isChecked());
    QCOMPARE(appState().listingCategory, 1);
    QCOMPARE(window.preferences()->playerSize(), QSize(700, 500));
}

int main(int argc, char** argv) { return runWithEngine<WatchHistoryTest>(argc, argv); }

#include "watch_history_test.moc"
