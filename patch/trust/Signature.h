#pragma once
// Detached Ed25519 signatures of the catalogue and of each version's manifest.
//
// A signature file holds exactly 128 lower-case hex digits (the 64-byte signature),
// optionally followed by one line feed; anything else is refused. What is signed is
// the file's exact bytes behind a short prefix naming the kind of file, so a signed
// manifest can never pass as a signed catalogue or the other way round.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "patch/trust/PublisherKeys.h"

// A signature file larger than kMaxSignatureFileBytes is not read at all.
enum { kSignatureBytes = 64, kSignatureHexChars = 128, kMaxSignatureFileBytes = 4096 };

enum SignedKind {
    kSignedCatalogue,
    kSignedManifest,
};

// Suffix of a signature file: "manifest.txt" is signed by "manifest.txt.sig".
extern const char kSignatureSuffix[];   // ".sig"

// The catalogue's bound signature: "version.cvd" is signed by "version.cvd.sig2" over
// a prefix that also names the channel the operator signed it for and the catalogue's
// own name, so a test catalogue cannot pass as the release catalogue, nor one
// catalogue under another's name. "version.cvd.sig" keeps the older form (the kind's
// prefix alone) for launchers built before the binding; these launchers never read it.
extern const char kCatalogueSignatureSuffix[];   // ".sig2"

enum UpdateChannel {
    kChannelRelease,   // every run mode but /t
    kChannelTest,      // /t
};

// "release" or "test".
const char* ChannelName(UpdateChannel channel);
// 1 with `channel` for "release" or "test", else 0.
int ParseChannelName(const std::string& text, UpdateChannel& channel);

// The bytes a signature covers: the kind's prefix followed by `data`.
std::vector<uint8_t> SignedMessage(SignedKind kind, const void* data, size_t size);

// 1 with `signature` when `text` is a well-formed signature file, else 0.
int ParseSignatureFile(const void* text, size_t size, uint8_t signature[kSignatureBytes]);

std::string SignatureFileText(const uint8_t signature[kSignatureBytes]);

// The bytes a catalogue's bound signature covers.
std::vector<uint8_t> CatalogueSignedMessage(UpdateChannel channel, const std::string& name,
                                            const void* data, size_t size);

// 1 when the signature file is well formed and verifies `message` under one of the
// keys; 0 otherwise, and always 0 without a key.
int VerifySignedMessage(const PublisherKeys& keys, const std::vector<uint8_t>& message,
                        const void* signatureFile, size_t signatureFileSize);

// A catalogue's bound signature file holds one or two lines, each a signature file's
// text: the second, while a new catalogue replaces an old one on a mirror, signs the
// old one, so that the pair served is never a mismatch. 1 when the file is one or two
// well-formed lines and one of them verifies `message`.
int VerifyCatalogueSignatureFile(const PublisherKeys& keys, const std::vector<uint8_t>& message,
                                 const void* signatureFile, size_t signatureFileSize);

// VerifySignedMessage of SignedMessage(kind, data, size).
int VerifySignedFile(const PublisherKeys& keys, SignedKind kind, const void* data, size_t size,
                     const void* signatureFile, size_t signatureFileSize);
