// The GIF reader's debug reports: which boxes come, in what order, with
// exactly what text, and the input file closed while each is up.
#include <gtest/gtest.h>

#include "core/display.h"
#include "core/state.h"
#include "formats/debug_report.h"
#include "formats/drivers.h"
#include "formats/gif.h"
#include "platform/base/strings.h"
#include "tests/support/gif_stream.h"
#include "tests/support/test_support.h"

namespace {

// The recorder's box, and how often the input file was open when one came up.
void (*recordBox)(const char*, const char*, MessageIcon);
int openDuringBox;

// Wraps the display's message box so that each box first adds to the counter whenever the input
// file is open, then goes on to the recorder saved in recordBox. The counter starts again at 0 on
// every call.
void WatchBoxes()
{
    recordBox = Display.messageBox;
    openDuringBox = 0;
    // The lambda captures nothing, so it can become a plain function pointer; it reaches the
    // counter and the saved recorder as namespace-scope variables.
    Display.messageBox = [](const char* text, const char* caption, MessageIcon icon) {
        openDuringBox += FileIsOpen(InputFile);
        recordBox(text, caption, icon);
    };
}

// Loads the bytes with debugging on; the boxes are in Recorded.boxes.
ErrorCode LoadReporting(const std::vector<uint8_t>& bytes, uint16_t showActive = 0)
{
    // The file is written before ResetCore, and the settings are set after it. WatchBoxes comes
    // last, so only the boxes of this one ReadGif call are counted.
    std::string path = ScratchPath("report.gif");
    WriteFileBytes(path, bytes);
    ResetCore();
    Settings.debugEnabled = 1;
    // A nonzero value makes a slide show appear to run; NoBoxesWhileASlideShowRuns passes 1 and
    // expects no box at all.
    SlideShow.active = showActive;
    WatchBoxes();
    CurrentImage.path = path;
    ErrorCode code = ReadGif();
    // Only the slide-show flag is put back. debugEnabled stays 1, which UnknownLabelAndUnknownKind
    // relies on when it calls DebugReport directly and only later turns debugging off.
    SlideShow.active = 0;
    return code;
}

// Each recorded box is "caption|text". Only the part before the first '|' is kept; a box without
// one gives npos and is kept whole.
std::vector<std::string> Captions()
{
    std::vector<std::string> captions;
    for (const std::string& box : Recorded.boxes) captions.push_back(box.substr(0, box.find('|')));
    return captions;
}

// A global table, one comment sub-block, then the image.
std::vector<uint8_t> CommentedGif()
{
    // The descriptor's packed byte 0x07 has the local-table flag clear but size bits set. The
    // report must still say size 0, as BoxesComeInFileOrderWithTheFileParked checks.
    return Bytes{}
        .text("GIF89a").u16le(2).u16le(1).u8(0x80).u8(1).u8(0)     // screen with a table of 2
        .u8(0).u8(0).u8(0).u8(255).u8(255).u8(255)
        .u8(0x21).u8(0xFE).u8(5).text("hello").u8(0)                // comment
        .u8(0x2C).u16le(0).u16le(0).u16le(2).u16le(1).u8(0x07)     // no local table, yet a size
        .add(LzwStream(2).clear().literals({1, 0}).end().blocks())
        .u8(0x3B)
        .data;
}

TEST(GifReport, BoxesComeInFileOrderWithTheFileParked)
{
    ASSERT_EQ(LoadReporting(CommentedGif()), kOk);
    const std::vector<std::string> wanted = {
        "GIF - Header Block", "GIF - Logical Screen Descriptor", "GIF - (0xFEH) Comment Data",
        "GIF - Image Descriptor", "GIF - LZW Coding", "GIF - Trailer",
    };
    EXPECT_EQ(Captions(), wanted);
    ASSERT_EQ(Recorded.boxes.size(), wanted.size());
    EXPECT_EQ(Recorded.boxes[2], "GIF - (0xFEH) Comment Data|hello");
    EXPECT_TRUE(Recorded.boxes[3].ends_with("\nSize Local Color Table: 0")) << Recorded.boxes[3];
    // A count of 0 means the reader had the input file closed each time a box was up.
    EXPECT_EQ(openDuringBox, 0);
    // A well-formed file raises its boxes without any beep being recorded.
    EXPECT_EQ(std::count(Recorded.calls.begin(), Recorded.calls.end(), "beep"), 0);
    // Reopened where it was each time, so the picture is whole.
    EXPECT_EQ(PictureIndices(), (std::vector<uint8_t>{1, 0}));
}

TEST(GifReport, NoBoxesWhileASlideShowRuns)
{
    ASSERT_EQ(LoadReporting(CommentedGif(), 1), kOk);
    EXPECT_TRUE(Recorded.boxes.empty());
}

// Screen packed 0x72 has bit 7 clear, so there is no global table. The colour resolution bits
// (0x72 >> 4) & 7 = 7 are shown as 8, and the size bits 2 as 2^(2+1) = 8. The background 9 is
// shown as 0 and the aspect 49 raw. The descriptor's size bits 0 give 2^(0+1) = 2.
TEST(GifReport, EachKindShowsItsFields)
{
    std::vector<uint8_t> bytes = Bytes{}
        .text("GIF89a")
        .u16le(10).u16le(20).u8(0x72).u8(9).u8(49)        // no global table; background 9 is dropped
        .u8(0x21).u8(0xF9).u8(4).u8(0x0B).u16le(300).u8(7).u8(0)   // graphic control
        .u8(0x21).u8(0xFF).u8(11).text("NETSCAPE").text("2.0")      // application
        .u8(5).text("abcde").u8(0)
        .u8(0x21).u8(0x01).u8(12)                         // plain text: grid, cells, colours
        .u16le(1).u16le(2).u16le(80).u16le(16).u8(8).u8(16).u8(1).u8(0)
        .u8(2).text("Hi").u8(0)
        .u8(0x2C).u16le(1).u16le(2).u16le(2).u16le(2).u8(0xF8)       // every flag, a local table of 2
        .u8(0).u8(0).u8(0).u8(9).u8(9).u8(9)
        .add(LzwStream(2).clear().literals({0, 1, 1, 0}).end().blocks())
        .u8(0x3B)
        .data;
    ASSERT_EQ(LoadReporting(bytes), kOk);
    const std::vector<std::string> wanted = {
        "GIF - Header Block|Signature: GIF\nVersion: 89a",
        "GIF - Logical Screen Descriptor|Width: 10\nHeight: 20\nPacked Fields: 72H\nGlobal Color Table: DISABLED"
        "\nColor Resolution: 8\nSort: DISABLED\nSize Global Color Table: 8\nBackground Color Index: 0"
        "\nPixel Aspect Ratio: 49",
        "GIF - (0xF9) Graphic Control Data|Block Size: 4\nPacked Fields: 0BH\nDelay Time: 300"
        "\nTransparent Color Index: 7\nReserved: 00H\nDisposal Method: 08H\nUser Input: ENABLED"
        "\nTransparent Color: ENABLED",
        "GIF - (0xFFH) Application Extension|Extension Indentifier: 21H\nApplication Label: FFH\nBlock Size: 11"
        "\nIndentifier: NETSCAPE\nAuthentication Code: 32H 2EH 30H",
        "GIF - (0xFFH) Application Data|Block Size: 5\nabcde",
        "GIF - (0x01H) Plain Text Extension|Block Size: 12\nGrid Left Position: 1\nGrid Top Position: 2"
        "\nGrid Width: 80\nGridHeigth: 16\nCharacter Cell Width: 8\nCharacter Cell Height: 16"
        "\nText Foreground Color Index: 1\nText Background Color Index: 0",
        "GIF - (0x01H) Plain Text Data|Hi",
        "GIF - Image Descriptor|Image Separator: 2CH\nImage Left Position: 1\nImageTop Position: 2\nImage Width: 2"
        "\nImage Height: 2\nPacked Fields: F8H\nLocal Color Table: ENABLED\nInterlace: ENABLED\nSort: ENABLED"
        "\nReserved: 24\nSize Local Color Table: 2",
        "GIF - LZW Coding|Source width 02H",
        "GIF - Trailer|GIF Trailer: 3BH",
    };
    // The whole text of every box is compared, including one data box per extension sub-block and
    // the "2.0" authentication bytes shown in hex.
    EXPECT_EQ(Recorded.boxes, wanted);
}

TEST(GifReport, UnknownLabelAndUnknownKind)
{
    std::vector<uint8_t> bytes = Bytes{}.text("GIF87a").u16le(1).u16le(1).u8(0).u8(0).u8(0).u8(0x21).u8(0x77).data;
    EXPECT_EQ(LoadReporting(bytes), kGifBadExtensionLabel);
    ASSERT_FALSE(Recorded.boxes.empty());
    EXPECT_EQ(Recorded.boxes.back(), "GIF - Extension OK - Unknown Label Byte|Unknown Label: 77H");

    // BuildDebugReport fills caption and text by reference; for each of these kind values it falls
    // back to the general error.
    for (auto kind : {DebugKind{299}, DebugKind{313}, DebugKind{399}}) {
        std::string caption, text;
        BuildDebugReport(kind, caption, text);
        EXPECT_EQ(caption + "|" + text, "General Error|Unknown Debug Message Attempted.") << kind;
    }
    Recorded.boxes.clear();
    // DebugReport raises a box for an unknown kind too, after the box list has been emptied.
    DebugReport(DebugKind{313});
    EXPECT_EQ(Recorded.boxes, std::vector<std::string>{"General Error|Unknown Debug Message Attempted."});
    Settings.debugEnabled = 0;
    // With debugging off, even a known kind raises nothing, so the one box from the line before is
    // all there is.
    DebugReport(kGifHeaderReport);
    EXPECT_EQ(Recorded.boxes.size(), 1u);
}

} // namespace
