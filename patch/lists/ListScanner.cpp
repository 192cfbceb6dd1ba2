#include "patch/lists/ListScanner.h"

namespace {

// The C locale's classes, spelled out so that a locale set elsewhere in the process
// cannot change how a list reads, and so that bytes above 0x7F are never letters.
bool IsLetter(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

bool IsSpace(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsNumberChar(int c)
{
    return IsDigit(c) || c == '-' || c == '.';
}

bool IsIdentifierChar(int c)
{
    return IsLetter(c) || IsDigit(c) || c == '.' || c == '_';
}

} // namespace

// Appends one character when there is room; a long token keeps its first 99.
void ListScanner::Append(char* buffer, int& length, int c)
{
    if (length < kTokenTextSize - 1) {
        buffer[length++] = static_cast<char>(c);
        buffer[length] = '\0';
    } else {
        tokenCut = 1;
    }
}

ListScanner::ListScanner() : tokenCut(0), stream(nullptr), fromBytes(false), position(0)
{
    tokenText[0] = '\0';
    numberText[0] = '\0';
}

ListScanner::~ListScanner()
{
    Close();
}

void ListScanner::Reset()
{
    Close();
    tokenText[0] = '\0';
    numberText[0] = '\0';
    tokenCut = 0;
}

int ListScanner::Open(const char* path)
{
    Reset();
    stream = fopen(path, "r");
    return stream ? 1 : 0;
}

int ListScanner::OpenBytes(const char* data, size_t size)
{
    Reset();
    bytes.assign(data, size);
    position = 0;
    fromBytes = true;
    return 1;
}

void ListScanner::Close()
{
    if (stream) {
        fclose(stream);
        stream = nullptr;
    }
    fromBytes = false;
    bytes.clear();
    position = 0;
}

int ListScanner::Get()
{
    if (!fromBytes)
        return getc(stream);
    if (position >= bytes.size())
        return EOF;
    return static_cast<unsigned char>(bytes[position++]);
}

void ListScanner::Unget(int c)
{
    if (!fromBytes)
        ungetc(c, stream);
    else if (position > 0)
        --position;
}

int ListScanner::ScanToken()
{
    tokenText[0] = '\0';
    numberText[0] = '\0';
    tokenCut = 0;
    if (!stream && !fromBytes)
        return kTokenEnd;

    int c = Get();
    if (c == EOF)
        return kTokenEnd;
    for (;;) {
        if (c == '/') {
            int next = Get();
            if (next == '/') {
                do
                    c = Get();
                while (c != EOF && c != '\n');
                if (c == EOF)
                    return kTokenEnd;
                c = Get();
                if (c == EOF)
                    return kTokenEnd;
            } else {
                // The lone slash is dropped; what follows it (even the end of the
                // file, which then scans as an "other" token) takes its place.
                c = next;
            }
            continue;
        }
        if (IsSpace(c)) {
            c = Get();
            if (c == EOF)
                return kTokenEnd;
            continue;
        }
        break;
    }

    if (c == '"')
        return ReadUntil('"', kTokenName);
    if (c == '#')
        return ReadUntil('#', kTokenTag);
    if (c == ',' || c == ';' || c == '{' || c == '}')
        return c;
    if (IsNumberChar(c))
        return ReadNumber(c);
    if (IsLetter(c))
        return ReadIdentifier(c);
    return kTokenOther;
}

// Quoted names and tags: everything up to the closing character, which is consumed.
int ListScanner::ReadUntil(int terminator, int code)
{
    int length = 0;
    for (int c = Get(); c != EOF && c != terminator; c = Get())
        Append(tokenText, length, c);
    return code;
}

// The character that ends a number is consumed with it: "3\"Data\"" scans as the
// number 3, then the identifier Data.
int ListScanner::ReadNumber(int first)
{
    int length = 0;
    Append(numberText, length, first);
    for (int c = Get(); IsNumberChar(c); c = Get())
        Append(numberText, length, c);
    return kTokenNumber;
}

int ListScanner::ReadIdentifier(int first)
{
    int length = 0;
    Append(tokenText, length, first);
    for (;;) {
        int c = Get();
        if (!IsIdentifierChar(c)) {
            if (c != EOF)
                Unget(c);
            return kTokenName;
        }
        Append(tokenText, length, c);
    }
}
