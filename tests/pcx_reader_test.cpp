/*
 * Tests the PCX reader by building files byte by byte in memory, loading them through ReadPcx and
 * checking the pixels, palette and error codes left in CurrentImage and PaletteSet. HeaderBytes
 * turns a Header into the 128-byte header, and the encoded stream and the 769-byte tail palette
 * are appended with the Bytes builder. Most tests load through LoadBytesWith; those that must
 * change settings or recorded state first call PrepareFile and then ReadPcx directly. Every
 * refused or cut file must end in ExpectEmptyPicture's state.
 */
#include <gtest/gtest.h>

#include "core/display.h"
#include "core/state.h"
#include "core/yield.h"
#include "formats/drivers.h"
#include "formats/pcx.h"
#include "platform/base/strings.h"
#include "tests/support/test_support.h"

namespace {

// Defaults describe a version-5, run-length-encoded, 8-bit, single-plane picture of 1 x 1 (both
// maxima 0) with 2 bytes per line, so each test sets only the fields it varies; designated
// initialisers must follow this field order.
struct Header {
    unsigned manufacturer = 0x0A;
    unsigned version = 5;
    unsigned encoding = 1;
    unsigned bitsPerPixel = 8;
    unsigned xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    unsigned planes = 1;
    unsigned bytesPerLine = 2;
    unsigned paletteType = 1;
    std::vector<uint8_t> palette = {};  // the first entries of the 16-entry palette
};

// Lays out 4 single bytes, 4 little-endian bounds, the fixed resolution 72 x 75, the 48-byte
// palette, a reserved byte, planes, bytes per line, palette type and 58 bytes of filler: 4 + 8 + 4
// + 48 + 1 + 1 + 2 + 2 + 58 = 128 bytes, so the palette starts at offset 16 and planes sit at 65.
Bytes HeaderBytes(const Header& h)
{
    // Copied so a shorter list is padded with zeros to the 16 entries of 3 bytes the header holds;
    // a longer one would be cut to 48 bytes.
    std::vector<uint8_t> palette = h.palette;
    palette.resize(48, 0);
    return Bytes{}
        .u8(h.manufacturer).u8(h.version).u8(h.encoding).u8(h.bitsPerPixel)
        .u16le(h.xMin).u16le(h.yMin).u16le(h.xMax).u16le(h.yMax)
        .u16le(72).u16le(75)                    // resolution
        .add(palette)
        .u8(0)                                  // reserved
        .u8(h.planes).u16le(h.bytesPerLine).u16le(h.paletteType)
        .repeat(0, 58);                         // filler
}

// The 256-colour palette that ends a file: entry i is (i, 255 - i, 7).
std::vector<uint8_t> TailPalette()
{
    Bytes tail;
    // 0x0C is the marker the reader expects 769 bytes from the end; 256 entries of 3 bytes follow
    // it.
    tail.u8(0x0C);
    for (unsigned i = 0; i < 256; ++i) tail.u8(i).u8(255 - i).u8(7);
    return tail.data;
}

// An 8-bit picture 3 x 2: runs and single bytes, then its palette.
std::vector<uint8_t> SmallEightBit()
{
    // 3 x 2 at 4 bytes per line. In row 0, 0xC2 9 is a run of two 9s and 0xC1 0xC8 a run of one
    // that carries 0xC8, a value too high to stand alone; row 1 is three plain bytes plus its fill
    // byte.
    return HeaderBytes({.xMax = 2, .yMax = 1, .bytesPerLine = 4})
        .u8(0xC2).u8(9).u8(0xC1).u8(0xC8).u8(0)     // 9 9 C8, then the line's fill byte
        .u8(1).u8(2).u8(3).u8(0)
        .add(TailPalette())
        .data;
}

// A 16-colour picture 11 x 2 in 4 planes of 2 bytes; pixel x of row y is (x + y) mod 16.
std::vector<uint8_t> SmallFourPlane()
{
    // Version 2 carries no tail palette; header entries 1, 2 and 3 are red, green and blue, entry
    // 0 black and the rest zero.
    Bytes file = HeaderBytes({.version = 2, .bitsPerPixel = 1, .xMax = 10, .yMax = 1, .planes = 4, .bytesPerLine = 2,
                              .palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}});
    // Each row holds its 4 plane lines in order, 2 bytes each: bit k of every pixel's index, most
    // significant first, so pixel x lands at bit 15 - x and the last 5 bits stay 0.
    for (unsigned y = 0; y < 2; ++y)
        for (unsigned k = 0; k < 4; ++k) {
            unsigned bits = 0;
            for (unsigned x = 0; x < 11; ++x) bits |= (((x + y) % 16 >> k) & 1u) << (15 - x);
            // Bytes of 0xC0 or more would read as run counts, so they go behind a count of 1. For
            // y = 0, plane 3 sets only x = 8, 9 and 10: bits = 0x00E0, written as 0x00 then 0xC1
            // 0xE0.
            for (unsigned byte : {bits >> 8, bits & 0xFF}) {
                if (byte >= 0xC0) file.u8(0xC1);
                file.u8(byte);
            }
        }
    return file.data;
}

