// Device-independent bitmap files: 1, 4 and 8 bits with a colour table,
// plain or run-length encoded; 24 bits; 16 and 32 bits with or without bit
// fields, held as 24. Information headers of 40, 108 and 124 bytes and the
// 12-byte one of OS/2; rows bottom-up or top-down. The picture is always
// held unpacked: run-length data is decoded while it is read, and every
// finished row is shown at once.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "core/display.h"
#include "core/image.h"
#include "core/load_steps.h"
#include "formats/bmp.h"
#include "formats/debug_report.h"
#include "formats/drivers.h"
#include "platform/base/strings.h"

BmpFileHeader BmpHeader;

namespace {

constexpr size_t kMaxColours = kSharedBufferSize / 4;
// Large enough that plain rows go from the file to bits in one copy.
constexpr size_t kPlainReadBytes = 4 * kFileBufferSize;

// What was read; nothing is asked of the file for nothing.
size_t ReadSome(void* into, size_t count)
{
    return count == 0 ? 0 : FileRead(InputFile, into, count);
}

ErrorCode ReadFileHeader()
{
    uint8_t raw[kBmpFileHeaderSize];
    if (ReadBytes(InputFile, raw, sizeof raw, kBadImageHeader) != kOk || raw[0] != 'B' || raw[1] != 'M') return kBadImageHeader;
    BmpHeader = BmpFileHeader{{'B', 'M'}, Le32(raw + 2), Le16(raw + 6), Le16(raw + 8), Le32(raw + 10)};
    DebugReport(kBmpFileReport);
    return kOk;
}

// One colour channel of a bit-field pixel: where it lies and how wide it is.
struct Channel {
    uint32_t mask;
    unsigned shift;
    int width;              // 1 to 16 bits
};

// What the file holds beyond the information header the picture keeps.
struct FileLayout {
    uint32_t headerSize;
    uint16_t fileBitCount;          // 16 and 32 are held as 24
    bool compressed;                // run-length encoded
    bool topDown;                   // rows from the top (a negative height)
    bool os2;                       // colour table entries of 3 bytes
    Channel red, green, blue;       // 16 and 32 bits
    uint32_t tableEntries;          // colour table entries in the file
};

// A mask of one run of 1 to 16 bits; false for any other.
bool MakeChannel(uint32_t mask, Channel& channel)
{
    if (mask == 0) return false;
    unsigned shift = 0;
    while ((mask >> shift & 1) == 0) ++shift;
    uint32_t value = mask >> shift;
    if ((value & (value + 1)) != 0 || value > 0xFFFF) return false;
    int width = 0;
    while (value >> width != 0) ++width;
    channel = Channel{mask, shift, width};
    return true;
}

// The masks of 16- and 32-bit pixels: from the header (bit fields), or the
// usual 5-5-5 and 8-8-8.
ErrorCode ReadMasks(FileLayout& layout, const uint8_t* raw, uint32_t compression)
{
    uint32_t red, green, blue;
    if (compression == kBmpBitFields || compression == kBmpAlphaBitFields) {
        // A 40-byte header has them after it; the larger ones in their own fields.
        uint8_t masks[12];
        const uint8_t* m = raw + 40;
        if (layout.headerSize == kBmpInfoHeaderSize) {
            if (ErrorCode code = ReadBytes(InputFile, masks, sizeof masks, kBadBitmapInfoHeader); code != kOk) return code;
            // The alpha mask of compression 6 is not used: alpha is dropped.
            if (compression == kBmpAlphaBitFields &&
                ReadBytes(InputFile, SharedBuffer, 4, kBadBitmapInfoHeader) != kOk)
                return kBadBitmapInfoHeader;
            m = masks;
        }
        red = Le32(m);
        green = Le32(m + 4);
        blue = Le32(m + 8);
    } else if (layout.fileBitCount == 16) {
        red = 0x7C00, green = 0x03E0, blue = 0x001F;
    } else {
        red = 0xFF0000, green = 0xFF00, blue = 0xFF;
    }
    uint32_t pixelBits = layout.fileBitCount == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    bool apart = (red & green) == 0 && (red & blue) == 0 && (green & blue) == 0;
    if (!apart || ((red | green | blue) & ~pixelBits) != 0 || !MakeChannel(red, layout.red) ||
        !MakeChannel(green, layout.green) || !MakeChannel(blue, layout.blue))
        return kBadBitmapInfoHeader;
    return kOk;
}

// Whether the header's compression and bit count describe a picture this
// reader can hold; the code of the refusal otherwise.
ErrorCode CheckDepth(const FileLayout& layout, uint32_t compression, uint16_t bitCount)
{
    // A 64-byte OS/2 header with compression 3 is Huffman coded, 4 there
    // is RLE 24: neither is read, nor any other 64-byte header.
    if (layout.headerSize == kBmpOs2LongHeaderSize)
        return compression == kBmpBitFields ? kBmpHuffman : kBadBitmapInfoHeader;
    if (compression == kBmpJpeg || compression == kBmpPng) return kBmpEmbedded;
    switch (bitCount) {
    case 1: case 4: case 8:
        return compression <= kBmpRle4 ? kOk : kBadBitmapInfoHeader;
    case 24:
        return compression == kBmpPlain ? kOk : kBadBitmapInfoHeader;
    case 16: case 32:
        return compression == kBmpPlain || compression == kBmpBitFields || compression == kBmpAlphaBitFields
                   ? kOk
                   : kBadBitmapInfoHeader;
    default:
        return kBadBitmapInfoHeader;
    }
}

// The fields of the information header, whatever its size, as a 40-byte one.
ErrorCode ParseInfoHeader(FileLayout& layout, BitmapInfoHeader& h, uint8_t* raw)
{
    if (ReadBytes(InputFile, raw, 4, kBadBitmapInfoHeader) != kOk) return kBadBitmapInfoHeader;
    layout.headerSize = Le32(raw);
    switch (layout.headerSize) {
    case kBmpOs2HeaderSize: case kBmpInfoHeaderSize: case kBmpOs2LongHeaderSize: case kBmpV4HeaderSize:
    case kBmpV5HeaderSize:
        break;
    default:
        return kBadBitmapInfoHeader;
    }
    if (ReadBytes(InputFile, raw + 4, layout.headerSize - 4, kBadBitmapInfoHeader) != kOk) return kBadBitmapInfoHeader;
    h.size = layout.headerSize;
    if (layout.headerSize == kBmpOs2HeaderSize) {
        // 16-bit width and height, no compression and no more fields.
        layout.os2 = true;
        h.width = Le16(raw + 4);
        h.height = Le16(raw + 6);
        h.planes = Le16(raw + 8);
        h.bitCount = Le16(raw + 10);
        return kOk;
    }
    h.width = static_cast<int32_t>(Le32(raw + 4));
    h.height = static_cast<int32_t>(Le32(raw + 8));
    h.planes = Le16(raw + 12);
    h.bitCount = Le16(raw + 14);
    h.compression = Le32(raw + 16);
    h.sizeImage = Le32(raw + 20);
    h.xPelsPerMeter = static_cast<int32_t>(Le32(raw + 24));
    h.yPelsPerMeter = static_cast<int32_t>(Le32(raw + 28));
    h.clrUsed = Le32(raw + 32);
    h.clrImportant = Le32(raw + 36);
    return kOk;
}

// Reads the information header into bitmapInfo and completes it for a
// picture held unpacked, at 24 bits when the file has 16 or 32.
ErrorCode ReadInfoHeader(FileLayout& layout)
{
    ImageRecord& image = CurrentImage;
    image.hasBitmapInfo = true;
    BitmapInfoHeader& h = image.bitmapInfo.header;
    h = BitmapInfoHeader{};
    uint8_t raw[kBmpV5HeaderSize];
    if (ErrorCode code = ParseInfoHeader(layout, h, raw); code != kOk) return code;
    if (ErrorCode code = CheckDepth(layout, h.compression, h.bitCount); code != kOk) return code;
    layout.fileBitCount = h.bitCount;
    layout.compressed = h.compression == kBmpRle8 || h.compression == kBmpRle4;
    // Rows stored top-down have a negative height; run-length data is
    // always bottom-up. A picture without pixels describes nothing to show.
    layout.topDown = h.height < 0 && !layout.compressed;
    if (layout.topDown && h.height != INT32_MIN) h.height = -h.height;
    if (h.width <= 0 || h.height <= 0) return kBadBitmapInfoHeader;
    bool fields = h.bitCount == 16 || h.bitCount == 32;
    if (fields)
        if (ErrorCode code = ReadMasks(layout, raw, h.compression); code != kOk) return code;

    if (layout.os2 && h.bitCount <= 8) h.clrUsed = uint32_t{1} << h.bitCount;
    layout.tableEntries = h.clrUsed;
    h.compression = kBmpPlain;
    // The picture as held: 24 bits for bit fields, a 40-byte header
    // whatever the file had. The report shows the file's size and depth.
    BitmapInfoHeader held = h;
    held.size = kBmpInfoHeaderSize;
    held.planes = 1;
    if (fields) held.bitCount = 24;
    if (layout.compressed && h.sizeImage == 0) return kBmpNoImageSize;
    if (layout.compressed || h.sizeImage == 0 || fields) h.sizeImage = ImageSize(held);
    if (held.bitCount == 24) h.clrUsed = 0;
    else if (h.clrUsed == 0) h.clrUsed = uint32_t{1} << h.bitCount;
    // A true-colour file's colours, if any, are a table to pass over.
    if (layout.tableEntries == 0) layout.tableEntries = h.clrUsed;
    if (h.xPelsPerMeter == 0) h.xPelsPerMeter = Display.pixelsPerMeterX();
    if (h.yPelsPerMeter == 0) h.yPelsPerMeter = Display.pixelsPerMeterY();
    DebugReport(kBmpInfoReport);

    h.size = held.size;
    h.planes = held.planes;
    h.bitCount = held.bitCount;
    image.infoHeader = h;
    image.rowPad = RowPadding(image.infoHeader);
    image.rowBytes = RowBytes(image.infoHeader);
    return kOk;
}

// The index table after the header, then the file's colour table into the
// global palette. The table must fit SharedBuffer, which caps it at 256. A
// true-colour picture needs none: the file's table is passed over.
ErrorCode ReadColourTable(const FileLayout& layout)
{
    BitmapInfo& info = CurrentImage.bitmapInfo;
    uint32_t entryBytes = layout.os2 ? 3 : 4;
    if (info.header.bitCount == 24) {
        uint64_t skip = uint64_t{layout.tableEntries} * entryBytes;
        uint64_t end = FileTell(InputFile) + skip;
        return end <= FileLength(InputFile) && FileSeek(InputFile, end) ? kOk : kBadPaletteData;
    }
    uint32_t count = info.header.clrUsed;
    if (count > kMaxColours) return kBadPaletteData;
    try {
        info.colorTable.resize(count);
    } catch (const std::bad_alloc&) {
        return kBitmapInfoMemory;
    }
    for (uint32_t i = 0; i < count; ++i) info.colorTable[i] = static_cast<uint16_t>(i);

    if (ErrorCode code = ReadBytes(InputFile, SharedBuffer, size_t{count} * entryBytes, kBadPaletteData); code != kOk) return code;
    uint8_t rgb[3 * kMaxColours];
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = SharedBuffer + entryBytes * i;
        rgb[3 * i] = entry[2];
        rgb[3 * i + 1] = entry[1];
        rgb[3 * i + 2] = entry[0];
    }
    return BuildPalette(kGlobalSlot, rgb, count, 0);
}

