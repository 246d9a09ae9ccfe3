// The variable-width LZW encoder of GIF image data. The code of each string
// is found by its (prefix code, pixel) pair; codes are packed least
// significant bit first into 255-byte data sub-blocks.
#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "core/image.h"
#include "formats/gif.h"
#include "resources/strings.h"

namespace {

constexpr uint16_t kMaxCodes = 4096;
constexpr size_t kSubBlockBytes = 255;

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
    uint16_t code[kMaxCodes << kMaxRoot];

    void Clear(uint8_t rootSize)
    {
        root = rootSize;
        std::memset(code, 0, (size_t{kMaxCodes} << root) * sizeof code[0]);
    }
    uint16_t& Cell(uint16_t prefix, uint8_t pixel) { return code[uint32_t{prefix} << root | pixel]; }
    static uint16_t Code(uint16_t cell) { return cell; }
    static void Store(uint16_t& cell, uint16_t, uint8_t, uint16_t value) { cell = value; }
};

struct Encoder {
    File* out;
    uint8_t* line;
    uint8_t root;
    uint16_t clear, end, next, width, limit;
    // Bit writer: pending bits, their count, and the next free byte of the
    // sub-block growing in SharedBuffer (byte 0 is kept for its size).
    uint32_t bits;
    uint32_t held;
    size_t blockPos;
};

Encoder e;

bool PutByte(uint8_t byte)
{
    SharedBuffer[e.blockPos++] = byte;
    if (e.blockPos <= kSubBlockBytes) return true;
    SharedBuffer[0] = kSubBlockBytes;
    e.blockPos = 1;
    return FileWrite(*e.out, SharedBuffer, kSubBlockBytes + 1);
}

// Appends a code of the current width; 0, or 21 when the disk refused a sub-block.
uint16_t PutGifCode(uint16_t code)
{
    e.bits |= uint32_t{code} << e.held;
    e.held += e.width;
    for (; e.held >= 8; e.held -= 8, e.bits >>= 8)
        if (!PutByte(static_cast<uint8_t>(e.bits))) return kWriteBitmapData;
    return kOk;
}

// The pixels of one packed byte, most significant first: 8 at 1 bit, 2 at 4 bits.
template <uint32_t kBits>
constexpr auto kBytePixels = [] {
    constexpr uint32_t perByte = 8 / kBits;
    std::array<std::array<uint8_t, perByte>, 256> table{};
    for (uint32_t byte = 0; byte < 256; ++byte)
        for (uint32_t i = 0; i < perByte; ++i)
            table[byte][i] = static_cast<uint8_t>((byte >> (8 - kBits * (i + 1))) & ((1u << kBits) - 1));
    return table;
}();

template <uint32_t kBits>
void ExpandBytes(const uint8_t* source, uint32_t bytes, uint8_t* line)
{
    for (uint32_t i = 0; i < bytes; ++i, line += 8 / kBits)
        std::memcpy(line, kBytePixels<kBits>[source[i]].data(), 8 / kBits);
}

// One row of bits (counted from the bottom) as one byte per pixel. The line
// has room for every pixel of the row's bytes, the padding bits' included.
void UnpackRow(uint32_t row, uint8_t* line)
{
    const ImageRecord& image = CurrentImage;
    const uint8_t* source = image.bits.data() + row * (size_t{image.rowBytes} + image.rowPad);
    switch (image.infoHeader.bitCount) {
    case 1: ExpandBytes<1>(source, image.rowBytes, line); break;
    case 4: ExpandBytes<4>(source, image.rowBytes, line); break;
    default: std::memcpy(line, source, image.rowBytes); break;
    }
}

void ResetCodes()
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
uint16_t EncodeCodes(Pairs& pairs, uint8_t pixelMask)
{
    const ImageRecord& image = CurrentImage;
    uint32_t width = static_cast<uint32_t>(image.infoHeader.width);
    uint32_t height = static_cast<uint32_t>(image.infoHeader.height);

    UnpackRow(height - 1, e.line);
    uint16_t prefix = e.line[0] & pixelMask;
    ResetCodes();
    pairs.Clear(e.root);
    if (uint16_t code = PutGifCode(e.clear)) return code;

    uint32_t x = 1;
    for (uint32_t row = 0; row < height; ++row, x = 0) {
        if (row > 0) {
            UnpackRow(height - 1 - row, e.line);
            RefreshStatusField(row + 1, kStatusProgress);
        }
        for (; x < width; ++x) {
            uint8_t pixel = e.line[x] & pixelMask;
            auto& cell = pairs.Cell(prefix, pixel);
            if (cell != 0) {
                prefix = Pairs::Code(cell);
                continue;
            }
            if (uint16_t code = PutGifCode(prefix)) return code;
            uint16_t defined = e.next;
            if (e.next < kMaxCodes) Pairs::Store(cell, prefix, pixel, e.next++);
            if (defined == e.limit) {
                if (e.limit == kMaxCodes) {
                    // The table is full: a clear code, still 12 bits wide, starts it afresh.
                    if (uint16_t code = PutGifCode(e.clear)) return code;
                    ResetCodes();
                    pairs.Clear(e.root);
                } else {
                    ++e.width;
                    e.limit = static_cast<uint16_t>(e.limit << 1);
                }
            }
            prefix = pixel;
        }
    }
    if (uint16_t code = PutGifCode(prefix)) return code;
    // A decoder defines a code for the last string too, and widens its codes
    // when that fills the width: the end code must come at the width it reads.
    if (e.next == e.limit && e.limit < kMaxCodes) ++e.width;
    return PutGifCode(e.end);
}

// The last bits, made up to a byte with zeros, the sub-block they are in, and
// the zero-size sub-block that ends the data.
uint16_t FinishData()
{
    if (e.held > 0 && !PutByte(static_cast<uint8_t>(e.bits))) return kWriteBitmapData;
    size_t size = e.blockPos - 1;
    SharedBuffer[0] = static_cast<uint8_t>(size);
    SharedBuffer[size + 1] = 0;
    uint8_t* from = size > 0 ? SharedBuffer : SharedBuffer + 1;
    size_t count = size > 0 ? size + 2 : 1;
    return WriteGifBlock(*e.out, from, count) ? kOk : kWriteBitmapData;
}

template <typename Pairs>
uint16_t EncodeWith(uint8_t pixelMask)
{
    std::unique_ptr<Pairs> pairs(new (std::nothrow) Pairs);
    if (!pairs) return kGifStringTableMemory;
    if (ErrorCode code = WriteBytes(*e.out, &e.root, 1, kWriteBitmapData)) return code;
    if (uint16_t code = EncodeCodes(*pairs, pixelMask)) return code;
    return FinishData();
}

} // namespace

uint16_t EncodeGifImage(File& out, uint8_t rootSize, uint8_t pixelMask)
{
    const ImageRecord& image = CurrentImage;
    size_t lineBytes = size_t{image.rowBytes} * (8 / image.infoHeader.bitCount);
    std::unique_ptr<uint8_t[]> line(new (std::nothrow) uint8_t[lineBytes]());
    if (!line) return kLineBufferMemory;

    e = Encoder{};
    e.out = &out;
    e.line = line.get();
    e.root = rootSize;
    e.blockPos = 1;
    if (rootSize <= DirectPairs::kMaxRoot) return EncodeWith<DirectPairs>(pixelMask);
    return EncodeWith<HashedPairs>(pixelMask);
}
