/*
 * Validates a patch build before anything is written, appending one complete message per problem
 * to a shared vector rather than stopping at the first. CheckOptions parses the version strictly
 * and checks the version directory name, the suffix and the catalogue name. CheckChanges walks the
 * tree conflicts, the new directories and the changed files, running each file through
 * CheckDirectory and CheckFile and catching stored names that clash, ignoring case, in the flat
 * version directory. CheckAgainstRoot compares the version with the published catalogue and the
 * FTP root. CheckDirectory shares a set of already checked directory levels with its caller, so
 * within one CheckChanges call each level is checked once.
 */
#include "tools/patch_builder/BuildRules.h"

#include <map>
#include <set>

#include "patch/lists/PathCheck.h"
#include "tools/patch_builder/FileSystem.h"
#include "tools/patch_builder/LauncherLimits.h"
#include "tools/patch_builder/ListWriter.h"

namespace {

// True for a name with neither '/' nor '\\' that the shared path check also accepts; the version
// directory and the catalogue name must each be one such component.
bool IsSingleComponent(const std::string& name)
{
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           IsSafeRelativePath(name.c_str());
}

// Checks each level that DirectoryLevels yields for `directory` and that `checked` has not seen
// yet; the caller passes the same set for every directory, so a level shared by many files is
// checked and reported once.
void CheckDirectory(const std::string& directory, std::set<std::string>& checked,
                    std::vector<std::string>& problems)
{
    for (const std::string& level : DirectoryLevels(directory)) {
        // insert reports false for a level already in the set, and that level is skipped.
        if (!checked.insert(level).second)
            continue;
        std::string launcherPath = ToLauncherPath(level);
        // The backslash test runs on the '/' form, because after ToLauncherPath a backslash inside
        // a name could not be told from a separator.
        if (level.find('\\') != std::string::npos)
            problems.push_back("directory \"" + level + "\": a backslash in a name would split it on the clients");
        else if (std::string read; !ListDirectoryAsWritten(launcherPath, read))
            problems.push_back("directory \"" + level + "\" fails the launcher's path check "
                               "(device name, trailing dot or blank, or a forbidden character)" +
                               (read.empty() ? "" : ": the launcher reads it as \"" + read + "\""));
        // Runs whether or not the name checks above failed, so one level can yield two messages;
        // each '/' became one '\\', so the length is the same in both forms.
        if (launcherPath.size() > kMaxListTokenChars)
            problems.push_back("directory \"" + level + "\" is " +
                               std::to_string(launcherPath.size()) +
                               " characters long; the launcher reads at most 99");
    }
}

// Each test below appends its own message, so one file can produce several problems.
void CheckFile(const ChangedFile& file, const std::string& suffix,
               std::vector<std::string>& problems)
{
    const std::string shown = "file \"" + file.path + "\"";
    // The name as it is stored in the version directory and written in the list: name "a.dat" with
    // suffix ".bz2" gives "a.dat.bz2".
    std::string storedName = file.name + suffix;
    std::string launcherPath = ToLauncherPath(file.path);
    // Only the file's own name is tested for a backslash, since its directory levels go through
    // CheckDirectory. Otherwise the whole launcher path must pass IsSafeRelativePath, and the
    // directory and stored name must read back exactly as written; a non-empty suffix marks the
    // entry as compressed.
    if (file.name.find('\\') != std::string::npos)
        problems.push_back(shown + ": a backslash in a name would split it on the clients");
    else if (std::string read;
             !IsSafeRelativePath(launcherPath.c_str()) ||
             !ListFileAsWritten(ToLauncherPath(file.directory), storedName, !suffix.empty(), read))
        problems.push_back(shown + " fails the launcher's path check "
                           "(device name, trailing dot or blank, or a forbidden character)" +
                           (read.empty() ? "" : ": the launcher reads it as \"" + read + "\""));
    // The list holds the stored name, suffix included, so that is the text measured against the
    // token limit.
    if (storedName.size() > kMaxListTokenChars)
        problems.push_back(shown + ": its name in the list (\"" + storedName + "\") is " +
                           std::to_string(storedName.size()) +
                           " characters long; the launcher reads at most 99");
    // sizeof counts the terminator, so the prefix "Temp\\" adds 5. For example, "data/maps/a.dat"
    // (15) with ".bz2" (4) gives 5 + 15 + 4 = 24 against the limit of 259.
    size_t localPath = sizeof(kTempDirPrefix) - 1 + launcherPath.size() + suffix.size();
    if (localPath > kMaxLocalPathChars)
        problems.push_back(shown + ": the path is too long for the launcher (" +
                           std::to_string(localPath) + " of at most " +
                           std::to_string(kMaxLocalPathChars) + " characters with \"Temp\\\")");
    // The limit is 0x7FFFFFFF, so a file of exactly 2^31 bytes is already refused.
    if (file.size > kMaxShippedFileSize)
        problems.push_back(shown + " is " + std::to_string(file.size) +
                           " bytes; the launcher fetches files below 2 GiB only");
    // This applies only to uncompressed files, since a compressed copy of an empty file is a
    // non-empty bzip2 stream.
    if (file.size == 0 && suffix.empty())
        problems.push_back(shown + " is empty (0 bytes): the launcher cannot fetch a file of "
                           "size 0; ship it compressed (--compress .bz2) or give it content");
}

} // namespace

