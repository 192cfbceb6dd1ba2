/*
 * Expands bzip2 files through libbz2. Expand reads the source in kInputBlock pieces and feeds each
 * piece to the decoder until it is used up, writing every output block to the target. Expansion
 * holds the two files and the decoder, so every exit goes through Release: Fail keeps the partial
 * target and FailAndDeleteTarget removes it. The caller's hooks hear of progress after every
 * decoder call and every consumed block, and m_unpackTotal and m_unpackDone keep the last figures
 * reported.
 */
#include "patch/expand/Bz2Expander.h"

#include <bzlib.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace {

bool IsPathSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Length of the drive and directory part: up to and including the last separator,
// or the drive ("C:") alone when there is none.
size_t DirectoryPartLength(const char* path)
{
    // Example: "Temp\\data\\a.bmd.bz_" gives 10, "C:a.bz2" gives 2 and "a.bz2" gives 0, and the
    // file name starts at that offset.
    size_t length = 0;
    if (path[0] != '\0' && path[1] == ':')
        length = 2;
    for (size_t i = 0; path[i]; ++i) {
        if (IsPathSeparator(path[i]))
            length = i + 1;
    }
    return length;
}

// Low 32 bits of the size of an open file, read without moving its position.
uint32_t FileSizeLow32(FILE* file)
{
    long size = 0;
    // A failed seek or tell leaves 0, since ftell gives -1 on failure, and ExpandPercent then
    // reports 0 percent.
    if (fseek(file, 0, SEEK_END) == 0)
        size = ftell(file);
    // This seeks back to the start, so it must run before the first read; Expand calls it right
    // after opening the source.
    fseek(file, 0, SEEK_SET);
    return size > 0 ? static_cast<uint32_t>(size) : 0u;
}

// The open files and the decoder of one expansion, released on every exit.
struct Expansion {
    FILE* source = nullptr;
    FILE* target = nullptr;
    const char* targetName = nullptr;
    bz_stream stream;
    bool decoding = false;

    Expansion() { memset(&stream, 0, sizeof stream); }

    // Closes both files and ends the decoder; returns 1 when closing the target
    // and ending the decoder both succeeded.
    int Release()
    {
        int ok = 1;
        if (source)
            fclose(source);
        source = nullptr;
        // Only the target's close is checked, because closing writes out buffered output, and a
        // failure there leaves the target incomplete.
        if (target && fclose(target) != 0)
            ok = 0;
        target = nullptr;
        if (decoding && BZ2_bzDecompressEnd(&stream) != BZ_OK)
            ok = 0;
        decoding = false;
        return ok;
    }

    int Fail()
    {
        Release();
        return 0;
    }

    int FailAndDeleteTarget()
    {
        Release();
        // targetName must be set before any failure that reaches here; Expand sets it before
        // opening either file.
        remove(targetName);
        return 0;
    }
};

} // namespace

uint64_t UnsignedExpansionCap(uint64_t servedSize)
{
    // The ceiling test comes before the multiplication, so the multiplication cannot overflow, and
    // above 8388607 served bytes the cap is the ceiling. Example: 1 MiB served gives 256 MiB; 100
    // KiB gives 25 MiB, which is raised to the 64 MiB floor.
    uint64_t cap = servedSize > kExpansionCeiling / kExpansionRatio ? kExpansionCeiling : servedSize * kExpansionRatio;
    return cap < kExpansionFloor ? kExpansionFloor : cap;
}

int ExpandPercent(uint32_t done, uint32_t total)
{
    if (total == 0)
        return 0;
    // The value is widened before multiplying, since 100 * done overflows 32 bits once done passes
    // about 42.9 million. Example: done 3000000000 of total 4000000000 gives 75.
    uint64_t percent = 100u * static_cast<uint64_t>(done) / total;
    return percent > 100 ? 100 : static_cast<int>(percent);
}

