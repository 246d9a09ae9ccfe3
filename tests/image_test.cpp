// The picture core: row arithmetic, the background fill, emptying the
// picture, the palette switch, progress, and the size limit.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/display.h"
#include "core/image.h"
#include "core/state.h"
#include "formats/drivers.h"
#include "formats/gif.h"
#include "platform/base/strings.h"
#include "tests/support/gif_stream.h"
#include "tests/support/test_support.h"

namespace {

// What ImageSize answers for a bit count it cannot use: that code's number.
constexpr uint32_t kBadBitCountSize = static_cast<uint32_t>(kBadBitCount);

BitmapInfoHeader Header(uint16_t bitCount, int32_t width, int32_t height, uint32_t compression = 0)
{
    BitmapInfoHeader header{};
    header.size = 40;
    header.width = width;
    header.height = height;
    header.planes = 1;
    header.bitCount = bitCount;
    header.compression = compression;
    return header;
}

TEST(Image, RowArithmetic)
{
    struct Case {
        uint16_t bitCount;
        int32_t width;
        uint32_t compression;
        uint32_t rowBytes;      // checked for compression 0 only, the one case it is defined for
        uint8_t rowPad;
        uint32_t imageSize;     // of 3 rows
    };
    const Case cases[] = {
        {1, 1, 0, 1, 3, 12},
        {1, 8, 0, 1, 3, 12},
        {1, 9, 0, 2, 2, 12},
        {1, 33, 0, 5, 3, 24},
        {4, 3, 0, 2, 2, 12},
        {4, 8, 0, 4, 0, 12},
        {8, 5, 0, 5, 3, 24},
        {8, 640, 0, 640, 0, 1920},
        {8, 0, 0, 0, 0, 0},
        {24, 4, 0, 12, 0, 36},
        {24, 5, 0, 15, 1, 48},
        {24, 65535, 0, 196605, 3, 589824},
        {2, 10, 0, 0, 0, kBadBitCountSize},
        {16, 10, 0, 0, 0, kBadBitCountSize},
        {32, 10, 0, 0, 0, kBadBitCountSize},
        {8, 640, 1, 0, 0, 0},
        {4, 3, 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        BitmapInfoHeader header = Header(c.bitCount, c.width, 3, c.compression);
        SCOPED_TRACE(testing::Message() << c.bitCount << " bits, width " << c.width << ", compression "
                                        << c.compression);
        if (c.compression == 0) {
            EXPECT_EQ(RowBytes(header), c.rowBytes);
        }
        EXPECT_EQ(RowPadding(header), c.rowPad);
        EXPECT_EQ(ImageSize(header), c.imageSize);
    }
}

TEST(Image, BitsForColorCount)
{
    const std::pair<uint32_t, uint8_t> cases[] = {
        {2, 1}, {4, 4}, {8, 4}, {16, 4}, {32, 8}, {64, 8}, {128, 8}, {256, 8},
        {0, 0}, {1, 0}, {3, 0}, {17, 0}, {255, 0}, {512, 0}, {0x10002, 0},
    };
    for (const auto& [colors, bits] : cases) EXPECT_EQ(BitsForColorCount(colors), bits) << colors << " colours";
}

TEST(Image, FillWithBackground)
{
    struct Case {
        uint16_t bitCount;
        uint8_t background;
        uint8_t fill;
    };
    const Case cases[] = {
        {1, 0, 0x00}, {1, 1, 0xFF}, {1, 200, 0xFF},
        {4, 0, 0x00}, {4, 0x1A, 0xAA}, {4, 0x0F, 0xFF},
        {8, 0x1A, 0x1A}, {8, 255, 255},
    };
    ResetCore();
    for (const Case& c : cases) {
        CurrentImage.infoHeader = Header(c.bitCount, 8, 1);
        CurrentImage.backgroundIndex = c.background;
        CurrentImage.bits.assign(70000, 0x5C);   // more than one 64 KB segment
        FillWithBackground();
        size_t wrong = static_cast<size_t>(
            std::count_if(CurrentImage.bits.begin(), CurrentImage.bits.end(), [&](uint8_t b) { return b != c.fill; }));
        EXPECT_EQ(wrong, 0u) << c.bitCount << " bits, background " << int{c.background};
    }
}

// A new block holds only the background, even where it reuses memory that
// held an earlier picture: small blocks come from the heap, large ones from
// the system.
TEST(Image, ANewPictureHoldsOnlyTheBackground)
{
    struct Case {
        int32_t width, height;
        uint8_t background;
    };
    const Case cases[] = {{61, 64, 0}, {61, 64, 0x1A}, {1000, 1100, 0}, {1000, 1100, 0x1A}};
    ResetCore();
    for (const Case& c : cases) {
        for (int round = 0; round < 2; ++round) {
            CurrentImage.backgroundIndex = c.background;
            ASSERT_EQ(BuildBitmapInfo(c.width, c.height, 8, 256), kOk);
            size_t wrong = static_cast<size_t>(std::count_if(CurrentImage.bits.begin(), CurrentImage.bits.end(),
                                                             [&](uint8_t b) { return b != c.background; }));
            EXPECT_EQ(wrong, 0u) << c.width << " x " << c.height << ", background " << int{c.background};
            std::fill(CurrentImage.bits.begin(), CurrentImage.bits.end(), 0x5C);   // what the next one may reuse
        }
    }
    ResetCore();
}

TEST(Image, ClearingAnEmptyPictureDoesNotRepaintTheWindow)
{
    ResetCore();
    ClearImage();
    const std::vector<std::string> wanted = {
        "realizeDisplayPalette", "resetScrollBars", "gray 201", "leaveCropMode",
        "repaintStatusField 4", "repaintStatusField 2", "updateWindow",
    };
    EXPECT_EQ(Recorded.calls, wanted);
}

TEST(Image, ClearingAPictureEmptiesEverything)
{
    std::vector<uint8_t> gif = Bytes{}
        .text("GIF89a").u16le(3).u16le(2).u8(0x80).u8(1).u8(0)      // screen, 2 colours, background 1
        .u8(0).u8(0).u8(0).u8(255).u8(255).u8(255)
        .u8(0x2C).u16le(0).u16le(0).u16le(3).u16le(2).u8(0)
        .add(LzwStream(2).clear().literals({0, 1, 0, 1, 1, 0}).end().blocks())
        .u8(0x3B)
        .data;
    ASSERT_EQ(LoadBytesWith(ReadGif, gif, "pic.gif"), kOk);
    ASSERT_TRUE(CurrentImage.deviceBitmap);
    ASSERT_EQ(PaletteSet.display, kGlobalSlot);
    View.originX = 12;
    View.originY = -4;
    View.hScrollInUse = 1;
    View.paletteChanges = 3;
    Recorded.calls.clear();

    ClearImage();
    const std::vector<std::string> wanted = {
        "realizeDisplayPalette", "resetScrollBars", "gray 201", "leaveCropMode", "repaintStatusField 4",
        "invalidateWindow erase", "repaintStatusField 3", "repaintStatusField 2", "updateWindow",
    };
    EXPECT_EQ(Recorded.calls, wanted);
    const ImageRecord& image = CurrentImage;
    EXPECT_FALSE(image.deviceBitmap);
    EXPECT_FALSE(image.hasBitmapInfo);
    EXPECT_TRUE(image.bits.empty());
    EXPECT_EQ(PaletteSet.display, kDefaultSlot);
    EXPECT_FALSE(PaletteSet.globalPalette.exists);
    EXPECT_FALSE(PaletteSet.localPalette.exists);
    EXPECT_EQ(image.formatId, 0);
    EXPECT_EQ(image.subFormat, 0);
    EXPECT_EQ(image.bitsPerPixel, 0);
    EXPECT_EQ(image.complete, 0);
    EXPECT_EQ(image.colorUsage, 0);
    EXPECT_EQ(image.backgroundIndex, 0);
    EXPECT_EQ(image.rowBytes, 0u);
    EXPECT_EQ(image.rowPad, 0);
    EXPECT_EQ(image.progressPercent, 0);
    EXPECT_EQ(View.originX, 0);
    EXPECT_EQ(View.originY, 0);
    EXPECT_EQ(View.hScrollInUse, 0);
    EXPECT_EQ(View.paletteChanges, 0);
    EXPECT_EQ(image.fileTitle, "pic.gif");   // the name is the driver's to clear
}

TEST(Image, DisplayPaletteFollowsTheMode)
{
    ResetCore();
    const uint8_t rgb[] = {10, 20, 30, 40, 50, 60};
    SelectDisplayPalette(kPicturePalette);   // no picture palette yet: the default stays
    EXPECT_EQ(PaletteSet.display, kDefaultSlot);
    EXPECT_EQ(DisplayColour(7).green, 7);   // a system slot shows as grey

    ASSERT_EQ(BuildPalette(kGlobalSlot, rgb, 2, 0), kOk);
    EXPECT_EQ(PaletteSet.display, kGlobalSlot);
    EXPECT_EQ(CurrentImage.colorUsage, 1);
    EXPECT_EQ(DisplayColour(1).blue, 60);
    EXPECT_EQ(DisplayColour(2).red, 0);   // beyond the table

    ASSERT_EQ(BuildPalette(kLocalSlot, rgb + 3, 1, kPcNoCollapse), kOk);
    EXPECT_EQ(PaletteSet.display, kLocalSlot);
    EXPECT_EQ(PaletteSet.localPalette.entries[0].flags, kPcNoCollapse);

    SelectDisplayPalette(kDefaultPalette);
    EXPECT_EQ(PaletteSet.display, kDefaultSlot);
    SelectDisplayPalette(kPicturePalette);
    EXPECT_EQ(PaletteSet.display, kLocalSlot);   // the local table wins
    PaletteSet.localPalette = Palette{};
    SelectDisplayPalette(kPicturePalette);
    EXPECT_EQ(PaletteSet.display, kGlobalSlot);

    // Without a default palette, kDefaultPalette keeps what is shown.
    PaletteSet.defaultPalette = Palette{};
    Recorded.calls.clear();
    SelectDisplayPalette(kDefaultPalette);
    EXPECT_EQ(PaletteSet.display, kGlobalSlot);
    EXPECT_EQ(Recorded.calls, std::vector<std::string>{"realizeDisplayPalette"});
    ResetCore();
}

TEST(Image, ProgressIsRowsTimesHundredByHeight)
{
    struct Case {
        int32_t height;
        uint32_t rows;
        uint16_t percent;
    };
    const Case cases[] = {
        {200, 0, 0}, {200, 1, 0}, {200, 2, 1}, {200, 199, 99}, {200, 200, 100},
        {3, 1, 33}, {3, 2, 66}, {3, 3, 100},
        {0, 5, 0},                              // no rows, nothing to divide by
        {50000000, 45000000, 90},               // rows x 100 beyond 32 bits
    };
    ResetCore();
    for (const Case& c : cases) {
        CurrentImage.infoHeader.height = c.height;
        Recorded.calls.clear();
        RefreshStatusField(c.rows, kStatusProgress);
        EXPECT_EQ(CurrentImage.progressPercent, c.percent) << c.rows << " of " << c.height;
        EXPECT_EQ(Recorded.calls, std::vector<std::string>{"repaintStatusField 3"});
    }
    RefreshStatusField(7, kStatusFileName);   // other fields leave the progress alone
    EXPECT_EQ(CurrentImage.progressPercent, 90);
    ResetCore();
}

TEST(Image, PictureLargerThanTheLimitIsRefusedBeforeAllocating)
{
    ResetCore();
    PictureByteLimit = 64 * 64;
    EXPECT_EQ(BuildBitmapInfo(61, 64, 8, 256), kOk);   // 61 + 3 padding = 64 bytes a row
    EXPECT_EQ(CurrentImage.bits.size(), 64u * 64u);
    PictureByteLimit = 64 * 64 - 1;
    EXPECT_EQ(BuildBitmapInfo(61, 64, 8, 256), kBitmapMemory);
    EXPECT_EQ(CurrentImage.bits.capacity(), 0u);

    // 65535 x 65535 at 8 bits is 4 GiB, far beyond the default limit.
    EXPECT_EQ(LoadBytesWith(ReadGif, OneImageGif(65535, 65535, {1, 2, 3}), "huge.gif"), kBitmapMemory);
    EXPECT_FALSE(CurrentImage.deviceBitmap);
    EXPECT_EQ(CurrentImage.bits.capacity(), 0u);

    // A true-colour row over 4 GiB is refused whatever the limit: measured
    // in 32 bits it would come out a few bytes long.
    PictureByteLimit = uint64_t{1} << 40;
    EXPECT_EQ(CheckPictureLimit(0x55555556, 1, 24), kBitmapMemory);
    EXPECT_EQ(CheckPictureLimit(0x55555554, 1, 24), kOk);
}

} // namespace
