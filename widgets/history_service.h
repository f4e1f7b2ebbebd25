// HistoryService: the watch history for the windows. The file is read and
// written on a thread of its own, so that no write holds up the windows;
// answers come back on the user-interface thread. Off, it writes nothing
// and the file is gone.
#pragma once

#include "app/job_queue.h"
#include "history/history_store.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pelizo {

class HistoryService : public QObject {
    Q_OBJECT
public:
    HistoryService(std::string file, bool enabled, QObject* parent = nullptr);
    ~HistoryService() override; // what is queued is written first

    bool enabled() const { return enabled_; }
    // Off: the file is closed and erased; on: it is opened (or made) anew.
    void setEnabled(bool on);

    void save(const HistoryEntry& entry);
    void remove(const std::string& detailUrl);
    void clearAll();
    void recent(int limit, std::function<void(std::vector<HistoryEntry>)> done);
    void find(const std::string& detailUrl, std::function<void(std::optional<HistoryEntry>)> done);

    // Waits until everything asked so far is done (tests, and the close).
    void waitForIdle();
    // What went wrong with the file, in a sentence for the user; empty when
    // nothing did. Known once the file has been opened.
    QString problem() const { return problem_; }

signals:
    void changed();
    void problemFound(const QString& text);

private:
    // Runs `job` on the history's thread with the open store (null when
    // history is off or the file cannot be had).
    void run(std::function<void(HistoryStore*)> job);
    // Runs `then` on the user-interface thread, unless this service is gone.
    void answer(std::function<void(HistoryService&)> then);
    void openStore();
    void serve(); // the history thread

    QPointer<HistoryService> self_; // what the answers check on the user-interface thread
    std::string file_;
    bool enabled_;
    QString problem_;
    // The jobs for the history thread, which runs them in order.
    JobQueue<std::function<void(HistoryStore*)>> jobs_;
    std::unique_ptr<HistoryStore> store_; // touched on the history thread only
    std::thread thread_;
};

} // namespace pelizo
