// The in-memory log index against the plain rereading reader: long random runs of
// the driver's operations, every decision compared, the files compared byte for
// byte at the end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

#include "patch/log/PatchLog.h"
#include "patch/log/PatchLogIndex.h"
#include "tests/host/TempDir.h"

namespace {

// Reads the file byte by byte. A file that cannot be opened gives an empty string, so after both
// logs are deleted the two sides read the same.
std::string ReadBytes(const std::string& path)
{
    std::string bytes;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        int c;
        while ((c = fgetc(f)) != EOF)
            bytes.push_back(static_cast<char>(c));
        fclose(f);
    }
    return bytes;
}

// Each seed from the instantiation runs in its own temporary directory, which is made in SetUp and
// removed again in TearDown.
class IndexAgainstPlain : public ::testing::TestWithParam<unsigned> {
protected:
    void SetUp() override
    {
        dir = MakeTempDir("zr_logindex");
        // The assertion in SetUp stops the test before any log path is built on an empty directory
        // name.
        ASSERT_FALSE(dir.empty());
    }

    void TearDown() override
    {
        RemoveTempDir(dir);
    }

    std::string dir;
};

// Names the driver might log: plain, with blanks, a leading blank, case variants of
// each other, the longest readable and one too long to log.
std::vector<std::string> NamePool()
{
    // The pool has 17 hand-picked names, including the two at kMaxLogText and one past it, so both
    // writers are compared right at the length limit.
    std::vector<std::string> names = {
        "a.txt",         "A.txt",          "data\\a.bmd",  "data\\A.bmd",
        "DATA\\a.bmd",   "data/a.bmd",     "read me.txt",  "read  me.txt",
        " lead.txt",     "zr.exe",         "ZR.EXE",       "sub\\zr.exe",
        "Data\\Map 1\\terrain.att",        "x",            "\xb0\xa1.bmd",
        std::string(kMaxLogText, 'n'),     std::string(kMaxLogText + 1, 'n'),
    };
    // Forty more distinct names bring the pool to 57, so many draws name a file that has not been
    // logged yet.
    for (int i = 0; i < 40; ++i)
        names.push_back("data\\file" + std::to_string(i) + ".bmd");
    return names;
}

// Besides well-formed texts, the list holds a short one, an empty one and a non-numeric one, so
// version lines that may not parse are compared as well.
const char* const kVersionTexts[] = {"1.2.3", "1.2.4", "0.0.0", "2.0.0", "1.2.259",
                                     "1.2", "", "abc"};

PackedVersion RandomTarget(std::mt19937& rng)
{
    static const PackedVersion kTargets[] = {0, 0x010203, 0x010204, 0x020000, 0x010200,
                                             0x010203 + 1, 0x7F0000};
    // Dividing the array size by the element size gives the count, 7, so the modulo picks any
    // entry of the small fixed set.
    return kTargets[rng() % (sizeof kTargets / sizeof kTargets[0])];
}

TEST_P(IndexAgainstPlain, SameDecisionsAndSameFile)
{
    // Seeding from the parameter makes each run, and any failing step it reports, repeatable.
    std::mt19937 rng(GetParam());
    const std::string indexedPath = dir + "/indexed.log";
    const std::string plainPath = dir + "/plain.log";
    PatchLogIndex index(indexedPath.c_str());
    // The index and this reader share one path, so each decision is checked against the plain log
    // and also against what the index itself wrote.
    PatchLog indexedFile(indexedPath.c_str());   // plain reader of the index's file
    PatchLog plain(plainPath.c_str());
    const std::vector<std::string> names = NamePool();

    // Load returns 1 here even though the log does not exist yet in the fresh directory.
    ASSERT_EQ(index.Load(), 1);
    int decisions = 0;
    for (int step = 0; step < 4000; ++step) {
        // The draw splits 100 ways: 25 F appends, 3 V, 2 X, 30 file lookups, 25 stale checks, 5
        // delete-and-restarts, 3 bare deletes, 3 reloads and 4 existence checks.
        int op = static_cast<int>(rng() % 100);
        const std::string& name = names[rng() % names.size()];
        if (op < 25) {
            ASSERT_EQ(index.AppendLogLine('F', name.c_str()),
                      plain.AppendLogLine('F', name.c_str())) << step;
        } else if (op < 28) {
            const char* text = kVersionTexts[rng() % (sizeof kVersionTexts /
                                                      sizeof kVersionTexts[0])];
            ASSERT_EQ(index.AppendLogLine('V', text), plain.AppendLogLine('V', text));
        } else if (op < 30) {
            ASSERT_EQ(index.AppendLogLine('X', name.c_str()),
                      plain.AppendLogLine('X', name.c_str()));
        } else if (op < 60) {
            // The plain reader's answer is the reference that both other answers must match.
            int answer = plain.LogHasFile(name.c_str());
            ASSERT_EQ(index.LogHasFile(name.c_str()), answer) << step << " " << name;
            ASSERT_EQ(indexedFile.LogHasFile(name.c_str()), answer) << step;
            decisions += 1;
        } else if (op < 85) {
            PackedVersion target = RandomTarget(rng);
            int answer = plain.LogIsStale(target);
            ASSERT_EQ(index.LogIsStale(target), answer) << step << " " << target;
            ASSERT_EQ(indexedFile.LogIsStale(target), answer) << step;
            decisions += 1;
        } else if (op < 90) {
            // The stale case: delete the log and restart it with a version line.
            ASSERT_EQ(index.DeleteLog(), plain.Delete());
            // Only the first four texts, the well-formed ones, start a restarted log.
            const char* text = kVersionTexts[rng() % 4];
            ASSERT_EQ(index.AppendLogLine('V', text), plain.AppendLogLine('V', text));
        } else if (op < 93) {
            ASSERT_EQ(index.DeleteLog(), plain.Delete());
        } else if (op < 96) {
            // A new version's list begins: the index is read again from the file.
            ASSERT_EQ(index.Load(), 1);
        } else {
            ASSERT_EQ(index.Exists(), plain.Exists()) << step;
        }
        // Step 0 is included, so the files are compared after the very first operation and then
        // every 500 steps.
        if (step % 500 == 0) {
            ASSERT_EQ(ReadBytes(indexedPath), ReadBytes(plainPath)) << step;
        }
    }
    // Lookups and stale checks are 55 of each 100 draws, about 2200 of 4000 steps, so more than
    // 2000 shows that the mix really ran.
    EXPECT_GT(decisions, 2000);
    EXPECT_EQ(ReadBytes(indexedPath), ReadBytes(plainPath));
}

// Three seeds give three independent random runs of 4000 steps each.
INSTANTIATE_TEST_SUITE_P(Seeds, IndexAgainstPlain, ::testing::Values(1u, 7u, 2024u));

} // namespace
