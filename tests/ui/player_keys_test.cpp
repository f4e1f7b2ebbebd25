// The player by keyboard: keys that reach the page's video in whatever frame
// it plays, or the page itself when it has none; episodes, lines and full
// screen by key; the list of keys; names for a screen reader.
#include "demo/faults.h"
#include "player/player_window.h"
#include "player_fixture.h"

#include <QComboBox>
#include <QDialog>
#include <QTreeWidget>
#include <QWebEngineView>

using namespace pelizo;
using namespace pelizo::testing;

namespace {

// A key pressed where a user's key goes: into the page, once the window is
// active and the page has the focus.
void pressInPage(PlayerWindow* player, Qt::Key key)
{
    // The view's focus proxy is the widget that takes the page's keyboard input when there is one.
    // The window is activated and waited for first, so the key press goes where a user's key would
    // go.
    QWebEngineView* view = viewOf(player);
    player->activateWindow();
    (void)QTest::qWaitForWindowActive(player);
    view->setFocus();
    QWidget* surface = view->focusProxy() ? view->focusProxy() : view;
    QTest::keyClick(surface, key);
}

double videoNumber(QWebEngineView* view, const char* property)
{
    return evaluate(view, QStringLiteral("document.querySelector('video').%1").arg(QLatin1String(property))).toDouble();
}

} // namespace

// Each test opens tile 2 of the series, plays row 0 and closes the player again with closePlayer,
// so every case starts from a fresh main window.
class PlayerKeysTest : public QObject {
    Q_OBJECT
private slots:
    void keysReachTheVideo_data();
    void keysReachTheVideo();
    void episodesAndLinesByKey();
    void fullScreenByKey();
    void aPageWithoutVideoGetsTheKey();
    void shortcutListAndNames();
};

// The test runs once for each row: line index 0 serves a plain file, and index 1 feeds the video
// through MediaSource.
void PlayerKeysTest::keysReachTheVideo_data()
{
    QTest::addColumn<int>("line");
    QTest::newRow("线路1: a plain file") << 0;
    QTest::newRow("线路2: MediaSource") << 1;
}

