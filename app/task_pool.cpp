#include "app/task_pool.h"

#include <algorithm>
#include <utility>

namespace pelizo {

TaskPool::TaskPool(size_t maxThreads) : maxThreads_(std::max<size_t>(maxThreads, 1)) {}

TaskPool::~TaskPool() { waitForDone(); }

void TaskPool::start(std::function<void()> task)
{
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    // Every idle thread takes one task when it wakes; only tasks beyond them
    // need a new thread.
    if (queue_.size() > idle_ && threads_.size() < maxThreads_)
        threads_.emplace_back([this] { run(); });
    else
        wake_.notify_one();
}

void TaskPool::waitForDone()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        finishing_ = true;
        threads.swap(threads_);
    }
    wake_.notify_all();
    for (std::thread& thread : threads)
        thread.join();
    std::lock_guard lock(mutex_);
    finishing_ = false;
}

void TaskPool::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!queue_.empty()) {
            std::function<void()> task = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            task();
            task = nullptr; // its captures go before the lock is taken again
            lock.lock();
            continue;
        }
        if (finishing_)
            return;
        ++idle_;
        wake_.wait(lock);
        --idle_;
    }
}

} // namespace pelizo
