// Bitmap files written by independent tools show the same colours in ours,
// and ours show the same colours in those tools.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "formats/bmp.h"
#include "formats/drivers.h"
#include "tests/support/bmp_support.h"
#include "tests/support/test_support.h"

namespace {

// The picture in a form both sides can produce, so ours and the tools' output compare pixel by
// pixel. An empty pixels vector is how ReadPpm reports a file it could not read.
struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;   // 0xRRGGBB, top row first
};

// Puts red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so red 1, green 2, blue 3 gives
// 0x010203. This is the same layout ReadPpm builds from PPM bytes.
uint32_t Packed(const Rgb& c)
{
    return uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue;
}

// A binary PPM; an empty picture when path holds none.
Picture ReadPpm(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    unsigned maxValue = 0;
    Picture p;
    in >> magic >> p.width >> p.height >> maxValue;
    // Consumes the single whitespace byte after the maximum value. Without it, that byte would be
    // read as the first pixel's red.
    in.get();
    // A failed read, a magic other than P6 or a maximum other than 255 all give the empty picture.
    if (!in || magic != "P6" || maxValue != 255) return Picture{};
    // The byte count is worked out in size_t, three bytes per pixel.
    std::vector<char> rgb(size_t{p.width} * p.height * 3);
    if (!in.read(rgb.data(), static_cast<std::streamsize>(rgb.size()))) return Picture{};
    // Each byte is cast to uint8_t before widening, so a byte of 0x80 or more is not sign-extended
    // where char is signed.
    for (size_t i = 0; i < rgb.size(); i += 3)
        p.pixels.push_back(uint32_t{static_cast<uint8_t>(rgb[i])} << 16 |
                           uint32_t{static_cast<uint8_t>(rgb[i + 1])} << 8 | static_cast<uint8_t>(rgb[i + 2]));
    return p;
}