// Resets the core with file as the one to load, for a test that sets more
// up before it calls ReadPcx.
void PrepareFile(const std::vector<uint8_t>& file)
{
    std::string path = ScratchPath("t.pcx");
    WriteFileBytes(path, file);
    // Callers change Settings or Recorded only after this call, since the reset clears them; the
    // report test relies on debug being off again after it.
    ResetCore();
    CurrentImage.path = path;
}

// The state a refused or failed load must leave: no device bitmap or pixel bits, no global
// palette, format id 0 and the input file closed.
void ExpectEmptyPicture()
{
    EXPECT_FALSE(CurrentImage.deviceBitmap);
    EXPECT_TRUE(CurrentImage.bits.empty());
    EXPECT_FALSE(PaletteSet.globalPalette.exists);
    EXPECT_EQ(CurrentImage.formatId, 0);
    EXPECT_FALSE(FileIsOpen(InputFile));
}

// One refused file, a name for the trace and the error code ReadPcx must return.
struct FailureCase {
    const char* name;
    std::vector<uint8_t> file;
    ErrorCode code;
};

TEST(PcxReader, RefusesWhatItCannotRead)
{
    // A 3 x 2 header with no data; dropping its last byte leaves 127 bytes, one short of a header.
    std::vector<uint8_t> header = HeaderBytes({.xMax = 2, .yMax = 1}).data;
    std::vector<uint8_t> shortHeader(header.begin(), header.end() - 1);
    std::vector<uint8_t> wrongMarker = SmallEightBit();
    // The tail palette is 769 bytes, so this is its 0x0C marker, turned into 0x0D.
    wrongMarker[wrongMarker.size() - 769] = 0x0D;
    std::vector<uint8_t> cutInLastLine = SmallFourPlane();
    // The four-plane file has no tail palette, so this drops the last data byte of row 1's last
    // plane.
    cutInLastLine.pop_back();
    // Versions 1 and 4 are bad headers, 0 and 3 not implemented, so only 2 and 5 load. The cap
    // case asks for 32767 x 32767 pixels of 3 bytes, about 3.2 billion bytes. In the short cases,
    // 2 bytes per line cannot hold 3 pixels of 8 bits, 2 bytes per plane cannot hold 3 true-colour
    // pixels, and 16 bits cannot hold 20 pixels of 1 bit. Header plus marker is far shorter than a
    // 769-byte tail.
    const FailureCase cases[] = {
        {"EmptyFile", {}, kBadImageHeader},
        {"ShortHeader", shortHeader, kBadImageHeader},
        {"Manufacturer", HeaderBytes({.manufacturer = 0x0B}).data, kBadImageHeader},
        {"Version1", HeaderBytes({.version = 1}).data, kBadImageHeader},
        {"Version4", HeaderBytes({.version = 4}).data, kBadImageHeader},
        {"EncodingZero", HeaderBytes({.encoding = 0}).data, kBadImageHeader},
        {"XmaxBeforeXmin", HeaderBytes({.xMin = 5, .xMax = 3}).data, kBadImageHeader},
        {"HeightOver32767", HeaderBytes({.yMax = 40000}).data, kBadImageHeader},
        {"Version0", HeaderBytes({.version = 0}).data, kNotImplemented},
        {"Version3", HeaderBytes({.version = 3}).data, kNotImplemented},
        {"FourPlanesOf8Bits", HeaderBytes({.planes = 4}).data, kNotImplemented},
        {"TwoPlanesOf4Bits", HeaderBytes({.bitsPerPixel = 4, .planes = 2}).data, kNotImplemented},
        {"FivePlanesOf1Bit", HeaderBytes({.bitsPerPixel = 1, .planes = 5}).data, kNotImplemented},
        {"TrueColourBeyondTheCap", HeaderBytes({.xMax = 32766, .yMax = 32766, .planes = 3, .bytesPerLine = 32768})
                                       .data, kBitmapMemory},
        {"ShortTrueColourPlanes", HeaderBytes({.xMax = 2, .planes = 3, .bytesPerLine = 2}).repeat(1, 6).data,
         kBadImageHeader},
        {"PaletteMarkerWrong", wrongMarker, kBadPaletteData},
        {"FileShorterThanPalette", HeaderBytes({}).u8(0x0C).data, kBadPaletteData},
        {"CutInLastLine", cutInLastLine, kUnexpectedEof},
        // Too few bytes per line for the width: the picture's right part is not in the file.
        {"ShortLines", HeaderBytes({.xMax = 2, .yMax = 1, .bytesPerLine = 2}).u8(0xC2).u8(7).u8(8).u8(9)
                           .add(TailPalette()).data, kBadImageHeader},
        {"ShortPlanes", HeaderBytes({.bitsPerPixel = 1, .xMax = 19, .planes = 4, .bytesPerLine = 2})
                            .repeat(0x7F, 8).data, kBadImageHeader},
        {"RunWithoutItsByte", HeaderBytes({.bitsPerPixel = 1, .xMax = 15}).u8(0xC2).data, kUnexpectedEof},
    };
    // Each load is checked first for its code and then for an empty picture, so no partial result
    // may survive a refusal.
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadBytesWith(ReadPcx, c.file, "bad.pcx"), c.code);
        ExpectEmptyPicture();
    }
}

