#include "widgets/poster_pool.h"

#include "app/job_queue.h"
#include "text/cancellation.h"
#include "widgets/ui_thread.h"

#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace pelizo {

PosterRequest PosterPlace::next()
{
    drop();
    latest_ = std::make_shared<std::atomic<bool>>(false);
    return PosterRequest(latest_);
}

void PosterPlace::drop()
{
    if (latest_)
        *latest_ = true;
}

namespace {

struct PosterJob {
    PosterRequest request;
    std::function<void()> run;
};

// The pool's threads are workers that take jobs until none waits, then end;
// a job queued while all kPosterThreads are busy waits for one of them. The
// mutex makes "none waits, so this thread ends" and "all are busy, so no
// thread starts" one decision each.
struct Pool {
    std::mutex mutex;
    std::size_t threads = 0;
    JobQueue<PosterJob> queue;
};

// Shared with its threads: a thread still running as the process ends (a
// test that never stopped its workers) keeps the pool it takes from.
std::shared_ptr<Pool> pool()
{
    static const std::shared_ptr<Pool> instance = std::make_shared<Pool>();
    return instance;
}

void runJobs(Pool& p)
{
    for (;;) {
        std::optional<PosterJob> job;
        std::deque<PosterJob> unrun; // dropped outside the lock
        {
            const std::lock_guard lock(p.mutex);
            if (cancellationRequested())
                unrun = p.queue.takeAll(); // the workers are being stopped
            else
                job = p.queue.tryTake();
            if (!job) {
                --p.threads;
                return;
            }
        }
        if (job->request.superseded())
            continue;
        const CancelScope scope(job->request.flag());
        job->run();
    }
}

} // namespace

void runPosterJob(const PosterRequest& request, std::function<void()> job)
{
    const std::shared_ptr<Pool> shared = pool();
    Pool& p = *shared;
    {
        const std::lock_guard lock(p.mutex);
        p.queue.push({request, std::move(job)});
        if (p.threads >= kPosterThreads)
            return; // a busy thread takes it next
        ++p.threads;
    }
    if (startWorker([shared] { runJobs(*shared); }))
        return;
    // The workers are being stopped: nothing runs, and what waits goes.
    std::deque<PosterJob> unrun;
    const std::lock_guard lock(p.mutex);
    if (--p.threads == 0)
        unrun = p.queue.takeAll();
}

} // namespace pelizo
