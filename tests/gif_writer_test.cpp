// The GIF writer, byte by byte: the layout of both sub-formats, the code size
// and colour tables, the code stream's clear and sub-block edges, and every
// failure, which must leave the file it would replace untouched.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/display.h"
#include "formats/drivers.h"
#include "formats/gif.h"
#include "platform/base/strings.h"
#include "tests/support/bmp_support.h"
#include "tests/support/gif_stream.h"
#include "tests/support/giflib_oracle.h"
#include "tests/support/test_support.h"

namespace {

const std::vector<Rgb> kBlackWhite = {{0, 0, 0}, {255, 255, 255}};

// Saves the current picture as the Save command would with the GIF type.
ErrorCode SaveGif(const std::string& path, SubFormat subFormat)
{
    CurrentImage.path = path;
    SaveChoice = SaveChoiceRecord{kFormatGif, subFormat, CurrentImage.bitsPerPixel};
    return WriteGif();
}

std::vector<uint8_t> SavedGif(SubFormat subFormat)
{
    std::string path = ScratchPath("out.gif");
    EXPECT_EQ(SaveGif(path, subFormat), 0);
    return ReadFileBytes(path);
}

void AddLocalPalette(const std::vector<Rgb>& colours)
{
    std::vector<uint8_t> rgb;
    for (const Rgb& c : colours) rgb.insert(rgb.end(), {c.red, c.green, c.blue});
    ASSERT_EQ(BuildPalette(kLocalSlot, rgb.data(), colours.size(), kPcNoCollapse), 0);
}

// Pixels whose neighbours never pair the same way twice: each pixel leaves
// the table and goes out as its own code.
std::vector<uint8_t> DistinctPairs(size_t count)
{
    std::vector<uint8_t> pixels;
    for (uint32_t step = 1; pixels.size() < count; step += 2)
        for (uint32_t k = 0; k < 256 && pixels.size() < count; ++k) pixels.push_back(static_cast<uint8_t>(k * step));
    return pixels;
}

// The image data of a file with one image, a global table of the given size
// and no extensions: everything between the image descriptor and the trailer.
std::vector<uint8_t> ImageData(const std::vector<uint8_t>& file, size_t entries = 256)
{
    size_t start = 13 + 3 * entries + 10;
    if (file.size() < start + 1) return {};
    return std::vector<uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(start), file.end() - 1);
}

std::vector<Rgb> Grey256()
{
    std::vector<Rgb> colours;
    for (unsigned i = 0; i < 256; ++i) colours.push_back(Rgb{uint8_t(i), uint8_t(i), uint8_t(i)});
    return colours;
}

TEST(GifWriter, Writes87aAnd89aLayouts)
{
    MakePicture(1, 1, 1, kBlackWhite, {1}, kSubGif87a);
    CurrentImage.backgroundIndex = 1;
    Bytes start = Bytes{}
        .u16le(1).u16le(1).u8(0x80).u8(1).u8(0)                  // screen: 2-entry table, background 1
        .u8(0).u8(0).u8(0).u8(255).u8(255).u8(255);              // black, white
    Bytes image = Bytes{}
        .u8(0x2C).u16le(0).u16le(0).u16le(1).u16le(1).u8(0)      // descriptor: no local table
        .u8(2).u8(2).u8(0x4C).u8(0x01).u8(0)                     // r 2; clear 4, pixel 1, end 5 at 3 bits
        .u8(0x3B);
    EXPECT_EQ(SavedGif(kSubGif87a), Bytes{}.text("GIF87a").add(start.data).add(image.data).data);

    std::string notice1 = "This image was stored using the Morvek Velmorin Viewer.\n\r";
    std::string notice2 = LoadString(kStrGifNotice2), notice3 = LoadString(kStrGifNotice3);
    Bytes extensions = Bytes{}
        .u8(0x21).u8(0xFE)                                       // comment: the three notices
        .u8(static_cast<unsigned>(notice1.size())).text(notice1)
        .u8(static_cast<unsigned>(notice2.size())).text(notice2)
        .u8(static_cast<unsigned>(notice3.size())).text(notice3).u8(0)
        .u8(0x21).u8(0xFF).u8(11).text("VelmorinVLS")            // application block
        .u8(40).text("This block is reserved for future usage.").u8(0);
    EXPECT_EQ(SavedGif(kSubGif89a),
              Bytes{}.text("GIF89a").add(start.data).add(extensions.data).add(image.data).data);
}

