// BMP: the file header as the reader last read it, and the codes of the
// run-length escapes both schemes share.
#pragma once
#include <cstdint>

#include "platform/strings.h"

struct BmpFileHeader {
    char type[2];               // "BM"
    uint32_t size;
    uint16_t reserved1;
    uint16_t reserved2;
    uint32_t offset;            // where the writer put the pixels; the reader ignores it
};
extern BmpFileHeader BmpHeader;

constexpr uint32_t kBmpFileHeaderSize = 14;
constexpr uint32_t kBmpInfoHeaderSize = 40;

enum BmpCompression : uint32_t { kBmpPlain = 0, kBmpRle8 = 1, kBmpRle4 = 2 };

// After a zero count: the second byte of an escape. 3 and up start a literal stretch.
enum BmpEscape : uint8_t { kBmpEndOfLine = 0, kBmpEndOfBitmap = 1, kBmpDelta = 2 };

// The reader and the writer of CurrentImage.path.
ErrorCode ReadBmp();
ErrorCode WriteBmp();
