#include "app/task_pool.h"

#include <algorithm>
#include <utility>

namespace pelizo {

TaskPool::TaskPool(size_t maxThreads) : maxThreads_(std::max<size_t>(maxThreads, 1)) {}

TaskPool::~TaskPool() { waitForDone(); }

void TaskPool::start(std::function<void()> task)
{
    // Every idle thread takes one task when it wakes; only tasks beyond them
    // need a new thread.
    if (queue_.push(std::move(task)) > 0 && threads_.size() < maxThreads_)
        threads_.emplace_back([this] { run(); });
}

void TaskPool::waitForDone()
{
    queue_.close();
    for (std::thread& thread : threads_)
        thread.join();
    threads_.clear();
    queue_.open();
}

void TaskPool::run()
{
    while (std::optional<std::function<void()>> task = queue_.take()) {
        (*task)();
        task.reset(); // its captures go before the next task
        queue_.finished();
    }
}

} // namespace pelizo
