// Repair runs against the real FTP test server with signed versions: damaged, missing,
// truncated files and a removed directory restored byte for byte, nothing else touched,
// the launcher repaired through the self-update path, an intact directory left alone,
// a file the server lacks named while the rest is repaired, and unsigned manifests
// refused.
#include "tests/win/SignedServing.h"
#include "tests/win/patch_ftp_engine.h"

#include <sodium/crypto_sign_ed25519.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/MessageIds.h"
#include "patch/trust/HexText.h"
#include "patch/trust/LauncherKeys.h"
#include "patch/trust/Manifest.h"
#include "patch/trust/Sha256.h"
#include "patch/trust/Signature.h"

namespace {

const char kTestSeed[] = "91249a003a2e6a7e1c9ff460fd45ad7818b3903c9ec937d34ea8b52b6e748a01";

// One file of a published version: its directory as the list names it, its installed name without
// any .bz2 suffix, and its installed bytes.
struct Shipped {
    std::string directory;   // "" or "data\\sub"
    std::string name;        // as installed
    std::string bytes;
};

// Gives the same bytes for the same size and seed, so a test can rebuild the expected content and
// compare it whole; for example, with seed 1 byte 0 is 1 >> 3 = 0 and byte 1 is 7920 >> 3 = 990,
// which is stored as 222.
std::string Pattern(size_t size, int seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7919 + seed) >> 3);
    return bytes;
}

class RepairTest : public FtpEngineTest {
protected:
    // Derives the Ed25519 key pair from kTestSeed and makes its public key the only publisher key,
    // keeping the secret half for Sign. Catalogue signs with the same seed, so this one key checks
    // both the catalogue and every manifest.
    void SetUp() override
    {
        FtpEngineTest::SetUp();
        uint8_t seed[32], publicKey[32];
        ASSERT_EQ(BytesFromHex(kTestSeed, 64, seed, 32, false), 1);
        crypto_sign_ed25519_seed_keypair(publicKey, m_secret, seed);
        g_publisherKeys.count = 1;
        memcpy(g_publisherKeys.keys[0], publicKey, sizeof publicKey);
        // Puts the engine into repair mode; the first test expects the engine to set it back to 0,
        // so a second repair in the same test must set it again.
        options.repair = 1;
    }

    // SignedMessage binds the kind into the signed bytes, so a signature made for one kind of file
    // is only valid for that kind; the detached signature is then written as signature-file text.
    std::string Sign(SignedKind kind, const std::string& bytes)
    {
        std::vector<uint8_t> message = SignedMessage(kind, bytes.data(), bytes.size());
        uint8_t signature[kSignatureBytes];
        crypto_sign_ed25519_detached(signature, nullptr, message.data(), message.size(), m_secret);
        return SignatureFileText(signature);
    }

    // Publishes a signed version: its files, list, manifest and signature.
    void Publish(const std::string& version, bool compressed, const std::vector<Shipped>& files)
    {
        // The list opens with "#COMPRESSED#" when the version serves bzip2 forms, and a directory
        // line like 1 "data" appears only when the directory changes, so callers must pass files
        // grouped by directory.
        std::string list = compressed ? "#COMPRESSED#\n" : "";
        Manifest manifest;
        manifest.version = version;
        std::string current;
        for (const Shipped& file : files) {
            if (file.directory != current) {
                list += "1 \"" + file.directory + "\"\n";
                current = file.directory;
            }
            // A compressed file is listed as name.bz2 and served as its bzip2 form; on the server
            // it sits under its bare name in the flat version directory, while the manifest path
            // keeps the directory, joined with a backslash.
            std::string listed = file.name + (compressed ? ".bz2" : "");
            std::string served = compressed ? Bzip2(file.bytes) : file.bytes;
            list += "\"" + listed + "\"\n";
            server->Put(version + "/" + listed, served);
            ManifestEntry entry;
            entry.path = current.empty() ? listed : current + "\\" + listed;
            // The manifest records the served and the installed form separately, so the engine can
            // check the download before expanding it and the result after.
            entry.servedSize = served.size();
            entry.servedHash = HashBytesSha256(served.data(), served.size());
            entry.installedSize = file.bytes.size();
            entry.installedHash = HashBytesSha256(file.bytes.data(), file.bytes.size());
            manifest.entries.push_back(entry);
        }
        // The list's size and hash are taken only after the loop, when every directory and file
        // line is in it.
        manifest.listSize = list.size();
        manifest.listHash = HashBytesSha256(list.data(), list.size());
        std::string text = FormatManifest(manifest);
        server->Put(version + "/list.inf", list);
        server->Put(version + "/manifest.txt", text);
        server->Put(version + "/manifest.txt.sig", Sign(kSignedManifest, text));
    }