TEST(PcxReader, RefusesAMissingFileAndAPictureTooLarge)
{
    // A path with no file behind it fails at open and must leave the same empty state as a bad
    // file.
    EXPECT_EQ(LoadWith(ReadPcx, ScratchPath("missing.pcx")), kOpenFailed);
    ExpectEmptyPicture();

    PrepareFile(SmallEightBit());
    // Set after PrepareFile so its reset comes first.
    PictureByteLimit = 7;       // the picture needs 2 rows of 4 bytes
    EXPECT_EQ(ReadPcx(), kBitmapMemory);
    ExpectEmptyPicture();
}

TEST(PcxReader, ReadsEightBitsWithThePaletteAtTheEnd)
{
    // Row 0 decodes to 9 9 0xC8 with its fill byte dropped, row 1 to 1 2 3; version 5 gives the
    // Pcx30 sub-format and the 256 tail entries the palette.
    ASSERT_EQ(LoadBytesWith(ReadPcx, SmallEightBit()), 0);
    EXPECT_EQ(PictureIndices(), (std::vector<uint8_t>{9, 9, 0xC8, 1, 2, 3}));
    EXPECT_EQ(CurrentImage.infoHeader.bitCount, 8);
    EXPECT_EQ(CurrentImage.infoHeader.clrUsed, 256u);
    // PictureColours gives one colour per pixel, so index 2 is the pixel 0xC8, whose tail entry is
    // (200, 55, 7).
    Rgb c = PictureColours()[2];
    EXPECT_EQ((std::vector<int>{c.red, c.green, c.blue}), (std::vector<int>{0xC8, 255 - 0xC8, 7}));
    EXPECT_EQ(CurrentImage.formatId, kFormatPcx);
    EXPECT_EQ(CurrentImage.subFormat, kSubPcx30);
    EXPECT_EQ(CurrentImage.bitsPerPixel, 8);
    EXPECT_EQ(CurrentImage.complete, 1);
    // fileSize counts the whole file, tail palette included.
    EXPECT_EQ(CurrentImage.fileSize, SmallEightBit().size());
}

