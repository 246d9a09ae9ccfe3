// PCX versions 2 and 5: run-length encoded lines of 1 bit in 1 plane, 1 bit
// in 2, 3 or 4 planes and 2 or 4 bits in 1 plane (made into 4-bit pixels),
// 8 bits in 1 plane with a 256-colour palette at the end of the file, or 8
// bits in 3 planes of red, green and blue (true colour). Lines come top row
// first.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "core/image.h"
#include "core/load_steps.h"
#include "formats/debug_report.h"
#include "formats/drivers.h"
#include "formats/pcx.h"
#include "platform/base/strings.h"

PcxHeaderRecord PcxHeader;

namespace {

// The pixel data is read through SharedBuffer in blocks of its size.
struct InputBlock {
    uint16_t left;      // bytes of the block not yet taken
    uint16_t index;     // the next one
};

void ParseHeader(const uint8_t* raw)
{
    PcxHeaderRecord& h = PcxHeader;
    h.manufacturer = raw[0];
    h.version = raw[1];
    h.encoding = raw[2];
    h.bitsPerPixel = raw[3];
    h.xMin = Le16(raw + 4);
    h.yMin = Le16(raw + 6);
    h.xMax = Le16(raw + 8);
    h.yMax = Le16(raw + 10);
    h.hResolution = Le16(raw + 12);
    h.vResolution = Le16(raw + 14);
    std::memcpy(h.palette, raw + 16, sizeof h.palette);
    h.reserved = raw[64];
    h.planes = raw[65];
    h.bytesPerLine = Le16(raw + 66);
    h.paletteType = Le16(raw + 68);
}

// The extent from min to max, counted as the file's own 16-bit numbers.
int32_t Extent(uint16_t min, uint16_t max)
{
    return static_cast<int16_t>(static_cast<uint16_t>(max - min + 1));
}

bool Refill(InputBlock& in)
{
    size_t got = FileRead(InputFile, SharedBuffer, kSharedBufferSize);
    in.left = static_cast<uint16_t>(got);
    in.index = 0;
    return got > 0;
}

bool NextByte(InputBlock& in, uint8_t& byte)
{
    if (in.left == 0 && !Refill(in)) return false;
    byte = SharedBuffer[in.index++];
    --in.left;
    return true;
}

// The line buffer has this much room after the line, so that every run can
// be stored as one fixed-size fill; what lands there is never used.
constexpr size_t kRunSlack = 64;

// One encoded line of length bytes. A run that reaches past the line's end
// ends it; the rest of the run is dropped.
ErrorCode DecodeLine(InputBlock& in, uint8_t* line, size_t length)
{
    size_t count = 0;
    while (count < length) {
        // While the block still holds a count byte and its data byte, no refill
        // can come between them.
        const uint8_t* p = SharedBuffer + in.index;
        const uint8_t* end = p + in.left;
        while (count < length && end - p >= 2) {
            uint8_t b = *p++;
            if (b < 0xC0) {
                line[count++] = b;
                continue;
            }
            std::memset(line + count, *p++, kRunSlack);
            count = std::min<size_t>(count + (b & 0x3F), length);
        }
        in.index = static_cast<uint16_t>(p - SharedBuffer);
        in.left = static_cast<uint16_t>(end - p);
        if (count >= length) break;

        uint8_t b, value;
        if (!NextByte(in, b)) return kUnexpectedEof;
        if (b < 0xC0) {
            line[count++] = b;
            continue;
        }
        if (!NextByte(in, value)) return kUnexpectedEof;
        size_t run = std::min<size_t>(b & 0x3F, length - count);
        std::memset(line + count, value, run);
        count += run;
    }
    return kOk;
}

// The pixel layouts a file may have, by bits per pixel and planes.
enum class PcxLayout : uint8_t {
    kUnknown,
    kOneBit,            // 1 x 1: 2 colours
    kPlanarBits,        // 1 x 2, 3 or 4: 4, 8 or 16 colours, one bit of the index per plane
    kTwoBits,           // 2 x 1: 4 colours
    kFourBits,          // 4 x 1: 16 colours
    kEightBits,         // 8 x 1: 256 colours, the palette at the end
    kTrueColour,        // 8 x 3: red, green and blue planes
};

PcxLayout LayoutOf(const PcxHeaderRecord& h)
{
    if (h.bitsPerPixel == 1 && h.planes == 1) return PcxLayout::kOneBit;
    if (h.bitsPerPixel == 1 && h.planes >= 2 && h.planes <= 4) return PcxLayout::kPlanarBits;
    if (h.bitsPerPixel == 2 && h.planes == 1) return PcxLayout::kTwoBits;
    if (h.bitsPerPixel == 4 && h.planes == 1) return PcxLayout::kFourBits;
    if (h.bitsPerPixel == 8 && h.planes == 1) return PcxLayout::kEightBits;
    if (h.bitsPerPixel == 8 && h.planes == 3) return PcxLayout::kTrueColour;
    return PcxLayout::kUnknown;
}

// The bit count the picture is held at: fewer than 16 colours take 4 bits.
uint16_t HeldBitCount(PcxLayout layout)
{
    switch (layout) {
    case PcxLayout::kOneBit: return 1;
    case PcxLayout::kEightBits: return 8;
    case PcxLayout::kTrueColour: return 24;
    default: return 4;
    }
}

// For one plane byte: its 8 pixels' bits placed as bit 0 of 4-bit pixels,
// two to a byte, high half first; byte j of the result at bits 8j to 8j + 7.
constexpr std::array<uint32_t, 256> kSpread = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t b = 0; b < 256; ++b)
        for (uint32_t x = 0; x < 8; ++x)
            if (b & (0x80u >> x)) table[b] |= 1u << (8 * (x / 2) + (x % 2 ? 0 : 4));
    return table;
}();

