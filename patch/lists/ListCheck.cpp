/*
 * Builds and checks the local paths of list entries. JoinListPath joins a directory and a name
 * within a fixed size, and BuildListPath refuses names that name no file before normalising the
 * joined path. CheckListEntry tests the result, and in a compressed list also the path less its
 * suffix, for staying inside the game directory. CheckFileList runs these checks over a whole
 * list, carrying the last directory switch from entry to entry.
 */
#include "patch/lists/ListCheck.h"

#include <cstdio>
#include <cstring>

#include "patch/lists/ListReader.h"
#include "patch/lists/PathCheck.h"
#include "patch/lists/PathNormalise.h"

namespace {

bool IsListSeparator(char c)
{
    return c == '\\' || c == '/';
}

} // namespace

int CompressedSuffixOk(const char* name)
{
    size_t length = strlen(name);
    // Example: "a.bz2" has the suffix ".bz2" with "a" before it and passes; ".bz2" alone is too
    // short, and "data\\.bz2" leaves no file name.
    if (length <= kCompressedSuffixLength)
        return 0;
    const char* suffix = name + length - kCompressedSuffixLength;
    if (suffix[0] != '.')
        return 0;
    for (int i = 1; i < kCompressedSuffixLength; ++i) {
        if (suffix[i] == '.' || suffix[i] == '\\' || suffix[i] == '/')
            return 0;
    }
    // The name less its suffix must still name a file.
    char c = suffix[-1];
    return c != '\\' && c != '/' ? 1 : 0;
}

int JoinListPath(const char* directory, const char* name, char* out, size_t outSize)
{
    int n = directory[0] ? snprintf(out, outSize, "%s\\%s", directory, name)
                         : snprintf(out, outSize, "%s", name);
    if (n < 0 || static_cast<size_t>(n) >= outSize) {
        // A cut result is cleared, so a partial path is never used.
        if (outSize)
            out[0] = '\0';
        return 0;
    }
    return 1;
}

int ListDirectory(const char* text, char* out, size_t outSize)
{
    return NormaliseListPath(text, out, outSize) && IsSafeRelativeDirectory(out) ? 1 : 0;
}

int BuildListPath(const char* directory, const char* name, char* out, size_t outSize)
{
    // A file's name must name a file below its directory: not empty, not the server's
    // root, not a directory.
    size_t length = strlen(name);
    bool fileName = length > 0 && !IsListSeparator(name[0]) && !IsListSeparator(name[length - 1]);
    char joined[kListPathBytes];
    if (!fileName || !JoinListPath(directory, name, joined, sizeof joined)) {
        if (outSize)
            out[0] = '\0';
        return 0;
    }
    return NormaliseListPath(joined, out, outSize);
}

int CheckListEntry(const char* directory, const char* name, int compressed)
{
    char relative[kListPathBytes];
    if (!BuildListPath(directory, name, relative, sizeof relative) || !IsSafeRelativePath(relative))
        return 0;
    if (!compressed)
        return 1;
    if (!CompressedSuffixOk(relative))
        return 0;
    // CompressedSuffixOk proved the path is longer than the suffix, so at least one character
    // remains here.
    relative[strlen(relative) - kCompressedSuffixLength] = '\0';
    return IsSafeRelativePath(relative);
}

int CheckFileList(const char* path, int compressed)
{
    ListReader reader;
    if (!reader.Open(path))
        return 0;
    // Empty stands for the game directory itself until the list switches directory.
    char directory[kTokenTextSize] = "";
    for (;;) {
        switch (reader.Next()) {
        case kListEnd:
            return 1;
        case kListDirectory:
            if (reader.Cut() || !ListDirectory(reader.Text(), directory, sizeof directory))
                return 0;
            break;
        case kListFile:
            if (reader.Cut() || !CheckListEntry(directory, reader.Text(), compressed))
                return 0;
            break;
        default:
            break;
        }
    }
}

std::string InstalledListPath(const std::string& listed, bool compressed)
{
    // Example: a compressed "data\\a.bmd.bz2" gives "data\\a.bmd", while "abcd" is too short to
    // hold a suffix and is kept whole.
    const size_t cut = compressed && listed.size() > size_t{kCompressedSuffixLength} ? size_t{kCompressedSuffixLength} : 0;
    return listed.substr(0, listed.size() - cut);
}
