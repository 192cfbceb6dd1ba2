/*
 * Checks a published catalogue and version directory against the publisher's keys and the signed
 * manifest, appending one message per problem. VerifyCatalogueSignature checks the signature bound
 * to the channel and name and, when one exists, the older plain signature. VerifyVersionManifest
 * checks the manifest's signature, parses the manifest and matches it against the version's list
 * file. For every list path the manifest covers, it then checks the served file through
 * CheckServedFile.
 */
#include "tools/patch_builder/ManifestVerifier.h"

#include "patch/lists/ListEntries.h"
#include "patch/lists/ListFile.h"
#include "patch/trust/Manifest.h"
#include "patch/trust/ManifestCheck.h"
#include "patch/trust/Signature.h"
#include "tools/patch_builder/Bzip2File.h"
#include "tools/patch_builder/FileSystem.h"
#include "tools/patch_builder/LauncherLimits.h"

namespace {

// Checks `path`.sig against the bytes in `text`; the problem names the file.
void CheckSignature(const std::string& path, const std::string& text, SignedKind kind,
                    const PublisherKeys& keys, const std::string& label,
                    std::vector<std::string>& problems)
{
    std::string signature, error;
    std::string sigPath = path + kSignatureSuffix;
    std::string shown = BaseName(sigPath);
    uint8_t parsed[kSignatureBytes];
    // The outcomes are tested in order (missing, not in signature form, not verifying), so exactly
    // one message is given for a bad signature file.
    if (!ReadWholeFile(sigPath, signature, error))
        problems.push_back(label + shown + " is missing");
    else if (!ParseSignatureFile(signature.data(), signature.size(), parsed))
        problems.push_back(label + shown + " is not a signature (128 hex digits and a line feed)");
    else if (!VerifySignedFile(keys, kind, text.data(), text.size(), signature.data(),
                               signature.size()))
        problems.push_back(label + shown + " does not verify under the publisher's key(s): " +
                           "the file was changed after signing or signed by another key");
}

void CheckServedFile(const std::string& path, const ManifestEntry& entry, bool compressed,
                     const std::string& label, std::vector<std::string>& problems)
{
    std::string shown = label + "\"" + entry.path + "\"";
    // The served bytes are checked against the entry first; an unreadable or differing file stops
    // further checks for that file.
    int served = CheckFileAgainstEntry(entry, path.c_str(), true);
    if (served == kFileUnreadable) {
        problems.push_back(shown + ": cannot be read");
        return;
    }
    if (served == kFileDiffers) {
        problems.push_back(shown + ": size or SHA-256 differ from the manifest (damaged or replaced)");
        return;
    }
    // Uncompressed served bytes are the installed bytes, so nothing more is needed.
    if (!compressed)
        return;
    Sha256Digest digest;
    uint64_t size = 0;
    std::string problem;
    // A compressed file is expanded and its size and hash compared with the installed values
    // recorded in the manifest.
    if (!HashExpandedFile(path, digest, size, problem))
        problems.push_back(shown + ": " + problem);
    else if (size != entry.installedSize || digest != entry.installedHash)
        problems.push_back(shown + ": the expanded file differs from the manifest");
}

} // namespace

void VerifyCatalogueSignature(const std::string& cataloguePath, UpdateChannel channel,
                              const PublisherKeys& keys, std::vector<std::string>& problems)
{
    std::string text, error;
    // Returns quietly when no keys were given or the catalogue cannot be read.
    if (keys.count == 0 || !ReadWholeFile(cataloguePath, text, error))
        return;
    const std::string name = BaseName(cataloguePath);
    const std::string boundPath = cataloguePath + kCatalogueSignatureSuffix;
    std::string bound;
    if (!ReadWholeFile(boundPath, bound, error))
        problems.push_back(BaseName(boundPath) + " is missing");
    else if (!VerifyCatalogueSignatureFile(keys, CatalogueSignedMessage(channel, name, text.data(), text.size()),
                                           bound.data(), bound.size()))
        problems.push_back(BaseName(boundPath) + " does not verify for the " + ChannelName(channel) +
                           " channel and the name \"" + name + "\" under the publisher's key(s)");
    // The older form, for launchers built before the binding.
    if (PathExists(cataloguePath + kSignatureSuffix))
        CheckSignature(cataloguePath, text, kSignedCatalogue, keys, "", problems);
}

void VerifyVersionManifest(const std::string& versionDir, const std::string& versionName,
                           const std::string& label, const PublisherKeys& keys,
                           std::vector<std::string>& problems)
{
    // A missing manifest is a problem only when keys were given.
    std::string manifestPath = JoinPath(versionDir, kManifestFileName);
    std::string text, error;
    std::string prefix = label + ": ";
    if (!ReadWholeFile(manifestPath, text, error)) {
        if (keys.count > 0)
            problems.push_back(prefix + kManifestFileName + " is missing");
        return;
    }
    // Parsing goes on even after a bad signature, so structural faults are reported as well.
    if (keys.count > 0)
        CheckSignature(manifestPath, text, kSignedManifest, keys, prefix, problems);
    Manifest manifest;
    if (!ParseManifest(text.data(), text.size(), manifest, error)) {
        problems.push_back(prefix + kManifestFileName + " is malformed: " + error);
        return;
    }
    std::string listPath = JoinPath(versionDir, kListFileName);
    std::vector<std::string> paths, names;
    Sha256Digest listHash;
    uint64_t listSize = 0;
    if (!HashFileSha256(listPath.c_str(), listHash, listSize) ||
        !CollectListPaths(listPath.c_str(), paths, &names))
        return;   // the list's own check reports it
    std::string path;
    // First matched against the list's actual size and hash.
    int fit = CheckManifestFits(manifest, versionName, listSize, listHash, paths, path);
    if (fit != kManifestFits)
        problems.push_back(prefix + DescribeManifestFit(fit, path));
    // A changed list: name the entries it gained or lost as well.
    if (fit == kManifestOtherList) {
        // The manifest's own recorded list size and hash replace the actual ones, so the list test
        // matches by construction and what remains concerns the paths.
        fit = CheckManifestFits(manifest, versionName, manifest.listSize, manifest.listHash,
                                paths, path);
        if (fit != kManifestFits)
            problems.push_back(prefix + DescribeManifestFit(fit, path));
    }
    bool compressed = ListHasTag(listPath.c_str(), kTagCompressed) == 1;
    // paths[i] is looked up in the manifest and names[i] gives the file in the flat directory;
    // paths the manifest does not hold are skipped here.
    for (size_t i = 0; i < paths.size(); ++i) {
        if (const ManifestEntry* entry = manifest.Find(paths[i]))
            CheckServedFile(JoinPath(versionDir, names[i]), *entry, compressed, prefix, problems);
    }
}
