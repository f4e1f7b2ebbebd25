/*
 * Serves the watch history from one thread of its own: every store access is a job pushed by run()
 * and executed by serve() in order. Results and notices return through answer(), which posts to
 * the UI thread and runs only while the copied self_ still tests true. paused_ tracks a file that
 * cannot be written: pause() and writeWorked() tell the user once per change, and save jobs reopen
 * the file after the retry wait. problem_ and lineAttempts_ are updated only inside answered
 * tasks.
 */
#include "widgets/history_service.h"

#include "app/data_folder.h"
#include "widgets/ui_thread.h"

#include <QPointer>
#include <atomic>
#include <cmath>
#include <utility>

namespace pelizo {
namespace {

// The wait is read inside jobs on the history thread, hence atomic; it is one value shared by
// every service.
std::atomic<std::chrono::milliseconds::rep> gRetryAfterMs{HistoryService::kRetryAfter.count()};

// Paths are decoded as local 8-bit for display only.
QString shown(const std::string& path) { return QString::fromLocal8Bit(QByteArray::fromStdString(path)); }

// What the user is told when the file cannot be written.
QString pausedText(HistoryStore::Fault fault, const std::string& file)
{
    switch (fault) {
    case HistoryStore::Fault::Full:
        return QStringLiteral("磁盘已满，观看记录暂停，腾出空间后继续记录。");
    case HistoryStore::Fault::ReadOnly:
        return QStringLiteral("观看记录文件 %1 是只读的，观看记录暂停。").arg(shown(file));
    case HistoryStore::Fault::Locked:
        return QStringLiteral("观看记录文件 %1 正被其他程序占用，观看记录暂停。").arg(shown(file));
    case HistoryStore::Fault::Damaged:
        return QStringLiteral("观看记录文件 %1 已损坏，且无法移开，观看记录暂停。").arg(shown(file));
    case HistoryStore::Fault::None:
    case HistoryStore::Fault::Refused:
    case HistoryStore::Fault::Failed:
        break;
    }
    return QStringLiteral("无法打开观看记录文件 %1，观看记录暂停。").arg(shown(file));
}

} // namespace

QString reachedClock(double seconds)
{
    // Negative, non-finite or over-limit values show as 0:00; 125.7 gives 2:05, and 3725 gives
    // 62:05, since minutes never roll over into hours.
    const qint64 at = std::isfinite(seconds) && seconds >= 0 && seconds < kMaxDurationSeconds
                        ? static_cast<qint64>(seconds)
                        : 0;
    return QStringLiteral("%1:%2").arg(at / 60).arg(at % 60, 2, 10, QLatin1Char('0'));
}

void HistoryService::setRetryAfter(std::chrono::milliseconds wait) { gRetryAfterMs = wait.count(); }

HistoryService::HistoryService(std::string file, bool enabled, QObject* parent)
    : QObject(parent), file_(std::move(file)), enabled_(enabled)
{
    self_ = this; // made here, copied by the history thread
    // The folder is settled once, before the history thread starts: this
    // user's own (made so on a first run), or nothing is written there.
    const std::string folder = folderOf(file_);
    // inMemory_ is fixed before the thread starts, so jobs read it without a lock.
    inMemory_ = folder.empty() || !ensurePrivateFolder(folder);
    // The store is opened as a job on this thread, like every other access.
    thread_ = std::thread([this] { serve(); });
    if (enabled_)
        openStore();
}

HistoryService::~HistoryService()
{
    jobs_.close(); // what is queued is done first
    thread_.join();
}

void HistoryService::serve()
{
    // The job's captures are released before finished() reports it done, so waitForIdle() does not
    // return while a finished job still holds them.
    while (auto job = jobs_.take()) {
        (*job)(store_.get());
        job.reset();
        jobs_.finished();
    }
    store_.reset(); // the connection goes on the thread it was made on
}

void HistoryService::run(std::function<void(HistoryStore*)> job) { jobs_.push(std::move(job)); }

void HistoryService::answer(std::function<void(HistoryService&)> then)
{
    postToUi([self = self_, then = std::move(then)] {
        if (self)
            then(*self);
    });
}

void HistoryService::waitForIdle() { jobs_.waitUntilIdle(); }

void HistoryService::openStore()
{
    run([this](HistoryStore*) {
        store_.reset();
        // Clearing paused_ lets open() pause afresh; if the store was paused and now opens without
        // a pause, the empty text clears the notice.
        const bool wasPaused = std::exchange(paused_, false);
        open();
        if (wasPaused && !paused_)
            tell(QString());
        publishAttempts(store_.get());
    });
}

void HistoryService::open()
{
    // Every try restarts the retry wait, failures included.
    openedAt_ = std::chrono::steady_clock::now();
    if (inMemory_) {
        store_ = HistoryStore::openInMemory();
        how_ = store_ ? HistoryStore::Opened::Fresh : HistoryStore::Opened::Unavailable;
        // The in-memory notice is told only on the first open of this service.
        if (!std::exchange(saidInMemory_, true))
            tell(QStringLiteral("数据文件夹 %1 不是本用户自己的文件夹（或无法建立），观看记录只保存在内存中，"
                                "本次运行结束后不保留。")
                     .arg(shown(folderOf(file_))));
        return;
    }
    HistoryStore::Opening opening = HistoryStore::open(file_);
    const bool writable = opening.store && opening.store->writable();
    // Tried again while paused: what could be read stays until it can be written.
    if (store_ && !writable)
        return;
    // The store is replaced only when the new one is writable or none was open before.
    store_ = std::move(opening.store);
    how_ = opening.how;
    switch (how_) {
    case HistoryStore::Opened::Fresh:
        break;
    case HistoryStore::Opened::MovedAside:
        tell(QStringLiteral("观看记录文件已损坏，已另存为 %1，并重新开始记录。").arg(shown(opening.movedTo)));
        break;
    case HistoryStore::Opened::LaterVersion:
        tell(QStringLiteral("观看记录由较新版本创建，本版本只读"));
        break;
    case HistoryStore::Opened::ReadOnly:
    case HistoryStore::Opened::Unavailable:
        pause(opening.fault);
        break;
    }
}

void HistoryService::tell(const QString& text)
{
    answer([text](HistoryService& service) {
        service.problem_ = text;
        emit service.problemFound(text);
    });
}

void HistoryService::pause(HistoryStore::Fault fault)
{
    // Once paused, further faults say nothing until writeWorked() or a reopen clears paused_.
    if (paused_)
        return;
    paused_ = true;
    tell(pausedText(fault, file_));
}

void HistoryService::writeWorked()
{
    if (!paused_)
        return;
    paused_ = false;
    tell(QString());
}

void HistoryService::setEnabled(bool on)
{
    // An unchanged setting queues nothing and emits nothing.
    if (on == enabled_)
        return;
    enabled_ = on;
    if (on) {
        openStore();
    } else {
        // Disabling drops the store, erases the file where allowed, clears any pause notice and
        // publishes an empty attempt list.
        run([this](HistoryStore*) {
            store_.reset();
            // Neither a later version's file nor one outside this user's
            // own folder is this run's to remove.
            if (!inMemory_ && how_ != HistoryStore::Opened::LaterVersion)
                HistoryStore::erase(file_);
            how_ = HistoryStore::Opened::Unavailable;
            if (std::exchange(paused_, false))
                tell(QString());
            publishAttempts(nullptr);
        });
    }
    // changed() is emitted at once, before the queued job has run.
    emit changed();
}

void HistoryService::save(const HistoryEntry& entry)
{
    // Saves made while history is disabled are dropped before anything is queued.
    if (!enabled_)
        return;
    run([this, entry](HistoryStore*) {
        // Paused: the file is tried again now and then, and the next save
        // goes in once it can be written.
        if ((!store_ || !store_->writable()) && how_ != HistoryStore::Opened::LaterVersion
            && std::chrono::steady_clock::now() - openedAt_ >= std::chrono::milliseconds(gRetryAfterMs.load()))
            open();
        // If the store is still not writable, the entry is dropped, not kept for later.
        if (!store_ || !store_->writable())
            return;
        if (store_->save(entry)) {
            writeWorked();
            answer([](HistoryService& service) { emit service.changed(); });
        } else if (store_->lastFault() != HistoryStore::Fault::Refused) {
            pause(store_->lastFault());
        }
    });
}

void HistoryService::remove(const std::string& detailUrl)
{
    run([this, detailUrl](HistoryStore* store) {
        // With no store, nothing is removed and nothing is announced.
        if (store && store->remove(detailUrl))
            answer([](HistoryService& service) { emit service.changed(); });
    });
}

void HistoryService::clearAll()
{
    run([this](HistoryStore* store) {
        if (store && store->clear()) {
            answer([](HistoryService& service) { emit service.changed(); });
            // After a clear, the attempts list is sent again so the UI shows it emptied.
            publishAttempts(store);
        }
    });
}

void HistoryService::saveAttempt(const LineAttempt& attempt)
{
    if (!enabled_)
        return;
    run([this, attempt](HistoryStore*) {
        // Paused as for save(): tried again now and then.
        if ((!store_ || !store_->writable()) && how_ != HistoryStore::Opened::LaterVersion
            && std::chrono::steady_clock::now() - openedAt_ >= std::chrono::milliseconds(gRetryAfterMs.load()))
            open();
        if (!store_ || !store_->writable())
            return;
        if (store_->saveAttempt(attempt)) {
            writeWorked();
            publishAttempts(store_.get());
        } else if (store_->lastFault() != HistoryStore::Fault::Refused) {
            pause(store_->lastFault());
        }
    });
}

void HistoryService::publishAttempts(const HistoryStore* store)
{
    // The rows are read on the history thread; the shared pointer lets copies of the posted task
    // share one vector, which is moved out once on the UI thread.
    auto rows = std::make_shared<std::vector<LineAttempt>>(store ? store->attempts() : std::vector<LineAttempt>{});
    answer([rows](HistoryService& service) {
        service.lineAttempts_ = std::move(*rows);
        emit service.lineAttemptsChanged();
    });
}

void HistoryService::recent(int limit, std::function<void(std::vector<HistoryEntry>)> done)
{
    // done is called on the UI thread, with an empty list when there is no store, and only while
    // the service still exists.
    run([this, limit, done = std::move(done)](HistoryStore* store) {
        auto rows = std::make_shared<std::vector<HistoryEntry>>(store ? store->recent(limit)
                                                                      : std::vector<HistoryEntry>{});
        answer([done, rows](HistoryService&) { done(std::move(*rows)); });
    });
}

void HistoryService::find(const std::string& detailUrl, std::function<void(std::optional<HistoryEntry>)> done)
{
    run([this, detailUrl, done = std::move(done)](HistoryStore* store) {
        // As with recent(): the lookup happens here, and the answer comes back on the UI thread.
        auto row = store ? store->find(detailUrl) : std::nullopt;
        answer([done, row](HistoryService&) { done(row); });
    });
}

} // namespace pelizo
