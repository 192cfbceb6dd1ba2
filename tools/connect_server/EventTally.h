#pragma once
// Counts events that would flood the log if each had its own line (connections closed
// for want of descriptors) and says when to report them: the first at once, then at
// most one line per interval with the count since the last line. The time comes from
// the caller, so tests drive it without a clock.
#include <cstdint>

class EventTally {
public:
    explicit EventTally(int64_t intervalMs = 1000) : intervalMs_(intervalMs) {}

    void Add(uint64_t count = 1) { pending_ += count; }
    // 1 when a line is due at `nowMs`: `count` is then the number of events since the
    // last line, and the tally starts again from zero. 0 otherwise.
    int Due(int64_t nowMs, uint64_t& count);
    // When the next line can be due: INT64_MIN when one is due at once, INT64_MAX when
    // nothing is waiting.
    int64_t NextDueMs() const;
    uint64_t Pending() const { return pending_; }

private:
    int64_t intervalMs_;
    uint64_t pending_ = 0;
    bool reported_ = false;
    int64_t lastReportMs_ = 0;
};
