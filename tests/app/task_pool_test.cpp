#include "app/task_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

using namespace pelizo;

// The results are plain, unguarded values: the pool's hand-over alone has to
// make them the caller's after waitForDone (ThreadSanitizer checks that).
TEST(TaskPool, RunsEveryTaskTwoAtOnceAndHandsTheResultsBack)
{
    constexpr int kTasks = 40;
    std::vector<long> results(kTasks, -1);
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};

    // The first two tasks wait for each other: they only finish when two
    // threads run at once.
    std::mutex mutex;
    std::condition_variable met;
    int arrived = 0;
    bool bothRan = false;

    TaskPool pool(2);
    for (int i = 0; i < kTasks; ++i) {
        pool.start([&, i] {
            const int now = ++running;
            int most = mostAtOnce.load();
            while (now > most && !mostAtOnce.compare_exchange_weak(most, now)) {
            }
            if (i < 2) {
                std::unique_lock lock(mutex);
                ++arrived;
                met.notify_all();
                // Bounded only so that a pool of one thread fails instead of hanging.
                if (met.wait_for(lock, std::chrono::seconds(30), [&] { return arrived == 2; }))
                    bothRan = true;
            }
            results[size_t(i)] = long(i) * i;
            --running;
        });
    }
    pool.waitForDone();

    EXPECT_TRUE(bothRan);
    EXPECT_EQ(mostAtOnce.load(), 2);
    for (int i = 0; i < kTasks; ++i)
        EXPECT_EQ(results[size_t(i)], long(i) * i) << i;
}

TEST(TaskPool, OneThreadKeepsTheOrderAndThePoolRunsAgainAfterWaiting)
{
    std::vector<int> order;
    {
        TaskPool pool(1);
        for (int i = 0; i < 5; ++i)
            pool.start([&order, i] { order.push_back(i); });
        pool.waitForDone();
        EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
        // Used again, then left to its destructor, which still runs the queue.
        for (int i = 5; i < 8; ++i)
            pool.start([&order, i] { order.push_back(i); });
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}
