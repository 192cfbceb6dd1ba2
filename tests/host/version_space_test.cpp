// The space a version needs before its transfers: files still to fetch land in Temp
// (a compressed one as served and expanded at once), and every file is copied once
// more by the install.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "patch/plan/VersionSpace.h"

namespace {

Manifest TwoFiles(const char* first, const char* second)
{
    Manifest manifest;
    ManifestEntry a;
    a.path = first;
    a.servedSize = 100;
    a.installedSize = 1000;
    ManifestEntry b;
    b.path = second;
    b.servedSize = 20;
    b.installedSize = 300;
    manifest.entries = {a, b};
    return manifest;
}

} // namespace

TEST(VersionSpace, CountsWhatIsStillToFetchAndEveryInstalledCopy)
{
    auto none = [](const std::string&) { return false; };
    Manifest plain = TwoFiles("a.bmd", "data\\b.txt");
    EXPECT_EQ(VersionSpaceNeeded(plain, false, none), 2u * (1000 + 300));

    // Compressed: the names the log holds have no suffix, and a fetched file needs only
    // its installed copy.
    Manifest packed = TwoFiles("a.bmd.bz2", "data\\b.txt.bz2");
    std::set<std::string> logged = {"data\\b.txt"};
    auto inLog = [&](const std::string& name) { return logged.count(name) > 0; };
    EXPECT_EQ(VersionSpaceNeeded(packed, true, none), 100u + 1000 + 1000 + 20 + 300 + 300);
    EXPECT_EQ(VersionSpaceNeeded(packed, true, inLog), 100u + 1000 + 1000 + 300);

    // Sizes from a hostile manifest never wrap to a small need.
    packed.entries[0].installedSize = UINT64_MAX - 5;
    EXPECT_EQ(VersionSpaceNeeded(packed, true, none), UINT64_MAX);
}
