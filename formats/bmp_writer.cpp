// Device-independent bitmap files, plain or run-length encoded (RLE 8 for
// 8-bit pictures, RLE 4 for 4-bit ones); true colour only plain. The
// compressed length is known only at the end, so the two size fields are
// patched once the pixels are out.
// The file grows beside the target and replaces it only once it is whole.
#include <new>
#include <vector>

#include "core/image.h"
#include "formats/bmp.h"
#include "formats/drivers.h"
#include "platform/base/strings.h"

namespace {

constexpr uint64_t kFileSizeField = 2;
constexpr uint64_t kImageSizeField = 34;
constexpr uint32_t kMaxRun8 = 255;
// An even piece, so a long RLE 4 run keeps its alternation across codes.
constexpr uint32_t kMaxRun4 = 254;
constexpr uint32_t kMaxLiteral = 254;

uint32_t CompressionFor(SubFormat subFormat, uint16_t bitCount)
{
    if (subFormat != kSubBitmapRle) return kBmpPlain;
    if (bitCount == 8) return kBmpRle8;
    if (bitCount == 4) return kBmpRle4;
    return kBmpPlain;
}

ErrorCode WriteHeaders(File& out, const BitmapInfoHeader& h, uint32_t offset, uint32_t fileSize)
{
    uint8_t file[kBmpFileHeaderSize] = {'B', 'M'};
    PutLe32(file + 2, fileSize);
    PutLe32(file + 10, offset);
    if (ErrorCode code = WriteBytes(out, file, sizeof file, kWriteFileHeader); code != kOk) return code;

    uint8_t info[kBmpInfoHeaderSize] = {};
    PutLe32(info, h.size);
    PutLe32(info + 4, static_cast<uint32_t>(h.width));
    PutLe32(info + 8, static_cast<uint32_t>(h.height));
    PutLe16(info + 12, h.planes);
    PutLe16(info + 14, h.bitCount);
    PutLe32(info + 16, h.compression);
    PutLe32(info + 20, h.sizeImage);
    PutLe32(info + 24, static_cast<uint32_t>(h.xPelsPerMeter));
    PutLe32(info + 28, static_cast<uint32_t>(h.yPelsPerMeter));
    PutLe32(info + 32, h.clrUsed);
    PutLe32(info + 36, h.clrImportant);
    return WriteBytes(out, info, sizeof info, kBmpWriteInfoHeader);
}

// One entry per colour the header declares, so that the offset field and the
// table agree: the colours the picture shows.
ErrorCode WriteColourTable(File& out, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        Rgb colour = PictureColour(static_cast<uint8_t>(i));
        uint8_t quad[4] = {colour.blue, colour.green, colour.red, 0};
        if (ErrorCode code = WriteBytes(out, quad, sizeof quad, kWritePaletteData); code != kOk) return code;
    }
    return kOk;
}

// One row's codes. Its capacity is reserved for the worst case, 2 bytes a
// pixel plus the end of line: no code costs more than 2 bytes per pixel it
// covers (a one-pixel run; a literal stretch of m >= 3 pixels takes at most
// m + 3 bytes at 8 bits and fewer at 4).
using Line = std::vector<uint8_t>;

void Code(Line& line, uint8_t first, uint8_t second)
{
    line.push_back(first);
    line.push_back(second);
}

void Run8(Line& line, uint32_t count, uint8_t value)
{
    for (; count > kMaxRun8; count -= kMaxRun8) Code(line, kMaxRun8, value);
    Code(line, static_cast<uint8_t>(count), value);
}

void Literal8(Line& line, const uint8_t* pixels, uint32_t count)
{
    for (; count > kMaxLiteral; count -= kMaxLiteral, pixels += kMaxLiteral) {
        Code(line, 0, kMaxLiteral);
        line.insert(line.end(), pixels, pixels + kMaxLiteral);
    }
    if (count >= 3) {
        Code(line, 0, static_cast<uint8_t>(count));
        line.insert(line.end(), pixels, pixels + count);
        if (count % 2 != 0) line.push_back(0);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) Code(line, 1, pixels[i]);
}

