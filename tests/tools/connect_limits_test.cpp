// The connect server's parts that keep it sound when the machine runs short: the
// once-a-second tally of shed connections and the mirror checks.
#include <gtest/gtest.h>

#include "tools/connect_server/EventTally.h"

TEST(EventTallyTest, FirstEventIsReportedAtOnceThenAtMostOncePerInterval)
{
    EventTally tally(1000);
    uint64_t count = 0;
    EXPECT_EQ(tally.Due(0, count), 0);   // nothing happened
    EXPECT_EQ(tally.NextDueMs(), INT64_MAX);

    tally.Add();
    EXPECT_EQ(tally.NextDueMs(), INT64_MIN);
    ASSERT_EQ(tally.Due(5000, count), 1);
    EXPECT_EQ(count, 1u);

    // A flood within the second: no line until the second is over, then one with the count.
    for (int i = 0; i < 100000; ++i)
        tally.Add();
    EXPECT_EQ(tally.NextDueMs(), 6000);
    EXPECT_EQ(tally.Due(5001, count), 0);
    EXPECT_EQ(tally.Due(5999, count), 0);
    ASSERT_EQ(tally.Due(6000, count), 1);
    EXPECT_EQ(count, 100000u);
    EXPECT_EQ(tally.Pending(), 0u);
    EXPECT_EQ(tally.Due(9000, count), 0);   // nothing new: no line
}

TEST(EventTallyTest, LinesPerSecondStayBoundedWhateverTheRate)
{
    EventTally tally(1000);
    uint64_t count = 0;
    uint64_t reported = 0;
    int lines = 0;
    // Ten seconds of a loop that sheds a connection every 10 microseconds, the clock
    // read in steps of a millisecond.
    for (int64_t now = 0; now < 10000; ++now) {
        tally.Add(100);
        if (tally.Due(now, count)) {
            ++lines;
            reported += count;
        }
    }
    EXPECT_LE(lines, 11);
    EXPECT_EQ(reported + tally.Pending(), 1000000u);
}
