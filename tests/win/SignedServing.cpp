/*
 * Builds signed fixtures for the Windows tests: the test publisher's seed and public key from
 * fixture files, signature texts over SignedMessage or CatalogueSignedMessage bytes, and manifest
 * texts. Each signing call derives the key pair from a hex seed, so any seed, including
 * OtherKeySeed, can sign without a key file. ManifestText takes each entry's sizes and SHA-256
 * hashes from the served and installed bytes given, which lets a test serve exactly the files it
 * describes.
 */
#include "tests/win/SignedServing.h"

#include <fstream>

#include <sodium/crypto_sign_ed25519.h>

#include "patch/trust/HexText.h"
#include "patch/trust/Manifest.h"
#include "patch/trust/Sha256.h"
#include "tests/win/patch_ftp_support.h"

std::string TestKeySeed()
{
    // "zr-secret-key 1", then the seed.
    std::ifstream file(SourceFile("tests/fixtures/keys/test_publisher.key"));
    // The first line is a header and is discarded; the seed is the second line.
    std::string header, seed;
    std::getline(file, header);
    std::getline(file, seed);
    return seed;
}

std::string OtherKeySeed()
{
    // 64 hex digits fill the 32-byte seed, giving a fixed signer that needs no key file.
    return std::string(64, '7');
}

PublisherKeys TestPublisherKeys()
{
    std::ifstream file(SourceFile("tests/fixtures/keys/test_publisher.key.pub"));
    std::string text;
    std::getline(file, text);
    PublisherKeys keys;
    // The result is not checked; a failed parse leaves count at 0, and then no signature verifies.
    ParsePublisherKeys(text.c_str(), keys);
    return keys;
}

namespace {

std::string SignMessage(const std::vector<uint8_t>& message, const std::string& seedHex)
{
    uint8_t seed[crypto_sign_ed25519_SEEDBYTES];
    uint8_t publicKey[crypto_sign_ed25519_PUBLICKEYBYTES];
    uint8_t secretKey[crypto_sign_ed25519_SECRETKEYBYTES];
    uint8_t signature[kSignatureBytes];
    // Gives an empty signature text when the seed is not valid hex of the seed's length.
    if (!BytesFromHex(seedHex.data(), seedHex.size(), seed, sizeof seed, false))
        return std::string();
    crypto_sign_ed25519_seed_keypair(publicKey, secretKey, seed);
    crypto_sign_ed25519_detached(signature, nullptr, message.data(), message.size(), secretKey);
    return SignatureFileText(signature);
}

} // namespace

std::string SignatureText(SignedKind kind, const std::string& bytes, const std::string& seedHex)
{
    return SignMessage(SignedMessage(kind, bytes.data(), bytes.size()), seedHex);
}

std::string CatalogueSignatureText(const std::string& bytes, const std::string& seedHex, UpdateChannel channel,
                                   const std::string& name)
{
    // Passes the channel and name into the message that is signed, together with the bytes.
    return SignMessage(CatalogueSignedMessage(channel, name, bytes.data(), bytes.size()), seedHex);
}

std::string ManifestText(const std::string& version, const std::string& list,
                         const std::vector<ServedFile>& files)
{
    Manifest manifest;
    manifest.version = version;
    manifest.listSize = list.size();
    // The list's size and hash cover the whole list text given.
    manifest.listHash = HashBytesSha256(list.data(), list.size());
    for (const ServedFile& file : files) {
        ManifestEntry entry;
        entry.path = file.path;
        // Served and installed bytes are measured and hashed separately, so a compressed file can
        // be served in one form and installed in another.
        entry.servedSize = file.served.size();
        entry.servedHash = HashBytesSha256(file.served.data(), file.served.size());
        entry.installedSize = file.installed.size();
        entry.installedHash = HashBytesSha256(file.installed.data(), file.installed.size());
        manifest.entries.push_back(entry);
    }
    return FormatManifest(manifest);
}
