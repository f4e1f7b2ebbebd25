/*
 * Keeps the watch history and the record of line attempts in an SQLite file through Qt SQL, each
 * HistoryStore owning one named connection that its destructor closes and unregisters.
 * HistoryStore::open first looks at the file through a read-only connection. It sets a damaged
 * file aside and starts a new one, leaves a later schema version unwritten, and falls back to
 * reading when a writing connection or the schema upgrade fails. prepareSchema walks kSteps up
 * from the file's user_version, each step under a write lock, then checks that a write is granted.
 * Texts pass between the program's GBK strings and Qt's QString on every bind and read, and rows
 * read back are clamped or filtered to the bounds applied when saving.
 */
#include "history/history_store.h"

#include "text/codepage.h"

#include <QDateTime>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace pelizo {
namespace {

// Qt SQL takes and gives QString, so each text crosses through UTF-8 on its way in and out; pathOf
// turns the file name into a QString with Qt's local file-name encoding.
QString toUtf16(const std::string& gbk) { return QString::fromStdString(gbkToUtf8(gbk)); }
std::string fromUtf16(const QVariant& value) { return utf8ToGbk(value.toString().toStdString()); }
QString pathOf(const std::string& file) { return QFile::decodeName(QByteArray::fromStdString(file)); }

// Each schema step, from the version before it. Version 1 kept neither the
// line nor the duration, nor an index by time; version 2 no line attempts.
const char* const kSteps[][3] = {
    {"CREATE TABLE history (detail_url TEXT PRIMARY KEY, title TEXT NOT NULL, poster_url TEXT NOT NULL DEFAULT '',"
     " category INTEGER NOT NULL DEFAULT 0, source INTEGER NOT NULL DEFAULT 0, episode INTEGER NOT NULL DEFAULT 0,"
     " episode_label TEXT NOT NULL DEFAULT '', position REAL NOT NULL DEFAULT 0,"
     " watched_at INTEGER NOT NULL DEFAULT 0)",
     nullptr, nullptr},
    {"ALTER TABLE history ADD COLUMN line INTEGER NOT NULL DEFAULT 0",
     "ALTER TABLE history ADD COLUMN duration REAL NOT NULL DEFAULT 0",
     "CREATE INDEX history_by_time ON history (watched_at DESC)"},
    {"CREATE TABLE line_attempts (id INTEGER PRIMARY KEY AUTOINCREMENT, line_address TEXT NOT NULL,"
     " line INTEGER NOT NULL DEFAULT 0, catalogue_host TEXT NOT NULL DEFAULT '',"
     " episode_address TEXT NOT NULL DEFAULT '', at INTEGER NOT NULL DEFAULT 0, outcome INTEGER NOT NULL,"
     " first_frame_ms INTEGER NOT NULL DEFAULT 0, http_status INTEGER NOT NULL DEFAULT 0,"
     " clip_seconds REAL NOT NULL DEFAULT 0)",
     "CREATE INDEX line_attempts_by_line ON line_attempts (line_address, id)", nullptr},
};
// Row n of kSteps takes a file from version n to n + 1, so prepareSchema can index kSteps[version]
// for every version below kSchemaVersion; null entries in a row are skipped.
static_assert(sizeof kSteps / sizeof kSteps[0] == HistoryStore::kSchemaVersion);

// The order matches the eleven bind values in save and the columns selectedColumns yields, which
// entryOf reads by index 0 to 10.
const char* const kColumns = "detail_url, title, poster_url, category, source, episode, episode_label, line, "
                             "position, duration, watched_at";

std::string uniqueConnectionName()
{
    // Qt SQL keys connections by name across the whole process; one counter shared by every thread
    // gives each store its own name: pelizo-history-1, then pelizo-history-2.
    static std::atomic<unsigned> next{0};
    return "pelizo-history-" + std::to_string(++next);
}

// What an SQLite result code means for the file. Qt SQL gives the code as
// text; an extended code keeps its primary code in its low byte.
HistoryStore::Fault faultOf(const QSqlError& error)
{
    bool number = false;
    // Masking turns an extended code into its primary one: 261 is 5 + 256, so it reads as busy. An
    // empty or non-numeric code leaves `number` false and gives Failed.
    const int code = error.nativeErrorCode().toInt(&number) & 0xff;
    if (!number)
        return HistoryStore::Fault::Failed;
    switch (code) {
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return HistoryStore::Fault::Locked;
    case 8: // SQLITE_READONLY
        return HistoryStore::Fault::ReadOnly;
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return HistoryStore::Fault::Damaged;
    case 13: // SQLITE_FULL
        return HistoryStore::Fault::Full;
    default:
        return HistoryStore::Fault::Failed;
    }
}

// Maps the errno from creating the file: no room or no quota is Full, a read-only file system or
// denied permission is ReadOnly, anything else Failed.
HistoryStore::Fault faultOfErrno(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return HistoryStore::Fault::Full;
    case EROFS:
    case EACCES:
    case EPERM:
        return HistoryStore::Fault::ReadOnly;
    default:
        return HistoryStore::Fault::Failed;
    }
}

