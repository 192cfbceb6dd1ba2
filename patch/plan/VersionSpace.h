#pragma once
// The disk space a version needs on the game drive before its transfers start, from
// its signed manifest: each file still to fetch lands in Temp (a compressed one as
// served and then expanded, both at once while it expands), and the install copies
// every file of the version from Temp into the game directory.
#include <cstdint>
#include <functional>
#include <string>

#include "patch/trust/Manifest.h"

// `fetched` says whether a file, by its installed name (the manifest path without a
// compressed list's suffix), already waits in Temp from an earlier run. The sum
// saturates instead of wrapping.
uint64_t VersionSpaceNeeded(const Manifest& manifest, bool compressed,
                            const std::function<bool(const std::string&)>& fetched);