    void Catalogue(const std::string& text)
    {
        server->Put("version.cvd", text);
        server->Put("version.cvd.sig2", CatalogueSignatureText(text, kTestSeed));
    }

    // Sets the installed version to 1.minor.patch; Installed(0, 2) matches the catalogue's
    // "1.00.02" and is shown as "1.0.2" in messages.
    void Installed(int minor, int patch)
    {
        session->installedVersion = {1, static_cast<unsigned char>(minor), static_cast<unsigned char>(patch)};
    }

    // Files fetched besides the catalogue, lists, manifests and signatures.
    std::vector<std::string> FetchedContent() const
    {
        std::vector<std::string> content;
        for (const std::string& file : Fetched()) {
            // The prefix test covers both version.cvd and its .sig2 file, and the "/manifest.txt"
            // substring also matches the .sig file.
            bool meta = file.rfind("version.cvd", 0) == 0 || file.find("/list.inf") != std::string::npos ||
                        file.find("/manifest.txt") != std::string::npos;
            if (!meta)
                content.push_back(file);
        }
        return content;
    }

    FILETIME WriteTime(const char* relative) const
    {
        // Zero-filled so a missing file yields a zero time instead of stack garbage; the call's
        // result is not checked.
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        GetFileAttributesExA(dir.File(relative).c_str(), GetFileExInfoStandard, &data);
        return data.ftLastWriteTime;
    }

    static bool SameTime(const FILETIME& a, const FILETIME& b)
    {
        return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
    }

    // Two signed versions installed in the game directory: a.txt changes in the
    // second, which is compressed; player.cfg belongs to no version.
    void PublishAndInstallGame()
    {
        // a.txt is in both versions, so the two versions hold six distinct installed files, which
        // is where the checked count of 6 in the summaries comes from.
        Publish("1.00.01", false,
                {{"", "a.txt", "a, first"}, {"", "d.txt", "d"}, {"", "keep.txt", "kept"},
                 {"data", "b.bmd", Pattern(300000, 1)}, {"data\\sub", "c.wav", Pattern(5000, 2)}});
        Publish("1.00.02", true, {{"", "a.txt", "a, second"}, {"data", "e.bmd", Pattern(70000, 3)}});
        Catalogue("\"1.00.01\" \"1.00.02\"\n");
        Installed(0, 2);
        for (const char* sub : {"data", "data\\sub"})
            CreateDirectoryA(sub, nullptr);
        // The directory is written as version 1.0.2 left it: a.txt with the second version's
        // content and e.bmd from the second version.
        dir.Write("a.txt", "a, second");
        dir.Write("d.txt", "d");
        dir.Write("keep.txt", "kept");
        dir.Write("data\\b.bmd", Pattern(300000, 1));
        dir.Write("data\\sub\\c.wav", Pattern(5000, 2));
        dir.Write("data\\e.bmd", Pattern(70000, 3));
        dir.Write("player.cfg", "mine");
    }

    void ExpectGameIntact() const
    {
        EXPECT_EQ(dir.Read("a.txt"), "a, second");
        EXPECT_EQ(dir.Read("d.txt"), "d");
        EXPECT_EQ(dir.Read("keep.txt"), "kept");
        EXPECT_EQ(dir.Read("data\\b.bmd"), Pattern(300000, 1));
        EXPECT_EQ(dir.Read("data\\sub\\c.wav"), Pattern(5000, 2));
        EXPECT_EQ(dir.Read("data\\e.bmd"), Pattern(70000, 3));
        EXPECT_EQ(dir.Read("player.cfg"), "mine");
    }