// Byte g of the planes (8 pixels, those outside mask cleared) as the next
// bytes of 4-bit pixels. Planes past the file's count stand for 0 bits.
void StoreGroup(const uint8_t* const plane[4], uint32_t planes, uint32_t g, uint8_t mask, uint8_t* out,
                uint32_t bytes)
{
    uint32_t v = 0;
    for (uint32_t k = 0; k < planes; ++k) v |= kSpread[plane[k][g] & mask] << k;
    for (uint32_t j = 0; j < bytes; ++j) out[j] = static_cast<uint8_t>(v >> (8 * j));
}

// Two to four planes of 1 bit into 4-bit pixels, plane k giving bit k of the
// index.
void MergePlanes(const uint8_t* line, uint32_t planes, uint32_t bytesPerLine, uint32_t width, uint8_t* row)
{
    const uint8_t* plane[4] = {line, line + bytesPerLine, line + 2 * bytesPerLine, line + 3 * bytesPerLine};
    uint32_t groups = width / 8;
    for (uint32_t g = 0; g < groups; ++g) StoreGroup(plane, planes, g, 0xFF, row + 4 * g, 4);
    uint32_t tail = width % 8;
    if (tail != 0)
        StoreGroup(plane, planes, groups, static_cast<uint8_t>(0xFF00u >> tail), row + 4 * groups, (tail + 1) / 2);
}

// For one byte of four 2-bit pixels: the same pixels as two bytes of 4-bit
// ones, the first in the low byte.
constexpr std::array<uint16_t, 256> kWiden2 = [] {
    std::array<uint16_t, 256> table{};
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t p0 = b >> 6, p1 = (b >> 4) & 3, p2 = (b >> 2) & 3, p3 = b & 3;
        table[b] = static_cast<uint16_t>((p0 << 4 | p1) | (p2 << 4 | p3) << 8);
    }
    return table;
}();