TEST(PcxReader, ReadsFourPlanesAsFourBitPixels)
{
    // Four 1-bit planes become one 4-bit index per pixel, bit k from plane k; version 2 gives the
    // Pcx28 sub-format and the 16 header entries the palette.
    ASSERT_EQ(LoadBytesWith(ReadPcx, SmallFourPlane()), 0);
    EXPECT_EQ(CurrentImage.infoHeader.bitCount, 4);
    EXPECT_EQ(CurrentImage.infoHeader.clrUsed, 16u);
    EXPECT_EQ(CurrentImage.subFormat, kSubPcx28);
    std::vector<uint8_t> expected;
    for (uint8_t y = 0; y < 2; ++y)
        for (uint8_t x = 0; x < 11; ++x) expected.push_back(static_cast<uint8_t>((x + y) % 16));
    EXPECT_EQ(PictureIndices(), expected);
    // Pixel 1 of row 0 has index 1 (red) and pixel 3 index 3 (blue).
    EXPECT_EQ(PictureColours()[1].red, 255);
    EXPECT_EQ(PictureColours()[3].blue, 255);
}

// A line's bytes as the file holds them: bytes of 0xC0 and more behind a count of 1.
void AddLiterally(Bytes& file, const std::vector<uint8_t>& line)
{
    for (uint8_t b : line) {
        if (b >= 0xC0) file.u8(0xC1);
        file.u8(b);
    }
}

