// The bounded wait on a worker thread: a call that returns in time gives its result;
// one that does not is given up at the bound or at the stop flag while the thread's
// messages keep flowing, and when it returns late its job is discarded and freed on
// the worker without touching the caller.
#include <gtest/gtest.h>

#include <windows.h>

#include "patch/win/BlockingCall.h"
#include "tests/win/FakeReporter.h"

namespace {

volatile LONG g_jobsFreed = 0;
volatile LONG g_jobsDiscarded = 0;

// Waits until its gate opens, then stores a result.
class GatedJob : public BlockingJob {
public:
    explicit GatedJob(HANDLE gate) : m_gate(gate) {}
    ~GatedJob() override { InterlockedIncrement(&g_jobsFreed); }
    void Run() override
    {
        WaitForSingleObject(m_gate, 20000);
        result = 42;
    }
    void Discard() override { InterlockedIncrement(&g_jobsDiscarded); }
    int result = 0;

private:
    HANDLE m_gate;
};

class BlockingCallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        g_jobsFreed = 0;
        g_jobsDiscarded = 0;
    }
    void TearDown() override
    {
        SetEvent(gate);
        CloseHandle(gate);
    }
    // Waits (without pumping) until n jobs were freed; the bound only ends a run that
    // would hang, it is generous so that a loaded machine never fails it.
    static bool FreedWithin(LONG n)
    {
        for (int i = 0; i < 6000 && g_jobsFreed < n; ++i)
            Sleep(10);
        return g_jobsFreed >= n;
    }

    HANDLE gate = nullptr;
    int stop = 0;
    FakeReporter reporter;
};

TEST_F(BlockingCallTest, ACallThatReturnsGivesItsResultAndTheWorkerServesTheNextCall)
{
    BlockingWorker worker(reporter, stop);
    SetEvent(gate);
    for (int i = 0; i < 3; ++i) {
        JobRef<GatedJob> job(new GatedJob(gate));
        ASSERT_EQ(worker.Call(*job), 1);
        EXPECT_EQ(job->result, 42);
    }
    EXPECT_TRUE(FreedWithin(3));
    EXPECT_EQ(g_jobsDiscarded, 0);
}

// A clock the test moves; the jobs below move it from the worker thread.
class StepClock : public MonotonicClock {
public:
    uint64_t NowMs() override { return static_cast<uint64_t>(InterlockedCompareExchange64(&m_now, 0, 0)); }
    void Advance(uint64_t ms) { InterlockedExchangeAdd64(&m_now, static_cast<LONG64>(ms)); }

private:
    volatile LONG64 m_now = 0;
};

// A read that reports bytesPerStep and then moves the clock by stepMs, until it has
// done `steps` steps or is given up; between steps it keeps the processor busy for
// a moment, as WinINet does when it parses a listing one byte at a time. A job that
// is never given up stops after 20 s of the wall clock, so a failing test ends.
class PacedJob : public BlockingJob {
public:
    PacedJob(StepClock& clock, int steps, uint32_t bytesPerStep, uint64_t stepMs)
        : m_clock(clock), m_steps(steps), m_bytes(bytesPerStep), m_stepMs(stepMs)
    {
    }
    ~PacedJob() override { InterlockedIncrement(&g_jobsFreed); }
    bool MovesData() const override { return true; }
    void Run() override
    {
        const DWORD start = GetTickCount();
        while (done < m_steps && !GivenUp() && GetTickCount() - start < 20000) {
            if (m_bytes)
                AddProgress(m_bytes);
            m_clock.Advance(m_stepMs);
            ++done;
            for (DWORD spinStart = GetTickCount(); GetTickCount() - spinStart < 2;)
                spins = spins + 1;
        }
    }
    volatile int done = 0;
    volatile unsigned long spins = 0;

private:
    StepClock& m_clock;
    int m_steps;
    uint32_t m_bytes;
    uint64_t m_stepMs;
};

TEST_F(BlockingCallTest, ACallThatKeepsMovingBytesIsNotGivenUpAtTheBound)
{
    // 16 KiB each 5 s for 60 s of the clock: twice the stall bound, above the floor.
    StepClock clock;
    BlockingWorker worker(reporter, stop);
    worker.SetClock(clock);
    JobRef<PacedJob> job(new PacedJob(clock, 12, 16 * 1024, 5000));
    EXPECT_EQ(worker.Call(*job), 1);
    EXPECT_EQ(job->done, 12);
    EXPECT_GE(clock.NowMs(), 60000u);
}

