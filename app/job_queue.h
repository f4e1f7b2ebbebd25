// JobQueue: jobs handed from one or more threads to the threads that run
// them, in the order they came. Every hand-over of work between our threads
// goes through one: the poster pool's threads, the history's thread, and the
// tasks posted to the user-interface thread. A std::mutex orders each job's
// captures between the thread that queued it and the one that runs it,
// also for ThreadSanitizer.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace pelizo {

template <typename Job>
class JobQueue {
public:
    // Queues `job` and wakes one taker. Answers how many jobs then wait
    // beyond the takers already waiting for one: a pool starts a thread
    // only for those.
    size_t push(Job job)
    {
        size_t unserved = 0;
        {
            const std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
            unserved = jobs_.size() > waitingTakers_ ? jobs_.size() - waitingTakers_ : 0;
        }
        wake_.notify_one();
        return unserved;
    }

    // Waits for the oldest job and hands it out, counted as running until
    // finished() is called; nothing once the queue is closed and empty.
    std::optional<Job> take()
    {
        std::unique_lock lock(mutex_);
        ++waitingTakers_;
        wake_.wait(lock, [this] { return closed_ || !jobs_.empty(); });
        --waitingTakers_;
        if (jobs_.empty())
            return std::nullopt;
        ++running_;
        return popFront();
    }

    // The oldest job, without waiting and without counting it as running.
    std::optional<Job> tryTake()
    {
        const std::lock_guard lock(mutex_);
        if (jobs_.empty())
            return std::nullopt;
        return popFront();
    }

    // A job handed out by take() is over.
    void finished()
    {
        const std::lock_guard lock(mutex_);
        if (--running_ == 0 && jobs_.empty())
            idle_.notify_all();
    }

    // Returns once no job waits and none handed out by take() runs.
    void waitUntilIdle()
    {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return jobs_.empty() && running_ == 0; });
    }

    // Takers get what is queued, then nothing; open() lets them wait again.
    void close()
    {
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
        }
        wake_.notify_all();
    }
    void open()
    {
        const std::lock_guard lock(mutex_);
        closed_ = false;
    }

    // Every job still waiting, taken out of the queue unrun.
    std::deque<Job> takeAll()
    {
        std::deque<Job> all;
        {
            const std::lock_guard lock(mutex_);
            all.swap(jobs_);
            if (running_ == 0)
                idle_.notify_all();
        }
        return all;
    }

private:
    Job popFront()
    {
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        if (jobs_.empty() && running_ == 0)
            idle_.notify_all();
        return job;
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    size_t waitingTakers_ = 0;
    size_t running_ = 0;
    bool closed_ = false;
};

} // namespace pelizo
