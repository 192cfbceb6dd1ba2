// The engine's source of bytes, called through its interface as the walk and the
// repair run call it: the session, the directory, the listing, small files within
// their cap, one file read block by block, and nothing once the session is closed.
#include "tests/win/patch_ftp_engine.h"

#include <string>

#include "patch/win/source/PatchSource.h"

namespace {

using SourceTest = FtpEngineTest;

TEST_F(SourceTest, DirectoriesListingAndSmallFilesWithinTheirCap)
{
    server->Put("1.00.01/list.inf", "0123456789");
    server->Put("1.00.01/a.txt", "a");
    OpenInto("/");
    PatchSource& source = engine->Source();
    ASSERT_TRUE(source.IsOpen());

    char root[260];
    ASSERT_EQ(source.CurrentDirectory(root, sizeof root), 1);
    EXPECT_EQ(source.EnterDirectory("missing"), 0);
    ASSERT_EQ(source.EnterDirectory("1.00.01"), 1);
    source.ListFiles();
    EXPECT_EQ(session->remoteFileCount, 2);
    EXPECT_EQ(source.QuerySize("list.inf"), 10);

    std::string bytes;
    EXPECT_EQ(source.FetchSmallFile("list.inf", 10, bytes), 1);
    EXPECT_EQ(bytes, "0123456789");
    EXPECT_EQ(source.FetchSmallFile("list.inf", 9, bytes), 0);
    EXPECT_EQ(source.FetchSmallFile("missing.txt", 10, bytes), 0);
    EXPECT_EQ(session->remoteFile, nullptr);
    // A fetch over its cap leaves the session open.
    ASSERT_EQ(source.EnterDirectory(root), 1);
    source.ListFiles();
    EXPECT_EQ(session->remoteFileCount, 0);
}

TEST_F(SourceTest, AFileIsReadBlockByBlockAndNothingAnswersOnceClosed)
{
    std::string content(5000, 'x');
    server->Put("1.00.01/big.bin", content);
    OpenInto("1.00.01");
    PatchSource& source = engine->Source();

    ASSERT_EQ(source.OpenFile("big.bin"), 1);
    std::string read;
    char block[2048];
    DWORD got = 0;
    while (source.ReadBlock(block, sizeof block, got) && got > 0)
        read.append(block, got);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(read, content);
    source.CloseFile();
    EXPECT_EQ(session->remoteFile, nullptr);

    engine->CloseFtp();
    source.Close();  // a second close closes nothing twice
    EXPECT_FALSE(source.IsOpen());
    EXPECT_EQ(session->internetHandle, nullptr);
    std::string bytes;
    EXPECT_EQ(source.EnterDirectory("1.00.01"), 0);
    EXPECT_EQ(source.FetchSmallFile("big.bin", 10000, bytes), 0);
    EXPECT_EQ(source.QuerySize("big.bin"), -1);
    EXPECT_EQ(source.OpenFile("big.bin"), 0);
    source.ListFiles();
    EXPECT_EQ(session->remoteFileCount, 0);
}

} // namespace
