/*
 * Fills the session's version table from a catalogue, read either from a file or from bytes,
 * through the one ReadCatalogue loop. Both entry points zero versionCount first, and ReadCatalogue
 * sets it only after every name has passed, so a refused catalogue leaves the table empty.
 */
#include "patch/lists/Catalogue.h"

#include <cstring>

#include "patch/lists/CatalogueReader.h"

namespace {

int ReadCatalogue(CatalogueReader& reader, PatchSession& s)
{
    int count = 0;
    while (reader.Next()) {
        size_t length = strlen(reader.Name());
        if (length > kMaxVersionNameLength)
            return kCatalogueUnreadable;
        // The table takes at most kMaxVersions - 1 versions; one more name refuses the whole
        // catalogue rather than dropping versions.
        if (count == kMaxVersions - 1)
            return kCatalogueTooMany;

        VersionEntry& entry = s.versions[count];
        memset(entry.name, 0, sizeof(entry.name));
        memcpy(entry.name, reader.Name(), length);
        VersionTriple v = reader.Version();
        entry.major = v.major;
        entry.minor = v.minor;
        entry.patch = v.patch;
        entry.packed = PackVersion(v);
        ++count;
    }
    s.versionCount = count;
    return kCatalogueOk;
}

} // namespace

int ParseCatalogueFile(const char* path, PatchSession& s)
{
    s.versionCount = 0;
    CatalogueReader reader;
    if (!reader.Open(path))
        return kCatalogueUnreadable;
    return ReadCatalogue(reader, s);
}

int ParseCatalogueBytes(const std::string& bytes, PatchSession& s)
{
    s.versionCount = 0;
    CatalogueReader reader;
    reader.OpenBytes(bytes.data(), bytes.size());
    return ReadCatalogue(reader, s);
}
