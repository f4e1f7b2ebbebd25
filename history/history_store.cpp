#include "history/history_store.h"

#include "text/codepage.h"

#include <QDateTime>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <atomic>

namespace pelizo {
namespace {

QString toUtf16(const std::string& gbk) { return QString::fromStdString(gbkToUtf8(gbk)); }
std::string fromUtf16(const QVariant& value) { return utf8ToGbk(value.toString().toStdString()); }

// Each schema step, from the version before it. Version 1 kept neither the
// line nor the duration, nor an index by time.
const char* const kSteps[][3] = {
    {"CREATE TABLE history (detail_url TEXT PRIMARY KEY, title TEXT NOT NULL, poster_url TEXT NOT NULL DEFAULT '',"
     " category INTEGER NOT NULL DEFAULT 0, source INTEGER NOT NULL DEFAULT 0, episode INTEGER NOT NULL DEFAULT 0,"
     " episode_label TEXT NOT NULL DEFAULT '', position REAL NOT NULL DEFAULT 0,"
     " watched_at INTEGER NOT NULL DEFAULT 0)",
     nullptr, nullptr},
    {"ALTER TABLE history ADD COLUMN line INTEGER NOT NULL DEFAULT 0",
     "ALTER TABLE history ADD COLUMN duration REAL NOT NULL DEFAULT 0",
     "CREATE INDEX history_by_time ON history (watched_at DESC)"},
};
static_assert(sizeof kSteps / sizeof kSteps[0] == HistoryStore::kSchemaVersion);

const char* const kColumns = "detail_url, title, poster_url, category, source, episode, episode_label, line, "
                             "position, duration, watched_at";

HistoryEntry entryOf(const QSqlQuery& row)
{
    HistoryEntry e;
    e.detailUrl = fromUtf16(row.value(0));
    e.title = fromUtf16(row.value(1));
    e.posterUrl = fromUtf16(row.value(2));
    e.category = row.value(3).toInt();
    e.source = row.value(4).toInt();
    e.episode = row.value(5).toInt();
    e.episodeLabel = fromUtf16(row.value(6));
    e.line = row.value(7).toInt();
    e.position = row.value(8).toDouble();
    e.duration = row.value(9).toDouble();
    e.watchedAt = row.value(10).toLongLong();
    return e;
}

std::string uniqueConnectionName()
{
    static std::atomic<unsigned> next{0};
    return "pelizo-history-" + std::to_string(++next);
}

} // namespace

bool watchedToTheEnd(const HistoryEntry& entry)
{
    const double margin = std::min(kWatchedToTheEndSeconds, entry.duration / 10);
    return entry.duration > 0 && entry.position >= entry.duration - margin;
}

HistoryStore::HistoryStore(std::string connection) : connection_(std::move(connection)) {}

HistoryStore::~HistoryStore()
{
    {
        QSqlDatabase db = database();
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(QString::fromStdString(connection_));
}

QSqlDatabase HistoryStore::database() const
{
    return QSqlDatabase::database(QString::fromStdString(connection_), false);
}

std::unique_ptr<HistoryStore> HistoryStore::open(const std::string& file, Opened* how, std::string* movedTo)
{
    if (how)
        *how = Opened::Unavailable;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return nullptr;
    const auto attempt = [&file]() -> std::unique_ptr<HistoryStore> {
        const std::string name = uniqueConnectionName();
        std::unique_ptr<HistoryStore> store(new HistoryStore(name));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QString::fromStdString(name));
        db.setDatabaseName(QFile::decodeName(QByteArray::fromStdString(file)));
        // Another instance writing holds the lock a moment: wait for it.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open() || !store->prepareSchema())
            return nullptr;
        return store;
    };
    if (auto store = attempt()) {
        if (how)
            *how = Opened::Fresh;
        return store;
    }
    // Unreadable or corrupt: keep it for whoever wants to look, begin anew.
    const QString path = QFile::decodeName(QByteArray::fromStdString(file));
    if (!QFile::exists(path))
        return nullptr; // the folder will not have a file at all
    const QString aside =
        path + QStringLiteral(".broken-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!QFile::rename(path, aside))
        return nullptr;
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    auto store = attempt();
    if (store) {
        if (how)
            *how = Opened::MovedAside;
        if (movedTo)
            *movedTo = QFile::encodeName(aside).toStdString();
    }
    return store;
}

bool HistoryStore::erase(const std::string& file)
{
    const QString path = QFile::decodeName(QByteArray::fromStdString(file));
    bool gone = true;
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (QFile::exists(path + suffix))
            gone = QFile::remove(path + suffix) && gone;
    return gone;
}

bool HistoryStore::prepareSchema()
{
    QSqlDatabase db = database();
    QSqlQuery q(db);
    // The file must really be a database: a check reads every page.
    if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next() || q.value(0).toString() != QLatin1String("ok"))
        return false;
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !q.exec(QStringLiteral("PRAGMA synchronous=NORMAL")))
        return false;
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return false;
    int version = q.value(0).toInt();
    if (version > kSchemaVersion)
        return false; // a later program's file: not ours to change
    while (version < kSchemaVersion) {
        if (!db.transaction())
            return false;
        bool ok = true;
        for (const char* step : kSteps[version])
            if (step && ok)
                ok = q.exec(QString::fromLatin1(step));
        ok = ok && q.exec(QStringLiteral("PRAGMA user_version = %1").arg(version + 1));
        if (!ok || !db.commit()) {
            db.rollback();
            // Another instance may have taken the same step meanwhile.
            if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next() || q.value(0).toInt() <= version)
                return false;
            version = q.value(0).toInt();
            continue;
        }
        ++version;
    }
    return true;
}