TEST(GifWriter, CodeSizeAndTablesFollowTheColoursUsed)
{
    struct Case {
        uint32_t colours;
        uint16_t bitCount;
        uint8_t packed;         // of the screen descriptor
        uint32_t entries;       // in the colour table
        uint8_t root;
    };
    const Case cases[] = {
        {2, 1, 0x80, 2, 2},     {4, 4, 0xB1, 4, 2},     {16, 4, 0xB3, 16, 4},   {256, 8, 0xF7, 256, 8},
        {3, 4, 0xB1, 4, 2},     // not a power of two: rounded up, the rest black
        {100, 8, 0xF6, 128, 7}, {1, 1, 0x80, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colours);
        std::vector<Rgb> colours = TestColours(c.colours);
        std::vector<uint8_t> indices;
        for (uint32_t i = 0; i < 6; ++i) indices.push_back(static_cast<uint8_t>(i % c.colours));
        MakePicture(3, 2, c.bitCount, colours, indices, kSubGif87a);
        std::vector<uint8_t> file = SavedGif(kSubGif87a);
        ASSERT_GT(file.size(), 13 + 3 * c.entries + 11);
        EXPECT_EQ(file[10], c.packed);
        for (uint32_t i = 0; i < c.entries; ++i) {
            Rgb want = i < c.colours ? colours[i] : Rgb{0, 0, 0};
            const uint8_t* got = file.data() + 13 + 3 * i;
            EXPECT_TRUE(got[0] == want.red && got[1] == want.green && got[2] == want.blue) << "entry " << i;
        }
        EXPECT_EQ(file[13 + 3 * c.entries], 0x2C);
        EXPECT_EQ(file[13 + 3 * c.entries + 10], c.root);
    }
}

TEST(GifWriter, LocalPaletteGoesAfterTheDescriptor)
{
    MakePicture(2, 1, 1, kBlackWhite, {0, 1}, kSubGif87a);
    AddLocalPalette({{10, 20, 30}, {40, 50, 60}});
    std::vector<uint8_t> file = SavedGif(kSubGif87a);
    std::vector<uint8_t> descriptor(file.begin() + 19, file.begin() + 35);
    EXPECT_EQ(descriptor, Bytes{}
        .u8(0x2C).u16le(0).u16le(0).u16le(2).u16le(1).u8(0x80)  // local table of 2 entries
        .u8(10).u8(20).u8(30).u8(40).u8(50).u8(60).data);
}

// Until the table fills (where giflib clears one code sooner) any LZW encoder
// writes the same codes: giflib's stream is the reference, at every code size.
TEST(GifWriter, StreamIsGiflibsUntilTheTableFills)
{
    for (uint32_t colours : {2u, 8u, 16u, 64u, 256u}) {
        SCOPED_TRACE(colours);
        std::vector<uint8_t> indices = PatternIndices(50, 40, colours, colours);
        uint16_t bitCount = BitsForColorCount(colours);
        MakePicture(50, 40, bitCount, TestColours(colours), indices, kSubGif87a);
        GiflibImage image{50, 40, indices, {}, false, {}};
        std::vector<uint8_t> theirs = EncodeWithGiflib(GiflibFile{50, 40, 0, TestColours(colours), {image}});
        ASSERT_FALSE(theirs.empty());
        EXPECT_EQ(ImageData(SavedGif(kSubGif87a), colours), ImageData(theirs, colours));
    }
}

TEST(GifWriter, ClearsAFullTableWithA12BitClearCode)
{
    // 5120 pixels, each its own code: the table fills after 3839 codes.
    std::vector<uint8_t> pixels = DistinctPairs(5120);
    MakePicture(64, 80, 8, Grey256(), pixels, kSubGif87a);
    std::vector<uint8_t> want = LzwStream(8).clear().literals(pixels).end().blocks();
    EXPECT_EQ(ImageData(SavedGif(kSubGif87a)), want);
}

TEST(GifWriter, DataFillingWholeSubBlocksEndsWithOneTerminator)
{
    size_t count = 1;
    while ((LzwStream(8).clear().literals(DistinctPairs(count)).end().blocks().size() - 2) % 256 != 0) ++count;
    std::vector<uint8_t> pixels = DistinctPairs(count);
    MakePicture(static_cast<int32_t>(count), 1, 8, Grey256(), pixels, kSubGif87a);
    std::vector<uint8_t> data = ImageData(SavedGif(kSubGif87a));
    EXPECT_EQ(data, LzwStream(8).clear().literals(pixels).end().blocks());
    ASSERT_GE(data.size(), 258u);
    EXPECT_EQ(data[data.size() - 257], 255);    // the last sub-block is full...
    EXPECT_EQ(data.back(), 0);                  // ...and the terminator follows at once
}

TEST(GifWriter, PixelsPastTheColourTableStayInsideIt)
{
    // A damaged picture: 32 colours, one pixel of 200. Written as is, it
    // would be a code of its own (the clear code or a string) and not a pixel.
    MakePicture(4, 1, 8, TestColours(32), {1, 200, 31, 0}, kSubGif87a);
    std::string path = ScratchPath("out.gif");
    ASSERT_EQ(SaveGif(path, kSubGif87a), 0);
    ASSERT_EQ(LoadWith(ReadGif, path), 0);
    EXPECT_EQ(PictureIndices(), (std::vector<uint8_t>{1, 200 & 31, 31, 0}));
}

