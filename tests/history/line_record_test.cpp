// The lines' attempts in the history file: kept across a reopening, within
// their bounds, brought in by the migration from the earlier schemas; what
// they say of each line, the order they give the lines, and `pelizo-cli lines`.
#include "history/line_record.h"
#include "history/history_store.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

using namespace pelizo;

namespace {

// The three test lines. attempt() gives kLine1 index 0 and kLine2 index 1; every other address
// gets index 2, kLine3 and the generated jxN addresses alike.
const std::string kLine1 = "http://jx.localhost/jiexi/1.html?url=";
const std::string kLine2 = "http://jx.localhost/jiexi/2.html?url=";
const std::string kLine3 = "http://jx.localhost/jiexi/3.html?url=";

// Builds one attempt with a fixed catalogue host. The HTTP status is 503 only for an HttpStatus
// outcome and 0 for every other outcome, so a test can check httpStatus against the outcome it
// read back.
LineAttempt attempt(const std::string& line, LineOutcome outcome, std::int64_t at, int firstFrameMs = 0,
                    double clip = 0, const std::string& episode = "http://v.localhost/play/1")
{
    LineAttempt a;
    a.lineAddress = line;
    a.line = line == kLine1 ? 0 : line == kLine2 ? 1 : 2;
    a.catalogueHost = "tv.localhost:18080";
    a.episodeAddress = episode;
    a.at = at;
    a.outcome = outcome;
    a.firstFrameMs = firstFrameMs;
    a.httpStatus = outcome == LineOutcome::HttpStatus ? 503 : 0;
    a.clipSeconds = clip;
    return a;
}

// Each QTemporaryDir is a new, unique directory, so no two tests share a store file.
std::string fileIn(const QTemporaryDir& dir) { return dir.path().toStdString() + "/history.sqlite3"; }

// Runs raw SQL on the file without HistoryStore, to build files of the earlier schemas or rows
// past the store's bounds. An ASSERT failing here returns only from this helper, not from the
// calling test.
void writeDirectly(const std::string& file, const QStringList& statements)
{
    {
        // The inner block destroys the QSqlQuery and the QSqlDatabase copy before removeDatabase
        // below. Qt needs that to drop the named connection while no handle to it is alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lines-direct"));
        db.setDatabaseName(QString::fromStdString(file));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const QString& statement : statements)
            ASSERT_TRUE(q.exec(statement)) << statement.toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("lines-direct"));
}

// The first schema's history table has no line or duration column and no attempts table. The
// migration test adds the second schema's columns to it itself.
const QString kFirstSchema = QStringLiteral(
    "CREATE TABLE history (detail_url TEXT PRIMARY KEY, title TEXT NOT NULL, poster_url TEXT NOT NULL DEFAULT '', "
    "category INTEGER NOT NULL DEFAULT 0, source INTEGER NOT NULL DEFAULT 0, episode INTEGER NOT NULL DEFAULT 0, "
    "episode_label TEXT NOT NULL DEFAULT '', position REAL NOT NULL DEFAULT 0, watched_at INTEGER NOT NULL DEFAULT 0)");

} // namespace

TEST(LineRecords, AttemptsOutliveTheStoreNewestFirst)
{
    QTemporaryDir dir;
    {
        auto store = HistoryStore::open(fileIn(dir)).store;
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->saveAttempt(attempt(kLine1, LineOutcome::HttpStatus, 10)));
        ASSERT_TRUE(store->saveAttempt(attempt(kLine2, LineOutcome::Played, 11, 812, 2700.5)));
        ASSERT_TRUE(store->saveAttempt(attempt(kLine3, LineOutcome::NoVideo, 12, 999)));
    }
    auto store = HistoryStore::open(fileIn(dir)).store;
    ASSERT_TRUE(store);
    // Attempts come back newest first: the one saved at 12 (kLine3) is first and the one at 10
    // (kLine1) is last.
    const std::vector<LineAttempt> read = store->attempts();
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].lineAddress, kLine3);
    EXPECT_EQ(read[0].outcome, LineOutcome::NoVideo);
    EXPECT_EQ(read[0].firstFrameMs, 0); // only a play has a first frame
    EXPECT_EQ(read[1].lineAddress, kLine2);
    EXPECT_EQ(read[1].firstFrameMs, 812);
    EXPECT_EQ(read[1].clipSeconds, 2700.5);
    EXPECT_EQ(read[1].line, 1);
    EXPECT_EQ(read[1].catalogueHost, "tv.localhost:18080");
    EXPECT_EQ(read[1].episodeAddress, "http://v.localhost/play/1");
    // read[2] is the kLine1 attempt with an HttpStatus outcome, so attempt() gave it 503.
    EXPECT_EQ(read[2].httpStatus, 503);
    EXPECT_EQ(read[2].at, 10);
    // Clearing the history takes the attempts with it: they name what was played.
    ASSERT_TRUE(store->clear());
    EXPECT_TRUE(store->attempts().empty());
}

