// A small pool of worker threads for short jobs handed over by one thread
// (the listing loader's poster decoding). Jobs wait in a queue guarded by a
// std::mutex; at most `maxThreads` run at once, in the order they came.
// `start` and `waitForDone` are called by the pool's owner only.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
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
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> threads_;
    size_t idle_ = 0;        // threads waiting for a task
    bool finishing_ = false; // threads end once the queue is empty
};

} // namespace pelizo
