#pragma once
// The patch source over FTP (WinINet). The handles live in the session record (the
// session, the connection and the open file), so that whoever holds the record sees
// whether a session is open; each call that waits on the server runs on the worker
// thread, and the blocks of the open file are read ahead in batches there.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "app/PatchSession.h"
#include "patch/win/BlockingCall.h"
#include "patch/win/source/PatchSource.h"

class FtpReadJob;
class PatchReporter;

class FtpSource : public PatchSource {
public:
    // givenUp runs when a call is given up, before the session is closed.
    FtpSource(PatchSession& session, PatchReporter& reporter, std::function<void()> givenUp);
    ~FtpSource() override;
    FtpSource(const FtpSource&) = delete;
    FtpSource& operator=(const FtpSource&) = delete;

    int Open(const char* host, unsigned short port, const char* user, const char* password) override;
    void Close() override;
    bool IsOpen() const override { return m_session.ftpHandle != nullptr; }
    int EnterDirectory(const char* directory) override;
    int CurrentDirectory(char* directory, size_t size) override;
    void ListFiles() override;
    int QuerySize(const char* name) override;
    int FetchSmallFile(const char* name, size_t maxBytes, std::string& bytes) override;
    int OpenFile(const char* name) override;
    int ReadBlock(char* block, DWORD size, DWORD& got) override;
    void DrainFile() override;
    void CloseFile() override;
    void SetStallBoundMs(DWORD boundMs) override { m_calls.SetBoundMs(boundMs); }
    void SetThroughputFloor(uint32_t windowMs, uint64_t windowBytes) override
    {
        m_calls.SetThroughputFloor(windowMs, windowBytes);
    }
    int LeftWorkerThreads() override { return m_calls.LeftThreads(); }

private:
    // Runs a job on the worker; a call given up closes the session and fails.
    int CallFtp(BlockingJob& job);
    InternetHandle ConnectFtp(InternetHandle internet, const char* host, unsigned short port,
                              const char* user, const char* password);
    InternetHandle OpenFtpFile(const char* name);
    int ReadFtpFile(InternetHandle file, char* block, DWORD size, DWORD& got);
    void DropReadAhead();
    int AddRemoteFile(const WIN32_FIND_DATAA& found);

    PatchSession& m_session;
    std::function<void()> m_givenUp;
    BlockingWorker m_calls;
    // The batch of blocks read ahead from the open remote file, and how much of it
    // the reader has taken.
    FtpReadJob* m_readAhead = nullptr;
    DWORD m_readTaken = 0;
};
