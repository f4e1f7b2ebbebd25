// A small pool of worker threads for short jobs handed over by one thread
// (the listing loader's poster decoding). Jobs wait in a JobQueue; at most
// `maxThreads` run at once, in the order they came. `start` and
// `waitForDone` are called by the pool's owner only.
#pragma once

#include "app/job_queue.h"

#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace pelizo {

class TaskPool {
public:
    explicit TaskPool(size_t maxThreads);
    // Runs what is still queued, then joins the threads.
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // Queues `task`; a thread is started for it when none is free and fewer
    // than `maxThreads` exist.
    void start(std::function<void()> task);

    // Returns once every queued task has run and every thread has ended:
    // whatever the tasks wrote is then the caller's to read. The pool takes
    // tasks again afterwards.
    void waitForDone();

private:
    void run();

    const size_t maxThreads_;
    JobQueue<std::function<void()>> queue_;
    std::vector<std::thread> threads_; // touched by the owner only
};

} // namespace pelizo
