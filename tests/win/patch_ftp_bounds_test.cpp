// A signed walk against a server that serves more than was signed: a listed size
// other than the signed one is refused without a transfer, a served form that
// differs is never expanded, and an expansion stops at the signed installed size.
// The largest expanded file seen in Temp is watched at every message the walk pumps.
#include "tests/win/SignedServing.h"
#include "tests/win/patch_ftp_engine.h"

namespace {

const char kVersion[] = "1.00.01";

class BoundsTest : public FtpEngineTest {
protected:
    void SetUp() override
    {
        FtpEngineTest::SetUp();
        g_publisherKeys = TestPublisherKeys();
        reporter.onPump = [this](int) {
            WIN32_FILE_ATTRIBUTE_DATA data;
            if (GetFileAttributesExA(dir.File("Temp\\a.txt").c_str(), GetFileExInfoStandard, &data) &&
                data.nFileSizeLow > largestExpanded)
                largestExpanded = data.nFileSizeLow;
        };
    }

    // Serves one signed version whose list is `list`, signed for `signedFiles` and
    // serving `served` under each file's bare name.
    void Serve(const std::string& list, const std::vector<ServedFile>& signedFiles,
               const std::vector<ServedFile>& served)
    {
        std::string catalogue = "\"1.00.01\"\n";
        server->Put("version.cvd", catalogue);
        server->Put("version.cvd.sig2", CatalogueSignatureText(catalogue, TestKeySeed()));
        server->Put(std::string(kVersion) + "/list.inf", list);
        for (const ServedFile& file : served)
            server->Put(std::string(kVersion) + "/" + file.path, file.served);
        std::string manifest = ManifestText(kVersion, list, signedFiles);
        server->Put(std::string(kVersion) + "/manifest.txt", manifest);
        server->Put(std::string(kVersion) + "/manifest.txt.sig", SignatureText(kSignedManifest, manifest, TestKeySeed()));
    }

    int Retrieved(const std::string& file) const
    {
        int count = 0;
        for (const FtpTestServer::Transfer& t : server->Transfers())
            count += t.file == file;
        return count;
    }

    void ExpectRefused()
    {
        EXPECT_EQ(LastStatus(), Text(148));
        EXPECT_EQ(Config("Version"), "<none>");
        EXPECT_FALSE(dir.Exists("a.txt"));
        EXPECT_FALSE(dir.Exists("Temp\\a.txt"));
        EXPECT_FALSE(dir.Exists("Temp\\a.txt.bz_"));
    }

    DWORD largestExpanded = 0;
};

// A few dozen bytes that expand to 32 MiB.
std::string Bomb()
{
    return Bzip2(std::string(32u << 20, '\0'));
}

TEST_F(BoundsTest, AListedSizeOtherThanTheSignedOneIsRefusedWithoutATransfer)
{
    const std::string signedText = "a as signed";
    Serve("\"a.txt\"\n", {{"a.txt", signedText, signedText}}, {{"a.txt", signedText + std::string(50000, 'x'), ""}});
    Begin();
    ExpectRefused();
    EXPECT_EQ(Retrieved("1.00.01/a.txt"), 0);
}

TEST_F(BoundsTest, AServedFormThatDiffersIsNeverExpanded)
{
    // The signed form and a bomb padded to the same size: the listing agrees.
    std::string genuine;
    for (unsigned i = 0; genuine.size() < 4000; ++i)
        genuine += std::to_string(i * 2654435761u);
    const std::string packed = Bzip2(genuine);
    std::string bomb = Bomb();
    ASSERT_LT(bomb.size(), packed.size());
    bomb.resize(packed.size(), 'x');
    Serve("#COMPRESSED#\n\"a.txt.bz_\"\n", {{"a.txt.bz_", packed, genuine}}, {{"a.txt.bz_", bomb, ""}});
    Begin();
    ExpectRefused();
    EXPECT_EQ(largestExpanded, 0u);
}

TEST_F(BoundsTest, AnExpansionStopsAtTheSignedInstalledSize)
{
    // Signed as served, but the manifest says it installs as four bytes.
    const std::string bomb = Bomb();
    Serve("#COMPRESSED#\n\"a.txt.bz_\"\n", {{"a.txt.bz_", bomb, "tiny"}}, {{"a.txt.bz_", bomb, ""}});
    Begin();
    ExpectRefused();
    EXPECT_LE(largestExpanded, 4u);
}

} // namespace
