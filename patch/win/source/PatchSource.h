#pragma once
// Where the engine's bytes come from: one session on a patch server, its current
// directory, the listing of that directory into the session record's remote file
// table, small files fetched whole into memory, and one file at a time read block by
// block. The engine and the repair run reach the server only through this.
//
// Every call that waits on the server is bounded: it is given up when no answer comes
// within the stall bound or the bytes fall below the throughput floor, or when the
// Close button stops the run. A call given up, or one during which the session was
// closed, fails, and the session is closed with it.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

class PatchSource {
public:
    // The listing keeps at most this many files of a directory.
    enum { kMaxListedFiles = 999 };

    virtual ~PatchSource() = default;

    // Opens the session with the account; 0 (with its message shown) on failure.
    virtual int Open(const char* host, unsigned short port, const char* user, const char* password) = 0;
    // Closes the open file, if any, and the session; a second call closes nothing.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // The current directory of the session.
    virtual int EnterDirectory(const char* directory) = 0;
    virtual int CurrentDirectory(char* directory, size_t size) = 0;
    // Fills the session record's remote file table with the current directory's
    // files and their sizes; the table is empty when the listing fails.
    virtual void ListFiles() = 0;
    // The size of a named file asked of the server, for a file the listing lacks;
    // -1 when the server cannot say.
    virtual int QuerySize(const char* name) = 0;

    // Reads a whole named file of at most maxBytes into memory, in one attempt.
    virtual int FetchSmallFile(const char* name, size_t maxBytes, std::string& bytes) = 0;

    // One named file at a time: opened (a busy server is tried again for a while),
    // read in blocks (got is 0 at the end of the data), drained of the end of its
    // data once the caller has all it wants, and closed.
    virtual int OpenFile(const char* name) = 0;
    virtual int ReadBlock(char* block, DWORD size, DWORD& got) = 0;
    virtual void DrainFile() = 0;
    virtual void CloseFile() = 0;

    // The bounds (tests shorten them; the launcher keeps its defaults), and the
    // worker threads of given-up calls that still run.
    virtual void SetStallBoundMs(DWORD boundMs) = 0;
    virtual void SetThroughputFloor(uint32_t windowMs, uint64_t windowBytes) = 0;
    virtual int LeftWorkerThreads() = 0;
};
