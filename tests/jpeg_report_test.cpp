/*
 * Checks the text of the boxes the JPEG walk shows, each recorded in Recorded.boxes as caption and
 * text joined by "|". Streams from the jpeg_stream builders are walked with boxes on and compared
 * whole, marker by marker and frame type by frame type. BuildDebugReport is also called straight
 * on the JpegMarker record to try field values a walk would refuse. The last tests check that a
 * walk with boxes off, a read during a slide show, and an unknown report kind show nothing or a
 * general error.
 */
#include <gtest/gtest.h>

#include "core/display.h"
#include "core/state.h"
#include "formats/debug_report.h"
#include "formats/drivers.h"
#include "formats/jpeg.h"
#include "platform/base/strings.h"
#include "tests/support/jpeg_stream.h"

namespace {

// Two bytes of compressed data and two more that the walk reads as a length.
const std::vector<uint8_t> kData = {0x12, 0x34, 0x56, 0x78};

TEST(JpegReport, ShowsEverySegmentFieldByField)
{
    // One segment of each kind the walk reports, in an order no real file would use, so each box
    // can be compared field by field.
    std::vector<uint8_t> file =
        Bytes{}
            .u8(0xFF).u8(0xD8)                                                          // start of image
            .add(JpegSegment(0xE0, Bytes{}.text("JFIF").u8(0).add(JfifFields(0x0102, 1).data)))
            .add(JpegSegment(0xE1, Bytes{}.text("Exif").u8(0).u8(0)))
            .add(JpegSegment(0xDB, JpegQuantizationBody(0x01)))                         // 8-bit, table 1
            .add(JpegSegment(0xDC, Bytes{}.u16be(48)))                                  // 48 lines
            .add(JpegSegment(0xDD, Bytes{}.u16be(8)))                                   // restart every 8 MCUs
            .add(JpegSegment(0xC0, JpegFrameBody(12, 48, 64, {{1, 0x21, 0}})))
            .add(JpegSegment(0xC2, JpegFrameBody(8, 48, 64, {{1, 0x11, 0}})))
            .add(JpegSegment(0xC4, JpegHuffmanBody(0x11, {0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1})))
            .add(JpegSegment(0xDA, JpegScanBody({{1, 0x00}, {2, 0x11}}, 0, 63, 0x00)))
            .u8(0xFF).u8(0xD3).u8(0x12).u8(0x34)                                        // restart 3, then data
            .data;
    // The walk passes the scan header, shows the restart marker's box, and reads two more bytes
    // before stopping.
    EXPECT_EQ(WalkJpeg(file, true), kNotImplemented);
    // Worked lengths: the Huffman segment is 2 + 1 + 16 counts + 4 values (2 + 1 + 1) = 23, and
    // the scan is 2 + 1 + 2 per component × 2 + 3 = 10. The progressive frame's box shows every
    // field as zero, while the baseline one shows the precision 12 and sampling 2 x 1 it was
    // given.
    const std::vector<std::string> expected = {
        "JPG - Application Marker|Marker: 224 : E0H\nLength: 16\nIdentifier: JFIF\nVersion:  1.02"
        "\nUnits: dots per inch\nHorizontal density: 1\nVeritcal density: 1\nHorizontal Thumbnail: 0"
        "\nVeritcal Thumbnail: 0",
        "JPG - Application Marker|Marker: 225 : E1H\nLength: 8",
        "JPG - Define Quantization Table(s)|Marker: 219 : DBH\nLength: 67\nQuantization precision: 0"
        "\nQuantization table: 1",
        "JPG - Define number of Lines|Marker: 220 : DCH\nLength: 4\nLines : 48",
        "JPG - Define restart interval|Marker: 221 : DDH\nLength: 4\nRestart interval: 8",
        "JPG - Start of Frame Marker|Marker: 192 : C0H\nLength: 11\nNon-differential Huffman coding:\n   Baseline DCT"
        "\nPrecision: 12\nLines: 48\nSamples: 64\nImage components: 1\nComponent identifier: 1\nHoriz sampling: 2"
        "\nVert sampling: 1\nQuantization table selector: 0",
        "JPG - Start of Frame Marker|Marker: 194 : C2H\nLength: 11\nNon-differential Huffman coding:"
        "\n   Progressive DCT\nPrecision: 0\nLines: 0\nSamples: 0\nImage components: 0\nComponent identifier: 0"
        "\nHoriz sampling: 0\nVert sampling: 0\nQuantization table selector: 0",
        "JPG - Define Huffman Table(s)|Marker: 196 : C4H\nLength: 23\ni : n\n01 : 000\n02 : 002\n03 : 001\n04 : 000"
        "\n05 : 000\n06 : 000\n07 : 000\n08 : 000\n09 : 000\n10 : 000\n11 : 000\n12 : 000\n13 : 000\n14 : 000"
        "\n15 : 000\n16 : 001",
        "JPG - Start of scan|Marker: 218 : DAH\nLength: 10\nNumber of components: 2\nScan: 001, DC: 0, AC: 0"
        "\nScan: 002, DC: 1, AC: 1\nStart of spectral selector: 0\nEnd of spectral selector: 63\nAprox. bit high: 0"
        "\nAprox. bit low: 0",
        "JPG - Restart interval (3)|Marker: 211 : D3H",
    };
    EXPECT_EQ(Recorded.boxes, expected);
}

TEST(JpegReport, MarkersWithoutALengthShowOnlyTheMarker)
{
    struct Case {
        uint8_t code;
        const char* box;
    };
    const Case cases[] = {
        {0x00, "JPG - NOP Marker|Marker: 0 : 00H"},
        {0x01, "JPG - Temporary private Marker|Marker: 1 : 01H"},
        {0xD0, "JPG - Restart interval (0)|Marker: 208 : D0H"},
        {0xD7, "JPG - Restart interval (7)|Marker: 215 : D7H"},
        {0xD8, "JPG - Start of Image Marker|Marker: 216 : D8H"},
        {0xD9, "JPG - End of Image Marker|Marker: 217 : D9H"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        // Box 0 is always the JFIF segment, so the marker's own box is at index 1. The four bytes
        // after it let the walk end with kNotImplemented rather than at the file's end.
        EXPECT_EQ(WalkJpeg(JfifStart().u8(0xFF).u8(c.code).add(kData).data, true), kNotImplemented);
        ASSERT_EQ(Recorded.boxes.size(), 2u);
        EXPECT_EQ(Recorded.boxes[1], c.box);
    }
}

TEST(JpegReport, FramesNameTheirCodingAndProcess)
{
    struct Case {
        uint8_t code;
        const char* lines;
    };
    const Case cases[] = {
        {0xC1, "\nNon-differential Huffman coding:\n   Extended sequential DCT\n"},
        {0xC3, "\nNon-differential Huffman coding:\n   Spatial (sequential) lossless\n"},
        {0xC5, "\nDifferential Huffman coding:\n   Differential sequential DCT\n"},
        {0xC6, "\nDifferential Huffman coding:\n   Differential progressive DCT\n"},
        {0xC7, "\nDifferential Huffman coding:\n   Differential spatial\n"},
        {0xC8, "\nNon-differential arithmetic coding:\n   Reserved for JPEG extensions\n"},
        {0xC9, "\nNon-differential arithmetic coding:\n   Extended sequential DCT\n"},
        {0xCA, "\nNon-differential arithmetic coding:\n   Progressive DCT\n"},
        {0xCB, "\nNon-differential arithmetic coding:\n   Spatial (sequential) lossless\n"},
        {0xCD, "\nDifferential arithmetic coding:\n   Differential sequential DCT\n"},
        {0xCE, "\nDifferential arithmetic coding:\n   Differential progressive DCT\n"},
        {0xCF, "\nDifferential arithmetic coding:\n   Differential spatial\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        // Nothing follows the frame, so each walk ends with kUnexpectedEof, after the frame's
        // single component has produced exactly one box.
        std::vector<uint8_t> file = JfifStart().add(JpegSegment(c.code, JpegFrameBody(8, 1, 1, {{1, 0x11, 0}}))).data;
        EXPECT_EQ(WalkJpeg(file, true), kUnexpectedEof);
        ASSERT_EQ(Recorded.boxes.size(), 2u);
        EXPECT_NE(Recorded.boxes[1].find(c.lines), std::string::npos) << Recorded.boxes[1];
    }
}

TEST(JpegReport, UnitsAreNamedOnlyWhenKnown)
{
    const char* const names[] = {"\nUnits: none\n", "\nUnits: dots per inch\n", "\nUnits: dots per cm\n",
                                 "\nUnits: \n"};
    // Units 0 to 2 have names and 3 is shown with an empty name.
    for (uint8_t units = 0; units < 4; ++units) {
        // BuildDebugReport takes its fields from JpegMarker, so setting units alone is enough to
        // change the JFIF text.
        JpegMarker.units = units;
        std::string caption, text;
        BuildDebugReport(kJpegJfifReport, caption, text);
        EXPECT_NE(text.find(names[units]), std::string::npos) << text;
    }
}

// The order of the boxes for a small file, each waiting for OK before the walk goes on.
TEST(JpegReport, BoxesFollowTheFile)
{
    EXPECT_EQ(WalkJpeg(MinimalBaselineJpeg(), true), kNotImplemented);
    const std::vector<std::string> expected = {
        "JPG - Application Marker", "JPG - Define Quantization Table(s)", "JPG - Start of Frame Marker",
        "JPG - Start of Frame Marker", "JPG - Start of Frame Marker", "JPG - Define Huffman Table(s)",
        "JPG - Start of scan",
    };
    EXPECT_EQ(BoxCaptions(), expected);
    // The frame's three boxes each show the component read last.
    EXPECT_NE(Recorded.boxes[2].find("\nComponent identifier: 1\nHoriz sampling: 2\nVert sampling: 2"),
              std::string::npos);
    EXPECT_NE(Recorded.boxes[4].find("\nComponent identifier: 3\nHoriz sampling: 1\nVert sampling: 1"),
              std::string::npos);

    // The same file walked with false shows no box, and Recorded.boxes holds only this walk's
    // boxes.
    EXPECT_EQ(WalkJpeg(MinimalBaselineJpeg(), false), kNotImplemented);
    EXPECT_TRUE(Recorded.boxes.empty());
}

TEST(JpegReport, NoBoxesDuringASlideShow)
{
    std::string path = ScratchPath("show.jpg");
    WriteFileBytes(path, MinimalBaselineJpeg());
    ResetCore();
    // Debug reports are switched on so that only the active slide show can explain the missing
    // boxes.
    Settings.debugEnabled = 1;
    SlideShow.active = 1;
    CurrentImage.path = path;
    EXPECT_EQ(ReadJpeg(), kJpegDamaged);
    // The slide show is switched off again so later tests start without it.
    SlideShow.active = 0;
    EXPECT_TRUE(Recorded.boxes.empty());
}

TEST(JpegReport, KindsBeyondTheWalkersAreUnknown)
{
    std::string caption, text;
    // A kind no report handles gives the general error caption and text rather than an empty box.
    BuildDebugReport(DebugKind{613}, caption, text);
    EXPECT_EQ(caption + "|" + text, "General Error|Unknown Debug Message Attempted.");
}

} // namespace