// The pixels start where the file header says, when it says; a writer may
// leave a gap after the colour table. An offset inside the headers is no
// place for pixels.
ErrorCode SeekToPixels(const FileLayout& layout)
{
    uint64_t offset = BmpHeader.offset;
    if (offset == 0) return kOk;
    if (offset < kBmpFileHeaderSize + uint64_t{layout.headerSize}) return kBadBitmapData;
    return offset <= FileLength(InputFile) && FileSeek(InputFile, offset) ? kOk : kBadBitmapData;
}

// Where the decoders stand: the write position in bits, the row it belongs
// to (bottom row 0), and which half of the byte a 4-bit pixel goes to.
struct DecodeState {
    const FileLayout& layout;
    uint8_t* bits;
    size_t size;
    size_t stride;
    uint32_t height;
    size_t pos;
    uint32_t row;
    uint32_t repaintedRow;
    bool highNibble;
};

// Shows row (counted from the bottom) once it is finished, letting other
// work run first. 1 when the user cleared the picture meanwhile.
ErrorCode RepaintRow(DecodeState& s, uint32_t row)
{
    if (row <= s.repaintedRow || row >= s.height) return kOk;
    if (ErrorCode code = ShowFinishedRow(row, static_cast<int32_t>(s.height - 1 - row)); code != kOk) return code;
    s.repaintedRow = row;
    return kOk;
}

