// JPEG marker streams made segment by segment, for the walker's tests, and
// the walk itself with the reports it shows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

// A marker segment: 0xFF, the code, the length (counting itself) and the body.
std::vector<uint8_t> JpegSegment(uint8_t code, const Bytes& body);
// The same with a length of our choosing, true or not.
std::vector<uint8_t> JpegSegmentWithLength(uint8_t code, unsigned length, const Bytes& body);
// The nine fields of a JFIF application segment: version 1.01, no units,
// density 1 x 1, no thumbnail.
Bytes JfifFields(unsigned version = 0x0101, unsigned units = 0, unsigned xThumbnail = 0, unsigned yThumbnail = 0);
// Start of image and the JFIF segment with JfifFields().
Bytes JfifStart();

struct JpegComponent {
    unsigned id;
    unsigned sampling;      // horizontal in the high half, vertical in the low
    unsigned table;
};
Bytes JpegFrameBody(unsigned precision, unsigned lines, unsigned samples, const std::vector<JpegComponent>& components);
// classAndId, the 16 counts (missing ones 0), then 0, 1, 2, ... as values.
Bytes JpegHuffmanBody(unsigned classAndId, const std::vector<unsigned>& counts);
// precisionAndId, then 64 values of one byte, or of two with precision 1.
Bytes JpegQuantizationBody(unsigned precisionAndId);

struct JpegScanComponent {
    unsigned selector;
    unsigned tables;        // DC in the high half, AC in the low
};
Bytes JpegScanBody(const std::vector<JpegScanComponent>& components, unsigned start, unsigned end, unsigned approx);

// An Exif segment whose first directory holds a resolution tag and then the
// orientation, in either byte order.
std::vector<uint8_t> ExifSegment(unsigned orientation, bool bigEndian);
// A file that begins with JFIF's segment (as cjpeg writes it) with that
// segment replaced by the given ones, as a phone writes its photos.
std::vector<uint8_t> ReplaceJfifSegment(const std::vector<uint8_t>& file, const std::vector<uint8_t>& segments);

// A small sound baseline file: JFIF, one quantization table, a frame of three
// components, one Huffman table, the scan header, then compressed data.
std::vector<uint8_t> MinimalBaselineJpeg();

// Walks data with the marker walk alone (WalkJpegMarkers), with "Debug
// Enabled" on or off; the reports shown are then in Recorded.boxes.
ErrorCode WalkJpeg(const std::vector<uint8_t>& data, bool reports = false);
// The captions of the boxes shown, in order.
std::vector<std::string> BoxCaptions();