bool HistoryStore::save(const HistoryEntry& e)
{
    QSqlQuery q(database());
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO history (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                  .arg(QLatin1String(kColumns)));
    for (const QVariant& value :
         {QVariant(toUtf16(e.detailUrl)), QVariant(toUtf16(e.title)), QVariant(toUtf16(e.posterUrl)),
          QVariant(e.category), QVariant(e.source), QVariant(e.episode), QVariant(toUtf16(e.episodeLabel)),
          QVariant(e.line), QVariant(e.position), QVariant(e.duration), QVariant(qint64(e.watchedAt))})
        q.addBindValue(value);
    return q.exec();
}

std::vector<HistoryEntry> HistoryStore::recent(int limit) const
{
    std::vector<HistoryEntry> rows;
    QSqlQuery q(database());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM history ORDER BY watched_at DESC, rowid DESC LIMIT ?")
                  .arg(QLatin1String(kColumns)));
    q.addBindValue(limit);
    if (!q.exec())
        return rows;
    while (q.next())
        rows.push_back(entryOf(q));
    return rows;
}

std::optional<HistoryEntry> HistoryStore::find(const std::string& detailUrl) const
{
    QSqlQuery q(database());
    q.prepare(QStringLiteral("SELECT %1 FROM history WHERE detail_url = ?").arg(QLatin1String(kColumns)));
    q.addBindValue(toUtf16(detailUrl));
    if (!q.exec() || !q.next())
        return std::nullopt;
    return entryOf(q);
}

bool HistoryStore::remove(const std::string& detailUrl)
{
    QSqlQuery q(database());
    q.prepare(QStringLiteral("DELETE FROM history WHERE detail_url = ?"));
    q.addBindValue(toUtf16(detailUrl));
    return q.exec();
}

bool HistoryStore::clear()
{
    QSqlQuery q(database());
    return q.exec(QStringLiteral("DELETE FROM history"));
}

int HistoryStore::count() const
{
    QSqlQuery q(database());
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM history")) && q.next() ? q.value(0).toInt() : 0;
}

} // namespace pelizo
