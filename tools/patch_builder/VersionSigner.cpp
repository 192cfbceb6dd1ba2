/*
 * Produces the signed files the launcher checks. MakeManifest reads a version's list.inf and
 * hashes it, then hashes every listed file into a Manifest, expanding each file as well when the
 * list is compressed. SignVersionDirectory formats that manifest, parses it back, and writes it
 * with its signature through WriteSigned. SignCatalogueText writes the catalogue's two signature
 * files from the text about to be published. SignRoot, holding the root lock, signs each listed
 * version and then the catalogue as it is on disk. Signatures are libsodium Ed25519 detached
 * signatures.
 */
#include "tools/patch_builder/VersionSigner.h"

#include <vector>

#include <sodium/crypto_sign_ed25519.h>

#include "patch/lists/ListEntries.h"
#include "patch/lists/ListFile.h"
#include "patch/trust/Signature.h"
#include "tools/patch_builder/Bzip2File.h"
#include "tools/patch_builder/CatalogueFile.h"
#include "tools/patch_builder/FileSystem.h"
#include "tools/patch_builder/LauncherLimits.h"
#include "tools/patch_builder/RootLock.h"

namespace {

// For an uncompressed list the served bytes are the installed bytes, so the size and hash are
// copied. Otherwise both come from expanding the file.
int FillEntry(const std::string& path, bool compressed, ManifestEntry& entry, std::string& error)
{
    if (!HashFileSha256(path.c_str(), entry.servedHash, entry.servedSize)) {
        error = "cannot read " + path;
        return 0;
    }
    if (!compressed) {
        entry.installedSize = entry.servedSize;
        entry.installedHash = entry.servedHash;
        return 1;
    }
    std::string problem;
    if (!HashExpandedFile(path, entry.installedHash, entry.installedSize, problem)) {
        error = path + ": " + problem;
        return 0;
    }
    return 1;
}

// Writes `text` to `path` and its signature to `path`.sig.
int WriteSigned(const std::string& path, SignedKind kind, const std::string& text,
                const SecretKey& key, std::string& error)
{
    // The signature is made over the message SignedMessage builds from `kind` and the text, not
    // over the text alone.
    std::vector<uint8_t> message = SignedMessage(kind, text.data(), text.size());
    uint8_t signature[kSignatureBytes];
    crypto_sign_ed25519_detached(signature, nullptr, message.data(), message.size(), key.bytes);
    // The text is written before its signature, and the && skips the signature whenever the text
    // could not be written.
    return WriteFileAtomically(path, text, error) &&
           WriteFileAtomically(path + kSignatureSuffix, SignatureFileText(signature), error);
}

} // namespace

int MakeManifest(const std::string& versionDir, const std::string& versionName,
                 Manifest& manifest, std::string& error)
{
    // The manifest is cleared first so entries from an earlier use of `manifest` never mix with
    // this directory's entries.
    manifest = Manifest();
    manifest.version = versionName;
    std::string listPath = JoinPath(versionDir, kListFileName);
    std::vector<std::string> paths, names;
    // Nothing is signed under a name the launcher would read as another path: it
    // would look up a path the manifest does not hold, and refuse the version.
    if (!CheckListReadsAsWritten(listPath, error))
        return 0;
    // paths and names are parallel: paths[i] is the path the launcher looks up, and names[i] is
    // the file stored in the version directory.
    if (!HashFileSha256(listPath.c_str(), manifest.listHash, manifest.listSize) ||
        !CollectListPaths(listPath.c_str(), paths, &names)) {
        error = "cannot read " + listPath;
        return 0;
    }
    bool compressed = ListHasTag(listPath.c_str(), kTagCompressed) == 1;
    for (size_t i = 0; i < paths.size(); ++i) {
        ManifestEntry entry;
        entry.path = paths[i];
        // A duplicate path is refused, because `index` can hold only one position for it.
        if (manifest.Find(entry.path)) {
            error = listPath + " lists \"" + entry.path + "\" twice";
            return 0;
        }
        if (!FillEntry(JoinPath(versionDir, names[i]), compressed, entry, error))
            return 0;
        // Set before push_back, so entries.size() is the new entry's position: the third entry
        // gets index 2.
        manifest.index[entry.path] = manifest.entries.size();
        manifest.entries.push_back(entry);
    }
    return 1;
}