// Layouts of fewer than 16 colours other than 4 planes: each held as 4-bit
// pixels of the indices the file gives, in the colours of its header palette.
TEST(PcxReader, ReadsTheOtherSmallLayoutsAsFourBitPixels)
{
    // The colour count is 2 to the power of bits per pixel times planes: 4, 16, 4 and 8.
    struct Case {
        const char* name;
        unsigned bitsPerPixel, planes, width, colours;
    };
    const Case cases[] = {
        {"TwoBitsInOnePlane", 2, 1, 7, 4},
        {"FourBitsInOnePlane", 4, 1, 5, 16},
        {"OneBitInTwoPlanes", 1, 2, 11, 4},
        {"OneBitInThreePlanes", 1, 3, 9, 8},
    };
    const unsigned height = 3;
    std::vector<uint8_t> palette;
    // Entry i is (16 i, 255 - i, i), so the last colour checked below shows which entry was used.
    for (unsigned i = 0; i < 16; ++i) palette.insert(palette.end(), {uint8_t(i * 16), uint8_t(255 - i), uint8_t(i)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Mixes x and y so neighbouring pixels and rows differ; the modulo keeps each index below
        // the case's colour count.
        auto index = [&](unsigned x, unsigned y) { return uint8_t((x * 5 + y * 3 + x / 3) % c.colours); };
        // Rounds each plane line up to whole 16-bit words: 7 pixels of 2 bits are 14 bits, giving
        // 2 bytes; 5 pixels of 4 bits are 20 bits, giving 4.
        unsigned bytesPerLine = (c.width * c.bitsPerPixel + 15) / 16 * 2;
        Bytes file = HeaderBytes({.version = 5, .bitsPerPixel = c.bitsPerPixel, .xMax = c.width - 1,
                                  .yMax = height - 1, .planes = c.planes, .bytesPerLine = bytesPerLine,
                                  .palette = palette});
        std::vector<uint8_t> expected;
        for (unsigned y = 0; y < height; ++y) {
            for (unsigned k = 0; k < c.planes; ++k) {
                std::vector<uint8_t> line(bytesPerLine, 0xFF);      // what follows the last pixel does not count
                for (unsigned x = 0; x < c.width; ++x) {
                    // With one plane the whole index is stored; with several, plane k holds bit k
                    // of it.
                    unsigned value = c.planes == 1 ? index(x, y) : (index(x, y) >> k) & 1u;
                    // Pixels fill each byte from its top: at 2 bits, pixel 1 starts at bit 2 and
                    // sits at shift 8 - 2 - 2 = 4 of byte 0.
                    unsigned bit = x * c.bitsPerPixel, shift = 8 - c.bitsPerPixel - bit % 8;
                    // Clears only this pixel's field in the 0xFF line before setting it, so the
                    // bits after the last pixel stay 1.
                    line[bit / 8] = uint8_t((line[bit / 8] & ~(((1u << c.bitsPerPixel) - 1) << shift)) | value << shift);
                }
                AddLiterally(file, line);
            }
            // The reader must return exactly these indices, one per pixel in row order.
            for (unsigned x = 0; x < c.width; ++x) expected.push_back(index(x, y));
        }
        ASSERT_EQ(LoadBytesWith(ReadPcx, file.data), 0);
        EXPECT_EQ(CurrentImage.infoHeader.bitCount, 4);
        EXPECT_EQ(CurrentImage.infoHeader.clrUsed, c.colours);
        EXPECT_EQ(PictureIndices(), expected);
        // The top index must show the header entry of that number: for 8 colours, (112, 248, 7).
        Rgb last = PictureColour(uint8_t(c.colours - 1));
        EXPECT_EQ((std::vector<int>{last.red, last.green, last.blue}),
                  (std::vector<int>{int(c.colours - 1) * 16, 255 - int(c.colours - 1), int(c.colours - 1)}));
        // The low half after an odd width's last pixel stays clear.
        if (c.width % 2 != 0) EXPECT_EQ(CurrentImage.bits[c.width / 2] & 0x0F, 0);
    }
}

// Three planes of 8 bits, red, green, blue, with runs that end at a plane's
// end: held as true colour, with no palette.
TEST(PcxReader, ReadsThreePlanesOfEightBitsAsTrueColour)
{
    // Width 3 at 4 bytes a plane line. Red's run of 4 fills its line exactly, fill byte included;
    // green's 0xC1 0xC5 carries a single 0xC5; row 1's green run of four 0xFF also ends at that
    // plane's end.
    std::vector<uint8_t> file = HeaderBytes({.xMax = 2, .yMax = 1, .planes = 3, .bytesPerLine = 4})
                                    .u8(0xC4).u8(0x10)                      // red: 10 10 10, fill
                                    .u8(0x20).u8(0xC1).u8(0xC5).u8(0x22).u8(0)  // green: 20 C5 22, fill
                                    .u8(0x30).u8(0x31).u8(0x32).u8(0)       // blue
                                    .u8(1).u8(2).u8(3).u8(0)                // second row: red
                                    .u8(0xC4).u8(0xFF)                      // green
                                    .u8(7).u8(8).u8(9).u8(0)                // blue
                                    .data;
    ASSERT_EQ(LoadBytesWith(ReadPcx, file), 0);
    EXPECT_EQ(CurrentImage.infoHeader.bitCount, 24);
    EXPECT_EQ(CurrentImage.infoHeader.clrUsed, 0u);
    // 3 pixels of 3 bytes make 9 bytes, padded to 12.
    EXPECT_EQ(CurrentImage.rowBytes + CurrentImage.rowPad, 12u);
    EXPECT_FALSE(PaletteSet.globalPalette.exists);
    EXPECT_EQ(CurrentImage.bitsPerPixel, 24);
    std::vector<Rgb> expected = {{0x10, 0x20, 0x30}, {0x10, 0xC5, 0x31}, {0x10, 0x22, 0x32},
                                 {1, 0xFF, 7},       {2, 0xFF, 8},       {3, 0xFF, 9}};
    // Each pixel takes red, green and blue from the same position in the three plane lines of its
    // row.
    EXPECT_EQ(ColourDifferences(PictureColours(), expected, 3), "");
}

// Pixels p0 p1 p2 = 1, 2, 15 are the bytes 0x12 and 0xF0, whatever the
// plane bytes hold after the last pixel.
TEST(PcxReader, OddWidthLeavesTheLastLowHalfClear)
{
    // Width 3, one byte per plane line; 0xC1 0xBF is a run of one, read the same as a plain 0xBF.
    std::vector<uint8_t> file = HeaderBytes({.bitsPerPixel = 1, .xMax = 2, .planes = 4, .bytesPerLine = 1})
                                    .u8(0xC1).u8(0xBF)      // plane 0: 1 0 1, then ones
                                    .u8(0x7F)               // plane 1: 0 1 1, then ones
                                    .u8(0x3F).u8(0x3F)      // planes 2 and 3: 0 0 1, then ones
                                    .data;
    ASSERT_EQ(LoadBytesWith(ReadPcx, file), 0);
    EXPECT_EQ(CurrentImage.bits[0], 0x12);
    EXPECT_EQ(CurrentImage.bits[1], 0xF0);
}

TEST(PcxReader, MonochromeTakesItsTwoColoursFromTheHeader)
{
    // Width 16 at 1 bit is 2 bytes a line, so each run of two fills one row.
    Bytes stream = Bytes{}.u8(0xC2).u8(0xFF).u8(0xC2).u8(0x00);     // a row of 1s, a row of 0s
    // Entry 0 is (10, 20, 30) and entry 1 white, so index 1 shows white and index 0 the header's
    // first colour.
    Header white = {.bitsPerPixel = 1, .xMax = 15, .yMax = 1, .palette = {10, 20, 30, 255, 255, 255}};
    ASSERT_EQ(LoadBytesWith(ReadPcx, HeaderBytes(white).add(stream.data).data), 0);
    EXPECT_EQ(CurrentImage.infoHeader.bitCount, 1);
    EXPECT_EQ(CurrentImage.infoHeader.clrUsed, 2u);
    std::vector<uint8_t> expected(16, 1);
    expected.resize(32, 0);
    EXPECT_EQ(PictureIndices(), expected);
    // Pixel 0 lies in the row of ones and pixel 16 starts the row of zeros.
    EXPECT_EQ(PictureColours()[0].green, 255);
    EXPECT_EQ(PictureColours()[16].green, 20);

    // Two equal colours (the zero palette common writers leave) mean black and white.
    for (uint8_t grey : {uint8_t{0}, uint8_t{77}}) {
        // With both entries equal, all zero or grey 77, the reader drops them: index 1 turns white
        // (sum 765) and index 0 black.
        Header equal = {.bitsPerPixel = 1, .xMax = 15, .yMax = 1, .palette = {grey, grey, grey, grey, grey, grey}};
        ASSERT_EQ(LoadBytesWith(ReadPcx, HeaderBytes(equal).add(stream.data).data), 0);
        std::vector<Rgb> colours = PictureColours();
        EXPECT_EQ(colours[0].red + colours[0].green + colours[0].blue, 3 * 255) << int(grey);
        EXPECT_EQ(colours[16].red + colours[16].green + colours[16].blue, 0) << int(grey);
    }
}

TEST(PcxReader, SixteenColoursKeepAnAllZeroHeaderPalette)
{
    // Every plane bit is 1, so all 8 pixels have index 15; unlike monochrome, the all-zero header
    // palette is kept, so each pixel is black.
    std::vector<uint8_t> file =
        HeaderBytes({.bitsPerPixel = 1, .xMax = 7, .planes = 4, .bytesPerLine = 1}).repeat(0xFF, 4).data;
    ASSERT_EQ(LoadBytesWith(ReadPcx, file), 0);
    for (const Rgb& c : PictureColours()) ASSERT_EQ(c.red + c.green + c.blue, 0);
}

TEST(PcxReader, WidthAndHeightCountFromTheMinimum)
{
    // Bounds 100..108 and 7..7 give 9 x 1, as max - min + 1; 9 pixels at 1 bit need 2 bytes, the
    // run of two 0x80.
    std::vector<uint8_t> file =
        HeaderBytes({.bitsPerPixel = 1, .xMin = 100, .yMin = 7, .xMax = 108, .yMax = 7}).u8(0xC2).u8(0x80).data;
    ASSERT_EQ(LoadBytesWith(ReadPcx, file), 0);
    EXPECT_EQ(CurrentImage.infoHeader.width, 9);
    EXPECT_EQ(CurrentImage.infoHeader.height, 1);
}

// Two rows of an 8-bit picture: the encoded stream after the header and the indices it must decode
// to.
struct StreamCase {
    const char* name;
    unsigned width, bytesPerLine;
    std::vector<uint8_t> stream;
    std::vector<uint8_t> pixels;      // two rows, 8 bits each
};

TEST(PcxReader, DecodesRunsAsTheLinesAllowThem)
{
    // A byte of 0xC0 or more gives a count in its low 6 bits: 0xC0 is a run of 0, 0xC5 of 5, 0xFF
    // of 63. A run is cut where the line ends, so 0xC5 2 after the 1 yields only two 2s and 0xFF 6
    // only three 6s. At 5 bytes a line for width 3, each row's two extra bytes are dropped.
    const StreamCase cases[] = {
        {"CountZeroWritesNothing", 3, 3, {0xC0, 0x55, 1, 2, 3, 0xC3, 4}, {1, 2, 3, 4, 4, 4}},
        {"RunPastTheLineIsDropped", 3, 3, {1, 0xC5, 2, 3, 0xC2, 4}, {1, 2, 2, 3, 4, 4}},
        {"RunsOfSixtyThree", 3, 3, {0xFF, 6, 0xC3, 5}, {6, 6, 6, 5, 5, 5}},
        // A long line: only its first bytes are pixels.
        {"LongLines", 3, 5, {1, 2, 3, 0xC2, 0, 4, 5, 6, 0xC2, 0}, {1, 2, 3, 4, 5, 6}},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Version 5 at 8 bits, so each file needs the tail palette after its stream.
        std::vector<uint8_t> file = HeaderBytes({.xMax = c.width - 1, .yMax = 1, .bytesPerLine = c.bytesPerLine})
                                        .add(c.stream)
                                        .add(TailPalette())
                                        .data;
        ASSERT_EQ(LoadBytesWith(ReadPcx, file), 0);
        EXPECT_EQ(PictureIndices(), c.pixels);
    }
}

// A count byte in the last place of a 1024-byte block, its data byte in the next.
TEST(PcxReader, RunsCrossTheInputBlocks)
{
    Bytes stream;
    // i % 0xC0 keeps every byte below 0xC0, so the first 1023 stream bytes are single pixels.
    for (unsigned i = 0; i < 1023; ++i) stream.u8(i % 0xC0);
    // The run of five 0xEE and two plain bytes bring the line to 1023 + 5 + 2 = 1030 pixels, the
    // width below.
    stream.u8(0xC5).u8(0xEE).u8(1).u8(2);
    std::vector<uint8_t> file = HeaderBytes({.xMax = 1029, .bytesPerLine = 1030}).add(stream.data).add(TailPalette()).data;
    ASSERT_EQ(LoadBytesWith(ReadPcx, file), 0);
    std::vector<uint8_t> pixels = PictureIndices();
    ASSERT_EQ(pixels.size(), 1030u);
    // 1022 % 192 = 62, the last single byte before the run.
    EXPECT_EQ(pixels[1022], 1022 % 0xC0);
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + 1023, pixels.end()),
              (std::vector<uint8_t>{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 1, 2}));
}

