// A line that fails, stays silent or plays nothing is left for the next one
// by itself; the line that played is where the next episode and the next
// player start; when every line fails, the player says so and offers 重试.
// What each line did is kept in the history: the chooser shows it, the
// failover follows it, and it outlives the program.
#include "demo/faults.h"
#include "history/line_record.h"
#include "player/player_window.h"
#include "player_fixture.h"
#include "widgets/history_service.h"

#include <QComboBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWebEngineView>

using namespace pelizo;
using namespace pelizo::testing;
using demo::LineFault;

Q_DECLARE_METATYPE(pelizo::demo::LineFault)

namespace {

QLabel* hintOf(PlayerWindow* player) { return player->findChild<QLabel*>(QStringLiteral("透明标签1")); }
QComboBox* linesOf(PlayerWindow* player) { return player->findChild<QComboBox*>(QStringLiteral("组合框_线路")); }

// "线路2 · 0.8秒", with whatever time it took.
bool playedIn(const QString& text, int line, const QString& after = QString())
{
    return QRegularExpression(QStringLiteral("^线路%1 · \\d+\\.\\d秒%2$").arg(line).arg(after)).match(text).hasMatch();
}

} // namespace

class LineFailoverTest : public QObject {
    Q_OBJECT
private slots:
    void aDeadLineGivesWayToTheNext_data();
    void aDeadLineGivesWayToTheNext();
    void everyLineDead();
    void thePlayedLineIsRemembered();
    void theRecordOrdersTheLines();
    void theRecordOutlivesARestart();
    void aTrialClipIsMarked();
};

void LineFailoverTest::aDeadLineGivesWayToTheNext_data()
{
    QTest::addColumn<LineFault>("fault");
    QTest::addColumn<int>("timeLimitMs");
    QTest::newRow("refused") << LineFault::Refused << 20000;
    QTest::newRow("silent") << LineFault::Silent << 1500;
    QTest::newRow("a page whose video never starts") << LineFault::NoVideo << 3000;
    // Far beyond the wait below: the video's error fails the line, not the limit.
    QTest::newRow("a video that reports an error") << LineFault::VideoError << 120000;
}

void LineFailoverTest::aDeadLineGivesWayToTheNext()
{
    QFETCH(LineFault, fault);
    QFETCH(int, timeLimitMs);
    demo::DemoOptions options;
    options.lineFaults[1] = fault;
    OpenTitle open(true, 2, options);
    open.window.detailsPage()->setFailoverTimes({timeLimitMs, 3000});
    PlayerWindow* player = open.play(0);
    QVERIFY(player);
    QLabel* hint = hintOf(player);
    QTRY_COMPARE_WITH_TIMEOUT(hint->text(), QStringLiteral("线路1打不开，3秒后自动换到线路2"), 20000);
    QVERIFY(player->findChild<QPushButton*>(QStringLiteral("取消换线"))->isVisible());
    QVERIFY(!hint->toolTip().isEmpty());
    QVERIFY(open.window.lineMemory().hasFailed(open.window.detailsPage()->title().detailUrl, 0));

    QTRY_COMPARE_WITH_TIMEOUT(linesOf(player)->currentIndex(), 1, 10000);
    QVERIFY(videoPlays(viewOf(player)));
    QTRY_VERIFY_WITH_TIMEOUT(player->linePlays(), 10000);
    QCOMPARE(hint->text(), kHint);
    QVERIFY(!player->findChild<QLabel*>(QStringLiteral("加载遮罩"))->isVisible());
    closePlayer(player);
}

