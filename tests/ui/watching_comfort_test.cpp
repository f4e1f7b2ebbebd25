// The player's comforts with the real Qt WebEngine, offscreen, against the
// demo site on loopback, on a private session bus: the speed, the next
// episode after the end, and the screen kept awake (a fake screen saver).
#include "player/playback_comfort.h"
#include "player/screen_awake.h"
#include "player_fixture.h"
#include "widgets/preferences.h"

#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <vector>

using namespace pelizo;
using namespace pelizo::testing;

namespace {

// The demo's line 1 plays its video over and over; a parse page's video
// ordinarily ends. Sought to just before its end, it ends.
void playToTheEnd(PlayerWindow* player)
{
    evaluate(viewOf(player), QStringLiteral("document.querySelector('video').loop = false;"));
    player->sendToVideo("seekTo", 9.7);
}

double videoValue(PlayerWindow* player, const char* property)
{
    return evaluate(viewOf(player), QStringLiteral("(function(){var v=document.querySelector('video');"
                                                   "return v ? v.%1 : -1;})()")
                                        .arg(QLatin1String(property)))
        .toDouble();
}

// What a desktop's screen saver is told, on a connection of its own. The
// engine asks for itself too while a video plays; only Pelizo's own asks
// are counted.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    std::vector<uint> inhibited; // the cookies handed out to Pelizo
    std::vector<uint> released;
    uint held() const { return static_cast<uint>(inhibited.size() - released.size()); }
public slots:
    uint Inhibit(const QString& application, const QString& reason)
    {
        const uint cookie = ++handedOut + 100;
        if (application == QStringLiteral("Pelizo")) {
            lastReason = reason;
            inhibited.push_back(cookie);
        }
        return cookie;
    }
    void UnInhibit(uint cookie)
    {
        if (std::find(inhibited.begin(), inhibited.end(), cookie) != inhibited.end())
            released.push_back(cookie);
    }

public:
    QString lastReason;
    uint handedOut = 0;
};

} // namespace

class WatchingComfortTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void speedByKeyKeptOnTheNextEpisodeAndTheNextRun();
    void theNextEpisodeFollowsTheEnd();
    void theScreenStaysOnWhilePlaying();
};

// A test that failed half-way leaves no player for the next.
void WatchingComfortTest::cleanup()
{
    while (PlayerWindow* player = visiblePlayer())
        closePlayer(player);
}

