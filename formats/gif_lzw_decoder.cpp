// The variable-width LZW decoder of GIF image data. Codes are read least
// significant bit first across data sub-blocks; strings come out through one
// fixed stack, never by recursion, and rows go to the picture as they finish.
#include <cstring>
#include <memory>
#include <new>

#include "core/display.h"
#include "core/image.h"
#include "core/yield.h"
#include "formats/debug_report.h"
#include "formats/gif.h"
#include "resources/strings.h"

namespace {

constexpr uint16_t kMaxCodes = 4096;
constexpr uint16_t kCodeError = 0x8000;
constexpr uint32_t kFirstRow[4] = {0, 4, 2, 1};
constexpr uint32_t kRowStep[4] = {8, 8, 4, 2};

// The string table: prefix and suffix per code, and the output stack. The
// stack has a slot before its bottom for a string's first pixel and one after
// its top for the extra pixel of a code that is being defined right now.
struct StringTable {
    uint16_t prefix[kMaxCodes];
    uint8_t suffix[kMaxCodes];
    uint8_t stack[kMaxCodes + 2];
};

struct Decoder {
    StringTable* table;
    uint16_t clear, end, next, width, limit, previous;
    // Bit reader: fetched bits not yet used, and the sub-block being read.
    uint32_t bits;
    uint32_t held;
    uint32_t blockPos, blockLeft;
    // Line buffer and the rows it goes to.
    uint8_t* line;
    uint32_t lineBytes;
    uint32_t bytePos, bitPos, bitCount, perByte;
    uint32_t pixelWidth;
    uint32_t height;
    uint32_t row, repaintedRow, pass;
    bool interlaced;
};

Decoder d;

// The next code of the current width, or kCodeError | the code of what went wrong.
uint16_t NextGifCode()
{
    while (d.held < d.width) {
        if (d.blockLeft == 0) {
            int size = FileReadByte(InputFile);
            if (size < 0) return kCodeError | kUnexpectedEof;
            if (size == 0) return kCodeError | kGifBadDataBlockSize;
            GifBlock.subBlockSize = static_cast<uint8_t>(size);
            if (FileRead(InputFile, SharedBuffer, static_cast<size_t>(size)) != static_cast<size_t>(size))
                return kCodeError | kGifShortDataBlock;
            d.blockPos = 0;
            d.blockLeft = static_cast<uint32_t>(size);
        }
        d.bits |= uint32_t{SharedBuffer[d.blockPos++]} << d.held;
        d.held += 8;
        --d.blockLeft;
    }
    uint16_t code = static_cast<uint16_t>(d.bits & ((1u << d.width) - 1));
    d.bits >>= d.width;
    d.held -= d.width;
    if (code >= kMaxCodes) return kCodeError | kBadBitmapData;
    return code;
}

void StoreLine()
{
    ImageRecord& image = CurrentImage;
    if (d.row < d.height) {
        size_t stride = size_t{image.rowBytes} + image.rowPad;
        std::memcpy(image.bits.data() + (d.height - d.row - 1) * stride, d.line, image.rowBytes);
    }
    d.bytePos = 0;
    d.bitPos = 0;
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

void PutGifPixel(uint8_t index)
{
    if (d.pixelWidth == 0) return;   // a picture without columns keeps no pixels
    if (d.bitCount == 8) {
        d.line[d.bytePos++] = index;
    } else {
        if (d.bitPos == 0) d.line[d.bytePos] = 0;
        uint32_t shift = (d.bitCount == 1 ? 7 : 4) - d.bitPos;
        d.line[d.bytePos] = static_cast<uint8_t>(d.line[d.bytePos] | (uint32_t{index} << shift));
        d.bitPos += d.bitCount;
        if (d.bitPos == 8) {
            d.bitPos = 0;
            ++d.bytePos;
        }
    }
    if (d.bitPos / d.bitCount + d.perByte * d.bytePos == d.pixelWidth) StoreLine();
}

// A run of pixels: whole stretches of an 8-bit row are copied at once.
void PutGifPixels(const uint8_t* pixels, size_t count)
{
    if (d.bitCount != 8 || d.pixelWidth == 0) {
        for (size_t i = 0; i < count; ++i) PutGifPixel(pixels[i]);
        return;
    }
    while (count > 0) {
        size_t room = d.pixelWidth - d.bytePos;
        size_t take = count < room ? count : room;
        std::memcpy(d.line + d.bytePos, pixels, take);
        d.bytePos += static_cast<uint32_t>(take);
        pixels += take;
        count -= take;
        if (d.bytePos == d.pixelWidth) StoreLine();
    }
}

void ResetCodes(uint8_t root)
{
    d.clear = static_cast<uint16_t>(1u << root);
    d.end = static_cast<uint16_t>(d.clear + 1);
    d.next = static_cast<uint16_t>(d.clear + 2);
    d.width = static_cast<uint16_t>(root + 1);
    d.limit = static_cast<uint16_t>(1u << d.width);
}

// Pushes the string of code onto the stack, below top; returns where it
// starts, its first pixel included, or nullptr when it is too long.
uint8_t* UnwindString(uint16_t code, uint8_t* top)
{
    StringTable& t = *d.table;
    uint8_t* p = top;
    const uint8_t* floor = t.stack + 1;
    while (code > d.end) {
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
    uint16_t k;
restart:
    ResetCodes(GifBlock.rootSize);
    do {
        k = NextGifCode();
    } while (k == d.clear);
    if (k & kCodeError) return static_cast<uint16_t>(k & ~kCodeError);
    if (k == d.end) return kGifPrematureEndCode;
    PutGifPixel(t.suffix[k]);
    d.previous = k;

    for (;;) {
        if (d.row > d.repaintedRow) {
            RefreshStatusField(d.row, 3);
            YieldToMessages();
            if (cancelLoad) return kCancelled;
            InvalidatePictureRow(static_cast<int32_t>(d.repaintedRow));
            Display.updateWindow();
            d.repaintedRow = d.row;
        }
        k = NextGifCode();
        if (k == d.clear) goto restart;
        if (k & kCodeError) return static_cast<uint16_t>(k & ~kCodeError);
        if (k == d.end) return kOk;
        if (d.next >= kMaxCodes) return kGifMissingClearCode;

        uint8_t first;
        if (k < d.clear) {
            first = static_cast<uint8_t>(k);
            PutGifPixel(first);
        } else if (k < d.next) {
            uint8_t* start = UnwindString(k, top);
            if (start == nullptr) return kGifStringTableOverflow;
            first = *start;
            PutGifPixels(start, static_cast<size_t>(top - start));
        } else {
            // The code being defined: the previous string and its own first pixel.
            uint8_t* start = UnwindString(d.previous, top);
            if (start == nullptr) return kGifStringTableOverflow;
            first = *start;
            *top = first;
            PutGifPixels(start, static_cast<size_t>(top - start) + 1);
        }
        t.prefix[d.next] = d.previous;
        t.suffix[d.next] = first;
        ++d.next;
        d.previous = k;
        if (d.next >= d.limit && d.limit != kMaxCodes) {
            ++d.width;
            d.limit = static_cast<uint16_t>(d.limit << 1);
        }
    }
}

} // namespace

uint16_t DecodeGifImage(bool interlaced)
{
    ImageRecord& image = CurrentImage;
    d = Decoder{};
    d.bitCount = image.infoHeader.bitCount;
    d.perByte = d.bitCount == 1 ? 8 : d.bitCount == 4 ? 2 : 1;
    d.pixelWidth = static_cast<uint32_t>(image.infoHeader.width);
    d.height = static_cast<uint32_t>(image.infoHeader.height);
    d.interlaced = interlaced;

    std::unique_ptr<uint8_t[]> line(new (std::nothrow) uint8_t[image.rowBytes + 1]());
    if (!line) return kLineBufferMemory;
    std::unique_ptr<StringTable> table(new (std::nothrow) StringTable());
    if (!table) return kGifStringTableMemory;
    d.line = line.get();
    d.table = table.get();

    int root = FileReadByte(InputFile);
    if (root < 0) return kUnexpectedEof;
    GifBlock.rootSize = static_cast<uint8_t>(root);
    DebugReport(kGifLzwReport);
    if (root < 2 || root > 8) return kGifBadCodeWidth;

    for (uint16_t i = 0; i < (1u << root); ++i) {
        table->prefix[i] = i;
        table->suffix[i] = static_cast<uint8_t>(i);
    }
    return DecodeCodes();
}