TEST_F(BlockingCallTest, ACallThatOnlyKeepsTheProcessorBusyOrTricklesIsGivenUp)
{
    StepClock clock;
    BlockingWorker worker(reporter, stop);
    worker.SetClock(clock);
    // Busy without a byte: given up once the stall bound has passed on the clock.
    {
        JobRef<PacedJob> busy(new PacedJob(clock, 1 << 30, 0, 1000));
        EXPECT_EQ(worker.Call(*busy), 0);
        EXPECT_GE(clock.NowMs(), static_cast<uint64_t>(kStallBoundMs));
    }
    // 512 bytes a second: progress at every step, but half the floor of 1 KiB/s.
    const uint64_t start = clock.NowMs();
    {
        JobRef<PacedJob> trickle(new PacedJob(clock, 1 << 30, 512, 1000));
        EXPECT_EQ(worker.Call(*trickle), 0);
        EXPECT_GE(clock.NowMs() - start, static_cast<uint64_t>(kWindowMs));
        EXPECT_GE(trickle->done, 30);
    }
    // Both have seen that they were given up and ended: the clock is no longer used.
    EXPECT_TRUE(FreedWithin(2));
}

TEST_F(BlockingCallTest, TheBoundGivesUpWhileMessagesFlowAndALateReturnIsDiscarded)
{
    BlockingWorker worker(reporter, stop);
    worker.SetBoundMs(600);
    UINT_PTR timer = SetTimer(nullptr, 0, 50, nullptr);
    DWORD start = GetTickCount();
    {
        JobRef<GatedJob> job(new GatedJob(gate));
        EXPECT_EQ(worker.Call(*job), 0);
        EXPECT_EQ(job->result, 0);
    }
    DWORD waited = GetTickCount() - start;
    KillTimer(nullptr, timer);
    EXPECT_GE(waited, 550u);
    EXPECT_LT(waited, 10000u);
    EXPECT_GE(reporter.pumps, 1);  // the timer's messages were dispatched meanwhile
    EXPECT_EQ(g_jobsFreed, 0);     // the worker still holds the job

    // A fresh worker thread serves the next call while the old one is blocked.
    HANDLE open = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    {
        JobRef<GatedJob> next(new GatedJob(open));
        EXPECT_EQ(worker.Call(*next), 1);
        EXPECT_EQ(next->result, 42);
    }
    CloseHandle(open);

    SetEvent(gate);
    EXPECT_TRUE(FreedWithin(2));
    EXPECT_EQ(g_jobsDiscarded, 1);
}

TEST_F(BlockingCallTest, AStopDuringTheCallOrAPendingQuitGivesUpAtOnce)
{
    BlockingWorker worker(reporter, stop);  // the production bound
    reporter.onPump = [this](int) { stop = 1; };
    PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0);
    DWORD start = GetTickCount();
    {
        JobRef<GatedJob> job(new GatedJob(gate));
        EXPECT_EQ(worker.Call(*job), 0);
    }
    EXPECT_LT(GetTickCount() - start, 20000u);  // long before the 30 s bound
    EXPECT_EQ(reporter.pumps, 1);

    // A flag that stood at 1 before the call (no walk runs) does not stop it...
    HANDLE open = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    {
        JobRef<GatedJob> before(new GatedJob(open));
        EXPECT_EQ(worker.Call(*before), 1);
    }
    CloseHandle(open);
    // ...but the window's quit request does, and stays for the window's own loop.
    PostQuitMessage(3);
    start = GetTickCount();
    {
        JobRef<GatedJob> job(new GatedJob(gate));
        EXPECT_EQ(worker.Call(*job), 0);
    }
    EXPECT_LT(GetTickCount() - start, 20000u);  // long before the 30 s bound
    MSG quit;
    ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 3u);

    SetEvent(gate);
    EXPECT_TRUE(FreedWithin(3));
    EXPECT_EQ(g_jobsDiscarded, 2);
}

} // namespace
