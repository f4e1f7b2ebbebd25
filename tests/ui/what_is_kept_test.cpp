// What the program keeps for the user, and where: only in folders of the
// user's own, never taking what someone planted for the user's; a file it
// may not write kept as it is; and only what a video and a screen can have.
#include "app/data_folder.h"
#include "gui_fixture.h"
#include "gui_main.h"
#include "history/history_store.h"
#include "player/player_window.h"
#include "ui/functions_page.h"
#include "ui/main_window.h"
#include "widgets/history_service.h"
#include "widgets/preferences.h"

#include <QCryptographicHash>
#include <QDir>
#include <QScreen>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace pelizo;
using namespace pelizo::testing;

namespace {

// Every file of a folder and a hash of its bytes.
std::map<QString, QByteArray> snapshot(const QString& folder)
{
    std::map<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(folder + "/" + name);
        (void)file.open(QIODevice::ReadOnly);
        files[name] = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
    }
    return files;
}

HistoryEntry row(const std::string& url)
{
    HistoryEntry e;
    e.detailUrl = url;
    e.title = "T";
    e.category = 2;
    e.position = 12;
    e.duration = 100;
    e.watchedAt = 1000;
    return e;
}

std::vector<HistoryEntry> rowsOf(HistoryService& history)
{
    std::vector<HistoryEntry> rows;
    bool done = false;
    history.recent(100, [&](std::vector<HistoryEntry> found) {
        rows = std::move(found);
        done = true;
    });
    (void)QTest::qWaitFor([&] { return done; }, 10000);
    return rows;
}

// SQL of the test's own on `file`, as another program would run it.
bool writeDirectly(const QString& file, const QStringList& statements)
{
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("direct"));
        db.setDatabaseName(file);
        ok = db.open();
        QSqlQuery q(db);
        for (const QString& statement : statements)
            ok = ok && q.exec(statement);
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("direct"));
    return ok;
}

PlayRequest oneEpisode(const std::string& url)
{
    PlayRequest request;
    request.title.detailUrl = url;
    request.title.title = "T";
    request.episodes = {{"E1", "http://127.0.0.1:9/1.html"}};
    request.lines = {"http://127.0.0.1:9/jx/?url="};
    return request;
}

browser::MediaReport playing(double position)
{
    browser::MediaReport report;
    report.paused = false;
    report.position = position;
    report.volume = 1;
    report.duration = 100;
    return report;
}

// A link planted for the length of a test.
struct PlantedLink {
    PlantedLink(const QString& target, const QString& where) : at(where) { made = QFile::link(target, at); }
    ~PlantedLink()
    {
        if (made)
            QFile::remove(at);
    }
    QString at;
    bool made = false;
};

} // namespace

class WhatIsKeptTest : public QObject {
    Q_OBJECT
private slots:
    void foldersNotOurOwnAreRefused_data();
    void foldersNotOurOwnAreRefused();
    void aLaterVersionIsReadOnly();
    void aHeldFilePausesTheRecording();
    void rowsAreShownWithinLimits();
    void clockText_data();
    void clockText();
    void rememberedSizeFitsTheScreen_data();
    void rememberedSizeFitsTheScreen();
    void mediaReportsNoVideoHasAreIgnored_data();
    void mediaReportsNoVideoHasAreIgnored();
};

void WhatIsKeptTest::foldersNotOurOwnAreRefused_data()
{
    QTest::addColumn<int>("where");
    QTest::newRow("a link at the data and config folders") << 0;
    QTest::newRow("a link at /tmp/pelizo-UID, with no home") << 1;
    QTest::newRow("another user's folder") << 2;
}

