// GIF image data made code by code, for tests that need a stream no encoder
// would write, or one of a precise shape (a full table, tiny sub-blocks).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Codes of an LZW stream with the widths a decoder reads them at: the
// width grows as the decoder's table does and stops at 12 bits.
struct LzwStream {
    explicit LzwStream(uint8_t root);
    LzwStream& clear();
    LzwStream& end();
    // Any code, at the width the decoder expects next.
    LzwStream& code(uint16_t value);
    // One root code per pixel, clearing whenever the table is full.
    LzwStream& literals(const std::vector<uint8_t>& pixels);
    // The codes packed least significant bit first, without sub-blocks.
    std::vector<uint8_t> packed() const;
    // The root size byte, the codes packed least significant bit first into
    // sub-blocks of at most blockSize bytes, and the terminating empty one.
    std::vector<uint8_t> blocks(size_t blockSize = 255) const;

    uint8_t root;
    uint16_t next;      // the code the decoder defines next
    uint8_t width;
    bool first;         // the next code follows a clear code
    std::vector<uint16_t> codes;
    std::vector<uint8_t> widths;
};

// "GIF89a", a screen without a colour table (so 8-bit pixels), one image of
// width x height holding pixels as literal codes, and the trailer.
std::vector<uint8_t> OneImageGif(uint16_t width, uint16_t height, const std::vector<uint8_t>& pixels,
                                 uint8_t imagePacked = 0, size_t blockSize = 255);
