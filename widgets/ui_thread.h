// Work off the user-interface thread, results back on it.
#pragma once

#include "text/cancellation.h"

#include <QEventLoop>
#include <QMetaObject>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>

namespace pelizo {

// Runs `task` on the user-interface thread, after what is already queued.
void postToUi(std::function<void()> task);

// Starts a worker thread on `routine`; it reaches widgets only through
// postToUi. Its transfers and scans stop early once stopWorkers asks them to.
// While the workers are being stopped, nothing new starts: the answer is
// false, and `routine` is dropped unrun.
bool startWorker(std::function<void()> routine);

// Waits until no worker started by startWorker runs any more (tests).
void waitForWorkers();

// Asks every worker to stop, joins them all, and drops what they posted that
// has not run yet. The program calls it as its event loop ends, before
// anything they might use is destroyed; afterwards workers may start again.
void stopWorkers();

// Stops the workers when it goes out of scope.
struct WorkerShutdown {
    WorkerShutdown() = default;
    WorkerShutdown(const WorkerShutdown&) = delete;
    WorkerShutdown& operator=(const WorkerShutdown&) = delete;
    ~WorkerShutdown() { stopWorkers(); }
};

// True on the thread that owns the windows.
bool onUiThread();

// Runs `work` on a worker thread and waits for its result in a local event
// loop: to the caller a blocking call, while the windows keep repainting and
// taking input, the window manager's close request included (the caller
// keeps its window from starting other work meanwhile). When the application
// quits in the meantime, the work is asked to stop and nothing comes back.
template <typename Result>
std::optional<Result> runWhileWaiting(const std::function<Result()>& work)
{
    Result result{};
    std::atomic<bool> done{false};
    std::atomic<bool> cancel{false};
    QEventLoop loop;
    std::thread worker([&] {
        const CancelScope scope(&cancel);
        result = work();
        done = true;
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    if (!done)
        loop.exec();
    const bool quitting = !done;
    if (quitting)
        cancel = true; // the loop ended without the result: the application is quitting
    worker.join();
    if (quitting)
        return std::nullopt;
    return result;
}

} // namespace pelizo