// Two equal neighbours end a literal stretch: the first stays in it, the
// second begins a run. A stretch of two goes out as two one-pixel runs.
void EncodeRow8(Line& line, const uint8_t* p, uint32_t width)
{
    uint32_t run = 0, literal = 0, start = 0, i = 0;
    uint8_t value = 0;
    bool takeValue = true;
    while (i < width) {
        if (takeValue) {
            value = p[i];
            takeValue = false;
        }
        if (p[i] == value) {
            if (literal == 0) {
                ++run;
                ++i;
                continue;
            }
            if (literal == 2 && i == width - 2) {
                Code(line, 1, p[start]);
                Code(line, 1, p[start + 1]);
            } else {
                if (literal == 2) {
                    literal = 3;
                    ++i;
                }
                Literal8(line, p + start, literal);
            }
            literal = 0;
            start = i;
            takeValue = true;
        } else if (run >= 2) {
            Run8(line, run, value);
            run = 0;
            start = i;
            takeValue = true;
        } else {
            literal += run + 1;
            run = 0;
            value = p[i];
            ++i;
        }
    }
    if (run > 0) Run8(line, run, value);
    if (literal == 2) {
        Code(line, 1, p[start]);
        Code(line, 1, p[start + 1]);
    } else if (literal > 0) {
        Literal8(line, p + start, literal);
    }
}

uint8_t Pixel4(const uint8_t* row, uint32_t x)
{
    return static_cast<uint8_t>((row[x / 2] >> (x % 2 != 0 ? 0 : 4)) & 0x0F);
}

// A run of count pixels from start alternates its first two colours.
void Run4(Line& line, const uint8_t* row, uint32_t start, uint32_t count, uint32_t width)
{
    uint8_t second = start + 1 < width ? Pixel4(row, start + 1) : 0;
    uint8_t value = static_cast<uint8_t>(Pixel4(row, start) << 4 | second);
    for (; count > kMaxRun4; count -= kMaxRun4) Code(line, kMaxRun4, value);
    Code(line, static_cast<uint8_t>(count), value);
}

// Pixels packed two a byte, high half first, then a pad to a whole word.
void PackedPixels4(Line& line, const uint8_t* row, uint32_t start, uint32_t count)
{
    uint32_t bytes = (count + 1) / 2;
    for (uint32_t k = 0; k < count; k += 2) {
        uint8_t low = k + 1 < count ? Pixel4(row, start + k + 1) : 0;
        line.push_back(static_cast<uint8_t>(Pixel4(row, start + k) << 4 | low));
    }
    if (bytes % 2 != 0) line.push_back(0);
}

void Literal4(Line& line, const uint8_t* row, uint32_t start, uint32_t count)
{
    for (; count > kMaxLiteral; count -= kMaxLiteral, start += kMaxLiteral) {
        Code(line, 0, kMaxLiteral);
        PackedPixels4(line, row, start, kMaxLiteral);
    }
    if (count >= 3) {
        Code(line, 0, static_cast<uint8_t>(count));
        PackedPixels4(line, row, start, count);
        return;
    }
    for (uint32_t k = 0; k < count; ++k) Code(line, 1, static_cast<uint8_t>(Pixel4(row, start + k) << 4));
}

// A run goes on while each pixel repeats the one two places before it. A
// run broken after two pixels becomes a literal stretch of three; a stretch
// ends at a pixel that repeats the one two before it, which begins a run.
void EncodeRow4(Line& line, const uint8_t* row, uint32_t width)
{
    bool inRun = true;
    uint32_t start = 0, length = 0;
    for (uint32_t i = 0; i < width; ++i) {
        bool repeats = i >= 2 && Pixel4(row, i) == Pixel4(row, i - 2);
        if (inRun) {
            if (length < 2 || repeats) {
                ++length;
            } else if (length >= 3) {
                Run4(line, row, start, length, width);
                start = i;
                length = 1;
            } else {
                inRun = false;
                length = 3;
            }
        } else if (!repeats) {
            ++length;
        } else {
            Literal4(line, row, start, length);
            inRun = true;
            start = i;
            length = 1;
        }
    }
    if (length == 0) return;
    if (inRun) Run4(line, row, start, length, width);
    else Literal4(line, row, start, length);
}

