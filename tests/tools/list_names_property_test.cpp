// Property: no name the patch builder accepts is read differently by the launcher.
// Generated directory switches and file entries (trailing dots and blanks, doubled and
// trailing separators, device names, forbidden characters, high bytes) go to the
// builder's acceptance (LauncherLimits) and, written into a real "list.inf", to the
// launcher's reader and checks (ListReader, CheckFileList, ListDirectory,
// BuildListPath): every path the builder accepts must be the launcher's path, byte for
// byte. The generator is seeded: a failure names its seed and case.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "patch/lists/ListCheck.h"
#include "patch/lists/ListEntries.h"
#include "tools/patch_builder/LauncherLimits.h"

namespace {

const char* const kPieces[] = {
    "a", "data", "B", "zr.exe", "x.bz2", ".", "..", " ", ". ", "\\", "\\\\", "/", "con",
    "AUX", "nul.txt", "Com1", "lpt\xB9", "conin$", "a.", "b.txt.", "c ", "d. .", ":", "*",
    "?", "<", "|", "\x01", "\xE0\xB0", "\xB2", "sound", "~1", "e.f", "-", "_"};

std::string Generate(std::mt19937& random, int maxPieces)
{
    std::uniform_int_distribution<int> count(0, maxPieces);
    std::uniform_int_distribution<size_t> piece(0, sizeof(kPieces) / sizeof(kPieces[0]) - 1);
    std::string text;
    for (int i = count(random); i > 0; --i)
        text += kPieces[piece(random)];
    return text;
}

std::string ListFilePath()
{
    return ::testing::TempDir() + "list_names_property.inf";
}

// The launcher's reading of a one-switch, one-file list, through its own reader:
// CheckFileList's verdict and the path it walks (normalised as the engine does).
struct LauncherReading {
    int listAccepted = 0;
    std::string path;
};

LauncherReading ReadAsLauncher(const std::string& directory, const std::string& name,
                               bool compressed)
{
    std::string path = ListFilePath();
    FILE* file = fopen(path.c_str(), "wb");
    std::string text = std::string(compressed ? "#COMPRESSED#\n" : "") + "1 \"" + directory +
                       "\"\n\"" + name + "\"\n";
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
    LauncherReading reading;
    reading.listAccepted = CheckFileList(path.c_str(), compressed ? 1 : 0);
    std::vector<std::string> paths, names;
    if (CollectListPaths(path.c_str(), paths, &names) && paths.size() == 1) {
        char localDir[kListPathBytes];
        char local[kListPathBytes];
        if (ListDirectory(directory.c_str(), localDir, sizeof localDir) &&
            BuildListPath(localDir, names[0].c_str(), local, sizeof local))
            reading.path = local;
    }
    return reading;
}

} // namespace

TEST(ListNamesProperty, NoAcceptedNameIsReadDifferentlyByTheLauncher)
{
    const unsigned seed = 20260521;
    std::mt19937 random(seed);
    int accepted = 0;
    int refused = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string directory = Generate(random, 3);
        std::string name = Generate(random, 3);
        bool compressed = (i % 3 == 0);
        if (compressed && random() % 2)
            name += ".bz2";
        std::string read;
        if (!ListDirectoryAsWritten(directory, read) ||
            !ListFileAsWritten(directory, name, compressed, read)) {
            ++refused;
            continue;
        }
        ++accepted;
        std::string written = directory.empty() ? name : directory + "\\" + name;
        LauncherReading launcher = ReadAsLauncher(directory, name, compressed);
        ASSERT_EQ(launcher.listAccepted, 1)
            << "seed " << seed << " case " << i << ": dir \"" << directory << "\" name \""
            << name << "\"";
        ASSERT_EQ(launcher.path, written)
            << "seed " << seed << " case " << i << ": dir \"" << directory << "\" name \""
            << name << "\"";
        EXPECT_EQ(read, written);
    }
    // The generator must reach both sides for the property to say anything.
    EXPECT_GT(accepted, 500);
    EXPECT_GT(refused, 500);
    remove(ListFilePath().c_str());
}

TEST(ListNamesProperty, NamesTheLauncherRewritesAreRefusedWithItsReading)
{
    std::string read;
    EXPECT_EQ(ListDirectoryAsWritten("data\\", read), 0);
    EXPECT_EQ(read, "data");
    EXPECT_EQ(ListDirectoryAsWritten("data\\\\maps", read), 0);
    EXPECT_EQ(read, "data\\maps");
    EXPECT_EQ(ListDirectoryAsWritten("data.", read), 0);
    EXPECT_EQ(ListFileAsWritten("", "b.txt.", false, read), 0);
    EXPECT_EQ(ListFileAsWritten("data", "b.txt ", false, read), 0);
    EXPECT_EQ(ListFileAsWritten("", "con.txt", false, read), 0);
    EXPECT_EQ(ListFileAsWritten("", "a.bz2.", true, read), 0);
    EXPECT_EQ(ListDirectoryAsWritten("data\\sound", read), 1);
    EXPECT_EQ(ListFileAsWritten("data\\sound", "hit.wav.bz2", true, read), 1);
    EXPECT_EQ(read, "data\\sound\\hit.wav.bz2");
    EXPECT_EQ(ListFileAsWritten("", "zr.exe", false, read), 1);
}
