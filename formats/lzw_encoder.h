// The variable-width LZW encoder of GIF image data, apart from the file and
// the picture: pixels come as lines of 8-bit indices from a source, the
// packed codes go to a byte sink in pieces. Everything it keeps is in its
// context.
#pragma once
#include <cstddef>
#include <cstdint>

#include "formats/lzw.h"
#include "platform/base/strings.h"

// The codes go to the sink this many bytes at a time (the last piece may be shorter).
constexpr size_t kLzwSinkPiece = 255;

struct LzwPixelSource {
    uint32_t width;             // at least 1
    uint32_t height;            // at least 1
    // Row row (0 at the top) as one index per pixel.
    const uint8_t* (*line)(void* context, uint32_t row);
    void* context;
};

struct LzwByteSink {
    // count packed bytes; last on the final piece (which may be empty).
    // false when they could not be written.
    bool (*put)(void* context, const uint8_t* bytes, size_t count, bool last);
    void* context;
};

struct LzwEncoder {
    LzwPixelSource source;
    LzwByteSink sink;
    uint8_t root;               // the code size, 2 to 8
    uint8_t pixelMask;          // applied to every index
    // The rest is the encoder's own.
    uint16_t clear, end, next, width, limit;
    uint32_t bits;              // pending bits and their count
    uint32_t held;
    uint8_t bytes[kLzwSinkPiece];
    size_t byteCount;
};

// Encodes the source's pixels, from a clear code to the end code: kOk, or
// kGifStringTableMemory, or kWriteBitmapData when the sink refused.
ErrorCode LzwEncode(LzwEncoder& encoder);
