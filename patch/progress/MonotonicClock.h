#pragma once
// A clock in milliseconds that never goes back, read from any thread. The launcher
// uses the system's tick count; tests inject one they move themselves.
#include <cstdint>

class MonotonicClock {
public:
    virtual ~MonotonicClock() {}
    virtual uint64_t NowMs() = 0;
};