// The bytes of one row in the file, padded to 4. Widths below 2^31 at up to
// 32 bits: no overflow in 64 bits.
uint64_t FileStride(const FileLayout& layout)
{
    return (static_cast<uint64_t>(CurrentImage.infoHeader.width) * layout.fileBitCount + 31) / 32 * 4;
}

// A channel's value widened to 8 bits by repeating its bits (so 0 stays 0
// and the largest value becomes 255), or narrowed to its top 8.
uint8_t ChannelValue(const Channel& c, uint32_t pixel)
{
    uint32_t value = (pixel & c.mask) >> c.shift;
    if (c.width >= 8) return static_cast<uint8_t>(value >> (c.width - 8));
    uint32_t wide = 0;
    for (int at = 8 - c.width; at > -c.width; at -= c.width) wide |= at >= 0 ? value << at : value >> -at;
    return static_cast<uint8_t>(wide);
}

// 16- or 32-bit pixels of the file into blue, green, red; alpha is dropped.
void ConvertFields(const FileLayout& layout, const uint8_t* in, uint32_t width, uint8_t* out)
{
    unsigned bytes = layout.fileBitCount / 8;
    for (uint32_t x = 0; x < width; ++x, in += bytes, out += 3) {
        uint32_t pixel = bytes == 2 ? Le16(in) : Le32(in);
        out[0] = ChannelValue(layout.blue, pixel);
        out[1] = ChannelValue(layout.green, pixel);
        out[2] = ChannelValue(layout.red, pixel);
    }
}

