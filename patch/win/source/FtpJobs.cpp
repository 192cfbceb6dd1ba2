/*
 * Runs each blocking WinINet call of a job on the worker and leaves its outcome in the job's
 * public fields for the caller to read after the hand-over. Arguments are copied into fixed
 * buffers when the job is built, so the caller's strings need not outlive the call.
 */
#include "patch/win/source/FtpJobs.h"

#include <cstdio>

namespace {

// RELOAD and NO_CACHE_WRITE take the server's copy and keep none in the cache; binary transfer
// leaves the bytes unchanged.
const DWORD kOpenFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | FTP_TRANSFER_TYPE_BINARY;

template <size_t N>
void CopyText(char (&field)[N], const char* text)
{
    // Over-long text is cut to N-1 characters and always terminated; a null text gives an empty
    // field.
    snprintf(field, N, "%s", text ? text : "");
}

void CloseIfOpen(HINTERNET& handle)
{
    if (handle) {
        InternetCloseHandle(handle);
        // Forgetting the handle means a second call closes nothing.
        handle = nullptr;
    }
}

} // namespace

FtpConnectJob::FtpConnectJob(HINTERNET internet, const char* host, INTERNET_PORT port,
                             const char* user, const char* password)
    : m_internet(internet), m_port(port)
{
    CopyText(m_host, host);
    CopyText(m_user, user);
    CopyText(m_password, password);
}

void FtpConnectJob::Run()
{
    result = InternetConnectA(m_internet, m_host, m_port, m_user, m_password, INTERNET_SERVICE_FTP,
                              INTERNET_FLAG_PASSIVE, 0);
}

void FtpConnectJob::Discard()
{
    CloseIfOpen(result);
}

FtpOpenFileJob::FtpOpenFileJob(HINTERNET ftp, const char* name) : m_ftp(ftp)
{
    CopyText(m_name, name);
}

void FtpOpenFileJob::Run()
{
    result = FtpOpenFileA(m_ftp, m_name, GENERIC_READ, kOpenFlags, 0);
}

void FtpOpenFileJob::Discard()
{
    CloseIfOpen(result);
}

void FtpReadJob::Run()
{
    // Reads only while a whole block still fits: with 16384 bytes, got 14336 allows one more read,
    // 16384 stops. A given-up call ends the batch early.
    while (got + kBlockSize <= sizeof data && !GivenUp()) {
        DWORD read = 0;
        // A count above the request is taken as failure, so got never passes the buffer.
        if (!InternetReadFile(m_file, data + got, kBlockSize, &read) || read > kBlockSize) {
            failed = true;
            return;
        }
        if (read == 0) {
            ended = true;
            return;
        }
        got += read;
        AddProgress(read);
    }
}

void FtpFindJob::Run()
{
    // A search from an earlier first call is continued; ok FALSE ends the listing.
    if (m_search) {
        ok = InternetFindNextFileA(m_search, &found);
        return;
    }
    opened = FtpFindFirstFileA(m_ftp, "*.*", &found, INTERNET_FLAG_RELOAD, 0);
    ok = opened != nullptr;
}

void FtpFindJob::Discard()
{
    CloseIfOpen(opened);
}

FtpDirectoryJob::FtpDirectoryJob(HINTERNET ftp, const char* setTo) : m_ftp(ftp), m_set(setTo != nullptr)
{
    CopyText(directory, setTo);
}

void FtpDirectoryJob::Run()
{
    if (m_set) {
        ok = FtpSetCurrentDirectoryA(m_ftp, directory);
        return;
    }
    DWORD length = sizeof directory;
    ok = FtpGetCurrentDirectoryA(m_ftp, directory, &length);
    if (!ok || length >= sizeof directory)
        directory[0] = '\0';
}

FtpCommandJob::FtpCommandJob(HINTERNET ftp, const char* command) : m_ftp(ftp)
{
    CopyText(m_command, command);
    response[0] = '\0';
}

void FtpCommandJob::Run()
{
    ok = FtpCommandA(m_ftp, FALSE, FTP_TRANSFER_TYPE_BINARY, m_command, 0, nullptr);
    DWORD error = 0;
    DWORD length = sizeof response;
    // A failed query or a reply too long for the buffer leaves the response empty rather than cut.
    if (!InternetGetLastResponseInfoA(&error, response, &length) || length >= sizeof response)
        length = 0;
    response[length] = '\0';
}
