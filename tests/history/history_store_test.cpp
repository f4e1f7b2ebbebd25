/*
 * Tests the SQLite history store: how opening a file turns out (fresh, migrated, moved aside, kept
 * read-only, a later version's, unavailable), saving, listing, removing and erasing rows, the
 * bounds on what a row may hold, and the pelizo-cli history command. Helpers play another program
 * by writing through a separate Qt SQL connection, and hash a folder's files to show that nothing
 * changed. Risky steps run in forked children, either as an ordinary user or inside a private
 * mount namespace with a small tmpfs that can be filled. A child answers with one string through a
 * pipe, empty when every check passed, and CHILD_CHECK makes the first failing condition that
 * string.
 */
#include "history/history_store.h"
#include "text/gbk_literal.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <map>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pelizo;

namespace {

// Entries hold their text in code page 936; the CLI test later expects the same characters printed
// as UTF-8.
const char* const kTitle = u8"风起日记"_gbk.data();
const char* const kEpisode = u8"第12集"_gbk.data();

// Every field gets a value other than its default, so a round trip tests each column. watchedAt is
// the key that orders recent(), and the poster address differs for each url.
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

// Runs SQL of the test's own on `file`, as another program would.
void writeDirectly(const std::string& file, const QStringList& statements)
{
    {
        // A named connection stays apart from the store's own. The inner scope destroys db and the
        // query before removeDatabase, which Qt needs in order to drop a connection that is no
        // longer in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("direct"));
        db.setDatabaseName(QString::fromStdString(file));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const QString& statement : statements)
            ASSERT_TRUE(q.exec(statement)) << statement.toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("direct"));
}

// Every file of a folder and a hash of its bytes.
std::map<QString, QByteArray> snapshot(const QString& folder)
{
    std::map<QString, QByteArray> files;
    // Hidden and System bring in every file, and the map is keyed by name, so comparing two
    // snapshots catches changed, added and removed files alike. A file that cannot be opened reads
    // as empty.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(folder + "/" + name);
        (void)file.open(QIODevice::ReadOnly);
        files[name] = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
    }
    return files;
}

// Runs `body` in a child process; what it answers ("" when all was well),
// or why the child gave no answer.
std::string inChild(const std::function<std::string()>& body)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return "no pipe";
    // The child runs body, writes its answer to the pipe and leaves through _exit, which skips the
    // parent's exit handlers and destructors. The parent reads until end of file, which comes once
    // the child's write end closes. If fork failed, the parent's close leaves no writer, the read
    // ends at once, and the -1 pid turns into a failure answer.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        const std::string said = body();
        // write may take only part of the text, so the loop writes the rest until all is written
        // or an error occurs.
        for (size_t at = 0; at < said.size();) {
            const ssize_t n = ::write(ends[1], said.data() + at, said.size() - at);
            if (n <= 0)
                break;
            at += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<size_t>(n));
    ::close(ends[0]);
    int status = 0;
    // A child that a signal killed, or that exited nonzero, is reported together with whatever it
    // wrote before.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child failed: " + said;
    return said;
}

// The checks a child makes: the first that fails is its answer.
#define CHILD_CHECK(condition)                                                                                         \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            return std::string("line ") + std::to_string(__LINE__) + ": " #condition;                                  \
    } while (0)

// `body` in a child process as an ordinary user, to whom a file's mode
// applies: the nobody account when the tests run as root.
std::string asOrdinaryUser(const QTemporaryDir& dir, const std::function<std::string()>& body)
{
    // The empty name puts the folder itself in the list, so chown gives the folder and each file
    // in it to the ordinary user. A non-root run changes nothing here, since the mode already
    // applies to it.
    const QStringList names = QDir(dir.path()).entryList(QDir::Files) << QString();
    for (const QString& name : names)
        if (::geteuid() == 0 && ::chown(QFile::encodeName(dir.path() + "/" + name).constData(), 65534, 65534) != 0)
            return "chown failed";
    return inChild([&] {
        // The group is changed first, because after setuid the process could no longer change it.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return std::string("setuid failed");
        return body();
    });
}

