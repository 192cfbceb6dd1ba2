// The free space of the game drive against a signed version: a version that does not
// fit is not fetched at all, and a disk that fills up during a version is named as
// the cause; the version is not stored and the next run resumes it.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/MessageIds.h"
#include "tests/win/SignedServing.h"
#include "tests/win/patch_ftp_engine.h"

namespace {

const char kList[] = "\"a.txt\"\n\"b.txt\"\n";

class SpaceTest : public FtpEngineTest {
protected:
    void SetUp() override
    {
        FtpEngineTest::SetUp();
        g_publisherKeys = TestPublisherKeys();
        files = {{"a.txt", std::string(5000, 'a'), std::string(5000, 'a')},
                 {"b.txt", std::string(7000, 'b'), std::string(7000, 'b')}};
        std::string catalogue = "\"1.00.01\"\n";
        server->Put("version.cvd", catalogue);
        server->Put("version.cvd.sig2", CatalogueSignatureText(catalogue, TestKeySeed()));
        server->Put("1.00.01/list.inf", kList);
        std::string manifest = ManifestText("1.00.01", kList, files);
        server->Put("1.00.01/manifest.txt", manifest);
        server->Put("1.00.01/manifest.txt.sig", SignatureText(kSignedManifest, manifest, TestKeySeed()));
        for (const ServedFile& file : files)
            server->Put("1.00.01/" + file.path, file.served);
        // The first answer is the check before the transfers; later ones come after.
        engine->SetFreeSpaceQuery([this] { return queries++ == 0 ? freeAtStart : freeLater; });
    }

    int Transfers(const std::string& file) const
    {
        std::vector<std::string> fetched = Fetched();
        return static_cast<int>(std::count(fetched.begin(), fetched.end(), file));
    }

    std::vector<ServedFile> files;
    uint64_t freeAtStart = 0;
    uint64_t freeLater = 0;
    int queries = 0;
};

TEST_F(SpaceTest, AVersionTheDriveCannotHoldIsNotFetched)
{
    // Each file in Temp and once more installed: 24,000 bytes.
    freeAtStart = freeLater = 2 * (5000 + 7000) - 1;
    Begin();
    EXPECT_EQ(LastStatus(), Text(kMsgDiskFull));
    EXPECT_EQ(Transfers("1.00.01/a.txt") + Transfers("1.00.01/b.txt"), 0);
    EXPECT_EQ(Config("Version"), "<none>");

    freeAtStart = freeLater = 2 * (5000 + 7000);
    queries = 0;
    Begin();
    EXPECT_EQ(LastStatus(), Text(123));
    EXPECT_EQ(Config("Version"), "1.00.01");
}

TEST_F(SpaceTest, ADiskFullMidWayIsNamedAndTheNextRunResumes)
{
    // Enough at the start; then b.txt is cut short while the disk has filled up.
    freeAtStart = 1 << 20;
    freeLater = 100;
    server->Put("1.00.01/b.txt", std::string(3000, 'b'));
    Begin();
    EXPECT_EQ(LastStatus(), Text(kMsgDiskFull));
    EXPECT_EQ(Config("Version"), "<none>");
    EXPECT_FALSE(dir.Exists("a.txt"));
    EXPECT_TRUE(dir.Exists("patch.log"));

    server->Put("1.00.01/b.txt", files[1].served);
    freeAtStart = freeLater = 1 << 20;
    queries = 0;
    Begin();
    EXPECT_EQ(LastStatus(), Text(123));
    EXPECT_EQ(Config("Version"), "1.00.01");
    EXPECT_EQ(dir.Read("b.txt"), files[1].installed);
    EXPECT_EQ(Transfers("1.00.01/a.txt"), 1);   // resumed: a.txt waited in Temp
}

} // namespace
