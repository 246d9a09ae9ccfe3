// The variable-width LZW decoder of GIF image data. Codes are read least
// significant bit first across data sub-blocks; strings come out through one
// fixed stack, never by recursion, and rows go to the picture as they finish.
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "core/image.h"
#include "formats/debug_report.h"
#include "formats/gif.h"
#include "resources/strings.h"

namespace {

constexpr uint16_t kMaxCodes = 4096;
constexpr uint16_t kCodeError = 0x8000;
constexpr uint32_t kFirstRow[4] = {0, 4, 2, 1};
constexpr uint32_t kRowStep[4] = {8, 8, 4, 2};

// Short strings are copied kCopyChunk bytes at a time, whatever their length;
// the stack and the line buffer have that much room to spare.
constexpr size_t kCopyChunk = 16;

// The string table: prefix and suffix per code, and the output stack. The
// stack has a slot before its bottom for a string's first pixel and one after
// its top for the extra pixel of a code that is being defined right now.
struct StringTable {
    uint16_t prefix[kMaxCodes];
    uint8_t suffix[kMaxCodes];
    uint8_t stack[kMaxCodes + 2 + kCopyChunk];
};

// Fetched bits not yet used, and the rest of the sub-block being read. The
// decoding loop keeps it in a local of its own so that it stays in registers.
struct BitReader {
    uint64_t bits;
    uint32_t held;
    const uint8_t* next;
    uint32_t left;
};

struct Decoder {
    StringTable* table;
    // Line buffer and the rows it goes to.
    uint8_t* line;
    uint32_t column;            // pixels in the line so far
    uint32_t bitCount;
    uint32_t pixelWidth;
    uint32_t chunkLimit;        // pixelWidth at 8 bits, else 0: where one fixed copy may go
    uint32_t height;
    uint32_t row, repaintedRow, pass;
    bool interlaced;
};

Decoder d;

// Reads the next data sub-block into SharedBuffer: its size, or kCodeError |
// the code of what went wrong.
uint16_t NextDataBlock()
{
    int size = FileReadByte(InputFile);
    if (size < 0) return kCodeError | kUnexpectedEof;
    if (size == 0) return kCodeError | kGifBadDataBlockSize;
    GifBlock.subBlockSize = static_cast<uint8_t>(size);
    if (FileRead(InputFile, SharedBuffer, static_cast<size_t>(size)) != static_cast<size_t>(size))
        return kCodeError | kGifShortDataBlock;
    return static_cast<uint16_t>(size);
}

inline uint64_t LittleEndian64(uint64_t word)
{
    if constexpr (std::endian::native == std::endian::big) return __builtin_bswap64(word);
    return word;
}

// Tops the bit buffer up to at least width bits: 0, or kCodeError | the code
// of what went wrong. The next sub-block is read only once the bits of this
// one are used up.
[[gnu::noinline]] uint16_t RefillBits(BitReader& in, uint32_t width)
{
    while (in.held < width) {
        if (in.left == 0) {
            uint16_t size = NextDataBlock();
            if (size & kCodeError) return size;
            in.next = SharedBuffer;
            in.left = size;
        }
        uint32_t take = (64 - in.held) / 8;
        if (in.left >= 8) {
            // Eight bytes at once. Those beyond take land above held, where
            // the next refill puts the same bytes again.
            uint64_t word;
            std::memcpy(&word, in.next, 8);
            in.bits |= LittleEndian64(word) << in.held;
            in.held += 8 * take;
        } else {
            take = std::min(in.left, take);
            for (uint32_t i = 0; i < take; ++i, in.held += 8) in.bits |= uint64_t{in.next[i]} << in.held;
        }
        in.next += take;
        in.left -= take;
    }
    return 0;
}

// The next code of the given width (at most 12 bits, so never 4096 or more),
// or kCodeError | the code of what went wrong.
inline uint16_t NextGifCode(BitReader& in, uint32_t width)
{
    if (in.held < width) {
        if (uint16_t error = RefillBits(in, width)) return error;
    }
    uint16_t code = static_cast<uint16_t>(in.bits & ((1u << width) - 1));
    in.bits >>= width;
    in.held -= width;
    return code;
}

void StoreLine()
{
    ImageRecord& image = CurrentImage;
    if (d.row < d.height) {
        size_t stride = size_t{image.rowBytes} + image.rowPad;
        std::memcpy(image.bits.data() + (d.height - d.row - 1) * stride, d.line, image.rowBytes);
    }
    d.column = 0;
    if (!d.interlaced) {
        ++d.row;
        return;
    }
    if (d.pass >= 4) return;
    uint32_t finished = d.row;
    d.row += kRowStep[d.pass];
    if (d.row < d.height) return;
    // The pass is over: its last row will not be repainted by the row loop,
    // which starts afresh at the next pass's first row.
    InvalidatePictureRow(static_cast<int32_t>(finished));
    do {
        ++d.pass;
    } while (d.pass < 4 && kFirstRow[d.pass] >= d.height);
    if (d.pass < 4) {
        d.row = kFirstRow[d.pass];
        d.repaintedRow = d.row;
    }
}

// Puts a pixel at column at of the packed line. Indices wider than the bit
// count (damaged files) are ORed in unmasked: they may spill into their
// neighbours within the byte, never beyond it.
template <uint32_t kBits>
inline void PackPixel(uint8_t index, uint32_t at)
{
    constexpr uint32_t perByte = 8 / kBits;
    uint8_t& byte = d.line[at / perByte];
    if (at % perByte == 0) byte = 0;
    byte = static_cast<uint8_t>(byte | (uint32_t{index} << (8 - kBits * (at % perByte + 1))));
}

// The same ORs as pixel by pixel, a whole byte at a time where it can.
template <uint32_t kBits>
void PackPixels(const uint8_t* pixels, size_t count, uint32_t at)
{
    constexpr uint32_t perByte = 8 / kBits;
    size_t i = 0;
    for (; i < count && at % perByte != 0; ++i, ++at) PackPixel<kBits>(pixels[i], at);
    for (; count - i >= perByte; i += perByte, at += perByte) {
        uint32_t byte = 0;
        for (uint32_t j = 0; j < perByte; ++j) byte |= uint32_t{pixels[i + j]} << (8 - kBits * (j + 1));
        d.line[at / perByte] = static_cast<uint8_t>(byte);
    }
    for (; i < count; ++i, ++at) PackPixel<kBits>(pixels[i], at);
}

inline void PutGifPixel(uint8_t index)
{
    if (d.pixelWidth == 0) return;   // a picture without columns keeps no pixels
    switch (d.bitCount) {
    case 8: PackPixel<8>(index, d.column); break;
    case 1: PackPixel<1>(index, d.column); break;
    default: PackPixel<4>(index, d.column); break;
    }
    if (++d.column == d.pixelWidth) StoreLine();
}

// A run of pixels, cut where lines end.
void PutGifPixels(const uint8_t* pixels, size_t count)
{
    if (d.pixelWidth == 0) return;
    while (count > 0) {
        size_t take = std::min<size_t>(count, d.pixelWidth - d.column);
        switch (d.bitCount) {
        case 8: std::memcpy(d.line + d.column, pixels, take); break;
        case 1: PackPixels<1>(pixels, take, d.column); break;
        default: PackPixels<4>(pixels, take, d.column); break;
        }
        d.column += static_cast<uint32_t>(take);
        pixels += take;
        count -= take;
        if (d.column == d.pixelWidth) StoreLine();
    }
}

// A string from the stack. A short one that ends inside the line, the common
// case at 8 bits, is one copy of fixed size.
inline void PutGifString(const uint8_t* pixels, size_t count)
{
    if (count <= kCopyChunk && d.column + count < d.chunkLimit) {
        std::memcpy(d.line + d.column, pixels, kCopyChunk);
        d.column += static_cast<uint32_t>(count);
        return;
    }
    PutGifPixels(pixels, count);
}

// Pushes the string of code onto the stack, below top; returns where it
// starts, its first pixel included, or nullptr when it is too long.
inline uint8_t* UnwindString(const StringTable& t, uint16_t code, uint16_t end, uint8_t* top)
{
    uint8_t* p = top;
    const uint8_t* floor = t.stack + 1;
    while (code > end) {
        if (p == floor) return nullptr;
        *--p = t.suffix[code];
        code = t.prefix[code];
    }
    *--p = t.suffix[code];
    return p;
}

uint16_t DecodeCodes()
{
    StringTable& t = *d.table;
    uint8_t* const top = t.stack + kMaxCodes + 1;
    const uint32_t root = GifBlock.rootSize;
    const uint16_t clear = static_cast<uint16_t>(1u << root);
    const uint16_t end = static_cast<uint16_t>(clear + 1);
    BitReader in{};
    uint32_t next, width, limit;
    uint16_t k, previous;
restart:
    next = clear + 2u;
    width = root + 1;
    limit = 1u << width;
    do {
        k = NextGifCode(in, width);
    } while (k == clear);
    if (k & kCodeError) return static_cast<uint16_t>(k & ~kCodeError);
    if (k == end) return kGifPrematureEndCode;
    PutGifPixel(t.suffix[k]);
    previous = k;

    for (;;) {
        if (d.row > d.repaintedRow) {
            if (uint16_t code = ShowFinishedRow(d.row, static_cast<int32_t>(d.repaintedRow))) return code;
            d.repaintedRow = d.row;
        }
        k = NextGifCode(in, width);
        if (k == clear) goto restart;
        if (k & kCodeError) return static_cast<uint16_t>(k & ~kCodeError);
        if (k == end) return kOk;
        if (next >= kMaxCodes) return kGifMissingClearCode;

        uint8_t first;
        if (k < clear) {
            first = static_cast<uint8_t>(k);
            PutGifPixel(first);
        } else if (k < next) {
            uint8_t* start = UnwindString(t, k, end, top);
            if (start == nullptr) return kGifStringTableOverflow;
            first = *start;
            PutGifString(start, static_cast<size_t>(top - start));
        } else {
            // The code being defined: the previous string and its own first pixel.
            uint8_t* start = UnwindString(t, previous, end, top);
            if (start == nullptr) return kGifStringTableOverflow;
            first = *start;
            *top = first;
            PutGifString(start, static_cast<size_t>(top - start) + 1);
        }
        t.prefix[next] = previous;
        t.suffix[next] = first;
        ++next;
        previous = k;
        if (next >= limit && limit != kMaxCodes) {
            ++width;
            limit <<= 1;
        }
    }
}

} // namespace

