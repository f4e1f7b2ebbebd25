/*
 * Runs a HistoryStore on its own thread named "history": each call is queued as a job to a worker
 * object living on that thread, so the caller never waits on the store. Results and change notices
 * come back as queued calls to the service's thread, each guarded by a QPointer so they are
 * dropped once the service is gone. The store opens at construction when enabled, is reset and its
 * file erased when disabled, and is reset on the worker thread during destruction. waitForIdle
 * blocks until every job queued before it has run.
 */
#include "ui/history_service.h"

#include "app/data_folder.h"
#include "ui/qt_text.h"

#include <QMetaObject>
#include <QPointer>
#include <QSemaphore>

namespace pelizo {

HistoryService::HistoryService(std::string file, bool enabled, QObject* parent)
    : QObject(parent), file_(std::move(file)), enabled_(enabled)
{
    thread_.setObjectName(QStringLiteral("history"));
    // Made without a parent so it can be moved to the thread; the finished connection deletes it
    // on that thread.
    worker_ = new QObject;
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
    if (enabled_)
        openStore();
}

HistoryService::~HistoryService()
{
    run([this](HistoryStore*) { store_.reset(); }); // the connection goes on the thread it was made on
    thread_.quit();
    // wait returns only once the thread has ended, so no job using this object's members is still
    // running when destruction goes on.
    thread_.wait();
}

void HistoryService::run(std::function<void(HistoryStore*)> job)
{
    // Queued jobs run one at a time in the order queued, each reading store_ when it runs, so a
    // job queued after a reset sees a null store.
    QMetaObject::invokeMethod(worker_, [this, job = std::move(job)] { job(store_.get()); }, Qt::QueuedConnection);
}

void HistoryService::openStore()
{
    QPointer<HistoryService> self(this);
    run([this, self](HistoryStore*) {
        // On a first run the data folder may not be there yet.
        const size_t slash = file_.rfind('/');
        // Example: "data/history.db" gives slash 4 and the folder "data"; a bare name or a path
        // like "/x" (slash 0) creates no folder.
        if (slash != std::string::npos && slash > 0)
            ensurePrivateFolder(file_.substr(0, slash));
        HistoryStore::Opened how{};
        std::string movedTo;
        store_ = HistoryStore::open(file_, &how, &movedTo);
        QString text;
        if (how == HistoryStore::Opened::MovedAside)
            text = QStringLiteral("观看记录文件已损坏，已另存为 %1，并重新开始记录。")
                       .arg(QString::fromLocal8Bit(QByteArray::fromStdString(movedTo)));
        else if (how == HistoryStore::Opened::Unavailable)
            text = QStringLiteral("无法打开观看记录文件 %1，本次运行不记录观看历史。")
                       .arg(QString::fromLocal8Bit(QByteArray::fromStdString(file_)));
        // Only a moved-aside or unavailable store is reported; any other outcome ends here
        // silently.
        if (text.isEmpty())
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, text] {
                // The service can be destroyed between posting and running, so self is checked
                // again here.
                if (!self)
                    return;
                self->problem_ = text;
                emit self->problemFound(text);
            },
            Qt::QueuedConnection);
    });
}

void HistoryService::setEnabled(bool on)
{
    // A repeated value changes nothing and emits no changed signal.
    if (on == enabled_)
        return;
    enabled_ = on;
    if (on) {
        openStore();
    } else {
        run([this](HistoryStore*) {
            store_.reset();
            // Queued after any saves already pending, so those run first and then the file is
            // erased.
            HistoryStore::erase(file_);
        });
    }
    emit changed();
}

void HistoryService::save(const HistoryEntry& entry)
{
    // Checked when called: jobs queued before disabling still run against the store until the
    // reset job runs.
    if (!enabled_)
        return;
    QPointer<HistoryService> self(this);
    run([self, entry](HistoryStore* store) {
        if (store && store->save(entry))
            QMetaObject::invokeMethod(self.data(), [self] { if (self) emit self->changed(); }, Qt::QueuedConnection);
    });
}

void HistoryService::remove(const std::string& detailUrl)
{
    QPointer<HistoryService> self(this);
    run([self, detailUrl](HistoryStore* store) {
        if (store && store->remove(detailUrl))
            QMetaObject::invokeMethod(self.data(), [self] { if (self) emit self->changed(); }, Qt::QueuedConnection);
    });
}

void HistoryService::clearAll()
{
    QPointer<HistoryService> self(this);
    run([self](HistoryStore* store) {
        if (store && store->clear())
            QMetaObject::invokeMethod(self.data(), [self] { if (self) emit self->changed(); }, Qt::QueuedConnection);
    });
}

void HistoryService::recent(int limit, std::function<void(std::vector<HistoryEntry>)> done)
{
    QPointer<HistoryService> self(this);
    run([self, limit, done = std::move(done)](HistoryStore* store) {
        // Without a store the callback still runs, with an empty list; it runs on the service's
        // thread and is skipped if the service is gone.
        auto rows = store ? store->recent(limit) : std::vector<HistoryEntry>{};
        QMetaObject::invokeMethod(
            self.data(), [self, done, rows = std::move(rows)]() mutable { if (self) done(std::move(rows)); },
            Qt::QueuedConnection);
    });
}

void HistoryService::find(const std::string& detailUrl, std::function<void(std::optional<HistoryEntry>)> done)
{
    QPointer<HistoryService> self(this);
    run([self, detailUrl, done = std::move(done)](HistoryStore* store) {
        auto row = store ? store->find(detailUrl) : std::nullopt;
        QMetaObject::invokeMethod(
            self.data(), [self, done, row = std::move(row)]() mutable { if (self) done(std::move(row)); },
            Qt::QueuedConnection);
    });
}

void HistoryService::waitForIdle()
{
    // The release job goes last in the queue, so acquiring means every earlier job has finished;
    // calling this on the history thread itself would block forever.
    QSemaphore done;
    run([&done](HistoryStore*) { done.release(); });
    done.acquire();
}

} // namespace pelizo
