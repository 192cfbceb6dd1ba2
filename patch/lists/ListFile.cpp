/*
 * Counts the file entries of a list, or looks for a tag in it, each in a fresh pass with its own
 * ListReader; both return -1 when the list cannot be opened.
 */
#include "patch/lists/ListFile.h"

#include <cstring>

#include "patch/lists/ListReader.h"

const char kListFileName[] = "list.inf";
const char kTagCompressed[] = "COMPRESSED";
const char kTagTestServer[] = "TEST_SERVER";

int CountListFiles(const char* path)
{
    ListReader reader;
    if (!reader.Open(path))
        return -1;

    int count = 0;
    for (int item = reader.Next(); item != kListEnd; item = reader.Next()) {
        if (item == kListFile)
            ++count;
    }
    return count;
}

int ListHasTag(const char* path, const char* tag)
{
    ListReader reader;
    if (!reader.Open(path))
        return -1;

    for (int item = reader.Next(); item != kListEnd; item = reader.Next()) {
        // A tag written where a directory stands still marks the list.
        bool isTag = item == kListTag || (item == kListDirectory && reader.Token() == kTokenTag);
        // Tags match exactly and case-sensitively, and the first match ends the pass.
        if (isTag && strcmp(reader.Text(), tag) == 0)
            return 1;
    }
    return 0;
}
