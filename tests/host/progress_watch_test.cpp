// The stall and throughput bounds of a call to the patch server, on a clock the test
// moves: a call that reports nothing is given up at the bound however long it works,
// reads that keep moving bytes are not, and a transfer that trickles below the floor
// is given up at the end of its window even though each read makes some progress.
#include <gtest/gtest.h>

#include "patch/progress/ProgressWatch.h"

namespace {

const ProgressBounds kBounds = {30000, 30000, 30 * 1024};

TEST(ProgressWatchTest, ACallThatReportsNothingEndsAtTheStallBound)
{
    ProgressWatch watch(kBounds);
    watch.Begin(1000, 500, false);
    EXPECT_FALSE(watch.Expired(30999, 500));
    EXPECT_TRUE(watch.Expired(31000, 500));
    // A command's reply has no throughput: only its deadline counts.
    watch.Begin(40000, 500, false);
    EXPECT_FALSE(watch.Expired(69000, 500));
}

TEST(ProgressWatchTest, ReadsThatKeepMovingBytesOutliveTheBoundAndASilentReadDoesNot)
{
    ProgressWatch watch(kBounds);
    watch.Begin(0, 0, true);
    uint64_t bytes = 0;
    for (uint64_t now = 1000; now <= 120000; now += 1000) {
        bytes += 2048;  // 2 KiB/s, above the floor of 1 KiB/s
        ASSERT_FALSE(watch.Expired(now, bytes)) << now;
    }
    EXPECT_FALSE(watch.Expired(149999, bytes));
    EXPECT_TRUE(watch.Expired(150000, bytes));
}

TEST(ProgressWatchTest, ATrickleBelowTheFloorEndsAtTheEndOfItsWindowAcrossReads)
{
    ProgressWatch watch(kBounds);
    uint64_t bytes = 0;
    uint64_t now = 0;
    watch.Begin(now, bytes, true);
    // 600 bytes a second, one read call each 4 s: each call makes progress.
    bool expired = false;
    while (!expired && now < 120000) {
        now += 1000;
        bytes += 600;
        if (now % 4000 == 0)
            watch.Begin(now, bytes, true);
        expired = watch.Expired(now, bytes);
    }
    EXPECT_TRUE(expired);
    EXPECT_EQ(now, 30000u);

    // A command between two reads starts the next transfer's window afresh, and so
    // does a given-up call.
    watch.Begin(now, bytes, false);
    watch.Begin(now + 100, bytes, true);
    EXPECT_FALSE(watch.Expired(now + 29000, bytes + 1));
    watch.Interrupt();
    watch.Begin(now + 29500, bytes + 1, true);
    EXPECT_FALSE(watch.Expired(now + 30500, bytes + 2));
}

} // namespace