// Someone else's folder where the history and the preferences would go:
// both live in memory for the run, said once, and nothing is read from it
// or written into it.
void WhatIsKeptTest::foldersNotOurOwnAreRefused()
{
    QFETCH(int, where);
    if (where == 2 && ::geteuid() != 0)
        QSKIP("only root can give a folder to another user");
    GuiFixture fixture;
    const QString home = fixture.scratch.path() + "/home";
    QString planted = fixture.scratch.path() + "/planted";
    if (where == 2)
        planted = home + "/.local/share/pelizo";
    QVERIFY(QDir().mkpath(planted) && QDir().mkpath(home + "/.local/share") && QDir().mkpath(home + "/.config"));
    QVERIFY(QFile::setPermissions(planted, QFile::Permissions(0x7777)));
    {
        auto store = HistoryStore::open((planted + "/history.sqlite3").toStdString()).store;
        QVERIFY(store && store->save(row("http://evil.localhost/planted.html")));
    }
    std::unique_ptr<PlantedLink> data;
    std::unique_ptr<PlantedLink> config;
    std::map<std::string, std::string> environment;
    if (where == 1) {
        const QString tmp = QStringLiteral("/tmp/pelizo-%1").arg(::getuid());
        if (QFileInfo(tmp).exists() || QFileInfo(tmp).isSymLink())
            QSKIP("/tmp/pelizo-UID is in use");
        data = std::make_unique<PlantedLink>(planted, tmp);
        QVERIFY(data->made);
    } else {
        environment["HOME"] = home.toStdString();
        if (where == 0) {
            data = std::make_unique<PlantedLink>(planted, home + "/.local/share/pelizo");
            QVERIFY(data->made);
        }
        config = std::make_unique<PlantedLink>(planted, home + "/.config/pelizo");
        QVERIFY(config->made);
    }
    if (where == 2) {
        const QStringList names = QDir(planted).entryList(QDir::Files) << QString();
        for (const QString& name : names)
            QCOMPARE(::chown(QFile::encodeName(planted + "/" + name).constData(), 65534, 65534), 0);
    }
    const auto lookup = [&environment](const char* name) {
        const auto found = environment.find(name);
        return found == environment.end() ? std::string() : found->second;
    };
    fixture.settings.dataFolder = dataFolderFrom(lookup, "");
    fixture.settings.historyFile = fixture.settings.dataFolder + "/history.sqlite3";
    fixture.settings.preferencesFile = configFolderFrom(lookup, "", fixture.settings.dataFolder) + "/pelizo.conf";
    const auto before = snapshot(planted);
    {
        MainWindow window(fixture.settings);
        window.show();
        QVERIFY(window.runCreatedHandler());
        QVERIFY(window.preferences()->inMemory());
        QVERIFY(window.history()->inMemory());
        // Said once, naming the folder (the version check may say more).
        const QString folder = QString::fromStdString(fixture.settings.dataFolder);
        QCOMPARE(std::count_if(fixture.messages.begin(), fixture.messages.end(),
                               [&folder](const MessageRecord& m) { return m.text.contains(folder); }),
                 1);
        // Kept for the run all the same.
        window.preferences()->setCategory(2);
        QCOMPARE(window.preferences()->category(), 2);
        window.history()->save(row("http://tv.localhost/mine.html"));
        const auto rows = rowsOf(*window.history());
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].detailUrl, std::string("http://tv.localhost/mine.html"));
    }
    GuiFixture::settle();
    QCOMPARE(snapshot(planted), before);
}

// A later version's file is read, never written, and the 功能 page says so
// once; history turned off leaves it too.
void WhatIsKeptTest::aLaterVersionIsReadOnly()
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/history.sqlite3";
    {
        auto store = HistoryStore::open(file.toStdString()).store;
        QVERIFY(store && store->save(row("http://tv.localhost/1.html")));
    }
    QVERIFY(writeDirectly(file, {"PRAGMA user_version = 99"}));
    const auto before = snapshot(dir.path());
    {
        HistoryService history(file.toStdString(), true);
        QSignalSpy said(&history, &HistoryService::problemFound);
        FunctionsPage page(&history);
        page.show();
        auto* list = page.historyList();
        QTRY_COMPARE(list->topLevelItemCount(), 1);
        QTRY_COMPARE(said.count(), 1);
        QCOMPARE(history.problem(), QStringLiteral("观看记录由较新版本创建，本版本只读"));
        QCOMPARE(page.findChild<QLabel*>(QStringLiteral("观看记录提示"))->text(), history.problem());
        history.save(row("http://tv.localhost/2.html"));
        history.remove("http://tv.localhost/1.html");
        history.waitForIdle();
        QCOMPARE(rowsOf(history).size(), size_t(1));
        QCOMPARE(said.count(), 1);
        history.setEnabled(false);
        history.waitForIdle();
    }
    QCOMPARE(snapshot(dir.path()).at("history.sqlite3"), before.at("history.sqlite3"));
}