// Rows one at a time through a line buffer: from the top when stored so,
// converted from 16 or 32 bits when stored so.
ErrorCode DecodeRowByRow(DecodeState& s)
{
    const FileLayout& layout = s.layout;
    size_t fileStride = FileStride(layout);
    std::unique_ptr<uint8_t[]> line(new (std::nothrow) uint8_t[fileStride]);
    if (!line) return kLineBufferMemory;
    uint32_t width = static_cast<uint32_t>(CurrentImage.infoHeader.width);
    for (uint32_t r = 0; r < s.height; ++r) {
        if (ReadSome(line.get(), fileStride) != fileStride) return kBadBitmapData;
        uint32_t fromBottom = layout.topDown ? s.height - 1 - r : r;
        uint8_t* row = s.bits + fromBottom * s.stride;
        if (layout.fileBitCount == CurrentImage.infoHeader.bitCount) std::memcpy(row, line.get(), s.stride);
        else ConvertFields(layout, line.get(), width, row);
        // As elsewhere, the first row is shown with the last.
        if (r == 0) continue;
        if (ErrorCode code = ShowFinishedRow(r, static_cast<int32_t>(s.height - 1 - fromBottom)); code != kOk) return code;
    }
    return kOk;
}

// Rows come several at a time straight into bits, past the file's own
// buffer, and are then shown one by one, as if each had been read alone.
ErrorCode DecodePlain(DecodeState& s)
{
    if (s.layout.topDown || s.layout.fileBitCount != CurrentImage.infoHeader.bitCount) return DecodeRowByRow(s);
    size_t rowsPerRead = s.stride == 0 ? s.height : std::max<size_t>(1, kPlainReadBytes / s.stride);
    for (uint32_t row = 0; row < s.height;) {
        size_t rows = std::min<size_t>(rowsPerRead, s.height - row);
        size_t got = ReadSome(s.bits + row * s.stride, rows * s.stride);
        size_t whole = s.stride == 0 ? rows : got / s.stride;
        for (size_t i = 0; i < whole; ++i, ++row)
            if (ErrorCode code = RepaintRow(s, row); code != kOk) return code;
        if (whole < rows) return kBadBitmapData;
    }
    return kOk;
}

// Run-length data: runs and literal stretches move on across row ends, as
// they were written; whatever would fall beyond the last row is dropped.

