#include "patch/win/PatchEngine.h"
#include "patch/win/source/FtpSource.h"

namespace {

// The free bytes of the current directory's drive (the game directory). When the
// system cannot say, nothing is refused for it: a write that fails still fails.
uint64_t GameDriveFreeBytes()
{
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExA(nullptr, &available, nullptr, nullptr))
        return UINT64_MAX;
    return available.QuadPart;
}

} // namespace

PatchEngine::PatchEngine(PatchSession& session, LaunchOptions& options, PatchReporter& reporter)
    : m_session(session), m_options(options), m_reporter(reporter),
      // A call given up drops a waiting reply, like the Close button.
      m_source(new FtpSource(session, reporter, [this] { m_hasQueued = false; })),
      m_freeSpace(GameDriveFreeBytes)
{
}

PatchEngine::~PatchEngine()
{
    CloseFtp();
}