int ParseStrictVersion(const std::string& text, VersionTriple& version)
{
    int parts[3] = {0, 0, 0};
    int part = 0;
    int digits = 0;
    for (char c : text) {
        if (c == '.') {
            // digits == 0 refuses a leading dot or "..". The ++part > 2 test refuses a third dot
            // before parts[3] would be written past the array.
            if (digits == 0 || ++part > 2)
                return 0;
            digits = 0;
        } else if (c >= '0' && c <= '9') {
            // Three digits at most keeps each part below 1000, so the int cannot overflow and the
            // range check below sees the true value.
            if (++digits > 3)
                return 0;
            parts[part] = parts[part] * 10 + (c - '0');
        } else {
            return 0;
        }
    }
    // Exactly two dots and a non-empty last part are required: "1.2." fails here.
    if (part != 2 || digits == 0)
        return 0;
    // The range is checked only once all three parts are complete, so "300.1.2" is refused here
    // and not during the scan.
    for (int value : parts) {
        if (value > 255)
            return 0;
    }
    version = VersionTriple{static_cast<unsigned char>(parts[0]),
                            static_cast<unsigned char>(parts[1]),
                            static_cast<unsigned char>(parts[2])};
    return 1;
}

// An empty --dir means the version text itself is the directory name, for example "1.2.3".
std::string VersionDirName(const BuildOptions& options)
{
    return options.dirName.empty() ? options.versionText : options.dirName;
}

// Stops after a bad version, because the directory-name comparison below needs the parsed version.
void CheckOptions(const BuildOptions& options, std::vector<std::string>& problems)
{
    VersionTriple version;
    if (!ParseStrictVersion(options.versionText, version)) {
        problems.push_back("--version \"" + options.versionText +
                           "\" is not of the form X.Y.Z with each part from 0 to 255");
        return;
    }
    std::string dir = VersionDirName(options);
    // "10.20.30" is 8 characters and passes; "100.200.255" is 11 and needs --dir.
    if (dir.size() > kMaxVersionDirChars)
        problems.push_back("version directory name \"" + dir + "\" is " +
                           std::to_string(dir.size()) +
                           " characters long; the launcher takes at most 8 (use --dir)");
    // Clients take the version from the directory name, so the name, once read by ParseVersionText
    // and packed, must equal the packed --version. A --dir that reads as another version is
    // refused.
    if (!IsSingleComponent(dir) || dir[0] == '.')
        problems.push_back("version directory name \"" + dir + "\" is not a plain directory name");
    else if (PackVersion(ParseVersionText(dir.c_str())) != PackVersion(version))
        problems.push_back("version directory name \"" + dir + "\" reads as version " +
                           PackedVersionText(PackVersion(ParseVersionText(dir.c_str()))) +
                           " on the clients, not " + PackedVersionText(PackVersion(version)) +
                           ": the catalogue lists the directory name and the launcher takes "
                           "the version from it");
    // An empty suffix means no compression and is not checked.
    if (!options.suffix.empty() && !IsValidSuffix(options.suffix))
        problems.push_back("--compress \"" + options.suffix +
                           "\" must be exactly four characters: a '.' and three others, "
                           "such as .bz2");
    const std::string& catalogue = options.catalogueName;
    // The length test runs only when the name is plain, so a bad name yields a single message.
    if (!IsSingleComponent(catalogue) || catalogue[0] == '.')
        problems.push_back("--catalogue \"" + catalogue + "\" is not a plain file name");
    else if (catalogue.size() > kMaxCatalogueNameChars)
        problems.push_back("--catalogue \"" + catalogue + "\" is longer than 19 characters, "
                           "the most the connect server can send");
}

