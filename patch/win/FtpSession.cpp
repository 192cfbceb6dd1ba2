// The session of a patch: the account from the connect server, the source's session
// (opened once, shared by the whole walk, closed by CloseFtp), the version catalogue
// and each version's "list.inf".
#include <windows.h>

#include <cstdio>
#include <string>

#include "app/MessageIds.h"
#include "app/Msg.h"
#include "framework/GdiObject.h"
#include "patch/lists/Catalogue.h"
#include "patch/lists/PathCheck.h"
#include "patch/trust/LauncherKeys.h"
#include "patch/win/PatchEngine.h"
#include "patch/win/RepairRun.h"

namespace {

const char kDefaultCatalogue[] = "version.cvd";

// The catalogue and a version's list are small; more than this from the server is
// not a catalogue or a list, and must not fill the disk.
const size_t kWholeFileLimit = 8u * 1024 * 1024;

// Copies a text into a fixed field, cut to the field's width.
template <size_t N>
void CopyField(char (&field)[N], const char* text)
{
    snprintf(field, N, "%s", text ? text : "");
}

// Clears a flag when the scope ends, on every exit.
class BusyScope {
public:
    explicit BusyScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~BusyScope() { m_flag = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& m_flag;
};

} // namespace

int PatchEngine::BeginPatch(const char* host, unsigned short port, const char* user,
                            const char* password, const char* catalogueName)
{
    SessionRequest request;
    request.host = host ? host : "";
    request.port = port;
    request.user = user ? user : "";
    request.password = password ? password : "";
    request.catalogue = catalogueName ? catalogueName : "";
    // A patch-server reply that arrives while a session runs (its messages are
    // pumped) would rebuild the tables under the running walk, and dropping it would
    // leave the player's Connect without an answer: it waits for the running
    // session to end, unless the Close button drops it first (CloseFtp).
    if (m_busy) {
        m_queued = request;
        m_hasQueued = true;
        return 0;
    }
    BusyScope busy(m_busy);
    int result = RunSession(request);
    while (m_hasQueued && !m_restarting) {
        m_hasQueued = false;
        SessionRequest next = m_queued;
        result = RunSession(next);
    }
    return result;
}

int PatchEngine::RunSession(const SessionRequest& request)
{
    if (!OpenSession(request)) {
        m_reporter.OfferRetry();
        return 0;
    }
    // From here on a patch runs: the Close button stops it instead of quitting.
    m_session.stopped = 0;
    int completed = m_options.repair
        ? RepairRun(*this, m_session, m_options, m_reporter, g_publisherKeys).Run()
        : RunPatch();
    // A walk that failed on its own keeps its error and offers a new attempt; after
    // the Close button the idle state it showed stays.
    bool stoppedByClose = !completed && m_session.stopped;
    // No patch runs any more: the Close button quits again.
    m_session.stopped = 1;
    if (!completed && !stoppedByClose && !m_restarting)
        m_reporter.OfferRetry();
    return 1;
}

int PatchEngine::OpenSession(const SessionRequest& request)
{
    // The session record keeps its own copies for the whole walk.
    CopyField(m_session.ftpHost, request.host.c_str());
    m_session.ftpPort = request.port;
    CopyField(m_session.ftpUser, request.user.c_str());
    CopyField(m_session.ftpPassword, request.password.c_str());
    CopyField(m_session.catalogueName, request.catalogue.c_str());

    // A session that an earlier failure left open is closed before the new one.
    m_source->Close();
    // Launchers before this one kept the catalogue on disk under this name.
    DeleteFileA(kDefaultCatalogue);
    m_reporter.ShowStatus(g_msg.Get(kMsgPatchStarting));
    m_session.selfUpdatePending = 0;

    // The name comes from the connect reply: it must name one file of the login
    // directory, whole (a cut name would be another file's).
    if (request.catalogue.size() >= sizeof m_session.catalogueName ||
        !IsSafeBareName(request.catalogue.c_str())) {
        m_reporter.ShowStatusError(g_msg.Get(kMsgBadCatalogueName));
        return 0;
    }
    if (!OpenFtp())
        return 0;
    std::string catalogue;
    if (!FetchCatalogue(catalogue))
        return 0;

    m_reporter.ShowStatus(g_msg.Get(kMsgReadingCatalogue));
    // Exactly the bytes whose signature was checked are parsed; nothing is read back
    // from disk.
    int parsed = ParseCatalogueBytes(catalogue, m_session);
    if (parsed != kCatalogueOk) {
        m_reporter.ShowStatusError(g_msg.Get(parsed == kCatalogueTooMany ? kMsgCatalogueTooLong
                                                                         : kMsgCatalogueUnreadable));
        return 0;
    }
    return CheckCatalogueNotRolledBack();
}

int PatchEngine::OpenFtp()
{
    return m_source->Open(m_session.ftpHost, m_session.ftpPort, m_session.ftpUser, m_session.ftpPassword);
}

int PatchEngine::FetchCatalogue(std::string& catalogue)
{
    m_reporter.ShowStatus(g_msg.Get(kMsgFetchingCatalogue));
    // Into memory only: the catalogue never becomes a local file.
    if (!m_source->FetchSmallFile(m_session.catalogueName, kMaxCatalogueBytes, catalogue)) {
        m_reporter.ShowStatusError(g_msg.Get(kMsgDownloadFailed));
        return 0;
    }
    // Signed catalogues are checked on the bytes as fetched, before anything parses them.
    return CheckCatalogueSignature(catalogue);
}

void PatchEngine::CloseFtp()
{
    // The Close button: a reply waiting for the running session is dropped too.
    m_hasQueued = false;
    m_source->Close();
}

int PatchEngine::FetchFileList()
{
    // Never from a cache: a version's list may be published again.
    std::string list;
    if (!FetchWholeFile(kListFileName, list)) {
        m_reporter.ShowStatusError(g_msg.Get(kMsgDownloadFailed));
        return 0;
    }
    return 1;
}

int PatchEngine::FetchWholeFile(const char* name, std::string& bytes)
{
    // Fetched under the same name into the current directory.
    DeleteFileA(name);
    if (!m_source->FetchSmallFile(name, kWholeFileLimit, bytes))
        return 0;
    bool ok = false;
    {
        ScopedFile local(CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        ok = local.IsValid() &&
             (bytes.empty() || WriteFile(local, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) &&
             written == bytes.size();
    }
    if (!ok)
        DeleteFileA(name);
    return ok ? 1 : 0;
}
