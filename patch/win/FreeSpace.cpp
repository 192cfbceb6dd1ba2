// The free space of the game drive against what a version still needs: checked
// before the version's transfers, and asked again when a version fails, so that a
// disk that filled up meanwhile is named as the cause rather than a damaged file or
// a failed install.
#include <windows.h>

#include "app/MessageIds.h"
#include "app/Msg.h"
#include "patch/plan/VersionSpace.h"
#include "patch/win/PatchEngine.h"

uint64_t PatchEngine::SpaceStillNeeded() const
{
    if (m_verifier.HasManifest()) {
        const bool resuming = m_log.Exists() && !m_log.LogIsStale(m_session.targetPacked);
        return VersionSpaceNeeded(m_verifier.LoadedManifest(), m_verifier.Compressed(),
                                  [&](const std::string& name) { return resuming && m_log.LogHasFile(name.c_str()); });
    }
    // Without a manifest the listing's sizes are all there is: one copy of each file
    // of the version directory as served is the least the version needs.
    uint64_t total = 0;
    for (int i = 0; i < m_session.remoteFileCount; ++i)
        total += m_session.remoteFiles[i].size > 0 ? static_cast<uint64_t>(m_session.remoteFiles[i].size) : 0;
    return total;
}

int PatchEngine::CheckFreeSpace()
{
    if (!DiskFilledUp())
        return 1;
    m_reporter.ShowStatusError(g_msg.Get(kMsgDiskFull));
    return 0;
}

bool PatchEngine::DiskFilledUp() const
{
    return m_freeSpace() < SpaceStillNeeded();
}
