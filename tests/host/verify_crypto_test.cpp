// SHA-256 of bytes and files, the publisher-key setting and detached signatures.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <sodium/crypto_sign_ed25519.h>

#include "patch/trust/HexText.h"
#include "patch/trust/PublisherKeys.h"
#include "patch/trust/Sha256.h"
#include "patch/trust/Signature.h"
#include "tests/host/TempDir.h"

namespace {

// Checked as the digest of the three bytes "abc", both from a single call and from a hasher fed in
// two pieces.
const char kAbcHash[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
// Written in lowercase, so HexFromBytes of the parsed key must give back exactly this text; kKeyB
// is in uppercase, which shows parsing takes either case.
const char kKeyA[] = "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c";
const char kKeyB[] = "D75A980182B10AB7D54BFED3C964073A0EE172F3DAA62325AF021A68F707511A";

// Every byte of the seed is seedByte, so KeyPair(1) yields the same keys on every run and distinct
// seed bytes give distinct keys.
struct KeyPair {
    uint8_t publicKey[crypto_sign_ed25519_PUBLICKEYBYTES];
    uint8_t secretKey[crypto_sign_ed25519_SECRETKEYBYTES];
    explicit KeyPair(uint8_t seedByte)
    {
        uint8_t seed[crypto_sign_ed25519_SEEDBYTES];
        memset(seed, seedByte, sizeof seed);
        crypto_sign_ed25519_seed_keypair(publicKey, secretKey, seed);
    }
    // Signs SignedMessage(kind, text), not the raw text, so the signature is bound to its kind,
    // and returns the signature-file text that VerifySignedFile parses.
    std::string Sign(SignedKind kind, const std::string& text) const
    {
        std::vector<uint8_t> message = SignedMessage(kind, text.data(), text.size());
        uint8_t signature[kSignatureBytes];
        crypto_sign_ed25519_detached(signature, nullptr, message.data(), message.size(), secretKey);
        return SignatureFileText(signature);
    }
    std::string Hex() const { return HexFromBytes(publicKey, sizeof publicKey); }
};

// HexFromBytes output is compared in lowercase, so kKeyB is lowered before it can be compared with
// a derived public key.
std::string KeyBLowerCase()
{
    std::string lower = kKeyB;
    for (char& c : lower)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Returns what VerifySignedFile returns: 1 when a publisher key accepts the signature for this
// kind and these bytes, 0 otherwise.
int Verify(const PublisherKeys& keys, SignedKind kind, const std::string& text,
           const std::string& signature)
{
    return VerifySignedFile(keys, kind, text.data(), text.size(), signature.data(),
                            signature.size());
}

} // namespace

TEST(Sha256, KnownDigestsAndStreamingAgree)
{
    EXPECT_EQ(Sha256Hex(HashBytesSha256("abc", 3)), kAbcHash);
    EXPECT_EQ(Sha256Hex(HashBytesSha256("", 0)),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    Sha256Hasher hasher;
    hasher.Update("a", 1);
    hasher.Update("bc", 2);
    // size() counts the bytes fed so far (1 + 2 = 3), and after Finish it is back to 0, so the
    // hasher starts over.
    EXPECT_EQ(hasher.size(), 3u);
    EXPECT_EQ(Sha256Hex(hasher.Finish()), kAbcHash);
    EXPECT_EQ(hasher.size(), 0u);
}

TEST(Sha256, FileAcrossSeveralBlocksEqualsItsBytes)
{
    std::string dir = MakeTempDir("zr_sha");
    ASSERT_FALSE(dir.empty());
    std::string path = dir + "/big";
    // 3 << 20 is 3145728, plus 12345 gives 3158073 bytes, so the file spans several blocks and
    // ends in a partial one; the i >> 13 term shifts the pattern every 8192 bytes.
    std::vector<uint8_t> bytes((3u << 20) + 12345);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 13));
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    Sha256Digest digest;
    uint64_t size = 0;
    ASSERT_EQ(HashFileSha256(path.c_str(), digest, size), 1);
    EXPECT_EQ(size, bytes.size());
    EXPECT_EQ(digest, HashBytesSha256(bytes.data(), bytes.size()));
    // A file that cannot be opened gives 0, not the digest of nothing.
    EXPECT_EQ(HashFileSha256((dir + "/missing").c_str(), digest, size), 0);
    RemoveTempDir(dir);
}

TEST(Sha256, Ed25519KnownAnswerOfTheBuiltSources)
{
    // The first Ed25519 test vector of RFC 8032 (the empty message): the source list the
    // build compiles signs and verifies as the algorithm is defined.
    uint8_t seed[32], publicKey[32], secretKey[64], signature[64];
    ASSERT_EQ(BytesFromHex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60", 64,
                           seed, 32, false), 1);
    crypto_sign_ed25519_seed_keypair(publicKey, secretKey, seed);
    // The public key derived from this seed is kKeyB in lowercase, tying the uppercase constant
    // used in the key tests to a known key.
    EXPECT_EQ(HexFromBytes(publicKey, 32), KeyBLowerCase());
    // A null message with length 0 signs the empty message.
    crypto_sign_ed25519_detached(signature, nullptr, nullptr, 0, secretKey);
    EXPECT_EQ(HexFromBytes(signature, 64),
              "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc6"
              "1e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
    // libsodium's verify returns 0 for a valid signature, unlike this code's own 1-for-success
    // convention.
    EXPECT_EQ(crypto_sign_ed25519_verify_detached(signature, nullptr, 0, publicKey), 0);
}

TEST(PublisherKeys, EmptyOneAndTwoKeys)
{
    PublisherKeys keys;
    // An empty or blank setting succeeds with no keys (return 1, count 0), whereas malformed text
    // returns 0.
    ASSERT_EQ(ParsePublisherKeys("", keys), 1);
    EXPECT_EQ(keys.count, 0);
    ASSERT_EQ(ParsePublisherKeys("  ", keys), 1);
    EXPECT_EQ(keys.count, 0);
    ASSERT_EQ(ParsePublisherKeys(kKeyA, keys), 1);
    EXPECT_EQ(keys.count, 1);
    EXPECT_EQ(HexFromBytes(keys.keys[0], kPublicKeyBytes), kKeyA);
    for (const char* separator : {";", ",", " ; "}) {
        std::string both = std::string(kKeyA) + separator + kKeyB;
        ASSERT_EQ(ParsePublisherKeys(both.c_str(), keys), 1) << separator;
        EXPECT_EQ(keys.count, 2);
        // The second key's first and last bytes come from kKeyB's digit pairs D7 and 1A, so
        // uppercase digits parse to the same bytes as lowercase ones.
        EXPECT_EQ(keys.keys[1][0], 0xd7);
        EXPECT_EQ(keys.keys[1][31], 0x1a);
    }
}

TEST(PublisherKeys, MalformedSettingsGiveNoKey)
{
    std::string a = kKeyA;
    const std::vector<std::string> bad = {
        a.substr(1),                      // 63 digits
        a + "0",                          // 65 digits
        "g" + a.substr(1),                // not hex
        a + ";",                          // empty second item
        ";" + a,                          // empty first item
        a + ";" + a + ";" + a,            // three keys
        a.substr(0, 32) + " " + a.substr(32),
    };
    for (const std::string& text : bad) {
        PublisherKeys keys;
        // A count preset to 7 shows that a failed parse resets count to 0 instead of leaving stale
        // keys behind.
        keys.count = 7;
        EXPECT_EQ(ParsePublisherKeys(text.c_str(), keys), 0) << text;
        EXPECT_EQ(keys.count, 0) << text;
    }
}

TEST(Signature, VerifiesUnderEitherKeyOnlyForItsKindAndBytes)
{
    // Two keys go into the setting; otherKey stays outside it and stands for an unknown signer.
    KeyPair oldKey(1), newKey(2), otherKey(3);
    PublisherKeys keys;
    ASSERT_EQ(ParsePublisherKeys((oldKey.Hex() + ";" + newKey.Hex()).c_str(), keys), 1);
    const std::string text = "zr-manifest 1\nversion 1.0.1\n";
    EXPECT_EQ(Verify(keys, kSignedManifest, text, oldKey.Sign(kSignedManifest, text)), 1);
    EXPECT_EQ(Verify(keys, kSignedManifest, text, newKey.Sign(kSignedManifest, text)), 1);
    EXPECT_EQ(Verify(keys, kSignedManifest, text, otherKey.Sign(kSignedManifest, text)), 0);
    // A manifest's signature does not make the same bytes a valid catalogue.
    EXPECT_EQ(Verify(keys, kSignedCatalogue, text, oldKey.Sign(kSignedManifest, text)), 0);
    std::string flipped = text;
    // Flips the low bit of one byte, so the text differs from the signed bytes by a single bit.
    flipped[5] ^= 1;
    EXPECT_EQ(Verify(keys, kSignedManifest, flipped, oldKey.Sign(kSignedManifest, text)), 0);
    // A default PublisherKeys holds no key and so accepts no signature at all.
    EXPECT_EQ(Verify(PublisherKeys(), kSignedManifest, text, oldKey.Sign(kSignedManifest, text)), 0);
}

TEST(Signature, SignatureFileGrammar)
{
    KeyPair key(1);
    PublisherKeys keys;
    ASSERT_EQ(ParsePublisherKeys(key.Hex().c_str(), keys), 1);
    const std::string text = "\"1.0.1\"\n";
    std::string good = key.Sign(kSignedCatalogue, text);
    // 128 hex digits for the 64 signature bytes plus one trailing character; the next check shows
    // that trailer is optional.
    ASSERT_EQ(good.size(), 129u);
    EXPECT_EQ(Verify(keys, kSignedCatalogue, text, good), 1);
    EXPECT_EQ(Verify(keys, kSignedCatalogue, text, good.substr(0, 128)), 1);
    std::string upper = good;
    for (char& c : upper)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    // Refused: too short, a doubled or CRLF trailer, a trailing blank, uppercase digits (which
    // publisher keys do accept), 64 raw bytes and a non-hex first character.
    const std::vector<std::string> bad = {
        "", good.substr(0, 127), good.substr(0, 126) + "\n", good + "\n", good.substr(0, 128) + "\r\n",
        good.substr(0, 128) + " ", upper, std::string(64, '\x55'), "x" + good.substr(1),
    };
    for (const std::string& signature : bad)
        EXPECT_EQ(Verify(keys, kSignedCatalogue, text, signature), 0) << signature;
}
