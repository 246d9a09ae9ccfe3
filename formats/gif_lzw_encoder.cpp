// GIF image data from the picture: the LZW encoder reads the rows top first,
// each unpacked to one index per pixel, and its codes go out in data
// sub-blocks of 255 bytes.
#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "core/image.h"
#include "formats/gif.h"
#include "formats/lzw_encoder.h"
#include "platform/base/strings.h"

namespace {

struct Rows {
    uint8_t* line;
    uint32_t height;
};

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

const uint8_t* NextRow(void* context, uint32_t row)
{
    Rows& rows = *static_cast<Rows*>(context);
    UnpackRow(rows.height - 1 - row, rows.line);
    if (row > 0) RefreshStatusField(row + 1, kStatusProgress);
    return rows.line;
}

// A sub-block: its size, then its bytes; after the last, the zero-size
// sub-block that ends the data, flushed with it.
bool WriteSubBlock(void* context, const uint8_t* bytes, size_t count, bool last)
{
    File& out = *static_cast<File*>(context);
    uint8_t block[kLzwSinkPiece + 2];
    block[0] = static_cast<uint8_t>(count);
    std::memcpy(block + 1, bytes, count);
    if (!last) return FileWrite(out, block, count + 1);
    block[count + 1] = 0;
    return count > 0 ? WriteGifBlock(out, block, count + 2) : WriteGifBlock(out, block + 1, 1);
}

} // namespace

ErrorCode EncodeGifRows(File& out, uint8_t rootSize, uint8_t pixelMask, const LzwPixelSource& source)
{
    std::unique_ptr<LzwEncoder> encoder(new (std::nothrow) LzwEncoder());
    if (!encoder) return kGifStringTableMemory;
    if (ErrorCode code = WriteBytes(out, &rootSize, 1, kWriteBitmapData); code != kOk) return code;
    encoder->source = source;
    encoder->sink = LzwByteSink{WriteSubBlock, &out};
    encoder->root = rootSize;
    encoder->pixelMask = pixelMask;
    return LzwEncode(*encoder);
}

ErrorCode EncodeGifImage(File& out, uint8_t rootSize, uint8_t pixelMask)
{
    const ImageRecord& image = CurrentImage;
    size_t lineBytes = size_t{image.rowBytes} * (8 / image.infoHeader.bitCount);
    std::unique_ptr<uint8_t[]> line(new (std::nothrow) uint8_t[lineBytes]());
    if (!line) return kLineBufferMemory;
    uint32_t height = static_cast<uint32_t>(image.infoHeader.height);
    Rows rows{line.get(), height};
    return EncodeGifRows(out, rootSize, pixelMask,
                         LzwPixelSource{static_cast<uint32_t>(image.infoHeader.width), height, NextRow, &rows});
}