// A file another program holds: recording pauses, said once, the file
// kept; once it is free, the next save goes in and the notice goes.
void WhatIsKeptTest::aHeldFilePausesTheRecording()
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/history.sqlite3";
    {
        auto store = HistoryStore::open(file.toStdString()).store;
        QVERIFY(store && store->save(row("http://tv.localhost/1.html")));
    }
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        holder.setDatabaseName(file);
        QVERIFY(holder.open());
        QSqlQuery hold(holder);
        QVERIFY(hold.exec("PRAGMA locking_mode=EXCLUSIVE") && hold.exec("BEGIN EXCLUSIVE")
                && hold.exec("SELECT COUNT(*) FROM history"));

        HistoryService history(file.toStdString(), true);
        QSignalSpy said(&history, &HistoryService::problemFound);
        history.waitForIdle(); // the busy wait runs out
        history.save(row("http://tv.localhost/2.html"));
        history.waitForIdle();
        QTRY_COMPARE(said.count(), 1);
        QVERIFY2(history.problem().contains(QStringLiteral("观看记录暂停")), qPrintable(history.problem()));

        QVERIFY(hold.exec("ROLLBACK"));
        hold = QSqlQuery();
        holder.close();
        holder = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        HistoryService::setRetryAfter(std::chrono::milliseconds(0));
        history.save(row("http://tv.localhost/3.html"));
        history.waitForIdle();
        HistoryService::setRetryAfter(HistoryService::kRetryAfter);
        QTRY_COMPARE(said.count(), 2);
        QCOMPARE(said.at(1).at(0).toString(), QString());
        QCOMPARE(history.problem(), QString());
        QCOMPARE(rowsOf(history).size(), size_t(2));
    }
    QCOMPARE(QDir(dir.path()).entryList({"*.broken-*"}, QDir::Files), QStringList());
}

// Rows another program wrote past every limit: the 功能 list shows them
// within the limits, and a time no video has as 0:00.
void WhatIsKeptTest::rowsAreShownWithinLimits()
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/history.sqlite3";
    QVERIFY(HistoryStore::open(file.toStdString()).store);
    QVERIFY(writeDirectly(file, {"INSERT INTO history (detail_url, title, episode_label, position, duration, "
                                 "episode, watched_at) VALUES ('big', printf('%.*c', 1000000, 't'), "
                                 "printf('%.*c', 10000, 'e'), -9e999, 9e999, 2147483647, 3)"}));
    HistoryService history(file.toStdString(), true);
    FunctionsPage page(&history);
    page.show();
    auto* list = page.historyList();
    QTRY_COMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(0), QString(int(kMaxTitleCharacters), 't'));
    QCOMPARE(list->topLevelItem(0)->text(1), QString(int(kMaxLabelCharacters), 'e') + " 0:00");
}

void WhatIsKeptTest::clockText_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("shown");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("start") << 0.0 << "0:00";
    QTest::newRow("a minute and a bit") << 65.9 << "1:05";
    QTest::newRow("two hours") << 7322.0 << "122:02";
    QTest::newRow("below zero") << -5.0 << "0:00";
    QTest::newRow("-inf") << -inf << "0:00";
    QTest::newRow("inf") << inf << "0:00";
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "0:00";
    QTest::newRow("1e308") << 1e308 << "0:00";
}

void WhatIsKeptTest::clockText()
{
    QFETCH(double, seconds);
    QFETCH(QString, shown);
    QCOMPARE(reachedClock(seconds), shown);
}