    // Formats the done message with its counts; for example Summary(6, 4) means six files checked
    // and four restored.
    std::string Summary(int checked, int repaired) const
    {
        char text[256];
        snprintf(text, sizeof text, g_msg.Get(kMsgRepairDone), checked, repaired);
        return text;
    }

    bool ShowedText(const std::string& text) const
    {
        for (const FakeReporter::Status& status : reporter.statuses) {
            if (status.text == text)
                return true;
        }
        return false;
    }

    uint8_t m_secret[64];
};

} // namespace

TEST_F(RepairTest, RestoresDeletedFlippedTruncatedAndRemovedFilesAndTouchesNothingElse)
{
    PublishAndInstallGame();
    // Leaves a gap between writing the game and checking, so that a rewrite of an untouched file
    // would show as a changed write time.
    Sleep(50);
    FILETIME keepTime = WriteTime("keep.txt"), eTime = WriteTime("data\\e.bmd"),
             playerTime = WriteTime("player.cfg");
    DeleteFileA("d.txt");
    std::string flipped = Pattern(300000, 1);
    // Flips one bit at the same size, so only a hash comparison, not the size, finds this damage.
    flipped[123456] ^= 0x20;
    dir.Write("data\\b.bmd", flipped);
    dir.Write("a.txt", "a, sec");   // truncated: restored to the later version's content
    DeleteFileA("data\\sub\\c.wav");
    ASSERT_TRUE(RemoveDirectoryA("data\\sub"));

    EXPECT_EQ(Begin(), 1);

    ExpectGameIntact();
    std::vector<std::string> fetched = FetchedContent();
    std::sort(fetched.begin(), fetched.end());
    // Version directories are flat: each file under its bare name.
    std::vector<std::string> expected = {"1.00.01/b.bmd", "1.00.01/c.wav", "1.00.01/d.txt",
                                         "1.00.02/a.txt.bz2"};
    EXPECT_EQ(fetched, expected);
    EXPECT_TRUE(SameTime(keepTime, WriteTime("keep.txt")));
    EXPECT_TRUE(SameTime(eTime, WriteTime("data\\e.bmd")));
    EXPECT_TRUE(SameTime(playerTime, WriteTime("player.cfg")));
    // Nothing of the work stays in Temp or the game directory.
    EXPECT_FALSE(dir.Exists("Temp\\a.txt.bz2"));
    EXPECT_FALSE(dir.Exists("Temp\\a.txt"));
    EXPECT_FALSE(dir.Exists("Temp\\data\\b.bmd"));
    EXPECT_FALSE(dir.Exists("Temp\\repair.tmp"));
    EXPECT_FALSE(dir.Exists("list.inf"));
    EXPECT_FALSE(dir.Exists("zr._xe"));
    EXPECT_FALSE(dir.Exists("patch.log"));

    // Six files checked and four repaired: d.txt, b.bmd, a.txt and c.wav, with the removed
    // data\sub directory made again.
    EXPECT_EQ(LastStatus(), Summary(6, 4));
    EXPECT_FALSE(LastStatusIsError());
    EXPECT_TRUE(ShowedStatus(kMsgRepairChecking));
    EXPECT_TRUE(ShowedStatus(kMsgRepairFetching));
    EXPECT_EQ(reporter.enterReadyCalls, 1);
    EXPECT_EQ(reporter.CounterText(kFileCounter), Text(kMsgFilesCounter) + "4/4");
    EXPECT_EQ(options.repair, 0);
    EXPECT_EQ(session->stopped, 1);
    EXPECT_EQ(session->ftpHandle, nullptr);
    EXPECT_EQ(session->installedVersion.patch, 2);
}

