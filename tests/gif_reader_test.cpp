// The GIF reader: a code for every failure, and the edge cases of its blocks
// and of its LZW data.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <sstream>

#include "core/display.h"
#include "core/state.h"
#include "formats/drivers.h"
#include "formats/gif.h"
#include "platform/base/strings.h"
#include "tests/support/gif_stream.h"
#include "tests/support/test_support.h"

namespace {

// A 2 x 2 picture with a 2-colour table: clear, 0, 1, 1 in 3 bits, then 0, end in 4.
std::vector<uint8_t> TinyGif()
{
    return Bytes{}
        .text("GIF89a").u16le(2).u16le(2).u8(0x80).u8(0).u8(0)   // screen, 2-entry table
        .u8(0).u8(0).u8(0).u8(255).u8(255).u8(255)               // black, white
        .u8(0x2C).u16le(0).u16le(0).u16le(2).u16le(2).u8(0)      // image descriptor
        .u8(2).u8(3).u8(0x44).u8(0x02).u8(0x05).u8(0)            // root 2; codes 4 0 1 1, then 4 bits: 0 5
        .u8(0x3B)
        .data;
}

TEST(GifReader, ReadsATinyPicture)
{
    ASSERT_EQ(LoadBytesWith(ReadGif, TinyGif(), "tiny.gif"), 0);
    EXPECT_EQ(CurrentImage.infoHeader.width, 2);
    EXPECT_EQ(CurrentImage.infoHeader.bitCount, 1);
    EXPECT_EQ(PictureIndices(), (std::vector<uint8_t>{0, 1, 1, 0}));
    EXPECT_EQ(CurrentImage.subFormat, kSubGif89a);
    EXPECT_EQ(CurrentImage.complete, 1);
    EXPECT_EQ(CurrentImage.formatId, kFormatGif);
    EXPECT_EQ(CurrentImage.bitsPerPixel, 1);
    EXPECT_EQ(CurrentImage.progressPercent, 100);
    EXPECT_EQ(CurrentImage.fileSize, TinyGif().size());
    EXPECT_FALSE(FileIsOpen(InputFile));
}

// Header, a 2 x 2 screen and its 2-colour table: what most fixtures start with.
Bytes Start()
{
    return Bytes{}
        .text("GIF89a")
        .u16le(2).u16le(2).u8(0x80).u8(0).u8(0)     // screen: 2 x 2, global table of 2, background 0, aspect 0
        .u8(0).u8(0).u8(0).u8(255).u8(255).u8(255);  // black, white
}

// An image descriptor at 0, 0 of width x height.
std::vector<uint8_t> Descriptor(uint16_t width = 2, uint16_t height = 2, uint8_t packed = 0)
{
    return Bytes{}.u8(0x2C).u16le(0).u16le(0).u16le(width).u16le(height).u8(packed).data;
}

// A 2 x 2 image and its data.
std::vector<uint8_t> ImageData(const LzwStream& stream)
{
    return Bytes{}.add(Descriptor()).add(stream.blocks()).data;
}

// At root size 8 the first literal defines nothing and each further one an
// entry, from 258 up: 3839 literals fill the table to its last entry, 4095.
std::vector<uint8_t> FullTablePixels()
{
    std::vector<uint8_t> pixels(3839);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
    return pixels;
}

LzwStream FullTable()
{
    LzwStream stream(8);
    stream.clear().literals(FullTablePixels());
    return stream;
}

TEST(GifReader, EveryFailureHasItsCode)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        ErrorCode code;
    };
    const Case cases[] = {
        {"fewer than 6 bytes", Bytes{}.text("GIF8").data, kBadImageHeader},
        {"lower-case signature", Bytes{}.text("gif89a").u16le(1).u16le(1).u8(0).u8(0).u8(0).u8(0x3B).data,
         kBadImageHeader},
        {"a bitmap", Bytes{}.text("BM").repeat(0, 60).data, kBadImageHeader},
        {"screen of 6 bytes", Bytes{}.text("GIF89a").u16le(2).u16le(2).u8(0).u8(0).data, kGifBadScreenDescriptor},
        {"global table short",
         Bytes{}.text("GIF89a").u16le(2).u16le(2).u8(0x81).u8(0).u8(0)   // a table of 4: 12 bytes
             .repeat(9, 11).data,
         kGifBadGlobalTable},
        {"no block after the screen", Start().data, kUnexpectedEof},
        {"no extension label", Start().u8(0x21).data, kUnexpectedEof},
        {"no root size", Start().add(Descriptor()).data, kUnexpectedEof},
        {"no data sub-block", Start().add(Descriptor()).u8(2).data, kUnexpectedEof},
        {"image descriptor of 8 bytes", Start().u8(0x2C).repeat(0, 8).data, kGifBadImageDescriptor},
        {"local table short", Start().add(Descriptor(2, 2, 0x80)).repeat(7, 5).data, kGifBadLocalTable},
        {"graphic control of 5 bytes",
         Start().u8(0x21).u8(0xF9)
             .u8(4).u8(0).u16le(10).data,      // size, packed, delay; no index, no terminator
         kGifBadGraphicControl},
        {"plain text header of 12 bytes", Start().u8(0x21).u8(0x01).repeat(0, 12).data, kGifBadPlainText},
        {"plain text sub-block short",
         Start().u8(0x21).u8(0x01).u8(12).repeat(0, 12)   // a whole header
             .u8(5).text("ab").data,                      // 2 of 5 bytes
         kGifBadPlainText},
        {"comment sub-block short", Start().u8(0x21).u8(0xFE).u8(5).text("abc").data, kGifBadComment},
        {"application header of 11 bytes", Start().u8(0x21).u8(0xFF).u8(11).text("NETSCAPE2.").data,
         kGifBadApplication},
        {"application sub-block short",
         Start().u8(0x21).u8(0xFF).u8(11).text("NETSCAPE2.0")
             .u8(3).u8(1).data,                 // 1 of 3 bytes
         kGifBadApplication},
        {"unknown extension label", Start().u8(0x21).u8(0x77).u8(0).u8(0x3B).data, kGifBadExtensionLabel},
        {"unknown block", Start().u8(0x55).u8(0x3B).data, kGifBadBlock},
        {"root size 1", Start().add(Descriptor()).u8(1).u8(1).u8(0x02).u8(0).u8(0x3B).data, kGifBadCodeWidth},
        {"root size 9", Start().add(Descriptor()).u8(9).u8(2).u16le(0x0200).u8(0).u8(0x3B).data, kGifBadCodeWidth},
        {"empty sub-block before the end code",
         Start().add(Descriptor()).u8(2)
             .u8(1).u8(0x04)                    // clear (3 bits), 0 (3 bits), 2 bits of nothing
             .u8(0).u8(0x3B).data,
         kGifBadDataBlockSize},
        {"data sub-block short", Start().add(Descriptor()).u8(2).u8(5).u8(0x04).u8(0).data, kGifShortDataBlock},
        {"end code first", Start().add(ImageData(LzwStream(2).end())).u8(0x3B).data, kGifPrematureEndCode},
        {"end code after a clear code", Start().add(ImageData(LzwStream(2).clear().end())).u8(0x3B).data,
         kGifPrematureEndCode},
        {"clear and end after the pixels",
         Start().add(ImageData(LzwStream(2).clear().literals({0, 1, 1, 0}).clear().end())).u8(0x3B).data,
         kGifPrematureEndCode},
        // 6 is undefined when it comes first; as the code being defined it
        // then becomes its own prefix, a string without end.
        {"string without end", Start().add(ImageData(LzwStream(2).clear().code(6).code(6).code(6))).u8(0x3B).data,
         kGifStringTableOverflow},
        {"literal after a full table", Start().add(ImageData(FullTable().code(0).end())).u8(0x3B).data,
         kGifMissingClearCode},
        // Refused before the picture is allocated: 30 bytes claiming 1 GiB, beyond the limit...
        {"30 bytes, 32768 x 32768",
         Bytes{}.text("GIF89a").u16le(1).u16le(1).u8(0).u8(0).u8(0).add(Descriptor(32768, 32768))
             .u8(8).u8(3).u8(0).u8(1).u8(0).u8(0).u8(0x3B).data,
         kBitmapMemory},
        // ...and within it, but with far too few bytes for the codes of its pixels.
        {"30 bytes, 16384 x 16384",
         Bytes{}.text("GIF89a").u16le(1).u16le(1).u8(0).u8(0).u8(0).add(Descriptor(16384, 16384))
             .u8(8).u8(3).u8(0).u8(1).u8(0).u8(0).u8(0x3B).data,
         kUnexpectedEof},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadBytesWith(ReadGif, c.bytes, "bad.gif"), c.code) << c.what;
        EXPECT_FALSE(CurrentImage.deviceBitmap) << c.what;
        EXPECT_EQ(CurrentImage.formatId, 0) << c.what;
        EXPECT_FALSE(FileIsOpen(InputFile)) << c.what;
    }
    EXPECT_EQ(LoadWith(ReadGif, ScratchPath("missing.gif")), kOpenFailed);
}