void WatchingComfortTest::speedByKeyKeptOnTheNextEpisodeAndTheNextRun()
{
    OpenTitle open(true, 2);
    PlayerWindow* player = open.play(0);
    QVERIFY(player);
    QTRY_VERIFY_WITH_TIMEOUT(player->linePlays(), 30000);
    auto* speed = player->findChild<QPushButton*>(QStringLiteral("倍速"));
    QVERIFY(speed && speed->isVisible());
    QCOMPARE(speed->text(), QStringLiteral("倍速"));
    QTest::keyClick(player, Qt::Key_Equal);
    QTest::keyClick(player, Qt::Key_Equal);
    QCOMPARE(player->comfort()->rate(), 1.5);
    QCOMPARE(speed->text(), QStringLiteral("1.5×"));
    auto* notice = player->findChild<QLabel*>(QStringLiteral("倍速提示"));
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), QStringLiteral("1.5×"));
    QTRY_COMPARE_WITH_TIMEOUT(videoValue(player, "playbackRate"), 1.5, 10000);
    QTest::keyClick(player, Qt::Key_Minus);
    QTRY_COMPARE_WITH_TIMEOUT(videoValue(player, "playbackRate"), 1.25, 10000);
    // The ends of the offered speeds hold.
    for (int i = 0; i < 9; ++i)
        QTest::keyClick(player, Qt::Key_Equal);
    QCOMPARE(player->comfort()->rate(), 3.0);

    // The next episode plays at that speed too.
    player->nextEpisode();
    QTRY_VERIFY_WITH_TIMEOUT(player->linePlays(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(videoValue(player, "playbackRate"), 3.0, 10000);
    closePlayer(player);

    // Kept for the next run; and the next player starts at it.
    QCOMPARE(Preferences(open.fixture.settings.preferencesFile).playbackRate(), 3.0);
    player = open.play(1);
    QVERIFY(player);
    QTRY_VERIFY_WITH_TIMEOUT(player->linePlays(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(videoValue(player, "playbackRate"), 3.0, 10000);
    closePlayer(player);
}

void WatchingComfortTest::theNextEpisodeFollowsTheEnd()
{
    OpenTitle open(true, 2); // 14 episodes
    PlayerWindow* player = open.play(0);
    QVERIFY(player);
    QTRY_VERIFY_WITH_TIMEOUT(player->linePlays(), 30000);
    auto* card = player->findChild<QFrame*>(QStringLiteral("下一集卡片"));
    auto* text = player->findChild<QLabel*>(QStringLiteral("下一集提示"));

    // 取消 stops the countdown: the episode stays.
    playToTheEnd(player);
    QTRY_VERIFY_WITH_TIMEOUT(card->isVisible(), 15000);
    QVERIFY(text->text().startsWith(QStringLiteral("即将播放第2集 ")));
    QTest::mouseClick(player->findChild<QPushButton*>(QStringLiteral("取消下一集")), Qt::LeftButton);
    QVERIFY(!card->isVisible());
    QTest::qWait(1500);
    QCOMPARE(player->currentRow(), 0);

    // Left alone, the countdown ends in the next episode, on the same line.
    player->sendToVideo("seekTo", 2);
    QTRY_VERIFY_WITH_TIMEOUT(videoValue(player, "currentTime") < 5, 10000);
    playToTheEnd(player);
    QTRY_VERIFY_WITH_TIMEOUT(card->isVisible(), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(player->currentRow(), 1, (PlaybackComfort::kCountdownSeconds + 3) * 1000);
    QCOMPARE(player->windowTitle(), open.title->text() + QStringLiteral(" - 第2集"));
    QVERIFY(!card->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(player->linePlays(), 30000);

    // The last episode says so and stops there.
    player->playRow(13);
    QTRY_VERIFY_WITH_TIMEOUT(player->linePlays(), 30000);
    playToTheEnd(player);
    QTRY_VERIFY_WITH_TIMEOUT(card->isVisible(), 15000);
    QCOMPARE(text->text(), QStringLiteral("已是最后一集"));
    QTest::qWait(1500);
    QCOMPARE(player->currentRow(), 13);
    closePlayer(player);

    // Turned off in 设置: the end is the end.
    auto* autoNext = open.window.findChild<QCheckBox*>(QStringLiteral("自动播放下一集"));
    QVERIFY(autoNext && autoNext->isChecked());
    autoNext->setChecked(false);
    player = open.play(0);
    QVERIFY(player);
    QTRY_VERIFY_WITH_TIMEOUT(player->linePlays(), 30000);
    playToTheEnd(player);
    QTRY_VERIFY_WITH_TIMEOUT(videoValue(player, "ended") == 1, 15000);
    QTest::qWait(1000);
    QVERIFY(!player->findChild<QFrame*>(QStringLiteral("下一集卡片"))->isVisible());
    QCOMPARE(player->currentRow(), 0);
    closePlayer(player);
}

void WatchingComfortTest::theScreenStaysOnWhilePlaying()
{
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("no session bus: run under dbus-run-session");
    QDBusConnection saverBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("saver"));
    FakeScreenSaver saver;
    QVERIFY(saverBus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver,
                                    QDBusConnection::ExportAllSlots));
    QVERIFY(saverBus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));

    OpenTitle open(true, 2);
    PlayerWindow* player = open.play(0);
    QVERIFY(player);
    QTRY_VERIFY_WITH_TIMEOUT(player->linePlays(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(saver.held(), 1u, 10000);
    QCOMPARE(saver.lastReason, QString::fromUtf8(ScreenAwake::kReason));
    QVERIFY(player->screenAwake().held());

    // Paused, the screen may go dark; playing again, it stays on again.
    player->togglePause();
    QTRY_COMPARE_WITH_TIMEOUT(saver.held(), 0u, 10000);
    QCOMPARE(saver.released.back(), saver.inhibited.back());
    QTest::qWait(700); // a paused video's reports ask for nothing
    QCOMPARE(saver.inhibited.size(), size_t(1));
    player->togglePause();
    QTRY_COMPARE_WITH_TIMEOUT(saver.held(), 1u, 10000);

    // Closed while playing: given back.
    closePlayer(player);
    QTRY_COMPARE_WITH_TIMEOUT(saver.held(), 0u, 10000);
    QCOMPARE(saver.inhibited.size(), size_t(2));
    saverBus.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
    QDBusConnection::disconnectFromBus(QStringLiteral("saver"));
}

int main(int argc, char** argv) { return runWithEngine<WatchingComfortTest>(argc, argv); }

#include "watching_comfort_test.moc"
