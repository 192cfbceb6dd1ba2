// The FTP source: the session's WinINet handles and every FTP call that waits on the
// server, each run on the worker thread while the window keeps working. A call given
// up (the Close button, or no answer within the stall bound) closes the session's
// handles, so the walk ends like after a dropped connection.
#include <windows.h>
#include <wininet.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "app/MessageIds.h"
#include "app/Msg.h"
#include "app/ShowMessage.h"
#include "patch/win/source/FtpJobs.h"
#include "patch/win/source/FtpSource.h"

namespace {

const char kAgent[] = "PATCH_FTP_DOWNLOAD";

enum { kBlockSize = 2048, kOpenAttempts = 100, kOpenRetryMs = 100 };

HINTERNET Handle(InternetHandle handle)
{
    return static_cast<HINTERNET>(handle);
}

void CloseInternetHandle(InternetHandle& handle)
{
    if (handle) {
        InternetCloseHandle(static_cast<HINTERNET>(handle));
        handle = nullptr;
    }
}

bool IsDotEntry(const char* name)
{
    return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

// The size in a "213 <digits>" reply to SIZE; -1 for any other reply.
int ParseSizeReply(const char* reply)
{
    if (strncmp(reply, "213 ", 4) != 0)
        return -1;
    const char* p = reply + 4;
    long long size = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
        size = size * 10 + (*p - '0');
        if (size > 0x7fffffff)
            return -1;
    }
    while (*p == '\r' || *p == '\n' || *p == ' ')
        ++p;
    return digits > 0 && *p == '\0' ? static_cast<int>(size) : -1;
}

} // namespace

FtpSource::FtpSource(PatchSession& session, PatchReporter& reporter, std::function<void()> givenUp)
    : m_session(session), m_givenUp(std::move(givenUp)), m_calls(reporter, session.stopped)
{
}

FtpSource::~FtpSource()
{
    Close();
}