TEST(GifReader, FileWithoutPictureLoadsAndVersionGivesSubFormat)
{
    const std::pair<const char*, uint16_t> versions[] = {
        {"87a", kSubGif87a}, {"89a", kSubGif89a}, {"89b", kSubGif89a}, {"90a", kSubGif87a},
    };
    for (const auto& [version, subFormat] : versions) {
        std::vector<uint8_t> bytes = Bytes{}
            .text("GIF").text(version)
            .u16le(10).u16le(10).u8(0).u8(0).u8(0)     // screen, no table
            .u8(0x3B).data;
        EXPECT_EQ(LoadBytesWith(ReadGif, bytes, "empty.gif"), kOk) << version;
        EXPECT_EQ(CurrentImage.formatId, kFormatGif) << version;
        EXPECT_EQ(CurrentImage.subFormat, subFormat) << version;
        EXPECT_FALSE(CurrentImage.deviceBitmap) << version;
        EXPECT_EQ(CurrentImage.complete, 0) << version;
        EXPECT_EQ(CurrentImage.fileSize, bytes.size()) << version;
    }
}

TEST(GifReader, ColourCountGivesBitCount)
{
    struct Case {
        uint8_t packed;         // of the screen: table present and its size
        uint32_t colours;
        uint16_t bitCount;
    };
    const Case cases[] = {
        {0x00, 256, 8}, {0x80, 2, 1}, {0x81, 4, 4}, {0x82, 8, 4}, {0x83, 16, 4}, {0x84, 32, 8}, {0x85, 64, 8},
    };
    const std::vector<uint8_t> pixels{1, 0, 1, 0, 0, 1};
    for (const Case& c : cases) {
        Bytes bytes;
        bytes.text("GIF87a").u16le(3).u16le(2).u8(c.packed).u8(0).u8(0);
        if (c.packed & 0x80) bytes.repeat(0x40, 3 * c.colours);
        bytes.add(Descriptor(3, 2)).add(LzwStream(2).clear().literals(pixels).end().blocks()).u8(0x3B);
        ASSERT_EQ(LoadBytesWith(ReadGif, bytes.data, "depth.gif"), kOk) << c.colours;
        const ImageRecord& image = CurrentImage;
        EXPECT_EQ(image.infoHeader.bitCount, c.bitCount) << c.colours;
        EXPECT_EQ(image.bitsPerPixel, c.bitCount) << c.colours;
        EXPECT_EQ(image.infoHeader.clrUsed, c.colours);
        EXPECT_EQ(image.bitmapInfo.colorTable.size(), c.colours);
        EXPECT_EQ(image.bitmapInfo.colorTable.back(), c.colours - 1);
        EXPECT_EQ(image.colorUsage, c.packed & 0x80 ? 1 : 0) << c.colours;
        EXPECT_EQ(PictureIndices(), pixels) << c.colours;
    }
}

