#pragma once
// The patch engine: the session with the patch server, the version walk, downloads,
// bzip2 expansion, installation from the patch log and the self-update launch. It
// works on the session record, reaches the server only through its PatchSource (FTP
// unless a test gives another) and reports through a PatchReporter; the main dialog
// owns one and has the connection driver hand it the patch-server replies.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/LaunchOptions.h"
#include "app/PatchSession.h"
#include "net/FrameHandler.h"
#include "patch/expand/Bz2Expander.h"
#include "patch/lists/ListFile.h"
#include "patch/log/PatchLogIndex.h"
#include "patch/progress/ProgressThrottle.h"
#include "patch/progress/RedrawPacer.h"
#include "patch/trust/UpdateVerifier.h"
#include "patch/win/PatchReporter.h"
#include "patch/win/source/PatchSource.h"

class PatchEngine : public PatchReplyHandler {
public:
    PatchEngine(PatchSession& session, LaunchOptions& options, PatchReporter& reporter);
    ~PatchEngine() override;
    PatchEngine(const PatchEngine&) = delete;
    PatchEngine& operator=(const PatchEngine&) = delete;

    // FTP session (FtpSession.cpp). BeginPatch runs one session, then the one reply
    // that came in meanwhile, if any. After a failed session the reporter's
    // OfferRetry is called (not after the Close button stopped a walk); whatever the
    // outcome, stopped is 1 again when it returns. OpenFtp opens the source's session
    // with the account of the session record; CloseFtp closes it and drops a waiting
    // reply.
    int BeginPatch(const char* host, unsigned short port, const char* user,
                   const char* password, const char* catalogueName) override;
    int OpenFtp();
    // Fetches the catalogue named by the reply into memory and checks its signature.
    int FetchCatalogue(std::string& catalogue);
    void CloseFtp();
    int FetchFileList();

    // Version walk (PatchDriver.cpp).
    int RunPatch();
    // saveVersion is set to 0 when the version is passed over.
    int PatchVersion(const char* directory, int& saveVersion);

    // Downloads (Download.cpp). With the file's manifest entry, the listed size must
    // be the entry's served size, no byte beyond it is read, and the bytes must have
    // its served hash: kDownloadDamaged (nothing kept) otherwise, before any expansion.
    enum { kDownloadFailed = 0, kDownloadDone = 1, kDownloadDamaged = 2 };
    void ListRemoteFiles() { m_source->ListFiles(); }
    int FindRemoteFileSize(const char* name) const;
    int DownloadFile(const char* localPath, const char* remoteName, const ManifestEntry* signedEntry = nullptr);
    int TransferFile(const char* remoteName, const char* localPath, int size,
                     const ManifestEntry* signedEntry = nullptr);

    // Expansion (Decompress.cpp): expands source next to directory's directory part,
    // at most to the entry's installed size, or without an entry to
    // UnsignedExpansionCap of the source's size; more output fails the file.
    int DecompressFile(const char* source, const char* directory, const ManifestEntry* signedEntry = nullptr);

    // The upper bar and caption of transfers and expansions (TransferProgress.cpp):
    // drawn at the redraw pace; a file's end between two redraws is held until
    // ShowHeldTransferProgress, which the end of a file list calls.
    void StartTransferProgress();
    void ShowTransferProgress(int barPos, int captionText, int percent, bool fileEnd);
    void ShowHeldTransferProgress();

    // Installation and log (Install.cpp). The log is "patch.log" of the current
    // directory; the driver goes through m_log for every question and change.
    int InstallLoggedFiles();
    // goneIsDeleted: a copy that is missing already counts as deleted (a clean-up
    // that was cut short is finished).
    int CleanupLoggedFiles(bool goneIsDeleted = false);
    // Deletes the log and Temp copies of the installed version, when a clean-up was cut.
    void FinishLeftoverLog();
    PatchLogIndex& Log() { return m_log; }

    // The source of every byte from the server, shared with the repair run.
    PatchSource& Source() { return *m_source; }
    // Fetches a file of at most 8 MiB from the source into `bytes` and writes it
    // under its own name into the current directory (FtpSession.cpp).
    int FetchWholeFile(const char* name, std::string& bytes);

    // Update checks (UpdateChecks.cpp): the catalogue's signature (bound to the
    // channel of the run mode and to the catalogue's name), that it is not older than
    // the newest catalogue verified before, the version's manifest, and every logged
    // file before the install.
    int CheckCatalogueSignature(const std::string& catalogue);
    int CheckCatalogueNotRolledBack();
    int LoadVersionManifest(const char* directory);
    int VerifyLoggedFiles();

    // Self-update launch (GameLaunch.cpp).
    void RestartAfterSelfUpdate();
    // Set once RestartAfterSelfUpdate has run: the launcher is ending.
    bool Restarting() const { return m_restarting; }

    // A call of the source that has not returned after this long is given up (tests
    // shorten it; the launcher keeps kStallBoundMs).
    void SetStallBoundMs(DWORD boundMs) { m_source->SetStallBoundMs(boundMs); }
    void SetThroughputFloor(uint32_t windowMs, uint64_t windowBytes) { m_source->SetThroughputFloor(windowMs, windowBytes); }
    // Worker threads of given-up calls that still run (tests).
    int LeftWorkerThreads() { return m_source->LeftWorkerThreads(); }
    // The pace of the upper bar and caption (tests lengthen it, so that each file's end
    // waits for the end of its list; the launcher keeps the default).
    void SetTransferPaceMs(uint32_t intervalMs) { m_transferPacer = RedrawPacer(intervalMs); }