int BuildExpandTargetName(const char* source, const char* directory, char* out,
                          size_t outSize)
{
    if (!out || outSize == 0)
        return 0;
    out[0] = '\0';
    if (!source || !directory)
        return 0;
    const size_t maxName = Bz2Expander::kMaxTargetName;
    size_t limit = outSize < maxName ? outSize : maxName;
    // The last dot is searched for only in the file name, so a dot in a directory never shortens
    // the name, and a name with no dot is kept whole.
    const char* name = source + DirectoryPartLength(source);
    const char* lastDot = strrchr(name, '.');
    size_t nameLength = lastDot ? static_cast<size_t>(lastDot - name) : strlen(name);
    int dirLength = static_cast<int>(DirectoryPartLength(directory));
    int length = snprintf(out, limit, "%.*s%.*s", dirLength, directory,
                          static_cast<int>(nameLength), name);
    // snprintf returns the full length it wanted to write, so a result at or above limit means the
    // name was cut.
    return length >= 0 && static_cast<size_t>(length) < limit ? 1 : 0;
}

Bz2Expander::Bz2Expander()
    : m_inBlock(new (std::nothrow) char[kInputBlock]),
      m_outBlock(new (std::nothrow) char[kOutputBlock]),
      m_unpackTotal(0),
      m_unpackDone(0)
{
}

int Bz2Expander::DecompressFile(const char* source, const char* directory,
                                Bz2ExpandHooks& hooks, uint64_t maxOutput)
{
    char target[kMaxTargetName];
    if (!BuildExpandTargetName(source, directory, target, sizeof target))
        return 0;
    return Expand(source, target, hooks, maxOutput);
}

int Bz2Expander::Expand(const char* source, const char* target, Bz2ExpandHooks& hooks,
                        uint64_t maxOutput)
{
    // The blocks come from nothrow new, so a failed allocation shows up here as null and every
    // expansion then returns 0.
    if (!m_inBlock || !m_outBlock || !source || !target)
        return 0;
    Expansion x;
    x.targetName = target;
    x.source = fopen(source, "rb");
    if (!x.source)
        return 0;
    x.target = fopen(target, "wb");
    if (!x.target)
        return x.Fail();
    // Only the low 32 bits are kept, matching total_in_lo32, so that done and total stay
    // comparable.
    m_unpackTotal = FileSizeLow32(x.source);
    m_unpackDone = 0;
    // decoding is set only once the decoder has started, so Release ends only a decoder that was
    // started.
    if (BZ2_bzDecompressInit(&x.stream, 0, 0) != BZ_OK)
        return x.Fail();
    x.decoding = true;

    bool sawInput = false;
    bool streamEnded = false;
    uint64_t written = 0;
    for (;;) {
        size_t got = fread(m_inBlock.get(), 1, kInputBlock, x.source);
        if (got == 0) {
            if (ferror(x.source))
                return x.Fail();
            // An empty source expands to an empty file; any other source must have
            // held a whole stream, or the download was cut short.
            if (sawInput && !streamEnded)
                return x.Fail();
            // A failed close of the target, or a failed end of the decoder, may leave the file on
            // disk incomplete, so the target is deleted.
            if (!x.Release())
                return x.FailAndDeleteTarget();
            return 1;
        }
        sawInput = true;
        x.stream.next_in = m_inBlock.get();
        x.stream.avail_in = static_cast<unsigned int>(got);
        // Each round drains one input block. Once the stream has ended, any input left over makes
        // the next decoder call return an error, so trailing bytes fail the file.
        do {
            x.stream.next_out = m_outBlock.get();
            x.stream.avail_out = kOutputBlock;
            int result = BZ2_bzDecompress(&x.stream);
            if (result != BZ_OK && result != BZ_STREAM_END)
                return x.Fail();
            if (result == BZ_STREAM_END)
                streamEnded = true;
            size_t produced = kOutputBlock - x.stream.avail_out;
            // Output beyond the bound is never written: the file fails.
            if (produced > maxOutput - written)
                return x.FailAndDeleteTarget();
            written += produced;
            if (produced > 0 &&
                fwrite(m_outBlock.get(), 1, produced, x.target) != produced)
                return x.FailAndDeleteTarget();
            hooks.AfterDecoderCall();
            if (hooks.StopRequested())
                return x.FailAndDeleteTarget();
        } while (x.stream.avail_in > 0);
        // This is set after the whole block is drained, so a stop part-way through the block
        // leaves the figure from the previous block.
        m_unpackDone = x.stream.total_in_lo32;
        hooks.OnBlockConsumed(m_unpackDone, m_unpackTotal);
    }
}
