// The variable-width LZW decoder of GIF image data, apart from the file and
// the picture: codes come from a byte source in pieces of any size, pixels go
// out as lines of 8-bit indices to a sink. Everything it keeps is in its
// context, so decoders are independent of each other.
#pragma once
#include <cstddef>
#include <cstdint>

#include "formats/lzw.h"
#include "platform/base/strings.h"

// Bytes a sink's line must have beyond its width: strings are written eight
// bytes at a time, whatever their length.
constexpr size_t kLzwLineSlack = 16;

struct LzwSource {
    // The next piece of the code stream: kOk with *piece and *size (> 0)
    // set, or the code to end the decoding with.
    ErrorCode (*next)(void* context, const uint8_t** piece, uint32_t* size);
    void* context;
};

struct LzwLineSink {
    uint8_t* line;              // width + kLzwLineSlack bytes
    uint32_t width;             // at least 1
    // The line is full; the decoder starts the next one at its column 0.
    void (*lineDone)(void* context);
    // Called before the next code once lines are done: kOk to go on, else
    // the code to end with.
    ErrorCode (*linesDone)(void* context);
    void* context;
};

struct LzwDecoder {
    LzwSource source;
    LzwLineSink sink;
    uint32_t root;              // the code size byte, 2 to 8
    uint32_t column;            // pixels in the unfinished line at the end
    // The rest is the decoder's own.
    const uint8_t* piece;       // the rest of the source's current piece
    uint32_t left;
    ErrorCode sourceError;      // what the source ended the decoding with
    // Each string is its last 1 to 8 pixels (the first of them in the low
    // byte) and an entry: its length - 1 (bits 0-11), the code of the string
    // before those last pixels, whose length is a multiple of 8 (bits
    // 12-23), and its first pixel (bits 24-31). So a string is written eight
    // pixels a time, from its end back.
    uint64_t tail[kLzwCodes];
    uint32_t entry[kLzwCodes];
    // The code of each string without its last pixel. Only a damaged stream
    // needs it: one with a code not yet defined, whose string is then
    // whatever these prefixes and the last pixels make of it.
    uint16_t prefix[kLzwCodes];
    // A string that runs past the line's end is put together here first;
    // that of a damaged stream from its last pixel down, with a slot after
    // it for the extra pixel of the code being defined.
    uint8_t stack[kLzwCodes + 2 + kLzwLineSlack];
};

// Decodes the codes up to the end code: kOk, or kGifPrematureEndCode,
// kGifMissingClearCode, kGifStringTableOverflow, or the source's code.
ErrorCode LzwDecode(LzwDecoder& decoder);
