/*
 * Turns the builder's '/'-separated paths into the launcher's form and checks names through the
 * launcher's own list-reading functions. ListDirectoryAsWritten and ListFileAsWritten run a text
 * through that reading and accept it only when the result equals the input.
 * CheckListReadsAsWritten applies both to every directory switch and file entry of a written list,
 * carrying the current directory from the last switch.
 */
#include "tools/patch_builder/LauncherLimits.h"

#include "patch/lists/ListReader.h"
#include "patch/lists/PathCheck.h"

// "data/maps/a.dat" becomes "data\\maps\\a.dat"; a backslash already in the text is left as is.
std::string ToLauncherPath(const std::string& path)
{
    std::string out = path;
    for (char& c : out) {
        if (c == '/')
            c = '\\';
    }
    return out;
}

std::string AsciiLower(const std::string& text)
{
    std::string out = text;
    // Only 'A' to 'Z' change, and every other byte is kept.
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

int IsValidSuffix(const std::string& suffix)
{
    // ".bz2" passes; "bz2" has the wrong length and ".b.z" contains a second dot.
    if (suffix.size() != kSuffixChars || suffix[0] != '.')
        return 0;
    for (size_t i = 1; i < suffix.size(); ++i) {
        if (suffix[i] == '.' || suffix[i] == '/' || suffix[i] == '\\' || suffix[i] == ' ')
            return 0;
    }
    // The suffix is checked as the tail of a name, "x.bz2", since it is never a name on its own.
    return IsSafeRelativePath(("x" + suffix).c_str());
}

int ListDirectoryAsWritten(const std::string& text, std::string& read)
{
    char out[kListPathBytes];
    read.clear();
    if (!ListDirectory(text.c_str(), out, sizeof out))
        return 0;
    read = out;
    // Accepted only when the launcher's reading equals the input, not merely when it is accepted.
    return read == text ? 1 : 0;
}

int ListFileAsWritten(const std::string& directory, const std::string& name, bool compressed,
                      std::string& read)
{
    char out[kListPathBytes];
    char joined[kListPathBytes];
    read.clear();
    // All three calls must succeed. The reading comes from BuildListPath and is compared with the
    // plain join of the same directory and name.
    if (!BuildListPath(directory.c_str(), name.c_str(), out, sizeof out) ||
        !CheckListEntry(directory.c_str(), name.c_str(), compressed ? 1 : 0) ||
        !JoinListPath(directory.c_str(), name.c_str(), joined, sizeof joined))
        return 0;
    read = out;
    return read == joined ? 1 : 0;
}

int CheckListReadsAsWritten(const std::string& listPath, std::string& error)
{
    ListReader reader;
    if (!reader.Open(listPath.c_str())) {
        error = "cannot read " + listPath;
        return 0;
    }
    // Compression is a tag on the whole list, so it applies to every file entry.
    bool compressed = ListHasTag(listPath.c_str(), kTagCompressed) == 1;
    std::string directory;
    std::string read;
    for (int kind = reader.Next(); kind != kListEnd; kind = reader.Next()) {
        if (kind != kListDirectory && kind != kListFile)
            continue;
        std::string text = reader.Text();
        const char* what = kind == kListDirectory ? "directory switch" : "file entry";
        // A token the reader had to cut is refused outright, before any path check.
        int accepted = !reader.Cut() &&
                       (kind == kListDirectory ? ListDirectoryAsWritten(text, read)
                                               : ListFileAsWritten(directory, text, compressed, read));
        if (!accepted) {
            error = listPath + ": " + what + " \"" + text + "\" " +
                    (read.empty() ? std::string("is refused by the launcher's path check")
                                  : "is read by the launcher as \"" + read + "\"") +
                    "; write the name as the launcher reads it";
            return 0;
        }
        // The directory switches only after being accepted, and the file entries that follow are
        // checked against it.
        if (kind == kListDirectory)
            directory = text;
    }
    return 1;
}
