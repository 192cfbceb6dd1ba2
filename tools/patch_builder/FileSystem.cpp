/*
 * POSIX file helpers of the patch builder: copying, comparing, reading, removing a tree and
 * replacing a file atomically. Failures go through Fail, which formats the message from errno, so
 * it is called right after the failing system call, before anything else can change errno.
 * WriteFileAtomically builds on WriteAll and SyncDirectory, and RemoveTree recurses through
 * JoinPath.
 */
#include "tools/patch_builder/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Always returns 0, so callers can write `return Fail(...)` or `ok = Fail(...)`.
int Fail(std::string& error, const std::string& what, const std::string& path)
{
    error = what + " " + path + ": " + strerror(errno);
    return 0;
}

// Loops over short writes and retries after EINTR; on 0, errno still holds the failing write's
// error for Fail.
int WriteAll(int fd, const char* data, size_t length)
{
    while (length > 0) {
        ssize_t written = write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return 0;
        }
        data += written;
        length -= static_cast<size_t>(written);
    }
    return 1;
}

} // namespace

// "a/b/c" gives "c", a path with no slash comes back whole, and a trailing slash gives "".
std::string BaseName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return path.substr(slash == std::string::npos ? 0 : slash + 1);
}

// No second slash is added: "root/" and "1.2.3" give "root/1.2.3".
std::string JoinPath(const std::string& a, const std::string& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    return a.back() == '/' ? a + b : a + "/" + b;
}

bool PathExists(const std::string& path)
{
    struct stat info;
    // lstat does not follow links, so a dangling symbolic link still counts as existing.
    return lstat(path.c_str(), &info) == 0;
}

bool IsDirectory(const std::string& path)
{
    struct stat info;
    // stat follows links, so a link to a directory counts as a directory.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int CopyFileContents(const std::string& from, const std::string& to, std::string& error)
{
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return Fail(error, "cannot read", from);
    // O_EXCL refuses an existing destination, so a file is never overwritten here.
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        close(in);
        return Fail(error, "cannot create", to);
    }
    std::vector<char> buffer(1 << 16);
    int ok = 1;
    for (;;) {
        ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ok = Fail(error, "cannot read", from);
            break;
        }
        if (got == 0)
            break;
        if (!WriteAll(out, buffer.data(), static_cast<size_t>(got))) {
            ok = Fail(error, "cannot write", to);
            break;
        }
    }
    // The data are flushed before success is reported. A close error is recorded only when nothing
    // failed earlier, so the first message is the one kept.
    if (ok && fsync(out) != 0)
        ok = Fail(error, "cannot flush", to);
    close(in);
    if (close(out) != 0 && ok)
        ok = Fail(error, "cannot write", to);
    return ok;
}

// Reads both files chunk by chunk. Differing counts or bytes end with same = 0, and both reaching
// the end together ends with same = 1. On a read error the return is 0 and `same` is not
// meaningful.
int SameFileContents(const std::string& a, const std::string& b, int& same, std::string& error)
{
    FILE* fa = fopen(a.c_str(), "rb");
    if (!fa)
        return Fail(error, "cannot read", a);
    FILE* fb = fopen(b.c_str(), "rb");
    if (!fb) {
        fclose(fa);
        return Fail(error, "cannot read", b);
    }
    std::vector<char> ba(1 << 16), bb(1 << 16);
    same = 1;
    int ok = 1;
    for (;;) {
        size_t ga = fread(ba.data(), 1, ba.size(), fa);
        size_t gb = fread(bb.data(), 1, bb.size(), fb);
        if (ferror(fa) || ferror(fb)) {
            // The message names whichever file has its error flag set.
            ok = Fail(error, "cannot read", ferror(fa) ? a : b);
            break;
        }
        if (ga != gb || memcmp(ba.data(), bb.data(), ga) != 0) {
            same = 0;
            break;
        }
        if (ga == 0)
            break;
    }
    fclose(fa);
    fclose(fb);
    return ok;
}

int RemoveTree(const std::string& path)
{
    struct stat info;
    // A path that is already gone counts as removed.
    if (lstat(path.c_str(), &info) != 0)
        return errno == ENOENT ? 1 : 0;
    // Anything that is not a directory, a symbolic link included, is unlinked and not followed.
    if (!S_ISDIR(info.st_mode))
        return unlink(path.c_str()) == 0 ? 1 : 0;
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return 0;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    }
    // All names are collected and the handle is closed before recursing, so no directory stays
    // open during the deeper calls.
    closedir(dir);
    int ok = 1;
    for (const std::string& name : names)
        ok &= RemoveTree(JoinPath(path, name));
    return (rmdir(path.c_str()) == 0) ? ok : 0;
}

int ReadWholeFile(const std::string& path, std::string& text, std::string& error)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return Fail(error, "cannot read", path);
    // `text` is cleared only after a successful open; after a read error it holds what was read up
    // to the fault.
    text.clear();
    char buffer[8192];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, got);
    int ok = ferror(file) ? Fail(error, "cannot read", path) : 1;
    fclose(file);
    return ok;
}

int WriteFileAtomically(const std::string& path, const std::string& text, std::string& error)
{
    size_t slash = path.rfind('/');
    // The temporary file is made in the target's own directory, so the rename stays on one file
    // system and replaces `path` in one step.
    std::string dir = (slash == std::string::npos) ? "." : path.substr(0, slash);
    std::string pattern = JoinPath(dir, ".zr-write-XXXXXX");
    // mkstemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0)
        return Fail(error, "cannot create a temporary file in", dir);
    std::string temporary = name.data();
    // fchmod sets 0644 because mkstemp creates the file readable by its owner only.
    int ok = WriteAll(fd, text.data(), text.size()) && fchmod(fd, 0644) == 0 && fsync(fd) == 0;
    if (!ok)
        Fail(error, "cannot write", temporary);
    if (close(fd) != 0 && ok)
        ok = Fail(error, "cannot write", temporary);
    if (ok && rename(temporary.c_str(), path.c_str()) != 0)
        ok = Fail(error, "cannot replace", path);
    // On failure the temporary file is deleted; on success the directory is synced so the rename
    // itself reaches the disk.
    if (!ok)
        unlink(temporary.c_str());
    else
        SyncDirectory(dir);
    return ok;
}

void SyncDirectory(const std::string& path)
{
    // Best effort: an open or fsync failure is ignored.
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}
