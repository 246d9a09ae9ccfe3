// Writes the picture as run-length encoded PCX, top row first: 1-bit pictures
// in 1 plane, 4-bit pictures split into 4 planes of 1 bit, 8-bit pictures in
// 1 plane followed by their 256-colour palette, true-colour pictures in 3
// planes of 8 bits (red, green, blue).
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "core/image.h"
#include "formats/drivers.h"
#include "formats/pcx.h"
#include "platform/base/strings.h"

namespace {

struct PcxLayout {
    uint8_t bitsPerPixel;
    uint8_t planes;
    uint32_t lineData;          // bytes of pixels in one plane line
    uint32_t bytesPerLine;      // lineData made even
};

PcxLayout LayoutOf(const ImageRecord& image)
{
    PcxLayout layout;
    uint16_t bitCount = image.infoHeader.bitCount;
    layout.bitsPerPixel = bitCount == 8 || bitCount == 24 ? 8 : 1;
    layout.planes = bitCount == 4 ? 4 : bitCount == 24 ? 3 : 1;
    layout.lineData = (image.rowBytes + layout.planes - 1) / layout.planes;
    layout.bytesPerLine = layout.lineData + layout.lineData % 2;
    return layout;
}

// count colours the picture shows as red, green, blue.
void CopyColours(uint8_t* rgb, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        Rgb colour = PictureColour(static_cast<uint8_t>(i));
        rgb[3 * i] = colour.red;
        rgb[3 * i + 1] = colour.green;
        rgb[3 * i + 2] = colour.blue;
    }
}

void FillHeader(uint8_t* header, const PcxLayout& layout)
{
    const ImageRecord& image = CurrentImage;
    uint32_t width = static_cast<uint32_t>(image.infoHeader.width);
    uint32_t height = static_cast<uint32_t>(image.infoHeader.height);
    header[0] = kPcxManufacturer;
    // The palette at the end of an 8-bit file, and 3 planes of 8 bits, belong
    // to version 5: other readers take an older version for another layout.
    header[1] = image.subFormat == kSubPcx30 || layout.bitsPerPixel == 8 ? 5 : 2;
    header[2] = 1;
    header[3] = layout.bitsPerPixel;
    PutLe16(header + 8, width - 1);
    PutLe16(header + 10, height - 1);
    PutLe16(header + 12, 300);
    PutLe16(header + 14, 300);
    if (layout.bitsPerPixel == 1) CopyColours(header + 16, std::min<uint32_t>(image.infoHeader.clrUsed, 16));
    header[65] = layout.planes;
    PutLe16(header + 66, layout.bytesPerLine);
    PutLe16(header + 68, 1);
}

// Readers take the extents as signed 16-bit numbers: a picture they cannot
// read back is refused before anything is written.
bool FitsHeader(const ImageRecord& image)
{
    return image.infoHeader.width >= 1 && image.infoHeader.width <= 0x7FFF &&
           image.infoHeader.height >= 1 && image.infoHeader.height <= 0x7FFF;
}

// For one byte of two 4-bit pixels: bit k of the high pixel at bit 1 and of
// the low pixel at bit 0 of byte k of the result (bits 8k to 8k + 7).
constexpr std::array<uint32_t, 256> kSplit = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t b = 0; b < 256; ++b)
        for (uint32_t k = 0; k < 4; ++k) table[b] |= (((b >> (4 + k)) & 1) << 1 | ((b >> k) & 1)) << (8 * k);
    return table;
}();

// Four pixel bytes (8 pixels) into byte g of each of the 4 planes.
void SplitGroup(const uint8_t* in, uint32_t g, uint32_t lineData, uint8_t* planes)
{
    uint32_t v = kSplit[in[0]] << 6 | kSplit[in[1]] << 4 | kSplit[in[2]] << 2 | kSplit[in[3]];
    for (uint32_t k = 0; k < 4; ++k) planes[k * lineData + g] = static_cast<uint8_t>(v >> (8 * k));
}

// A row of blue, green, red pixels into the red, green and blue planes.
void SplitColours(const uint8_t* row, uint32_t width, uint32_t lineData, uint8_t* planes)
{
    uint8_t* red = planes;
    uint8_t* green = planes + lineData;
    uint8_t* blue = planes + 2 * size_t{lineData};
    for (uint32_t x = 0; x < width; ++x, row += 3) {
        blue[x] = row[0];
        green[x] = row[1];
        red[x] = row[2];
    }
}

// A row of 4-bit pixels into 4 planes of lineData bytes each; bits after the
// last pixel are 0.
void SplitPlanes(const uint8_t* row, uint32_t width, uint32_t lineData, uint8_t* planes)
{
    uint32_t groups = width / 8;
    for (uint32_t g = 0; g < groups; ++g) SplitGroup(row + 4 * g, g, lineData, planes);
    uint32_t tail = width % 8;
    if (tail == 0) return;
    uint8_t last[4] = {0, 0, 0, 0};
    uint32_t bytes = (tail + 1) / 2;
    std::memcpy(last, row + 4 * groups, bytes);
    if (tail % 2 != 0) last[bytes - 1] &= 0xF0;
    SplitGroup(last, groups, lineData, planes);
}

