/*
 * Turns ListScanner tokens into list items; a number pulls in one extra token, which becomes the
 * directory.
 */
#include "patch/lists/ListReader.h"

int ListReader::Open(const char* path)
{
    m_token = kTokenEnd;
    m_endedInSwitch = 0;
    return m_scanner.Open(path);
}

int ListReader::Next()
{
    m_token = m_scanner.ScanToken();
    switch (m_token) {
    case kTokenEnd:
        return kListEnd;
    case kTokenName:
        return kListFile;
    case kTokenTag:
        return kListTag;
    case kTokenNumber:
        m_token = m_scanner.ScanToken();
        if (m_token != kTokenEnd)
            return kListDirectory;
        // A number as the last token leaves no directory, so the list ends and the flag records
        // it.
        m_endedInSwitch = 1;
        return kListEnd;
    default:
        return kListOther;
    }
}
