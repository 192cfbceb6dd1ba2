#include "patch/win/BlockingCall.h"

#include "patch/win/PatchReporter.h"

namespace {

// The longest the wait sleeps before it looks at the stop flag and the clock again.
enum { kWaitSliceMs = 50 };

class TickClock : public MonotonicClock {
public:
    uint64_t NowMs() override { return GetTickCount64(); }
};

TickClock g_tickClock;

} // namespace

// What the owner and the worker thread share: freed by whichever lets go last.
struct WorkerLine {
    volatile LONG refs = 2;
    volatile LONG quit = 0;
    HANDLE wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    BlockingJob* volatile job = nullptr;
    // Bytes moved by the thread's calls so far.
    volatile LONG64 progress = 0;
    // Set while the thread runs a call.
    volatile LONG inCall = 0;

    ~WorkerLine()
    {
        if (wake)
            CloseHandle(wake);
        if (done)
            CloseHandle(done);
    }
    void Release()
    {
        if (InterlockedDecrement(&refs) == 0)
            delete this;
    }
};

namespace {

DWORD WINAPI WorkerMain(void* parameter)
{
    WorkerLine* line = static_cast<WorkerLine*>(parameter);
    for (;;) {
        WaitForSingleObject(line->wake, INFINITE);
        // The quit flag is read before the job: the owner hands a job over before it
        // may give the job up and quit, so a job handed over just after the last one
        // ended is still taken here, never left unrun (its result never discarded,
        // its reference never released).
        const bool quit = InterlockedCompareExchange(&line->quit, 0, 0) != 0;
        // A job handed over is run even when the owner has given it up before the
        // thread woke: only the worker releases the worker's reference.
        BlockingJob* job = static_cast<BlockingJob*>(InterlockedExchangePointer(
            reinterpret_cast<void* volatile*>(&line->job), nullptr));
        if (job) {
            job->CountInto(&line->progress);
            InterlockedExchange(&line->inCall, 1);
            job->Run();
            InterlockedExchange(&line->inCall, 0);
            if (!job->Finish())
                job->Discard();
            job->Release();
            SetEvent(line->done);
        }
        if (quit)
            break;
    }
    line->Release();
    return 0;
}

} // namespace

BlockingJob::BlockingJob() : m_refs(1), m_state(kJobRunning)
{
}

void BlockingJob::AddRef()
{
    InterlockedIncrement(&m_refs);
}

void BlockingJob::Release()
{
    if (InterlockedDecrement(&m_refs) == 0)
        delete this;
}

int BlockingJob::Finish()
{
    return InterlockedCompareExchange(&m_state, kJobFinished, kJobRunning) == kJobRunning;
}

int BlockingJob::Abandon()
{
    return InterlockedCompareExchange(&m_state, kJobAbandoned, kJobRunning) == kJobRunning;
}

void BlockingJob::AddProgress(uint32_t bytes)
{
    if (m_progress)
        InterlockedExchangeAdd64(m_progress, bytes);
}

BlockingWorker::BlockingWorker(PatchReporter& reporter, const int& stop)
    : m_reporter(reporter), m_stop(stop), m_clock(&g_tickClock),
      m_watch(ProgressBounds{kStallBoundMs, kWindowMs, kWindowBytes})
{
}

void BlockingWorker::SetBoundMs(DWORD boundMs)
{
    ProgressBounds bounds = m_watch.Bounds();
    bounds.stallMs = boundMs;
    m_watch.SetBounds(bounds);
}

void BlockingWorker::SetThroughputFloor(uint32_t windowMs, uint64_t windowBytes)
{
    ProgressBounds bounds = m_watch.Bounds();
    bounds.windowMs = windowMs;
    bounds.windowBytes = windowBytes;
    m_watch.SetBounds(bounds);
}

BlockingWorker::~BlockingWorker()
{
    LeaveLine();
    for (int i = 0; i < m_leftCount; ++i)
        CloseHandle(m_left[i].thread);
}