TEST(LineRecords, WhatIsKeptIsBounded)
{
    QTemporaryDir dir;
    auto store = HistoryStore::open(fileIn(dir)).store;
    ASSERT_TRUE(store);
    // One line gets kAttemptsPerLine + 5 attempts at 0 to kAttemptsPerLine + 4. Then
    // kMaxRecordedLines + 3 new lines get one attempt each, at 100 + n.
    for (int n = 0; n < kAttemptsPerLine + 5; ++n)
        ASSERT_TRUE(store->saveAttempt(attempt(kLine1, LineOutcome::Refused, n)));
    for (int n = 0; n < kMaxRecordedLines + 3; ++n)
        ASSERT_TRUE(store->saveAttempt(
            attempt("http://jx" + std::to_string(n) + ".localhost/?url=", LineOutcome::Played, 100 + n, 400)));
    std::vector<LineAttempt> kept = store->attempts();
    EXPECT_EQ(kept.size(), static_cast<size_t>(kMaxRecordedLines)); // line 1, the oldest line, went first
    // There are kMaxRecordedLines + 4 lines in all, so four are dropped, oldest first: kLine1,
    // jx0, jx1 and jx2. That leaves jx3 as the oldest kept, last in newest-first order.
    EXPECT_EQ(kept.back().lineAddress, "http://jx3.localhost/?url=");
    ASSERT_TRUE(store->clear());
    for (int n = 0; n < kAttemptsPerLine + 5; ++n)
        ASSERT_TRUE(store->saveAttempt(attempt(kLine1, LineOutcome::Refused, n)));
    // With only kLine1 saved, its five oldest attempts (at 0 to 4) are dropped. The newest kept is
    // at kAttemptsPerLine + 4 and the oldest at 5.
    kept = store->attempts();
    ASSERT_EQ(kept.size(), static_cast<size_t>(kAttemptsPerLine));
    EXPECT_EQ(kept.front().at, kAttemptsPerLine + 4);
    EXPECT_EQ(kept.back().at, 5);

    // Texts: a line address too long is no attempt, a host or episode
    // address too long is dropped; numbers out of reason are refused or kept
    // within reason.
    ASSERT_TRUE(store->clear());
    // kLine1 followed by kMaxAddressCharacters more characters is over the limit whatever the
    // limit is. So the whole attempt is refused, and lastFault says Refused.
    EXPECT_FALSE(store->saveAttempt(attempt(kLine1 + std::string(kMaxAddressCharacters, 'x'), LineOutcome::Played, 1)));
    EXPECT_EQ(store->lastFault(), HistoryStore::Fault::Refused);
    // An empty line address is refused too.
    EXPECT_FALSE(store->saveAttempt(attempt("", LineOutcome::Played, 1)));
    // A first frame of 1 << 30 is expected back as kMaxFirstFrameMs and a clip of 1e308 as 0. The
    // overlong episode address and host come back empty, yet the attempt itself is saved.
    LineAttempt odd = attempt(kLine2, LineOutcome::Played, 1, 1 << 30, 1e308,
                              "http://v.localhost/" + std::string(kMaxAddressCharacters, 'e'));
    odd.catalogueHost = std::string(kMaxHostCharacters + 1, 'h');
    ASSERT_TRUE(store->saveAttempt(odd));
    // A negative line index refuses the attempt, so `odd` stays the only attempt kept.
    LineAttempt negative = attempt(kLine2, LineOutcome::Played, 2);
    negative.line = -1;
    EXPECT_FALSE(store->saveAttempt(negative));
    kept = store->attempts();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].firstFrameMs, kMaxFirstFrameMs);
    EXPECT_EQ(kept[0].clipSeconds, 0);
    EXPECT_EQ(kept[0].catalogueHost, "");
    EXPECT_EQ(kept[0].episodeAddress, "");

    // What another program wrote past the bounds comes back within them.
    store.reset();
    // The first row has outcome 99, a negative first frame, and a clip of 9e999, which SQLite
    // reads as infinity. The second row's address is the character 'u' repeated 5000 times by
    // SQLite's printf.
    writeDirectly(fileIn(dir), {QStringLiteral("INSERT INTO line_attempts (line_address, line, at, outcome, "
                                               "first_frame_ms, clip_seconds) VALUES ('x', 7, 3, 99, -5, 9e999)"),
                                QStringLiteral("INSERT INTO line_attempts (line_address, at, outcome) "
                                               "VALUES (printf('%.*c', 5000, 'u'), 4, 0)")});
    store = HistoryStore::open(fileIn(dir)).store;
    ASSERT_TRUE(store);
    kept = store->attempts();
    ASSERT_EQ(kept.size(), 2u); // the 5000-character line is none
    EXPECT_EQ(kept[0].lineAddress, "x");
    EXPECT_EQ(kept[0].outcome, LineOutcome::Refused); // an outcome unknown counts as a failure
    // A negative first frame comes back as 0, and the infinite clip also comes back as 0.
    EXPECT_EQ(kept[0].firstFrameMs, 0);
    EXPECT_EQ(kept[0].clipSeconds, 0);
}

