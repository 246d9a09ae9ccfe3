#include "formats/lzw_decoder.h"

#include <algorithm>
#include <cstring>

#include "platform/base/file.h"

namespace {

// The parts of an entry.
constexpr uint32_t kLengthMask = 0xFFF;     // length - 1
constexpr uint32_t kHeadShift = 12;
constexpr uint32_t kHeadMask = 0xFFF << kHeadShift;
constexpr uint32_t kFirstShift = 24;

// Set in what Code returns when the source has failed (sourceError says how);
// no code of at most 12 bits has it.
constexpr uint32_t kSourceFailed = 0x8000;

// The code stream, least significant bit first. The bits live in locals of
// the decoding loop, never in memory that the pixel stores could reach; the
// piece, wanted only when they run short, stays in the decoder.
struct Bits {
    LzwDecoder& d;
    uint64_t bits = 0;              // fetched bits not yet used
    uint32_t held = 0;

    // Tops the bits up to at least width: false when the source failed. The
    // next piece is asked for only once this one is used up.
    bool Refill(uint32_t width)
    {
        while (held < width) {
            if (d.left >= 8) {
                // Eight bytes at once. Those beyond take land above held,
                // where the next refill puts the same bytes again.
                bits |= Le64(d.piece) << held;
                uint32_t take = (64 - held) / 8;
                d.piece += take;
                d.left -= take;
                held += 8 * take;
            } else if (d.left > 0) {
                bits |= uint64_t{*d.piece++} << held;
                --d.left;
                held += 8;
            } else {
                uint32_t size = 0;
                d.sourceError = d.source.next(d.source.context, &d.piece, &size);
                if (d.sourceError != kOk) return false;
                d.left = size;
            }
        }
        return true;
    }

    // The next code of width bits, mask its low bits set: at most 12 bits,
    // so never 4096 or more. Or kSourceFailed.
    uint32_t Code(uint32_t width, uint32_t mask)
    {
        if (held < width) {
            if (!Refill(width)) return kSourceFailed;
        }
        uint32_t code = static_cast<uint32_t>(bits) & mask;
        bits >>= width;
        held -= width;
        return code;
    }
};

// The sink's line as the decoder fills it.
struct Line {
    const LzwLineSink& sink;
    uint8_t* const end = sink.line + sink.width;
    uint8_t* at = sink.line;

    // A string, cut where lines end: whether a line was done.
    bool Put(const uint8_t* string, size_t count)
    {
        bool finished = false;
        while (count > 0) {
            size_t take = std::min<size_t>(count, static_cast<size_t>(end - at));
            std::memcpy(at, string, take);
            at += take;
            string += take;
            count -= take;
            if (at == end) {
                at = sink.line;
                finished = true;
                sink.lineDone(sink.context);
            }
        }
        return finished;
    }
};

void SetRoots(LzwDecoder& d, uint32_t root)
{
    for (uint32_t i = 0; i < (1u << root); ++i) {
        d.tail[i] = i;
        d.entry[i] = i << kFirstShift;
        d.prefix[i] = static_cast<uint16_t>(i);
    }
}

// The last pixel of the string of code. One never defined has entry 0 and
// tail 0, so its last pixel is 0.
uint8_t LastPixel(const LzwDecoder& d, uint32_t code)
{
    return static_cast<uint8_t>(d.tail[code] >> 8 * (d.entry[code] & 7));
}

// Defines code next as the string of previous and the first pixel of the
// string of code, which is next itself when code is the one being defined.
inline void DefineCode(LzwDecoder& d, size_t next, size_t previous, size_t code)
{
    // One pixel longer, with the same head and first pixel, unless
    // previous's tail is full: then previous is the head.
    uint32_t entry = d.entry[previous] + 1;
    uint32_t used = entry & 7;      // pixels of previous's tail that stay
    uint64_t kept = d.tail[previous];
    if (used == 0) [[unlikely]] {
        entry = (entry & ~kHeadMask) | static_cast<uint32_t>(previous) << kHeadShift;
        kept = 0;
    }
    d.entry[next] = entry;
    uint64_t pixel = d.entry[code] >> kFirstShift;
    d.tail[next] = kept | pixel << (8 * used);
    d.prefix[next] = static_cast<uint16_t>(previous);
}

// Writes the string of code, whose entry is given, at to, and up to 7 bytes
// of no meaning after it.
inline void WriteString(const LzwDecoder& d, size_t code, uint32_t entry, uint8_t* to)
{
    uint8_t* at = to + (entry & kLengthMask & ~7u);
    PutLe64(at, d.tail[code]);
    while (at != to) {
        at -= 8;
        code = (d.entry[code] & kHeadMask) >> kHeadShift;
        PutLe64(at, d.tail[code]);
    }
}

// Pushes the string of code, as the prefixes make it, onto the stack below
// top; returns where it starts, or nullptr when it is too long.
uint8_t* UnwindPrefixes(LzwDecoder& d, uint32_t code, uint32_t end, uint8_t* top)
{
    uint8_t* p = top;
    const uint8_t* floor = d.stack + 1;
    while (code > end) {
        if (p == floor) return nullptr;
        *--p = LastPixel(d, code);
        code = d.prefix[code];
    }
    *--p = LastPixel(d, code);
    return p;
}

// Where the codes stand between one code and the next.
struct Table {
    uint32_t next;                  // the code defined next
    uint32_t width;                 // of the codes, in bits
    uint32_t mask;                  // the low width bits
    uint32_t previous;              // the code before