TEST_F(RepairTest, AnIntactDirectoryFetchesNothingButTheSignedTexts)
{
    PublishAndInstallGame();
    // A newer version is not the repair's business: the next connection patches it.
    Publish("1.00.03", false, {{"", "new.txt", "new"}});
    Catalogue("\"1.00.01\" \"1.00.02\" \"1.00.03\"\n");

    EXPECT_EQ(Begin(), 1);

    EXPECT_TRUE(FetchedContent().empty());
    EXPECT_FALSE(WasFetched("1.00.03/list.inf"));
    EXPECT_FALSE(dir.Exists("new.txt"));
    ExpectGameIntact();
    EXPECT_EQ(LastStatus(), Summary(6, 0));
    // The catalogue and the manifest signatures are still fetched and checked even when no file
    // needs a transfer.
    EXPECT_TRUE(WasFetched("version.cvd.sig2"));
    EXPECT_TRUE(WasFetched("1.00.01/manifest.txt.sig"));
}

// A replayed older catalogue, genuinely signed, lists versions before the installed
// one but not the installed one: the repair would put their older content back.
TEST_F(RepairTest, ACatalogueWithoutTheInstalledVersionRepairsNothing)
{
    PublishAndInstallGame();
    Catalogue("\"1.00.01\"\n");
    dir.Write("a.txt", "damaged");

    Begin();

    char text[256];
    // The installed 1.0.2 is missing from this catalogue, so the repair stops before fetching and
    // names that version.
    snprintf(text, sizeof text, g_msg.Get(kMsgRepairVersionNotListed), "1.0.2");
    EXPECT_EQ(LastStatus(), text);
    EXPECT_TRUE(FetchedContent().empty());
    EXPECT_EQ(dir.Read("a.txt"), "damaged");
}

TEST_F(RepairTest, AFileTheServerLacksIsNamedAndTheRestRepaired)
{
    PublishAndInstallGame();
    server->Remove("1.00.01/d.txt");
    DeleteFileA("d.txt");
    dir.Write("keep.txt", "broken");

    EXPECT_EQ(Begin(), 1);

    EXPECT_EQ(dir.Read("keep.txt"), "kept");
    EXPECT_FALSE(dir.Exists("d.txt"));
    EXPECT_TRUE(LastStatusIsError());
    char text[256];
    // The arguments are six checked, one repaired (keep.txt), one failed, and the failed file's
    // name.
    snprintf(text, sizeof text, g_msg.Get(kMsgRepairFailedSummary), 6, 1, 1, "d.txt");
    EXPECT_EQ(LastStatus(), text);
    snprintf(text, sizeof text, g_msg.Get(kMsgRepairFileFailed), "d.txt");
    EXPECT_TRUE(ShowedText(text));
    EXPECT_EQ(reporter.enterReadyCalls, 1);
}

TEST_F(RepairTest, ServedBytesThatDifferFromTheManifestAreNotInstalled)
{
    PublishAndInstallGame();
    // "KEPT" has the size of the signed "kept", so the listing agrees and only the manifest's hash
    // shows the bytes are wrong.
    server->Put("1.00.01/keep.txt", "KEPT");   // same size, other bytes: a forged mirror
    dir.Write("keep.txt", "bad");
    dir.Write("d.txt", "damaged");

    EXPECT_EQ(Begin(), 1);

    EXPECT_EQ(dir.Read("keep.txt"), "bad");   // left as it was, never the forged bytes
    // The other damaged file is still repaired; only the forged one is refused.
    EXPECT_EQ(dir.Read("d.txt"), "d");
    EXPECT_FALSE(dir.Exists("Temp\\keep.txt"));
    EXPECT_TRUE(LastStatusIsError());
}

TEST_F(RepairTest, AManifestWithoutAValidSignatureStopsTheRepairBeforeAnyFile)
{
    PublishAndInstallGame();
    server->Put("1.00.02/manifest.txt.sig", std::string(128, '0'));
    dir.Write("d.txt", "damaged");

    EXPECT_EQ(Begin(), 1);

    EXPECT_TRUE(FetchedContent().empty());
    EXPECT_EQ(dir.Read("d.txt"), "damaged");
    char text[256];
    snprintf(text, sizeof text, g_msg.Get(kMsgRepairNoManifest), "1.00.02");
    EXPECT_EQ(LastStatus(), text);
    EXPECT_TRUE(LastStatusIsError());
    // No enter-ready call and a closed FTP handle show the repair stopped on the bad manifest
    // signature.
    EXPECT_EQ(reporter.enterReadyCalls, 0);
    EXPECT_EQ(session->ftpHandle, nullptr);
}