void PlayerKeysTest::keysReachTheVideo()
{
    QFETCH(int, line);
    OpenTitle open(true, 2);
    PlayerWindow* player = open.play(0);
    QVERIFY(player);
    // For the second line, the combo box is switched and the episode replayed. The page title is
    // awaited so that the keys reach the new page and not the one it replaced.
    if (line != 0) {
        player->findChild<QComboBox*>(QStringLiteral("组合框_线路"))->setCurrentIndex(line);
        player->playCurrentEpisode();
        QTRY_COMPARE_WITH_TIMEOUT(viewOf(player)->title(), QStringLiteral("演示解析线路 2"), 20000);
    }
    QWebEngineView* view = viewOf(player);
    QVERIFY(videoPlays(view));
    QTRY_VERIFY_WITH_TIMEOUT(player->linePlays(), 10000);

    // Space pauses, and the player hears of it from the page.
    pressInPage(player, Qt::Key_Space);
    // Two separate checks: the page's video really paused, and the player's own media state caught
    // up with it.
    QTRY_VERIFY_WITH_TIMEOUT(evaluate(view, "document.querySelector('video').paused").toBool(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(player->media().paused, 10000);
    // → and ← move the clock by 5 s.
    const double at = videoNumber(view, "currentTime");
    pressInPage(player, Qt::Key_Right);
    // The clock is paused, so a 5 s step from `at` must land above at + 4.5. The half second is
    // slack for where the seek lands.
    QTRY_VERIFY_WITH_TIMEOUT(videoNumber(view, "currentTime") > at + 4.5, 10000);
    pressInPage(player, Qt::Key_Left);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(videoNumber(view, "currentTime") - at) < 0.5, 10000);
    // ↑ and ↓ change the volume in tenths; the page starts at a half.
    pressInPage(player, Qt::Key_Up);
    // The volume starts at 0.5. One Up gives 0.6, and two Downs from there give 0.4. QTRY_COMPARE
    // on doubles compares fuzzily, so 0.5 + 0.1 matches 0.6.
    QTRY_COMPARE_WITH_TIMEOUT(videoNumber(view, "volume"), 0.6, 10000);
    pressInPage(player, Qt::Key_Down);
    pressInPage(player, Qt::Key_Down);
    QTRY_COMPARE_WITH_TIMEOUT(videoNumber(view, "volume"), 0.4, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(player->media().volume, 0.4, 10000);
    // Space again plays on.
    pressInPage(player, Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(!evaluate(view, "document.querySelector('video').paused").toBool(), 10000);
    closePlayer(player);
}

void PlayerKeysTest::episodesAndLinesByKey()
{
    OpenTitle open(true, 2);
    PlayerWindow* player = open.play(0);
    QVERIFY(player);
    const QString title = open.title->text();
    // Each step is a key and the episode row it should land on, in this order: N from row 0 to 1,
    // PageDown to 2, P back to 1, PageUp to 0.
    const struct {
        Qt::Key key;
        int row;
    } steps[] = {{Qt::Key_N, 1}, {Qt::Key_PageDown, 2}, {Qt::Key_P, 1}, {Qt::Key_PageUp, 0}};
    for (const auto& step : steps) {
        pressInPage(player, step.key);
        // The window title changes at once with the key. The parse request for that row's address
        // is awaited separately.
        QCOMPARE(player->windowTitle(), title + " - " + open.episodes->topLevelItem(step.row)->text(0));
        QTRY_VERIFY_WITH_TIMEOUT(open.requestsFor("/jiexi/1.html", open.episode(step.row)) > 0, 20000);
    }
    // At the first episode, the described message.
    pressInPage(player, Qt::Key_PageUp);
    QCOMPARE(open.fixture.lastMessage(), QStringLiteral("亲，这是第一集~"));
    // L: the next line, the same episode.
    pressInPage(player, Qt::Key_L);
    // L moves the line from index 0 to 1 and reloads episode 0 through /jiexi/2.html.
    QCOMPARE(player->findChild<QComboBox*>(QStringLiteral("组合框_线路"))->currentIndex(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(open.requestsFor("/jiexi/2.html", open.episode(0)) > 0, 20000);
    closePlayer(player);
}

void PlayerKeysTest::fullScreenByKey()
{
    OpenTitle open(true, 2);
    PlayerWindow* player = open.play(0);
    QVERIFY(player);
    QWebEngineView* view = viewOf(player);
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("演示解析线路 1"), 20000);
    // F is left with Escape. F11 is left with F, so F works as a toggle as well as an entry key.
    for (Qt::Key key : {Qt::Key_F, Qt::Key_F11}) {
        pressInPage(player, key);
        QTRY_VERIFY_WITH_TIMEOUT(player->isFullScreen(), 10000);
        QTRY_COMPARE(view->geometry(), player->rect());
        pressInPage(player, key == Qt::Key_F ? Qt::Key_Escape : Qt::Key_F);
        QTRY_VERIFY_WITH_TIMEOUT(!player->isFullScreen(), 10000);
        // In a window, the view sits below a 25 px tool row. It is 2 px narrower and 30 px shorter
        // than the player, so 1303×748 gives 1301×718.
        QTRY_COMPARE(view->geometry(), QRect(0, 25, player->width() - 2, player->height() - 30));
    }
    closePlayer(player);
}

void PlayerKeysTest::aPageWithoutVideoGetsTheKey()
{
    demo::DemoOptions options;
    options.lineFaults[1] = demo::LineFault::NoVideo;
    OpenTitle open(true, 2, options);
    // The long failover time keeps the page without video in place while the keys are pressed.
    open.window.detailsPage()->setFailoverTimes({120000, 3000}); // no switch to another line meanwhile
    PlayerWindow* player = open.play(0);
    QVERIFY(player);
    QWebEngineView* view = viewOf(player);
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("演示解析线路 1"), 20000);
    // The listener records every key the page's document hears. Space arrives as " ", hence the
    // expected " |ArrowRight".
    evaluate(view, "window.heard = []; document.addEventListener('keydown', function (e) { heard.push(e.key); });");
    pressInPage(player, Qt::Key_Space);
    pressInPage(player, Qt::Key_Right);
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(view, "heard.join('|')").toString(), QStringLiteral(" |ArrowRight"), 10000);
    closePlayer(player);
}

void PlayerKeysTest::shortcutListAndNames()
{
    OpenTitle open(true, 2);
    PlayerWindow* player = open.play(0);
    QVERIFY(player);
    // The accessible name is set only after the page exists, so it is awaited before any focusable
    // widget is checked for a name.
    QTRY_VERIFY_WITH_TIMEOUT(viewOf(player)->accessibleName() == QStringLiteral("播放页面"), 20000);
    const QStringList nameless = namelessFocusables(player);
    QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QStringLiteral(", "))));

    pressInPage(player, Qt::Key_F1);
    auto* list = player->findChild<QDialog*>(QStringLiteral("快捷键窗口"));
    QVERIFY(list && list->isVisible());
    auto* keys = list->findChild<QTreeWidget*>(QStringLiteral("快捷键列表"));
    QStringList described;
    for (int i = 0; i < keys->topLevelItemCount(); ++i)
        described << keys->topLevelItem(i)->text(0);
    // Each label must appear as the first column of some row of the shortcut list. Order and extra
    // rows are not checked.
    for (const char* key : {"空格（播放窗口）", "PgDn 或 N", "L", "F、F11 或双击视频"})
        QVERIFY2(described.contains(QString::fromUtf8(key)), key);
    list->close();
    closePlayer(player);
}

int main(int argc, char** argv) { return runWithEngine<PlayerKeysTest>(argc, argv); }

#include "player_keys_test.moc"
