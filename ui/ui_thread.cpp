#include "ui/ui_thread.h"

#include "text/text.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace pelizo {

namespace {

std::mutex gWorkersMutex;
std::condition_variable gWorkersIdle;
int gRunningWorkers = 0;

// Tasks for the user-interface thread wait here, and travel from the worker
// to that thread through this std::mutex: a task's captures (a decoded
// poster, scraped texts) are ordered by it, also for ThreadSanitizer, which
// cannot see into Qt's own event queue. The event posted with each task only
// wakes that thread and carries nothing.
std::mutex gPostedMutex;
std::deque<std::function<void()>> gPosted;

void runNextPosted()
{
    std::function<void()> task;
    {
        std::lock_guard lock(gPostedMutex);
        if (gPosted.empty())
            return;
        task = std::move(gPosted.front());
        gPosted.pop_front();
    }
    task();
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
    // Made before the task is queued, so that the mutex orders the event's
    // making before Qt deletes it on the user-interface thread too.
    auto wake = std::make_unique<QEvent>(QEvent::User);
    {
        std::lock_guard lock(gPostedMutex);
        gPosted.push_back(std::move(task));
    }
    QCoreApplication::postEvent(&runner, wake.release()); // Qt owns it from here
}

void startWorker(std::function<void()> routine)
{
    {
        std::lock_guard lock(gWorkersMutex);
        ++gRunningWorkers;
    }
    std::thread([routine = std::move(routine)] {
        routine();
        std::lock_guard lock(gWorkersMutex);
        if (--gRunningWorkers == 0)
            gWorkersIdle.notify_all();
    }).detach();
}

void waitForWorkers()
{
    std::unique_lock lock(gWorkersMutex);
    gWorkersIdle.wait(lock, [] { return gRunningWorkers == 0; });
}

bool onUiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

void installMessagePump()
{
    setMessagePump([] {
        if (onUiThread())
            QCoreApplication::processEvents();
    });
}

} // namespace pelizo
