/*
 * Checks how CancelScope objects nest. Inside both scopes, cancellationRequested answers true when
 * either watched flag is set. Once the inner scope ends, its flag is ignored. Once the outer scope
 * ends too, the answer is false even though the outer flag is still set.
 */
#include "text/cancellation.h"

#include <gtest/gtest.h>

using namespace pelizo;

// A worker watches the program's stop flag and, inside it, its own.
TEST(Cancellation, NestedScopesWatchEveryFlagAroundThem)
{
    std::atomic<bool> program{false};
    std::atomic<bool> own{false};
    EXPECT_FALSE(cancellationRequested());
    {
        const CancelScope outer(&program);
        {
            const CancelScope inner(&own);
            EXPECT_FALSE(cancellationRequested());
            own = true;
            EXPECT_TRUE(cancellationRequested());
            own = false;
            program = true;
            EXPECT_TRUE(cancellationRequested());
            program = false;
        }
        own = true; // no longer watched
        EXPECT_FALSE(cancellationRequested());
        program = true;
        EXPECT_TRUE(cancellationRequested());
    }
    EXPECT_FALSE(cancellationRequested());
}
