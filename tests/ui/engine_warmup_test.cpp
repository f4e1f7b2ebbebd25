// The engine started ahead of the player: reading a details page, resting
// the pointer on its episodes (or moving through them by keys) or pressing on one prepares a page whose renderer the
// player's browser then plays in; a glance at a title prepares nothing, and leaving for the grid closes what was
// prepared.
#include "player/engine_warmup.h"
#include "player_fixture.h"
#include "ui/details_page.h"

#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QWebEnginePage>
#include <map>
#include <unistd.h>
#include <vector>

using namespace pelizo;
using namespace pelizo::testing;

namespace {

bool isZygote(qint64 pid)
{
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains("--type=zygote");
}

// The engine's renderer processes below this one: what its zygotes forked
// (they keep the zygote's command line).
std::vector<qint64> renderers()
{
    std::map<qint64, std::vector<qint64>> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children[fields[1].toLongLong()].push_back(pid);
    }
    std::vector<qint64> found, todo{::getpid()};
    while (!todo.empty()) {
        const qint64 pid = todo.back();
        todo.pop_back();
        const bool zygote = isZygote(pid);
        for (qint64 child : children[pid]) {
            todo.push_back(child);
            if (zygote)
                found.push_back(child);
        }
    }
    return found;
}

EngineWarmup* warmupOf(OpenTitle& open) { return open.window.detailsPage()->findChild<EngineWarmup*>(); }

QTabWidget* pagesOf(OpenTitle& open) { return open.window.findChild<QTabWidget*>(QStringLiteral("高级选择夹1")); }

} // namespace

class EngineWarmupTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { EngineWarmup::setDelays(3600000, 3600000, 3600000, false); }
    void aGlancePreparesNothing();
    void readingPreparesThePageThePlayerTakes();
    void thePointerPrepares_data();
    void thePointerPrepares();
    void browsingAwayClosesThePreparedPage();
};

void EngineWarmupTest::aGlancePreparesNothing()
{
    EngineWarmup::setDelays(400, 100, 3600000, true);
    OpenTitle open(true, 2);
    EngineWarmup* warmup = warmupOf(open);
    QVERIFY(warmup);
    // A list shown under a pointer that did not move is no intent.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(open.episodes->viewport(), &enter);
    pagesOf(open)->setCurrentIndex(0);
    QTest::qWait(800);
    QVERIFY(!warmup->prepared());
    QVERIFY(renderers().empty());
}

void EngineWarmupTest::readingPreparesThePageThePlayerTakes()
{
    EngineWarmup::setDelays(200, 3600000, 3600000);
    OpenTitle open(true, 2);
    QTRY_VERIFY_WITH_TIMEOUT(warmupOf(open)->prepared(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(renderers().size(), size_t(1), 20000);
    const qint64 ready = renderers().front();

    PlayerWindow* player = open.play(0);
    QVERIFY(player);
    QWebEngineView* view = viewOf(player);
    QVERIFY(videoPlays(view));
    // The episode plays in the renderer that was started ahead of it.
    QCOMPARE(view->page()->renderProcessPid(), ready);
    QCOMPARE(renderers(), std::vector<qint64>{ready});
    QVERIFY(view->url().toString().endsWith(open.episode(0)));
    closePlayer(player);
}

void EngineWarmupTest::thePointerPrepares_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("resting on the episodes") << QStringLiteral("rest");
    QTest::newRow("pressing on an episode") << QStringLiteral("press");
    QTest::newRow("keys moving through the episodes") << QStringLiteral("keys");
}

void EngineWarmupTest::thePointerPrepares()
{
    QFETCH(QString, how);
    const bool press = how == QLatin1String("press");
    EngineWarmup::setDelays(3600000, press ? 3600000 : 100, 3600000, press);
    OpenTitle open(true, 2);
    QVERIFY(!warmupOf(open)->prepared());
    const QPoint at = open.episodes->visualItemRect(open.episodes->topLevelItem(0)).center();
    if (how == QLatin1String("keys")) {
        QTest::keyClick(open.episodes, Qt::Key_Down);
    } else if (press) {
        QTest::mousePress(open.episodes->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(open.episodes->viewport(), Qt::LeftButton, {}, at);
    } else {
        QMouseEvent move(QEvent::MouseMove, at, open.episodes->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         {});
        QApplication::sendEvent(open.episodes->viewport(), &move);
    }
    QTRY_VERIFY_WITH_TIMEOUT(warmupOf(open)->prepared(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(renderers().size(), size_t(1), 20000);
}

void EngineWarmupTest::browsingAwayClosesThePreparedPage()
{
    EngineWarmup::setDelays(100, 3600000, 300);
    OpenTitle open(true, 2);
    QTRY_VERIFY_WITH_TIMEOUT(warmupOf(open)->prepared(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(renderers().size(), size_t(1), 20000);
    pagesOf(open)->setCurrentIndex(0);
    QTRY_VERIFY_WITH_TIMEOUT(renderers().empty(), 20000);
    QVERIFY(!warmupOf(open)->prepared());
    // Back on the title, it is prepared again.
    pagesOf(open)->setCurrentIndex(1);
    QTRY_VERIFY_WITH_TIMEOUT(warmupOf(open)->prepared(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(renderers().size(), size_t(1), 20000);
}

int main(int argc, char** argv) { return runWithEngine<EngineWarmupTest>(argc, argv); }

#include "engine_warmup_test.moc"
