/*
 * Checks the BMP writer against exact bytes in the saved file. Each test builds a picture in the
 * shared current image, calls SaveBmp and reads the file back. The helpers decode header fields
 * and cut out one row's run-length stream, so each encoding rule shows up as a small table of
 * pixels and expected codes. Other tests cover header patching, palette choice, failing writes
 * that must leave the old file in place, refusals, and a save-then-load round trip.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/display.h"
#include "formats/bmp.h"
#include "formats/drivers.h"
#include "platform/base/file.h"
#include "platform/base/strings.h"
#include "tests/support/bmp_support.h"
#include "tests/support/test_support.h"

namespace {

using Stream = std::vector<uint8_t>;

// Reads a little-endian 32-bit header field at byte offset at; at() throws if the file is too
// short, so a truncated file fails the test rather than reading past the end.
uint32_t Field(const Stream& file, size_t at)
{
    return uint32_t{file.at(at)} | uint32_t{file.at(at + 1)} << 8 | uint32_t{file.at(at + 2)} << 16 |
           uint32_t{file.at(at + 3)} << 24;
}

// The pixel stream written for one row of pixels, end codes included.
Stream RleStream(uint16_t bitCount, const Stream& row)
{
    // An 8-bit row gets a 256-entry table and a 4-bit row a 16-entry one.
    MakePicture(static_cast<int32_t>(row.size()), 1, bitCount, TestColours(bitCount == 8 ? 256 : 16), row, kSubBitmap);
    std::string path = ScratchPath("row.bmp");
    EXPECT_EQ(SaveBmp(path, kSubBitmapRle), 0);
    Stream file = ReadFileBytes(path);
    // Offset 30 is the compression field: 1 for 8-bit run-length, 2 for 4-bit.
    EXPECT_EQ(Field(file, 30), bitCount == 8 ? 1u : 2u);
    // Offset 10 holds where the pixel data starts, so this skips both headers and the colour
    // table.
    return Stream(file.begin() + Field(file, 10), file.end());
}

Stream Repeated(size_t count, uint8_t value)
{
    return Stream(count, value);
}

// Pixels 0, 1, 2, ... wrapping below limit.
Stream Counting(size_t count, unsigned limit)
{
    Stream out;
    for (size_t i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>(i % limit));
    return out;
}

Stream Join(std::initializer_list<Stream> parts)
{
    Stream out;
    for (const Stream& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct RowCase {
    Stream pixels;
    Stream codes;   // before the end of line
};

void ExpectRows(uint16_t bitCount, const std::vector<RowCase>& cases)
{
    for (const RowCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.pixels));
        // Every expected stream ends with end of line (0, 0) and then end of bitmap (0, 1).
        EXPECT_EQ(RleStream(bitCount, c.pixels), Join({c.codes, {0, 0, 0, 1}}));
    }
}

TEST(BmpWriter, EncodesRle8Rows)
{
    // 255 pixels with no two neighbours equal. The table shows they are written as one absolute
    // block of 254 (0x00 0xFE) and the last pixel as a run of one.
    Stream distinct = Counting(255, 256);
    // Absolute blocks of odd length get a 0x00 pad byte. One or two pixels are never an absolute
    // block and go out as runs. For example, 1 2 2 2 2 becomes absolute 1 2 2, a pad, then a run
    // of two 2s. A run of 600 splits into 255 + 255 + 90 (0x5A).
    ExpectRows(8, {
        {{1, 1, 1, 1}, {0x04, 0x01}},
        {{1, 2, 3, 4}, {0x00, 0x04, 0x01, 0x02, 0x03, 0x04}},
        {{1, 2, 3, 3, 3, 3}, {0x00, 0x03, 0x01, 0x02, 0x03, 0x00, 0x03, 0x03}},
        {{5, 6}, {0x01, 0x05, 0x01, 0x06}},
        {{5, 5, 6}, {0x02, 0x05, 0x01, 0x06}},
        {{1, 2, 3, 3}, {0x00, 0x03, 0x01, 0x02, 0x03, 0x00, 0x01, 0x03}},
        {{1, 2, 2, 9}, {0x01, 0x01, 0x01, 0x02, 0x01, 0x02, 0x01, 0x09}},
        {{1, 2, 2, 2, 2}, {0x00, 0x03, 0x01, 0x02, 0x02, 0x00, 0x02, 0x02}},
        {{7}, {0x01, 0x07}},
        {Repeated(600, 7), {0xFF, 0x07, 0xFF, 0x07, 0x5A, 0x07}},
        {distinct, Join({{0x00, 0xFE}, Stream(distinct.begin(), distinct.end() - 1), {0x01, 0xFE}})},
    });
}

TEST(BmpWriter, EncodesRle4Rows)
{
    // 260 pixels counting 0 to 15 and wrapping, so no two neighbours are equal.
    Stream cycle = Counting(260, 16);
    Stream packed;   // the first 254 pixels of cycle, two a byte
    // Packs nibbles high first: pixels 14 and 15 become 0xEF.
    for (size_t i = 0; i < 254; i += 2) packed.push_back(static_cast<uint8_t>(cycle[i] << 4 | cycle[i + 1]));
    // Runs repeat a byte of two nibbles, so alternating 1 2 is one run of 6 with 0x12. Absolute
    // counts are in pixels, and the packed bytes are padded to an even length. For example, 1..5
    // is 3 bytes plus a pad. Runs and blocks stop at 254 pixels: 300 alternating pixels give 254 +
    // 46 (0x2E), and the 260-pixel cycle gives 254 (127 bytes, padded) then 6.
    ExpectRows(4, {
        {{1, 2, 1, 2, 1, 2}, {0x06, 0x12}},
        {{1, 1, 2}, {0x00, 0x03, 0x11, 0x20}},
        {{1, 2, 3, 3, 3, 3}, {0x00, 0x04, 0x12, 0x33, 0x02, 0x33}},
        {{5, 5, 5, 5, 5, 5, 5, 5, 6, 7, 8, 9, 10, 11, 12}, {0x08, 0x55, 0x00, 0x07, 0x67, 0x89, 0xAB, 0xC0}},
        {{3}, {0x01, 0x30}},
        {{3, 4}, {0x02, 0x34}},
        {{1, 2, 3, 4, 5}, {0x00, 0x05, 0x12, 0x34, 0x50, 0x00}},
        {Join({Repeated(150, 0), Repeated(1, 1)}), {0x96, 0x00, 0x01, 0x10}},
        {Counting(300, 2), {0xFE, 0x01, 0x2E, 0x01}},
        {cycle, Join({{0x00, 0xFE}, packed, {0x00}, {0x00, 0x06, 0xEF, 0x01, 0x23, 0x00}})},
    });
}

// Fill bytes at the end of a 4-bit row are never encoded: each row starts
// from its own first byte.
TEST(BmpWriter, EncodesEachRle4RowFromItsOwnStart)
{
    MakePicture(3, 2, 4, TestColours(16), {1, 2, 3, 4, 5, 6}, kSubBitmap);
    std::string path = ScratchPath("odd.bmp");
    ASSERT_EQ(SaveBmp(path, kSubBitmapRle), 0);
    Stream file = ReadFileBytes(path);
    // Rows go bottom first: pixels 4 5 6 come before 1 2 3, and each is a 3-pixel absolute block
    // of two bytes.
    Stream expected = {0x00, 0x03, 0x45, 0x60, 0x00, 0x00, 0x00, 0x03, 0x12, 0x30, 0x00, 0x00, 0x00, 0x01};
    // The pixel data starts after the 54 bytes of headers and a table of 16 entries of 4 bytes.
    EXPECT_EQ(Stream(file.begin() + 54 + 64, file.end()), expected);
}

TEST(BmpWriter, WritesThePlainFileByteForByte)
{
    std::vector<Rgb> colours = TestColours(256);
    MakePicture(3, 2, 8, colours, {1, 2, 3, 4, 5, 6}, kSubBitmap);
    std::string path = ScratchPath("plain.bmp");
    ASSERT_EQ(SaveBmp(path, kSubBitmap), 0);
    Stream file = ReadFileBytes(path);
    Bytes header;
    header.text("BM").u32le(1078 + 8).u16le(0).u16le(0).u32le(1078);       // offset 54 + 4 x 256
    // Info header: size 40, width 3, height 2, one plane, 8 bits, no compression, image size 8
    // (two rows of 3 pixels, each padded to 4 bytes).
    header.u32le(40).u32le(3).u32le(2).u16le(1).u16le(8).u32le(0).u32le(8);
    header.u32le(3779).u32le(3779).u32le(256).u32le(0);
    ASSERT_EQ(file.size(), 1086u);
    EXPECT_EQ(Stream(file.begin(), file.begin() + 54), header.data);
    for (size_t i : {size_t{0}, size_t{255}}) {
        const Rgb& c = colours[i];
        // Table entries are stored blue, green, red, then a zero byte.
        EXPECT_EQ(Stream(file.begin() + 54 + 4 * i, file.begin() + 58 + 4 * i),
                  (Stream{c.blue, c.green, c.red, 0}));
    }
    // Bottom row first, each padded to 4 bytes.
    EXPECT_EQ(Stream(file.begin() + 1078, file.end()), (Stream{4, 5, 6, 0, 1, 2, 3, 0}));
    EXPECT_EQ(CurrentImage.fileSize, 1086u);
    EXPECT_EQ(CurrentImage.progressPercent, 100);
    EXPECT_EQ(CurrentCursor(), kCursorArrow);
}

TEST(BmpWriter, PatchesBothSizesAfterRunLengthData)
{
    for (uint16_t bitCount : {uint16_t{4}, uint16_t{8}}) {
        MakePicture(37, 11, bitCount, TestColours(16), PatternIndices(37, 11, 16, bitCount), kSubBitmap);
        std::string path = ScratchPath("sizes.bmp");
        ASSERT_EQ(SaveBmp(path, kSubBitmapRle), 0);
        Stream file = ReadFileBytes(path);
        EXPECT_EQ(Field(file, 2), file.size());
        // The same 118-byte offset holds at both depths because the table follows the 16 colours,
        // not the bit count.
        EXPECT_EQ(Field(file, 10), 54u + 64);
        // Image size is everything after the headers and the table.
        EXPECT_EQ(Field(file, 34), file.size() - 54 - 64);
        EXPECT_EQ(CurrentImage.fileSize, file.size());
    }
}

TEST(BmpWriter, OneBitPicturesStayPlainWhenRunLengthIsChosen)
{
    // A 1-bit picture asked for as run-length is still written plain: compression 0, and one
    // packed row padded to 4 bytes at offset 62 (54 plus two table entries).
    MakePicture(10, 1, 1, TestColours(2), {1, 0, 1, 1, 0, 0, 0, 0, 1, 1}, kSubBitmap);
    std::string path = ScratchPath("mono.bmp");
    ASSERT_EQ(SaveBmp(path, kSubBitmapRle), 0);
    Stream file = ReadFileBytes(path);
    EXPECT_EQ(Field(file, 30), 0u);
    EXPECT_EQ(Field(file, 34), 4u);
    // Pixels 1 0 1 1 0 0 0 0 pack to 0xB0, and the last two 1s to 0xC0.
    EXPECT_EQ(Stream(file.begin() + 62, file.end()), (Stream{0xB0, 0xC0, 0, 0}));
}

// A GIF image shows through its local palette, which may be shorter than its
// colour count: the table is that palette, filled up to the count with black.
TEST(BmpWriter, WritesTheTableThePictureShowsThrough)
{
    MakePicture(2, 1, 4, TestColours(4), {0, 1}, kSubGif89a);
    const uint8_t local[] = {10, 20, 30, 40, 50, 60};
    ASSERT_EQ(BuildPalette(kLocalSlot, local, 2, kPcNoCollapse), 0);
    std::string path = ScratchPath("local.bmp");
    ASSERT_EQ(SaveBmp(path, kSubBitmap), 0);
    Stream file = ReadFileBytes(path);
    EXPECT_EQ(Field(file, 10), 54u + 16);
    // The two local triples come out reversed to blue, green, red, followed by two all-black
    // entries that bring the table to 4.
    EXPECT_EQ(Stream(file.begin() + 54, file.begin() + 70),
              (Stream{30, 20, 10, 0, 60, 50, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// The temporaries a save leaves beside path.
size_t LeftBeside(const std::string& path)
{
    namespace fs = std::filesystem;
    size_t count = 0;
    // Temporaries are matched by the file name followed by a dot.
    std::string prefix = fs::path(path).filename().string() + ".";
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) ++count;
    return count;
}

struct FailureCase {
    const char* name;
    int32_t width;
    SubFormat subFormat;
    // When set, the disk's budget is the budget below plus the length of a complete save of the
    // same picture, so the failure falls in the last writes.
    bool fromWhole;     // budget is counted from the length of the whole file
    int64_t budget;     // bytes the disk takes
    ErrorCode code;
};

// A save that fails leaves the file it would have replaced as it was.
TEST(BmpWriter, FailedSavesKeepTheOldFile)
{
    // Width 20000 makes the pixel data much larger than a 5000-byte budget.
    const FailureCase cases[] = {
        {"disk full in the pixels", 20000, kSubBitmap, false, 5000, kWriteBitmapData},
        {"disk full at the end", 8, kSubBitmap, false, 60, kWriteBitmapData},
        {"disk full in the run-length rows", 20000, kSubBitmapRle, false, 5000, kWriteBitmapData},
        {"disk full before the file size", 8, kSubBitmapRle, true, -1, kWriteFileHeader},
        {"disk full before the image size", 8, kSubBitmapRle, true, 3, kBmpWriteInfoHeader},
    };
    const Stream old = {'o', 'l', 'd'};
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        MakePicture(c.width, 3, 8, TestColours(16), PatternIndices(static_cast<uint32_t>(c.width), 3, 16, 1),
                    kSubBitmap);
        std::string path = ScratchPath("kept.bmp");
        int64_t budget = c.budget;
        if (c.fromWhole) {
            ASSERT_EQ(SaveBmp(ScratchPath("whole.bmp"), c.subFormat), 0);
            budget += static_cast<int64_t>(ReadFileBytes(ScratchPath("whole.bmp")).size());
        }
        // The old content is written before the budget is set, so that write is never cut short.
        WriteFileBytes(path, old);
        FileFailWritesAfter(budget);
        EXPECT_EQ(SaveBmp(path, c.subFormat), c.code);
        // -1 lifts the limit again, so the read-back and later tests are not cut short.
        FileFailWritesAfter(-1);
        EXPECT_EQ(ReadFileBytes(path), old);
        // Besides the old file being intact, no temporary may be left beside it.
        EXPECT_EQ(LeftBeside(path), 0u);
        EXPECT_EQ(CurrentCursor(), kCursorArrow);
    }
}

TEST(BmpWriter, RefusesWhatItCannotSave)
{
    ResetCore();
    EXPECT_EQ(SaveBmp(ScratchPath("empty.bmp"), kSubBitmap), kNothingToSave);

    MakePicture(2, 1, 8, TestColours(2), {0, 1}, kSubBitmap);
    // A picture that is not complete is treated as absent.
    CurrentImage.complete = 0;   // still loading
    EXPECT_EQ(SaveBmp(ScratchPath("loading.bmp"), kSubBitmap), kNothingToSave);

    MakePicture(2, 1, 8, TestColours(2), {0, 1}, kSubPcx30);
    // A bit count that does not match the PCX picture makes the save report kNotImplemented.
    CurrentImage.bitsPerPixel = 4;   // a bit count the picture does not have
    EXPECT_EQ(SaveBmp(ScratchPath("pcx.bmp"), kSubBitmap), kNotImplemented);

    MakeTrueColourPicture(2, 1, TrueColourPattern(2, 1), kSubBitmap);
    EXPECT_EQ(SaveBmp(ScratchPath("rle24.bmp"), kSubBitmapRle), kBmpRleTrueColour);
    // Run-length is refused for true colour before any file is created.
    EXPECT_FALSE(std::filesystem::exists(ScratchPath("rle24.bmp")));

    MakePicture(2, 1, 8, TestColours(2), {0, 1}, kSubBitmap);
    EXPECT_EQ(SaveBmp(ScratchPath("no/such/folder.bmp"), kSubBitmap), kOpenFailed);
    // The first refusal, on an empty core, created no file either.
    EXPECT_FALSE(std::filesystem::exists(ScratchPath("empty.bmp")));
}

// Save, load, and get the same picture back.
TEST(BmpWriter, SavedPicturesLoadBackTheSame)
{
    for (uint16_t bitCount : {uint16_t{1}, uint16_t{4}, uint16_t{8}}) {
        for (SubFormat subFormat : {kSubBitmap, kSubBitmapRle}) {
            uint32_t colours = bitCount == 1 ? 2 : bitCount == 4 ? 16 : 256;
            // Adding the sub-format to bitCount gives each of the six cases its own pattern.
            std::vector<uint8_t> indices = PatternIndices(53, 17, colours, bitCount + subFormat);
            SCOPED_TRACE(std::to_string(bitCount) + " bits, sub-format " + std::to_string(subFormat));
            MakePicture(53, 17, bitCount, TestColours(colours), indices, kSubBitmap);
            std::vector<Rgb> before = PictureColours();
            std::string path = ScratchPath("again.bmp");
            ASSERT_EQ(SaveBmp(path, subFormat), 0);
            ASSERT_EQ(LoadWith(ReadBmp, path), 0);
            EXPECT_EQ(CurrentImage.infoHeader.width, 53);
            EXPECT_EQ(CurrentImage.infoHeader.height, 17);
            EXPECT_EQ(CurrentImage.infoHeader.bitCount, bitCount);
            EXPECT_EQ(CurrentImage.infoHeader.clrUsed, colours);
            EXPECT_EQ(PaletteSet.globalPalette.entries.size(), colours);
            // A 1-bit picture saved as run-length comes back as plain Bitmap, since the writer
            // falls back to plain.
            EXPECT_EQ(CurrentImage.subFormat, bitCount != 1 ? subFormat : kSubBitmap);
            EXPECT_EQ(PictureIndices(), indices);
            std::vector<Rgb> after = PictureColours();
            // Colours are compared on red, green and blue only. The full ranges must also be the
            // same length.
            EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin(), after.end(),
                                   [](Rgb a, Rgb b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }));
        }
    }
}

} // namespace
