// Device-independent bitmap files of 1, 4 and 8 bits, plain or run-length
// encoded. The picture is always held unpacked: run-length data is decoded
// while it is read, and every finished row is shown at once.
#include <algorithm>
#include <cstring>
#include <new>

#include "core/display.h"
#include "core/image.h"
#include "formats/bmp.h"
#include "formats/debug_report.h"
#include "formats/drivers.h"
#include "platform/strings.h"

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

// Reads the information header into bitmapInfo and completes it for a
// picture held unpacked. compressed tells whether the file's pixels are not.
ErrorCode ReadInfoHeader(bool& compressed)
{
    ImageRecord& image = CurrentImage;
    image.hasBitmapInfo = true;
    BitmapInfoHeader& h = image.bitmapInfo.header;
    h = BitmapInfoHeader{};
    uint8_t raw[kBmpInfoHeaderSize];
    if (ReadBytes(InputFile, raw, sizeof raw, kBadBitmapInfoHeader) != kOk || Le32(raw) != kBmpInfoHeaderSize) return kBadBitmapInfoHeader;
    h.size = Le32(raw);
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
    if (h.bitCount == 24) return kNo24BitColour;
    // Other depths have no row layout here, and rows stored top-down (a
    // negative height) have no place in a picture held bottom-up.
    // A picture without pixels describes nothing to show.
    if ((h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8) || h.width <= 0 || h.height <= 0)
        return kBadBitmapInfoHeader;

    compressed = h.compression != kBmpPlain;
    h.compression = kBmpPlain;
    if (compressed && h.sizeImage == 0) return kBmpNoImageSize;
    if (compressed || h.sizeImage == 0) h.sizeImage = ImageSize(h);
    if (h.clrUsed == 0) h.clrUsed = uint32_t{1} << h.bitCount;
    if (h.xPelsPerMeter == 0) h.xPelsPerMeter = Display.pixelsPerMeterX();
    if (h.yPelsPerMeter == 0) h.yPelsPerMeter = Display.pixelsPerMeterY();
    DebugReport(kBmpInfoReport);

    image.infoHeader = h;
    image.rowPad = RowPadding(image.infoHeader);
    image.rowBytes = RowBytes(image.infoHeader);
    return kOk;
}

// The index table after the header, then the file's colour table into the
// global palette. The table must fit SharedBuffer, which caps it at 256.
ErrorCode ReadColourTable()
{
    BitmapInfo& info = CurrentImage.bitmapInfo;
    uint32_t count = info.header.clrUsed;
    if (count > kMaxColours) return kBadPaletteData;
    try {
        info.colorTable.resize(count);
    } catch (const std::bad_alloc&) {
        return kBitmapInfoMemory;
    }
    for (uint32_t i = 0; i < count; ++i) info.colorTable[i] = static_cast<uint16_t>(i);

    if (ErrorCode code = ReadBytes(InputFile, SharedBuffer, size_t{count} * 4, kBadPaletteData); code != kOk) return code;
    uint8_t rgb[3 * kMaxColours];
    for (uint32_t i = 0; i < count; ++i) {
        rgb[3 * i] = SharedBuffer[4 * i + 2];
        rgb[3 * i + 1] = SharedBuffer[4 * i + 1];
        rgb[3 * i + 2] = SharedBuffer[4 * i];
    }
    return BuildPalette(kGlobalSlot, rgb, count, 0);
}

// Where the decoders stand: the write position in bits, the row it belongs
// to (bottom row 0), and which half of the byte a 4-bit pixel goes to.
struct DecodeState {
    uint8_t* bits;
    size_t size;
    size_t stride;
    uint32_t height;
    size_t pos;
    uint32_t row;
    uint32_t repaintedRow;
    bool highNibble;
};

DecodeState s;

// Shows row (counted from the bottom) once it is finished, letting other
// work run first. 1 when the user cleared the picture meanwhile.
ErrorCode RepaintRow(uint32_t row)
{
    if (row <= s.repaintedRow || row >= s.height) return kOk;
    if (ErrorCode code = ShowFinishedRow(row, static_cast<int32_t>(s.height - 1 - row)); code != kOk) return code;
    s.repaintedRow = row;
    return kOk;
}

// Rows come several at a time straight into bits, past the file's own
// buffer, and are then shown one by one, as if each had been read alone.
ErrorCode DecodePlain()
{
    size_t rowsPerRead = s.stride == 0 ? s.height : std::max<size_t>(1, kPlainReadBytes / s.stride);
    for (uint32_t row = 0; row < s.height;) {
        size_t rows = std::min<size_t>(rowsPerRead, s.height - row);
        size_t got = ReadSome(s.bits + row * s.stride, rows * s.stride);
        size_t whole = s.stride == 0 ? rows : got / s.stride;
        for (size_t i = 0; i < whole; ++i, ++row)
            if (ErrorCode code = RepaintRow(row); code != kOk) return code;
        if (whole < rows) return kBadBitmapData;
    }
    return kOk;
}

// Run-length data: runs and literal stretches move on across row ends, as
// they were written; whatever would fall beyond the last row is dropped.

void PutNibble(unsigned pixel)
{
    if (s.pos < s.size) {
        if (s.highNibble) s.bits[s.pos] = static_cast<uint8_t>(pixel << 4);
        else s.bits[s.pos] = static_cast<uint8_t>(s.bits[s.pos] | pixel);
    }
    if (!s.highNibble) s.pos = std::min(s.pos + 1, s.size);
    s.highNibble = !s.highNibble;
}