// All three checks append to `problems`; a file can appear in several messages.
void CheckChanges(const TreeChanges& changes, const std::string& suffix,
                  std::vector<std::string>& problems)
{
    for (const std::string& path : changes.conflicts)
        problems.push_back("\"" + path + "\" is a file in one tree and a directory in the "
                           "other; the launcher can neither remove the old one nor replace it");

    // A single set serves both the new directories and each file's directory, so no level is
    // checked twice.
    std::set<std::string> checkedDirs;
    for (const std::string& directory : changes.newDirectories)
        CheckDirectory(directory, checkedDirs, problems);

    // The version directory is flat, and the launcher looks names up ignoring case.
    std::map<std::string, std::string> byStoredName;
    // The list file is entered first, so a shipped file whose stored name maps to the same key is
    // reported as clashing with the list file.
    byStoredName[kListFileName] = std::string("the list file ") + kListFileName;
    for (const ChangedFile& file : changes.files) {
        CheckDirectory(file.directory, checkedDirs, problems);
        CheckFile(file, suffix, problems);
        // The key is the lower-cased stored name. Because the version directory is flat, "a/x.dat"
        // and "b/X.DAT" clash.
        std::string key = AsciiLower(file.name + suffix);
        // insert keeps the first holder of a key, and the message names that earlier file.
        auto inserted = byStoredName.insert({key, "\"" + file.path + "\""});
        if (!inserted.second)
            problems.push_back("\"" + file.path + "\" and " + inserted.first->second +
                               " have the same name in the flat version directory (letter "
                               "case does not count); ship them in two versions");
    }

    // 998 files plus the list gives 999 entries and passes; 999 files gives 1000 and is refused.
    size_t entries = changes.files.size() + 1;   // the list file is an entry too
    if (entries > kMaxVersionDirEntries)
        problems.push_back("the version would hold " + std::to_string(changes.files.size()) +
                           " files and " + kListFileName +
                           "; the launcher finds at most 999 entries in a version directory "
                           "(998 files): split the change into several versions");
}

// Returns quietly on an unparsable version, which CheckOptions already reports.
void CheckAgainstRoot(const BuildOptions& options, const std::vector<CatalogueVersion>& published,
                      std::vector<std::string>& problems)
{
    VersionTriple version;
    if (!ParseStrictVersion(options.versionText, version))
        return;
    PackedVersion packed = PackVersion(version);
    // The last published entry is the newest, since ReadCatalogue keeps file order. The new
    // version must be strictly greater, so an equal version is refused.
    if (!published.empty() && packed <= published.back().packed)
        problems.push_back("version " + options.versionText + " is not greater than " +
                           published.back().name + ", the last version in " +
                           options.catalogueName);
    // The test uses >= because adding one more version to 999 already listed would make 1000.
    if (published.size() >= kMaxCatalogueVersions)
        problems.push_back(options.catalogueName +
                           " already lists 999 versions, the most the launcher reads");
    // An existing version directory is reported rather than overwritten.
    std::string dir = JoinPath(options.root, VersionDirName(options));
    if (PathExists(dir))
        problems.push_back("the version directory " + dir + " already exists");
}