    // One more code defined: false when that filled the table.
    bool Grow()
    {
        ++next;
        if (next > mask) {
            if (width == 12) return false;
            ++width;
            mask = mask << 1 | 1;
        }
        return true;
    }
};

ErrorCode LinesDone(const LzwDecoder& d, bool finished)
{
    return finished ? d.sink.linesDone(d.sink.context) : kOk;
}

// A code of a damaged stream: its string is what the prefixes make of it,
// and code next gets previous's string and its first pixel.
inline ErrorCode DecodeFromPrefixes(LzwDecoder& d, Line& line, Table& t, uint32_t k)
{
    uint8_t* const top = d.stack + kLzwCodes + 1;
    // From the code being defined (or any beyond it) comes the previous
    // string and its own first pixel.
    bool defining = k >= t.next;
    uint8_t* start = UnwindPrefixes(d, defining ? t.previous : k, (1u << d.root) + 1, top);
    if (start == nullptr) return kGifStringTableOverflow;
    *top = *start;
    bool finished = line.Put(start, static_cast<size_t>(top - start) + defining);
    // Only the prefixes read this code before the next clear: its entry
    // and tail just keep its last pixel, as a string of 1.
    d.tail[t.next] = *start;
    d.entry[t.next] = 0;
    d.prefix[t.next] = static_cast<uint16_t>(t.previous);
    t.previous = k;
    return LinesDone(d, finished);
}

// Set in what UsualCodes returns: the code's string reaches the line's end
// (the code is defined, its string not yet written), or the table is full.
constexpr uint32_t kReachesLineEnd = 0x10000;
constexpr uint32_t kTableFull = 0x20000;

// The codes of an undamaged stream, up to the first it does not take: a
// clear or end code, one not defined yet, or the source failing (each
// returned as read), a string that reaches the line's end, or a full table.
// Nearly every code goes through here, so its state is kept in locals, which
// the compiler can hold in registers, and written back when it returns. The
// root is a constant of each copy, which leaves one more register to the loop.
template <uint32_t kRoot>
uint32_t UsualCodes(LzwDecoder& d, Bits& in, Line& line, Table& t)
{
    // Codes as full-width registers: no widening before each table index.
    constexpr size_t clear = size_t{1} << kRoot;
    uint64_t bits = in.bits;
    size_t held = in.held;
    const uint8_t* piece = d.piece;
    size_t left = d.left;
    size_t width = t.width, mask = t.mask, next = t.next, previous = t.previous;
    uint8_t* at = line.at;
    // A string that would end here or beyond goes back to the caller.
    const uintptr_t lastPixel = reinterpret_cast<uintptr_t>(line.end) - 1;
    size_t k;
    for (;;) {
        if (held < width) {
            if (left >= 8) {
                // As Refill does; one take is enough for a code of at most 12 bits.
                bits |= Le64(piece) << held;
                size_t take = (64 - held) / 8;
                piece += take;
                left -= take;
                held += 8 * take;
            } else {
                in.bits = bits;
                in.held = static_cast<uint32_t>(held);
                d.piece = piece;
                d.left = static_cast<uint32_t>(left);
                bool filled = in.Refill(static_cast<uint32_t>(width));
                bits = in.bits;
                held = in.held;
                piece = d.piece;
                left = d.left;
                if (!filled) {
                    k = kSourceFailed;
                    break;
                }
            }
        }
        k = bits & mask;
        bits >>= width;
        held -= width;
        if (k - clear < 2 || k > next) break;
        DefineCode(d, next, previous, k);
        previous = k;
        uint32_t entry = d.entry[k];
        size_t lengthLess1 = entry & kLengthMask;
        if (reinterpret_cast<uintptr_t>(at) + lengthLess1 >= lastPixel) {
            k |= kReachesLineEnd;
            break;
        }
        WriteString(d, k, entry, at);
        at += lengthLess1 + 1;
        if (++next > mask) {
            if (width == 12) {
                k = kTableFull;
                break;
            }
            ++width;
            mask = mask << 1 | 1;
        }
    }
    in.bits = bits;
    in.held = static_cast<uint32_t>(held);
    d.piece = piece;
    d.left = static_cast<uint32_t>(left);
    t = Table{static_cast<uint32_t>(next), static_cast<uint32_t>(width), static_cast<uint32_t>(mask),
              static_cast<uint32_t>(previous)};
    line.at = at;
    return static_cast<uint32_t>(k);
}

uint32_t UsualCodes(LzwDecoder& d, Bits& in, Line& line, Table& t)
{
    switch (d.root) {
    case 2: return UsualCodes<2>(d, in, line, t);
    case 3: return UsualCodes<3>(d, in, line, t);
    case 4: return UsualCodes<4>(d, in, line, t);
    case 5: return UsualCodes<5>(d, in, line, t);
    case 6: return UsualCodes<6>(d, in, line, t);
    case 7: return UsualCodes<7>(d, in, line, t);
    default: return UsualCodes<8>(d, in, line, t);
    }
}

ErrorCode DecodeCodes(LzwDecoder& d, Bits& in, Line& line)
{
    const uint32_t root = d.root;
    const uint32_t clear = 1u << root;
    const uint32_t end = clear + 1;
    Table t;
    uint32_t k;
restart:
    t = Table{clear + 2, root + 1, (2u << root) - 1, 0};
    do {
        k = in.Code(t.width, t.mask);
    } while (k == clear);
    if (k & kSourceFailed) return d.sourceError;
    if (k == end) return kGifPrematureEndCode;
    {
        uint8_t pixel = LastPixel(d, k);
        if (ErrorCode code = LinesDone(d, line.Put(&pixel, 1)); code != kOk) return code;
    }
    t.previous = k;
    // A first code beyond the roots is not defined yet.
    if (k > end) goto damaged;

    for (;;) {
        k = UsualCodes(d, in, line, t);
        if (k & kReachesLineEnd) {
            k &= ~kReachesLineEnd;
            uint32_t entry = d.entry[k];
            WriteString(d, k, entry, d.stack);
            if (ErrorCode code = LinesDone(d, line.Put(d.stack, (entry & kLengthMask) + 1)); code != kOk)
                return code;
            if (!t.Grow()) goto full;
            continue;
        }
        if (k == kTableFull) goto full;
        if (k == clear) goto restart;
        if (k & kSourceFailed) return d.sourceError;
        if (k == end) return kOk;
        // Beyond the code being defined.
        if (ErrorCode code = DecodeFromPrefixes(d, line, t, k); code != kOk) return code;
        if (!t.Grow()) goto full;
        goto damaged;
    }

damaged:
    // Up to the next clear code.
    for (;;) {
        k = in.Code(t.width, t.mask);
        if (k == clear) goto restart;
        if (k & kSourceFailed) return d.sourceError;
        if (k == end) return kOk;
        if (ErrorCode code = DecodeFromPrefixes(d, line, t, k); code != kOk) return code;
        if (!t.Grow()) goto full;
    }

full:
    // Only a clear code or the end may come now.
    k = in.Code(t.width, t.mask);
    if (k == clear) goto restart;
    if (k & kSourceFailed) return d.sourceError;
    if (k == end) return kOk;
    return kGifMissingClearCode;
}

} // namespace

ErrorCode LzwDecode(LzwDecoder& d)
{
    d.column = 0;
    if (d.root < 2 || d.root > 8) return kGifBadCodeWidth;
    SetRoots(d, d.root);
    d.left = 0;
    Bits in{d};
    Line line{d.sink};
    ErrorCode code = DecodeCodes(d, in, line);
    d.column = static_cast<uint32_t>(line.at - d.sink.line);
    return code;
}
