#include "widgets/ui_thread.h"

#include "app/job_queue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>

namespace pelizo {

namespace {

// The workers, joined when they are stopped or when a later one starts
// after they ended. `gStopping` is the flag each of them watches.
struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
};
std::mutex gWorkersMutex;
std::condition_variable gWorkersIdle;
int gRunningWorkers = 0;
// A program that never stopped its workers (a test) still joins them, at
// the latest, as the process ends.
struct WorkerList : std::list<Worker> {
    ~WorkerList()
    {
        for (Worker& worker : *this)
            worker.thread.join();
    }
};
WorkerList gWorkers;
std::atomic<bool> gStopping{false};

// Tasks for the user-interface thread wait here, and travel from the worker
// to that thread through the queue's std::mutex: a task's captures (a decoded
// poster, scraped texts) are ordered by it, also for ThreadSanitizer, which
// cannot see into Qt's own event queue. The event posted with each task only
// wakes that thread and carries nothing.
JobQueue<std::function<void()>> gPosted;

void runNextPosted()
{
    if (std::optional<std::function<void()>> task = gPosted.tryTake())
        (*task)();
}

// Lives on the user-interface thread. Each event it receives runs the oldest
// posted task: the k-th event is posted after the k-th task was queued, so a
// task still runs after every event queued before it, as with an event of
// its own. It lives as long as the process, on the thread of the (one)
// application object.
class PostedTaskRunner : public QObject {
public:
    explicit PostedTaskRunner(QThread* uiThread) { moveToThread(uiThread); }

protected:
    void customEvent(QEvent*) override { runNextPosted(); }
};

} // namespace

void postToUi(std::function<void()> task)
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return;
    static PostedTaskRunner runner(app->thread());
    // Made before the task is queued, so that the queue's mutex orders the
    // event's making before Qt deletes it on the user-interface thread too.
    auto wake = std::make_unique<QEvent>(QEvent::User);
    gPosted.push(std::move(task));
    QCoreApplication::postEvent(&runner, wake.release()); // Qt owns it from here
}

bool startWorker(std::function<void()> routine)
{
    std::list<Worker> ended;
    {
        std::lock_guard lock(gWorkersMutex);
        if (gStopping)
            return false;
        for (auto it = gWorkers.begin(); it != gWorkers.end();) {
            const auto next = std::next(it);
            if (*it->ended)
                ended.splice(ended.end(), gWorkers, it);
            it = next;
        }
        ++gRunningWorkers;
        Worker& worker = gWorkers.emplace_back();
        worker.thread = std::thread([routine = std::move(routine), ended = worker.ended] {
            {
                const CancelScope scope(&gStopping);
                routine();
            }
            std::lock_guard ending(gWorkersMutex);
            *ended = true;
            if (--gRunningWorkers == 0)
                gWorkersIdle.notify_all();
        });
    }
    for (Worker& worker : ended)
        worker.thread.join(); // over already: returns at once
    return true;
}

void waitForWorkers()
{
    std::unique_lock lock(gWorkersMutex);
    gWorkersIdle.wait(lock, [] { return gRunningWorkers == 0; });
}

void stopWorkers()
{
    std::list<Worker> workers;
    {
        std::lock_guard lock(gWorkersMutex);
        gStopping = true;
        workers.swap(gWorkers);
    }
    for (Worker& worker : workers)
        worker.thread.join();
    std::deque<std::function<void()>> unrun = gPosted.takeAll();
    unrun.clear(); // their captures (pictures, texts) go while the application still exists
    std::lock_guard lock(gWorkersMutex);
    gStopping = false;
}

bool onUiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace pelizo
