// GIF image data into the picture: the LZW decoder reads the data sub-blocks
// of InputFile, and every line it finishes goes to its row of the picture
// (interlaced or not), packed to the picture's bit count.
#include <cstring>
#include <memory>
#include <new>

#include "core/image.h"
#include "formats/debug_report.h"
#include "formats/gif.h"
#include "formats/lzw_decoder.h"
#include "platform/base/strings.h"

namespace {

constexpr uint32_t kFirstRow[4] = {0, 4, 2, 1};
constexpr uint32_t kRowStep[4] = {8, 8, 4, 2};

// Where the lines go.
struct Rows {
    const uint8_t* line;        // the decoder's line of 8-bit indices
    uint32_t bitCount;
    uint32_t height;
    uint32_t row, repaintedRow, pass;
    bool interlaced;
};

// Reads the next data sub-block into SharedBuffer: kOk with its size, or the
// code of what went wrong.
ErrorCode NextDataBlock(void*, const uint8_t** piece, uint32_t* size)
{
    int read = FileReadByte(InputFile);
    if (read < 0) return kUnexpectedEof;
    if (read == 0) return kGifBadDataBlockSize;
    GifBlock.subBlockSize = static_cast<uint8_t>(read);
    if (FileRead(InputFile, SharedBuffer, static_cast<size_t>(read)) != static_cast<size_t>(read))
        return kGifShortDataBlock;
    *piece = SharedBuffer;
    *size = static_cast<uint32_t>(read);
    return kOk;
}

// Eight indices that fit in kBits bits each, packed into kBits bytes (the
// first byte lowest), the first pixel in the high bits of its byte.
template <uint32_t kBits>
uint32_t PackEight(uint64_t indices);

template <>
uint32_t PackEight<1>(uint64_t indices)
{
    // Each index is multiplied onto a bit of the top byte of its own, and no
    // two partial products share a bit, so nothing carries.
    return static_cast<uint32_t>(indices * 0x8040201008040201 >> 56);
}

template <>
uint32_t PackEight<4>(uint64_t indices)
{
    // Each pair into its even byte, then the even bytes together.
    uint64_t pairs = (indices << 4 | indices >> 8) & 0x00FF00FF00FF00FF;
    pairs = (pairs | pairs >> 8) & 0x0000FFFF0000FFFF;
    return static_cast<uint32_t>(pairs | pairs >> 16);
}

// Packs a line of indices into a row of kBits pixels, eight at a time while
// they fit. Indices wider than the bit count (damaged files) are ORed in
// unmasked: they may spill into their neighbours within the byte, never
// beyond it.
template <uint32_t kBits>
void PackLine(uint8_t* to, const uint8_t* pixels, size_t count)
{
    constexpr uint32_t perByte = 8 / kBits;
    constexpr uint64_t tooWide = 0x0101010101010101u * (0xFFu & 0xFFu << kBits);
    size_t i = 0;
    for (; i + 8 <= count; i += 8, to += kBits) {
        uint64_t indices = Le64(pixels + i);
        if (indices & tooWide) break;
        uint32_t packed = PackEight<kBits>(indices);
        for (uint32_t b = 0; b < kBits; ++b) to[b] = static_cast<uint8_t>(packed >> 8 * b);
    }
    for (; i < count; i += perByte) {
        uint32_t byte = 0;
        for (uint32_t j = 0; j < perByte && i + j < count; ++j)
            byte |= uint32_t{pixels[i + j]} << (8 - kBits * (j + 1));
        *to++ = static_cast<uint8_t>(byte);
    }
}

void StoreLine(void* context)
{
    Rows& r = *static_cast<Rows*>(context);
    ImageRecord& image = CurrentImage;
    if (r.row < r.height) {
        size_t stride = size_t{image.rowBytes} + image.rowPad;
        uint8_t* to = image.bits.data() + (r.height - r.row - 1) * stride;
        size_t width = static_cast<uint32_t>(image.infoHeader.width);
        switch (r.bitCount) {
        case 8: std::memcpy(to, r.line, width); break;
        case 1: PackLine<1>(to, r.line, width); break;
        default: PackLine<4>(to, r.line, width); break;
        }
    }
    if (!r.interlaced) {
        ++r.row;
        return;
    }
    if (r.pass >= 4) return;
    uint32_t finished = r.row;
    r.row += kRowStep[r.pass];
    if (r.row < r.height) return;
    // The pass is over: its last row will not be repainted by the row loop,
    // which starts afresh at the next pass's first row.
    InvalidatePictureRow(static_cast<int32_t>(finished));
    do {
        ++r.pass;
    } while (r.pass < 4 && kFirstRow[r.pass] >= r.height);
    if (r.pass < 4) {
        r.row = kFirstRow[r.pass];
        r.repaintedRow = r.row;
    }
}

ErrorCode ShowRows(void* context)
{
    Rows& r = *static_cast<Rows*>(context);
    if (r.row <= r.repaintedRow) return kOk;
    if (ErrorCode code = ShowFinishedRow(r.row, static_cast<int32_t>(r.repaintedRow)); code != kOk) return code;
    r.repaintedRow = r.row;
    return kOk;
}

} // namespace

ErrorCode DecodeGifImage(bool interlaced)
{
    ImageRecord& image = CurrentImage;
    uint32_t width = static_cast<uint32_t>(image.infoHeader.width);
    std::unique_ptr<uint8_t[]> line(new (std::nothrow) uint8_t[width + kLzwLineSlack]());
    if (!line) return kLineBufferMemory;
    std::unique_ptr<LzwDecoder> decoder(new (std::nothrow) LzwDecoder());
    if (!decoder) return kGifStringTableMemory;
    Rows rows{line.get(), image.infoHeader.bitCount, static_cast<uint32_t>(image.infoHeader.height), 0, 0, 0,
              interlaced};

    ReadValue root = ReadU8(InputFile, kUnexpectedEof);
    if (root.code != kOk) return root.code;
    GifBlock.rootSize = static_cast<uint8_t>(root.value);
    DebugReport(kGifLzwReport);

    decoder->source = LzwSource{NextDataBlock, nullptr};
    decoder->sink = LzwLineSink{line.get(), width, StoreLine, ShowRows, &rows};
    decoder->root = root.value;
    return LzwDecode(*decoder);
}