// SQLite reports a -shm it cannot grow as an I/O error: on a file system
// with no room left, that is a full disk.
HistoryStore::Fault onDisk(HistoryStore::Fault fault, const QString& path)
{
    struct statvfs room {};
    // The folder is the path up to its last slash: "/home/u/history.db" checks "/home/u", and
    // "/history.db" checks "/" since the length is raised to 1.
    const QByteArray folder = QFile::encodeName(path.left(std::max<qsizetype>(path.lastIndexOf(QLatin1Char('/')), 1)));
    // Only a plain failure is reconsidered; f_bavail counts the blocks an unprivileged user may
    // still take.
    if (fault == HistoryStore::Fault::Failed && ::statvfs(folder.constData(), &room) == 0 && room.f_bavail == 0)
        return HistoryStore::Fault::Full;
    return fault;
}

enum class Mode {
    Write,
    Read,        // SQLite's read-only connection: locks, and makes -wal and -shm where they are missing
    ReadQuietly, // no -wal: the file read as it stands, nothing made beside it
};

// A connection to `path`; false with `error` set when it cannot be opened.
bool connect(const std::string& name, const QString& path, Mode mode, QSqlError& error)
{
    // The name stays registered even when the open fails; every caller creates the HistoryStore
    // owning `name` before connecting, so its destructor removes the name either way.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QString::fromStdString(name));
    // Another instance writing holds the lock a moment: wait for it.
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
    if (mode == Mode::ReadQuietly) {
        QUrl address = QUrl::fromLocalFile(path);
        // immutable=1 tells SQLite the file cannot change, so it takes no locks and makes no -wal
        // or -shm; the URI is read as such only with QSQLITE_OPEN_URI.
        address.setQuery(QStringLiteral("immutable=1"));
        // Full encoding keeps a space, '?' or '#' in the path from being read as part of the URI's
        // syntax.
        db.setDatabaseName(address.toString(QUrl::FullyEncoded));
        options += QStringLiteral(";QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI");
    } else {
        db.setDatabaseName(path);
        if (mode == Mode::Read)
            options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    }
    db.setConnectOptions(options);
    if (db.open())
        return true;
    error = db.lastError();
    return false;
}

// What a look at a file found.
struct Inspection {
    HistoryStore::Fault fault = HistoryStore::Fault::None; // None: sound
    // Left 0 whenever a fault is set.
    int version = 0;
};

// Reads the file through the open connection `name`: its check (every
// page) and its schema version.
Inspection inspect(const std::string& name)
{
    // Passing false looks the connection up without opening it again.
    QSqlQuery q(QSqlDatabase::database(QString::fromStdString(name), false));
    if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next())
        return {faultOf(q.lastError()), 0};
    // A sound file answers a single row reading "ok"; any other first row describes damage.
    if (q.value(0).toString() != QLatin1String("ok"))
        return {HistoryStore::Fault::Damaged, 0};
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return {faultOf(q.lastError()), 0};
    // A file just made empty by makePrivateFile reads as version 0, so prepareSchema runs every
    // step from kSteps[0].
    return {HistoryStore::Fault::None, q.value(0).toInt()};
}

