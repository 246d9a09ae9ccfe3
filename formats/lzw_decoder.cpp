#include "formats/lzw_decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

inline uint64_t Load64(const uint8_t* bytes)
{
    uint64_t word;
    std::memcpy(&word, bytes, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

inline void Store64(uint8_t* bytes, uint64_t word)
{
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    std::memcpy(bytes, &word, 8);
}

ErrorCode SourceError(uint16_t word)
{
    return static_cast<ErrorCode>(word & ~kLzwError);
}

// The code stream, least significant bit first. Kept in locals of the
// decoding loop, never in memory that the pixel stores could reach.
struct Bits {
    const LzwSource& source;
    uint64_t bits = 0;              // fetched bits not yet used
    uint32_t held = 0;
    const uint8_t* next = nullptr;  // the rest of the current piece
    uint32_t left = 0;

    // Tops the bits up to at least width: 0, or kLzwError | the code of what
    // went wrong. The next piece is asked for only once this one is used up.
    uint16_t Refill(uint32_t width)
    {
        while (held < width) {
            if (left >= 8) {
                // Eight bytes at once. Those beyond take land above held,
                // where the next refill puts the same bytes again.
                bits |= Load64(next) << held;
                uint32_t take = (64 - held) / 8;
                next += take;
                left -= take;
                held += 8 * take;
            } else if (left > 0) {
                bits |= uint64_t{*next++} << held;
                --left;
                held += 8;
            } else {
                const uint8_t* piece;
                uint16_t size = source.next(source.context, &piece);
                if (size & kLzwError) return size;
                next = piece;
                left = size;
            }
        }
        return 0;
    }

    // The next code of the given width (at most 12 bits, so never 4096 or
    // more), or kLzwError | the code of what went wrong.
    uint16_t Code(uint32_t width)
    {
        if (held < width) {
            if (uint16_t error = Refill(width)) return error;
        }
        uint16_t code = static_cast<uint16_t>(bits & ((1u << width) - 1));
        bits >>= width;
        held -= width;
        return code;
    }
};

// The sink's line as the decoder fills it.
struct Line {
    const LzwLineSink& sink;
    uint8_t* const pixels = sink.line;
    const uint32_t width = sink.width;
    uint32_t column = 0;
    bool finished = false;          // a line was done since the last code

    void Put(uint8_t pixel)
    {
        pixels[column] = pixel;
        if (++column == width) End();
    }

    // A string, cut where lines end.
    void Put(const uint8_t* string, size_t count)
    {
        while (count > 0) {
            size_t take = std::min<size_t>(count, width - column);
            std::memcpy(pixels + column, string, take);
            column += static_cast<uint32_t>(take);
            string += take;
            count -= take;
            if (column == width) End();
        }
    }

    void End()
    {
        column = 0;
        finished = true;
        sink.lineDone(sink.context);
    }
};

void SetRoots(LzwDecoder& d, uint32_t root)
{
    for (uint16_t i = 0; i < (1u << root); ++i) {
        d.tail[i] = i;
        d.length[i] = 1;
        d.first[i] = static_cast<uint8_t>(i);
        d.prefix[i] = i;
        d.suffix[i] = static_cast<uint8_t>(i);
    }
}

// Defines code next as the string of previous and the first pixel of the
// string of code, which is next itself when code is the one being defined.
inline void DefineCode(LzwDecoder& d, uint16_t next, uint16_t previous, uint16_t code)
{
    d.first[next] = d.first[previous];
    uint8_t pixel = d.first[code];
    uint32_t length = d.length[previous];
    // Previous's tail holds length % 8 pixels, or all 8 when that is 0.
    uint32_t used = length % 8;
    d.tail[next] = used != 0 ? d.tail[previous] | uint64_t{pixel} << (8 * used) : pixel;
    d.head[next] = used != 0 ? d.head[previous] : previous;
    d.length[next] = static_cast<uint16_t>(length + 1);
    d.prefix[next] = previous;
    d.suffix[next] = pixel;
}

// Writes the string of code at to, and up to 7 bytes of no meaning after it.
inline void WriteString(const LzwDecoder& d, uint16_t code, uint8_t* to)
{
    uint8_t* at = to + ((d.length[code] - 1u) & ~7u);
    Store64(at, d.tail[code]);
    while (at != to) {
        at -= 8;
        code = d.head[code];
        Store64(at, d.tail[code]);
    }
}

// Pushes the string of code, as the pairs make it, onto the stack below top;
// returns where it starts, or nullptr when it is too long.
uint8_t* UnwindPairs(LzwDecoder& d, uint16_t code, uint16_t end, uint8_t* top)
{
    uint8_t* p = top;
    const uint8_t* floor = d.stack + 1;
    while (code > end) {
        if (p == floor) return nullptr;
        *--p = d.suffix[code];
        code = d.prefix[code];
    }
    *--p = d.suffix[code];
    return p;
}

ErrorCode DecodeCodes(LzwDecoder& d, Bits& in, Line& line)
{
    const uint32_t root = d.root;
    uint8_t* const top = d.stack + kLzwMaxCodes + 1;
    const uint16_t clear = static_cast<uint16_t>(1u << root);
    const uint16_t end = static_cast<uint16_t>(clear + 1);
    uint32_t next, width, limit;
    uint16_t k, previous;
    // Set from the first code of the table not yet defined: from there to
    // the next clear code, strings come from the pairs.
    bool damaged;
restart:
    next = clear + 2u;
    width = root + 1;
    limit = 1u << width;
    do {
        k = in.Code(width);
    } while (k == clear);
    if (k & kLzwError) return SourceError(k);
    if (k == end) return kGifPrematureEndCode;
    line.Put(d.suffix[k]);
    previous = k;
    damaged = k > end;

    for (;;) {
        if (line.finished) {
            line.finished = false;
            if (ErrorCode code = d.sink.linesDone(d.sink.context)) return code;
        }
        k = in.Code(width);
        if (k == clear) goto restart;
        if (k & kLzwError) return SourceError(k);
        if (k == end) return kOk;
        if (next >= kLzwMaxCodes) return kGifMissingClearCode;
        damaged = damaged || k > next;

        if (!damaged) {
            DefineCode(d, static_cast<uint16_t>(next), previous, k);
            uint32_t length = d.length[k];
            if (line.column + length < line.width) {
                WriteString(d, k, line.pixels + line.column);
                line.column += length;
            } else {
                WriteString(d, k, d.stack);
                line.Put(d.stack, length);
            }
        } else {
            uint8_t first;
            if (k < clear) {
                first = static_cast<uint8_t>(k);
                line.Put(first);
            } else if (k < next) {
                uint8_t* start = UnwindPairs(d, k, end, top);
                if (start == nullptr) return kGifStringTableOverflow;
                first = *start;
                line.Put(start, static_cast<size_t>(top - start));
            } else {
                // The code being defined: the previous string and its own first pixel.
                uint8_t* start = UnwindPairs(d, previous, end, top);
                if (start == nullptr) return kGifStringTableOverflow;
                first = *start;
                *top = first;
                line.Put(start, static_cast<size_t>(top - start) + 1);
            }
            d.prefix[next] = previous;
            d.suffix[next] = first;
        }
        ++next;
        previous = k;
        if (next >= limit && limit != kLzwMaxCodes) {
            ++width;
            limit <<= 1;
        }
    }
}

} // namespace

ErrorCode LzwDecode(LzwDecoder& d)
{
    d.column = 0;
    if (d.root < 2 || d.root > 8) return kGifBadCodeWidth;
    SetRoots(d, d.root);
    Bits in{d.source};
    Line line{d.sink};
    ErrorCode code = DecodeCodes(d, in, line);
    d.column = line.column;
    return code;
}