TEST(GifReader, LocalTableDecidesDepthAndColours)
{
    Bytes bytes = Bytes{}.text("GIF89a").u16le(3).u16le(1).u8(0x83).u8(5).u8(0);   // 16 colours, background 5
    bytes.repeat(0x11, 48);
    bytes.add(Descriptor(3, 1, 0x80))                  // a local table of 2
        .u8(200).u8(0).u8(0).u8(0).u8(0).u8(200)       // red, blue
        .add(LzwStream(2).clear().literals({1, 0, 1}).end().blocks())
        .u8(0x3B);
    ASSERT_EQ(LoadBytesWith(ReadGif, bytes.data, "local.gif"), kOk);
    EXPECT_EQ(CurrentImage.infoHeader.bitCount, 1);
    EXPECT_EQ(CurrentImage.backgroundIndex, 5);
    EXPECT_EQ(PaletteSet.display, kLocalSlot);
    std::vector<Rgb> colours = PictureColours();
    ASSERT_EQ(colours.size(), 3u);
    EXPECT_EQ(colours[0].blue, 200);
    EXPECT_EQ(colours[1].red, 200);
    EXPECT_EQ(colours[2].blue, 200);
}

TEST(GifReader, TableFilledTo4096ThenClearedDecodes)
{
    LzwStream stream = FullTable();
    ASSERT_EQ(stream.next, 4096);
    ASSERT_EQ(stream.width, 12);
    std::vector<uint8_t> rest(65);
    std::iota(rest.begin(), rest.end(), uint8_t{100});
    stream.clear().literals(rest).end();

    Bytes bytes = Bytes{}.text("GIF89a").u16le(64).u16le(61).u8(0).u8(0).u8(0);   // 3839 + 65 pixels
    bytes.add(Descriptor(64, 61)).add(stream.blocks()).u8(0x3B);
    ASSERT_EQ(LoadBytesWith(ReadGif, bytes.data, "full.gif"), kOk);
    EXPECT_EQ(PictureIndices(), Bytes{}.add(FullTablePixels()).add(rest).data);
}

