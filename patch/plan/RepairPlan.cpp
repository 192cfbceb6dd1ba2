/*
 * Builds the repair plan by walking each version's manifest entries in catalogue order and turning
 * each into a RepairItem with its installed path, served name and serving directory. A map from
 * lower-cased installed path to plan position merges entries naming the same file: the first
 * appearance fixes the position and the last one fills the item. An unsafe path, or a compressed
 * entry with no name, empties the plan and fails the whole build.
 */
#include "patch/plan/RepairPlan.h"

#include <map>

#include "patch/lists/ListCheck.h"
#include "patch/lists/PathCheck.h"
#include "patch/log/InstallName.h"

namespace {

std::string AsciiLower(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// Everything after the last slash or backslash, or the whole path when it has neither.
std::string BareName(const std::string& path)
{
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

} // namespace

int BuildRepairPlan(const std::vector<RepairVersion>& versions, std::vector<RepairItem>& plan,
                    std::string& error)
{
    plan.clear();
    std::map<std::string, size_t> byPath;   // lower-case installed path -> plan position
    for (const RepairVersion& version : versions) {
        for (const ManifestEntry& entry : version.manifest.entries) {
            RepairItem item;
            item.listedPath = entry.path;
            item.installedPath = entry.path;
            if (version.compressed) {
                // The bare name must be longer than the suffix, so dropping the suffix leaves at
                // least one character of name.
                if (BareName(entry.path).size() <= kCompressedSuffixLength) {
                    error = "compressed entry without a name: " + entry.path;
                    plan.clear();
                    return 0;
                }
                item.installedPath.resize(entry.path.size() - kCompressedSuffixLength);
            }
            item.servedName = BareName(entry.path);
            item.directory = version.directory;
            item.compressed = version.compressed;
            item.entry = entry;
            // The launcher's own file always ends up as zr.exe in the game directory.
            item.selfUpdate = IsSelfUpdateName(item.installedPath.c_str()) == 1;
            if (item.selfUpdate)
                item.installedPath = "zr.exe";
            // The manifest may come unsigned from the server: no path leaves the game
            // directory.
            if (!IsSafeRelativePath(item.listedPath.c_str()) || !IsSafeRelativePath(item.installedPath.c_str())) {
                error = "unsafe path: " + entry.path;
                plan.clear();
                return 0;
            }
            // Only ASCII A-Z are folded, so names that differ only in the case of other bytes stay
            // separate keys.
            std::string key = AsciiLower(item.installedPath);
            auto found = byPath.find(key);
            if (found == byPath.end()) {
                byPath[key] = plan.size();
                plan.push_back(item);
            } else {
                // Example: versions A then B both list data\a.bmd, in any letter case; the item
                // keeps A's position but takes B's sizes, hashes and directory.
                plan[found->second] = item;
            }
        }
    }
    return 1;
}