    // The free bytes of the game drive; tests give their own answer.
    void SetFreeSpaceQuery(std::function<uint64_t()> query) { m_freeSpace = std::move(query); }

    // The listing keeps at most this many files of a version directory.
    enum { kMaxListedFiles = PatchSource::kMaxListedFiles };
    // The largest catalogue read (999 versions take about 15 KiB).
    enum { kMaxCatalogueBytes = 1 << 20 };

private:
    enum { kVersionFailed = 0, kVersionInstalled = 1, kVersionRestarted = 2 };
    enum { kEntryFailed = 0, kEntryFetched = 1, kEntrySkipped = 2, kEntryLogFailed = 3, kEntryDamaged = 4 };
    enum { kFetchFailed = 0, kFetchDone = 1, kFetchNotExpanded = 2, kFetchDamaged = 3 };
    struct ListProgress {
        int fileNumber;
        int done;
        int total;
    };

    // A patch-server reply: the account and the catalogue's name.
    struct SessionRequest {
        std::string host;
        unsigned short port = 0;
        std::string user;
        std::string password;
        std::string catalogue;
    };

    // Steps of a session (FtpSession.cpp).
    int RunSession(const SessionRequest& request);
    int OpenSession(const SessionRequest& request);

    // Steps of the walk (PatchDriver.cpp).
    int WalkVersion(const VersionEntry& entry);
    int WalkVersionSteps(const VersionEntry& entry);
    void RemoveMadeDirectories();
    int StartVersionLog();
    int AppendVersionLine();
    int ResumeEntry(const char* logName);
    void SweepStrayFiles();
    int ReadListFlags(int& testServer);
    int ListAndLoadManifest(const char* directory);
    // What the rest of the version needs on the game drive (VersionSpace), and whether
    // it fits: a version that does not fit is refused before its transfers, and a
    // failure once the disk has filled up is shown as that.
    uint64_t SpaceStillNeeded() const;
    int CheckFreeSpace();
    bool DiskFilledUp() const;
    int FailVersion(int text);
    int SwitchDirectory(const char* text, int cut, char* currentDir, size_t size);
    int FetchListEntry(const char* name, const char* currentDir, ListProgress& progress);
    void SetCounter(PatchCounter counter, int labelText, int number, int total);
    void ShowListProgress(const ListProgress& progress, bool always);
    void SetTransferRange();
    void DrawTransferProgress(int barPos, int captionText, int percent);
    int FetchIntoTemp(const char* name, const char* relative, const char* downloadPath);
    int FetchChecked(const char* name, const char* relative, const char* downloadPath, const char* logName);

    // Steps of the update checks (UpdateChecks.cpp).
    // The channel this run takes: the test channel with /t, else the release channel.
    UpdateChannel Channel() const;
    void ShowVerifyFailure(int result);
    int CheckInstalledForm(const char* relative, const char* logName);
    int LoggedCopyUsable(const char* relative, const char* logName);

    // Steps of a download (Download.cpp).
    const RemoteFileEntry* FindRemoteFile(const char* name) const;
    int DownloadUnlistedFile(const char* localPath, const char* remoteName, const ManifestEntry* signedEntry);

    PatchSession& m_session;
    LaunchOptions& m_options;
    PatchReporter& m_reporter;
    PatchLogIndex m_log;
    Bz2Expander m_expander;
    std::unique_ptr<PatchSource> m_source;
    // Paces the per-file counter and lower bar across the files of a list.
    RedrawPacer m_filePacer;
    // Paces the upper bar and the caption across every transfer and expansion, and
    // remembers what they show and the end of a file that waits for its redraw.
    RedrawPacer m_transferPacer;
    ProgressThrottle m_transferThrottle;
    struct HeldTransfer {
        int barPos;
        int captionText;
        int percent;
        bool pending;
    };
    HeldTransfer m_heldTransfer = {0, 0, 0, false};
    // Set while the upper bar has the transfers' range of 100.
    bool m_transferRange = false;
    UpdateVerifier m_verifier;
    std::function<uint64_t()> m_freeSpace;
    // The directories the running version's list made, in the order made.
    std::vector<std::string> m_madeDirectories;
    bool m_restarting = false;
    // Set while BeginPatch runs (its walk pumps messages).
    bool m_busy = false;
    // A reply that came in while busy, run once the running session ends.
    SessionRequest m_queued;
    bool m_hasQueued = false;
};

// Game launch (GameLaunch.cpp).
// The two program names: the game program (8 characters) and the test program (12).
const char* GameProgramName();
const char* TestProgramName();
// WinExec with SW_SHOW; a failure is shown with text 131, 132 or 133. Returns the
// WinExec result.
UINT StartProgram(const char* commandLine);
// StartProgram with "program connect", followed by a space and arguments unless
// arguments is null; the command line is cut at 255 bytes.
UINT StartConnect(const char* program, const char* arguments);
// The catalogue text number for a WinExec result, or 0 when nothing is shown.
int StartFailureText(UINT winExecResult);
