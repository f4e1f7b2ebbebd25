// The one hand-over of jobs between our threads.
#include "app/job_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace pelizo {
namespace {

using namespace std::chrono_literals;

TEST(JobQueue, TakersGetJobsInOrderAndEndOnceClosedAndEmpty)
{
    JobQueue<int> queue;
    std::vector<int> taken;
    std::thread taker([&] {
        // take blocks until a job arrives and returns nullopt once the queue is closed and empty,
        // which ends this loop.
        while (std::optional<int> job = queue.take()) {
            taken.push_back(*job);
            queue.finished();
        }
    });
    for (int i = 1; i <= 100; ++i)
        queue.push(i);
    // close does not drop the 100 queued jobs; the taker drains them before take returns nullopt.
    queue.close(); // what is queued is still taken
    taker.join();
    ASSERT_EQ(taken.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(taken[static_cast<size_t>(i)], i + 1);
    // After open the queue is usable again; tryTake returns at once, nullopt when nothing is
    // queued.
    queue.open();
    queue.push(7);
    EXPECT_EQ(queue.tryTake(), 7);
    EXPECT_EQ(queue.tryTake(), std::nullopt);
}

TEST(JobQueue, IdleOnlyOnceTheRunningJobIsFinished)
{
    JobQueue<int> queue;
    std::atomic<bool> release{false};
    std::atomic<bool> idle{false};
    std::thread taker([&] {
        // The job is taken but finished is held back until release is set.
        if (queue.take()) {
            while (!release)
                std::this_thread::sleep_for(1ms);
            queue.finished();
        }
    });
    queue.push(1);
    std::thread waiter([&] {
        queue.waitUntilIdle();
        idle = true;
    });
    std::this_thread::sleep_for(50ms);
    // After 50 ms waitUntilIdle has still not returned, because a taken job counts as running
    // until finished is called.
    EXPECT_FALSE(idle); // taken, but still running
    release = true;
    waiter.join();
    EXPECT_TRUE(idle);
    queue.close();
    taker.join();
}

TEST(JobQueue, PushCountsTheJobsNoWaitingTakerWillServe)
{
    JobQueue<int> queue;
    // With no taker waiting, each push reports how many jobs wait unserved: 1, then 2.
    EXPECT_EQ(queue.push(1), 1u);
    EXPECT_EQ(queue.push(2), 2u);
    EXPECT_EQ(queue.takeAll().size(), 2u);
    EXPECT_EQ(queue.tryTake(), std::nullopt);
    // Returns at once even though finished was never called for the two jobs takeAll removed.
    queue.waitUntilIdle(); // nothing queued, nothing running
}

} // namespace
} // namespace pelizo
