// Fetching one list entry into Temp with its check: the download, the expansion of a
// compressed list's file, and the comparison with the version's manifest, with one
// more fetch of a file that does not match.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "app/MessageIds.h"
#include "app/Msg.h"
#include "patch/win/PatchEngine.h"

namespace {

enum { kDownloadPathBytes = 324 };

const char kTempDir[] = "Temp";

} // namespace

int PatchEngine::FetchIntoTemp(const char* name, const char* relative, const char* downloadPath)
{
    // With a manifest the transfer and the expansion are bounded by its entry, and
    // the served form is checked before it is expanded.
    const ManifestEntry* signedEntry = m_verifier.HasManifest() ? m_verifier.LoadedManifest().Find(relative) : nullptr;
    int downloaded = DownloadFile(downloadPath, name, signedEntry);
    if (downloaded == kDownloadDamaged)
        return kFetchDamaged;
    if (downloaded != kDownloadDone)
        return kFetchFailed;
    if (m_session.listCompressed) {
        // The directory part of the download path, with its trailing backslash.
        char directory[kDownloadPathBytes];
        snprintf(directory, sizeof directory, "%s", downloadPath);
        char* end = directory + strlen(directory);
        while (end > directory && end[-1] != '\\' && end[-1] != '/')
            --end;
        *end = '\0';
        if (!DecompressFile(downloadPath, directory, signedEntry))
            return kFetchNotExpanded;  // the compressed download stays in Temp
        DeleteFileA(downloadPath);
    }
    return kFetchDone;
}

int PatchEngine::FetchChecked(const char* name, const char* relative, const char* downloadPath,
                              const char* logName)
{
    // A file that does not match its manifest entry is deleted and fetched once more:
    // one damaged transfer is forgiven, a second ends the version.
    for (int attempt = 1;; ++attempt) {
        int fetched = FetchIntoTemp(name, relative, downloadPath);
        if (fetched == kFetchFailed)
            return kEntryFailed;
        if (fetched == kFetchNotExpanded || fetched == kFetchDamaged) {
            // Without a manifest a broken stream is just a failed update; with one it
            // is a served file that differs from what was signed.
            if (!m_verifier.HasManifest() || m_session.stopped)
                return kEntryFailed;
            DeleteFileA(downloadPath);
        } else if (CheckInstalledForm(relative, logName)) {
            return kEntryFetched;
        }
        char installed[kDownloadPathBytes];
        snprintf(installed, sizeof installed, "%s\\%s", kTempDir, logName);
        DeleteFileA(installed);
        if (m_session.stopped)
            return kEntryFailed;  // the idle state of the Close button stays
        if (attempt == 2) {
            m_reporter.ShowStatusError(g_msg.Get(kMsgDamagedFile));
            return kEntryDamaged;
        }
    }
}
