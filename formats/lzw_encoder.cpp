// The LZW encoder of GIF image data. The code of each string is found by its
// (prefix code, pixel) pair; codes are packed least significant bit first.
#include "formats/lzw_encoder.h"

#include <cstring>
#include <memory>
#include <new>

#include "platform/base/strings.h"

namespace {

// The strings' codes by their pairs, in an open-addressing hash table of a
// prime number of slots a little above 4096. Each slot is one word: the pair
// (prefix in bits 31-20, pixel in bits 19-12) and its code (bits 11-0); 0
// marks an empty slot, since no string gets code 0.
struct HashedPairs {
    static constexpr uint32_t kSlots = 5003;
    // Quadratic probing in a prime table reaches (kSlots + 1) / 2 slots; the
    // probe goes on one slot at a time after that.
    static constexpr uint32_t kQuadraticRetries = (kSlots - 1) / 2;
    uint32_t slot[kSlots];

    void Clear(uint8_t) { std::memset(slot, 0, sizeof slot); }

    // The slot that holds the pair, or the empty slot where it belongs. The
    // table never holds more than 4096 of its slots, so the search ends.
    uint32_t& Cell(uint16_t prefix, uint8_t pixel)
    {
        uint32_t key = uint32_t{prefix} << 8 | pixel;
        uint32_t at = key % kSlots;
        for (uint32_t k = 1; slot[at] != 0 && slot[at] >> 12 != key; ++k) {
            at += k <= kQuadraticRetries ? 2 * k - 1 : 1;
            if (at >= kSlots) at -= kSlots;
        }
        return slot[at];
    }
    static uint16_t Code(uint32_t cell) { return static_cast<uint16_t>(cell & 0xFFF); }
    static void Store(uint32_t& cell, uint16_t prefix, uint8_t pixel, uint16_t code)
    {
        cell = (uint32_t{prefix} << 8 | pixel) << 12 | code;
    }
};

// With few colours every pair has a cell of its own, at (prefix << root) |
// pixel: a lookup is one read, which is what pictures of long runs need.
struct DirectPairs {
    static constexpr uint8_t kMaxRoot = 4;
    uint8_t root;
    uint16_t code[kLzwCodes << kMaxRoot];

    void Clear(uint8_t rootSize)
    {
        root = rootSize;
        std::memset(code, 0, (size_t{kLzwCodes} << root) * sizeof code[0]);
    }
    uint16_t& Cell(uint16_t prefix, uint8_t pixel) { return code[uint32_t{prefix} << root | pixel]; }
    static uint16_t Code(uint16_t cell) { return cell; }
    static void Store(uint16_t& cell, uint16_t, uint8_t, uint16_t value) { cell = value; }
};

// Hands the packed bytes gathered so far to the sink.
bool FlushBytes(LzwEncoder& e, bool last)
{
    bool ok = e.sink.put(e.sink.context, e.bytes, e.byteCount, last);
    e.byteCount = 0;
    return ok;
}

inline bool PutByte(LzwEncoder& e, uint8_t byte)
{
    e.bytes[e.byteCount++] = byte;
    return e.byteCount < kLzwSinkPiece || FlushBytes(e, false);
}

// Appends a code of the current width; 0, or kWriteBitmapData when the sink refused.
ErrorCode PutCode(LzwEncoder& e, uint16_t code)
{
    e.bits |= uint32_t{code} << e.held;
    e.held += e.width;
    for (; e.held >= 8; e.held -= 8, e.bits >>= 8)
        if (!PutByte(e, static_cast<uint8_t>(e.bits))) return kWriteBitmapData;
    return kOk;
}

void ResetCodes(LzwEncoder& e)
{
    e.clear = static_cast<uint16_t>(1u << e.root);
    e.end = static_cast<uint16_t>(e.clear + 1);
    e.next = static_cast<uint16_t>(e.clear + 2);
    e.width = static_cast<uint16_t>(e.root + 1);
    e.limit = static_cast<uint16_t>(1u << e.width);
}

// The longest known string is extended pixel by pixel; when the next pixel
// leaves the table, its code goes out and the longer string gets the next code.
template <typename Pairs>
ErrorCode EncodeCodes(LzwEncoder& e, Pairs& pairs)
{
    const uint8_t* line = e.source.line(e.source.context, 0);
    uint16_t prefix = line[0] & e.pixelMask;
    ResetCodes(e);
    pairs.Clear(e.root);
    if (ErrorCode code = PutCode(e, e.clear); code != kOk) return code;

    uint32_t x = 1;
    for (uint32_t row = 0; row < e.source.height; ++row, x = 0) {
        if (row > 0) line = e.source.line(e.source.context, row);
        for (; x < e.source.width; ++x) {
            uint8_t pixel = line[x] & e.pixelMask;
            auto& cell = pairs.Cell(prefix, pixel);
            if (cell != 0) {
                prefix = Pairs::Code(cell);
                continue;
            }
            if (ErrorCode code = PutCode(e, prefix); code != kOk) return code;
            uint16_t defined = e.next;
            if (e.next < kLzwCodes) Pairs::Store(cell, prefix, pixel, e.next++);
            if (defined == e.limit) {
                if (e.limit == kLzwCodes) {
                    // The table is full: a clear code, still 12 bits wide, starts it afresh.
                    if (ErrorCode code = PutCode(e, e.clear); code != kOk) return code;
                    ResetCodes(e);
                    pairs.Clear(e.root);
                } else {
                    ++e.width;
                    e.limit = static_cast<uint16_t>(e.limit << 1);
                }
            }
            prefix = pixel;
        }
    }
    if (ErrorCode code = PutCode(e, prefix); code != kOk) return code;
    // A decoder defines a code for the last string too, and widens its codes
    // when that fills the width: the end code must come at the width it reads.
    if (e.next == e.limit && e.limit < kLzwCodes) ++e.width;
    if (ErrorCode code = PutCode(e, e.end); code != kOk) return code;
    // The last bits, made up to a byte with zeros.
    if (e.held > 0) e.bytes[e.byteCount++] = static_cast<uint8_t>(e.bits);
    return FlushBytes(e, true) ? kOk : kWriteBitmapData;
}

template <typename Pairs>
ErrorCode EncodeWith(LzwEncoder& e)
{
    std::unique_ptr<Pairs> pairs(new (std::nothrow) Pairs);
    if (!pairs) return kGifStringTableMemory;
    return EncodeCodes(e, *pairs);
}

} // namespace

ErrorCode LzwEncode(LzwEncoder& e)
{
    e.bits = 0;
    e.held = 0;
    e.byteCount = 0;
    if (e.root <= DirectPairs::kMaxRoot) return EncodeWith<DirectPairs>(e);
    return EncodeWith<HashedPairs>(e);
}