uint16_t DecodeGifImage(bool interlaced)
{
    ImageRecord& image = CurrentImage;
    d = Decoder{};
    d.bitCount = image.infoHeader.bitCount;
    d.pixelWidth = static_cast<uint32_t>(image.infoHeader.width);
    d.chunkLimit = d.bitCount == 8 ? d.pixelWidth : 0;
    d.height = static_cast<uint32_t>(image.infoHeader.height);
    d.interlaced = interlaced;

    std::unique_ptr<uint8_t[]> line(new (std::nothrow) uint8_t[image.rowBytes + kCopyChunk]());
    if (!line) return kLineBufferMemory;
    std::unique_ptr<StringTable> table(new (std::nothrow) StringTable());
    if (!table) return kGifStringTableMemory;
    d.line = line.get();
    d.table = table.get();

    ReadValue root = ReadU8(InputFile, kUnexpectedEof);
    if (root.code != kOk) return root.code;
    GifBlock.rootSize = static_cast<uint8_t>(root.value);
    DebugReport(kGifLzwReport);
    if (root.value < 2 || root.value > 8) return kGifBadCodeWidth;

    for (uint16_t i = 0; i < (1u << root.value); ++i) {
        table->prefix[i] = i;
        table->suffix[i] = static_cast<uint8_t>(i);
    }
    return DecodeCodes();
}
