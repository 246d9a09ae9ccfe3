/*
 * Tests the PCX writer by making pictures in memory with MakePicture, saving them through WritePcx
 * and checking the bytes written, the version and palettes, the error codes and what is left on
 * disk. Saved writes to a fresh scratch path and returns the file, which tests slice into the
 * 128-byte header, the encoded lines and the 769-byte tail palette of 8-bit pictures. Several
 * tests read the file back with ReadPcx, one after loading a GIF, to show that a save keeps pixels
 * and colours.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "formats/drivers.h"
#include "formats/gif.h"
#include "formats/pcx.h"
#include "platform/base/strings.h"
#include "tests/support/test_support.h"

namespace {

// Entry i is (5 i, 255 - i, 3 i + 1), each part cut to 8 bits, so entry 1 is (5, 254, 4).
std::vector<Rgb> Colours(size_t count)
{
    std::vector<Rgb> colours;
    for (size_t i = 0; i < count; ++i)
        colours.push_back(Rgb{static_cast<uint8_t>(i * 5), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3 + 1)});
    return colours;
}

// Writes the current picture to a fresh file and returns the file's bytes.
std::vector<uint8_t> Saved(ErrorCode* code = nullptr)
{
    // The old file is removed first, so the bytes read back come only from this save.
    CurrentImage.path = ScratchPath("out.pcx");
    std::filesystem::remove(CurrentImage.path);
    ErrorCode result = WritePcx();
    if (code != nullptr) *code = result;
    EXPECT_EQ(result, 0);
    return ReadFileBytes(CurrentImage.path);
}

// Bytes from index from up to, but not including, index to.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t to)
{
    return std::vector<uint8_t>(bytes.begin() + static_cast<ptrdiff_t>(from), bytes.begin() + static_cast<ptrdiff_t>(to));
}

struct LineCase {
    const char* name;
    int32_t width, height;
    uint16_t bitCount;
    size_t colours;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> lines;     // what follows the header (before an 8-bit palette)
};

// Expands (count, value) pairs into pixels: {{2, 1}, {1, 0}} gives 1 1 0.
std::vector<uint8_t> Pixels(std::initializer_list<std::pair<size_t, uint8_t>> runs)
{
    std::vector<uint8_t> pixels;
    for (auto [count, value] : runs) pixels.insert(pixels.end(), count, value);
    return pixels;
}

TEST(PcxWriter, EncodesLinesByteForByte)
{
    // At 8 bits, nine pixels make an odd line, padded to 10 with a final 0; 0xC0 and 0xC5 need a
    // count of 1 before them. Seventy 7s split into a run of 63 (0xFF) and one of 7 (0xC7). At 4
    // bits the picture is written as 4 one-bit planes: for pixels 1..15, 0, plane 3 gets 0x01 and
    // 0xFE, the latter escaped as 0xC1 0xFE. In the 17-wide case pixels 1, 10 and 16 are 15, so
    // each plane line is 0x40 0x20 0x80 plus fill.
    const LineCase cases[] = {
        {"OneBitRowOfOnesThenOfZeros", 16, 2, 1, 2, Pixels({{16, 1}, {16, 0}}), {0xC2, 0xFF, 0xC2, 0x00}},
        {"EightBitSinglesRunsAndHighBytes", 9, 1, 8, 256, {1, 1, 1, 2, 3, 0xC0, 0xC5, 5, 5},
         {0xC3, 0x01, 0x02, 0x03, 0xC1, 0xC0, 0xC1, 0xC5, 0xC2, 0x05, 0x00}},
        {"SeventyEqualBytes", 70, 1, 8, 256, Pixels({{70, 7}}), {0xFF, 0x07, 0xC7, 0x07}},
        {"FourBitSixteenPixels", 16, 1, 4, 16, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0},
         {0xC2, 0xAA, 0xC2, 0x66, 0xC2, 0x1E, 0x01, 0xC1, 0xFE}},
        // rowBytes 9, so 3 bytes a plane and one fill byte.
        {"FourBitSeventeenWide", 17, 1, 4, 16, Pixels({{1, 0}, {1, 15}, {8, 0}, {1, 15}, {5, 0}, {1, 15}}),
         {0x40, 0x20, 0x80, 0x00, 0x40, 0x20, 0x80, 0x00, 0x40, 0x20, 0x80, 0x00, 0x40, 0x20, 0x80, 0x00}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        MakePicture(c.width, c.height, c.bitCount, Colours(c.colours), c.pixels, kSubPcx28);
        std::vector<uint8_t> file = Saved();
        // Only 8-bit pictures get the 769-byte tail: the 0x0C marker and 256 entries.
        size_t palette = c.bitCount == 8 ? 769 : 0;
        ASSERT_EQ(file.size(), 128 + c.lines.size() + palette);
        EXPECT_EQ(Slice(file, 128, 128 + c.lines.size()), c.lines);
    }
}

TEST(PcxWriter, WritesTheHeaderAndThePaletteAtTheEnd)
{
    // 640 x 480 at 8 bits, every index 0: the header must give bounds 0..639 and 0..479, 640 bytes
    // a line and one plane.
    MakePicture(640, 480, 8, Colours(200), std::vector<uint8_t>(640 * 480, 0), kSubPcx30);
    std::vector<uint8_t> file = Saved();
    std::vector<uint8_t> header = Bytes{}
        .u8(0x0A).u8(5).u8(1).u8(8)                     // manufacturer, version, encoding, bits per pixel
        .u16le(0).u16le(0).u16le(639).u16le(479)        // Xmin Ymin Xmax Ymax
        .u16le(300).u16le(300)                          // resolution
        .repeat(0, 48)                                  // no header palette at 8 bits
        .u8(0).u8(1).u16le(640).u16le(1)                // reserved, planes, bytes per line, palette type
        .repeat(0, 58)
        .data;
    ASSERT_GT(file.size(), 128u + 769);
    EXPECT_EQ(Slice(file, 0, 128), header);
    Bytes palette;
    palette.u8(0x0C);
    for (const Rgb& c : Colours(200)) palette.u8(c.red).u8(c.green).u8(c.blue);
    // 200 of the 256 entries are used; the other 56 are written as zeros.
    palette.repeat(0, 3 * 56);
    EXPECT_EQ(Slice(file, file.size() - 769, file.size()), palette.data);
    // The save records the new file's size and a progress of 100.
    EXPECT_EQ(CurrentImage.fileSize, file.size());
    EXPECT_EQ(CurrentImage.progressPercent, 100);
}

TEST(PcxWriter, PutsUpToSixteenColoursInTheHeader)
{
    // 8 colours at 4 bits, marked as GIF 87a: written as version 2 in 4 planes of 1 bit, with the
    // 8 entries in the header and the other 8 zeroed.
    MakePicture(3, 1, 4, Colours(8), {7, 0, 5}, kSubGif87a);
    std::vector<uint8_t> file = Saved();
    Bytes expected;
    for (const Rgb& c : Colours(8)) expected.u8(c.red).u8(c.green).u8(c.blue);
    expected.repeat(0, 24);
    EXPECT_EQ(Slice(file, 16, 64), expected.data);
    EXPECT_EQ(file[1], 2);                      // version
    EXPECT_EQ(file[3], 1);                      // bits per pixel
    EXPECT_EQ(file[65], 4);                     // planes
    EXPECT_EQ(file[66], 2);                     // bytes per line: 1, made even

    // At 1 bit, Colours(2) fills header entries 0 and 1; 9 pixels need 2 bytes a line, and the
    // Pcx30 sub-format keeps version 5.
    MakePicture(9, 1, 1, Colours(2), std::vector<uint8_t>(9, 1), kSubPcx30);
    file = Saved();
    EXPECT_EQ(Slice(file, 16, 22), (std::vector<uint8_t>{0, 255, 1, 5, 254, 4}));
    EXPECT_EQ(file[1], 5);
    EXPECT_EQ(file[66], 2);
}

// A picture read from a version-5 file is written as version 5, and so is
// every 8-bit picture, whose palette at the end only version 5 carries.
TEST(PcxWriter, VersionFollowsHowThePictureWasReadAndItsDepth)
{
    // At 1 bit only kSubPcx30 gives version 5; at 8 bits every sub-format does.
    const std::pair<SubFormat, uint8_t> cases[] = {
        {kSubPcx30, 5}, {kSubPcx28, 2}, {kSubGif89a, 2}, {kSubBitmap, 2}, {kSubBitmapRle, 2},
    };
    for (auto [subFormat, version] : cases) {
        MakePicture(2, 2, 1, Colours(2), {0, 1, 1, 0}, subFormat);
        EXPECT_EQ(Saved()[1], version) << subFormat;
        MakePicture(2, 2, 8, Colours(256), {0, 1, 1, 0}, subFormat);
        EXPECT_EQ(Saved()[1], 5) << subFormat;
    }
}

// The half byte after an odd width's last pixel, and the row's padding, are
// no pixels: the planes get 0 bits for them.
TEST(PcxWriter, IgnoresWhatFollowsTheLastPixel)
{
    MakePicture(3, 1, 4, Colours(16), {15, 15, 15}, kSubPcx28);
    // Width 3 at 4 bits fills byte 0 and the high half of byte 1; the low half of byte 1 and bytes
    // 2 and 3, the row padding, are set to ones here.
    CurrentImage.bits[1] |= 0x0F;
    CurrentImage.bits[2] = CurrentImage.bits[3] = 0xFF;
    std::vector<uint8_t> file = Saved();
    EXPECT_EQ(Slice(file, 128, file.size()), (std::vector<uint8_t>{0xC1, 0xE0, 0, 0xC1, 0xE0, 0, 0xC1, 0xE0, 0, 0xC1, 0xE0, 0}));
}

// A disk that fills after a set number of bytes and the error code that must come back.
struct SaveFailure {
    const char* name;
    int64_t writableBytes;      // -1: the disk never fills
    ErrorCode code;
};

// Every failure leaves the old file as it was and no temporary beside it.
TEST(PcxWriter, FailuresKeepTheOldFile)
{
    // 8 bits, 300 x 200 of single bytes: header 128, lines 200 x 300 = 60000, palette 769.
    const SaveFailure cases[] = {
        {"DiskFullAtOnce", 0, kWriteFileHeader},
        {"DiskFullInTheHeader", 100, kWriteFileHeader},
        {"DiskFullAfterTheHeader", 128, kWriteBitmapData},
        {"DiskFullInTheLines", 128 + 30000, kWriteBitmapData},
        {"DiskFullBeforeThePalette", 128 + 60000, kWritePaletteData},
        {"DiskFullInThePalette", 128 + 60000 + 768, kWritePaletteData},
    };
    // Even positions hold 0 and odd ones an odd value below 0xC0, so no two neighbours match and
    // each pixel is one byte: exactly 60000 bytes of lines, which puts the limits below in known
    // phases.
    std::vector<uint8_t> pixels(300 * 200);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i % 2 ? i % 0xC0 : 0);
    // Limits 0 and 100 end inside the header, 128 and 30128 inside the lines, 60128 and 60896 in
    // the palette; each phase has its own code.
    for (const SaveFailure& c : cases) {
        SCOPED_TRACE(c.name);
        MakePicture(300, 200, 8, Colours(256), pixels, kSubPcx28);
        std::string path = ScratchPath(std::string(c.name) + ".pcx");
        // The folder is emptied so the count below sees only what this save leaves.
        std::filesystem::remove_all(std::filesystem::path(path).parent_path());
        path = ScratchPath(std::string(c.name) + ".pcx");
        WriteFileBytes(path, {'o', 'l', 'd'});
        CurrentImage.path = path;
        CurrentImage.fileSize = 1234;
        // Writes fail once this many bytes are written; the limit is lifted right after the save
        // so the checks and later cases can write.
        FileFailWritesAfter(c.writableBytes);
        ErrorCode code = WritePcx();
        FileFailWritesAfter(-1);
        EXPECT_EQ(code, c.code);
        // The old three bytes and the old recorded size survive, and the folder holds only the old
        // file, so no temporary is left.
        EXPECT_EQ(ReadFileBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
            EXPECT_EQ(entry.path(), path);
            ++files;
        }
        EXPECT_EQ(files, 1u);
        EXPECT_EQ(CurrentImage.fileSize, 1234u);
    }
    // With room for all of it, the same picture replaces the old file.
    CurrentImage.path = ScratchPath("whole.pcx");
    WriteFileBytes(CurrentImage.path, {'o', 'l', 'd'});
    ASSERT_EQ(WritePcx(), 0);
    EXPECT_EQ(ReadFileBytes(CurrentImage.path).size(), 128u + 60000 + 769);
}

TEST(PcxWriter, RefusesWhatItCannotWrite)
{
    // After a reset there is no picture, so nothing is saved.
    ResetCore();
    CurrentImage.path = ScratchPath("none.pcx");
    EXPECT_EQ(WritePcx(), kNothingToSave);

    MakePicture(2, 1, 1, Colours(2), {0, 1}, kSubPcx28);
    // A picture still marked incomplete is refused the same way.
    CurrentImage.complete = 0;
    CurrentImage.path = ScratchPath("loading.pcx");
    EXPECT_EQ(WritePcx(), kNothingToSave);

    CurrentImage.complete = 1;
    // The folder does not exist, so opening for writing fails.
    CurrentImage.path = ScratchPath("no-such-folder/out.pcx");
    EXPECT_EQ(WritePcx(), kOpenFailed);

    // Xmax would need 17 bits, or more than the 15 that readers take as a
    // signed number: refused before anything is written.
    for (int32_t width : {70000, 32768}) {
        MakePicture(width, 1, 1, Colours(2), std::vector<uint8_t>(static_cast<size_t>(width), 0), kSubPcx28);
        CurrentImage.path = ScratchPath("refused/wide.pcx");
        std::filesystem::remove_all(ScratchPath("refused"));
        std::filesystem::create_directory(ScratchPath("refused"));
        EXPECT_EQ(WritePcx(), kWriteFileHeader) << width;
        EXPECT_TRUE(std::filesystem::is_empty(ScratchPath("refused"))) << width;
    }
    // A height of 32768 is refused the same way.
    MakePicture(1, 32768, 1, Colours(2), std::vector<uint8_t>(32768, 0), kSubPcx28);
    EXPECT_EQ(WritePcx(), kWriteFileHeader);
    // The widest picture the header holds reads back.
    MakePicture(32767, 1, 1, Colours(2), std::vector<uint8_t>(32767, 1), kSubPcx28);
    ASSERT_EQ(WritePcx(), 0);
    ASSERT_EQ(LoadWith(ReadPcx, CurrentImage.path), 0);
    EXPECT_EQ(PictureIndices(), std::vector<uint8_t>(32767, 1));
}

// A GIF image with a table of its own shows those colours, and the saved
// file keeps them: red and blue, not the global black and white.
TEST(PcxWriter, KeepsTheColoursOfAGifLocalTable)
{
    // A 2 x 2 GIF whose global table is black and white and whose image brings its own table of
    // red and blue.
    std::vector<uint8_t> gif = Bytes{}
        .text("GIF87a").u16le(2).u16le(2).u8(0x80).u8(0).u8(0)   // screen, 2-entry table
        .u8(0).u8(0).u8(0).u8(255).u8(255).u8(255)               // black, white
        .u8(0x2C).u16le(0).u16le(0).u16le(2).u16le(2).u8(0x80)   // image with a 2-entry table
        .u8(255).u8(0).u8(0).u8(0).u8(0).u8(255)                 // red, blue
        .u8(2).u8(3).u8(0x44).u8(0x02).u8(0x05).u8(0)            // pixels 0 1 1 0
        .u8(0x3B)
        .data;
    ASSERT_EQ(LoadBytesWith(ReadGif, gif, "local.gif"), 0);
    // One colour per pixel as displayed, taken from the local table.
    std::vector<Rgb> shown = PictureColours();
    Saved();
    ASSERT_EQ(LoadWith(ReadPcx, CurrentImage.path), 0);
    std::vector<Rgb> reread = PictureColours();
    ASSERT_EQ(reread.size(), 4u);
    // Red and blue are compared per pixel; pixel 0 must be red and pixel 1 blue, so the local
    // colours were saved.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(reread[i].red, shown[i].red);
        EXPECT_EQ(reread[i].blue, shown[i].blue);
    }
    EXPECT_EQ(reread[0].red, 255);
    EXPECT_EQ(reread[1].blue, 255);
}

// One round trip: picture size, depth, how many colours it uses and the sub-format that sets the
// version.
struct TripCase {
    int32_t width, height;
    uint16_t bitCount;
    size_t colours;
    SubFormat subFormat;
};

TEST(PcxWriter, SavedPicturesReadBackTheSame)
{
    const TripCase cases[] = {
        {1, 1, 1, 2, kSubPcx28}, {13, 5, 1, 2, kSubPcx30}, {64, 3, 1, 2, kSubGif87a},
        {1, 1, 4, 16, kSubPcx30}, {17, 4, 4, 16, kSubPcx28}, {31, 3, 4, 16, kSubBitmap}, {10, 2, 4, 8, kSubGif89a},
        {1, 1, 8, 256, kSubPcx28}, {37, 5, 8, 256, kSubPcx30}, {70, 3, 8, 32, kSubGif87a},
    };
    for (const TripCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.bitCount);
        std::vector<uint8_t> pixels;
        // A fixed seed and a linear congruential step, wrapping modulo 2^32, give the same pixels
        // on every run; the upper bits are used, kept below the colour count.
        uint32_t seed = 12345;
        for (int32_t i = 0; i < c.width * c.height; ++i) {
            seed = seed * 1103515245 + 12345;
            pixels.push_back(static_cast<uint8_t>((seed >> 16) % c.colours));
        }
        MakePicture(c.width, c.height, c.bitCount, Colours(c.colours), pixels, c.subFormat);
        std::vector<Rgb> colours = PictureColours();
        Saved();
        ASSERT_EQ(LoadWith(ReadPcx, CurrentImage.path), 0);
        EXPECT_EQ(CurrentImage.infoHeader.width, c.width);
        EXPECT_EQ(CurrentImage.infoHeader.height, c.height);
        EXPECT_EQ(CurrentImage.infoHeader.bitCount, c.bitCount);
        // The palette read back has all 2^bitCount entries: 8 colours at 4 bits come back as 16,
        // and 32 at 8 bits as 256.
        EXPECT_EQ(CurrentImage.infoHeader.clrUsed, 1u << c.bitCount);
        // Version 5 for a Pcx30 picture or any 8-bit one, else 2, which reads back as Pcx30 or
        // Pcx28.
        bool version5 = c.subFormat == kSubPcx30 || c.bitCount == 8;
        EXPECT_EQ(CurrentImage.subFormat, version5 ? kSubPcx30 : kSubPcx28);
        EXPECT_EQ(PictureIndices(), pixels);
        std::vector<Rgb> reread = PictureColours();
        // Colours are compared per pixel, so palette entries that no pixel uses do not matter.
        ASSERT_EQ(reread.size(), colours.size());
        for (size_t i = 0; i < colours.size(); ++i)
            ASSERT_TRUE(reread[i].red == colours[i].red && reread[i].green == colours[i].green &&
                        reread[i].blue == colours[i].blue) << "pixel " << i;
    }
}

} // namespace