int FtpSource::Open(const char* host, unsigned short port, const char* user, const char* password)
{
    HINTERNET internet = InternetOpenA(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    m_session.internetHandle = internet;
    if (!internet) {
        ShowMessageF("%s", g_msg.Get(kMsgInternetOpenFailed));
        return 0;
    }
    // The login waits on the server: on the worker, bounded.
    InternetHandle ftp = ConnectFtp(internet, host, port, user, password);
    m_session.ftpHandle = ftp;
    if (!ftp) {
        CloseInternetHandle(m_session.internetHandle);
        ShowMessageF("%s", g_msg.Get(kMsgFtpConnectFailed));
        return 0;
    }
    return 1;
}

void FtpSource::Close()
{
    // Children first: a file still open in a transfer, then the connection, then
    // the session. Each handle is forgotten as it is closed, so a second call (or
    // the transfer that owned the file) closes nothing twice.
    // Blocks read ahead belong to the closed file: a new one may get its handle value.
    DropReadAhead();
    CloseInternetHandle(m_session.remoteFile);
    CloseInternetHandle(m_session.ftpHandle);
    CloseInternetHandle(m_session.internetHandle);
}

int FtpSource::CallFtp(BlockingJob& job)
{
    const InternetHandle internet = m_session.internetHandle;
    if (m_calls.Call(job)) {
        // The window's Close may have closed the session while the call was
        // finishing: whatever the call opened went with it and must not be used or
        // closed again (its handle value may already name a new object).
        return m_session.internetHandle == internet ? 1 : 0;
    }
    if (m_givenUp)
        m_givenUp();
    Close();
    // The given-up call's thread may still wait on the server: with the handles
    // closed its wait is ended, so it does not stay blocked for the launcher's life.
    m_calls.ReleaseLeftThreads();
    return 0;
}

InternetHandle FtpSource::ConnectFtp(InternetHandle internet, const char* host, unsigned short port,
                                     const char* user, const char* password)
{
    JobRef<FtpConnectJob> job(new FtpConnectJob(Handle(internet), host, port, user, password));
    return CallFtp(*job) ? job->result : nullptr;
}

InternetHandle FtpSource::OpenFtpFile(const char* name)
{
    if (!m_session.ftpHandle)
        return nullptr;
    JobRef<FtpOpenFileJob> job(new FtpOpenFileJob(Handle(m_session.ftpHandle), name));
    return CallFtp(*job) ? job->result : nullptr;
}

int FtpSource::ReadFtpFile(InternetHandle file, char* block, DWORD size, DWORD& got)
{
    // Hands out the blocks of one batch read on the worker, one request at a time,
    // then reads the next batch.
    got = 0;
    if (m_readAhead && m_readAhead->File() != Handle(file))
        DropReadAhead();
    for (;;) {
        if (!file)
            return 0;
        if (!m_readAhead) {
            FtpReadJob* job = new FtpReadJob(Handle(file));
            if (!CallFtp(*job)) {
                job->Release();
                return 0;
            }
            m_readAhead = job;
            m_readTaken = 0;
        }
        if (m_readTaken < m_readAhead->got) {
            DWORD left = m_readAhead->got - m_readTaken;
            got = left < size ? left : size;
            memcpy(block, m_readAhead->data + m_readTaken, got);
            m_readTaken += got;
            return 1;
        }
        const bool failed = m_readAhead->failed;
        const bool ended = m_readAhead->ended;
        DropReadAhead();
        if (failed)
            return 0;
        if (ended)
            return 1;  // the end of the data: got is 0
    }
}

void FtpSource::DropReadAhead()
{
    if (m_readAhead)
        m_readAhead->Release();
    m_readAhead = nullptr;
    m_readTaken = 0;
}

int FtpSource::EnterDirectory(const char* directory)
{
    if (!m_session.ftpHandle)
        return 0;
    JobRef<FtpDirectoryJob> job(new FtpDirectoryJob(Handle(m_session.ftpHandle), directory));
    return CallFtp(*job) && job->ok;
}

int FtpSource::CurrentDirectory(char* directory, size_t size)
{
    directory[0] = '\0';
    if (!m_session.ftpHandle)
        return 0;
    JobRef<FtpDirectoryJob> job(new FtpDirectoryJob(Handle(m_session.ftpHandle), nullptr));
    if (!CallFtp(*job) || !job->ok || strlen(job->directory) >= size)
        return 0;
    strcpy(directory, job->directory);
    return 1;
}

int FtpSource::AddRemoteFile(const WIN32_FIND_DATAA& found)
{
    // Plain directories and the two dot entries are not files; an entry with more
    // attribute bits than the directory bit is taken as a file.
    if (found.dwFileAttributes == FILE_ATTRIBUTE_DIRECTORY || IsDotEntry(found.cFileName))
        return 1;
    // A name that does not fit a table entry could only be found cut, as the name
    // of another file: it is left out.
    size_t length = strnlen(found.cFileName, sizeof(found.cFileName));
    if (length >= sizeof(m_session.remoteFiles[0].name))
        return 1;
    if (m_session.remoteFileCount >= kMaxListedFiles)
        return 0;
    RemoteFileEntry& entry = m_session.remoteFiles[m_session.remoteFileCount];
    memcpy(entry.name, found.cFileName, length);
    entry.name[length] = '\0';
    // Files of 4 GiB or more would show a wrong low part: they count as absent.
    entry.size = found.nFileSizeHigh != 0 ? -1 : static_cast<int32_t>(found.nFileSizeLow);
    ++m_session.remoteFileCount;
    return 1;
}

void FtpSource::ListFiles()
{
    m_session.remoteFileCount = 0;
    if (!m_session.ftpHandle)
        return;
    // Each step of the listing waits on the server: on the worker, bounded.
    JobRef<FtpFindJob> first(new FtpFindJob(static_cast<HINTERNET>(m_session.ftpHandle), nullptr));
    if (!CallFtp(*first) || !first->ok)
        return;
    HINTERNET search = first->opened;
    bool overflow = false;
    for (WIN32_FIND_DATAA found = first->found;;) {
        if (!AddRemoteFile(found)) {
            overflow = true;
            break;
        }
        JobRef<FtpFindJob> next(new FtpFindJob(nullptr, search));
        if (!CallFtp(*next)) {
            search = nullptr;  // closed with its session
            break;
        }
        if (!next->ok)
            break;
        found = next->found;
    }
    if (search)
        InternetCloseHandle(search);
    // Once per listing: a huge directory must not raise one box per extra file.
    if (overflow)
        ShowMessageF("%s", g_msg.Get(kMsgTooManyFiles));
}

int FtpSource::FetchSmallFile(const char* name, size_t maxBytes, std::string& bytes)
{
    // Block by block through the worker, so a frozen server is noticed like in a
    // transfer. One attempt: a missing file is an answer, not a busy server.
    bytes.clear();
    m_session.remoteFile = OpenFtpFile(name);
    if (!m_session.remoteFile)
        return 0;
    char block[FtpReadJob::kBlockSize];
    DWORD got = 0;
    bool ok = true;
    for (;;) {
        // A failed read, or a given-up one (which has closed the handles), fails:
        // a file cut short must not pass for the whole file.
        ok = ReadFtpFile(m_session.remoteFile, block, sizeof block, got) != 0;
        if (!ok || got == 0)
            break;
        bytes.append(block, got);
        ok = bytes.size() <= maxBytes;
        if (!ok)
            break;
    }
    CloseFile();
    return ok ? 1 : 0;
}

int FtpSource::OpenFile(const char* name)
{
    for (int attempt = 1; attempt <= kOpenAttempts; ++attempt) {
        if (!m_session.ftpHandle)
            return 0;
        InternetHandle file = OpenFtpFile(name);
        if (file) {
            m_session.remoteFile = file;
            return 1;
        }
        if (attempt < kOpenAttempts)
            Sleep(kOpenRetryMs);
    }
    return 0;
}

int FtpSource::ReadBlock(char* block, DWORD size, DWORD& got)
{
    return ReadFtpFile(m_session.remoteFile, block, size, got);
}

void FtpSource::DrainFile()
{
    // One more read sees the end of the data. A file closed before its end leaves the
    // transfer open on the control connection, and the next open fails until the
    // server has answered: about one retry pause per file.
    char rest[kBlockSize];
    DWORD got = 0;
    ReadFtpFile(m_session.remoteFile, rest, sizeof rest, got);
}

void FtpSource::CloseFile()
{
    // The Close button's Close may have closed and forgotten the handle already.
    DropReadAhead();
    CloseInternetHandle(m_session.remoteFile);
}

int FtpSource::QuerySize(const char* name)
{
    // Servers refuse SIZE in ASCII mode: the type is set to binary first.
    if (!m_session.ftpHandle || strlen(name) > 255)
        return -1;
    for (const char* p = name; *p; ++p) {
        if (static_cast<unsigned char>(*p) < 0x20)
            return -1;  // a line break would end the command early
    }
    JobRef<FtpCommandJob> type(new FtpCommandJob(Handle(m_session.ftpHandle), "TYPE I"));
    if (!CallFtp(*type) || !type->ok || !m_session.ftpHandle)
        return -1;
    char command[300];
    strcpy(command, "SIZE ");
    strcat(command, name);
    JobRef<FtpCommandJob> size(new FtpCommandJob(Handle(m_session.ftpHandle), command));
    if (!CallFtp(*size) || !size->ok)
        return -1;
    return ParseSizeReply(size->response);
}
