// True-colour pictures saved as GIF: a photo, or many colours crowded close
// together, within 1 dB of ImageMagick's dithered 256 colours, read by
// giflib as by us; a picture of 256 colours or fewer saved exactly; the
// picture in memory left in true colour.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "formats/bmp.h"
#include "formats/drivers.h"
#include "formats/gif.h"
#include "tests/support/giflib_oracle.h"
#include "tests/support/test_support.h"

namespace {

// Peak signal-to-noise ratio of a picture against the original, in dB.
double Psnr(const std::vector<Rgb>& original, const std::vector<Rgb>& picture)
{
    // Mismatched sizes are reported here, and the loop stops at the shorter picture, but the mean
    // below still divides by the original's size.
    EXPECT_EQ(original.size(), picture.size());
    double sum = 0;
    for (size_t i = 0; i < std::min(original.size(), picture.size()); ++i) {
        const Rgb& a = original[i];
        const Rgb& b = picture[i];
        for (int d : {a.red - b.red, a.green - b.green, a.blue - b.blue}) sum += double(d) * d;
    }
    // Mean squared error over every channel of every pixel, so each pixel counts three times.
    double mse = sum / (3.0 * double(original.size()));
    // Identical pictures give an error of 0, and 99 dB stands in for the infinite ratio.
    // Otherwise, for example, an error of 65.025 gives 10·log10(65025 / 65.025) = 30 dB.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

ErrorCode SaveGif(const std::string& path)
{
    EXPECT_EQ(SetCurrentPath(path), 0);
    // The choice is filled before SaveByType runs, asking for the GIF89a subtype at the picture's
    // present bit depth.
    SaveChoice = SaveChoiceRecord{kFormatGif, kSubGif89a, CurrentImage.bitsPerPixel};
    return SaveByType(kFormatGif);
}

// Our file read by our reader and by giflib: the same colours; those colours.
std::vector<Rgb> ReadBackBothWays(const std::string& path)
{
    GiflibPicture theirs = DecodeWithGiflib(path);
    EXPECT_EQ(theirs.error, "");
    // After this load, PictureColours describes the file just read by our reader, which is then
    // held against giflib's colours row by row at giflib's width.
    EXPECT_EQ(LoadWith(ReadGif, path), 0);
    std::vector<Rgb> ours = PictureColours();
    EXPECT_EQ(ColourDifferences(ours, theirs.colours, size_t(theirs.width)), "");
    return ours;
}

TEST(GifQuantize, APhotoIsWithinOneDecibelOfImageMagick)
{
    if (!HaveTool("convert")) GTEST_SKIP() << "needs ImageMagick";
    const char* const pictures[] = {
        "convert -seed 7 -size 512x384 plasma:fractal",
        "convert -size 301x203 gradient:navy-orange -seed 3 -attenuate 0.6 +noise Gaussian",
    };
    for (const char* make : pictures) {
        SCOPED_TRACE(make);
        std::string source = ScratchPath("photo.bmp"), theirs = ScratchPath("magick.gif");
        std::string output;
        // The source is written as a 24-bit BMP. ImageMagick then reduces that same BMP to 256
        // colours with Floyd–Steinberg dithering, and its output is the yardstick for our save.
        ASSERT_EQ(RunCommand(std::string(make) + " -depth 8 -type TrueColor bmp3:'" + source + "' && convert '" +
                                 source + "' -dither FloydSteinberg -colors 256 '" + theirs + "'",
                             &output),
                  0)
            << output;
        ASSERT_EQ(LoadWith(ReadBmp, source), 0);
        std::vector<Rgb> original = PictureColours();
        // The pixel block is copied before saving, so the check after the save can prove that
        // writing a palette file left the true-colour picture untouched.
        PixelBlock bits = CurrentImage.bits;
        std::string ours = ScratchPath("ours.gif");
        ASSERT_EQ(SaveGif(ours), 0);
        EXPECT_EQ(CurrentImage.infoHeader.bitCount, 24) << "the picture stays true colour";
        EXPECT_EQ(CurrentImage.bits, bits);

        double oursPsnr = Psnr(original, ReadBackBothWays(ours));
        GiflibPicture magick = DecodeWithGiflib(theirs);
        ASSERT_EQ(magick.error, "");
        double magickPsnr = Psnr(original, magick.colours);
        // Ours may be up to 1 dB worse than ImageMagick's, never more.
        EXPECT_GE(oursPsnr, magickPsnr - 1) << "ours " << oursPsnr << " dB, ImageMagick's " << magickPsnr << " dB";
    }
}

void WritePpm(const std::string& path, int32_t width, int32_t height, const std::vector<Rgb>& pixels)
{
    // Binary P6 header: width, height, a maximum of 255, then three bytes per pixel in the order
    // given.
    std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<uint8_t> data(header.begin(), header.end());
    for (const Rgb& c : pixels) data.insert(data.end(), {c.red, c.green, c.blue});
    WriteFileBytes(path, data);
}

size_t DistinctColours(const std::vector<Rgb>& pixels)
{
    std::set<uint32_t> seen;
    // Each colour packs into a 24-bit key, so the set's size counts each colour once.
    for (const Rgb& c : pixels) seen.insert(uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue);
    return seen.size();
}

// Many colours crowded into a few cells of colour space still get a palette
// of nearly 256 entries, as good as ImageMagick's.
TEST(GifQuantize, CrowdedColoursStillFillThePalette)
{
    if (!HaveTool("convert")) GTEST_SKIP() << "needs ImageMagick";
    struct Case {
        const char* name;
        Rgb (*colour)(int32_t x, int32_t y);
    };
    const Case cases[] = {
        {"300 colours within 0-7",
         [](int32_t x, int32_t y) {
             // Multiplying by 7919 and taking the remainder scatters k over 0..299. Its low three
             // bits become red, the next three green, and the rest blue (0..4), so all of them sit
             // within 0-7.
             uint32_t k = uint32_t(y * 1000 + x) * 7919u % 300;
             return Rgb{uint8_t(k & 7), uint8_t(k >> 3 & 7), uint8_t(k >> 6)};
         }},
        {"a smooth sky of about 1000 colours",
         [](int32_t x, int32_t y) {
             // As x runs 0..999, red climbs 40..160 and blue falls 250..200, while green adds y /
             // 5 across rows.
             return Rgb{uint8_t(40 + x * 120 / 999), uint8_t(90 + y / 5 + x * 30 / 999), uint8_t(250 - x * 50 / 999)};
         }},
    };
    const int32_t width = 1000, height = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Rgb> pixels;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) pixels.push_back(c.colour(x, y));
        // More than 256 distinct colours are required, so the save has to build a palette rather
        // than copy one.
        ASSERT_GT(DistinctColours(pixels), 256u);
        std::string source = ScratchPath("crowded.ppm"), theirs = ScratchPath("magick.gif");
        WritePpm(source, width, height, pixels);
        std::string output;
        std::string make = "convert '" + source + "' -dither FloydSteinberg -colors 256 '" + theirs + "'";
        ASSERT_EQ(RunCommand(make, &output), 0) << output;
        MakeTrueColourPicture(width, height, pixels, kSubBitmap);
        std::string ours = ScratchPath("ours.gif");
        ASSERT_EQ(SaveGif(ours), 0);
        std::vector<Rgb> back = ReadBackBothWays(ours);
        // A palette spread well over crowded colours should still use at least 240 of its 256
        // entries.
        EXPECT_GE(DistinctColours(back), 240u);

        GiflibPicture magick = DecodeWithGiflib(theirs);
        ASSERT_EQ(magick.error, "");
        double oursPsnr = Psnr(pixels, back), magickPsnr = Psnr(pixels, magick.colours);
        EXPECT_GE(oursPsnr, magickPsnr - 1) << "ours " << oursPsnr << " dB, ImageMagick's " << magickPsnr << " dB";
    }
}

