// The JPEG writer against libjpeg-turbo's own cjpeg: the same pixels at the
// same quality give the same file, byte for byte, for true-colour and palette
// pictures alike; a failed save leaves the old file alone.
#include <gtest/gtest.h>

#include "core/state.h"
#include "formats/drivers.h"
#include "formats/jpeg.h"
#include "tests/support/test_support.h"

namespace {

std::vector<uint8_t> Ppm(const std::vector<Rgb>& pixels, int32_t width, int32_t height)
{
    std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<uint8_t> file(header.begin(), header.end());
    for (const Rgb& c : pixels) file.insert(file.end(), {c.red, c.green, c.blue});
    return file;
}

ErrorCode SaveJpeg(const std::string& path)
{
    EXPECT_EQ(SetCurrentPath(path), 0);
    SaveChoice = SaveChoiceRecord{kFormatJpeg, kSubJpeg, CurrentImage.bitsPerPixel};
    return SaveByType(kFormatJpeg);
}

// cjpeg's file of the picture now held, from a PPM of its colours.
std::vector<uint8_t> CjpegOfPicture(const std::string& options)
{
    std::string ppm = ScratchPath("cjpeg-in.ppm"), jpeg = ScratchPath("cjpeg-out.jpg");
    WriteFileBytes(ppm, Ppm(PictureColours(), CurrentImage.infoHeader.width, CurrentImage.infoHeader.height));
    std::string output;
    EXPECT_EQ(RunCommand("cjpeg " + options + " -outfile '" + jpeg + "' '" + ppm + "'", &output), 0) << output;
    return ReadFileBytes(jpeg);
}

// The quality from the setting; below 25 the tables hold values over 255,
// which we keep to baseline's 8 bits as cjpeg's -baseline does.
TEST(JpegWriter, TrueColourIsCjpegsFileByteForByte)
{
    if (!HaveTool("cjpeg")) GTEST_SKIP() << "needs cjpeg";
    const std::pair<uint16_t, const char*> qualities[] = {
        {90, "-quality 90"}, {100, "-quality 100"}, {50, "-quality 50"}, {10, "-quality 10 -baseline"}};
    for (auto [quality, options] : qualities) {
        SCOPED_TRACE(options);
        MakeTrueColourPicture(53, 19, TrueColourPattern(53, 19), kSubBitmap);
        Settings.jpegQuality = quality;
        std::string path = ScratchPath("true.jpg");
        ASSERT_EQ(SaveJpeg(path), 0);
        EXPECT_EQ(ReadFileBytes(path), CjpegOfPicture(options));
        EXPECT_EQ(CurrentImage.progressPercent, 100);
        EXPECT_EQ(CurrentCursor(), kCursorArrow);
    }
}

TEST(JpegWriter, TheFileBeginsWithJfif101)
{
    MakeTrueColourPicture(8, 8, TrueColourPattern(8, 8), kSubBitmap);
    std::string path = ScratchPath("jfif.jpg");
    ASSERT_EQ(SaveJpeg(path), 0);
    std::vector<uint8_t> file = ReadFileBytes(path);
    const std::vector<uint8_t> start = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1};
    ASSERT_GE(file.size(), start.size());
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 13), start);
}

// Palette pictures of every depth go out in the colours they show.
TEST(JpegWriter, PalettePicturesAreExpandedThroughTheirPalette)
{
    if (!HaveTool("cjpeg")) GTEST_SKIP() << "needs cjpeg";
    const int32_t width = 29, height = 11;
    for (uint16_t bitCount : {uint16_t{1}, uint16_t{4}, uint16_t{8}}) {
        SCOPED_TRACE(bitCount);
        uint32_t colours = 1u << bitCount;
        std::vector<Rgb> palette;
        for (uint32_t i = 0; i < colours; ++i)
            palette.push_back(Rgb{static_cast<uint8_t>(i * 37), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * i)});
        std::vector<uint8_t> indices;
        for (int32_t i = 0; i < width * height; ++i) indices.push_back(static_cast<uint8_t>((i * 7 + i / width) % colours));
        MakePicture(width, height, bitCount, palette, indices, kSubGif89a);
        std::string path = ScratchPath("palette.jpg");
        ASSERT_EQ(SaveJpeg(path), 0);
        EXPECT_EQ(ReadFileBytes(path), CjpegOfPicture("-quality 90"));
    }
}

