// The variable-width LZW decoder of GIF image data, apart from the file and
// the picture: codes come from a byte source in pieces of any size, pixels go
// out as lines of 8-bit indices to a sink. Everything it keeps is in its
// context, so decoders are independent of each other.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint16_t kLzwMaxCodes = 4096;
// Set in what a source returns when it has no more bytes: the rest is the code.
constexpr uint16_t kLzwError = 0x8000;
// Bytes a sink's line must have beyond its width: short strings are copied
// this many bytes at a time, whatever their length.
constexpr size_t kLzwLineSlack = 16;

struct LzwSource {
    // The next piece of the code stream: its size (> 0) with *piece set, or
    // kLzwError | the code to end the decoding with.
    uint16_t (*next)(void* context, const uint8_t** piece);
    void* context;
};

struct LzwLineSink {
    uint8_t* line;              // width + kLzwLineSlack bytes
    uint32_t width;             // at least 1
    // The line is full; the decoder starts the next one at its column 0.
    void (*lineDone)(void* context);
    // Called before the next code once lines are done: kOk to go on, else
    // the code to end with.
    uint16_t (*linesDone)(void* context);
    void* context;
};

struct LzwDecoder {
    LzwSource source;
    LzwLineSink sink;
    uint32_t root;              // the code size byte, 2 to 8
    // The rest is the decoder's own.
    uint16_t prefix[kLzwMaxCodes];
    uint8_t suffix[kLzwMaxCodes];
    // The output stack, with a slot before its bottom for a string's first
    // pixel, one after its top for the extra pixel of a code being defined,
    // and room for a fixed-size copy.
    uint8_t stack[kLzwMaxCodes + 2 + kLzwLineSlack];
    uint64_t bits;              // fetched bits not yet used
    uint32_t held;
    const uint8_t* next;        // the rest of the current piece
    uint32_t left;
    uint32_t column;            // pixels in the line so far
    bool lineFinished;          // a line was done since the last code
};

// Decodes the codes up to the end code: kOk, or kGifPrematureEndCode,
// kGifMissingClearCode, kGifStringTableOverflow, or the source's code.
uint16_t LzwDecode(LzwDecoder& decoder);
