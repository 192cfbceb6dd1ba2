// The engine's side of the update checks: fetching the catalogue's signature and a
// version's manifest, and checking fetched and logged files before anything of a
// version is installed. The decisions are UpdateVerifier's.
#include <windows.h>

#include <string>

#include "app/MessageIds.h"
#include "app/Msg.h"
#include "app/win/NewestCatalogue.h"
#include "patch/lists/ListFile.h"
#include "patch/log/PatchLog.h"
#include "patch/trust/LauncherKeys.h"
#include "patch/trust/Signature.h"
#include "patch/win/PatchEngine.h"

namespace {

const char kTempPrefix[] = "Temp\\";

} // namespace

void PatchEngine::ShowVerifyFailure(int result)
{
    m_reporter.ShowStatusError(g_msg.Get(result == kVerifyUnsigned ? kMsgUpdateNotSigned : kMsgDamagedFile));
}

UpdateChannel PatchEngine::Channel() const
{
    return m_options.runMode == kRunTest ? kChannelTest : kChannelRelease;
}

int PatchEngine::CheckCatalogueSignature(const std::string& catalogue)
{
    m_verifier.SetKeys(g_publisherKeys);
    if (!m_verifier.Keyed())
        return 1;
    std::string signature;
    std::string signatureName = std::string(m_session.catalogueName) + kCatalogueSignatureSuffix;
    bool signed_ = m_source->FetchSmallFile(signatureName.c_str(), kMaxSignatureFileBytes, signature) != 0;
    int result = m_verifier.CheckCatalogue(catalogue, Channel(), m_session.catalogueName, signed_ ? &signature : nullptr);
    if (result == kVerifyOk)
        return 1;
    ShowVerifyFailure(result);
    return 0;
}

int PatchEngine::CheckCatalogueNotRolledBack()
{
    // Without a key nothing tells a genuine catalogue from any other.
    if (!m_verifier.Keyed())
        return 1;
    PackedVersion newest = 0;
    for (int i = 0; i < m_session.versionCount; ++i)
        newest = m_session.versions[i].packed > newest ? m_session.versions[i].packed : newest;
    const bool test = Channel() == kChannelTest;
    const PackedVersion remembered = LoadNewestCatalogue(test);
    if (newest < remembered) {
        m_session.versionCount = 0;   // nothing of it is walked
        m_reporter.ShowStatusError(g_msg.Get(kMsgUpdateRolledBack));
        return 0;
    }
    // A value that cannot be written leaves the last one: the check only grows weaker
    // for this run, never refuses a genuine catalogue.
    if (newest > remembered)
        StoreNewestCatalogue(test, newest);
    return 1;
}

int PatchEngine::LoadVersionManifest(const char* directory)
{
    // A keyless launcher asks only for a manifest the listing shows, so a server
    // without manifests sees no extra request.
    std::string manifest;
    std::string signature;
    std::string signatureName = std::string(kManifestFileName) + kSignatureSuffix;
    bool hasManifest = (m_verifier.Keyed() || FindRemoteFile(kManifestFileName)) &&
                       m_source->FetchSmallFile(kManifestFileName, kMaxManifestBytes, manifest);
    bool hasSignature = hasManifest && m_verifier.Keyed() &&
                        m_source->FetchSmallFile(signatureName.c_str(), kMaxSignatureFileBytes, signature);
    int result = m_verifier.LoadManifest(directory, kListFileName, hasManifest ? &manifest : nullptr,
                                         hasSignature ? &signature : nullptr);
    if (result != kVerifyOk)
        ShowVerifyFailure(result);
    return result == kVerifyOk ? 1 : 0;
}

int PatchEngine::CheckInstalledForm(const char* relative, const char* logName)
{
    std::string path = std::string(kTempPrefix) + logName;
    return m_verifier.CheckFile(relative, path.c_str()) == kVerifyOk ? 1 : 0;
}

int PatchEngine::LoggedCopyUsable(const char* relative, const char* logName)
{
    std::string path = std::string(kTempPrefix) + logName;
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return 0;
    return m_verifier.CheckFile(relative, path.c_str()) == kVerifyOk ? 1 : 0;
}

int PatchEngine::VerifyLoggedFiles()
{
    PatchLogReader reader;
    if (!reader.Open(m_log.FileName()))
        return 1;  // nothing logged, nothing to install
    PatchLogLine line;
    bool good = true;
    while (good && reader.NextFileEntry(&line)) {
        std::string path = std::string(kTempPrefix) + line.text;
        good = m_verifier.CheckLoggedFile(line.text, path.c_str()) == kVerifyOk;
        m_reporter.PumpOneMessage();
    }
    reader.Close();
    if (good)
        return 1;
    // A log that names a file the version does not hold, or a copy gone bad, would
    // fail the same way at every start: the version starts again from nothing.
    m_log.DeleteLog();
    m_reporter.ShowStatusError(g_msg.Get(kMsgDamagedFile));
    return 0;
}