void PutNibble(DecodeState& s, unsigned pixel)
{
    if (s.pos < s.size) {
        if (s.highNibble) s.bits[s.pos] = static_cast<uint8_t>(pixel << 4);
        else s.bits[s.pos] = static_cast<uint8_t>(s.bits[s.pos] | pixel);
    }
    if (!s.highNibble) s.pos = std::min(s.pos + 1, s.size);
    s.highNibble = !s.highNibble;
}

void PutRun8(DecodeState& s, unsigned count, uint8_t value)
{
    size_t take = std::min<size_t>(count, s.size - s.pos);
    uint8_t* out = s.bits + s.pos;
    s.pos += take;
    // Short runs are most of a noisy picture's codes: no call for them.
    if (take <= 8) {
        for (size_t i = 0; i < take; ++i) out[i] = value;
        return;
    }
    std::memset(out, value, take);
}

// Pixels alternate between the value's two halves, high half first.
void PutRun4(DecodeState& s, unsigned count, uint8_t value)
{
    unsigned done = 0;
    if (!s.highNibble) {
        PutNibble(s, value >> 4);
        done = 1;
    }
    // Now whole bytes: each holds the pixels done and done + 1.
    uint8_t pair = (done % 2 == 0) ? value : static_cast<uint8_t>((value << 4) | (value >> 4));
    size_t bytes = (count - done) / 2;
    size_t take = std::min(bytes, s.size - s.pos);
    if (take > 0) std::memset(s.bits + s.pos, pair, take);
    s.pos += take;
    if ((count - done) % 2 != 0) PutNibble(s, pair >> 4);
}

ErrorCode ReadLiteral8(DecodeState& s, unsigned count)
{
    size_t take = std::min<size_t>(count, s.size - s.pos);
    if (ErrorCode code = ReadBytes(InputFile, s.bits + s.pos, take, kBadBitmapData); code != kOk) return code;
    s.pos += take;
    // Pixels beyond the picture are read, not kept.
    if (ErrorCode code = ReadBytes(InputFile, SharedBuffer, count - take, kBadBitmapData); code != kOk) return code;
    return kOk;
}

ErrorCode ReadLiteral4(DecodeState& s, unsigned count)
{
    for (unsigned i = 0; i < count; i += 2) {
        int pair = FileReadByte(InputFile);
        if (pair < 0) return kBadBitmapData;
        PutNibble(s, static_cast<unsigned>(pair) >> 4);
        if (i + 1 < count) PutNibble(s, static_cast<unsigned>(pair) & 0x0F);
    }
    return kOk;
}

// A literal stretch is padded to whole 16-bit words of the file.
bool LiteralIsPadded(unsigned count, bool fourBit)
{
    unsigned bytes = fourBit ? (count + 1) / 2 : count;
    return bytes % 2 != 0;
}

ErrorCode EndLine(DecodeState& s)
{
    if (ErrorCode code = RepaintRow(s, s.row); code != kOk) return code;
    if (s.row < s.height) ++s.row;
    s.pos = std::min(s.row * s.stride, s.size);
    s.highNibble = true;
    return kOk;
}

// A delta moves the write position right and up; the pixels it passes keep
// the fill, index 0. The rows it leaves are finished.
ErrorCode Delta(DecodeState& s, uint8_t right, uint8_t up, bool fourBit)
{
    uint64_t rowStart = uint64_t{s.row} * s.stride;
    uint64_t column = s.pos > rowStart ? (s.pos - rowStart) * (fourBit ? 2 : 1) : 0;
    if (fourBit && !s.highNibble) ++column;
    column += right;
    for (unsigned i = 0; i < up && s.row < s.height; ++i) {
        if (ErrorCode code = RepaintRow(s, s.row); code != kOk) return code;
        ++s.row;
    }
    uint64_t pos = uint64_t{s.row} * s.stride + (fourBit ? column / 2 : column);
    s.pos = static_cast<size_t>(std::min<uint64_t>(pos, s.size));
    s.highNibble = !fourBit || column % 2 == 0;
    return kOk;
}

enum class RleState : uint8_t {
    kCode,          // a count and the value it repeats, or a zero and an escape
    kLiteral,       // the pixels of a literal stretch
    kLiteralPad,    // the byte that ends a stretch on a word boundary
};