void WidenTwoBits(const uint8_t* line, uint32_t width, uint8_t* row)
{
    uint32_t outBytes = (width + 1) / 2;
    for (uint32_t j = 0; j < outBytes; ++j) {
        uint16_t pair = kWiden2[line[j / 2]];
        row[j] = static_cast<uint8_t>(j % 2 == 0 ? pair : pair >> 8);
    }
    // A last pixel alone in its byte: the low half belongs to no pixel.
    if (width % 2 != 0) row[outBytes - 1] &= 0xF0;
}

// The red, green and blue planes into pixels of blue, green, red.
void InterleavePlanes(const uint8_t* line, uint32_t bytesPerLine, uint32_t width, uint8_t* row)
{
    const uint8_t* red = line;
    const uint8_t* green = line + bytesPerLine;
    const uint8_t* blue = line + 2 * size_t{bytesPerLine};
    for (uint32_t x = 0; x < width; ++x, row += 3) {
        row[0] = blue[x];
        row[1] = green[x];
        row[2] = red[x];
    }
}

void StoreLine(const uint8_t* line, int32_t r)
{
    const ImageRecord& image = CurrentImage;
    const PcxHeaderRecord& h = PcxHeader;
    int32_t height = image.infoHeader.height;
    uint32_t width = static_cast<uint32_t>(image.infoHeader.width);
    size_t stride = size_t{image.rowBytes} + image.rowPad;
    uint8_t* row = CurrentImage.bits.data() + static_cast<size_t>(height - 1 - r) * stride;
    switch (LayoutOf(h)) {
    case PcxLayout::kPlanarBits: MergePlanes(line, h.planes, h.bytesPerLine, width, row); break;
    case PcxLayout::kTwoBits: WidenTwoBits(line, width, row); break;
    case PcxLayout::kTrueColour: InterleavePlanes(line, h.bytesPerLine, width, row); break;
    default: std::memcpy(row, line, image.rowBytes); break;
    }
    // As in the other 4-bit layouts, the half byte after the last pixel is clear.
    if (LayoutOf(h) == PcxLayout::kFourBits && width % 2 != 0) row[width / 2] &= 0xF0;
}

ErrorCode DecodePixels()
{
    const PcxHeaderRecord& h = PcxHeader;
    size_t lineLength = size_t{h.planes} * h.bytesPerLine;
    std::unique_ptr<uint8_t[]> line(new (std::nothrow) uint8_t[lineLength + kRunSlack]());
    if (!line) return kLineBufferMemory;
    InputBlock in{0, 0};
    int32_t height = CurrentImage.infoHeader.height;
    int32_t repainted = 0;
    for (int32_t r = 0; r < height; ++r) {
        if (r > repainted) {
            if (ErrorCode code = ShowFinishedRow(static_cast<uint32_t>(r), r - 1); code != kOk) return code;
            repainted = r;
        }
        if (ErrorCode code = DecodeLine(in, line.get(), lineLength); code != kOk) return code;
        StoreLine(line.get(), r);
    }
    return kOk;
}

// The palette of a 256-colour file: the marker and 768 bytes that end it.
ErrorCode ReadTailPalette(uint8_t* tail)
{
    uint64_t length = FileLength(InputFile);
    if (length < kPcxTailPaletteSize || !FileSeek(InputFile, length - kPcxTailPaletteSize) ||
        ReadBytes(InputFile, tail, kPcxTailPaletteSize, kBadPaletteData) != kOk || tail[0] != kPcxPaletteMarker)
        return kBadPaletteData;
    // A seek that fails here fails the first read of the pixels.
    FileSeek(InputFile, kPcxHeaderSize);
    return kOk;
}

// Whether the file is long enough for the encoded lines of all rows, checked
// before the picture is allocated so that a small file cannot claim a large
// one: a line takes at least 2 bytes for every 63 of its bytes (the longest
// run, which never reaches into the next line) and 1 byte for a single one.
bool DataCanFill(uint32_t rows, bool tailPalette)
{
    const PcxHeaderRecord& h = PcxHeader;
    uint64_t length = FileLength(InputFile);
    uint64_t reserved = kPcxHeaderSize + (tailPalette ? kPcxTailPaletteSize : 0);
    uint64_t data = length > reserved ? length - reserved : 0;
    uint64_t lineLength = uint64_t{h.planes} * h.bytesPerLine;
    uint64_t lineMinimum = 2 * (lineLength / 63) + std::min<uint64_t>(lineLength % 63, 2);
    // Below 2^18 bytes a line and 2^15 rows: no overflow.
    return data >= rows * lineMinimum;
}