// A palette picture whose every entry is a grey goes out as a one-component
// JPEG, byte for byte cjpeg's of the same greys, which Pillow opens as mode
// "L"; one colour in the palette keeps all three components. The pictures
// are ImageMagick's, and a grey JPEG is read back first.
TEST(JpegWriter, GreyPalettesGoOutAsGreyscale)
{
    if (!HaveTool("cjpeg") || !HaveTool("convert") || RunCommand("/usr/bin/python3 -c 'import PIL'") != 0)
        GTEST_SKIP() << "needs cjpeg, ImageMagick and Pillow";
    struct Case {
        const char* file;
        const char* maker;   // ImageMagick's options, before the file
        const char* mode;
        const char* type = "";   // before the file: "bmp3:" for a bitmap with a palette
    };
    const Case cases[] = {
        {"grey.gif", "-size 37x23 gradient:black-white -colors 200", "L"},
        {"grey.bmp", "-seed 4 -size 37x23 plasma:fractal -colorspace gray -type palette", "L", "bmp3:"},
        {"bilevel.bmp", "-size 37x23 pattern:checkerboard -type bilevel", "L", "bmp3:"},
        {"grey.jpg", "-seed 4 -size 37x23 plasma:fractal -colorspace Gray -quality 70", "L"},
        {"one-colour.gif", "-size 37x23 gradient:black-white -colors 16 -fill red -draw 'point 3,3'", "RGB"},
    };
    std::string out = ScratchPath("out.jpg"), pnm = ScratchPath("theirs.pnm"), theirs = ScratchPath("theirs.jpg");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string in = ScratchPath(c.file);
        ASSERT_EQ(RunCommand(std::string("convert ") + c.maker + " " + c.type + "'" + in + "'"), 0);
        std::string output;
        ASSERT_EQ(RunCommand(ConverterPath() + " '" + in + "' '" + out + "'", &output), 0) << output;
        ASSERT_EQ(RunCommand("/usr/bin/python3 -c \"from PIL import Image; print(Image.open('" + out + "').mode)\"",
                             &output),
                  0);
        EXPECT_EQ(output, std::string(c.mode) + "\n");
        // The same pixels through cjpeg: a PGM of the greys, or a PPM.
        std::string type = std::string(c.mode) == "L" ? "pgm:" : "ppm:";
        ASSERT_EQ(RunCommand("convert '" + in + "' -depth 8 " + type + "'" + pnm + "' && cjpeg -quality 90 -outfile '" +
                             theirs + "' '" + pnm + "'"),
                  0);
        EXPECT_TRUE(ReadFileBytes(out) == ReadFileBytes(theirs));
    }
}

TEST(JpegWriter, AFailedSaveLeavesTheOldFile)
{
    std::string path = ScratchPath("old.jpg");
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    for (int64_t budget : {0, 100, 2000}) {
        SCOPED_TRACE(budget);
        MakeTrueColourPicture(200, 150, TrueColourPattern(200, 150), kSubBitmap);
        WriteFileBytes(path, old);
        FileFailWritesAfter(budget);
        EXPECT_EQ(SaveJpeg(path), kWriteBitmapData);
        FileFailWritesAfter(-1);
        EXPECT_EQ(ReadFileBytes(path), old);
        EXPECT_EQ(CurrentCursor(), kCursorArrow);
    }
    ResetCore();
    EXPECT_EQ(SaveJpeg(path), kNothingToSave);
    EXPECT_EQ(ReadFileBytes(path), old);
}

// The converter's --quality reaches the writer.
TEST(JpegWriter, TheConverterSavesAtTheQualityAsked)
{
    if (!HaveTool("cjpeg")) GTEST_SKIP() << "needs cjpeg";
    MakeTrueColourPicture(40, 30, TrueColourPattern(40, 30), kSubBitmap);
    std::string bitmap = ScratchPath("q.bmp"), jpeg = ScratchPath("q.jpg");
    ASSERT_EQ(SetCurrentPath(bitmap), 0);
    SaveChoice = SaveChoiceRecord{kFormatBmp, kSubBitmap, 24};
    ASSERT_EQ(SaveByType(kFormatBmp), 0);
    for (const char* quality : {"35", "90"}) {
        SCOPED_TRACE(quality);
        std::string output;
        std::string option = std::string(quality) == "90" ? "" : std::string(" --quality ") + quality;
        ASSERT_EQ(RunCommand(ConverterPath() + " '" + bitmap + "' '" + jpeg + "'" + option, &output), 0) << output;
        EXPECT_EQ(ReadFileBytes(jpeg), CjpegOfPicture(std::string("-quality ") + quality));
    }
}

} // namespace