ErrorCode DecodeRle(DecodeState& s, bool fourBit)
{
    RleState state = RleState::kCode;
    unsigned count = 0;
    for (;;) {
        switch (state) {
        case RleState::kCode: {
            uint8_t code[2];
            if (ReadBytes(InputFile, code, 2, kBadBitmapData) != kOk) return kBadBitmapData;
            count = code[0];
            if (count != 0) {
                if (fourBit) PutRun4(s, count, code[1]);
                else PutRun8(s, count, code[1]);
                break;
            }
            switch (code[1]) {
            case kBmpEndOfLine:
                if (ErrorCode result = EndLine(s); result != kOk) return result;
                break;
            case kBmpEndOfBitmap:
                return kOk;
            case kBmpDelta: {
                uint8_t move[2];
                if (ReadBytes(InputFile, move, 2, kBadBitmapData) != kOk) return kBadBitmapData;
                if (ErrorCode result = Delta(s, move[0], move[1], fourBit); result != kOk) return result;
                break;
            }
            default:
                count = code[1];
                state = RleState::kLiteral;
                break;
            }
            break;
        }
        case RleState::kLiteral:
            if (ErrorCode result = fourBit ? ReadLiteral4(s, count) : ReadLiteral8(s, count); result != kOk) return result;
            state = LiteralIsPadded(count, fourBit) ? RleState::kLiteralPad : RleState::kCode;
            break;
        case RleState::kLiteralPad:
            // Its value does not matter; a file that ends here fails at the next code.
            FileReadByte(InputFile);
            state = RleState::kCode;
            break;
        }
    }
}

ErrorCode Decode(const FileLayout& layout)
{
    ImageRecord& image = CurrentImage;
    DecodeState s{layout, image.bits.data(), image.bits.size(), size_t{image.rowBytes} + image.rowPad,
                  static_cast<uint32_t>(image.infoHeader.height), 0, 0, 0, true};
    if (!layout.compressed) return DecodePlain(s);
    return DecodeRle(s, image.infoHeader.bitCount != 8);
}

// Whether the pixel data left in the file can describe the whole picture,
// checked before the picture is allocated, so that a small file cannot claim
// a large one. Plain rows must all be there. A run-length stream spends 2
// bytes on each code: on an end of line per row it leaves (or 4 on a delta
// that leaves up to 255), and on at most 255 pixels per run or literal, so
// its codes must reach every row and fill at least one row. Failing either
// ends as reading the data would: with 17.
ErrorCode CheckDataLength(const FileLayout& layout)
{
    const ImageRecord& image = CurrentImage;
    uint64_t length = FileLength(InputFile);
    uint64_t position = FileTell(InputFile);
    uint64_t data = length > position ? length - position : 0;
    uint64_t rows = static_cast<uint32_t>(image.infoHeader.height);
    uint64_t width = static_cast<uint32_t>(image.infoHeader.width);
    // Divisions only: no product of file values can overflow.
    if (!layout.compressed) return data / FileStride(layout) >= rows ? kOk : kBadBitmapData;
    uint64_t codes = data / 2;
    uint64_t reach = data / 4 * 255 + data % 4 / 2;
    return reach >= rows && codes >= (width + 254) / 255 ? kOk : kBadBitmapData;
}

ErrorCode ReadPicture()
{
    ImageRecord& image = CurrentImage;
    FileLayout layout{};
    if (ErrorCode code = ReadFileHeader(); code != kOk) return code;
    if (ErrorCode code = ReadInfoHeader(layout); code != kOk) return code;
    if (ErrorCode code = ReadColourTable(layout); code != kOk) return code;
    if (ErrorCode code = SeekToPixels(layout); code != kOk) return code;
    const BitmapInfoHeader& h = image.infoHeader;
    if (ErrorCode code = CheckPictureLimit(h.width, h.height, h.bitCount); code != kOk) return code;
    if (ErrorCode code = CheckDataLength(layout); code != kOk) return code;
    if (ErrorCode code = AllocateBits(); code != kOk) return code;
    image.deviceBitmap = true;

    if (ErrorCode code = DecodeUnderBusyCursor([&] { return Decode(layout); }); code != kOk) return code;
    FinishPictureLoad({kFormatBmp, layout.compressed ? kSubBitmapRle : kSubBitmap, image.infoHeader.bitCount});
    return kOk;
}

} // namespace

ErrorCode ReadBmp()
{
    BmpHeader = BmpFileHeader{};
    return RunRasterLoad(ReadPicture);
}
