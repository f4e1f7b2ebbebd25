#include "app/line_memory.h"

#include <gtest/gtest.h>

using pelizo::LineMemory;

TEST(LineMemory, FailedLinesAreSkippedPerTitle)
{
    LineMemory memory;
    EXPECT_EQ(memory.startLine("a", 5), 0);
    memory.markFailed("a", 0);
    memory.markFailed("a", 1);
    EXPECT_EQ(memory.startLine("a", 5), 2);
    EXPECT_EQ(memory.nextLine("a", 0, 5), 2);
    EXPECT_EQ(memory.startLine("b", 5), 0); // another title knows nothing of them
    // Going round past the last line.
    memory.markFailed("a", 3);
    EXPECT_EQ(memory.nextLine("a", 4, 5), 2);
    memory.markFailed("a", 2);
    memory.markFailed("a", 4);
    EXPECT_EQ(memory.nextLine("a", 4, 5), -1);
    EXPECT_EQ(memory.startLine("a", 5), 0);
    memory.forgetFailures("a");
    EXPECT_EQ(memory.nextLine("a", 4, 5), 0);
}

TEST(LineMemory, ThePlayedLineIsWhereTheNextStarts)
{
    LineMemory memory;
    memory.markFailed("a", 0);
    memory.markPlayed("a", 3);
    EXPECT_EQ(memory.startLine("a", 5), 3);
    // A list that shrank since, and a played line that failed later.
    EXPECT_EQ(memory.startLine("a", 2), 1);
    memory.markFailed("a", 3);
    EXPECT_EQ(memory.startLine("a", 5), 1);
    // Playing after failing clears the failure.
    memory.markPlayed("a", 0);
    EXPECT_FALSE(memory.hasFailed("a", 0));
    EXPECT_EQ(memory.startLine("a", 5), 0);
    EXPECT_EQ(memory.startLine("a", 0), 0);
    EXPECT_EQ(memory.nextLine("a", 0, 0), -1);
}

TEST(LineMemory, AnOrderIsFollowedAndGoneRound)
{
    LineMemory memory;
    const std::vector<int> order = {2, 0, 3, 1};
    EXPECT_EQ(memory.startLine("a", order), 2);
    EXPECT_EQ(memory.nextLine("a", 2, order), 0);
    EXPECT_EQ(memory.nextLine("a", 1, order), 2); // past the end, round to the front
    memory.markFailed("a", 2);
    memory.markFailed("a", 0);
    EXPECT_EQ(memory.startLine("a", order), 3);
    EXPECT_EQ(memory.nextLine("a", 0, order), 3);
    memory.markFailed("a", 3);
    memory.markFailed("a", 1);
    EXPECT_EQ(memory.nextLine("a", 1, order), -1);
    EXPECT_EQ(memory.startLine("a", order), 2); // all failed: the order's first
    // The line that played this run comes before any order.
    memory.markPlayed("a", 1);
    EXPECT_EQ(memory.startLine("a", order), 1);
    EXPECT_EQ(memory.startLine("b", std::vector<int>{}), 0);
}