// One plane line: runs of 2 to 63 equal bytes as a count byte and the byte,
// a single byte of 0xC0 or more behind 0xC1, then 0x00 up to bytesPerLine.
// Needs at most 2 * bytesPerLine bytes of out.
size_t EncodePlaneLine(const uint8_t* data, uint32_t length, uint32_t bytesPerLine, uint8_t* out)
{
    uint8_t* o = out;
    uint32_t j = 0;
    while (j < length) {
        uint8_t value = data[j];
        uint32_t limit = std::min<uint32_t>(length - j - 1, 62);
        uint32_t same = 0;
        while (same < limit && data[j + 1 + same] == value) ++same;
        if (same >= 1) {
            *o++ = static_cast<uint8_t>(0xC0 + same + 1);
            *o++ = value;
            j += same + 1;
            continue;
        }
        if (value >= 0xC0) *o++ = 0xC1;
        *o++ = value;
        ++j;
    }
    for (; j < bytesPerLine; ++j) *o++ = 0;
    return static_cast<size_t>(o - out);
}

ErrorCode EncodeLines(File& out, const PcxLayout& layout)
{
    const ImageRecord& image = CurrentImage;
    std::unique_ptr<uint8_t[]> encoded(new (std::nothrow) uint8_t[2 * size_t{layout.bytesPerLine}]());
    if (!encoded) return kLineBufferMemory;
    std::unique_ptr<uint8_t[]> planes;
    if (layout.planes > 1) {
        planes.reset(new (std::nothrow) uint8_t[layout.planes * size_t{layout.lineData}]());
        if (!planes) return kLineBufferMemory;
    }
    uint32_t width = static_cast<uint32_t>(image.infoHeader.width);
    uint32_t height = static_cast<uint32_t>(image.infoHeader.height);
    size_t stride = size_t{image.rowBytes} + image.rowPad;
    for (uint32_t r = 0; r < height; ++r) {
        if (r != 0) RefreshStatusField(r, kStatusProgress);
        const uint8_t* data = image.bits.data() + (height - 1 - r) * stride;
        if (layout.planes == 4) SplitPlanes(data, width, layout.lineData, planes.get());
        if (layout.planes == 3) SplitColours(data, width, layout.lineData, planes.get());
        if (planes) data = planes.get();
        for (uint32_t k = 0; k < layout.planes; ++k) {
            size_t size = EncodePlaneLine(data + k * layout.lineData, layout.lineData, layout.bytesPerLine,
                                          encoded.get());
            if (ErrorCode code = WriteBytes(out, encoded.get(), size, kWriteBitmapData); code != kOk) return code;
        }
    }
    return FileFlush(out) ? kOk : kWriteBitmapData;
}

ErrorCode WriteTailPalette(File& out)
{
    uint8_t tail[kPcxTailPaletteSize] = {kPcxPaletteMarker};
    CopyColours(tail + 1, std::min<uint32_t>(CurrentImage.infoHeader.clrUsed, 256));
    return FileWrite(out, tail, sizeof tail) && FileFlush(out) ? kOk : kWritePaletteData;
}

ErrorCode WriteWholeFile(File& out)
{
    PcxLayout layout = LayoutOf(CurrentImage);
    uint8_t header[kPcxHeaderSize] = {};
    FillHeader(header, layout);
    if (!FileWrite(out, header, sizeof header) || !FileFlush(out)) return kWriteFileHeader;

    CursorKind savedCursor = BeginBusyCursor();
    RefreshStatusField(0, kStatusProgress);
    ErrorCode code = EncodeLines(out, layout);
    EndBusyCursor(savedCursor);
    if (code != kOk) return code;

    ErrorCode lastPart = kWriteBitmapData;
    if (layout.bitsPerPixel == 8 && layout.planes == 1) {
        if ((code = WriteTailPalette(out)) != kOk) return code;
        lastPart = kWritePaletteData;
    }
    if (!FinishSave(out)) return lastPart;
    return kOk;
}

} // namespace

ErrorCode WritePcx()
{
    const ImageRecord& image = CurrentImage;
    if (!image.deviceBitmap || !image.complete) return kNothingToSave;
    if (!FitsHeader(image)) return kWriteFileHeader;
    // The new file grows beside the old one and replaces it only when whole.
    File out;
    if (!FileCreate(out, image.path)) return out.createFailure;
    ErrorCode code = WriteWholeFile(out);
    if (code != kOk) FileDiscard(out);
    return code;
}
