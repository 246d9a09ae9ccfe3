// BMP: the file header as the reader last read it, and the codes of the
// run-length escapes both schemes share.
#pragma once
#include <cstdint>

#include "platform/base/strings.h"

struct BmpFileHeader {
    char type[2];               // "BM"
    uint32_t size;
    uint16_t reserved1;
    uint16_t reserved2;
    uint32_t offset;            // where the pixels start; 0: right after the colour table
};
extern BmpFileHeader BmpHeader;

constexpr uint32_t kBmpFileHeaderSize = 14;
// The information headers by their size.
constexpr uint32_t kBmpOs2HeaderSize = 12;
constexpr uint32_t kBmpInfoHeaderSize = 40;
constexpr uint32_t kBmpOs2LongHeaderSize = 64;
constexpr uint32_t kBmpV4HeaderSize = 108;
constexpr uint32_t kBmpV5HeaderSize = 124;

enum BmpCompression : uint32_t {
    kBmpPlain = 0, kBmpRle8 = 1, kBmpRle4 = 2,
    kBmpBitFields = 3,          // 16 and 32 bits with colour masks (Huffman in a 64-byte header)
    kBmpJpeg = 4, kBmpPng = 5,  // a whole other picture inside
    kBmpAlphaBitFields = 6,
};

// After a zero count: the second byte of an escape. 3 and up start a literal stretch.
enum BmpEscape : uint8_t { kBmpEndOfLine = 0, kBmpEndOfBitmap = 1, kBmpDelta = 2 };

// The reader and the writer of CurrentImage.path.
ErrorCode ReadBmp();
ErrorCode WriteBmp();