int SignVersionDirectory(const std::string& versionDir, const std::string& versionName,
                         const SecretKey& key, std::string& error)
{
    Manifest manifest;
    if (!MakeManifest(versionDir, versionName, manifest, error))
        return 0;
    std::string text = FormatManifest(manifest);
    // Read back as the launcher reads it, so nothing is signed that it would refuse.
    Manifest check;
    std::string fault;
    if (!ParseManifest(text.data(), text.size(), check, fault)) {
        error = "version \"" + versionName + "\": the manifest would be refused (" + fault + ")";
        return 0;
    }
    return WriteSigned(JoinPath(versionDir, kManifestFileName), kSignedManifest, text, key, error);
}

namespace {

std::string SignatureLine(const std::vector<uint8_t>& message, const SecretKey& key)
{
    uint8_t signature[kSignatureBytes];
    crypto_sign_ed25519_detached(signature, nullptr, message.data(), message.size(), key.bytes);
    return SignatureFileText(signature);
}

// The first line of the bound signature file now at `path`, when it is a signature.
std::string PublishedFirstLine(const std::string& path)
{
    std::string text, error;
    uint8_t unused[kSignatureBytes];
    // Returns empty when the file is missing, shorter than one signature, or its first line does
    // not parse; in those cases no older line is kept.
    if (!ReadWholeFile(path, text, error) || text.size() < kSignatureHexChars ||
        !ParseSignatureFile(text.data(), kSignatureHexChars, unused))
        return "";
    return text.substr(0, kSignatureHexChars) + "\n";
}

} // namespace

int SignCatalogueText(const std::string& cataloguePath, const std::string& text, UpdateChannel channel,
                      const SecretKey& key, std::string& error)
{
    const std::string boundPath = cataloguePath + kCatalogueSignatureSuffix;
    std::string bound = SignatureLine(CatalogueSignedMessage(channel, BaseName(cataloguePath), text.data(), text.size()), key);
    std::string previous = PublishedFirstLine(boundPath);
    // The previous line is kept only when it differs, so re-signing unchanged text does not repeat
    // the same line.
    if (!previous.empty() && previous != bound)
        bound += previous;
    // The bound file is written before the older form, and in BuildVersion both are written before
    // the catalogue itself.
    return WriteFileAtomically(boundPath, bound, error) &&
           WriteFileAtomically(cataloguePath + kSignatureSuffix,
                               SignatureLine(SignedMessage(kSignedCatalogue, text.data(), text.size()), key), error);
}

int SignRoot(const std::string& root, const std::string& catalogueName, UpdateChannel channel,
             const SecretKey& key, bool resign, FILE* out, std::string& error)
{
    // The lock is held until SignRoot returns.
    RootLock lock;
    if (!lock.Take(root, error))
        return 0;
    std::string cataloguePath = JoinPath(root, catalogueName);
    std::vector<CatalogueVersion> versions;
    if (!ReadCatalogue(cataloguePath, versions, error))
        return 0;
    for (const CatalogueVersion& version : versions) {
        std::string dir = JoinPath(root, version.name);
        // A version with no directory stops the whole run. Versions signed before it keep their
        // new manifests, and the catalogue signatures are left untouched.
        if (version.name.find_first_of("/\\") != std::string::npos || !IsDirectory(dir)) {
            error = "version \"" + version.name + "\": no such version directory";
            return 0;
        }
        if (!resign && PathExists(JoinPath(dir, kManifestFileName))) {
            fprintf(out, "version %s: kept its manifest\n", version.name.c_str());
            continue;
        }
        if (!SignVersionDirectory(dir, version.name, key, error))
            return 0;
        fprintf(out, "version %s: signed\n", version.name.c_str());
    }
    // The catalogue is signed as read from disk at this point, while the lock is still held.
    std::string text;
    if (!ReadWholeFile(cataloguePath, text, error) || !SignCatalogueText(cataloguePath, text, channel, key, error))
        return 0;
    fprintf(out, "%s: signed for the %s channel\n", catalogueName.c_str(), ChannelName(channel));
    return 1;
}
