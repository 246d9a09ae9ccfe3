#include "formats/lzw_decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "resources/strings.h"

namespace {

inline uint64_t LittleEndian64(uint64_t word)
{
    if constexpr (std::endian::native == std::endian::big) return __builtin_bswap64(word);
    return word;
}

// Tops the bit buffer up to at least width bits: 0, or kLzwError | the code
// of what went wrong. The next piece is asked for only once the bits of this
// one are used up.
[[gnu::noinline]] uint16_t RefillBits(LzwDecoder& d, uint32_t width)
{
    while (d.held < width) {
        if (d.left == 0) {
            uint16_t size = d.source.next(d.source.context, &d.next);
            if (size & kLzwError) return size;
            d.left = size;
        }
        uint32_t take = (64 - d.held) / 8;
        if (d.left >= 8) {
            // Eight bytes at once. Those beyond take land above held, where
            // the next refill puts the same bytes again.
            uint64_t word;
            std::memcpy(&word, d.next, 8);
            d.bits |= LittleEndian64(word) << d.held;
            d.held += 8 * take;
        } else {
            take = std::min(d.left, take);
            for (uint32_t i = 0; i < take; ++i, d.held += 8) d.bits |= uint64_t{d.next[i]} << d.held;
        }
        d.next += take;
        d.left -= take;
    }
    return 0;
}

// The next code of the given width (at most 12 bits, so never 4096 or more),
// or kLzwError | the code of what went wrong.
inline uint16_t NextCode(LzwDecoder& d, uint32_t width)
{
    if (d.held < width) {
        if (uint16_t error = RefillBits(d, width)) return error;
    }
    uint16_t code = static_cast<uint16_t>(d.bits & ((1u << width) - 1));
    d.bits >>= width;
    d.held -= width;
    return code;
}

void EndLine(LzwDecoder& d)
{
    d.column = 0;
    d.lineFinished = true;
    d.sink.lineDone(d.sink.context);
}

inline void PutPixel(LzwDecoder& d, uint8_t index)
{
    d.sink.line[d.column] = index;
    if (++d.column == d.sink.width) EndLine(d);
}

// A string from the stack, cut where lines end. A short one that ends inside
// the line, the common case, is one copy of fixed size.
inline void PutString(LzwDecoder& d, const uint8_t* pixels, size_t count)
{
    if (count <= kLzwLineSlack && d.column + count < d.sink.width) {
        std::memcpy(d.sink.line + d.column, pixels, kLzwLineSlack);
        d.column += static_cast<uint32_t>(count);
        return;
    }
    while (count > 0) {
        size_t take = std::min<size_t>(count, d.sink.width - d.column);
        std::memcpy(d.sink.line + d.column, pixels, take);
        d.column += static_cast<uint32_t>(take);
        pixels += take;
        count -= take;
        if (d.column == d.sink.width) EndLine(d);
    }
}

// Pushes the string of code onto the stack, below top; returns where it
// starts, its first pixel included, or nullptr when it is too long.
inline uint8_t* UnwindString(LzwDecoder& d, uint16_t code, uint16_t end, uint8_t* top)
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

} // namespace

uint16_t LzwDecode(LzwDecoder& d)
{
    const uint32_t root = d.root;
    if (root < 2 || root > 8) return kGifBadCodeWidth;
    for (uint16_t i = 0; i < (1u << root); ++i) {
        d.prefix[i] = i;
        d.suffix[i] = static_cast<uint8_t>(i);
    }
    d.bits = 0;
    d.held = 0;
    d.left = 0;
    d.column = 0;
    d.lineFinished = false;

    uint8_t* const top = d.stack + kLzwMaxCodes + 1;
    const uint16_t clear = static_cast<uint16_t>(1u << root);
    const uint16_t end = static_cast<uint16_t>(clear + 1);
    uint32_t next, width, limit;
    uint16_t k, previous;
restart:
    next = clear + 2u;
    width = root + 1;
    limit = 1u << width;
    do {
        k = NextCode(d, width);
    } while (k == clear);
    if (k & kLzwError) return static_cast<uint16_t>(k & ~kLzwError);
    if (k == end) return kGifPrematureEndCode;
    PutPixel(d, d.suffix[k]);
    previous = k;

    for (;;) {
        if (d.lineFinished) {
            d.lineFinished = false;
            if (uint16_t code = d.sink.linesDone(d.sink.context)) return code;
        }
        k = NextCode(d, width);
        if (k == clear) goto restart;
        if (k & kLzwError) return static_cast<uint16_t>(k & ~kLzwError);
        if (k == end) return kOk;
        if (next >= kLzwMaxCodes) return kGifMissingClearCode;

        uint8_t first;
        if (k < clear) {
            first = static_cast<uint8_t>(k);
            PutPixel(d, first);
        } else if (k < next) {
            uint8_t* start = UnwindString(d, k, end, top);
            if (start == nullptr) return kGifStringTableOverflow;
            first = *start;
            PutString(d, start, static_cast<size_t>(top - start));
        } else {
            // The code being defined: the previous string and its own first pixel.
            uint8_t* start = UnwindString(d, previous, end, top);
            if (start == nullptr) return kGifStringTableOverflow;
            first = *start;
            *top = first;
            PutString(d, start, static_cast<size_t>(top - start) + 1);
        }
        d.prefix[next] = previous;
        d.suffix[next] = first;
        ++next;
        previous = k;
        if (next >= limit && limit != kLzwMaxCodes) {
            ++width;
            limit <<= 1;
        }
    }
}
