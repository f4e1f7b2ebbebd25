#include "widgets/history_service.h"

#include "app/data_folder.h"
#include "widgets/ui_thread.h"

#include <QPointer>

namespace pelizo {

HistoryService::HistoryService(std::string file, bool enabled, QObject* parent)
    : QObject(parent), file_(std::move(file)), enabled_(enabled)
{
    self_ = this; // made here, copied by the history thread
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
        // On a first run the data folder may not be there yet.
        const size_t slash = file_.rfind('/');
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
        if (!text.isEmpty())
            answer([text](HistoryService& service) {
                service.problem_ = text;
                emit service.problemFound(text);
            });
    });
}

void HistoryService::setEnabled(bool on)
{
    if (on == enabled_)
        return;
    enabled_ = on;
    if (on) {
        openStore();
    } else {
        run([this](HistoryStore*) {
            store_.reset();
            HistoryStore::erase(file_);
        });
    }
    emit changed();
}

void HistoryService::save(const HistoryEntry& entry)
{
    if (!enabled_)
        return;
    run([this, entry](HistoryStore* store) {
        if (store && store->save(entry))
            answer([](HistoryService& service) { emit service.changed(); });
    });
}

void HistoryService::remove(const std::string& detailUrl)
{
    run([this, detailUrl](HistoryStore* store) {
        if (store && store->remove(detailUrl))
            answer([](HistoryService& service) { emit service.changed(); });
    });
}

void HistoryService::clearAll()
{
    run([this](HistoryStore* store) {
        if (store && store->clear())
            answer([](HistoryService& service) { emit service.changed(); });
    });
}

void HistoryService::recent(int limit, std::function<void(std::vector<HistoryEntry>)> done)
{
    run([this, limit, done = std::move(done)](HistoryStore* store) {
        auto rows = std::make_shared<std::vector<HistoryEntry>>(store ? store->recent(limit)
                                                                      : std::vector<HistoryEntry>{});
        answer([done, rows](HistoryService&) { done(std::move(*rows)); });
    });
}

void HistoryService::find(const std::string& detailUrl, std::function<void(std::optional<HistoryEntry>)> done)
{
    run([this, detailUrl, done = std::move(done)](HistoryStore* store) {
        auto row = store ? store->find(detailUrl) : std::nullopt;
        answer([done, row](HistoryService&) { done(row); });
    });
}

} // namespace pelizo