// After a literal, every code is the one being defined: strings of 2, 3, 4, ...
// copies of the literal, the last of them as long as a table of root size 2 allows.
TEST(GifReader, StringsUpToTheLongestDecode)
{
    // Strings of 1 + 2 + 3 + 4 pixels end exactly where the first line does.
    const std::vector<uint8_t> rows2and3{1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1};
    Bytes bytes = Bytes{}.text("GIF89a").u16le(10).u16le(3).u8(0).u8(0).u8(0);   // no table: 8 bits
    bytes.add(Descriptor(10, 3))
        .add(LzwStream(2).clear().code(3).code(6).code(7).code(8).literals(rows2and3).end().blocks())
        .u8(0x3B);
    ASSERT_EQ(LoadBytesWith(ReadGif, bytes.data, "strings.gif"), kOk);
    EXPECT_EQ(PictureIndices(), Bytes{}.repeat(3, 10).add(rows2and3).data);

    // Codes 6 to 4095: the last string is 4091 pixels long. One row keeps the
    // first of them; the rest only has to decode.
    LzwStream chain(2);
    chain.clear().code(3);
    for (uint16_t code = 6; code < 4096; ++code) chain.code(code);
    ASSERT_EQ(chain.next, 4096);
    bytes = Bytes{}.text("GIF89a").u16le(4091).u16le(1).u8(0).u8(0).u8(0);
    bytes.add(Descriptor(4091, 1)).add(chain.end().blocks()).u8(0x3B);
    ASSERT_EQ(LoadBytesWith(ReadGif, bytes.data, "chain.gif"), kOk);
    EXPECT_EQ(PictureIndices(), std::vector<uint8_t>(4091, 3));
}

// Rows whose first invalidation comes in this order.
std::vector<int> RepaintOrder()
{
    std::vector<int> rows;
    for (const std::string& call : Recorded.calls) {
        std::istringstream words(call);
        std::string name;
        int left, top;
        if (!(words >> name >> left >> top) || name != "invalidateRect") continue;
        if (std::find(rows.begin(), rows.end(), top) == rows.end()) rows.push_back(top);
    }
    return rows;
}

TEST(GifReader, InterlacedRowsArriveInPassOrder)
{
    const std::vector<std::vector<int>> orders = {
        {0, 2, 1},
        {0, 8, 4, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11, 13, 15},
    };
    for (const std::vector<int>& order : orders) {
        uint16_t height = static_cast<uint16_t>(order.size());
        // Each line holds its own arrival number; two lines too many come last.
        std::vector<uint8_t> lines(height + 2u);
        std::iota(lines.begin(), lines.end(), uint8_t{0});
        ASSERT_EQ(LoadBytesWith(ReadGif, OneImageGif(1, height, lines, 0x40), "interlaced.gif"), kOk);
        std::vector<uint8_t> wanted(height);
        for (size_t arrival = 0; arrival < order.size(); ++arrival) wanted[order[arrival]] = uint8_t(arrival);
        EXPECT_EQ(PictureIndices(), wanted) << "height " << height;
        EXPECT_EQ(RepaintOrder(), order) << "height " << height;
    }
}