bool writeText(const std::string& path, const std::string& text)
{
    // A single write; a failed open or a short write both count as failure.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0)
        ::close(fd);
    return written;
}

// In a child: a small file system of this process's own at `folder`. False
// where the system lets this process mount none.
bool mountSmallDisk(const std::string& folder, int kilobytes)
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    // A new mount namespace alone needs privilege. Otherwise a user namespace maps this uid and
    // gid to root inside it, and setgroups must be denied before an unprivileged process may write
    // gid_map.
    if (::unshare(CLONE_NEWNS) != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !writeText("/proc/self/setgroups", "deny")
            || !writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
            || !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    }
    const std::string size = "size=" + std::to_string(kilobytes) + "k";
    // Making every mount private first keeps the tmpfs from showing in the parent's namespace;
    // with kilobytes 256 the options read size=256k.
    return ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
        && ::mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) == 0;
}

// Writes zeros into `file` until the disk is full.
bool fillDisk(const std::string& file)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::string zeros(4096, '\0');
    // Writes 4096 zero bytes at a time until a write fails. errno is read before close can change
    // it, and only ENOSPC counts as a full disk.
    while (::write(fd, zeros.data(), zeros.size()) > 0) {
    }
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

} // namespace

TEST(HistoryStore, RowsComeBackNewestFirst)
{
    QTemporaryDir dir;
    HistoryStore::Opening opening = HistoryStore::open(fileIn(dir));
    auto& store = opening.store;
    ASSERT_TRUE(store);
    EXPECT_EQ(opening.how, HistoryStore::Opened::Fresh);
    // The mode check that follows masks off ReadUser and WriteUser, which match the owner bits for
    // the test's own file. What remains must be exactly owner read and write, with no group, other
    // or execute bit.
    EXPECT_TRUE(store->writable());
    // Made for this user alone.
    EXPECT_EQ(QFile::permissions(QString::fromStdString(fileIn(dir))) & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(store->save(entry("a", 100)));
    ASSERT_TRUE(store->save(entry("b", 300)));
    ASSERT_TRUE(store->save(entry("c", 200)));
    HistoryEntry later = entry("a", 400); // the same title again: one row, moved up
    later.episode = 12;
    later.position = 3;
    ASSERT_TRUE(store->save(later));

    // Rows come newest first by watchedAt: a at 400, b at 300, c at 200. a holds the episode and
    // position of its second save.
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
    // recent(n) returns at most n rows.
    EXPECT_EQ(store->recent(1).size(), 1u);

    ASSERT_TRUE(store->find("c"));
    EXPECT_FALSE(store->find("d"));
    ASSERT_TRUE(store->remove("c"));
    EXPECT_EQ(store->count(), 2);
    ASSERT_TRUE(store->clear());
    EXPECT_EQ(store->count(), 0);

    // Erasing leaves no file behind, WAL companions included.
    store.reset();
    // The store is released first, so no open connection remains while erase runs.
    EXPECT_TRUE(HistoryStore::erase(fileIn(dir)));
    for (const char* suffix : {"", "-wal", "-shm"})
        EXPECT_FALSE(QFile::exists(QString::fromStdString(fileIn(dir)) + suffix)) << suffix;
}

TEST(HistoryStore, AnOlderSchemaIsMigratedOrReadAsItStands)
{
    // The same first-schema file is opened both ways. Reading fills the missing line and duration
    // with 0. Only the writing store accepts the new row at 60, which then sorts above the old row
    // at 50.
    for (const auto access : {HistoryStore::Access::ReadOnly, HistoryStore::Access::ReadWrite}) {
        const bool writing = access == HistoryStore::Access::ReadWrite;
        SCOPED_TRACE(writing ? "written" : "read only");
        QTemporaryDir dir;
        // The first schema: no line, no duration.
        writeDirectly(fileIn(dir),
                      {"CREATE TABLE history (detail_url TEXT PRIMARY KEY, title TEXT NOT NULL, poster_url TEXT NOT "
                       "NULL DEFAULT '', category INTEGER NOT NULL DEFAULT 0, source INTEGER NOT NULL DEFAULT 0, "
                       "episode INTEGER NOT NULL DEFAULT 0, episode_label TEXT NOT NULL DEFAULT '', position REAL NOT "
                       "NULL DEFAULT 0, watched_at INTEGER NOT NULL DEFAULT 0)",
                       "INSERT INTO history (detail_url, title, episode, position, watched_at) "
                       "VALUES ('old', 'Old', 4, 61.5, 50)",
                       "PRAGMA user_version = 1"});
        // Taken before opening, so the read-only pass can show the folder unchanged.
        const auto before = snapshot(dir.path());

        HistoryStore::Opening opening = HistoryStore::open(fileIn(dir), access);
        ASSERT_TRUE(opening.store);
        EXPECT_EQ(opening.store->writable(), writing);
        const auto old = opening.store->find("old");
        ASSERT_TRUE(old);
        EXPECT_EQ(old->episode, 4);
        EXPECT_EQ(old->position, 61.5);
        EXPECT_EQ(old->line, 0);
        EXPECT_EQ(old->duration, 0);
        EXPECT_EQ(opening.store->save(entry("new", 60)), writing);
        EXPECT_EQ(opening.store->recent(5).front().detailUrl, writing ? "new" : "old");
        opening.store.reset();
        if (!writing) {
            EXPECT_EQ(snapshot(dir.path()), before); // not a byte changed, nothing made beside it
        }
    }
}

// Only a file that is not a database, or fails its check, is set aside;
// its -wal and -shm go with it.
TEST(HistoryStore, DamagedFilesAreMovedAsideWithTheirCompanions)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The first case is 8192 bytes of one value, no database at all. The second starts with the
    // 16-byte SQLite header and then stops short.
    const Case cases[] = {
        {"noise", QByteArray(8192, '\x5a')},
        {"a cut database", QByteArray("SQLite format 3\0", 16) + QByteArray(100, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = QString::fromStdString(fileIn(dir));
        // Beside the damaged file goes a 64-byte -wal, which must move with it under the .broken-
        // name.
        for (const auto& [suffix, bytes] : {std::pair{"", c.bytes}, {"-wal", QByteArray(64, 'w')}}) {
            QFile file(path + suffix);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        HistoryStore::Opening opening = HistoryStore::open(path.toStdString());
        ASSERT_TRUE(opening.store);
        EXPECT_EQ(opening.how, HistoryStore::Opened::MovedAside);
        const QString aside = QString::fromStdString(opening.movedTo);
        EXPECT_TRUE(aside.startsWith(path + ".broken-")) << opening.movedTo;
        QFile moved(aside);
        ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
        EXPECT_EQ(moved.readAll(), c.bytes);
        QFile movedWal(aside + "-wal");
        ASSERT_TRUE(movedWal.open(QIODevice::ReadOnly));
        EXPECT_EQ(movedWal.readAll(), QByteArray(64, 'w'));
        // A fresh, empty store takes the old path, so one save gives a count of one.
        EXPECT_TRUE(opening.store->save(entry("a", 1)));
        EXPECT_EQ(opening.store->count(), 1);
    }
}

// A sound file that is not this run's to write is read, and kept byte for
// byte: a later version's, a read-only one, one another program holds.
TEST(HistoryStore, SoundFilesThatCannotBeWrittenAreKept)
{
    enum class Make { LaterVersion, ReadOnlyFile, Locked };
    struct Case {
        const char* name;
        Make make;
        HistoryStore::Opened how;
        HistoryStore::Fault fault;
    };
    // Each case pairs the way the file is spoiled with the expected opening result and fault. A
    // later version's file opens without a fault but read-only.
    const Case cases[] = {
        {"a later version's", Make::LaterVersion, HistoryStore::Opened::LaterVersion, HistoryStore::Fault::None},
        {"a read-only file", Make::ReadOnlyFile, HistoryStore::Opened::ReadOnly, HistoryStore::Fault::ReadOnly},
        {"held by another program", Make::Locked, HistoryStore::Opened::Unavailable, HistoryStore::Fault::Locked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const std::string file = fileIn(dir);
        {
            // The five rows are written in an inner scope, so the store is closed before the file
            // is changed.
            auto store = HistoryStore::open(file).store;
            ASSERT_TRUE(store);
            for (int k = 0; k < 5; ++k)
                ASSERT_TRUE(store->save(entry("row" + std::to_string(k), k)));
        }
        if (c.make == Make::LaterVersion)
            writeDirectly(file, {"PRAGMA user_version = 99"});
        if (c.make == Make::ReadOnlyFile) {
            ASSERT_TRUE(QFile::setPermissions(QString::fromStdString(file), QFile::ReadOwner | QFile::ReadUser));
        }
        const auto before = snapshot(dir.path());

        // Returns the first failure as text, so the same check works in this process and in a
        // child. A locked file must give no store at all; the others must give a store that reads
        // every row and refuses each change.
        const auto open = [&c, &file]() -> std::string {
            const HistoryStore::Opening opening = HistoryStore::open(file);
            if (opening.how != c.how || opening.fault != c.fault)
                return "opened as " + std::to_string(static_cast<int>(opening.how)) + ", fault "
                     + std::to_string(static_cast<int>(opening.fault));
            if (c.make == Make::Locked)
                return opening.store ? "a store" : "";
            CHILD_CHECK(opening.store && !opening.store->writable());
            CHILD_CHECK(opening.store->count() == 5);
            CHILD_CHECK(opening.store->find("row3").has_value());
            CHILD_CHECK(!opening.store->save(entry("row9", 9)));
            CHILD_CHECK(!opening.store->remove("row3") && !opening.store->clear());
            return "";
        };
        if (c.make == Make::ReadOnlyFile) {
            // Run as an ordinary user, since root would write past the read-only mode.
            EXPECT_EQ(asOrdinaryUser(dir, open), "");
        } else if (c.make == Make::Locked) {
            // Another connection keeps the file to itself.
            QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
            holder.setDatabaseName(QString::fromStdString(file));
            ASSERT_TRUE(holder.open());
            QSqlQuery q(holder);
            // The exclusive transaction keeps the file locked while open() runs.
            ASSERT_TRUE(q.exec("PRAGMA locking_mode=EXCLUSIVE") && q.exec("BEGIN EXCLUSIVE")
                        && q.exec("SELECT COUNT(*) FROM history"));
            EXPECT_EQ(open(), "");
            // Teardown goes in this order: rollback, drop the query, close, release the handle.
            // removeDatabase needs no object still using the connection.
            ASSERT_TRUE(q.exec("ROLLBACK"));
            q = QSqlQuery();
            holder.close();
            holder = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        } else {
            EXPECT_EQ(open(), "");
        }
        // Only the main file's hash is compared, and no .broken- copy may exist, so the file was
        // neither changed nor moved aside.
        EXPECT_EQ(snapshot(dir.path())[QStringLiteral("history.sqlite3")],
                  before.at(QStringLiteral("history.sqlite3")));
        EXPECT_EQ(QDir(dir.path()).entryList({"*.broken-*"}, QDir::Files), QStringList());
    }
}

// A full disk at start-up, or while recording: the file is kept, and the
// rows are all there once there is room again.
TEST(HistoryStore, AFullDiskLosesNothing)
{
    for (const bool shm : {true, false}) {
        SCOPED_TRACE(shm ? "with its -shm" : "without its -shm");
        QTemporaryDir dir;
        const std::string disk = dir.path().toStdString() + "/disk";
        ASSERT_EQ(::mkdir(disk.c_str(), 0700), 0);
        const std::string said = inChild([&]() -> std::string {
            // The outer child owns the 256 KB tmpfs. Where none can be mounted it answers skip,
            // and the test is skipped.
            if (!mountSmallDisk(disk, 256))
                return "skip";
            const std::string file = disk + "/history.sqlite3";
            // The rows are still in the -wal, as after a run that ended abruptly.
            const std::string wrote = inChild([&]() -> std::string {
                // The inner child saves five rows and leaves through _exit without closing the
                // store, so the rows stay in the -wal file.
                auto store = HistoryStore::open(file).store;
                for (int k = 0; store && k < 5; ++k)
                    if (!store->save(entry("row" + std::to_string(k), k)))
                        return "not saved";
                ::_exit(store ? 0 : 1);
            });
            CHILD_CHECK(wrote.empty());
            CHILD_CHECK(QFile::exists(QString::fromStdString(file + "-wal")));
            if (!shm)
                CHILD_CHECK(::unlink((file + "-shm").c_str()) == 0);
            CHILD_CHECK(fillDisk(disk + "/filler"));
            // With the disk full, opening either gives a store that refuses to save with fault
            // Full, or gives no store, fault Full, and both files byte for byte as before.
            const auto before = snapshot(QString::fromStdString(disk));
            {
                HistoryStore::Opening opening = HistoryStore::open(file);
                if (opening.store) {
                    CHILD_CHECK(opening.how == HistoryStore::Opened::Fresh);
                    CHILD_CHECK(!opening.store->save(entry("row9", 9)));
                    CHILD_CHECK(opening.store->lastFault() == HistoryStore::Fault::Full);
                } else {
                    CHILD_CHECK(opening.fault == HistoryStore::Fault::Full);
                    const auto after = snapshot(QString::fromStdString(disk));
                    CHILD_CHECK(after.at("history.sqlite3") == before.at("history.sqlite3"));
                    CHILD_CHECK(after.at("history.sqlite3-wal") == before.at("history.sqlite3-wal"));
                }
            }
            // Either way nothing is moved aside. Once the filler is removed, a fresh opening finds
            // all five rows.
            CHILD_CHECK(QDir(QString::fromStdString(disk)).entryList({"*.broken-*"}, QDir::Files).isEmpty());
            CHILD_CHECK(::unlink((disk + "/filler").c_str()) == 0);
            HistoryStore::Opening again = HistoryStore::open(file);
            CHILD_CHECK(again.how == HistoryStore::Opened::Fresh);
            CHILD_CHECK(again.store->count() == 5);
            return "";
        });
        if (said == "skip")
            GTEST_SKIP() << "no file system of the test's own can be mounted here";
        EXPECT_EQ(said, "");
    }
}

TEST(HistoryStore, NoPlaceForTheFileMeansNoHistory)
{
    QTemporaryDir dir;
    // A folder that cannot be: its parent is a file (root or not).
    QFile blocker(dir.path() + "/data");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Creating the folder fails because data is a regular file, so there is no store and the
    // opening is Unavailable.
    const HistoryStore::Opening opening = HistoryStore::open((dir.path() + "/data/history.sqlite3").toStdString());
    EXPECT_FALSE(opening.store);
    EXPECT_EQ(opening.how, HistoryStore::Opened::Unavailable);
}

TEST(HistoryStore, TwoProcessesWriteAtOnce)
{
    QTemporaryDir dir;
    const std::string file = fileIn(dir);
    ASSERT_TRUE(HistoryStore::open(file).store); // the schema first, as the program's first run makes it
    constexpr int kRows = 150;
    // Each child opens its own store and saves 150 rows with keys distinct from the other's. It
    // exits 0 only when every save succeeded, so the count must then be 300.
    pid_t children[2];
    for (int k = 0; k < 2; ++k) {
        children[k] = fork();
        ASSERT_GE(children[k], 0);
        if (children[k] == 0) {
            auto store = HistoryStore::open(file).store;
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
    EXPECT_EQ(HistoryStore::open(file).store->count(), 2 * kRows);
}

TEST(HistoryStore, TheLastHalfMinuteOrTenthCountsAsWatched)
{
    HistoryEntry e = entry("a", 0);
    e.duration = 600;
    // With duration 600 the end window is the smaller of 30 seconds and a tenth (60). So 570 is
    // the first watched position and 569 is not.
    for (const auto& [position, watched] : {std::pair{569.0, false}, {570.0, true}, {600.0, true}, {0.0, false}}) {
        e.position = position;
        EXPECT_EQ(watchedToTheEnd(e), watched) << position;
    }
    e.duration = 10; // a short video: its last tenth
    // For duration 10 the tenth, 1 second, is the smaller window, so the threshold is 9 and 8.9
    // falls short.
    for (const auto& [position, watched] : {std::pair{6.0, false}, {8.9, false}, {9.0, true}}) {
        e.position = position;
        EXPECT_EQ(watchedToTheEnd(e), watched) << position;
    }
    e.duration = 0; // unknown length: never at the end
    e.position = 5000;
    EXPECT_FALSE(watchedToTheEnd(e));
}

// What a row may hold: long texts cut (on a character, never inside one),
// entries no video could have refused.
TEST(HistoryStore, WhatIsKeptIsBounded)
{
    QTemporaryDir dir;
    auto store = HistoryStore::open(fileIn(dir)).store;
    ASSERT_TRUE(store);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<void(HistoryEntry&)> change;
        bool kept;
    };
    // An overshoot of 0.01 past the end is kept, but 60 seconds past is not. A duration of exactly
    // kMaxDurationSeconds is already refused. An address past kMaxAddressCharacters refuses the
    // whole entry.
    const Case cases[] = {
        {"a sound entry", [](HistoryEntry&) {}, true},
        {"length unknown", [](HistoryEntry& e) { e.duration = 0; }, true},
        {"a position a rounding past the end", [](HistoryEntry& e) { e.position = e.duration + 0.01; }, true},
        {"an infinite position", [inf](HistoryEntry& e) { e.position = inf; }, false},
        {"a position below zero", [inf](HistoryEntry& e) { e.position = -inf; }, false},
        {"a position that is not a number", [nan](HistoryEntry& e) { e.position = nan; }, false},
        {"an infinite length", [inf](HistoryEntry& e) { e.duration = inf; }, false},
        {"a length of 1e308", [](HistoryEntry& e) { e.duration = 1e308; }, false},
        {"a day long", [](HistoryEntry& e) { e.duration = kMaxDurationSeconds; }, false},
        {"past the end", [](HistoryEntry& e) { e.position = e.duration + 60; }, false},
        {"a negative episode", [](HistoryEntry& e) { e.episode = -1; }, false},
        {"an address too long", [](HistoryEntry& e) { e.detailUrl += std::string(kMaxAddressCharacters, 'x'); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HistoryEntry e = entry("http://tv.localhost/1.html", 5);
        c.change(e);
        // Clearing first makes the count reflect this save alone. Each refused save must leave
        // lastFault at Refused.
        ASSERT_TRUE(store->clear());
        EXPECT_EQ(store->save(e), c.kept);
        EXPECT_EQ(store->count(), c.kept ? 1 : 0);
        if (!c.kept) {
            EXPECT_EQ(store->lastFault(), HistoryStore::Fault::Refused);
        }
    }

    // A title of a megabyte, of two-byte characters after an odd one: cut
    // to whole characters. A poster address too long is dropped.
    HistoryEntry big = entry("http://tv.localhost/2.html", 6);
    big.title = "x";
    // The leading one-byte x puts every following two-byte character at an odd offset, so a cut by
    // bytes could split one. Cut at kMaxTitleCharacters characters, the title is 1 + 2 ×
    // (kMaxTitleCharacters − 1) bytes; a limit of 4 would give 7 bytes.
    while (big.title.size() < (1u << 20))
        big.title += kTitle;
    big.episodeLabel = std::string(10000, 'e');
    big.posterUrl = "http://img.localhost/" + std::string(kMaxAddressCharacters, 'p');
    ASSERT_TRUE(store->save(big));
    const auto kept = store->find(big.detailUrl);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->title, cutToCharacters(big.title, kMaxTitleCharacters));
    EXPECT_EQ(kept->title.size(), 1 + 2 * (kMaxTitleCharacters - 1));
    // The label is one-byte text, so it is cut to exactly kMaxLabelCharacters bytes. The over-long
    // poster address is emptied rather than cut.
    EXPECT_EQ(kept->episodeLabel, std::string(kMaxLabelCharacters, 'e'));
    EXPECT_EQ(kept->posterUrl, "");
}

// Rows another program wrote past those limits come back within them.
TEST(HistoryStore, RowsWrittenElsewhereAreReadWithinTheLimits)
{
    QTemporaryDir dir;
    ASSERT_TRUE(HistoryStore::open(fileIn(dir)).store);
    // SQLite's printf repeats the character the given number of times, and 9e999 overflows to
    // infinity. These rows break every limit: a million-character title, an infinite position and
    // a negative infinite duration, the largest 32-bit episode, a position of 500 in a 100-second
    // video, and a 5000-character address.
    writeDirectly(fileIn(dir),
                  {QStringLiteral("INSERT INTO history (detail_url, title, episode_label, position, duration, episode, "
                                  "watched_at) VALUES ('big', printf('%.*c', 1000000, 't'), 'e', 9e999, -9e999, "
                                  "2147483647, 3)"),
                   QStringLiteral("INSERT INTO history (detail_url, title, position, duration, watched_at) VALUES "
                                  "('past', 't', 500, 100, 2)"),
                   QStringLiteral("INSERT INTO history (detail_url, title, watched_at) VALUES "
                                  "(printf('%.*c', 5000, 'u'), 't', 1)")});
    auto store = HistoryStore::open(fileIn(dir)).store;
    ASSERT_TRUE(store);
    // Rows come newest first: big (watched at 3), then past (2).
    const auto rows = store->recent(10);
    ASSERT_EQ(rows.size(), 2u); // the row of a 5000-character address is not one
    // Reading brings each value back within bounds. The title is cut to kMaxTitleCharacters bytes
    // of one-byte text. Infinite times and the out-of-range episode read as 0. A position past the
    // end reads as 0 while its duration of 100 stays.
    EXPECT_EQ(rows[0].title.size(), kMaxTitleCharacters);
    EXPECT_EQ(rows[0].position, 0);
    EXPECT_EQ(rows[0].duration, 0);
    EXPECT_EQ(rows[0].episode, 0);
    EXPECT_EQ(rows[1].position, 0);
    EXPECT_EQ(rows[1].duration, 100);
}

namespace {

// pelizo-cli with the data folder `data`: what it printed, and its code.
std::string runCli(const QString& data, const char* arguments, int& code)
{
    // The test's own environment is kept; only XDG_DATA_HOME is set, single-quoted for the shell.
    // PELIZO_CLI is a string literal joined at compile time. Stderr is dropped.
    const std::string command = "XDG_DATA_HOME='" + data.toStdString() + "' " PELIZO_CLI " history " + arguments
                              + " 2>/dev/null";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    // If popen failed the status is -1, which WIFEXITED rejects, so code becomes -1.
    const int status = pipe ? pclose(pipe) : -1;
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

} // namespace

// pelizo-cli history prints the rows as JSON in UTF-8, and --clear erases them.
TEST(HistoryStore, TheCliPrintsAndClears)
{
    QTemporaryDir data;
    // The CLI looks under XDG_DATA_HOME/pelizo, so the store is made at that path.
    const std::string file = data.path().toStdString() + "/pelizo/history.sqlite3";
    ASSERT_TRUE(QDir().mkpath(data.path() + "/pelizo"));
    {
        auto store = HistoryStore::open(file).store;
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->save(entry("http://tv.localhost/a.html", 5)));
    }
    // A row another program wrote with times no video has.
    writeDirectly(file, {"INSERT INTO history (detail_url, title, position, duration, watched_at) "
                         "VALUES ('http://tv.localhost/inf.html', 'inf', 9e999, 9e999, 1)"});
    int code = -1;
    // The row saved in code page 936 must come out as UTF-8 text, with its position printed to
    // three decimals.
    const std::string listed = runCli(data.path(), "", code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(listed.find("\"title\": \"风起日记\""), std::string::npos) << listed;
    EXPECT_NE(listed.find("\"position\": 1421.500"), std::string::npos) << listed;
    EXPECT_NE(listed.find("\"episodeLabel\": \"第12集\""), std::string::npos) << listed;
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(listed), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << listed;
    ASSERT_EQ(json.array().size(), 2);
    // The inf row, watched at 1, sorts after the one at 5. Its infinite position is printed as 0,
    // which keeps the output valid JSON.
    EXPECT_EQ(json.array()[1].toObject()["position"].toDouble(-1), 0);
    // Clearing deletes the file. Listing nothing then prints an empty array with code 1, and an
    // unknown option gives code 2.
    EXPECT_EQ(runCli(data.path(), "--clear", code), "{\"cleared\": true}\n");
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));
    EXPECT_EQ(runCli(data.path(), "", code), "[]\n");
    EXPECT_EQ(code, 1);
    runCli(data.path(), "--everything", code);
    EXPECT_EQ(code, 2);
}

// Listing only reads: whatever the file, the folder is the same afterwards,
// byte for byte, with nothing renamed, made or removed.
TEST(HistoryStore, TheCliListingChangesNothing)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& file)> make;
        int rows;
    };
    const Case cases[] = {
        {"a sound file", [](const std::string&) {}, 1},
        {"a later version's", [](const std::string& file) { writeDirectly(file, {"PRAGMA user_version = 99"}); }, 1},
        {"a damaged file",
         [](const std::string& file) {
             QFile damaged(QString::fromStdString(file));
             ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
             // Overwriting the first 200 bytes spoils the header, so the CLI lists no rows. Unlike
             // a store's opening, it must not move the file aside.
             damaged.seek(0);
             damaged.write(QByteArray(200, '\x5a'));
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir data;
        ASSERT_TRUE(QDir().mkpath(data.path() + "/pelizo"));
        const std::string file = data.path().toStdString() + "/pelizo/history.sqlite3";
        {
            auto store = HistoryStore::open(file).store;
            ASSERT_TRUE(store);
            ASSERT_TRUE(store->save(entry("http://tv.localhost/a.html", 5)));
        }
        c.make(file);
        const auto before = snapshot(data.path() + "/pelizo");
        int code = -1;
        const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(runCli(data.path(), "", code)));
        EXPECT_EQ(json.array().size(), c.rows);
        // Code 0 when rows were listed, 1 when none were.
        EXPECT_EQ(code, c.rows > 0 ? 0 : 1);
        EXPECT_EQ(snapshot(data.path() + "/pelizo"), before);
    }
}

// A data folder that is a link, or someone else's, holds nothing of this
// user's: the CLI neither lists nor clears what is planted there.
TEST(HistoryStore, TheCliRefusesAFolderNotItsOwn)
{
    QTemporaryDir data;
    const QString planted = data.path() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(planted));
    {
        auto store = HistoryStore::open((planted + "/history.sqlite3").toStdString()).store;
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->save(entry("http://evil.localhost/planted.html", 5)));
    }
    // The pelizo entry in the data folder is a link to the planted folder. The CLI must list
    // nothing, refuse to clear with code 1, and leave the planted files as they were.
    ASSERT_TRUE(QFile::link(planted, data.path() + "/pelizo"));
    const auto before = snapshot(planted);
    int code = -1;
    EXPECT_EQ(runCli(data.path(), "", code), "[]\n");
    EXPECT_EQ(code, 1);
    runCli(data.path(), "--clear", code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(snapshot(planted), before);
}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv); // Qt SQL loads its driver through it
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
