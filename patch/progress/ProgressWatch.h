#pragma once
// When a call to the patch server has stopped making progress. Progress is what the
// call reports: the bytes a read moves, or the call's return. A call that reports
// nothing (a command and its reply, a connection, a listing step) must return within
// the stall bound; a read must move a byte at least once per stall bound, and a
// transfer (the reads of one file, one after the other) must move at least
// windowBytes in each window of windowMs, so a server that trickles is given up too.
// The waiting side feeds it its clock and the calls' byte count; it keeps no clock.
#include <cstdint>

struct ProgressBounds {
    uint32_t stallMs;
    uint32_t windowMs;
    uint64_t windowBytes;
};

class ProgressWatch {
public:
    explicit ProgressWatch(const ProgressBounds& bounds) : m_bounds(bounds) {}

    void SetBounds(const ProgressBounds& bounds) { m_bounds = bounds; }
    const ProgressBounds& Bounds() const { return m_bounds; }

    // A call starts at nowMs with the byte count at `bytes`. A read that follows a
    // read goes on measuring its transfer's window; any other call starts afresh.
    void Begin(uint64_t nowMs, uint64_t bytes, bool movesData);
    // One look while the call runs, with the byte count as it stands (read before
    // the clock): true when the call is to be given up.
    bool Expired(uint64_t nowMs, uint64_t bytes);
    // The call was given up: the next read is the start of another transfer.
    void Interrupt() { m_inTransfer = false; }

private:
    ProgressBounds m_bounds;
    bool m_movesData = false;
    bool m_inTransfer = false;
    uint64_t m_lastBytes = 0;
    uint64_t m_lastProgressMs = 0;
    uint64_t m_windowStartMs = 0;
    uint64_t m_windowStartBytes = 0;
};