void LineFailoverTest::everyLineDead()
{
    demo::DemoOptions options;
    options.lineFaults = {{1, LineFault::Refused}, {2, LineFault::Refused}, {3, LineFault::Refused}};
    OpenTitle open(true, 2, options);
    open.window.detailsPage()->setFailoverTimes({20000, 200});
    PlayerWindow* player = open.play(0);
    QVERIFY(player);
    auto* retry = player->findChild<QPushButton*>(QStringLiteral("重试线路"));
    QTRY_COMPARE_WITH_TIMEOUT(hintOf(player)->text(), QStringLiteral("所有线路都无法播放，请稍后再试"), 30000);
    QVERIFY(retry->isVisible());
    QVERIFY(hintOf(player)->geometry().right() < retry->x());
    for (const char* service : {"/jiexi/1.html", "/jiexi/2.html", "/jiexi/3.html"})
        QCOMPARE(open.requestsFor(QString::fromLatin1(service), open.episode(0)), 1);
    // 重试 goes round the lines once more, from the first.
    QTest::mouseClick(retry, Qt::LeftButton);
    QCOMPARE(linesOf(player)->currentIndex(), 0);
    QVERIFY(!retry->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(open.requestsFor("/jiexi/3.html", open.episode(0)), 2, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(retry->isVisible(), 30000);
    closePlayer(player);
}

void LineFailoverTest::thePlayedLineIsRemembered()
{
    demo::DemoOptions options;
    options.lineFaults[1] = LineFault::Refused;
    OpenTitle open(true, 2, options);
    open.window.detailsPage()->setFailoverTimes({20000, 200});
    PlayerWindow* player = open.play(0);
    QVERIFY(player);
    QTRY_VERIFY_WITH_TIMEOUT(player->linePlays(), 30000);
    QCOMPARE(linesOf(player)->currentIndex(), 1);

    // 下一集 stays on line 2.
    QTest::mouseClick(player->findChild<QPushButton*>(QStringLiteral("下一集")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(open.requestsFor("/jiexi/2.html", open.episode(1)) == 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(player->linePlays(), 30000);
    closePlayer(player);

    // So does a new player on this title.
    player = open.play(3);
    QVERIFY(player);
    QCOMPARE(linesOf(player)->currentIndex(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(open.requestsFor("/jiexi/2.html", open.episode(3)) == 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(player->linePlays(), 30000);
    for (int row : {1, 3})
        QCOMPARE(open.requestsFor("/jiexi/1.html", open.episode(row)), 0);
    closePlayer(player);
}

void LineFailoverTest::theRecordOrdersTheLines()
{
    demo::DemoOptions options;
    options.lineFaults[3] = LineFault::Refused;
    OpenTitle open(true, 2, options);
    open.window.detailsPage()->setFailoverTimes({20000, 3000});
    // Line 1 failed three times in a row, line 3 played, line 2 was never tried.
    HistoryService* history = open.window.history();
    const std::vector<std::string> lines = appState().InterfaceList;
    QCOMPARE(lines.size(), size_t(3));
    const auto tried = [&](int line, LineOutcome outcome, int firstFrameMs) {
        LineAttempt attempt;
        attempt.lineAddress = lines[static_cast<size_t>(line)];
        attempt.line = line;
        attempt.at = 1;
        attempt.outcome = outcome;
        attempt.firstFrameMs = firstFrameMs;
        attempt.httpStatus = outcome == LineOutcome::HttpStatus ? 502 : 0;
        history->saveAttempt(attempt);
    };
    for (int n = 0; n < 3; ++n)
        tried(0, LineOutcome::HttpStatus, 0);
    tried(2, LineOutcome::Played, 500);
    history->waitForIdle();
    QTRY_COMPARE(history->lineAttempts().size(), size_t(4));

    PlayerWindow* player = open.play(0);
    QVERIFY(player);
    QComboBox* chooser = linesOf(player);
    QCOMPARE(player->failover().order(), std::vector<int>({2, 1, 0}));
    QCOMPARE(chooser->itemText(0), QStringLiteral("线路1 · 最近3次失败"));
    QCOMPARE(chooser->itemText(1), QStringLiteral("线路2"));
    // Line 3 first; it is refused now, and line 2 comes next, not line 1.
    QTRY_COMPARE_WITH_TIMEOUT(hintOf(player)->text(), QStringLiteral("线路3打不开，3秒后自动换到线路2"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(chooser->currentIndex(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(player->linePlays(), 30000);
    QCOMPARE(open.requestsFor("/jiexi/1.html", QString()), 0);
    QTRY_COMPARE_WITH_TIMEOUT(chooser->itemText(2), QStringLiteral("线路3 · 上次失败"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(playedIn(chooser->itemText(1), 2), 10000);
    const std::vector<LineAttempt>& kept = history->lineAttempts();
    QCOMPARE(kept.size(), size_t(6)); // the four above, line 3 refused, line 2 played
    QCOMPARE(kept.back().httpStatus, 502);
    QCOMPARE(lineRecord(kept, lines[2]).last, std::optional(LineOutcome::HttpStatus)); // the 503 of the demo
    closePlayer(player);
}

void LineFailoverTest::theRecordOutlivesARestart()
{
    QTemporaryDir kept;
    const std::string file = kept.path().toStdString() + "/history.sqlite3";
    std::unique_ptr<demo::DemoSite> site; // the lines stay where they were
    {
        demo::DemoOptions options;
        options.lineFaults[1] = LineFault::Refused;
        OpenTitle open(true, 2, options, file);
        open.window.detailsPage()->setFailoverTimes({20000, 200});
        PlayerWindow* player = open.play(0);
        QVERIFY(player);
        QTRY_VERIFY_WITH_TIMEOUT(player->linePlays(), 30000);
        QCOMPARE(linesOf(player)->currentIndex(), 1);
        closePlayer(player);
        open.window.history()->waitForIdle();
        site = std::move(open.fixture.site);
    }
    // The program again: what the lines did last time decides, in this run's
    // first player, and line 1 is not tried before the line that played.
    OpenTitle open(true, 2, std::move(site), file);
    const int refusedBefore = open.requestsFor("/jiexi/1.html", QString());
    open.window.history()->waitForIdle();
    QTRY_COMPARE(open.window.history()->lineAttempts().size(), size_t(2));
    PlayerWindow* player = open.play(0);
    QVERIFY(player);
    QComboBox* chooser = linesOf(player);
    QCOMPARE(chooser->currentIndex(), 1);
    QCOMPARE(chooser->itemText(0), QStringLiteral("线路1 · 上次失败"));
    QVERIFY2(playedIn(chooser->itemText(1), 2), qPrintable(chooser->itemText(1)));
    QCOMPARE(chooser->itemText(2), QStringLiteral("线路3"));
    QTRY_VERIFY_WITH_TIMEOUT(player->linePlays(), 30000);
    QCOMPARE(open.requestsFor("/jiexi/1.html", QString()), refusedBefore);
    closePlayer(player);
}

// Line 2 streams the episode's first 3 s where line 1 plays its 10 s.
void LineFailoverTest::aTrialClipIsMarked()
{
    demo::DemoOptions options;
    options.lineFaults[2] = LineFault::TrialClip;
    OpenTitle open(true, 2, options);
    PlayerWindow* player = open.play(0);
    QVERIFY(player);
    QComboBox* chooser = linesOf(player);
    QTRY_VERIFY_WITH_TIMEOUT(player->linePlays(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(playedIn(chooser->itemText(0), 1), 10000);
    chooser->setCurrentIndex(1);
    QTest::mouseClick(player->findChild<QPushButton*>(QStringLiteral("刷新")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(player->linePlays(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(playedIn(chooser->itemText(1), 2, QStringLiteral(" · 试看")), 20000);
    QVERIFY(playedIn(chooser->itemText(0), 1));
    closePlayer(player);
}

int main(int argc, char** argv) { return runWithEngine<LineFailoverTest>(argc, argv); }

#include "line_failover_test.moc"
