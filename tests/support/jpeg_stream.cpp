/*
 * Builds JPEG byte streams on Bytes, big-endian as JPEG stores them, and runs the marker walk over
 * them. Body builders fill frame, Huffman, quantization and scan headers with predictable
 * contents. JfifStart and MinimalBaselineJpeg chain these into whole files. WalkJpeg writes the
 * bytes to a scratch file, resets the core and names the file as the current image before walking,
 * and BoxCaptions reads back what the walk reported.
 */
#include "tests/support/jpeg_stream.h"

#include "core/display.h"
#include "core/state.h"
#include "formats/drivers.h"
#include "formats/jpeg.h"

std::vector<uint8_t> JpegSegmentWithLength(uint8_t code, unsigned length, const Bytes& body)
{
    return Bytes{}.u8(0xFF).u8(code).u16be(length).add(body.data).data;
}

std::vector<uint8_t> JpegSegment(uint8_t code, const Bytes& body)
{
    // The length counts its own two bytes but not the marker: a body of 14 bytes gives 16.
    return JpegSegmentWithLength(code, static_cast<unsigned>(body.size() + 2), body);
}

std::vector<uint8_t> ExifSegment(unsigned orientation, bool bigEndian)
{
    Bytes tiff;
    auto u16 = [&](unsigned v) -> Bytes& { return bigEndian ? tiff.u16be(v) : tiff.u16le(v); };
    // A big-endian 32-bit value is written as two big-endian halves.
    auto u32 = [&](uint32_t v) { bigEndian ? tiff.u16be(v >> 16).u16be(v & 0xFFFF) : tiff.u32le(v); };
    tiff.text(bigEndian ? "MM" : "II");
    u16(42);
    // Offset 8 points just past the eight-byte header: the order mark, 42, and this offset.
    u32(8);                                             // the first directory
    u16(2);                                             // two entries
    // Each entry is a tag, a type, a count and a four-byte value. The rational (type 5) gives only
    // an offset, here 0.
    u16(0x011A); u16(5); u32(1); u32(0);                // x resolution, elsewhere
    // A single short (type 3) sits in the first two bytes of its value field, padded by a zero
    // short.
    u16(0x0112); u16(3); u32(1); u16(orientation); u16(0);
    u32(0);                                             // no next directory
    return JpegSegment(0xE1, Bytes{}.text("Exif").u8(0).u8(0).add(tiff.data));
}

std::vector<uint8_t> ReplaceJfifSegment(const std::vector<uint8_t>& file, const std::vector<uint8_t>& segments)
{
    // The JFIF segment's length is in bytes 4 and 5, after 0xFF 0xD8 0xFF 0xE0. Because that
    // length counts itself, 4 plus it is where the next segment starts: a length of 16 gives 20.
    // The file must hold at least six bytes.
    size_t jfifEnd = 4 + (file[4] << 8 | file[5]);
    return Bytes{}.u8(0xFF).u8(0xD8).add(segments).add({file.begin() + jfifEnd, file.end()}).data;
}

Bytes JfifFields(unsigned version, unsigned units, unsigned xThumbnail, unsigned yThumbnail)
{
    return Bytes{}
        .u16be(version)         // major, minor
        .u8(units)              // 0 none, 1 dots per inch, 2 dots per cm
        .u16be(1).u16be(1)      // horizontal, vertical density
        .u8(xThumbnail).u8(yThumbnail);
}

Bytes JfifStart()
{
    return Bytes{}
        .u8(0xFF).u8(0xD8)                                          // start of image
        .add(JpegSegment(0xE0, Bytes{}.text("JFIF").u8(0).add(JfifFields().data)));
}

Bytes JpegFrameBody(unsigned precision, unsigned lines, unsigned samples, const std::vector<JpegComponent>& components)
{
    Bytes body;
    body.u8(precision).u16be(lines).u16be(samples).u8(static_cast<unsigned>(components.size()));
    for (const JpegComponent& c : components) body.u8(c.id).u8(c.sampling).u8(c.table);
    return body;
}

Bytes JpegHuffmanBody(unsigned classAndId, const std::vector<unsigned>& counts)
{
    Bytes body;
    body.u8(classAndId);
    unsigned total = 0;
    for (size_t i = 0; i < 16; ++i) {
        unsigned count = i < counts.size() ? counts[i] : 0;
        body.u8(count);
        total += count;
    }
    // With counts {0, 1} this is one code of length 2, whose value is 0.
    for (unsigned value = 0; value < total; ++value) body.u8(value);
    return body;
}

Bytes JpegQuantizationBody(unsigned precisionAndId)
{
    Bytes body;
    body.u8(precisionAndId);
    for (unsigned i = 1; i <= 64; ++i) {
        // The high nibble is the precision. Precision 1 writes 100, 200, ..., 6400 as two bytes
        // each; any other precision writes 1 to 64 as one byte each.
        if (precisionAndId >> 4 == 1) body.u16be(i * 100);
        else body.u8(i);
    }
    return body;
}

Bytes JpegScanBody(const std::vector<JpegScanComponent>& components, unsigned start, unsigned end, unsigned approx)
{
    Bytes body;
    body.u8(static_cast<unsigned>(components.size()));
    for (const JpegScanComponent& c : components) body.u8(c.selector).u8(c.tables);
    return body.u8(start).u8(end).u8(approx);
}

std::vector<uint8_t> MinimalBaselineJpeg()
{
    // A 16 x 16 frame with luminance sampled 2 x 2 and both chroma components 1 x 1. The scan has
    // spectral selection 0 to 63 and approximation 0.
    return JfifStart()
        .add(JpegSegment(0xDB, JpegQuantizationBody(0x00)))
        .add(JpegSegment(0xC0, JpegFrameBody(8, 16, 16, {{1, 0x22, 0}, {2, 0x11, 1}, {3, 0x11, 1}})))
        .add(JpegSegment(0xC4, JpegHuffmanBody(0x00, {0, 1})))
        .add(JpegSegment(0xDA, JpegScanBody({{1, 0x00}, {2, 0x11}, {3, 0x11}}, 0, 63, 0)))
        .u8(0x12).u8(0x34).u8(0x56).u8(0x78)        // compressed data
        .u8(0xFF).u8(0xD9)                          // end of image
        .data;
}

ErrorCode WalkJpeg(const std::vector<uint8_t>& data, bool reports)
{
    std::string path = ScratchPath("walk.jpg");
    WriteFileBytes(path, data);
    // The reset comes first because it replaces Settings; the debug setting is applied after it.
    ResetCore();
    Settings.debugEnabled = reports ? 1 : 0;
    CurrentImage.path = path;
    CurrentImage.fileTitle = "walk.jpg";
    return WalkJpegMarkers();
}

std::vector<std::string> BoxCaptions()
{
    std::vector<std::string> captions;
    // A box's caption is its text before the first '|'. A box with no '|' gives its whole text.
    for (const std::string& box : Recorded.boxes) captions.push_back(box.substr(0, box.find('|')));
    return captions;
}
