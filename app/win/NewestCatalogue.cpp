/*
 * Remembers the newest verified catalogue version per channel as a DWORD under the settings key in
 * HKEY_CURRENT_USER, and ValueName picks the test or release value. LoadNewestCatalogue turns
 * every read failure into 0, meaning nothing is remembered, and so does a value beyond the packed
 * version's 24 bits. StoreNewestCatalogue creates the key when it is missing.
 */
#include <windows.h>

#include "app/win/NewestCatalogue.h"
#include "app/win/OptionSettings.h"

namespace {

const char* ValueName(bool test)
{
    return test ? "NewestTest" : "NewestRelease";
}

} // namespace

PackedVersion LoadNewestCatalogue(bool test)
{
    HKEY key = nullptr;
    // A missing settings key is not an error: nothing has been remembered yet, so the result is 0.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return 0;
    DWORD value = 0, size = sizeof value, type = 0;
    LONG rc = RegQueryValueExA(key, ValueName(test), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value || value > 0xFFFFFFu)
        return 0;
    return static_cast<PackedVersion>(value);
}

int StoreNewestCatalogue(bool test, PackedVersion newest)
{
    HKEY key = nullptr;
    // RegCreateKeyExA opens the key, or creates it on first use, so the first store on a fresh
    // profile also succeeds.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return 0;
    DWORD value = static_cast<DWORD>(newest);
    LONG rc = RegSetValueExA(key, ValueName(test), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? 1 : 0;
}