int BlockingWorker::StartLine()
{
    if (m_line)
        return 1;
    WorkerLine* line = new WorkerLine;
    if (!line->wake || !line->done) {
        delete line;
        return 0;
    }
    HANDLE thread = CreateThread(nullptr, 0, WorkerMain, line, 0, nullptr);
    if (!thread) {
        delete line;
        return 0;
    }
    m_thread = thread;
    m_line = line;
    return 1;
}

void BlockingWorker::LeaveLine()
{
    // An idle thread wakes, sees quit and ends; a blocked one ends once its call
    // returns. Either way it frees the line when it lets go of it.
    if (!m_line)
        return;
    InterlockedExchange(&m_line->quit, 1);
    SetEvent(m_line->wake);
    // The line stays valid on the thread as long as the thread runs.
    LeftThread left = {m_thread, m_line};
    m_line->Release();
    m_line = nullptr;
    m_thread = nullptr;
    ForgetEndedThreads();
    if (m_leftCount < kMaxLeftThreads && WaitForSingleObject(left.thread, 0) == WAIT_TIMEOUT)
        m_left[m_leftCount++] = left;
    else
        CloseHandle(left.thread);
}

void BlockingWorker::ForgetEndedThreads()
{
    int kept = 0;
    for (int i = 0; i < m_leftCount; ++i) {
        if (WaitForSingleObject(m_left[i].thread, 0) == WAIT_TIMEOUT)
            m_left[kept++] = m_left[i];
        else
            CloseHandle(m_left[i].thread);
    }
    m_leftCount = kept;
}

namespace {

// Runs on a given-up thread when it waits in the system: within its call it ends
// there; after the call it goes on to end by itself.
void CALLBACK EndLeftThread(ULONG_PTR parameter)
{
    if (reinterpret_cast<WorkerLine*>(parameter)->inCall)
        ExitThread(0);
}

} // namespace

void BlockingWorker::ReleaseLeftThreads()
{
    ForgetEndedThreads();
    for (int i = 0; i < m_leftCount; ++i) {
        // Windows ends a blocked read this way; under Wine the read's wait is
        // alertable and the thread ends in it. The job, its line and the WinINet
        // object the read holds stay allocated until the launcher ends.
        CancelSynchronousIo(m_left[i].thread);
        QueueUserAPC(EndLeftThread, m_left[i].thread, reinterpret_cast<ULONG_PTR>(m_left[i].line));
    }
}

int BlockingWorker::LeftThreads()
{
    ForgetEndedThreads();
    return m_leftCount;
}

namespace {

uint64_t Progress(WorkerLine* line)
{
    return static_cast<uint64_t>(InterlockedCompareExchange64(&line->progress, 0, 0));
}

// The window is ending: its quit request waits for the dialog's own loop.
bool QuitPending()
{
    MSG msg;
    return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

} // namespace

int BlockingWorker::Call(BlockingJob& job)
{
    if (!StartLine())
        return 0;
    // The flag stands at 1 whenever no walk runs (while the session opens, too):
    // only a stop that comes during the call gives it up.
    const bool stoppedBefore = m_stop != 0;
    job.AddRef();  // the worker's reference
    m_line->job = &job;
    m_watch.Begin(m_clock->NowMs(), Progress(m_line), job.MovesData());
    SetEvent(m_line->wake);
    for (;;) {
        DWORD woke = MsgWaitForMultipleObjectsEx(1, &m_line->done, kWaitSliceMs, QS_ALLINPUT,
                                                 MWMO_INPUTAVAILABLE);
        if (woke == WAIT_OBJECT_0)
            return 1;
        // A pending quit is left in the queue: the pump would take it.
        const bool quit = QuitPending();
        if (woke == WAIT_OBJECT_0 + 1 && !quit)
            m_reporter.PumpOneMessage();
        bool stop = quit || (!stoppedBefore && m_stop);
        // The count first, then the clock: bytes are never taken as earlier than
        // they came.
        const uint64_t progress = Progress(m_line);
        if (!stop && !m_watch.Expired(m_clock->NowMs(), progress))
            continue;
        if (!job.Abandon()) {
            // The call returned in the meantime: its result stands.
            WaitForSingleObject(m_line->done, INFINITE);
            return 1;
        }
        m_watch.Interrupt();
        LeaveLine();
        return 0;
    }
}