// Files of the first and the second schema get the attempts' table when
// written; read only, they are read as they stand, with no attempts.
TEST(LineRecords, EarlierSchemasAreMigrated)
{
    const QStringList second = {
        kFirstSchema,
        QStringLiteral("ALTER TABLE history ADD COLUMN line INTEGER NOT NULL DEFAULT 0"),
        QStringLiteral("ALTER TABLE history ADD COLUMN duration REAL NOT NULL DEFAULT 0"),
        QStringLiteral("CREATE INDEX history_by_time ON history (watched_at DESC)"),
        QStringLiteral("INSERT INTO history (detail_url, title, line, duration) VALUES ('kept', 'Kept', 2, 60)"),
        QStringLiteral("PRAGMA user_version = 2")};
    const QStringList first = {kFirstSchema,
                               QStringLiteral("INSERT INTO history (detail_url, title) VALUES ('kept', 'Kept')"),
                               QStringLiteral("PRAGMA user_version = 1")};
    // Each version gets its own temporary directory and file, built by raw SQL before any store
    // opens it.
    for (const auto& [version, statements] : {std::pair{1, first}, std::pair{2, second}}) {
        SCOPED_TRACE(version);
        QTemporaryDir dir;
        writeDirectly(fileIn(dir), statements);
        {
            // A read-only open of the old file finds the history row but no attempts. The file is
            // upgraded only by the writable open that follows.
            auto reader = HistoryStore::open(fileIn(dir), HistoryStore::Access::ReadOnly).store;
            ASSERT_TRUE(reader);
            EXPECT_TRUE(reader->attempts().empty());
            EXPECT_TRUE(reader->find("kept"));
        }
        {
            // Saving succeeds only after the writable open has added the attempts table.
            auto store = HistoryStore::open(fileIn(dir)).store;
            ASSERT_TRUE(store);
            EXPECT_TRUE(store->saveAttempt(attempt(kLine1, LineOutcome::VideoError, 5)));
        }
        auto store = HistoryStore::open(fileIn(dir)).store;
        ASSERT_TRUE(store);
        ASSERT_EQ(store->attempts().size(), 1u);
        EXPECT_EQ(store->attempts()[0].outcome, LineOutcome::VideoError);
        const auto kept = store->find("kept");
        ASSERT_TRUE(kept);
        // The line is 2 where the second schema stored it, and 0 for the first schema, which had
        // no line column.
        EXPECT_EQ(kept->line, version == 2 ? 2 : 0);
        // Checks the stored schema number through a separate connection: after a writable open,
        // both old files are at user_version 3.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("version"));
        db.setDatabaseName(QString::fromStdString(fileIn(dir)));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA user_version")) && q.next());
        EXPECT_EQ(q.value(0).toInt(), 3);
        // The query and the database copy are emptied before removeDatabase, so no handle to the
        // "version" connection is still alive when it is removed.
        q = QSqlQuery();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("version"));
    }
}

