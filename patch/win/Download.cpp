// Downloads of one version's files: the lookup of a file in the source's listing of
// the version's directory, and the transfer of one file into Temp in 2048-byte blocks
// with paced progress, a responsive window and the user's stop request.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "app/MessageIds.h"
#include "app/Msg.h"
#include "framework/GdiObject.h"
#include "patch/lists/RemoteFileLookup.h"
#include "patch/progress/TransferPercent.h"
#include "patch/trust/Sha256.h"
#include "patch/win/PatchEngine.h"

namespace {

enum { kBlockSize = 2048 };

} // namespace

const RemoteFileEntry* PatchEngine::FindRemoteFile(const char* name) const
{
    return FindListedFile(m_session.remoteFiles, m_session.remoteFileCount, name);
}

int PatchEngine::FindRemoteFileSize(const char* name) const
{
    const RemoteFileEntry* entry = FindRemoteFile(name);
    return !entry || entry->size < 0 ? -1 : entry->size;
}

int PatchEngine::DownloadFile(const char* localPath, const char* remoteName, const ManifestEntry* signedEntry)
{
    const RemoteFileEntry* entry = FindRemoteFile(remoteName);
    if (!entry && strchr(remoteName, ' '))
        return DownloadUnlistedFile(localPath, remoteName, signedEntry);
    if (!entry || entry->size < 0)
        return kDownloadFailed;
    SetTransferRange();
    // The file is opened under its listed name: a list may write a name in another
    // letter case than a server with case-sensitive names stores it.
    char listedName[sizeof entry->name];
    memcpy(listedName, entry->name, sizeof listedName);
    return TransferFile(listedName, localPath, entry->size, signedEntry);
}

int PatchEngine::DownloadUnlistedFile(const char* localPath, const char* remoteName, const ManifestEntry* signedEntry)
{
    // Wine's listing cuts a name at its first blank, so such a file is missing from
    // the listing although the server has it: its size is asked for by name instead.
    // Only names with a blank that the listing lacks are asked for, one command each.
    int size = m_source->QuerySize(remoteName);
    if (size < 0)
        return kDownloadFailed;
    SetTransferRange();
    return TransferFile(remoteName, localPath, size, signedEntry);
}

int PatchEngine::TransferFile(const char* remoteName, const char* localPath, int size,
                              const ManifestEntry* signedEntry)
{
    const int scale = m_session.listCompressed ? 50 : 100;
    if (size <= 0)
        return kDownloadFailed;
    // The server's listing must say what was signed; the file is not even opened.
    if (signedEntry && static_cast<uint64_t>(size) != signedEntry->servedSize)
        return kDownloadDamaged;
    // A stop that came before the transfer (between two list entries) holds.
    if (m_session.stopped)
        return kDownloadFailed;
    if (!m_source->OpenFile(remoteName)) {
        m_reporter.ShowStatus(g_msg.Get(kMsgServerBusy));
        return kDownloadFailed;
    }
    ScopedFile local(CreateFileA(localPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!local.IsValid()) {
        m_reporter.ShowStatusError(g_msg.Get(kMsgCannotSave));
        m_source->CloseFile();
        return kDownloadFailed;
    }

    const uint32_t total = static_cast<uint32_t>(size);
    uint32_t received = 0;
    Sha256Hasher served;
    StartTransferProgress();
    char block[kBlockSize];
    for (;;) {
        DWORD got = 0;
        // A read given up (Close, or a frozen server) has closed the handles.
        if (!m_source->ReadBlock(block, kBlockSize, got) || got == 0)
            break;  // the server ended the file before its listed size
        // Never more than the listed (and signed) size: bytes beyond it are not kept.
        if (got > total - received)
            got = total - received;
        if (signedEntry)
            served.Update(block, got);
        DWORD written = 0;
        if (!WriteFile(local, block, got, &written, nullptr) || written != got)
            break;  // a full disk must not leave a short file that counts as fetched
        received += got;
        // At the redraw pace, which runs on across files: the start of each of many
        // small files is not drawn for its own sake, nor its end.
        ShowTransferProgress(TransferPercent(received, total, scale), kMsgDownloadingCaption,
                             TransferPercent(received, total, 100), received >= total);
        m_reporter.PumpOneMessage();

        // Completeness first: a stop handled during the last block does not undo a
        // complete file.
        if (received >= total) {
            local.Reset();
            m_source->DrainFile();
            m_source->CloseFile();
            if (signedEntry && served.Finish() != signedEntry->servedHash) {
                DeleteFileA(localPath);
                return kDownloadDamaged;
            }
            return kDownloadDone;
        }
        if (m_session.stopped)
            break;
    }
    m_source->CloseFile();
    local.Reset();
    DeleteFileA(localPath);
    return kDownloadFailed;
}