void WritePpm(const std::string& path, const Picture& p)
{
    std::ostringstream out;
    out << "P6\n" << p.width << " " << p.height << "\n255\n";
    // Each cast to char keeps only the low 8 bits of the shifted value, so the three casts write
    // red, green and blue in turn.
    for (uint32_t c : p.pixels) out << static_cast<char>(c >> 16) << static_cast<char>(c >> 8) << static_cast<char>(c);
    std::string text = out.str();
    WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

Picture Ours()
{
    // The size comes from the loaded info header and the pixels from PictureColours. The
    // comparison therefore relies on PictureColours listing them in the same order as Picture, top
    // row first.
    Picture p{static_cast<uint32_t>(CurrentImage.infoHeader.width),
              static_cast<uint32_t>(CurrentImage.infoHeader.height), {}};
    for (const Rgb& c : PictureColours()) p.pixels.push_back(Packed(c));
    return p;
}

void ExpectSame(const Picture& ours, const Picture& theirs, const std::string& who)
{
    // A size mismatch stops this helper before the pixel loop, which indexes both vectors by ours'
    // size.
    ASSERT_EQ(ours.width, theirs.width) << who;
    ASSERT_EQ(ours.height, theirs.height) << who;
    size_t wrong = 0, first = 0;
    for (size_t i = 0; i < ours.pixels.size(); ++i)
        if (ours.pixels[i] != theirs.pixels[i] && wrong++ == 0) first = i;
    // The index is turned back into a position: at width 301, index 305 is x 4, y 1.
    EXPECT_EQ(wrong, 0u) << who << ", first at x " << first % ours.width << ", y " << first / ours.width << std::hex
                         << ": ours " << ours.pixels[first] << ", theirs " << theirs.pixels[first];
}

// The picture the tools are given: runs, alternations, pairs and lone pixels.
Picture Source(uint32_t colours)
{
    // A width of 301 is not a whole number of bytes at 1 or 4 bits, so packed rows end part-way
    // through a byte and carry padding.
    const uint32_t width = 301, height = 13;
    std::vector<Rgb> table = TestColours(colours);
    Picture p{width, height, {}};
    for (uint8_t i : PatternIndices(width, height, colours, colours)) p.pixels.push_back(Packed(table[i]));
    return p;
}

// The options given to convert, the colours in the source, and the depth and sub-format our reader
// is expected to report for the result.
struct MagickCase {
    const char* options;
    uint32_t colours;
    uint16_t bitCount;
    SubFormat subFormat;
};

TEST(BmpInterop, ReadsWhatImageMagickWrites)
{
    if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    const MagickCase cases[] = {
        {"-compress None", 2, 1, kSubBitmap},
        {"-compress None", 16, 4, kSubBitmap},
        {"-compress None", 200, 8, kSubBitmap},
        {"-compress RLE", 200, 8, kSubBitmapRle},
        {"-compress RLE", 16, 8, kSubBitmapRle},
    };
    for (const MagickCase& c : cases) {
        SCOPED_TRACE(std::string(c.options) + ", " + std::to_string(c.colours) + " colours");
        Picture source = Source(c.colours);
        std::string in = ScratchPath("source.ppm"), out = ScratchPath("magick.bmp");
        WritePpm(in, source);
        std::string log;
        // The -type Palette option asks for indexed colour, and the BMP3: prefix selects
        // ImageMagick's version-3 bitmap writer.
        ASSERT_EQ(RunCommand("convert " + in + " -type Palette " + c.options + " BMP3:" + out, &log), 0) << log;
        ASSERT_EQ(LoadWith(ReadBmp, out), 0);
        EXPECT_EQ(CurrentImage.infoHeader.bitCount, c.bitCount);
        EXPECT_EQ(CurrentImage.subFormat, c.subFormat);
        ExpectSame(Ours(), source, "ImageMagick's file");
    }
}

// GIMP is slow to start: its files are made once by the script beside them.
TEST(BmpInterop, ReadsWhatGimpWrites)
{
    for (const char* name : {"gimp_rle4", "gimp_rle8"}) {
        SCOPED_TRACE(name);
        Picture source = ReadPpm(SourcePath(std::string("tests/fixtures/bmp/") + name + ".ppm"));
        // An empty picture means the reference PPM fixture is missing or unreadable.
        ASSERT_FALSE(source.pixels.empty());
        ASSERT_EQ(LoadWith(ReadBmp, SourcePath(std::string("tests/fixtures/bmp/") + name + ".bmp")), 0);
        EXPECT_EQ(CurrentImage.subFormat, kSubBitmapRle);
        ExpectSame(Ours(), source, "GIMP's file");
    }
}

TEST(BmpInterop, OthersReadWhatWeWrite)
{
    const bool magick = HaveTool("convert"), netpbm = HaveTool("bmptopnm");
    if (!magick && !netpbm) GTEST_SKIP() << "neither ImageMagick nor netpbm is installed";
    for (uint16_t bitCount : {uint16_t{1}, uint16_t{4}, uint16_t{8}}) {
        for (SubFormat subFormat : {kSubBitmap, kSubBitmapRle}) {
            SCOPED_TRACE(std::to_string(bitCount) + " bits, sub-format " + std::to_string(subFormat));
            // Uses the full table for each depth: 2, 16 or 256 colours.
            uint32_t colours = bitCount == 1 ? 2 : bitCount == 4 ? 16 : 256;
            MakePicture(301, 13, bitCount, TestColours(colours), PatternIndices(301, 13, colours, bitCount),
                        kSubBitmap);
            // Taken before saving, so each tool's output is compared with the picture as held in
            // memory.
            Picture ours = Ours();
            std::string saved = ScratchPath("ours.bmp"), back = ScratchPath("back.ppm");
            ASSERT_EQ(SaveBmp(saved, subFormat), 0);
            std::string log;
            if (magick) {
                // The -depth 8 option makes the PPM's maximum 255, the only one ReadPpm accepts.
                ASSERT_EQ(RunCommand("convert " + saved + " -depth 8 ppm:" + back, &log), 0) << log;
                ExpectSame(ours, ReadPpm(back), "ImageMagick");
            }
            if (netpbm) {
                // The subshell carries the redirection, since bmptopnm writes its picture to
                // standard output.
                ASSERT_EQ(RunCommand("(bmptopnm " + saved + " > " + back + ")", &log), 0) << log;
                ExpectSame(ours, ReadPpm(back), "bmptopnm");
            }
        }
    }
}

} // namespace