TEST(GifReader, WhatFollowsTheEndCode)
{
    // A stray byte after the image data starts a block of its own.
    std::vector<uint8_t> bytes = Start().add(ImageData(LzwStream(2).clear().literals({0, 1, 1, 0}).end())).u8(0x55).data;
    ResetCore();
    Settings.debugEnabled = 1;
    std::string path = ScratchPath("stray.gif");
    WriteFileBytes(path, bytes);
    CurrentImage.path = path;
    EXPECT_EQ(ReadGif(), kGifBadBlock);
    ASSERT_FALSE(Recorded.boxes.empty());
    EXPECT_EQ(Recorded.boxes.back(), "GIF - Unknown Control Byte|Unknown Control: 55H");
    Settings.debugEnabled = 0;

    // A byte left in the last sub-block goes with it: sub-blocks are read whole.
    std::vector<uint8_t> data = LzwStream(2).clear().literals({0, 1, 1, 0}).end().blocks();
    ASSERT_EQ(data[1], data.size() - 3);   // root, size, codes, terminator
    ++data[1];
    data.insert(data.end() - 1, 0x55);
    bytes = Start().add(Descriptor()).add(data).u8(0x3B).data;
    EXPECT_EQ(LoadBytesWith(ReadGif, bytes, "padded.gif"), kOk);
    EXPECT_EQ(PictureIndices(), (std::vector<uint8_t>{0, 1, 1, 0}));
}

TEST(GifReader, LastImageStaysAtItsOwnSize)
{
    Bytes bytes = Bytes{}.text("GIF89a").u16le(4).u16le(4).u8(0).u8(0).u8(0);   // no table: 8 bits
    bytes.add(Descriptor(2, 2)).add(LzwStream(8).clear().literals({1, 2, 3, 4}).end().blocks());
    bytes.add(Descriptor(3, 1)).add(LzwStream(8).clear().literals({7, 8, 9}).end().blocks()).u8(0x3B);
    ASSERT_EQ(LoadBytesWith(ReadGif, bytes.data, "two.gif"), kOk);
    EXPECT_EQ(CurrentImage.infoHeader.width, 3);
    EXPECT_EQ(CurrentImage.infoHeader.height, 1);
    EXPECT_EQ(CurrentImage.bits.size(), 4u);
    EXPECT_EQ(PictureIndices(), (std::vector<uint8_t>{7, 8, 9}));
}

TEST(GifReader, OddSizesAndOversizedIndicesStayInside)
{
    // An image without pixels is refused before anything is allocated, however much data comes.
    for (auto [width, height] : {std::pair<uint16_t, uint16_t>{0, 5}, {5, 0}, {0, 0}}) {
        EXPECT_EQ(LoadBytesWith(ReadGif, OneImageGif(width, height, std::vector<uint8_t>(40, 3)), "odd.gif"),
                  kGifBadImageDescriptor)
            << width << " x " << height;
        EXPECT_TRUE(CurrentImage.bits.empty());
    }

    // Indices of 8 bits in a 1-bit picture touch only their own byte.
    Bytes bytes = Start();
    bytes.data[6] = 9;   // screen width 9
    std::vector<uint8_t> pixels(9, 0xFF);
    pixels.resize(18, 0);
    bytes.add(Descriptor(9, 2)).add(LzwStream(8).clear().literals(pixels).end().blocks()).u8(0x3B);
    ASSERT_EQ(LoadBytesWith(ReadGif, bytes.data, "wide.gif"), kOk);
    // Bottom row first; 2 bytes of pixels and 2 of padding each.
    EXPECT_EQ(CurrentImage.bits, (std::vector<uint8_t>{0, 0, 0, 0, 0xFF, 0x80, 0, 0}));

    // The same after eight indices that fit, in 1- and 4-bit pictures.
    const std::vector<uint8_t> row{1, 0, 1, 1, 0, 0, 1, 0, 0, 1, 0xFF, 0, 1, 1, 0, 1, 1, 0x13, 0, 1};
    const std::pair<uint8_t, std::vector<uint8_t>> depths[] = {
        {0x80, {0xB2, 0xED, 0xD0, 0}},
        {0x83, {0x10, 0x11, 0x00, 0x10, 0x01, 0xF0, 0x11, 0x01, 0x13, 0x01, 0, 0}},
    };
    for (const auto& [packed, packedRow] : depths) {
        Bytes one;
        one.text("GIF89a").u16le(20).u16le(1).u8(packed).u8(0).u8(0).repeat(0x40, 6u << (packed & 7));
        one.add(Descriptor(20, 1)).add(LzwStream(8).clear().literals(row).end().blocks()).u8(0x3B);
        ASSERT_EQ(LoadBytesWith(ReadGif, one.data, "wide.gif"), kOk);
        EXPECT_EQ(CurrentImage.bits, packedRow) << int{packed};
    }
}

} // namespace