// Writes the pixel stream row by row, then patches the file and image sizes.
ErrorCode EncodeRle(File& out, uint32_t fileSize)
{
    const ImageRecord& image = CurrentImage;
    uint32_t width = static_cast<uint32_t>(image.infoHeader.width);
    uint32_t height = static_cast<uint32_t>(image.infoHeader.height);
    Line line;
    try {
        line.reserve(size_t{width} * 2 + 2);
    } catch (const std::bad_alloc&) {
        return kLineBufferMemory;
    }
    size_t stride = size_t{image.rowBytes} + image.rowPad;
    bool fourBit = image.infoHeader.bitCount == 4;
    uint32_t total = 0;
    for (uint32_t r = 0; r < height; ++r) {
        if (r > 0) RefreshStatusField(r, kStatusProgress);
        const uint8_t* row = image.bits.data() + r * stride;
        line.clear();
        if (fourBit) EncodeRow4(line, row, width);
        else EncodeRow8(line, row, width);
        Code(line, 0, kBmpEndOfLine);
        if (ErrorCode code = WriteBytes(out, line.data(), line.size(), kWriteBitmapData); code != kOk) return code;
        total += static_cast<uint32_t>(line.size());
    }
    const uint8_t end[2] = {0, kBmpEndOfBitmap};
    if (ErrorCode code = WriteBytes(out, end, sizeof end, kWriteBitmapData); code != kOk) return code;
    total += sizeof end;

    uint8_t field[4];
    PutLe32(field, fileSize + total);
    if (!FileSeek(out, kFileSizeField) || !FileWrite(out, field, sizeof field)) return kWriteFileHeader;
    PutLe32(field, total);
    if (!FileSeek(out, kImageSizeField) || !FileWrite(out, field, sizeof field)) return kBmpWriteInfoHeader;
    return kOk;
}

ErrorCode WritePixels(File& out, const BitmapInfoHeader& h, uint32_t fileSize)
{
    const ImageRecord& image = CurrentImage;
    CursorKind savedCursor = BeginBusyCursor();
    RefreshStatusField(0, kStatusProgress);
    ErrorCode code = kOk;
    if (h.compression == kBmpPlain) code = WriteBytes(out, image.bits.data(), image.bits.size(), kWriteBitmapData);
    else code = EncodeRle(out, fileSize);
    EndBusyCursor(savedCursor);
    return code;
}

ErrorCode WriteFile(File& out)
{
    const ImageRecord& image = CurrentImage;
    BitmapInfoHeader h{};
    h.size = kBmpInfoHeaderSize;
    h.width = image.infoHeader.width;
    h.height = image.infoHeader.height;
    h.planes = 1;
    h.bitCount = SaveChoice.bitCount;
    h.compression = CompressionFor(SaveChoice.subFormat, h.bitCount);
    h.sizeImage = ImageSize(h);
    h.xPelsPerMeter = image.infoHeader.xPelsPerMeter;
    h.yPelsPerMeter = image.infoHeader.yPelsPerMeter;
    h.clrUsed = image.infoHeader.clrUsed;
    h.clrImportant = image.infoHeader.clrImportant;
    uint32_t offset = kBmpFileHeaderSize + kBmpInfoHeaderSize + 4 * h.clrUsed;
    uint32_t fileSize = offset + h.sizeImage;

    if (ErrorCode code = WriteHeaders(out, h, offset, fileSize); code != kOk) return code;
    if (ErrorCode code = WriteColourTable(out, h.clrUsed); code != kOk) return code;
    return WritePixels(out, h, fileSize);
}

} // namespace

ErrorCode WriteBmp()
{
    ImageRecord& image = CurrentImage;
    if (!image.deviceBitmap || !image.complete) return kNothingToSave;
    if (SaveChoice.bitCount != image.infoHeader.bitCount) return kNotImplemented;
    if (SaveChoice.subFormat == kSubBitmapRle && image.infoHeader.bitCount == 24) return kBmpRleTrueColour;
    return SaveWhole(WriteFile, kWriteBitmapData);
}
