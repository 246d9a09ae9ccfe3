/*
 * Builds bitmap files byte by byte from a Fields description with BmpFile and checks how ReadBmp
 * treats them. The checks cover the error code for each bad or cut file, the exact pixel block
 * left in CurrentImage.bits, the rewritten header and palette, the debug message boxes, and the
 * recorded yield and repaint calls. Most tests load through LoadBytesWith. Tests that must first
 * set Settings, SlideShow or Recorded call PlaceFile to reset the core and write the file at the
 * picture's path, then call ReadBmp directly. Every refused file and every cancelled load is held
 * to the one empty state that ExpectEmptyAfterFailure checks.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/display.h"
#include "core/state.h"
#include "core/yield.h"
#include "formats/bmp.h"
#include "formats/drivers.h"
#include "platform/base/strings.h"
#include "tests/support/test_support.h"

namespace {

using Stream = std::vector<uint8_t>;

// The fields of a test file; tableEntries -1 writes as many colours as the
// header declares (colours used, or 2 to the power of a bit count up to 8).
struct Fields {
    // The value 12 selects the OS/2 layout in BmpFile. Any other value is written as the size
    // field, and if it exceeds 40 plus the mask bytes the header is zero-padded up to it: 124 with
    // three masks gets 72 zero bytes after the first 52.
    uint32_t headerSize = 40;
    int32_t width = 4;
    int32_t height = 1;
    uint16_t bitCount = 8;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 2835;
    int32_t yPelsPerMeter = 2835;
    // The default of 2 gives the default 8-bit file a two-colour table of 8 bytes, so its pixels
    // start at byte 62.
    uint32_t clrUsed = 2;
    int64_t tableEntries = -1;
    // The fileSize and offset fields are written as given and never computed, so a test can make
    // them disagree with the real file.
    uint32_t fileSize = 0;
    uint16_t reserved1 = 0;
    uint16_t reserved2 = 0;
    uint32_t offset = 0;
    std::vector<uint32_t> masks = {};   // in a larger header's fields, else after a 40-byte one
};

// Colour i of every test table: blue, green, red, reserved.
Bytes& AddColour(Bytes& b, uint32_t i)
{
    // Each byte is a plain function of i, so a test can tell which entry it got. Colour 19 is blue
    // 57, green 95 and red 134, as PixelsStartAtTheOffset checks.
    return b.u8(i * 3).u8(i * 5).u8(i * 7 + 1).u8(0);
}

Stream BmpFile(const Fields& f, const Stream& pixels)
{
    // For example, the defaults write 2 entries, clrUsed 0 at 8 bits writes 256, and clrUsed 0 at
    // 24 bits writes none. Setting tableEntries to 15 with clrUsed 16 leaves the table one colour
    // short.
    int64_t entries = f.tableEntries >= 0 ? f.tableEntries
                      : f.clrUsed != 0    ? f.clrUsed
                      : f.bitCount <= 8   ? int64_t{1} << f.bitCount
                                          : 0;
    Bytes b;
    // The 14-byte file header. Every field comes from Fields as it stands.
    b.text("BM").u32le(f.fileSize).u16le(f.reserved1).u16le(f.reserved2).u32le(f.offset);
    if (f.headerSize == 12) {
        // OS/2: 16-bit sizes, and colours of 3 bytes.
        b.u32le(12).u16le(static_cast<uint16_t>(f.width)).u16le(static_cast<uint16_t>(f.height)).u16le(1);
        b.u16le(f.bitCount);
        // AddColour appends four bytes, and shrinking the data by one drops the reserved byte just
        // written.
        for (int64_t i = 0; i < entries; ++i) b.data.resize(AddColour(b, static_cast<uint32_t>(i)).size() - 1);
        return b.add(pixels).data;
    }
    b.u32le(f.headerSize).u32le(static_cast<uint32_t>(f.width)).u32le(static_cast<uint32_t>(f.height));
    b.u16le(1).u16le(f.bitCount).u32le(f.compression).u32le(f.sizeImage);
    b.u32le(static_cast<uint32_t>(f.xPelsPerMeter)).u32le(static_cast<uint32_t>(f.yPelsPerMeter));
    // The second value is the important-colours count, which these files always leave at 0.
    b.u32le(f.clrUsed).u32le(0);
    for (uint32_t mask : f.masks) b.u32le(mask);
    // The masks follow the 40 bytes directly. Padding is added only when headerSize is larger, so
    // a 40-byte header with three masks yields 52 bytes, and the reader must look for the masks
    // after the header.
    size_t written = 40 + 4 * f.masks.size();
    if (f.headerSize > written) b.repeat(0, f.headerSize - written);
    for (int64_t i = 0; i < entries; ++i) AddColour(b, static_cast<uint32_t>(i));
    return b.add(pixels).data;
}

Stream Cut(Stream s, size_t length)
{
    // The stream is taken by value, so the caller's copy is untouched. Resizing truncates to the
    // given length.
    s.resize(length);
    return s;
}

// A fresh core, and file at the picture's path.
void PlaceFile(const Stream& file)
{
    ResetCore();
    CurrentImage.path = ScratchPath("placed.bmp");
    WriteFileBytes(CurrentImage.path, file);
}

// Checks the state every refused or cancelled load must leave: no device bitmap, no bitmap info,
// no pixels, no global palette, the input file closed and no message box shown.
void ExpectEmptyAfterFailure()
{
    EXPECT_FALSE(CurrentImage.deviceBitmap);
    EXPECT_FALSE(CurrentImage.hasBitmapInfo);
    EXPECT_TRUE(CurrentImage.bits.empty());
    EXPECT_FALSE(PaletteSet.globalPalette.exists);
    EXPECT_FALSE(FileIsOpen(InputFile));
    EXPECT_TRUE(Recorded.boxes.empty());
}

// Two 4-byte rows at 8 bits. At width 4 every byte is a pixel; at width 3 the last byte of each
// row is padding.
const Stream kTwoRows = {1, 2, 3, 4, 5, 6, 7, 8};

struct FailureCase {
    const char* name;
    Stream file;
    ErrorCode code;
};

TEST(BmpReader, RefusesEachBadFileWithItsCode)
{
    // A nonzero image size keeps these run-length cases past the no-image-size check, so each one
    // reaches the fault its name describes.
    const Fields rle8{.compression = 1, .sizeImage = 4};
    // The byte counts in the names follow from BmpFile. The 0 x 2000000000 file is 54 header bytes
    // plus a 1-bit table of 2 colours, so 62 bytes. The 2000000000 x 0 file has one colour, so 58
    // bytes. The 32768-square RLE file has one colour and two pixel bytes, so 60 bytes. The last
    // case ends at 14 + 40 + 10, two bytes into the 12 bytes of masks, so it counts as a header
    // fault rather than a data fault.
    const FailureCase cases[] = {
        {"empty file", {}, kBadImageHeader},
        {"13 bytes", Cut(BmpFile({}, {1, 2, 3, 4}), 13), kBadImageHeader},
        {"no BM", Bytes{}.text("BA").repeat(0, 60).data, kBadImageHeader},
        {"a GIF", Bytes{}.text("GIF89a").repeat(0, 60).data, kBadImageHeader},
        {"info header cut", Cut(BmpFile({}, {}), 14 + 39), kBadBitmapInfoHeader},
        {"52-byte header", BmpFile({.headerSize = 52}, {1, 2, 3, 4}), kBadBitmapInfoHeader},
        {"64-byte OS/2 header", BmpFile({.headerSize = 64}, {1, 2, 3, 4}), kBadBitmapInfoHeader},
        {"OS/2 Huffman", BmpFile({.headerSize = 64, .bitCount = 1, .compression = 3}, {1, 2, 3, 4}), kBmpHuffman},
        {"a JPEG inside", BmpFile({.headerSize = 124, .bitCount = 0, .compression = 4, .clrUsed = 0,
                                   .tableEntries = 0}, {0xFF, 0xD8}), kBmpEmbedded},
        {"a PNG inside", BmpFile({.headerSize = 108, .bitCount = 0, .compression = 5, .clrUsed = 0,
                                  .tableEntries = 0}, {0x89, 'P'}), kBmpEmbedded},
        {"2 bits", BmpFile({.bitCount = 2}, Stream(4)), kBadBitmapInfoHeader},
        {"24 bits run-length", BmpFile({.bitCount = 24, .compression = 1, .sizeImage = 2, .clrUsed = 0}, {0, 1}),
         kBadBitmapInfoHeader},
        {"bit fields at 8 bits", BmpFile({.compression = 3, .masks = {0xE0, 0x1C, 0x03}}, Stream(4)),
         kBadBitmapInfoHeader},
        {"masks that overlap", BmpFile({.bitCount = 16, .compression = 3, .clrUsed = 0, .masks = {0xF800, 0x0FE0, 0x1F}},
                                       Stream(8)), kBadBitmapInfoHeader},
        {"a mask with a gap", BmpFile({.bitCount = 32, .compression = 3, .clrUsed = 0, .masks = {0xFF0F00, 0xF0, 0xF}},
                                      Stream(16)), kBadBitmapInfoHeader},
        {"a mask of nothing", BmpFile({.bitCount = 16, .compression = 3, .clrUsed = 0, .masks = {0xF800, 0, 0x1F}},
                                      Stream(8)), kBadBitmapInfoHeader},
        {"a mask past 16 bits", BmpFile({.bitCount = 16, .compression = 3, .clrUsed = 0, .masks = {0x1F0000, 0x7E0, 0x1F}},
                                        Stream(8)), kBadBitmapInfoHeader},
        {"top-down run-length rows", BmpFile({.height = -1, .compression = 1, .sizeImage = 2}, {0, 1}),
         kBadBitmapInfoHeader},
        {"offset inside the headers", BmpFile({.offset = 40}, {1, 2, 3, 4}), kBadBitmapData},
        {"offset past the end", BmpFile({.offset = 500}, {1, 2, 3, 4}), kBadBitmapData},
        {"24-bit colour table cut", BmpFile({.bitCount = 24, .clrUsed = 3, .tableEntries = 2}, {}), kBadPaletteData},
        // 16 bits held as 24: the cap counts the picture held, 300 MB here.
        {"16 bits beyond the cap", BmpFile({.width = 10000, .height = 10000, .bitCount = 16, .clrUsed = 0}, {}),
         kBitmapMemory},
        {"top-down rows missing", BmpFile({.width = 4096, .height = -4096, .bitCount = 24, .clrUsed = 0}, {}),
         kBadBitmapData},
        {"RLE deltas reach too few rows", BmpFile({.width = 4, .height = 1000, .compression = 1, .sizeImage = 2,
                                                   .clrUsed = 1}, {0, 2, 0, 255, 0, 2, 0, 255, 0, 1}),
         kBadBitmapData},
        {"negative width", BmpFile({.width = -4}, {1, 2, 3, 4}), kBadBitmapInfoHeader},
        {"compressed, no image size", BmpFile({.compression = 1}, {4, 5, 0, 1}), kBmpNoImageSize},
        {"colour table short", BmpFile({.clrUsed = 16, .tableEntries = 15}, {}), kBadPaletteData},
        {"257 colours", BmpFile({.clrUsed = 257}, {1, 2, 3, 4}), kBadPaletteData},
        {"too large to hold", BmpFile({.width = 100000, .height = 100000}, {}), kBitmapMemory},
        // Small files claiming large pictures, refused before anything is allocated.
        {"62 bytes, 0 x 2000000000", BmpFile({.width = 0, .height = 2000000000, .bitCount = 1}, {}),
         kBadBitmapInfoHeader},
        {"58 bytes, 2000000000 x 0", BmpFile({.width = 2000000000, .height = 0, .bitCount = 1, .clrUsed = 1}, {}),
         kBadBitmapInfoHeader},
        {"60-byte RLE 8, 32768 x 32768", BmpFile({.width = 32768, .height = 32768, .compression = 1, .sizeImage = 2,
                                                  .clrUsed = 1}, {0, 1}),
         kBitmapMemory},
        {"RLE 8 with fewer codes than rows", BmpFile({.width = 4, .height = 16384, .compression = 1, .sizeImage = 2,
                                                      .clrUsed = 1}, {0, 0, 0, 1}),
         kBadBitmapData},
        {"RLE 8 with too few codes for a row", BmpFile({.width = 16384 * 16, .height = 1, .compression = 1,
                                                        .sizeImage = 2, .clrUsed = 1}, {255, 1, 0, 1}),
         kBadBitmapData},
        {"plain rows missing", BmpFile({.width = 16384, .height = 16384, .clrUsed = 1}, {}), kBadBitmapData},
        // Sizes whose row arithmetic leaves 32 bits: 65536 x 65536 is 0 there, 2^31 - 1 rows of 4 bytes 8 GiB.
        {"width x height wraps 32 bits", BmpFile({.width = 65536, .height = 65536, .clrUsed = 1}, {}), kBitmapMemory},
        {"widest rows", BmpFile({.width = 0x7FFFFFFF, .height = 3, .clrUsed = 1}, {}), kBitmapMemory},
        {"most rows", BmpFile({.width = 1, .height = 0x7FFFFFFF, .clrUsed = 1}, {}), kBitmapMemory},
        {"plain rows cut", BmpFile({.height = 2}, Cut(kTwoRows, 7)), kBadBitmapData},
        {"RLE without end of bitmap", BmpFile(rle8, {4, 5, 0, 0}), kBadBitmapData},
        {"RLE cut after a count", BmpFile(rle8, {4}), kBadBitmapData},
        {"RLE cut in a literal", BmpFile(rle8, {0, 5, 1, 2}), kBadBitmapData},
        {"RLE cut after an escape", BmpFile(rle8, {0}), kBadBitmapData},
        {"RLE cut in a delta", BmpFile(rle8, {0, 2, 1}), kBadBitmapData},
        {"16 bits cut in its masks", Cut(BmpFile({.bitCount = 16, .compression = 3, .clrUsed = 0,
                                                  .masks = {0xF800, 0x7E0, 0x1F}}, Stream(8)), 14 + 40 + 10),
         kBadBitmapInfoHeader},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each file is loaded from memory. Its code must match, and the failure must leave nothing
        // behind.
        EXPECT_EQ(LoadBytesWith(ReadBmp, c.file, "bad.bmp"), c.code);
        ExpectEmptyAfterFailure();
    }
}

TEST(BmpReader, MissingFileCannotBeOpened)
{
    // A path with no file behind it gives kOpenFailed rather than a header error.
    EXPECT_EQ(LoadWith(ReadBmp, ScratchPath("none.bmp")), kOpenFailed);
    ExpectEmptyAfterFailure();
}

// Every cut of a good file fails with the code of the part it ends in, and
// leaves nothing behind.
TEST(BmpReader, FileCutAnywhereFailsCleanly)
{
    const Stream rle8 = {3, 9, 0, 3, 1, 2, 3, 0, 0, 0, 2, 4, 0, 1};
    const Stream rle4 = {3, 0x12, 0, 3, 0x45, 0x60, 0, 0, 0, 5, 0x12, 0x34, 0x50, 0, 0, 1};
    struct Whole {
        Stream file;
        size_t headerEnd, tableEnd;     // where the information header (and masks) and the colour table end
    };
    // Worked ends: 10 colours end the table at 54 + 40 = 94. A 4-bit table with clrUsed 0 holds 16
    // colours and ends at 54 + 64 = 118. The plain file's two colours end at 62. The 124-byte
    // header ends at 138 with no table. The three masks end at 54 + 12 = 66. The OS/2 file ends at
    // 26 and 32.
    const Whole files[] = {
        {BmpFile({.width = 3, .height = 2, .compression = 1, .sizeImage = 8, .clrUsed = 10}, rle8), 54, 94},
        {BmpFile({.width = 5, .height = 2, .bitCount = 4, .compression = 2, .sizeImage = 8, .clrUsed = 0}, rle4), 54,
         118},
        {BmpFile({.width = 4, .height = 2}, kTwoRows), 54, 62},
        {BmpFile({.headerSize = 124, .width = 2, .height = -2, .bitCount = 24, .clrUsed = 0}, Stream(16)), 138, 138},
        {BmpFile({.width = 2, .height = 2, .bitCount = 16, .compression = 3, .clrUsed = 0,
                  .masks = {0xF800, 0x7E0, 0x1F}}, Stream(8)), 66, 66},
        {BmpFile({.headerSize = 12, .width = 9, .height = 2, .bitCount = 1}, Stream(8)), 26, 32},
    };
    for (const Whole& whole : files) {
        const Stream& file = whole.file;
        // The uncut file must load, so any failure below comes from the cut alone.
        ASSERT_EQ(LoadBytesWith(ReadBmp, file, "whole.bmp"), 0);
        for (size_t length = 0; length < file.size(); ++length) {
            // For the plain 8-bit file, lengths 0 to 13 give a header error, 14 to 53 an
            // info-header error, 54 to 61 a palette error, and 62 to 69 a data error, because its
            // pixels are incomplete.
            ErrorCode wanted = length < 14              ? kBadImageHeader
                               : length < whole.headerEnd ? kBadBitmapInfoHeader
                               : length < whole.tableEnd  ? kBadPaletteData
                                                          : kBadBitmapData;
            SCOPED_TRACE(length);
            EXPECT_EQ(LoadBytesWith(ReadBmp, Cut(file, length), "cut.bmp"), wanted);
            ExpectEmptyAfterFailure();
        }
    }
}

struct DecodeCase {
    const char* name;
    Fields fields;
    Stream pixels;
    Stream bits;    // the whole pixel block, bottom row first, padding included
};

// Runs and literal stretches go on across row ends; whatever would land
// beyond the last row is read but dropped.
TEST(BmpReader, DecodesPixelBlocksExactly)
{
    // An image size of 1 byte passes the size check. The cases below read many more bytes, so
    // decoding is not bounded by this figure.
    const Fields rle8{.compression = 1, .sizeImage = 1};
    const Fields rle4{.bitCount = 4, .compression = 2, .sizeImage = 1, .clrUsed = 16};
    // In the delta case at width 4, the run leaves x at 1 in row 0, and the delta of 2 right and 1
    // up moves to x 3 of row 1. The 8 therefore lands at byte 4 + 3 = 7, with every skipped pixel
    // 0. In the run across a row end, the six 7s fill the first 4-byte row, padding included, and
    // two bytes of the next. In the 32-bit alpha case, bytes 1, 2, 3, 0x80 hold red 1, green 2 and
    // blue 3, stored as 3, 2, 1 with alpha dropped.
    const DecodeCase cases[] = {
        {"plain 8 bits", {.width = 3, .height = 2}, kTwoRows, kTwoRows},
        {"plain 1 bit", {.width = 10, .bitCount = 1}, {0xA5, 0xC0, 0xEE, 0xEE}, {0xA5, 0xC0, 0xEE, 0xEE}},
        {"plain, image size too small", {.height = 2, .sizeImage = 3}, kTwoRows, kTwoRows},
        {"RLE 8 run", rle8, {4, 5, 0, 0, 0, 1}, {5, 5, 5, 5}},
        {"RLE 8 literal, pad skipped", {.width = 3, .compression = 1, .sizeImage = 1},
         {0, 3, 1, 2, 3, 0xEE, 0, 1}, {1, 2, 3, 0}},
        {"RLE 8 even literal", rle8, {0, 4, 1, 2, 3, 4, 0, 1}, {1, 2, 3, 4}},
        {"RLE 8 end of line", {.width = 2, .height = 2, .compression = 1, .sizeImage = 1},
         {1, 1, 0, 0, 1, 2, 0, 1}, {1, 0, 0, 0, 2, 0, 0, 0}},
        {"RLE 8 run across a row end", {.width = 2, .height = 2, .compression = 1, .sizeImage = 1},
         {6, 7, 0, 1}, {7, 7, 7, 7, 7, 7, 0, 0}},
        {"RLE 8 run beyond the end", {.width = 2, .compression = 1, .sizeImage = 1},
         {255, 9, 0, 1}, {9, 9, 9, 9}},
        {"RLE 8 literal beyond the end", {.width = 2, .compression = 1, .sizeImage = 1},
         {0, 6, 1, 2, 3, 4, 5, 6, 0, 1}, {1, 2, 3, 4}},
        {"RLE 8 end of line past the last row", {.width = 1, .compression = 1, .sizeImage = 1},
         {0, 0, 0, 0, 0, 0, 1, 5, 0, 1}, {0, 0, 0, 0}},
        {"RLE 4 runs share a byte", {.width = 6, .bitCount = 4, .compression = 2, .sizeImage = 1, .clrUsed = 16},
         {5, 0x12, 1, 0x30, 0, 1}, {0x12, 0x12, 0x13, 0}},
        {"RLE 4 odd literal, pad skipped", rle4, {0, 5, 0x12, 0x34, 0x50, 0xEE, 0, 1}, {0x12, 0x34, 0x50, 0}},
        {"RLE 4 literal after half a byte", rle4, {1, 0x70, 0, 3, 0x12, 0x30, 0, 1}, {0x71, 0x23, 0, 0}},
        {"RLE 4 run after half a byte", rle4, {1, 0x70, 5, 0x12, 0, 1}, {0x71, 0x21, 0x21, 0}},
        {"RLE 4 end of line resets the half", {.width = 2, .height = 2, .bitCount = 4, .compression = 2,
                                               .sizeImage = 1, .clrUsed = 16},
         {1, 0x70, 0, 0, 2, 0x45, 0, 1}, {0x70, 0, 0, 0, 0x45, 0, 0, 0}},
        {"RLE 4 run beyond the end", {.width = 2, .bitCount = 4, .compression = 2, .sizeImage = 1, .clrUsed = 16},
         {255, 0x12, 0, 1}, {0x12, 0x12, 0x12, 0x12}},
        {"compression 1 at 4 bits is RLE 4", {.width = 4, .bitCount = 4, .compression = 1, .sizeImage = 1,
                                               .clrUsed = 16},
         {4, 0x12, 0, 1}, {0x12, 0x12, 0, 0}},
        {"compression 2 at 8 bits is RLE 8", {.compression = 2, .sizeImage = 1}, {4, 3, 0, 1}, {3, 3, 3, 3}},
        {"RLE 8 delta skips to index 0", {.width = 4, .height = 3, .compression = 1, .sizeImage = 1},
         {1, 7, 0, 2, 2, 1, 1, 8, 0, 1}, {7, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0}},
        {"RLE 4 delta from a half byte", {.width = 8, .bitCount = 4, .compression = 2, .sizeImage = 1, .clrUsed = 16},
         {3, 0x12, 0, 2, 2, 0, 1, 0x90, 0, 1}, {0x12, 0x10, 0x09, 0}},
        {"RLE delta past the last row", {.compression = 1, .sizeImage = 1}, {0, 2, 0, 255, 1, 5, 0, 1}, {0, 0, 0, 0}},
        {"plain 24 bits", {.width = 2, .height = 2, .bitCount = 24, .clrUsed = 0},
         {1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE, 0xEE},
         {1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE, 0xEE}},
        {"24 bits pass over a colour table", {.width = 1, .bitCount = 24, .clrUsed = 2}, {1, 2, 3, 0}, {1, 2, 3, 0}},
        {"top-down rows", {.width = 4, .height = -2}, kTwoRows, {5, 6, 7, 8, 1, 2, 3, 4}},
        {"top-down 24 bits, V5 header", {.headerSize = 124, .width = 1, .height = -2, .bitCount = 24, .clrUsed = 0},
         {1, 2, 3, 0, 4, 5, 6, 0}, {4, 5, 6, 0, 1, 2, 3, 0}},
        // 5-5-5 values 31, 16 and 1 are 255, 132 and 8: their bits repeated.
        {"16 bits without fields are 5-5-5", {.width = 2, .bitCount = 16, .clrUsed = 0},
         {0x1F, 0x7C, 0x01, 0x40}, {255, 0, 255, 8, 0, 132, 0, 0}},
        {"16-bit fields 5-6-5", {.width = 1, .bitCount = 16, .compression = 3, .clrUsed = 0,
                                 .masks = {0xF800, 0x07E0, 0x001F}},
         {0x21, 0x08, 0, 0}, {8, 4, 8, 0}},     // 6-bit 1 is 4
        {"32 bits without fields", {.width = 1, .bitCount = 32, .clrUsed = 0}, {1, 2, 3, 0xFF}, {1, 2, 3, 0}},
        {"32-bit fields with alpha, V4 header", {.headerSize = 108, .width = 1, .bitCount = 32, .compression = 3,
                                                 .clrUsed = 0, .masks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000}},
         {1, 2, 3, 0x80}, {3, 2, 1, 0}},
        {"alpha bit fields after a 40-byte header", {.width = 1, .bitCount = 32, .compression = 6, .clrUsed = 0,
                                                     .masks = {0xFF000000, 0xFF0000, 0xFF00, 0xFF}},
         {0x40, 1, 2, 3}, {1, 2, 3, 0}},
        {"OS/2 header, 1 bit", {.headerSize = 12, .width = 3, .bitCount = 1}, {0xA0, 0, 0, 0}, {0xA0, 0, 0, 0}},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must load without error and leave exactly the expected pixel block.
        ASSERT_EQ(LoadBytesWith(ReadBmp, BmpFile(c.fields, c.pixels), "rows.bmp"), 0);
        EXPECT_EQ(CurrentImage.bits, c.bits);
    }
}

TEST(BmpReader, HoldsThePictureUnpacked)
{
    // The pixels are a run of three 1s, end of line, a run of three 0s, then end of bitmap. So the
    // bottom row is 1s and the top row 0s.
    ASSERT_EQ(LoadBytesWith(ReadBmp, BmpFile({.width = 3, .height = 2, .compression = 1, .sizeImage = 6},
                                             {3, 1, 0, 0, 3, 0, 0, 1})),
              0);
    const ImageRecord& image = CurrentImage;
    EXPECT_EQ(image.formatId, kFormatBmp);
    EXPECT_EQ(image.subFormat, kSubBitmapRle);
    EXPECT_EQ(image.bitsPerPixel, 8);
    // The header is rewritten as for a plain file: compression 0 and an image size of two 3-byte
    // rows padded to 4. Only subFormat records that the file was run-length encoded.
    EXPECT_EQ(image.infoHeader.compression, 0u);
    EXPECT_EQ(image.infoHeader.sizeImage, 8u);
    EXPECT_EQ(image.rowBytes, 3u);
    EXPECT_EQ(image.rowPad, 1);
    EXPECT_EQ(image.complete, 1);
    // Here 54 header bytes, 8 bytes of table and 8 of pixels.
    EXPECT_EQ(image.fileSize, 54u + 8 + 8);
    // PictureIndices lists the top row first, so the bottom row's three 1s come last.
    EXPECT_EQ(PictureIndices(), (std::vector<uint8_t>{0, 0, 0, 1, 1, 1}));

    ASSERT_EQ(LoadBytesWith(ReadBmp, BmpFile({.height = 2, .sizeImage = 999}, kTwoRows)), 0);
    EXPECT_EQ(CurrentImage.subFormat, kSubBitmap);
    EXPECT_EQ(CurrentImage.infoHeader.sizeImage, 999u);   // a plain file's own figure stays
}

// Pictures of 16 and 32 bits are held as 24, with a 40-byte header and no palette.
TEST(BmpReader, HoldsBitFieldsAsTrueColour)
{
    // A top-down 5-6-5 picture of 3 pixels behind a 124-byte header. Debugging is on so the header
    // report is recorded.
    PlaceFile(BmpFile({.headerSize = 124, .width = 3, .height = -1, .bitCount = 16, .compression = 3, .clrUsed = 0,
                       .masks = {0xF800, 0x7E0, 0x1F}}, Stream(8)));
    Settings.debugEnabled = 1;
    ASSERT_EQ(ReadBmp(), 0);
    const ImageRecord& image = CurrentImage;
    EXPECT_EQ(image.infoHeader.size, 40u);
    EXPECT_EQ(image.infoHeader.bitCount, 24);
    EXPECT_EQ(image.infoHeader.height, 1);
    EXPECT_EQ(image.infoHeader.clrUsed, 0u);
    // The new height is 1, now bottom-up and positive. Three pixels of 3 bytes are 9 bytes, padded
    // to a row of 12.
    EXPECT_EQ(image.infoHeader.sizeImage, 12u);
    EXPECT_EQ(image.bitsPerPixel, 24);
    EXPECT_EQ(image.subFormat, kSubBitmap);
    EXPECT_FALSE(PaletteSet.globalPalette.exists);
    // The report shows the file's own header size and depth.
    ASSERT_EQ(Recorded.boxes.size(), 2u);
    // The first box is the file header; the second is checked for the file's own size of 124 and
    // depth of 16, not the rewritten 40 and 24.
    EXPECT_NE(Recorded.boxes[1].find("Header Size: 124\nWidth: 3\nHeight: 1\nPlanes: 1\nBit Count: 16"), std::string::npos)
        << Recorded.boxes[1];
}

TEST(BmpReader, CompletesTheInformationHeader)
{
    // At 8 bits, clrUsed 0 is filled in as 256 with a palette and colour table of that size. Zero
    // resolutions are replaced by the display's.
    ASSERT_EQ(LoadBytesWith(ReadBmp, BmpFile({.xPelsPerMeter = 0, .yPelsPerMeter = 0, .clrUsed = 0}, Stream(4))), 0);
    const BitmapInfoHeader& h = CurrentImage.infoHeader;
    EXPECT_EQ(h.clrUsed, 256u);
    EXPECT_EQ(PaletteSet.globalPalette.entries.size(), 256u);
    EXPECT_EQ(h.xPelsPerMeter, Display.pixelsPerMeterX());
    EXPECT_EQ(h.yPelsPerMeter, Display.pixelsPerMeterY());
    EXPECT_EQ(CurrentImage.bitmapInfo.colorTable.size(), 256u);
    EXPECT_EQ(CurrentImage.bitmapInfo.colorTable[255], 255);

    // Nonzero resolutions from the file are kept as they are.
    ASSERT_EQ(LoadBytesWith(ReadBmp, BmpFile({.xPelsPerMeter = 1000, .yPelsPerMeter = 2000, .clrUsed = 0}, Stream(4))),
              0);
    EXPECT_EQ(CurrentImage.infoHeader.xPelsPerMeter, 1000);
    EXPECT_EQ(CurrentImage.infoHeader.yPelsPerMeter, 2000);
}

// Pixels start at the offset field, past a gap some writers leave; an
// offset of 0 means right after the colour table.
TEST(BmpReader, PixelsStartAtTheOffset)
{
    // With 20 colours the table ends at 54 + 80, so the three 9s form a gap before the offset and
    // are never read as pixels.
    ASSERT_EQ(LoadBytesWith(ReadBmp, BmpFile({.clrUsed = 20, .offset = 54 + 80 + 3}, {9, 9, 9, 19, 18, 0, 1})), 0);
    EXPECT_EQ(PictureIndices(), (std::vector<uint8_t>{19, 18, 0, 1}));
    // An offset of 0 means the pixels are taken straight after the table.
    ASSERT_EQ(LoadBytesWith(ReadBmp, BmpFile({.clrUsed = 20, .offset = 0}, {19, 18, 0, 1})), 0);
    EXPECT_EQ(PictureIndices(), (std::vector<uint8_t>{19, 18, 0, 1}));
    ASSERT_EQ(PaletteSet.globalPalette.entries.size(), 20u);
    const PaletteEntry& last = PaletteSet.globalPalette.entries[19];
    EXPECT_EQ(last.red, 19 * 7 + 1);
    EXPECT_EQ(last.green, 19 * 5);
    EXPECT_EQ(last.blue, 19 * 3);
    EXPECT_EQ(PaletteSet.display, kGlobalSlot);
}

TEST(BmpReader, ShowsBothHeadersWhenDebugging)
{
    // The fileSize, reserved and offset fields are written as given, and the first box must show
    // them unchanged. The second box shows the header after unpacking: compression NONE, an image
    // size of two padded rows of 4, and the display's resolution in place of the zero x figure.
    Stream file = BmpFile({.width = 3, .height = 2, .compression = 1, .sizeImage = 6, .xPelsPerMeter = 0,
                           .fileSize = 70, .reserved1 = 1, .reserved2 = 2, .offset = 62},
                          {6, 1, 0, 1});
    PlaceFile(file);
    Settings.debugEnabled = 1;
    ASSERT_EQ(ReadBmp(), 0);
    ASSERT_EQ(Recorded.boxes.size(), 2u);
    EXPECT_EQ(Recorded.boxes[0], "BMP - Bitmap File Header|Type: BM\nSize: 70\nReserved1: 1\nReserved2: 2\nOffset: 62");
    EXPECT_EQ(Recorded.boxes[1], "BMP - Bitmap Info Header (Modified)|Header Size: 40\nWidth: 3\nHeight: 2\nPlanes: 1"
                                 "\nBit Count: 8\nCompression: NONE\nImage Size: 8\nPixels/m (x): 3779"
                                 "\nPixels/m (y): 2835\nColors Used: 2\nImportant Colors: 0");

    // Nothing for a file of another format, nor during a slide show.
    Recorded.boxes.clear();
    WriteFileBytes(CurrentImage.path, Bytes{}.text("GIF89a").repeat(0, 60).data);
    // A file without the BM mark is refused before any box is shown.
    EXPECT_EQ(ReadBmp(), kBadImageHeader);
    WriteFileBytes(CurrentImage.path, file);
    // During a slide show the load succeeds but shows neither box.
    SlideShow.active = 1;
    EXPECT_EQ(ReadBmp(), 0);
    SlideShow.active = 0;
    EXPECT_TRUE(Recorded.boxes.empty());
}

size_t Count(const std::string& call)
{
    // Counts the recorded calls that equal the string exactly.
    return static_cast<size_t>(std::count(Recorded.calls.begin(), Recorded.calls.end(), call));
}

// One 2 x 3 picture, plain and run-length encoded.
const Stream kThreeRowFiles[] = {
    BmpFile({.width = 2, .height = 3}, Stream(12)),
    BmpFile({.width = 2, .height = 3, .compression = 1, .sizeImage = 1}, {2, 1, 0, 0, 2, 2, 0, 0, 2, 3, 0, 0, 0, 1}),
};

// Sharing the processor: one message after each finished row but the first,
// and the row shown where it lies on screen (the bottom row lowest).
TEST(BmpReader, YieldsAndRepaintsAfterEachRow)
{
    for (const Stream& file : kThreeRowFiles) {
        PlaceFile(file);
        Settings.cpuSharingEnabled = 1;
        // With many messages pending, every yield dispatches. Three rows give two dispatches,
        // since none follows the first row.
        Recorded.pendingMessages = 100;
        ASSERT_EQ(ReadBmp(), 0);
        EXPECT_EQ(Count("dispatch"), 2u);
        // Rows arrive bottom row first, so the middle row, y 1 to 2, must be repainted before the
        // top row, y 0 to 1.
        auto rowOne = std::find(Recorded.calls.begin(), Recorded.calls.end(), "invalidateRect 0 1 2 2");
        auto rowTwo = std::find(Recorded.calls.begin(), Recorded.calls.end(), "invalidateRect 0 0 2 1");
        EXPECT_LT(rowOne, rowTwo);
        EXPECT_EQ(CurrentImage.progressPercent, 100);
    }
}

// Clear pressed during a yield: the load stops quietly and leaves nothing.
TEST(BmpReader, ClearDuringALoadStopsIt)
{
    for (const Stream& file : kThreeRowFiles) {
        PlaceFile(file);
        Settings.cpuSharingEnabled = 1;
        // A single pending message gives one dispatch. In that dispatch the handler clears the
        // image and sets cancelLoad, as Clear would.
        Recorded.pendingMessages = 1;
        Recorded.onDispatch = [] {
            ClearImage();
            cancelLoad = 1;
        };
        // A cancelled load returns 0, not an error code, yet must still leave the empty state and
        // an incomplete image.
        EXPECT_EQ(ReadBmp(), 0);
        EXPECT_EQ(Count("dispatch"), 1u);
        ExpectEmptyAfterFailure();
        EXPECT_EQ(CurrentImage.complete, 0);
    }
}

TEST(BmpReader, ProbingFindsABitmapUnderAnyName)
{
    ResetCore();
    // The .dat name gives no hint of the format, so OpenByProbing has to recognise the bitmap from
    // its content.
    ASSERT_EQ(SetCurrentPath(ScratchPath("picture.dat")), 0);
    WriteFileBytes(CurrentImage.path, BmpFile({}, {1, 0, 1, 0}));
    EXPECT_EQ(OpenByProbing(), 0);
    EXPECT_EQ(CurrentImage.formatId, kFormatBmp);
    EXPECT_EQ(PictureIndices(), (std::vector<uint8_t>{1, 0, 1, 0}));
}

} // namespace