// Makes `file` empty and this user's alone, unless there is one (a link in
// its place is not followed). 0 when it is there, else the errno.
int makePrivateFile(const std::string& file)
{
    // O_EXCL leaves any existing file as it is, and 0600, lowered further by the umask, keeps a
    // new file to its owner.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    // EEXIST means something already has the name and is used as it stands; any other errno goes
    // to faultOfErrno.
    return errno == EEXIST ? 0 : errno;
}

bool exists(const QString& path)
{
    struct stat info {};
    // lstat looks at a link itself, so a link whose target is gone still counts as there.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// Moves a damaged file aside with its -wal and -shm (which SQLite pairs
// with the name they carry); true with `aside` set once the file itself has
// moved.
bool moveAside(const QString& path, QString& aside)
{
    // The aside name is the path with ".broken-" and the local time to the second.
    const QString stem = path + QStringLiteral(".broken-")
                       + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    aside = stem;
    // When that name or its -wal is taken, "-2", "-3" and so on are appended, so neither the file
    // nor its -wal can land on an earlier aside.
    for (int n = 2; exists(aside) || exists(aside + QStringLiteral("-wal")); ++n)
        aside = stem + QLatin1Char('-') + QString::number(n);
    // If the main file cannot move, nothing has moved and false is returned.
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
        return false;
    // Failures here are ignored: the file itself has already moved, and its -wal and -shm follow
    // it when they can.
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (exists(path + suffix))
            (void)::rename(QFile::encodeName(path + suffix).constData(), QFile::encodeName(aside + suffix).constData());
    return true;
}

// NaN and both infinities become 0.
double finiteOrZero(double value) { return std::isfinite(value) ? value : 0; }

} // namespace

bool plausibleTimes(double position, double duration)
{
    // A position one second past the duration still passes: 101 of 100 is kept and 102 is not. A
    // duration of 0 accepts any position below kMaxDurationSeconds.
    return std::isfinite(position) && std::isfinite(duration) && position >= 0 && duration >= 0
        && position < kMaxDurationSeconds && duration < kMaxDurationSeconds
        && (duration == 0 || position <= duration + 1);
}

std::string cutToCharacters(std::string text, std::size_t characters)
{
    size_t at = 0;
    // Counts characters, not bytes, stepping by gbkCharLength from each character's start.
    for (size_t n = 0; at < text.size() && n < characters; ++n)
        at += gbkCharLength(text, at);
    // std::min keeps the cut inside the text when the last step runs past the end; with characters
    // at or above the count, the text is unchanged.
    text.resize(std::min(at, text.size()));
    return text;
}

std::optional<HistoryEntry> storableEntry(HistoryEntry e)
{
    const auto characters = [](const std::string& text) {
        size_t n = 0;
        for (size_t at = 0; at < text.size(); at += gbkCharLength(text, at))
            ++n;
        return n;
    };
    const auto rowNumber = [](int n) { return n >= 0 && n <= kMaxRowNumber; };
    // A bad address, time, row number or category refuses the whole entry, and save then reports
    // Refused; only category 0, 1 or 2 is accepted.
    if (characters(e.detailUrl) > kMaxAddressCharacters || !plausibleTimes(e.position, e.duration)
        || !rowNumber(e.source) || !rowNumber(e.episode) || !rowNumber(e.line) || e.category < 0 || e.category > 2)
        return std::nullopt;
    // An over-long poster address is dropped rather than refusing the entry; the title and episode
    // label are cut to their character bounds.
    if (characters(e.posterUrl) > kMaxAddressCharacters)
        e.posterUrl.clear();
    e.title = cutToCharacters(std::move(e.title), kMaxTitleCharacters);
    e.episodeLabel = cutToCharacters(std::move(e.episodeLabel), kMaxLabelCharacters);
    return e;
}

