// JPEG: what the marker walker keeps of the segments it meets.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/base/strings.h"

struct JpegMarkerRecord {
    uint16_t marker;              // the two bytes as read: 0xFF low, the marker code high
    uint16_t length;              // the segment's length, counting itself
    char identifier[5];           // APP0
    uint16_t version;             // APP0: major * 256 + minor
    uint8_t units;
    uint16_t xDensity;
    uint16_t yDensity;
    uint8_t xThumbnail;
    uint8_t yThumbnail;
    uint8_t tableClass;           // DHT: 0 DC, 1 AC
    uint8_t tableId;
    uint8_t codeCounts[16];       // codes of each length, 1 to 16
    uint8_t codeValues[256];
    uint16_t lineCount;           // DNL
    uint8_t quantPrecision;       // DQT: 0 8-bit values, 1 16-bit values
    uint8_t quantId;
    uint16_t quantValues[64];
    uint16_t restartInterval;     // DRI
    uint8_t samplePrecision;      // SOF
    uint16_t height;
    uint16_t width;
    uint8_t componentCount;
    uint8_t componentId;          // SOF: the component read last, with its fields
    uint8_t hSampling;
    uint8_t vSampling;
    uint8_t quantSelector;
    uint8_t scanComponentCount;   // SOS
    uint8_t scanComponents[4];
    uint8_t dcTables[4];
    uint8_t acTables[4];
    uint8_t spectralStart;
    uint8_t spectralEnd;
    uint8_t approxHigh;
    uint8_t approxLow;
};
extern JpegMarkerRecord JpegMarker;

// Tests the segment in JpegMarker by its marker: 0 or the segment's code.
// argument: the code count of a Huffman table, the component count when one
// frame component is tested, else 0.
ErrorCode CheckJpegSegment(uint16_t argument);

// The reader of CurrentImage.path: the marker walk, then the decoding.
ErrorCode ReadJpeg();

// The marker walk alone over CurrentImage.path, with its checks and reports:
// 10 when it reaches what it does not handle (in a sound file, the compressed
// data), else the code of what it refused. The picture stays empty.
ErrorCode WalkJpegMarkers();

// Decodes InputFile, from its start, into CurrentImage (grey or true colour,
// upright by its Exif orientation) and finishes the load. 10 for a coding the
// library does not decode, 12 for a file that ends early, kJpegDamaged with
// the library's text in JpegLibraryMessage for anything else it refuses.
ErrorCode DecodeJpeg();

// Where StreamJpeg sends a picture: its size once the header is read, then
// its rows from the top, a few at a time, 3 bytes a pixel, red first (a grey
// pixel's three bytes alike).
struct JpegRowSink {
    std::function<ErrorCode(uint32_t width, uint32_t height)> begin;
    std::function<ErrorCode(const uint8_t* rows, uint32_t rowCount)> rows;
};

// Decodes CurrentImage.path into sink without a picture record: the marker
// walk, the picture limit and the codes as ReadJpeg's, nothing shown and
// CurrentImage left empty. A picture whose Exif orientation turns it is not
// decoded: turned is set, and ReadJpeg must place its rows.
ErrorCode StreamJpeg(const JpegRowSink& sink, bool& turned);

constexpr size_t kJpegMessageSize = 200;
extern char JpegLibraryMessage[kJpegMessageSize];

// The JPEG row's failure message: the library's words for kJpegDamaged.
void ReportJpegFailure(ErrorCode code);

// The writer of CurrentImage.path, at the "JPEG Quality" setting.
ErrorCode WriteJpeg();
