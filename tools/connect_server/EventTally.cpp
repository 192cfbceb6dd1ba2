/*
 * Reports a tally of events against times the caller supplies: the first report is due at once,
 * and later ones at most once per interval.
 */
#include "tools/connect_server/EventTally.h"

int EventTally::Due(int64_t nowMs, uint64_t& count)
{
    if (pending_ == 0 || (reported_ && nowMs - lastReportMs_ < intervalMs_))
        return 0;
    count = pending_;
    pending_ = 0;
    reported_ = true;
    lastReportMs_ = nowMs;
    return 1;
}

int64_t EventTally::NextDueMs() const
{
    if (pending_ == 0)
        return INT64_MAX;
    return reported_ ? lastReportMs_ + intervalMs_ : INT64_MIN;
}
