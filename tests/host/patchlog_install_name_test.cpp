// Install targets and sources of logged paths, and the launcher's own file.
#include <gtest/gtest.h>

#include <string>

#include "patch/log/InstallName.h"

namespace {

// One row: the logged path, the install target it must map to, and the expected self-update flag.
struct TargetCase {
    const char* path;
    const char* target;
    int selfUpdate;
};

TEST(InstallName, TargetOfLoggedPaths)
{
    // Only a last component that equals zr.exe in any letter case maps to zr._xe with flag 1, at
    // any depth and after either separator. Longer, shorter or inner matches, and zr._xe itself,
    // pass through unchanged with flag 0.
    const TargetCase cases[] = {
        {"zr.exe", "zr._xe", 1},
        {"ZR.EXE", "zr._xe", 1},
        {"Zr.Exe", "zr._xe", 1},
        {"sub\\zr.exe", "zr._xe", 1},
        {"a/b\\ZR.exe", "zr._xe", 1},
        {"zr.exe.bak", "zr.exe.bak", 0},
        {"azr.exe", "azr.exe", 0},
        {"zr.ex", "zr.ex", 0},
        {"zr.exe\\data.bmd", "zr.exe\\data.bmd", 0},
        {"zr._xe", "zr._xe", 0},
        {"data\\a.bmd", "data\\a.bmd", 0},
        {"Data\\My File.bmd", "Data\\My File.bmd", 0},
    };
    for (const TargetCase& c : cases) {
        char out[260];
        int self = -1;
        ASSERT_EQ(BuildInstallTarget(c.path, out, sizeof out, &self), 1) << c.path;
        EXPECT_STREQ(out, c.target) << c.path;
        EXPECT_EQ(self, c.selfUpdate) << c.path;
        // The name test must agree with the flag that the target builder reports.
        EXPECT_EQ(IsSelfUpdateName(c.path), c.selfUpdate) << c.path;
    }
}

TEST(InstallName, SourceIsUnderTemp)
{
    char out[260];
    // The source keeps the logged spelling and only prepends the Temp prefix.
    ASSERT_EQ(BuildInstallSource("data\\a.bmd", out, sizeof out), 1);
    EXPECT_STREQ(out, "Temp\\data\\a.bmd");
    ASSERT_EQ(BuildInstallSource("ZR.EXE", out, sizeof out), 1);
    EXPECT_STREQ(out, "Temp\\ZR.EXE");
}

TEST(InstallName, UnsafeOrOversizedPathsAreRefused)
{
    const char* const unsafe[] = {"..\\zr.exe", "C:\\Windows\\a.dll", "\\a.txt",
                                  "a\\..\\..\\b", "", "con.txt", "a.txt:stream"};
    for (const char* path : unsafe) {
        // The junk text and the flag set to 1 show that a refusal overwrites both outputs.
        char out[260] = "junk";
        int self = 1;
        EXPECT_EQ(BuildInstallTarget(path, out, sizeof out, &self), 0) << path;
        EXPECT_STREQ(out, "") << path;
        EXPECT_EQ(self, 0) << path;
        EXPECT_EQ(BuildInstallSource(path, out, sizeof out), 0) << path;
        EXPECT_STREQ(out, "") << path;
    }
    // A null path with no buffer is refused without writing anything.
    EXPECT_EQ(BuildInstallTarget(nullptr, nullptr, 0, nullptr), 0);

    // "Temp\\" makes a 255-byte path too long for 260 bytes; it is not cut.
    std::string longName(255, 'a');
    char out[260];
    // The target needs 256 bytes. The source, 5 prefix characters plus 255, needs 261 bytes.
    EXPECT_EQ(BuildInstallTarget(longName.c_str(), out, sizeof out, nullptr), 1);
    EXPECT_EQ(BuildInstallSource(longName.c_str(), out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    char small[6];
    // Six bytes cannot hold zr._xe plus its terminator (7 bytes), but they can hold a.txt (6
    // bytes).
    EXPECT_EQ(BuildInstallTarget("zr.exe", small, sizeof small, nullptr), 0);
    EXPECT_EQ(BuildInstallTarget("a.txt", small, sizeof small, nullptr), 1);
}

} // namespace