void PutRun8(unsigned count, uint8_t value)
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
void PutRun4(unsigned count, uint8_t value)
{
    unsigned done = 0;
    if (!s.highNibble) {
        PutNibble(value >> 4);
        done = 1;
    }
    // Now whole bytes: each holds the pixels done and done + 1.
    uint8_t pair = (done % 2 == 0) ? value : static_cast<uint8_t>((value << 4) | (value >> 4));
    size_t bytes = (count - done) / 2;
    size_t take = std::min(bytes, s.size - s.pos);
    if (take > 0) std::memset(s.bits + s.pos, pair, take);
    s.pos += take;
    if ((count - done) % 2 != 0) PutNibble(pair >> 4);
}

ErrorCode ReadLiteral8(unsigned count)
{
    size_t take = std::min<size_t>(count, s.size - s.pos);
    if (ErrorCode code = ReadBytes(InputFile, s.bits + s.pos, take, kBadBitmapData); code != kOk) return code;
    s.pos += take;
    // Pixels beyond the picture are read, not kept.
    if (ErrorCode code = ReadBytes(InputFile, SharedBuffer, count - take, kBadBitmapData); code != kOk) return code;
    return kOk;
}

ErrorCode ReadLiteral4(unsigned count)
{
    for (unsigned i = 0; i < count; i += 2) {
        int pair = FileReadByte(InputFile);
        if (pair < 0) return kBadBitmapData;
        PutNibble(static_cast<unsigned>(pair) >> 4);
        if (i + 1 < count) PutNibble(static_cast<unsigned>(pair) & 0x0F);
    }
    return kOk;
}

// A literal stretch is padded to whole 16-bit words of the file.
bool LiteralIsPadded(unsigned count, bool fourBit)
{
    unsigned bytes = fourBit ? (count + 1) / 2 : count;
    return bytes % 2 != 0;
}

ErrorCode EndLine()
{
    if (ErrorCode code = RepaintRow(s.row); code != kOk) return code;
    if (s.row < s.height) ++s.row;
    s.pos = std::min(s.row * s.stride, s.size);
    s.highNibble = true;
    return kOk;
}

enum class RleState : uint8_t {
    kCode,          // a count and the value it repeats, or a zero and an escape
    kLiteral,       // the pixels of a literal stretch
    kLiteralPad,    // the byte that ends a stretch on a word boundary
};

ErrorCode DecodeRle(bool fourBit)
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
                if (fourBit) PutRun4(count, code[1]);
                else PutRun8(count, code[1]);
                break;
            }
            switch (code[1]) {
            case kBmpEndOfLine:
                if (ErrorCode result = EndLine(); result != kOk) return result;
                break;
            case kBmpEndOfBitmap:
                return kOk;
            case kBmpDelta:
                return kNotImplemented;
            default:
                count = code[1];
                state = RleState::kLiteral;
                break;
            }
            break;
        }
        case RleState::kLiteral:
            if (ErrorCode result = fourBit ? ReadLiteral4(count) : ReadLiteral8(count); result != kOk) return result;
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

ErrorCode Decode(bool compressed)
{
    ImageRecord& image = CurrentImage;
    s = DecodeState{};
    s.bits = image.bits.data();
    s.size = image.bits.size();
    s.stride = size_t{image.rowBytes} + image.rowPad;
    s.height = static_cast<uint32_t>(image.infoHeader.height);
    s.highNibble = true;
    if (!compressed) return DecodePlain();
    return DecodeRle(image.infoHeader.bitCount != 8);
}

// Whether the pixel data left in the file can describe the whole picture,
// checked before the picture is allocated, so that a small file cannot claim
// a large one. Plain rows must all be there. A run-length stream spends 2
// bytes on each code: on an end of line per row it leaves, and on at most 255
// pixels per run or literal, so its codes must reach every row and fill at
// least one row. Failing either ends as reading the data would: with 17.
ErrorCode CheckDataLength(bool compressed)
{
    const ImageRecord& image = CurrentImage;
    uint64_t length = FileLength(InputFile);
    uint64_t position = FileTell(InputFile);
    uint64_t data = length > position ? length - position : 0;
    uint64_t rows = static_cast<uint32_t>(image.infoHeader.height);
    uint64_t width = static_cast<uint32_t>(image.infoHeader.width);
    // Divisions only: no product of file values can overflow.
    if (!compressed) return data / (uint64_t{image.rowBytes} + image.rowPad) >= rows ? kOk : kBadBitmapData;
    uint64_t codes = data / 2;
    return codes >= rows && codes >= (width + 254) / 255 ? kOk : kBadBitmapData;
}

ErrorCode ReadPicture()
{
    ImageRecord& image = CurrentImage;
    if (ErrorCode code = ReadFileHeader(); code != kOk) return code;
    bool compressed = false;
    if (ErrorCode code = ReadInfoHeader(compressed); code != kOk) return code;
    if (ErrorCode code = ReadColourTable(); code != kOk) return code;
    const BitmapInfoHeader& h = image.infoHeader;
    if (ErrorCode code = CheckPictureLimit(h.width, h.height, h.bitCount); code != kOk) return code;
    if (ErrorCode code = CheckDataLength(compressed); code != kOk) return code;
    if (ErrorCode code = AllocateBits(); code != kOk) return code;
    image.deviceBitmap = true;

    CursorKind savedCursor = BeginBusyCursor();
    Display.layoutView();
    ErrorCode code = Decode(compressed);
    EndBusyCursor(savedCursor);
    if (code != kOk) return code;

    image.formatId = kFormatBmp;
    image.subFormat = compressed ? kSubBitmapRle : kSubBitmap;
    image.bitsPerPixel = image.infoHeader.bitCount;
    FinishLoad(kSizeOfInputFile);
    return kOk;
}

} // namespace

ErrorCode ReadBmp()
{
    BmpHeader = BmpFileHeader{};
    return RunRasterLoad(ReadPicture);
}
