#include "history/history_store.h"
#include "text/gbk_literal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace pelizo;

namespace {

const char* const kTitle = u8"风起日记"_gbk.data();
const char* const kEpisode = u8"第12集"_gbk.data();

HistoryEntry entry(const std::string& url, std::int64_t at)
{
    HistoryEntry e;
    e.detailUrl = url;
    e.title = kTitle;
    e.posterUrl = "http://img.localhost/p/" + url + ".png";
    e.category = 2;
    e.source = 1;
    e.episode = 11;
    e.episodeLabel = kEpisode;
    e.line = 2;
    e.position = 1421.5;
    e.duration = 2700;
    e.watchedAt = at;
    return e;
}

std::string fileIn(const QTemporaryDir& dir) { return dir.path().toStdString() + "/history.sqlite3"; }

} // namespace

TEST(HistoryStore, RowsComeBackNewestFirst)
{
    QTemporaryDir dir;
    HistoryStore::Opened how{};
    auto store = HistoryStore::open(fileIn(dir), &how);
    ASSERT_TRUE(store);
    EXPECT_EQ(how, HistoryStore::Opened::Fresh);
    ASSERT_TRUE(store->save(entry("a", 100)));
    ASSERT_TRUE(store->save(entry("b", 300)));
    ASSERT_TRUE(store->save(entry("c", 200)));
    HistoryEntry later = entry("a", 400); // the same title again: one row, moved up
    later.episode = 12;
    later.position = 3;
    ASSERT_TRUE(store->save(later));

    const auto rows = store->recent(10);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].detailUrl, "a");
    EXPECT_EQ(rows[1].detailUrl, "b");
    EXPECT_EQ(rows[2].detailUrl, "c");
    EXPECT_EQ(rows[0].episode, 12);
    EXPECT_EQ(rows[0].position, 3);
    EXPECT_EQ(rows[1].title, entry("b", 0).title); // code page 936 there and back
    EXPECT_EQ(rows[1].episodeLabel, entry("b", 0).episodeLabel);
    EXPECT_EQ(rows[1].line, 2);
    EXPECT_EQ(rows[1].duration, 2700);
    EXPECT_EQ(store->recent(1).size(), 1u);

    ASSERT_TRUE(store->find("c"));
    EXPECT_FALSE(store->find("d"));
    ASSERT_TRUE(store->remove("c"));
    EXPECT_EQ(store->count(), 2);
    ASSERT_TRUE(store->clear());
    EXPECT_EQ(store->count(), 0);

    // Erasing leaves no file behind, WAL companions included.
    store.reset();
    EXPECT_TRUE(HistoryStore::erase(fileIn(dir)));
    for (const char* suffix : {"", "-wal", "-shm"})
        EXPECT_FALSE(QFile::exists(QString::fromStdString(fileIn(dir)) + suffix)) << suffix;
}

TEST(HistoryStore, AnOlderSchemaIsMigrated)
{
    QTemporaryDir dir;
    {
        // The first schema: no line, no duration.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("v1"));
        db.setDatabaseName(QString::fromStdString(fileIn(dir)));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE history (detail_url TEXT PRIMARY KEY, title TEXT NOT NULL, poster_url TEXT "
                           "NOT NULL DEFAULT '', category INTEGER NOT NULL DEFAULT 0, source INTEGER NOT NULL DEFAULT "
                           "0, episode INTEGER NOT NULL DEFAULT 0, episode_label TEXT NOT NULL DEFAULT '', position "
                           "REAL NOT NULL DEFAULT 0, watched_at INTEGER NOT NULL DEFAULT 0)"));
        ASSERT_TRUE(q.exec("INSERT INTO history (detail_url, title, episode, position, watched_at) "
                           "VALUES ('old', 'Old', 4, 61.5, 50)"));
        ASSERT_TRUE(q.exec("PRAGMA user_version = 1"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("v1"));

    auto store = HistoryStore::open(fileIn(dir));
    ASSERT_TRUE(store);
    const auto old = store->find("old");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->episode, 4);
    EXPECT_EQ(old->position, 61.5);
    EXPECT_EQ(old->line, 0);
    EXPECT_EQ(old->duration, 0);
    ASSERT_TRUE(store->save(entry("new", 60)));
    EXPECT_EQ(store->recent(5).front().detailUrl, "new");
}

