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