TEST_F(RepairTest, ADamagedLauncherIsRestoredThroughTheSelfUpdatePath)
{
    // game.exe is a recorder program that writes its command line to gamerecorder.txt, which lets
    // the test see what the restart launches.
    ASSERT_TRUE(CopyFileA((ExecutableDir() + "\\gamerecorder.exe").c_str(), "game.exe", FALSE));
    snprintf(options.passArgs, sizeof options.passArgs, "%s", "/verify");
    Publish("1.00.01", true, {{"", "zr.exe", "the launcher"}, {"", "a.txt", "a"}});
    Catalogue("\"1.00.01\"");
    Installed(0, 1);
    // Differs from the signed launcher only in its last letter, at the same size.
    dir.Write("zr.exe", "the launcheR");
    dir.Write("a.txt", "a");

    EXPECT_EQ(Begin(), 1);

    EXPECT_EQ(dir.Read("zr._xe"), "the launcher");
    EXPECT_EQ(dir.Read("zr.exe"), "the launcheR");   // the running file is never written
    EXPECT_TRUE(engine->Restarting());
    EXPECT_EQ(reporter.enterReadyCalls, 0);
    EXPECT_EQ(LastStatus(), Summary(2, 1));
    MSG quit;
    EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    // Waits up to 10 s for the restarted program to write a whole line.
    for (int waited = 0; waited < 10000 && dir.Read("gamerecorder.txt").find('\n') == std::string::npos; waited += 50)
        Sleep(50);
    // The restart runs game.exe with "connect" and the passed arguments.
    EXPECT_EQ(dir.Read("gamerecorder.txt"), "game.exe connect /verify\n");
}

TEST_F(RepairTest, AStopDuringATransferLeavesEveryFileOldOrRepaired)
{
    PublishAndInstallGame();
    dir.Write("a.txt", "a");
    DeleteFileA("d.txt");
    std::string flipped = Pattern(300000, 1);
    flipped[7] ^= 1;
    dir.Write("data\\b.bmd", flipped);
    // The third file to fetch is b.bmd: the stop comes in the middle of its transfer.
    const std::string third = Text(kMsgFilesCounter) + "3/3";
    int pumpsInThird = 0;
    reporter.onPump = [&](int) {
        // Counts pumps only while the counter reads 3/3 and the fetching status shows, so the stop
        // lands inside b.bmd's transfer and not before it.
        if (reporter.CounterText(kFileCounter) == third && LastStatus() == Text(kMsgRepairFetching) &&
            ++pumpsInThird == 20)
            session->stopped = 1;
    };

    EXPECT_EQ(Begin(), 1);

    // Exactly 20 proves the stop was raised during the third transfer and the walk then ended.
    EXPECT_EQ(pumpsInThird, 20);
    EXPECT_EQ(dir.Read("a.txt"), "a, second");
    EXPECT_EQ(dir.Read("d.txt"), "d");
    EXPECT_EQ(dir.Read("data\\b.bmd"), flipped);   // as it was: never half-written
    EXPECT_FALSE(dir.Exists("Temp\\b.bmd"));
    EXPECT_FALSE(dir.Exists("Temp\\data\\b.bmd"));
    EXPECT_EQ(reporter.enterReadyCalls, 0);
    EXPECT_EQ(session->ftpHandle, nullptr);
    EXPECT_EQ(session->stopped, 1);
    // The next repair finishes the work.
    reporter.onPump = nullptr;
    // Set again because the engine clears repair mode; the second run repairs only b.bmd, since
    // a.txt and d.txt were finished before the stop.
    options.repair = 1;
    EXPECT_EQ(Begin(), 1);
    EXPECT_EQ(dir.Read("data\\b.bmd"), Pattern(300000, 1));
    EXPECT_EQ(LastStatus(), Summary(6, 1));
}