TEST(HistoryStore, BrokenFilesAreMovedAside)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"noise", QByteArray(8192, '\x5a')},
        {"a cut database", QByteArray("SQLite format 3\0", 16) + QByteArray(100, '\0')},
        {"a later program's schema", QByteArray()}, // made below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = QString::fromStdString(fileIn(dir));
        if (c.bytes.isEmpty()) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("later"));
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery(db).exec("PRAGMA user_version = 99");
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("later"));
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes);
        }
        HistoryStore::Opened how{};
        std::string movedTo;
        auto store = HistoryStore::open(path.toStdString(), &how, &movedTo);
        ASSERT_TRUE(store);
        EXPECT_EQ(how, HistoryStore::Opened::MovedAside);
        EXPECT_NE(movedTo.find("history.sqlite3.broken-"), std::string::npos);
        EXPECT_TRUE(QFile::exists(QString::fromStdString(movedTo)));
        EXPECT_TRUE(store->save(entry("a", 1)));
        EXPECT_EQ(store->count(), 1);
    }
}

TEST(HistoryStore, NoPlaceForTheFileMeansNoHistory)
{
    QTemporaryDir dir;
    // A folder that cannot be: its parent is a file (root or not).
    QFile blocker(dir.path() + "/data");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    HistoryStore::Opened how = HistoryStore::Opened::Fresh;
    EXPECT_FALSE(HistoryStore::open((dir.path() + "/data/history.sqlite3").toStdString(), &how));
    EXPECT_EQ(how, HistoryStore::Opened::Unavailable);
}

TEST(HistoryStore, TwoProcessesWriteAtOnce)
{
    QTemporaryDir dir;
    const std::string file = fileIn(dir);
    ASSERT_TRUE(HistoryStore::open(file)); // the schema first, as the program's first run makes it
    constexpr int kRows = 150;
    pid_t children[2];
    for (int k = 0; k < 2; ++k) {
        children[k] = fork();
        ASSERT_GE(children[k], 0);
        if (children[k] == 0) {
            auto store = HistoryStore::open(file);
            int written = 0;
            for (int i = 0; store && i < kRows; ++i)
                written += store->save(entry(std::to_string(k) + "-" + std::to_string(i), i)) ? 1 : 0;
            _exit(written == kRows ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(HistoryStore::open(file)->count(), 2 * kRows);
}

TEST(HistoryStore, TheLastHalfMinuteOrTenthCountsAsWatched)
{
    HistoryEntry e = entry("a", 0);
    e.duration = 600;
    for (const auto& [position, watched] : {std::pair{569.0, false}, {570.0, true}, {600.0, true}, {0.0, false}}) {
        e.position = position;
        EXPECT_EQ(watchedToTheEnd(e), watched) << position;
    }
    e.duration = 10; // a short video: its last tenth
    for (const auto& [position, watched] : {std::pair{6.0, false}, {8.9, false}, {9.0, true}}) {
        e.position = position;
        EXPECT_EQ(watchedToTheEnd(e), watched) << position;
    }
    e.duration = 0; // unknown length: never at the end
    e.position = 5000;
    EXPECT_FALSE(watchedToTheEnd(e));
}

// pelizo-cli history prints the rows as JSON in UTF-8, and --clear erases them.
TEST(HistoryStore, TheCliPrintsAndClears)
{
    QTemporaryDir data;
    const std::string file = data.path().toStdString() + "/pelizo/history.sqlite3";
    ASSERT_TRUE(QDir().mkpath(data.path() + "/pelizo"));
    {
        auto store = HistoryStore::open(file);
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->save(entry("http://tv.localhost/a.html", 5)));
    }
    const auto run = [&](const char* arguments, int& code) {
        const std::string command =
            "XDG_DATA_HOME='" + data.path().toStdString() + "' " PELIZO_CLI " history " + arguments + " 2>/dev/null";
        std::string out;
        FILE* pipe = popen(command.c_str(), "r");
        char buffer[4096];
        for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        const int status = pipe ? pclose(pipe) : -1;
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return out;
    };
    int code = -1;
    const std::string listed = run("", code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(listed.find("\"title\": \"风起日记\""), std::string::npos) << listed;
    EXPECT_NE(listed.find("\"position\": 1421.500"), std::string::npos) << listed;
    EXPECT_NE(listed.find("\"episodeLabel\": \"第12集\""), std::string::npos) << listed;
    EXPECT_EQ(run("--clear", code), "{\"cleared\": true}\n");
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));
    EXPECT_EQ(run("", code), "[]\n");
    EXPECT_EQ(code, 1);
    run("--everything", code);
    EXPECT_EQ(code, 2);
}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv); // Qt SQL loads its driver through it
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