// Up to 256 colours, each pixel keeps its own; one more, and the nearest
// colours with dithering come close.
TEST(GifQuantize, AFewColoursAreSavedExactly)
{
    const int32_t width = 67, height = 31;
    for (uint32_t colours : {1u, 2u, 200u, 256u, 257u}) {
        SCOPED_TRACE(colours);
        std::vector<Rgb> pixels;
        for (int32_t i = 0; i < width * height; ++i) {
            // 7919 shares no factor with 1, 2, 200, 256 or 257. The first n pixels therefore take
            // every index 0..n-1, and the 2077 pixels are enough to hold each.
            uint32_t k = uint32_t(i) * 7919u % colours;
            pixels.push_back(Rgb{uint8_t(k * 37), uint8_t(k * 101 >> 2), uint8_t(255 - k)});
        }
        MakeTrueColourPicture(width, height, pixels, kSubBitmap);
        std::string path = ScratchPath("few.gif");
        ASSERT_EQ(SaveGif(path), 0);
        std::vector<Rgb> back = ReadBackBothWays(path);
        // With at most 256 colours every pixel must come back exactly. At 257, dithering only has
        // to stay above 30 dB.
        if (colours <= 256) EXPECT_EQ(ColourDifferences(back, pixels, width), "");
        else EXPECT_GT(Psnr(pixels, back), 30);
    }
}

TEST(GifQuantize, AFailedSaveLeavesTheOldFile)
{
    std::string path = ScratchPath("old.gif");
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    // Each budget lets that many bytes be written before writes start failing. A budget of 0 fails
    // at the first byte.
    for (int64_t budget : {0, 20, 900, 5000}) {
        SCOPED_TRACE(budget);
        MakeTrueColourPicture(120, 90, TrueColourPattern(120, 90), kSubBitmap);
        WriteFileBytes(path, old);
        FileFailWritesAfter(budget);
        EXPECT_NE(SaveGif(path), 0);
        // Failures are switched off again before the old file is read back.
        FileFailWritesAfter(-1);
        EXPECT_EQ(ReadFileBytes(path), old);
        // A failed save must still restore the arrow cursor.
        EXPECT_EQ(CurrentCursor(), kCursorArrow);
    }
}

} // namespace
