#pragma once
// What the launcher can take from a version directory, as the patch builder and the
// verifier must respect it.
#include <cstdint>
#include <string>

#include "patch/lists/ListCheck.h"
#include "patch/lists/ListFile.h"

enum {
    kMaxListTokenChars = 99,        // names and directories in "list.inf" (scanner buffer)
    kMaxVersionDirChars = 8,        // version directory name in the catalogue
    kMaxVersionDirEntries = 999,    // files the launcher can look up, "list.inf" included
    kMaxLocalPathChars = 259,       // "Temp\" + relative path, in the launcher's buffers
    kMaxCatalogueVersions = 999,
    kMaxCatalogueNameChars = 19,    // the connect server's reply field
    kSuffixChars = kCompressedSuffixLength,
};

const uint64_t kMaxShippedFileSize = 0x7FFFFFFFull;   // sizes are signed 32-bit
const char kTempDirPrefix[] = "Temp\\";

// '/'-separated relative path to the launcher's '\'-separated form.
std::string ToLauncherPath(const std::string& path);
// ASCII lower case, as the launcher's file lookup compares names.
std::string AsciiLower(const std::string& text);
// 1 when `suffix` is four characters, a '.' and three others that keep the launcher's
// "strip the last extension" rule and the path check happy (".bz2").
int IsValidSuffix(const std::string& suffix);

// The builder's acceptance of the texts of a list, through the launcher's own reading
// of them (ListDirectory, BuildListPath and CheckListEntry of patch/lists/ListCheck.h, on
// NormaliseListPath): a text is accepted only when the launcher accepts it and reads
// it exactly as written, so that the path the builder signs is the path the launcher
// looks up. `read` is the launcher's reading ("" when it refuses the text).
// ListFileAsWritten takes the directory as written in the list, itself accepted.
int ListDirectoryAsWritten(const std::string& text, std::string& read);
int ListFileAsWritten(const std::string& directory, const std::string& name, bool compressed,
                      std::string& read);
// Walks a whole "list.inf" with the launcher's reader and these two checks; 1, or 0
// with `error` naming the first entry that is refused and how the launcher reads it.
int CheckListReadsAsWritten(const std::string& listPath, std::string& error);