// The decoder defines a code for the last string before the end code and
// widens when that fills the width: the end code must come at that width.
// A 17 x 1 one-bit picture is the smallest that shows it.
TEST(GifWriter, EndCodeComesAtTheWidthTheReaderExpects)
{
    for (int32_t width = 1; width <= 80; ++width) {
        for (unsigned pattern = 0; pattern < 4; ++pattern) {
            SCOPED_TRACE(std::to_string(width) + " pixels of pattern " + std::to_string(pattern));
            std::vector<uint8_t> pixels;
            for (int32_t x = 0; x < width; ++x)
                pixels.push_back(static_cast<uint8_t>(pattern < 2 ? pattern : pattern == 2 ? x % 2 : x % 3 == 0));
            MakePicture(width, 1, 1, kBlackWhite, pixels, kSubGif87a);
            std::string path = ScratchPath("end.gif");
            ASSERT_EQ(SaveGif(path, kSubGif87a), 0);
            ASSERT_EQ(LoadWith(ReadGif, path), 0);
            EXPECT_EQ(PictureIndices(), pixels);
            EXPECT_EQ(DecodeWithGiflib(path).error, "");
        }
    }
}

TEST(GifWriter, RecordsTheSizeWritten)
{
    MakePicture(5, 3, 4, TestColours(16), PatternIndices(5, 3, 16, 1), kSubGif89a);
    std::string path = ScratchPath("out.gif");
    ASSERT_EQ(SaveGif(path, kSubGif89a), 0);
    EXPECT_EQ(CurrentImage.fileSize, std::filesystem::file_size(path));
    EXPECT_EQ(CurrentImage.progressPercent, 100);
    EXPECT_EQ(CurrentCursor(), kCursorArrow);
}

TEST(GifWriter, RefusesWithoutAFinishedPicture)
{
    ResetCore();
    EXPECT_EQ(SaveGif(ScratchPath("none.gif"), kSubGif89a), kNothingToSave);
    MakePicture(2, 2, 1, kBlackWhite, {0, 1, 1, 0}, kSubGif89a);
    CurrentImage.complete = 0;
    EXPECT_EQ(SaveGif(ScratchPath("half.gif"), kSubGif89a), kNothingToSave);
    MakePicture(0, 3, 8, TestColours(4), {}, kSubGif89a);
    EXPECT_EQ(SaveGif(ScratchPath("empty.gif"), kSubGif89a), kNothingToSave);
    EXPECT_FALSE(std::filesystem::exists(ScratchPath("none.gif")));

    MakePicture(2, 2, 1, kBlackWhite, {0, 1, 1, 0}, kSubGif89a);
    EXPECT_EQ(SaveGif(ScratchPath("no/such/folder.gif"), kSubGif89a), kOpenFailed);
}

// Every block that meets a full disk gives its own code, and the file that
// was there before stays as it was, with nothing left beside it.
TEST(GifWriter, AFailedWriteKeepsTheOldFile)
{
    MakePicture(40, 30, 1, kBlackWhite, PatternIndices(40, 30, 2, 7), kSubGif89a);
    AddLocalPalette({{10, 20, 30}, {40, 50, 60}});
    size_t whole = SavedGif(kSubGif89a).size();
    size_t comment = 13 + 6;
    size_t application = comment + 2 + 3 + (LoadString(kStrGifNotice1) + std::string(LoadString(kStrGifNotice2))
                                             + LoadString(kStrGifNotice3)).size() + 1;
    size_t descriptor = application + 56;
    struct Case {
        size_t budget;          // bytes the disk takes
        ErrorCode code;
    };
    const Case cases[] = {
        {0, kWriteFileHeader},             {6, kGifSaveScreenDescriptor},
        {13, kGifSaveGlobalTable},         {18, kGifSaveGlobalTable},
        {comment, kGifSaveComment},        {application, kGifSaveApplication},
        {application + 14, kGifSaveComment}, {descriptor, kGifSaveImageDescriptor},
        {descriptor + 10, kGifSaveLocalTable}, {descriptor + 16, kWriteBitmapData},
        {whole - 2, kWriteBitmapData},     {whole - 1, kGifSaveTerminator},
    };
    std::string path = ScratchPath("old.gif");
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.budget);
        WriteFileBytes(path, old);
        FileFailWritesAfter(static_cast<int64_t>(c.budget));
        ErrorCode code = SaveGif(path, kSubGif89a);
        FileFailWritesAfter(-1);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(ReadFileBytes(path), old);
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
            std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "old.gif" || name == "out.gif") << name << " was left behind";
        }
    }

    // A file that cannot be put in place at the end shows no size of its own.
    std::filesystem::path folder = ScratchPath("gone");
    std::filesystem::create_directories(folder);
    File output;
    ASSERT_TRUE(FileCreate(output, (folder / "late.gif").string()));
    ASSERT_TRUE(FileWrite(output, "GIF87a", 6));
    std::filesystem::remove_all(folder);
    CurrentImage.fileSize = 1234;
    EXPECT_FALSE(FinishSave(output));
    EXPECT_EQ(CurrentImage.fileSize, 1234u);

    // A picture too wide for the 16-bit sizes is not written cut down.
    MakePicture(70000, 1, 8, TestColours(4), std::vector<uint8_t>(70000, 1), kSubGif89a);
    WriteFileBytes(path, old);
    EXPECT_EQ(SaveGif(path, kSubGif89a), kGifSaveScreenDescriptor);
    EXPECT_EQ(ReadFileBytes(path), old);
}

} // namespace