// Four rows of 700 single bytes, so the file is parked and reopened around
// every yield while a block is half used.
std::vector<uint8_t> FourLongRows()
{
    // 700 pixels at 1 byte each; every i * 7 % 0xC0 is below 0xC0, so the 2800 stream bytes are
    // one per pixel.
    Bytes file = HeaderBytes({.xMax = 699, .yMax = 3, .bytesPerLine = 700});
    for (unsigned i = 0; i < 4 * 700; ++i) file.u8(i * 7 % 0xC0);
    return file.add(TailPalette()).data;
}

TEST(PcxReader, YieldsAndRepaintsAfterEachRow)
{
    PrepareFile(FourLongRows());
    // With CPU sharing on and messages pending, the reader dispatches between rows; each dispatch
    // uses up one pending message, 10 becoming 7.
    Settings.cpuSharingEnabled = 1;
    Recorded.pendingMessages = 10;
    ASSERT_EQ(ReadPcx(), 0);
    std::vector<uint8_t> pixels = PictureIndices();
    // The pixels still match after every yield, so reading resumes where it stopped.
    for (size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(pixels[i], i * 7 % 0xC0) << i;

    std::vector<std::string> rows;
    size_t dispatches = 0;
    // Keeps only the repaint rectangles, each one row tall and 700 wide, and counts the
    // dispatches.
    for (const std::string& call : Recorded.calls) {
        if (call.rfind("invalidateRect", 0) == 0) rows.push_back(call);
        if (call == "dispatch") ++dispatches;
    }
    // The recorded order is checked exactly, with row 0's rectangle appearing twice.
    EXPECT_EQ(rows, (std::vector<std::string>{"invalidateRect 0 0 700 1", "invalidateRect 0 1 700 2",
                                              "invalidateRect 0 2 700 3", "invalidateRect 0 0 700 1",
                                              "invalidateRect 0 3 700 4"}));
    EXPECT_EQ(dispatches, 3u);      // before rows 1, 2 and 3
    EXPECT_EQ(Recorded.pendingMessages, 7);
}

TEST(PcxReader, ClearDuringAYieldEndsTheLoadQuietly)
{
    PrepareFile(FourLongRows());
    Settings.cpuSharingEnabled = 1;
    // A single pending message leads to a dispatch whose handler cancels the load and clears the
    // picture.
    Recorded.pendingMessages = 1;
    Recorded.onDispatch = [] {
        cancelLoad = 1;
        ClearImage();
    };
    // A cancel is no error: ReadPcx returns 0, leaves the empty state and shows no message box.
    EXPECT_EQ(ReadPcx(), 0);
    ExpectEmptyPicture();
    EXPECT_TRUE(Recorded.boxes.empty());
}

TEST(PcxReader, ShowsTheHeaderReport)
{
    // Width 16 from 1 to 16, one row at y 2, 4 planes of 2 bytes, so 8 zero bytes fill the data;
    // palette type 2 is reported as grey scale.
    std::vector<uint8_t> file = HeaderBytes({.bitsPerPixel = 1, .xMin = 1, .yMin = 2, .xMax = 16, .yMax = 2,
                                             .planes = 4, .bytesPerLine = 2, .paletteType = 2})
                                    .repeat(0, 8)
                                    .data;
    PrepareFile(file);
    // PrepareFile resets the core, so debug is switched on after it.
    Settings.debugEnabled = 1;
    ASSERT_EQ(ReadPcx(), 0);
    ASSERT_EQ(Recorded.boxes.size(), 1u);
    EXPECT_EQ(Recorded.boxes[0],
              "PCX - ZSoft File Header|Manufacturer: 0AH\nVersion: 05H\nEncoding: ENABLED\nBits per Pixel: 1"
              "\nXmin: 1\nYmin: 2\nXmax: 16\nYmax: 2\nHorizotal Resolution: 72\nVertical Resolution: 75"
              "\nReserved: 0\nPlanes: 4\nBytes per Line: 2\nPalette Type: Gray Scale");

    // Shown before a layout is refused; never during a slide show.
    PrepareFile(HeaderBytes({.planes = 4}).data);
    // PrepareFile's reset turned debug off and emptied the recorded boxes, so no report is shown.
    EXPECT_EQ(ReadPcx(), kNotImplemented);
    EXPECT_EQ(Recorded.boxes.size(), 0u);
    Settings.debugEnabled = 1;
    EXPECT_EQ(ReadPcx(), kNotImplemented);
    ASSERT_EQ(Recorded.boxes.size(), 1u);
    EXPECT_NE(Recorded.boxes[0].find("Palette Type: Color or Black and White"), std::string::npos);
    // A slide show suppresses the report even with debug on: the count stays at 1.
    SlideShow.active = 1;
    EXPECT_EQ(ReadPcx(), kNotImplemented);
    SlideShow.active = 0;
    EXPECT_EQ(Recorded.boxes.size(), 1u);
}

TEST(PcxReader, EveryCutGivesAnErrorAndNoPicture)
{
    // Every strict prefix, from empty to one byte short, must fail with a header, end-of-file or
    // palette error and leave nothing loaded; the longer prefixes of the 8-bit file lose part of
    // its tail palette.
    for (const std::vector<uint8_t>& whole : {SmallEightBit(), SmallFourPlane()}) {
        for (size_t length = 0; length < whole.size(); ++length) {
            SCOPED_TRACE(length);
            ErrorCode code =
                LoadBytesWith(ReadPcx, std::vector<uint8_t>(whole.begin(), whole.begin() + length), "cut.pcx");
            EXPECT_TRUE(code == kBadImageHeader || code == kUnexpectedEof || code == kBadPaletteData) << code;
            ExpectEmptyPicture();
        }
    }
}

} // namespace
