// PCX: the 128-byte file header, as the reader keeps it while a file loads.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/base/strings.h"

constexpr size_t kPcxHeaderSize = 128;
constexpr uint8_t kPcxManufacturer = 0x0A;
constexpr uint8_t kPcxPaletteMarker = 0x0C;     // opens the 256-colour palette at the end of a file
constexpr size_t kPcxTailPaletteSize = 1 + 3 * 256;

struct PcxHeaderRecord {
    uint8_t manufacturer;
    uint8_t version;
    uint8_t encoding;
    uint8_t bitsPerPixel;           // per plane
    uint16_t xMin, yMin, xMax, yMax;
    uint16_t hResolution, vResolution;
    uint8_t palette[48];            // 16 entries of red, green, blue
    uint8_t reserved;
    uint8_t planes;
    uint16_t bytesPerLine;          // per plane
    uint16_t paletteType;           // 1 colour or black and white, 2 grey scale
};
extern PcxHeaderRecord PcxHeader;

// The reader and the writer of CurrentImage.path.
ErrorCode ReadPcx();
ErrorCode WritePcx();
