/*
 * Sums, per entry, the installed copy plus, for a file not yet in Temp, its fetched copy and, when
 * compressed, the served one; e.g. unfetched compressed, served 40, installed 100, gives 240.
 */
#include "patch/plan/VersionSpace.h"

#include "patch/lists/ListCheck.h"

namespace {

void Add(uint64_t& total, uint64_t more)
{
    total = more > UINT64_MAX - total ? UINT64_MAX : total + more;
}

} // namespace

uint64_t VersionSpaceNeeded(const Manifest& manifest, bool compressed,
                            const std::function<bool(const std::string&)>& fetched)
{
    uint64_t total = 0;
    for (const ManifestEntry& entry : manifest.entries) {
        if (!fetched(InstalledListPath(entry.path, compressed))) {
            Add(total, entry.installedSize);
            if (compressed)
                Add(total, entry.servedSize);
        }
        Add(total, entry.installedSize);   // the installed copy
    }
    return total;
}
