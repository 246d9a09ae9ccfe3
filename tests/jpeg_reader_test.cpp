/*
 * Tests a JPEG reader that walks a byte stream segment by segment, optionally shows a report box
 * for each segment, and returns the code of the point where the walk stopped. Streams come from
 * the support builders, with the segment under test usually followed by kProbe: reaching that
 * probe and being refused with kJpegBadRestart shows the earlier segment was accepted and skipped
 * to its stated end. The tests check the final code and that no bitmap or format was set. They
 * also check the box sequence for real files made by ImageMagick, Pillow or a fixture, the code
 * for every truncation of a file, and that probing stops at a JPEG but passes a GIF on. They share
 * the global CurrentImage, Recorded and JpegMarker, which ResetCore or explicit assignment puts
 * back in a known state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "core/display.h"
#include "core/state.h"
#include "formats/drivers.h"
#include "formats/jpeg.h"
#include "platform/base/strings.h"
#include "tests/support/gif_stream.h"
#include "tests/support/jpeg_stream.h"

namespace {

// A restart interval segment of length 5: the walk refuses it with 604, which
// shows that the segments before it were read to their true end.
const std::vector<uint8_t> kProbe = JpegSegmentWithLength(0xDD, 5, Bytes{}.u16be(8).u8(0));
// Two bytes of compressed data and two more that the walk reads as a length.
const std::vector<uint8_t> kData = {0x12, 0x34, 0x56, 0x78};

// One frame component: identifier 1, sampling byte 0x11 (horizontal in the high nibble and
// vertical in the low, as the 0x01 and 0x51 cases below show), quantization table 0.
const std::vector<JpegComponent> kOneComponent = {{1, 0x11, 0}};
// One scan component: selector 1, with DC table in the high nibble and AC table in the low (0x40
// is the "DC table 4" case).
const std::vector<JpegScanComponent> kOneScanComponent = {{1, 0x00}};

// Passing an empty next lets the file end right at the segment's last byte, which the Cut cases
// rely on to end a file inside that segment.
std::vector<uint8_t> AfterJfif(const std::vector<uint8_t>& segment, const std::vector<uint8_t>& next = kProbe)
{
    return JfifStart().add(segment).add(next).data;
}

// Start of image and a JFIF segment of the given length around the nine fields.
std::vector<uint8_t> Jfif(unsigned length, const Bytes& fields, const std::vector<uint8_t>& next = kProbe)
{
    // The length is written as given rather than computed, so the JFIF length checks can be fed
    // values that disagree with the bytes. The true length for the nine fields is 16: 2 length
    // bytes + 5 for "JFIF\0" + 9 field bytes.
    return Bytes{}
        .u8(0xFF).u8(0xD8)                                                      // start of image
        .add(JpegSegmentWithLength(0xE0, length, Bytes{}.text("JFIF").u8(0).add(fields.data)))
        .add(next)
        .data;
}

// A baseline frame (0xC0) whose length matches its body. Its true length is 8 + 3 per component,
// e.g. 11 for kOneComponent.
std::vector<uint8_t> Frame(unsigned precision, unsigned lines, unsigned samples,
                           const std::vector<JpegComponent>& components = kOneComponent)
{
    return JpegSegment(0xC0, JpegFrameBody(precision, lines, samples, components));
}

// Drops the last count bytes. Every call passes 1 on a stream whose last segment ends the file, so
// the walk runs out one byte before that segment ends.
std::vector<uint8_t> Cut(std::vector<uint8_t> stream, size_t count)
{
    stream.resize(stream.size() - count);
    return stream;
}

// approx packs the high approximation bit in the high nibble and the low one in the low nibble, so
// 0xE0 is "approximation high 14".
std::vector<uint8_t> Scan(const std::vector<JpegScanComponent>& components, unsigned start, unsigned end,
                          unsigned approx)
{
    return JpegSegment(0xDA, JpegScanBody(components, start, end, approx));
}

// One row of the walk table: a trace name, the bytes, and the code the walk must return.
struct WalkCase {
    const char* name;
    std::vector<uint8_t> stream;
    ErrorCode code;
};

// The order of rows has no effect: each walk starts from the bytes alone, and every row is checked
// the same way.
TEST(JpegReader, EveryStreamEndsWithItsCode)
{
    // Precision 0 (8-bit) in the high nibble, table 0 in the low. A sound 8-bit table segment is 2
    // + 1 + 64 = 67 bytes long, which is why length 66 is refused.
    const Bytes quantization = JpegQuantizationBody(0x00);
    // Worked lengths behind the rows: a JFIF segment is 16 bytes plus 3 per thumbnail pixel. A 2 x
    // 2 thumbnail fits in 16 + 12 = 28, while 2 x 3 needs 34 and is refused in 28. Twenty is 16
    // plus 4 extra bytes that are skipped. Two frame components need 8 + 6 = 14, so 13 is refused.
    // A 16-bit quantization table needs 2 + 1 + 128 = 131. Streams that reach compressed data or
    // an unhandled marker end with kNotImplemented.
    const WalkCase cases[] = {
        // Not a JFIF file: the probing driver goes on to the next reader.
        {"empty file", {}, kBadImageHeader},
        {"GIF", Bytes{}.text("GIF89a").u16le(1).u16le(1).u8(0).u8(0).u8(0).data, kBadImageHeader},
        {"BMP", Bytes{}.text("BM").u32le(58).u32le(0).u32le(54).data, kBadImageHeader},
        {"frame right after the start of image",
         Bytes{}.u8(0xFF).u8(0xD8).add(Frame(8, 16, 16)).add(kProbe).data, kBadImageHeader},
        {"no start of image", Bytes{}.add(JpegSegment(0xE0, Bytes{}.text("JFIF").u8(0).add(JfifFields().data))).data,
         kBadImageHeader},
        {"first APP0 too short for an identifier",
         Bytes{}.u8(0xFF).u8(0xD8).add(JpegSegmentWithLength(0xE0, 6, Bytes{}.text("AVI1").u8(0))).data,
         kBadImageHeader},
        {"cut in the identifier", Bytes{}.u8(0xFF).u8(0xD8).u8(0xFF).u8(0xE0).u16be(16).text("JFI").data,
         kBadImageHeader},

        // Any application or comment segment may come first, and is walked as
        // any later one.
        {"Exif first", Bytes{}.u8(0xFF).u8(0xD8).add(JpegSegment(0xE1, Bytes{}.text("Exif").u8(0).u8(0))).add(kProbe).data,
         kJpegBadRestart},
        {"Adobe first", Bytes{}.u8(0xFF).u8(0xD8).add(JpegSegment(0xEE, Bytes{}.text("Adobe").repeat(0, 7))).add(kProbe).data,
         kJpegBadRestart},
        {"comment first", Bytes{}.u8(0xFF).u8(0xD8).add(JpegSegment(0xFE, Bytes{}.text("hi"))).add(kProbe).data,
         kNotImplemented},
        {"Exif first, cut", Bytes{}.u8(0xFF).u8(0xD8).u8(0xFF).u8(0xE1).data, kUnexpectedEof},

        // The JFIF segment.
        {"cut in the nine fields", Jfif(16, Bytes{}.u16be(0x0101).u8(0), {}), kUnexpectedEof},
        {"version 1.02", Jfif(16, JfifFields(0x0102)), kJpegBadRestart},
        {"version 1.03", Jfif(16, JfifFields(0x0103)), kJpegBadApp0},
        {"units 2", Jfif(16, JfifFields(0x0101, 2)), kJpegBadRestart},
        {"units 3", Jfif(16, JfifFields(0x0101, 3)), kJpegBadApp0},
        {"2 x 2 thumbnail skipped", Jfif(28, JfifFields(0x0101, 0, 2, 2).repeat(0x80, 12)), kJpegBadRestart},
        {"extra bytes skipped", Jfif(20, JfifFields().repeat(0xFF, 4)), kJpegBadRestart},
        {"thumbnail larger than the segment", Jfif(28, JfifFields(0x0101, 0, 2, 3).repeat(0x80, 12)), kJpegBadApp0},
        {"length short of the nine fields", Jfif(15, JfifFields()), kJpegBadApp0},
        {"length short of the identifier", Jfif(6, JfifFields()), kJpegBadApp0},

        // Markers the walk does not handle end it, once two more bytes were read.
        {"file ends after the JFIF segment", JfifStart().data, kUnexpectedEof},
        {"end of image as the last two bytes", JfifStart().u8(0xFF).u8(0xD9).data, kUnexpectedEof},
        {"one byte of a length", JfifStart().u8(0xFF).u8(0xD0).u8(0).data, kUnexpectedEof},
        {"restart marker", JfifStart().u8(0xFF).u8(0xD3).add(kData).data, kNotImplemented},
        {"stuffed zero", JfifStart().u8(0xFF).u8(0x00).add(kData).data, kNotImplemented},
        {"temporary marker", JfifStart().u8(0xFF).u8(0x01).add(kData).data, kNotImplemented},
        {"second start of image", JfifStart().u8(0xFF).u8(0xD8).add(kData).data, kNotImplemented},
        {"comment before the frame", AfterJfif(JpegSegment(0xFE, Bytes{}.text("hello"))), kNotImplemented},
        {"arithmetic conditioning", AfterJfif(JpegSegment(0xCC, Bytes{}.u8(0).u8(0))), kNotImplemented},
        {"no marker prefix", JfifStart().add(kData).data, kNotImplemented},

        // Baseline frame.
        {"sound frame", AfterJfif(Frame(8, 16, 16)), kJpegBadRestart},
        {"precision 12", AfterJfif(Frame(12, 16, 16)), kJpegBadRestart},
        {"precision 17", AfterJfif(Frame(17, 16, 16)), kJpegBadFrame},
        {"no lines", AfterJfif(Frame(8, 0, 16)), kJpegBadFrame},
        {"no samples", AfterJfif(Frame(8, 16, 0)), kJpegBadFrame},
        {"no components", AfterJfif(Frame(8, 16, 16, {})), kJpegBadFrame},
        {"components beyond the length",
         AfterJfif(JpegSegmentWithLength(0xC0, 13, JpegFrameBody(8, 16, 16, {{1, 0x11, 0}, {2, 0x11, 0}}))),
         kJpegBadFrame},
        {"horizontal sampling 0", AfterJfif(Frame(8, 16, 16, {{1, 0x01, 0}})), kJpegBadFrame},
        {"horizontal sampling 5", AfterJfif(Frame(8, 16, 16, {{1, 0x51, 0}})), kJpegBadFrame},
        {"vertical sampling 0", AfterJfif(Frame(8, 16, 16, {{1, 0x10, 0}})), kJpegBadFrame},
        {"vertical sampling 5", AfterJfif(Frame(8, 16, 16, {{1, 0x15, 0}})), kJpegBadFrame},
        {"sampling 4 x 4", AfterJfif(Frame(8, 16, 16, {{1, 0x44, 0}})), kJpegBadRestart},
        {"quantization table 4", AfterJfif(Frame(8, 16, 16, {{1, 0x11, 4}})), kJpegBadFrame},
        {"frame length short of its fields", AfterJfif(JpegSegmentWithLength(0xC0, 7, JpegFrameBody(8, 16, 16, {}))),
         kJpegBadFrame},
        {"frame cut in a component", Cut(AfterJfif(Frame(8, 16, 16), {}), 1), kUnexpectedEof},

        // Frames of other processes are shown and skipped.
        {"progressive frame", AfterJfif(JpegSegment(0xC2, JpegFrameBody(8, 16, 16, kOneComponent))), kJpegBadRestart},
        {"lossless frame", AfterJfif(JpegSegment(0xCF, JpegFrameBody(8, 16, 16, kOneComponent))), kJpegBadRestart},
        {"progressive frame with length 1", AfterJfif(JpegSegmentWithLength(0xC2, 1, {})), kJpegBadFrame},

        // Huffman table.
        {"sound table", AfterJfif(JpegSegment(0xC4, JpegHuffmanBody(0x00, {0, 1}))), kJpegBadRestart},
        {"two tables in one segment",
         AfterJfif(JpegSegment(0xC4, JpegHuffmanBody(0x00, {0, 1}).add(JpegHuffmanBody(0x13, {0, 2, 1}).data))),
         kJpegBadRestart},
        {"256 values", AfterJfif(JpegSegment(0xC4, JpegHuffmanBody(0x11, {0, 0, 0, 0, 0, 0, 0, 255, 1}))),
         kJpegBadRestart},
        {"class 2", AfterJfif(JpegSegment(0xC4, JpegHuffmanBody(0x20, {0, 1}))), kJpegBadHuffman},
        {"table 4", AfterJfif(JpegSegment(0xC4, JpegHuffmanBody(0x04, {0, 1}))), kJpegBadHuffman},
        {"257 values", AfterJfif(JpegSegment(0xC4, JpegHuffmanBody(0x11, {0, 0, 0, 0, 0, 0, 0, 255, 2}))),
         kJpegBadHuffman},
        // 10 values need a length of 29; the rule itself lets 22 pass.
        {"length 21 for 10 values", AfterJfif(JpegSegmentWithLength(0xC4, 21, JpegHuffmanBody(0x00, {0, 0, 10}))),
         kJpegBadHuffman},
        {"length 28 for 10 values", AfterJfif(JpegSegmentWithLength(0xC4, 28, JpegHuffmanBody(0x00, {0, 0, 10}))),
         kJpegBadHuffman},
        {"length short of the counts", AfterJfif(JpegSegmentWithLength(0xC4, 18, JpegHuffmanBody(0x00, {}))),
         kJpegBadHuffman},
        {"table cut in its values", Cut(AfterJfif(JpegSegment(0xC4, JpegHuffmanBody(0x00, {0, 3})), {}), 1),
         kUnexpectedEof},

        // Quantization table.
        {"8-bit table", AfterJfif(JpegSegment(0xDB, quantization)), kJpegBadRestart},
        {"16-bit table", AfterJfif(JpegSegment(0xDB, JpegQuantizationBody(0x13))), kJpegBadRestart},
        {"two tables in one segment",
         AfterJfif(JpegSegment(0xDB, JpegQuantizationBody(0x00).add(JpegQuantizationBody(0x01).data))),
         kJpegBadRestart},
        {"precision 2", AfterJfif(JpegSegment(0xDB, JpegQuantizationBody(0x20))), kJpegBadQuantization},
        {"table 4", AfterJfif(JpegSegment(0xDB, JpegQuantizationBody(0x04))), kJpegBadQuantization},
        {"8-bit table in length 66", AfterJfif(JpegSegmentWithLength(0xDB, 66, quantization)), kJpegBadQuantization},
        {"16-bit table in length 130",
         AfterJfif(JpegSegmentWithLength(0xDB, 130, JpegQuantizationBody(0x10))), kJpegBadQuantization},
        {"length 2", AfterJfif(JpegSegmentWithLength(0xDB, 2, {})), kJpegBadQuantization},
        {"table cut short", Cut(AfterJfif(JpegSegment(0xDB, quantization), {}), 1), kUnexpectedEof},

        // Restart interval.
        {"length 4", AfterJfif(JpegSegment(0xDD, Bytes{}.u16be(8)), kData), kNotImplemented},
        {"length 5", AfterJfif(JpegSegmentWithLength(0xDD, 5, Bytes{}.u16be(8).u8(0))), kJpegBadRestart},
        {"length 3", AfterJfif(JpegSegmentWithLength(0xDD, 3, Bytes{}.u16be(8)), kData), kJpegBadRestart},
        {"length 0", AfterJfif(JpegSegmentWithLength(0xDD, 0, Bytes{}.u16be(8)), kData), kJpegBadRestart},

        // Number of lines and application segments have no code of their own.
        {"line count", AfterJfif(JpegSegment(0xDC, Bytes{}.u16be(48))), kJpegBadRestart},
        {"line count in length 3", AfterJfif(JpegSegmentWithLength(0xDC, 3, Bytes{}.u16be(48))), kUnexpectedEof},
        {"application 1", AfterJfif(JpegSegment(0xE1, Bytes{}.text("Exif").u8(0).u8(0))), kJpegBadRestart},
        {"application 15", AfterJfif(JpegSegment(0xEF, Bytes{}.text("x"))), kJpegBadRestart},
        {"application 1 with length 1", AfterJfif(JpegSegmentWithLength(0xE1, 1, {})), kUnexpectedEof},
        {"second JFIF segment",
         AfterJfif(JpegSegment(0xE0, Bytes{}.text("JFIF").u8(0).add(JfifFields().data))), kJpegBadRestart},
        {"JFXX extension segment",
         AfterJfif(JpegSegment(0xE0, Bytes{}.text("JFXX").u8(0).u8(0x10).repeat(0, 8))), kJpegBadRestart},
        {"JFXX extension segment in length 8", AfterJfif(JpegSegment(0xE0, Bytes{}.text("JFXX").u8(0).u8(0x10))),
         kJpegBadRestart},
        {"Motion-JPEG's AVI1 first",
         Bytes{}.u8(0xFF).u8(0xD8).add(JpegSegment(0xE0, Bytes{}.text("AVI1").u8(0).repeat(0, 4)))
             .add(JpegSegmentWithLength(0xDD, 5, Bytes{}.u16be(8).u8(0))).data,
         kJpegBadRestart},
        {"second JFIF segment in length 15",
         AfterJfif(JpegSegmentWithLength(0xE0, 15, Bytes{}.text("JFIF").u8(0).add(JfifFields().data))),
         kJpegBadApp0},

        // Scan header.
        {"sound scan", AfterJfif(Scan({{1, 0x00}, {2, 0x11}, {3, 0x11}, {4, 0x33}}, 0, 63, 0x00), kData),
         kNotImplemented},
        {"progressive scan", AfterJfif(Scan(kOneScanComponent, 1, 5, 0xDF), kData), kNotImplemented},
        {"no components", AfterJfif(Scan({}, 0, 63, 0)), kJpegBadScan},
        {"5 components", AfterJfif(Scan({{1, 0}, {2, 0}, {3, 0}, {4, 0}, {1, 0}}, 0, 63, 0)), kJpegBadScan},
        {"spectral start 64", AfterJfif(Scan(kOneScanComponent, 64, 63, 0)), kJpegBadScan},
        {"spectral end 64", AfterJfif(Scan(kOneScanComponent, 0, 64, 0)), kJpegBadScan},
        {"approximation high 14", AfterJfif(Scan(kOneScanComponent, 0, 63, 0xE0)), kJpegBadScan},
        {"selector 'C', as CMYK files name a component", AfterJfif(Scan({{0x43, 0x00}}, 0, 63, 0)), kJpegBadRestart},
        {"DC table 4", AfterJfif(Scan({{1, 0x40}}, 0, 63, 0)), kJpegBadScan},
        {"AC table 4", AfterJfif(Scan({{1, 0x04}}, 0, 63, 0)), kJpegBadScan},
        {"scan length short of its fields",
         AfterJfif(JpegSegmentWithLength(0xDA, 9, JpegScanBody({{1, 0}, {2, 0x11}}, 0, 63, 0))), kJpegBadScan},
        {"scan cut short", Cut(AfterJfif(Scan(kOneScanComponent, 0, 63, 0), {}), 1), kUnexpectedEof},

        {"minimal baseline file", MinimalBaselineJpeg(), kNotImplemented},
    };
    // SCOPED_TRACE puts the row's name on any failure, since many rows share a code.
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WalkJpeg(c.stream, true), c.code);
        // No row may leave a bitmap or a format behind, whatever code it ends with.
        EXPECT_FALSE(CurrentImage.deviceBitmap);
        EXPECT_EQ(CurrentImage.formatId, kFormatNone);
        // Boxes are asked for (true) in every walk, yet a stream refused as no JFIF file must show
        // none, so that a probing driver can try the next reader silently.
        if (c.code == kBadImageHeader) {
            EXPECT_TRUE(Recorded.boxes.empty());
        }
    }
    // ReadJpeg opens CurrentImage.path itself; the scratch name is never written, so opening
    // fails.
    ResetCore();
    CurrentImage.path = ScratchPath("missing.jpg");
    EXPECT_EQ(ReadJpeg(), kOpenFailed);
}

// The walk refuses a segment too short for its fields before these rules
// could, so their own boundaries are tried on the record itself.
TEST(JpegReader, LengthRulesHoldAtTheirBoundaries)
{
    // One record state per row, fed straight to CheckJpegSegment without a walk.
    struct Case {
        const char* name;
        uint8_t code;
        uint16_t length;
        uint8_t count;          // thumbnail side, frame components or precision
        // Passed as CheckJpegSegment's argument; only the Huffman rows set it, as the number of
        // codes.
        uint16_t argument;
        ErrorCode result;
    };
    // Each rule is tried at its least accepted length and one below it. The values are 28 for a 2
    // x 2 thumbnail, 14 for two frame components, 22 for ten Huffman codes, and 67 or 131 for an
    // 8-bit or 16-bit table.
    const Case cases[] = {
        {"2 x 2 thumbnail in 28", 0xE0, 28, 2, 0, kOk},
        {"2 x 2 thumbnail in 27", 0xE0, 27, 2, 0, kJpegBadApp0},
        {"2 components in 14", 0xC0, 14, 2, 0, kOk},
        {"2 components in 13", 0xC0, 13, 2, 0, kJpegBadFrame},
        {"10 codes in 22", 0xC4, 22, 0, 10, kOk},
        {"10 codes in 21", 0xC4, 21, 0, 10, kJpegBadHuffman},
        {"8-bit table in 67", 0xDB, 67, 0, 0, kOk},
        {"8-bit table in 66", 0xDB, 66, 0, 0, kJpegBadQuantization},
        {"16-bit table in 131", 0xDB, 131, 1, 0, kOk},
        {"16-bit table in 130", 0xDB, 130, 1, 0, kJpegBadQuantization},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each row from an empty record, so no field from the row before changes the
        // result.
        JpegMarker = JpegMarkerRecord{};
        // Low byte 0xFF and high byte the segment code, e.g. code 0xC4 gives 0xC4FF.
        JpegMarker.marker = static_cast<uint16_t>(0xFF | c.code << 8);
        JpegMarker.length = c.length;
        // Copies "JFIF" with its terminating zero, five bytes in all.
        std::memcpy(JpegMarker.identifier, "JFIF", 5);
        // One count fills the thumbnail sides, the component count and the table precision at
        // once, so a single row shape serves JFIF, frame and quantization rules. The other fields
        // are fixed to a sound 8-bit 16 x 16 frame.
        JpegMarker.xThumbnail = JpegMarker.yThumbnail = c.count;
        JpegMarker.samplePrecision = 8;
        JpegMarker.width = JpegMarker.height = 16;
        JpegMarker.componentCount = c.count;
        JpegMarker.quantPrecision = c.count;
        EXPECT_EQ(CheckJpegSegment(c.argument), c.result);
    }
}

// The reports shown, each by the segment it stands for.
std::string Walked()
{
    // Captions missing from this map, such as the restart or line-count boxes, stay whole in the
    // result, so an unexpected box still shows up in the joined string.
    static const std::map<std::string, std::string> segments = {
        {"JPG - Application Marker", "APP"}, {"JPG - Define Quantization Table(s)", "DQT"},
        {"JPG - Start of Frame Marker", "SOF"}, {"JPG - Define Huffman Table(s)", "DHT"},
        {"JPG - Define restart interval", "DRI"}, {"JPG - Start of scan", "SOS"},
    };
    std::string walked;
    for (const std::string& caption : BoxCaptions()) {
        auto found = segments.find(caption);
        // Joins the names with single spaces and no leading space, giving strings like "APP DQT
        // SOF".
        walked += (walked.empty() ? "" : " ") + (found == segments.end() ? caption : found->second);
    }
    return walked;
}

// A real file walks to its compressed data, past every segment before it.
void ExpectWalk(const std::string& path, const std::string& walked, const std::string& detail = "")
{
    // Every real file must walk to its compressed data and stop there with kNotImplemented, after
    // showing one box per segment in file order.
    SCOPED_TRACE(path);
    EXPECT_EQ(WalkJpeg(ReadFileBytes(path), true), kNotImplemented);
    EXPECT_EQ(Walked(), walked);
    std::string texts;
    // Each box, caption and text, is joined with a newline. A detail may therefore span both parts
    // of a box, but never two boxes.
    for (const std::string& box : Recorded.boxes) texts += box + "\n";
    // With the default empty detail, find returns 0, so only the walk and box order are checked;
    // on failure all box texts are printed.
    EXPECT_NE(texts.find(detail), std::string::npos) << texts;
}

// Makes a 64 x 48 plasma image, with options placed before the output path so they apply to the
// saved file.
std::string MadeByImageMagick(const std::string& options, const std::string& name)
{
    std::string path = ScratchPath(name);
    EXPECT_EQ(RunCommand("convert -size 64x48 plasma: " + options + " " + path), 0);
    return path;
}

// Draws a grayscale radial gradient at 64 x 48, converts it to mode and saves it. options must
// start with a comma, since it is pasted after the path inside save().
std::string MadeByPillow(const std::string& mode, const std::string& options, const std::string& name)
{
    std::string path = ScratchPath(name);
    EXPECT_EQ(RunCommand("/usr/bin/python3 -c \"from PIL import Image; Image.radial_gradient('L').resize((64, 48))"
                         ".convert('" + mode + "').save('" + path + "'" + options + ")\""),
              0);
    return path;
}

// A baseline frame shows one box per component, so a colour file has three SOF boxes while the
// gray one has one. The progressive file's frame shows a single box.
const char* const kBaselineWalk = "APP DQT DQT SOF SOF SOF DHT DHT DHT DHT SOS";
const char* const kProgressiveWalk = "APP DQT DQT SOF DHT DHT SOS";
const char* const kGrayWalk = "APP DQT SOF DHT DHT SOS";

TEST(JpegReader, WalksImageMagickFilesToTheirData)
{
    if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    // The detail pins the frame's dimensions to the 64 x 48 asked of convert.
    ExpectWalk(MadeByImageMagick("", "baseline.jpg"), kBaselineWalk,
               "Non-differential Huffman coding:\n   Baseline DCT\nPrecision: 8\nLines: 48\nSamples: 64");
    // The progressive frame's box shows its fields as zero, as in the report test, so Precision
    // reads 0.
    ExpectWalk(MadeByImageMagick("-interlace JPEG", "progressive.jpg"), kProgressiveWalk,
               "Non-differential Huffman coding:\n   Progressive DCT\nPrecision: 0");
    ExpectWalk(MadeByImageMagick("-colorspace Gray", "gray.jpg"), kGrayWalk, "Image components: 1");
}

TEST(JpegReader, WalksPillowFilesToTheirData)
{
    // Runs the same interpreter the files are made with, so a missing module skips rather than
    // fails.
    if (RunCommand("/usr/bin/python3 -c 'import PIL'") != 0) GTEST_SKIP() << "Pillow is not installed";
    ExpectWalk(MadeByPillow("RGB", "", "baseline.jpg"), kBaselineWalk);
    ExpectWalk(MadeByPillow("RGB", ", progressive=True", "progressive.jpg"), kProgressiveWalk);
    // dpi=(72, 72) makes Pillow write units 1 with both densities 72, which the JFIF box names and
    // prints.
    ExpectWalk(MadeByPillow("L", ", dpi=(72, 72)", "gray.jpg"), kGrayWalk,
               "Units: dots per inch\nHorizontal density: 72\nVeritcal density: 72");
}

// Made by tests/fixtures/make_restart_jpeg.sh.
TEST(JpegReader, WalksPastMetadataAndARestartInterval)
{
    // The fixture holds four application segments and a restart interval of 8, whose box must show
    // length 4 and the interval.
    ExpectWalk(SourcePath("tests/fixtures/restart.jpg"), "APP APP APP APP DQT DQT SOF SOF SOF DHT DHT DHT DHT DRI SOS",
               "JPG - Define restart interval|Marker: 221 : DDH\nLength: 4\nRestart interval: 8");
}

// Where the compressed data starts: after the first scan header.
size_t DataStart(const std::vector<uint8_t>& file)
{
    // Finds the first 0xFF 0xDA pair and adds the two marker bytes and the big-endian length to
    // its offset. For example, a scan header at 100 with length 8 gives 110. i + 3 < size keeps
    // both length bytes inside the file.
    for (size_t i = 0; i + 3 < file.size(); ++i) {
        if (file[i] == 0xFF && file[i + 1] == 0xDA) return i + 2 + (file[i + 2] << 8 | file[i + 3]);
    }
    // No scan header found: the file size is returned, which the caller's ASSERT_LT refuses.
    return file.size();
}

// Before the identifier's end a cut file is no JFIF file; then it ends too
// early; once the walk has read the four bytes after the scan header, the cut
// no longer matters.
void ExpectEveryCutEndsRight(const std::vector<uint8_t>& file)
{
    // Two bytes of start of image, 2 of marker, 2 of length and 5 of "JFIF\0" end at offset 11.
    const size_t identifierEnd = 11;
    size_t dataStart = DataStart(file);
    // Without a scan header the expected ranges would be meaningless, so the test stops here.
    ASSERT_LT(dataStart, file.size());
    // Cuts run from the empty file up to the whole file, both ends included.
    for (size_t cut = 0; cut <= file.size(); ++cut) {
        // With dataStart 300, cuts 0 to 10 give kBadImageHeader, 11 to 303 give kUnexpectedEof,
        // and 304 to the end give kNotImplemented.
        ErrorCode expected = cut < identifierEnd      ? kBadImageHeader
                            : cut < dataStart + 4 ? kUnexpectedEof
                                                  : kNotImplemented;
        // ASSERT stops at the first wrong cut, so one fault does not print hundreds of failures.
        ASSERT_EQ(WalkJpeg({file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut)}), expected)
            << "cut at " << cut;
    }
}

TEST(JpegReader, FilesCutAnywhereEndWithTheRightCode)
{
    ExpectEveryCutEndsRight(MinimalBaselineJpeg());
    ExpectEveryCutEndsRight(ReadFileBytes(SourcePath("tests/fixtures/restart.jpg")));
    // The ImageMagick file is only tried when convert is present, while the other two always run.
    if (HaveTool("convert")) ExpectEveryCutEndsRight(ReadFileBytes(MadeByImageMagick("-interlace JPEG", "cut.jpg")));
}

// A JPEG under any name is claimed by its reader, which shows its failure;
// other files pass it by.
TEST(JpegReader, ProbingStopsAtAJpegAndPassesOthersOn)
{
    // The .dat names keep probing from choosing a reader by extension.
    std::string jpeg = ScratchPath("photo.dat");
    WriteFileBytes(jpeg, MinimalBaselineJpeg());
    std::string gif = ScratchPath("picture.dat");
    WriteFileBytes(gif, OneImageGif(2, 2, {0, 1, 1, 0}));

    ResetCore();
    // SetCurrentPath must succeed before probing, which reads the file it names.
    ASSERT_EQ(SetCurrentPath(jpeg), kOk);
    // Its scan names a quantization table it never defines: the library's own words.
    EXPECT_EQ(OpenByProbing(), kJpegDamaged);
    EXPECT_EQ(Recorded.boxes,
              std::vector<std::string>{std::string(TitleText) +
                                       "|Quantization table 0x01 was not defined\n\nFile - photo.dat\n\nFormat - JPG"});
    EXPECT_FALSE(CurrentImage.deviceBitmap);

    ResetCore();
    ASSERT_EQ(SetCurrentPath(jpeg), kOk);
    // The quiet load ends the same JPEG with kBadImageHeader and shows nothing, unlike probing,
    // which reports the JPEG's damage.
    EXPECT_EQ(LoadQuietly(), kBadImageHeader);
    EXPECT_TRUE(Recorded.boxes.empty());
    EXPECT_FALSE(CurrentImage.deviceBitmap);

    // Both loaders must open the GIF as a GIF with no box, so the JPEG reader neither claims it
    // nor reports on it.
    for (ErrorCode (*load)() : {OpenByProbing, LoadQuietly}) {
        ResetCore();
        ASSERT_EQ(SetCurrentPath(gif), kOk);
        EXPECT_EQ(load(), kOk);
        EXPECT_EQ(CurrentImage.formatId, kFormatGif);
        EXPECT_TRUE(Recorded.boxes.empty());
    }
}

} // namespace