bool watchedToTheEnd(const HistoryEntry& entry)
{
    // The margin is a tenth of the duration, capped at kWatchedToTheEndSeconds: for a 60-second
    // clip it is at most 6 seconds, so position 54 counts whenever that constant is 6 or more. A
    // duration of 0 never counts.
    const double margin = std::min(kWatchedToTheEndSeconds, entry.duration / 10);
    return entry.duration > 0 && entry.position >= entry.duration - margin;
}

// Only records the connection name; connect opens the connection under it.
HistoryStore::HistoryStore(std::string connection, bool writable, int version)
    : connection_(std::move(connection)), writable_(writable), version_(version)
{
}

HistoryStore::~HistoryStore()
{
    {
        // The inner scope ends this handle before removeDatabase, which Qt would otherwise report
        // as removing a connection still in use.
        QSqlDatabase db = QSqlDatabase::database(QString::fromStdString(connection_), false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(QString::fromStdString(connection_));
}

HistoryStore::Opening HistoryStore::open(const std::string& file, Access access)
{
    Opening opening;
    // Without the SQLite driver an empty Opening comes back: no store and no fault.
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return opening;
    const QString path = pathOf(file);
    // A missing file opened for reading gives the same empty Opening.
    if (access == Access::ReadOnly && !exists(path))
        return opening; // nothing to read, and nothing is made
    // For writing, an empty file owned by this user alone is made first, so SQLite opens it rather
    // than creating one with its default mode.
    if (const int error = access == Access::ReadWrite ? makePrivateFile(file) : 0; error != 0) {
        opening.fault = faultOfErrno(error);
        return opening;
    }
    // First a look that changes nothing: a damaged file is the only one
    // set aside, and a later version's is never written, not even by the
    // checkpoint a writing connection makes as it closes.
    const auto look = [&path, access](Inspection& found) -> std::unique_ptr<HistoryStore> {
        const std::string name = uniqueConnectionName();
        // With a -wal beside the file, its pages must be read, so the ordinary read-only mode is
        // used; without one the file is read as it stands and nothing is left beside it.
        const bool quietly = access == Access::ReadOnly && !exists(path + QStringLiteral("-wal"));
        // The store is made before connecting so that it owns the connection name even when the
        // connection fails, and it is returned with the fault in `found`.
        std::unique_ptr<HistoryStore> store(new HistoryStore(name, false, 0));
        QSqlError error;
        found = connect(name, path, quietly ? Mode::ReadQuietly : Mode::Read, error) ? inspect(name)
                                                                                     : Inspection{faultOf(error), 0};
        store->version_ = found.version;
        return store;
    };
    Inspection found;
    std::unique_ptr<HistoryStore> reader = look(found);
    if (found.fault == Fault::Damaged && access == Access::ReadWrite) {
        // The reading connection is closed before the file is renamed.
        reader.reset();
        QString aside;
        if (!moveAside(path, aside)) {
            opening.fault = Fault::Damaged;
            return opening;
        }
        // The new open finds no file and makes an empty one; movedTo is set whenever the damaged
        // file has moved, even if that open then failed.
        opening = open(file, access);
        if (opening.how == Opened::Fresh)
            opening.how = Opened::MovedAside;
        opening.movedTo = QFile::encodeName(aside).toStdString();
        return opening;
    }
    // Any other fault, and a damaged file opened only for reading, give no store.
    if (found.fault != Fault::None) {
        opening.fault = onDisk(found.fault, path);
        return opening;
    }
    // A later version's file gets its read-only store even when writing was asked, and is never
    // upgraded or written.
    if (access == Access::ReadOnly || found.version > kSchemaVersion) {
        opening.how = found.version > kSchemaVersion ? Opened::LaterVersion : Opened::ReadOnly;
        opening.store = std::move(reader);
        return opening;
    }
    // The reading connection is closed before the writing one opens.
    reader.reset();
    const std::string name = uniqueConnectionName();
    std::unique_ptr<HistoryStore> store(new HistoryStore(name, true, found.version));
    QSqlError error;
    if (!connect(name, path, Mode::Write, error)) {
        opening.fault = faultOf(error);
    } else if (store->prepareSchema()) {
        opening.how = Opened::Fresh;
        opening.store = std::move(store);
        return opening;
    } else {
        // The file has just passed its check, so a Damaged fault here is reported as Failed.
        opening.fault = store->lastFault_ == Fault::Damaged ? Fault::Failed : store->lastFault_;
    }
    // Sound, but not to be written now: read as it stands.
    opening.fault = onDisk(opening.fault, path);
    store.reset();
    reader = look(found);
    // A second look that fails leaves the fault set and no store.
    if (found.fault == Fault::None) {
        opening.how = Opened::ReadOnly;
        opening.store = std::move(reader);
    }
    return opening;
}

std::unique_ptr<HistoryStore> HistoryStore::openInMemory()
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return nullptr;
    const std::string name = uniqueConnectionName();
    std::unique_ptr<HistoryStore> store(new HistoryStore(name, true, 0));
    QSqlError error;
    // A ":memory:" database belongs to its one connection; on failure the store is freed and its
    // name unregistered.
    if (!connect(name, QStringLiteral(":memory:"), Mode::Write, error) || !store->prepareSchema())
        return nullptr;
    return store;
}

bool HistoryStore::erase(const std::string& file)
{
    const QString path = pathOf(file);
    bool gone = true;
    // The file, its -wal and its -shm are removed when present; a missing one counts as gone.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (exists(path + suffix))
            gone = QFile::remove(path + suffix) && gone;
    return gone;
}

// Sets lastFault_ on success and on failure, so it always holds the outcome of the last statement
// run here.
bool HistoryStore::exec(const char* statement)
{
    QSqlQuery q(QSqlDatabase::database(QString::fromStdString(connection_), false));
    if (q.exec(QString::fromLatin1(statement))) {
        lastFault_ = Fault::None;
        return true;
    }
    lastFault_ = faultOf(q.lastError());
    return false;
}

// Brings the schema up to this build's, and tells whether the file can be
// written at all.
bool HistoryStore::prepareSchema()
{
    QSqlDatabase db = QSqlDatabase::database(QString::fromStdString(connection_), false);
    QSqlQuery q(db);
    // WAL is recorded in the file itself; synchronous applies to this connection only.
    if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=NORMAL"))
        return false;
    int version = version_;
    while (version < kSchemaVersion) {
        // The version is read again under the write lock: another instance
        // may have taken the step meanwhile.
        if (!exec("BEGIN IMMEDIATE"))
            return false;
        // The version is read inside the transaction that BEGIN IMMEDIATE opened.
        bool ok = q.exec(QStringLiteral("PRAGMA user_version")) && q.next();
        if (!ok)
            lastFault_ = faultOf(q.lastError());
        const int now = ok ? q.value(0).toInt() : version;
        // When another instance has already moved the file past `version`, no step runs and the
        // empty transaction is committed.
        if (ok && now == version) {
            for (const char* step : kSteps[version]) {
                if (step && !exec(step)) {
                    ok = false;
                    break;
                }
            }
            ok = ok && exec(QStringLiteral("PRAGMA user_version = %1").arg(version + 1).toLatin1().constData());
        }
        if (!ok || !exec("COMMIT")) {
            // ROLLBACK runs through exec and overwrites lastFault_, so the fault of the failed
            // step is kept across it.
            const Fault fault = lastFault_;
            (void)exec("ROLLBACK");
            lastFault_ = fault;
            return false;
        }
        // From version 0 the loop runs kSteps[0], [1] and [2] in turn; if another instance had
        // already reached 2 when this one read 1, it jumps to 2.
        version = now == version ? version + 1 : now;
    }
    if (version > kSchemaVersion) {
        lastFault_ = Fault::ReadOnly; // a later version took it meanwhile: not ours to write
        return false;
    }
    version_ = version;
    // A write lock alone is granted on a read-only file in WAL mode: a page
    // is changed, and the change given back, before anything reaches the
    // disk.
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    // Writing the version it already holds changes nothing in the file, and the ROLLBACK that
    // follows undoes it.
    const bool writes = exec(QStringLiteral("PRAGMA user_version = %1").arg(version_).toLatin1().constData());
    const Fault fault = lastFault_;
    if (!exec("ROLLBACK") || !writes) {
        // When the write failed, its fault is kept; when only ROLLBACK failed, ROLLBACK's fault
        // stands.
        lastFault_ = writes ? lastFault_ : fault;
        return false;
    }
    return true;
}

// substr and length count characters in SQLite. For version 1 the query reads literal 0 for line
// and duration, since those columns do not exist.
QString HistoryStore::selectedColumns() const
{
    // Texts cut and numbers read as SQLite holds them; a first-version file
    // read as it stands has neither line nor duration.
    return QStringLiteral("detail_url, substr(title, 1, %1), "
                          "CASE WHEN length(poster_url) <= %2 THEN poster_url ELSE '' END, category, source, "
                          "episode, substr(episode_label, 1, %3), %4, position, %5, watched_at")
        .arg(kMaxTitleCharacters)
        .arg(kMaxAddressCharacters)
        .arg(kMaxLabelCharacters)
        .arg(version_ >= 2 ? QStringLiteral("line") : QStringLiteral("0"))
        .arg(version_ >= 2 ? QStringLiteral("duration") : QStringLiteral("0"));
}

namespace {

// A row as the windows may show it: whatever the file holds, times a video
// can have and row numbers that count from 0.
HistoryEntry entryOf(const QSqlQuery& row)
{
    const auto rowNumber = [](const QVariant& value) {
        const qint64 n = value.toLongLong();
        // A value out of range becomes 0, which is also the only value kept for a category above
        // 2.
        return n >= 0 && n <= kMaxRowNumber ? static_cast<int>(n) : 0;
    };
    HistoryEntry e;
    // The address is not cut here: recent and find skip rows whose address is over its bound.
    e.detailUrl = fromUtf16(row.value(0));
    e.title = cutToCharacters(fromUtf16(row.value(1)), kMaxTitleCharacters);
    e.posterUrl = fromUtf16(row.value(2));
    e.category = rowNumber(row.value(3)) <= 2 ? rowNumber(row.value(3)) : 0;
    e.source = rowNumber(row.value(4));
    e.episode = rowNumber(row.value(5));
    e.episodeLabel = cutToCharacters(fromUtf16(row.value(6)), kMaxLabelCharacters);
    e.line = rowNumber(row.value(7));
    e.position = finiteOrZero(row.value(8).toDouble());
    e.duration = finiteOrZero(row.value(9).toDouble());
    // The duration is checked alone first, then the position against it: a duration of -5 becomes
    // 0, and a position of 150 with a duration of 100 becomes 0.
    if (!plausibleTimes(0, e.duration))
        e.duration = 0;
    if (!plausibleTimes(e.position, e.duration))
        e.position = 0;
    e.watchedAt = row.value(10).toLongLong();
    return e;
}

} // namespace

bool HistoryStore::save(const HistoryEntry& given)
{
    // The entry is checked before writability, so a refused entry reports Refused even on a
    // read-only store.
    const std::optional<HistoryEntry> kept = storableEntry(given);
    if (!kept) {
        lastFault_ = Fault::Refused;
        return false;
    }
    if (!writable_) {
        lastFault_ = Fault::ReadOnly;
        return false;
    }
    const HistoryEntry& e = *kept;
    QSqlQuery q(QSqlDatabase::database(QString::fromStdString(connection_), false));
    // detail_url is the primary key, so saving an address already present replaces its row.
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO history (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                  .arg(QLatin1String(kColumns)));
    for (const QVariant& value :
         {QVariant(toUtf16(e.detailUrl)), QVariant(toUtf16(e.title)), QVariant(toUtf16(e.posterUrl)),
          QVariant(e.category), QVariant(e.source), QVariant(e.episode), QVariant(toUtf16(e.episodeLabel)),
          QVariant(e.line), QVariant(e.position), QVariant(e.duration), QVariant(qint64(e.watchedAt))})
        q.addBindValue(value);
    const bool saved = q.exec();
    // A failed prepare shows up as a failed exec.
    lastFault_ = saved ? Fault::None : faultOf(q.lastError());
    return saved;
}

std::vector<HistoryEntry> HistoryStore::recent(int limit) const
{
    std::vector<HistoryEntry> rows;
    QSqlQuery q(QSqlDatabase::database(QString::fromStdString(connection_), false));
    q.setForwardOnly(true);
    // Rows over the address bound are skipped, as storableEntry would refuse them; equal times
    // fall back to rowid order.
    q.prepare(QStringLiteral("SELECT %1 FROM history WHERE length(detail_url) <= %2 "
                             "ORDER BY watched_at DESC, rowid DESC LIMIT ?")
                  .arg(selectedColumns())
                  .arg(kMaxAddressCharacters));
    // A negative limit means no limit to SQLite.
    q.addBindValue(limit);
    // A failed query gives an empty list and, in a const method, leaves lastFault_ as it was.
    if (!q.exec())
        return rows;
    while (q.next())
        rows.push_back(entryOf(q));
    return rows;
}

std::optional<HistoryEntry> HistoryStore::find(const std::string& detailUrl) const
{
    QSqlQuery q(QSqlDatabase::database(QString::fromStdString(connection_), false));
    // The same length bound keeps find from returning a row that recent would skip.
    q.prepare(QStringLiteral("SELECT %1 FROM history WHERE detail_url = ? AND length(detail_url) <= %2")
                  .arg(selectedColumns())
                  .arg(kMaxAddressCharacters));
    q.addBindValue(toUtf16(detailUrl));
    if (!q.exec() || !q.next())
        return std::nullopt;
    return entryOf(q);
}

bool HistoryStore::remove(const std::string& detailUrl)
{
    if (!writable_) {
        lastFault_ = Fault::ReadOnly;
        return false;
    }
    QSqlQuery q(QSqlDatabase::database(QString::fromStdString(connection_), false));
    q.prepare(QStringLiteral("DELETE FROM history WHERE detail_url = ?"));
    q.addBindValue(toUtf16(detailUrl));
    // Deleting an address that is not there still succeeds.
    const bool removed = q.exec();
    lastFault_ = removed ? Fault::None : faultOf(q.lastError());
    return removed;
}

bool HistoryStore::clear()
{
    if (!writable_) {
        lastFault_ = Fault::ReadOnly;
        return false;
    }
    // The lines' attempts name the episodes played, and when: they go too.
    return exec("DELETE FROM history") && (version_ < 3 || exec("DELETE FROM line_attempts"));
}

int HistoryStore::count() const
{
    QSqlQuery q(QSqlDatabase::database(QString::fromStdString(connection_), false));
    // Counts every row, including those recent and find skip; a failed query gives 0.
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM history")) && q.next() ? q.value(0).toInt() : 0;
}

bool HistoryStore::saveAttempt(const LineAttempt& given)
{
    // A refused attempt reports Refused even on a read-only store.
    const std::optional<LineAttempt> kept = storableAttempt(given);
    if (!kept) {
        lastFault_ = Fault::Refused;
        return false;
    }
    if (!writable_) {
        lastFault_ = Fault::ReadOnly;
        return false;
    }
    const LineAttempt& a = *kept;
    QSqlDatabase db = QSqlDatabase::database(QString::fromStdString(connection_), false);
    QSqlQuery q(db);
    // The attempt and the trimming go in together, or neither does.
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    q.prepare(QStringLiteral("INSERT INTO line_attempts (line_address, line, catalogue_host, episode_address, at, "
                             "outcome, first_frame_ms, http_status, clip_seconds) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const QVariant& value :
         {QVariant(toUtf16(a.lineAddress)), QVariant(a.line), QVariant(toUtf16(a.catalogueHost)),
          QVariant(toUtf16(a.episodeAddress)), QVariant(qint64(a.at)), QVariant(static_cast<int>(a.outcome)),
          QVariant(a.firstFrameMs), QVariant(a.httpStatus), QVariant(a.clipSeconds)})
        q.addBindValue(value);
    bool ok = q.exec();
    // The line's newest attempts, and the lines tried most lately.
    if (ok) {
        // Keeps only the kAttemptsPerLine highest ids of this line, so each attempt beyond that
        // bound removes the line's oldest.
        q.prepare(QStringLiteral("DELETE FROM line_attempts WHERE line_address = ? AND id NOT IN "
                                 "(SELECT id FROM line_attempts WHERE line_address = ? ORDER BY id DESC LIMIT %1)")
                      .arg(kAttemptsPerLine));
        // The address is bound twice, once for each placeholder.
        q.addBindValue(toUtf16(a.lineAddress));
        q.addBindValue(toUtf16(a.lineAddress));
        ok = q.exec();
    }
    if (ok)
        ok = q.exec(QStringLiteral("DELETE FROM line_attempts WHERE line_address NOT IN (SELECT line_address FROM "
                                   "line_attempts GROUP BY line_address ORDER BY max(id) DESC LIMIT %1)")
                        .arg(kMaxRecordedLines));
    // The failing query's fault is taken before ROLLBACK runs through exec and overwrites
    // lastFault_.
    const Fault fault = ok ? Fault::None : faultOf(q.lastError());
    if (!ok || !exec("COMMIT")) {
        // If every query succeeded but COMMIT failed, COMMIT's fault is the one kept.
        const Fault failed = ok ? lastFault_ : fault;
        (void)exec("ROLLBACK");
        lastFault_ = failed;
        return false;
    }
    return true;
}

std::vector<LineAttempt> HistoryStore::attempts() const
{
    std::vector<LineAttempt> rows;
    // Before version 3 there is no table, and the list is empty.
    if (version_ < 3)
        return rows;
    QSqlQuery q(QSqlDatabase::database(QString::fromStdString(connection_), false));
    q.setForwardOnly(true);
    // Whatever another program wrote: no more rows than the bounds allow,
    // texts read only to their bounds.
    if (!q.exec(QStringLiteral("SELECT substr(line_address, 1, %1), line, catalogue_host, episode_address, at, "
                               "outcome, first_frame_ms, http_status, clip_seconds FROM line_attempts "
                               "ORDER BY id DESC LIMIT %2")
                    .arg(kMaxAddressCharacters + 1)
                    .arg(kAttemptsPerLine * kMaxRecordedLines)))
        return rows;
    while (q.next()) {
        LineAttempt a;
        a.lineAddress = fromUtf16(q.value(0));
        const qint64 line = q.value(1).toLongLong();
        // A line out of range becomes -1, unlike entryOf's 0.
        a.line = line >= 0 && line <= kMaxRowNumber ? static_cast<int>(line) : -1;
        a.catalogueHost = fromUtf16(q.value(2));
        a.episodeAddress = fromUtf16(q.value(3));
        a.at = q.value(4).toLongLong();
        const qint64 outcome = q.value(5).toLongLong();
        // An outcome outside the enumeration reads as Refused.
        a.outcome = outcome >= 0 && outcome <= static_cast<int>(LineOutcome::VideoError)
                      ? static_cast<LineOutcome>(outcome)
                      : LineOutcome::Refused;
        a.firstFrameMs = static_cast<int>(std::clamp<qint64>(q.value(6).toLongLong(), 0, kMaxFirstFrameMs));
        a.httpStatus = static_cast<int>(std::clamp<qint64>(q.value(7).toLongLong(), 0, 999));
        a.clipSeconds = finiteOrZero(q.value(8).toDouble());
        // Rows that still fail storableAttempt after clamping are dropped.
        if (const std::optional<LineAttempt> kept = storableAttempt(std::move(a)))
            rows.push_back(*kept);
    }
    return rows;
}

} // namespace pelizo
