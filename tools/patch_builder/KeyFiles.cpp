/*
 * Creates, loads and parses the publisher's Ed25519 keys with libsodium. GenerateKeyFiles draws a
 * seed from getrandom, derives the key pair and writes the secret file (header line, then the seed
 * in hex) and the .pub file. LoadSecretKey reads the seed back and derives the same 64-byte key,
 * whose public half PublicKeyHex reads. Seeds and key texts are wiped with sodium_memzero after
 * use, and SecretKey wipes its bytes when destroyed.
 */
#include "tools/patch_builder/KeyFiles.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <sodium/crypto_sign_ed25519.h>
#include <sodium/utils.h>

#include "patch/trust/HexText.h"
#include "tools/patch_builder/FileSystem.h"

namespace {

// Compared byte for byte, newline included, when a key is loaded.
const char kSecretHeader[] = "zr-secret-key 1\n";

// Creates `path` with `mode`, failing when it exists, and writes `text` to it.
int CreateNewFile(const std::string& path, const std::string& text, mode_t mode,
                  std::string& error)
{
    // O_EXCL makes creation fail if the file exists; fchmod below then sets the exact mode, which
    // open's mode argument alone would leave reduced by the umask.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        error = "cannot create " + path + ": " + strerror(errno) +
                (errno == EEXIST ? " (an existing key is never replaced)" : "");
        return 0;
    }
    int ok = fchmod(fd, mode) == 0 && write(fd, text.data(), text.size()) ==
                                          static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    // A failing close also counts as a failed write, and the partial file is removed.
    if (close(fd) != 0)
        ok = 0;
    if (!ok) {
        error = "cannot write " + path + ": " + strerror(errno);
        unlink(path.c_str());
    }
    return ok;
}

std::string TrimLineEnd(std::string text)
{
    // Strips trailing line feeds, carriage returns and blanks: "abc \r\n" gives "abc".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace

SecretKey::~SecretKey()
{
    // Wipes the key so it does not remain in freed memory.
    sodium_memzero(bytes, sizeof bytes);
}

std::string PublicKeyHex(const SecretKey& key)
{
    // libsodium's 64-byte secret key holds the 32-byte seed and then the public key, so the public
    // half starts at offset SEEDBYTES.
    return HexFromBytes(key.bytes + crypto_sign_ed25519_SEEDBYTES, crypto_sign_ed25519_PUBLICKEYBYTES);
}

int GenerateKeyFiles(const std::string& secretPath, std::string& publicHex, std::string& error)
{
    std::string publicPath = secretPath + ".pub";
    // Both paths are checked before anything is written, so an existing file of either kind leaves
    // the disk untouched.
    if (PathExists(secretPath) || PathExists(publicPath)) {
        error = "a key already exists at " + secretPath + " or " + publicPath +
                "; an existing key is never replaced";
        return 0;
    }
    uint8_t seed[crypto_sign_ed25519_SEEDBYTES];
    // With flags 0, getrandom waits for the kernel's pool; a short or failed read is treated as
    // failure.
    if (getrandom(seed, sizeof seed, 0) != static_cast<ssize_t>(sizeof seed)) {
        error = std::string("the system's random source failed: ") + strerror(errno);
        return 0;
    }
    SecretKey key;
    uint8_t publicKey[crypto_sign_ed25519_PUBLICKEYBYTES];
    // The key pair is derived from the seed, so only the seed needs to be stored.
    crypto_sign_ed25519_seed_keypair(publicKey, key.bytes, seed);
    std::string secretText = kSecretHeader + HexFromBytes(seed, sizeof seed) + "\n";
    sodium_memzero(seed, sizeof seed);
    publicHex = HexFromBytes(publicKey, sizeof publicKey);
    int ok = CreateNewFile(secretPath, secretText, 0600, error) &&
             CreateNewFile(publicPath, publicHex + "\n", 0644, error);
    // Also wipes the hex copy of the seed held in the file text.
    sodium_memzero(&secretText[0], secretText.size());
    return ok;
}

int LoadSecretKey(const std::string& path, SecretKey& key, std::string& warning,
                  std::string& error)
{
    std::string text;
    if (!ReadWholeFile(path, text, error))
        return 0;
    struct stat info;
    // Group and other permission bits only raise a warning; loading goes on.
    if (stat(path.c_str(), &info) == 0 && (info.st_mode & 077))
        warning = path + " may be read by other users: chmod 600 it";
    const size_t header = sizeof kSecretHeader - 1;
    uint8_t seed[crypto_sign_ed25519_SEEDBYTES];
    // The header must match exactly. The hex length is the rest of the text with line ends
    // trimmed, so a valid file of header, 64 digits and "\n" passes exactly 64 digits.
    int ok = text.compare(0, header, kSecretHeader) == 0 &&
             BytesFromHex(text.data() + header, TrimLineEnd(text.substr(header)).size(), seed,
                          sizeof seed, false);
    // The file text is wiped whether or not parsing succeeded.
    sodium_memzero(&text[0], text.size());
    if (!ok) {
        error = path + " is not a secret key file made by zr-patch-builder keygen";
        return 0;
    }
    uint8_t publicKey[crypto_sign_ed25519_PUBLICKEYBYTES];
    crypto_sign_ed25519_seed_keypair(publicKey, key.bytes, seed);
    sodium_memzero(seed, sizeof seed);
    return 1;
}

int LoadPublicKeys(const std::string& text, PublisherKeys& keys, std::string& error)
{
    // The argument is tried as literal key text first and, only if that yields no key, as the path
    // of a key file.
    if (ParsePublisherKeys(text.c_str(), keys) && keys.count > 0)
        return 1;
    std::string fileText;
    std::string readError;
    if (PathExists(text) && ReadWholeFile(text, fileText, readError) &&
        ParsePublisherKeys(TrimLineEnd(fileText).c_str(), keys) && keys.count > 0)
        return 1;
    error = "\"" + text + "\" is neither one or two public keys of 64 hex digits nor a "
            "public key file";
    return 0;
}