TEST(LineRecords, TheRecordOfALine)
{
    const std::string e1 = "http://v.localhost/play/1";
    const std::string e2 = "http://v.localhost/play/2";
    struct Case {
        const char* name;
        std::vector<LineAttempt> attempts; // newest first
        int failuresInARow;
        int firstFrameMs;
        bool trialClip;
    };
    // Failures are counted back only to the newest play: Refused at 4 and NoVideo at 3 give 2, and
    // the Refused at 1, older than the play at 2, is not counted. A play is a trial clip when it
    // is short beside another line's play of the same episode: 3 s beside 10 s is one, 5.5 s is
    // not. In the last case the play at 4 has clip 0, so the 10 s play at 3 decides, and the older
    // 3 s clip does not count.
    const Case cases[] = {
        {"never tried", {attempt(kLine2, LineOutcome::Played, 1, 300)}, 0, -1, false},
        {"failing since its last play",
         {attempt(kLine1, LineOutcome::Refused, 4), attempt(kLine1, LineOutcome::NoVideo, 3),
          attempt(kLine1, LineOutcome::Played, 2, 700), attempt(kLine1, LineOutcome::Refused, 1)},
         2,
         700,
         false},
        {"a play after failures",
         {attempt(kLine1, LineOutcome::Played, 2, 900), attempt(kLine1, LineOutcome::Refused, 1)},
         0,
         900,
         false},
        // 3 s where another line played 10 s of the same episode.
        {"a trial clip",
         {attempt(kLine1, LineOutcome::Played, 3, 500, 3, e1), attempt(kLine2, LineOutcome::Played, 2, 400, 10, e1)},
         0,
         500,
         true},
        {"just over half is no trial clip",
         {attempt(kLine1, LineOutcome::Played, 3, 500, 5.5, e1), attempt(kLine2, LineOutcome::Played, 2, 400, 10, e1)},
         0,
         500,
         false},
        {"a longer clip of another episode says nothing",
         {attempt(kLine1, LineOutcome::Played, 3, 500, 3, e1), attempt(kLine2, LineOutcome::Played, 2, 400, 10, e2)},
         0,
         500,
         false},
        {"the newest play of known length decides",
         {attempt(kLine1, LineOutcome::Played, 4, 500, 0, e2), attempt(kLine1, LineOutcome::Played, 3, 500, 10, e1),
          attempt(kLine1, LineOutcome::Played, 2, 500, 3, e1)},
         0,
         500,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only kLine1's record is asked for. The kLine2 attempts serve as the other line's plays
        // that its clip length is compared with.
        const LineRecord r = lineRecord(c.attempts, kLine1);
        EXPECT_EQ(r.failuresInARow, c.failuresInARow);
        EXPECT_EQ(r.firstFrameMs, c.firstFrameMs);
        EXPECT_EQ(r.trialClip, c.trialClip);
        // An expected firstFrameMs of -1 stands for a line with no attempt at all. Then `last`
        // must be empty, and for any attempted line it must be set.
        EXPECT_EQ(r.last.has_value(), c.firstFrameMs >= 0);
    }
}

TEST(LineRecords, TheOrderFollowsTheRecord)
{
    const std::vector<std::string> lines = {kLine1, kLine2, kLine3, "http://jx4.localhost/?url="};
    const std::string e = "http://v.localhost/play/1";
    struct Case {
        const char* name;
        std::vector<LineAttempt> attempts;
        std::vector<int> order;
    };
    // Cases are checked against lineOrder. Played lines come first, the faster first frame first
    // (800 before 1500), then lines never tried in list order, then trial clips, then failing
    // lines. More failures go later: kLine1 with 2 failures comes after kLine2 with 1.
    const Case cases[] = {
        {"nothing known: the list's order", {}, {0, 1, 2, 3}},
        {"a line that played goes first", {attempt(kLine3, LineOutcome::Played, 1, 800)}, {2, 0, 1, 3}},
        {"the faster first",
         {attempt(kLine2, LineOutcome::Played, 2, 1500), attempt(kLine3, LineOutcome::Played, 1, 800)},
         {2, 1, 0, 3}},
        {"failing lines last, the more failures the later, none left out",
         {attempt(kLine1, LineOutcome::Refused, 3), attempt(kLine1, LineOutcome::Refused, 2),
          attempt(kLine2, LineOutcome::HttpStatus, 1)},
         {2, 3, 1, 0}},
        {"a trial clip after the lines never tried, before the failing",
         {attempt(kLine1, LineOutcome::Played, 3, 200, 3, e), attempt(kLine2, LineOutcome::Played, 2, 900, 10, e),
          attempt(kLine3, LineOutcome::NoVideo, 1)},
         {1, 3, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lineOrder(c.attempts, lines), c.order);
    }
    // hostOf keeps the host and port and drops the user info, the path and the query. Text that is
    // not an address gives an empty string.
    EXPECT_EQ(hostOf("http://user:pw@tv.localhost:18080/a.html?x"), "tv.localhost:18080");
    EXPECT_EQ(hostOf("no address"), "");
}

namespace {

// Runs the lines command with XDG_DATA_HOME set to the temporary directory, so the command finds
// the file the test writes under it. Stderr is discarded, and only stdout is returned.
std::string runLines(const QString& data, int& code)
{
    // PELIZO_CLI is a string literal, joined at compile time with the literals around it.
    const std::string command = "XDG_DATA_HOME='" + data.toStdString() + "' " PELIZO_CLI " lines 2>/dev/null";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    // Reads until fread returns 0 at the end of the output. A failed popen leaves pipe null, which
    // skips the loop and pclose.
    for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    const int status = pipe ? pclose(pipe) : -1;
    // code is -1 when popen failed or the child did not exit normally. Otherwise it is the child's
    // exit status.
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

} // namespace

// pelizo-cli lines: one object per line, its record and its attempts.
TEST(LineRecords, TheCliPrintsTheRecord)
{
    QTemporaryDir data;
    const std::string file = data.path().toStdString() + "/pelizo/history.sqlite3";
    // The directory exists but holds no file yet. The first run prints an empty array and exits
    // with 1.
    ASSERT_TRUE(QDir().mkpath(data.path() + "/pelizo"));
    int code = -1;
    EXPECT_EQ(runLines(data.path(), code), "[]\n");
    EXPECT_EQ(code, 1);
    {
        auto store = HistoryStore::open(file).store;
        ASSERT_TRUE(store);
        // kLine2 plays at 5, then kLine1 fails twice, at 6 and 7.
        ASSERT_TRUE(store->saveAttempt(attempt(kLine2, LineOutcome::Played, 5, 812, 10)));
        ASSERT_TRUE(store->saveAttempt(attempt(kLine1, LineOutcome::HttpStatus, 6)));
        ASSERT_TRUE(store->saveAttempt(attempt(kLine1, LineOutcome::Refused, 7)));
    }
    const std::string listed = runLines(data.path(), code);
    EXPECT_EQ(code, 0);
    QJsonParseError error{};
    const QJsonArray lines = QJsonDocument::fromJson(QByteArray::fromStdString(listed), &error).array();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << listed;
    ASSERT_EQ(lines.size(), 2);
    const QJsonObject first = lines[0].toObject();
    EXPECT_EQ(first["lineAddress"].toString().toStdString(), kLine1);
    // toInt(-1) makes a missing key fail instead of reading as the expected 0.
    EXPECT_EQ(first["line"].toInt(-1), 0);
    EXPECT_EQ(first["failuresInARow"].toInt(), 2);
    // A line that never played has a null firstFrameMs, not 0. Its attempts are listed newest
    // first, Refused at 7 before HttpStatus at 6.
    EXPECT_TRUE(first["firstFrameMs"].isNull());
    const QJsonArray tried = first["attempts"].toArray();
    ASSERT_EQ(tried.size(), 2);
    EXPECT_EQ(tried[0].toObject()["outcome"].toString(), "refused");
    EXPECT_EQ(tried[1].toObject()["outcome"].toString(), "httpStatus");
    EXPECT_EQ(tried[1].toObject()["httpStatus"].toInt(), 503);
    const QJsonObject second = lines[1].toObject();
    EXPECT_EQ(second["firstFrameMs"].toInt(), 812);
    // The default of true makes a missing trialClip key fail the check.
    EXPECT_FALSE(second["trialClip"].toBool(true));
    const QJsonObject played = second["attempts"].toArray()[0].toObject();
    EXPECT_EQ(played["clipSeconds"].toDouble(), 10);
    EXPECT_EQ(played["catalogueHost"].toString(), "tv.localhost:18080");
    EXPECT_EQ(played["at"].toInt(), 5);
    // A further run reads the file that now exists. A read must leave no -wal file beside it.
    runLines(data.path(), code); // and it wrote nothing: no -wal or -shm made by a read
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file) + "-wal"));
}
