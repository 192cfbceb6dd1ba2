#pragma once
// The newest catalogue version a keyed launcher has verified, one value per channel
// in the settings key ("NewestRelease", "NewestTest"), so that a replayed older
// catalogue, genuinely signed, cannot hold the game back or roll it back.
#include "app/VersionTriple.h"

// The remembered version of the test channel (`test`) or the release channel, or 0
// when none is remembered or the value is not a version (wrong type or size, or
// bits above the packed version's 24).
PackedVersion LoadNewestCatalogue(bool test);
// Remembers `newest` for the channel; 0 when the key cannot be written.
int StoreNewestCatalogue(bool test, PackedVersion newest);