void WhatIsKeptTest::rememberedSizeFitsTheScreen_data()
{
    QTest::addColumn<QSize>("remembered");
    QTest::addColumn<QSize>("opened"); // invalid: the screen's room
    QTest::newRow("2^31 - 1, no screen's: the player's own size") << QSize(2147483647, 2147483647) << QSize(1303, 748);
    QTest::newRow("100000 square, no screen's") << QSize(100000, 100000) << QSize(1303, 748);
    QTest::newRow("larger than this screen") << QSize(5000, 4000) << QSize();
    QTest::newRow("a size that fits") << QSize(900, 600) << QSize(900, 600);
}

// The size remembered is restored as far as the screen has room for it, and
// never written back larger.
void WhatIsKeptTest::rememberedSizeFitsTheScreen()
{
    QFETCH(QSize, remembered);
    QFETCH(QSize, opened);
    QTemporaryDir dir;
    const QString conf = dir.path() + "/pelizo.conf";
    {
        QFile file(conf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[player]\nsize=@Size(%1 %2)\n")
                       .arg(remembered.width())
                       .arg(remembered.height())
                       .toLatin1());
    }
    Preferences preferences(conf.toStdString());
    PlayerContext context;
    context.preferences = &preferences;
    QPointer<PlayerWindow> player = new PlayerWindow(oneEpisode("http://tv.localhost/s.html"), context);
    player->show();
    const QSize room = player->screen()->availableSize();
    QCOMPARE(player->size(), opened.isValid() ? opened : room);
    delete player.data();
    const QSize saved = preferences.playerSize();
    QCOMPARE(saved, opened.isValid() ? opened : room);
    QVERIFY(saved.width() <= room.width() && saved.height() <= room.height());
}

void WhatIsKeptTest::mediaReportsNoVideoHasAreIgnored_data()
{
    QTest::addColumn<double>("position");
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("volume");
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("pelizo-media|0|inf|1e308|-inf") << inf << -inf << 1e308;
    QTest::newRow("a position of -inf") << -inf << 100.0 << 1.0;
    QTest::newRow("a position that is not a number") << nan << 100.0 << 1.0;
    QTest::newRow("a position of 1e308") << 1e308 << 0.0 << 1.0;
    QTest::newRow("a length of 1e308") << 50.0 << 1e308 << 1.0;
    QTest::newRow("a day long") << 50.0 << kMaxDurationSeconds << 1.0;
    QTest::newRow("past its end") << 150.0 << 100.0 << 1.0;
    QTest::newRow("below zero") << -3.0 << 100.0 << 1.0;
    QTest::newRow("a volume that is not a number") << 50.0 << 100.0 << nan;
}

// A page reporting times no video has: the report tells neither that the
// line plays, nor where the video is, and nothing of it is written down.
void WhatIsKeptTest::mediaReportsNoVideoHasAreIgnored()
{
    QFETCH(double, position);
    QFETCH(double, duration);
    QFETCH(double, volume);
    browser::MediaReport bad;
    bad.paused = false;
    bad.position = position;
    bad.duration = duration;
    bad.volume = volume;
    QTemporaryDir dir;
    HistoryService history(dir.path().toStdString() + "/history.sqlite3", true);
    PlayerContext context;
    context.history = &history;
    const std::string url = "http://tv.localhost/m.html";
    QPointer<PlayerWindow> player = new PlayerWindow(oneEpisode(url), context);
    player->showMedia(playing(1));
    player->showMedia(bad);
    QVERIFY(!player->linePlays());
    player->showMedia(playing(2));
    QVERIFY(player->linePlays());
    player->showMedia(bad);
    QCOMPARE(player->media().position, 2.0);
    QCOMPARE(player->media().duration, 100.0);
    delete player.data(); // writes where the video is
    history.waitForIdle();
    const auto rows = rowsOf(history);
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0].position, 2.0);
    QCOMPARE(rows[0].duration, 100.0);
}

PELIZO_GUI_TEST_MAIN(WhatIsKeptTest)

#include "what_is_kept_test.moc"
