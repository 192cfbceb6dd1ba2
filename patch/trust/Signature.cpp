/*
 * Builds the exact byte strings that publisher signatures cover and checks detached Ed25519
 * signatures against them. A message is a text prefix followed by the signed file's bytes. For
 * manifests the prefix depends only on the kind; for bound catalogue signatures it names the
 * channel and the catalogue. Signature files are hex text decoded into 64 bytes, and verification
 * tries each compiled-in key in turn.
 */
#include "patch/trust/Signature.h"

#include <cstring>

#include <sodium/crypto_sign_ed25519.h>

#include "patch/trust/HexText.h"

const char kSignatureSuffix[] = ".sig";
const char kCatalogueSignatureSuffix[] = ".sig2";

namespace {

const char* Prefix(SignedKind kind)
{
    // Any kind other than kSignedCatalogue gets the manifest prefix.
    return kind == kSignedCatalogue ? "zr-signed catalogue\n" : "zr-signed manifest\n";
}

} // namespace

namespace {

std::vector<uint8_t> PrefixedMessage(const std::string& prefix, const void* data, size_t size)
{
    std::vector<uint8_t> message(prefix.begin(), prefix.end());
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    message.insert(message.end(), bytes, bytes + size);
    return message;
}

} // namespace

const char* ChannelName(UpdateChannel channel)
{
    return channel == kChannelTest ? "test" : "release";
}

int ParseChannelName(const std::string& text, UpdateChannel& channel)
{
    // Matches by comparing against ChannelName, so parsing and printing share one spelling of each
    // channel.
    for (UpdateChannel known : {kChannelRelease, kChannelTest}) {
        if (text == ChannelName(known)) {
            channel = known;
            return 1;
        }
    }
    return 0;
}

std::vector<uint8_t> SignedMessage(SignedKind kind, const void* data, size_t size)
{
    return PrefixedMessage(Prefix(kind), data, size);
}

std::vector<uint8_t> CatalogueSignedMessage(UpdateChannel channel, const std::string& name,
                                            const void* data, size_t size)
{
    // The name is a bare file name (no line break gets past the reply's checks), so
    // the prefix reads back one way only.
    std::string prefix = std::string("zr-signed catalogue 2\nchannel ") + ChannelName(channel) +
                         "\nname " + name + "\n";
    return PrefixedMessage(prefix, data, size);
}

int ParseSignatureFile(const void* text, size_t size, uint8_t signature[kSignatureBytes])
{
    const char* chars = static_cast<const char*>(text);
    // Only a single line feed right after the 128 digits is dropped, so 129 bytes ending in '\n'
    // become 128. Any other trailing byte stays in the text handed to BytesFromHex.
    if (size == kSignatureHexChars + 1 && chars[kSignatureHexChars] == '\n')
        --size;
    return BytesFromHex(chars, size, signature, kSignatureBytes, false);
}

std::string SignatureFileText(const uint8_t signature[kSignatureBytes])
{
    return HexFromBytes(signature, kSignatureBytes) + "\n";
}

int VerifySignedFile(const PublisherKeys& keys, SignedKind kind, const void* data, size_t size,
                     const void* signatureFile, size_t signatureFileSize)
{
    return VerifySignedMessage(keys, SignedMessage(kind, data, size), signatureFile, signatureFileSize);
}

int VerifySignedMessage(const PublisherKeys& keys, const std::vector<uint8_t>& message,
                        const void* signatureFile, size_t signatureFileSize)
{
    uint8_t signature[kSignatureBytes];
    if (keys.count == 0 || !ParseSignatureFile(signatureFile, signatureFileSize, signature))
        return 0;
    // Keys are tried in order and the first that verifies wins, so a signature under either of two
    // rotated keys passes.
    for (int i = 0; i < keys.count; ++i) {
        if (crypto_sign_ed25519_verify_detached(signature, message.data(), message.size(),
                                                keys.keys[i]) == 0)
            return 1;
    }
    return 0;
}

int VerifyCatalogueSignatureFile(const PublisherKeys& keys, const std::vector<uint8_t>& message,
                                 const void* signatureFile, size_t signatureFileSize)
{
    const char* text = static_cast<const char*>(signatureFile);
    const size_t line = kSignatureHexChars + 1;
    // One line (its line feed optional), or two lines (the last line feed optional).
    if (signatureFileSize <= line)
        return VerifySignedMessage(keys, message, text, signatureFileSize);
    // Two lines are 258 bytes, or 257 without the final line feed, and the first line must end
    // with its line feed at byte 129.
    if ((signatureFileSize != 2 * line && signatureFileSize != 2 * line - 1) || text[line - 1] != '\n')
        return 0;
    // Both lines are parsed before any verification, so a malformed second line refuses the file
    // even when the first line would verify.
    uint8_t unused[kSignatureBytes];
    if (!ParseSignatureFile(text, line, unused) || !ParseSignatureFile(text + line, signatureFileSize - line, unused))
        return 0;
    // The first line is passed with its line feed, which ParseSignatureFile strips; either line
    // verifying is enough.
    return VerifySignedMessage(keys, message, text, line) || VerifySignedMessage(keys, message, text + line,
                                                                                  signatureFileSize - line)
               ? 1
               : 0;
}
