/*
 * Hand-builds GIF LZW data. LzwStream records each code together with the width it is written at,
 * tracking the decoder's table growth. packed writes the codes least significant bit first, and
 * blocks splits those bytes into length-prefixed sub-blocks after the root size. OneImageGif wraps
 * literal pixels in a minimal GIF89a file.
 */
#include "tests/support/gif_stream.h"

#include <algorithm>

#include "tests/support/test_support.h"

LzwStream::LzwStream(uint8_t rootSize) : root(rootSize)
{
    // The table's next entry follows the clear and end codes; for root 8 that is 258, written at 9
    // bits.
    next = static_cast<uint16_t>((1u << root) + 2);
    width = static_cast<uint8_t>(root + 1);
    first = true;
}

LzwStream& LzwStream::clear()
{
    codes.push_back(static_cast<uint16_t>(1u << root));
    widths.push_back(width);
    next = static_cast<uint16_t>((1u << root) + 2);
    width = static_cast<uint8_t>(root + 1);
    first = true;
    return *this;
}

LzwStream& LzwStream::end()
{
    codes.push_back(static_cast<uint16_t>((1u << root) + 1));
    widths.push_back(width);
    return *this;
}

LzwStream& LzwStream::code(uint16_t value)
{
    codes.push_back(value);
    widths.push_back(width);
    // The first code after a clear adds no table entry, so next and width stay as they are.
    if (first) {
        first = false;
        return *this;
    }
    if (next < 4096) ++next;
    // For example, next reaching 512 at 9 bits moves later codes to 10 bits; the width stops at
    // 12.
    if (next >= (1u << width) && width < 12) ++width;
    return *this;
}

LzwStream& LzwStream::literals(const std::vector<uint8_t>& pixels)
{
    for (uint8_t pixel : pixels) {
        // Once the table is full, a clear is sent before the next literal, returning to root + 1
        // bits.
        if (!first && next == 4096) clear();
        code(pixel);
    }
    return *this;
}

std::vector<uint8_t> LzwStream::packed() const
{
    std::vector<uint8_t> bytes;
    uint32_t bits = 0, held = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
        // held counts the bits still waiting; whole bytes leave from the low end.
        bits |= uint32_t{codes[i]} << held;
        held += widths[i];
        for (; held >= 8; held -= 8, bits >>= 8) bytes.push_back(static_cast<uint8_t>(bits));
    }
    // The last partial byte keeps its unused high bits at zero.
    if (held > 0) bytes.push_back(static_cast<uint8_t>(bits));
    return bytes;
}

std::vector<uint8_t> LzwStream::blocks(size_t blockSize) const
{
    std::vector<uint8_t> packed = this->packed();
    std::vector<uint8_t> out{root};
    for (size_t at = 0; at < packed.size(); at += blockSize) {
        size_t size = std::min(blockSize, packed.size() - at);
        out.push_back(static_cast<uint8_t>(size));
        out.insert(out.end(), packed.begin() + static_cast<std::ptrdiff_t>(at),
                   packed.begin() + static_cast<std::ptrdiff_t>(at + size));
    }
    // A zero-length block ends the data.
    out.push_back(0);
    return out;
}

std::vector<uint8_t> OneImageGif(uint16_t width, uint16_t height, const std::vector<uint8_t>& pixels,
                                 uint8_t imagePacked, size_t blockSize)
{
    // The screen's packed byte is zero, so no global colour table is written; imagePacked comes
    // from the caller.
    return Bytes{}
        .text("GIF89a").u16le(width).u16le(height).u8(0).u8(0).u8(0)          // screen, no table
        .u8(0x2C).u16le(0).u16le(0).u16le(width).u16le(height).u8(imagePacked)
        .add(LzwStream(8).clear().literals(pixels).end().blocks(blockSize))
        .u8(0x3B)
        .data;
}
