/*
 * Holds the publisher keys and, once LoadManifest accepts a version's manifest, the parsed
 * manifest with a map from installed names back to list paths. CheckFile and CheckLoggedFile then
 * compare fetched files against that manifest. Every check clears m_problem or sets it through
 * Fail, so Problem() describes the last failure.
 */
#include "patch/trust/UpdateVerifier.h"

#include <cstdio>
#include <vector>

#include "patch/lists/ListCheck.h"
#include "patch/lists/ListEntries.h"
#include "patch/lists/ListFile.h"
#include "patch/trust/ManifestCheck.h"
#include "patch/trust/Signature.h"

int UpdateVerifier::Fail(int result, const std::string& problem) const
{
    // m_problem is mutable so that the const checks can record why they failed.
    m_problem = problem;
    return result;
}

int UpdateVerifier::CheckCatalogue(const std::string& catalogue, UpdateChannel channel,
                                   const std::string& name, const std::string* signature) const
{
    m_problem.clear();
    if (!Keyed())
        return kVerifyOk;
    if (!signature)
        return Fail(kVerifyUnsigned, "the catalogue has no signature");
    if (VerifyCatalogueSignatureFile(m_keys, CatalogueSignedMessage(channel, name, catalogue.data(), catalogue.size()),
                                     signature->data(), signature->size()) != 1)
        return Fail(kVerifyUnsigned, std::string("the catalogue's signature does not verify for the ") +
                                         ChannelName(channel) + " channel and the name \"" + name + "\"");
    return kVerifyOk;
}

int UpdateVerifier::LoadManifest(const std::string& versionName, const char* listPath,
                                 const std::string* manifest, const std::string* signature)
{
    // Forget runs first, so a failure at any step below leaves HasManifest false instead of
    // keeping the previous version's manifest.
    Forget();
    if (!manifest) {
        if (Keyed())
            return Fail(kVerifyUnsigned, "the version has no manifest");
        return kVerifyOk;
    }
    // With a key every doubt is a forgery; without one it can only be damage.
    const int refused = Keyed() ? kVerifyUnsigned : kVerifyDamaged;
    if (Keyed() && !signature)
        return Fail(refused, "the manifest has no signature");
    if (Keyed() && VerifySignedFile(m_keys, kSignedManifest, manifest->data(), manifest->size(),
                                    signature->data(), signature->size()) != 1)
        return Fail(refused, "the manifest's signature does not verify");
    Manifest parsed;
    std::string error;
    // A parse error is reported as damage whether or not a key is set.
    if (!ParseManifest(manifest->data(), manifest->size(), parsed, error))
        return Fail(kVerifyDamaged, "manifest: " + error);
    Sha256Digest listHash;
    uint64_t listSize = 0;
    std::vector<std::string> paths;
    // The list is hashed and its paths collected from the file at listPath, so CheckManifestFits
    // compares the manifest with the list as it sits on disk.
    if (!HashFileSha256(listPath, listHash, listSize) || !CollectListPaths(listPath, paths))
        return Fail(kVerifyDamaged, "the list cannot be read");
    std::string path;
    int fit = CheckManifestFits(parsed, versionName, listSize, listHash, paths, path);
    if (fit != kManifestFits)
        return Fail(refused, DescribeManifestFit(fit, path));
    // The list is pinned: its tags can be believed now.
    const int compressed = ListHasTag(listPath, kTagCompressed);
    // A negative result from ListHasTag means a read error; 1 means the tag is present.
    if (compressed < 0)
        return Fail(kVerifyDamaged, "the list cannot be read");
    m_compressed = compressed == 1;
    m_manifest = std::move(parsed);
    // Each list path is keyed by its installed form, so CheckLoggedFile can map a log line back to
    // the name the manifest uses.
    for (const std::string& listed : paths)
        m_listedName[InstalledListPath(listed, m_compressed)] = listed;
    m_loaded = true;
    return kVerifyOk;
}

void UpdateVerifier::Forget()
{
    m_manifest = Manifest();
    m_listedName.clear();
    m_loaded = false;
    m_compressed = false;
    m_problem.clear();
}

int UpdateVerifier::CheckFile(const std::string& relative, const char* path) const
{
    m_problem.clear();
    if (!m_loaded)
        return kVerifyOk;
    const ManifestEntry* entry = m_manifest.Find(relative);
    // A file absent from the manifest is refused even though the manifest itself verified.
    if (!entry)
        return Fail(kVerifyDamaged, "\"" + relative + "\" is not in the manifest");
    if (CheckFileAgainstEntry(*entry, path, false) != kFileMatches)
        return Fail(kVerifyDamaged, "\"" + relative + "\" does not match the manifest");
    return kVerifyOk;
}

int UpdateVerifier::CheckLoggedFile(const std::string& logged, const char* path) const
{
    m_problem.clear();
    if (m_loaded) {
        // The log holds installed names, so the map turns each one back into its list path before
        // CheckFile looks it up in the manifest.
        auto listed = m_listedName.find(logged);
        if (listed == m_listedName.end())
            return Fail(kVerifyDamaged, "\"" + logged + "\" is logged but not listed");
        return CheckFile(listed->second, path);
    }
    // Without a manifest the file only has to open for reading; its content is not checked.
    if (FILE* file = fopen(path, "rb")) {
        fclose(file);
        return kVerifyOk;
    }
    return Fail(kVerifyDamaged, "\"" + logged + "\" is missing from Temp");
}
