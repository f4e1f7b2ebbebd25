// HistoryService: the watch history for the windows. The file is read and
// written on a thread of its own, so that no write holds up the windows;
// answers come back on the user-interface thread. Off, it writes nothing
// and the file is gone.
//
// The file's folder must be this user's own (ensurePrivateFolder): where it
// is not, the history lives in memory for the run and nothing is written
// there. A file that cannot be written now (a full disk, a lock) pauses the
// recording, said once; it goes on when writing works again.
#pragma once

#include "app/job_queue.h"
#include "history/history_store.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pelizo {

// How far into an episode, as the lists show it: "m:ss", whatever the
// number ("0:00" for one that is not a time a video can have).
QString reachedClock(double seconds);

class HistoryService : public QObject {
    Q_OBJECT
public:
    HistoryService(std::string file, bool enabled, QObject* parent = nullptr);
    ~HistoryService() override; // what is queued is written first

    bool enabled() const { return enabled_; }
    // Off: the file is closed and erased; on: it is opened (or made) anew.
    void setEnabled(bool on);
    // The file's folder is not this user's own: nothing goes to the file.
    bool inMemory() const { return inMemory_; }

    void save(const HistoryEntry& entry);
    void remove(const std::string& detailUrl);
    void clearAll();
    void recent(int limit, std::function<void(std::vector<HistoryEntry>)> done);
    void find(const std::string& detailUrl, std::function<void(std::optional<HistoryEntry>)> done);
    // Keeps what a line did with one page.
    void saveAttempt(const LineAttempt& attempt);
    // The lines' attempts kept, newest first, as last read from the file:
    // read when it opens and after each attempt saved; none while off.
    const std::vector<LineAttempt>& lineAttempts() const { return lineAttempts_; }

    // Waits until everything asked so far is done (tests, and the close).
    void waitForIdle();
    // What went wrong with the file, in a sentence for the user; empty when
    // nothing did (or no longer does). Known once the file has been opened.
    QString problem() const { return problem_; }

    // How long a file that could not be written waits before a save tries
    // it again; tests shorten it.
    static constexpr std::chrono::milliseconds kRetryAfter{30000};
    static void setRetryAfter(std::chrono::milliseconds wait);

signals:
    void changed();
    // lineAttempts() holds what the file holds now.
    void lineAttemptsChanged();
    // A problem found, said once; an empty text when it is over.
    void problemFound(const QString& text);

private:
    // Runs `job` on the history's thread with the open store (null when
    // history is off or the file cannot be had).
    void run(std::function<void(HistoryStore*)> job);
    // Runs `then` on the user-interface thread, unless this service is gone.
    void answer(std::function<void(HistoryService&)> then);
    void openStore();
    // The history thread's side of them.
    void open();
    void tell(const QString& text);        // a problem, or the end of one
    void pause(HistoryStore::Fault fault); // said as the pause begins
    void writeWorked();
    void publishAttempts(const HistoryStore* store); // hands the file's attempts to the windows
    void serve();                                    // the history thread

    QPointer<HistoryService> self_; // what the answers check on the user-interface thread
    std::string file_;
    bool enabled_;
    bool inMemory_ = false;
    QString problem_;
    std::vector<LineAttempt> lineAttempts_;
    // The jobs for the history thread, which runs them in order.
    JobQueue<std::function<void(HistoryStore*)>> jobs_;
    // Touched on the history thread only:
    std::unique_ptr<HistoryStore> store_;
    HistoryStore::Opened how_ = HistoryStore::Opened::Unavailable;
    std::chrono::steady_clock::time_point openedAt_;
    bool saidInMemory_ = false;
    bool paused_ = false; // a write failed, or the file could not be had, and none has worked since
    std::thread thread_;
};

} // namespace pelizo