ErrorCode ReadHeaderAndPixels()
{
    ImageRecord& image = CurrentImage;
    const PcxHeaderRecord& h = PcxHeader;
    uint8_t raw[kPcxHeaderSize];
    if (ErrorCode code = ReadBytes(InputFile, raw, sizeof raw, kBadImageHeader); code != kOk) return code;
    ParseHeader(raw);
    bool knownVersion = h.version == 0 || h.version == 2 || h.version == 3 || h.version == 5;
    if (h.manufacturer != kPcxManufacturer || !knownVersion || h.encoding != 1) return kBadImageHeader;
    int32_t width = Extent(h.xMin, h.xMax);
    int32_t height = Extent(h.yMin, h.yMax);
    // A maximum before its minimum, or beyond the signed range, describes no picture.
    if (width < 1 || height < 1) return kBadImageHeader;
    if (h.version == 0 || h.version == 3) return kNotImplemented;
    DebugReport(kPcxHeaderReport);

    // Other layouts (4 planes of 8 bits, say) have no colours this program
    // knows how to read from them.
    PcxLayout layout = LayoutOf(h);
    if (layout == PcxLayout::kUnknown) return kNotImplemented;
    uint16_t bitCount = HeldBitCount(layout);
    // The colours the file's indices choose from; none for true colour.
    uint32_t colors = layout == PcxLayout::kTrueColour ? 0 : 1u << (h.bitsPerPixel * h.planes);
    // A plane line too short for the width would leave the picture's right
    // part undescribed. Below 2^15 pixels of at most 8 bits: no overflow.
    uint32_t planeBytes = (static_cast<uint32_t>(width) * h.bitsPerPixel + 7) / 8;
    if (h.bytesPerLine < planeBytes) return kBadImageHeader;

    bool tailPalette = layout == PcxLayout::kEightBits;
    if (colors != 0) {
        uint8_t tail[kPcxTailPaletteSize];
        const uint8_t* rgb = h.palette;
        if (tailPalette) {
            if (ErrorCode code = ReadTailPalette(tail); code != kOk) return code;
            rgb = tail + 1;
        }
        // Common writers leave a two-colour file's header palette zero: two
        // equal colours can never be what the file means, so it is black and white.
        static constexpr uint8_t kBlackAndWhite[6] = {0, 0, 0, 255, 255, 255};
        if (layout == PcxLayout::kOneBit && std::memcmp(rgb, rgb + 3, 3) == 0) rgb = kBlackAndWhite;
        if (ErrorCode code = BuildPalette(kGlobalSlot, rgb, colors, 0); code != kOk) return code;
    }
    image.backgroundIndex = 0;
    if (ErrorCode code = CheckPictureLimit(width, height, bitCount); code != kOk) return code;
    if (!DataCanFill(static_cast<uint32_t>(height), tailPalette)) return kUnexpectedEof;
    if (ErrorCode code = BuildBitmapInfo(width, height, bitCount, colors); code != kOk) return code;

    // Unlike the other readers, a PCX load finishes while the busy cursor still shows.
    return DecodeUnderBusyCursor([&] {
        ErrorCode code = DecodePixels();
        if (code == kOk) FinishPictureLoad({kFormatPcx, h.version == 5 ? kSubPcx30 : kSubPcx28, bitCount});
        return code;
    });
}

} // namespace

ErrorCode ReadPcx()
{
    PcxHeader = PcxHeaderRecord{};
    return RunRasterLoad(ReadHeaderAndPixels);
}
