// Pictures saved as GIF come back the same: through our own reader (pixels,
// colour count, size) and through giflib, ImageMagick and netpbm (colours).
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "formats/drivers.h"
#include "formats/gif.h"
#include "tests/support/bmp_support.h"
#include "tests/support/giflib_oracle.h"
#include "tests/support/test_support.h"

namespace {

// bitCount and colours are what the saved file must report when read back. localTable adds a
// palette in kLocalSlot before saving.
struct Case {
    const char* name;
    uint16_t bitCount;
    uint32_t colours;
    SubFormat subFormat;
    bool localTable;
    int32_t width, height;
};

const Case kCases[] = {
    {"Mono87a", 1, 2, kSubGif87a, false, 37, 23},
    {"Mono89aLocal", 1, 2, kSubGif89a, true, 9, 40},
    {"Sixteen87aLocal", 4, 16, kSubGif87a, true, 33, 17},
    {"Eight89a", 4, 8, kSubGif89a, false, 20, 21},
    {"Full256_89a", 8, 256, kSubGif89a, false, 41, 19},
    {"Sixty4_87aLocal", 8, 64, kSubGif87a, true, 16, 16},
    // Large enough to fill the code table several times.
    {"Noise256_87a", 8, 256, kSubGif87a, false, 300, 200},
    {"Noise2_89a", 1, 2, kSubGif89a, false, 200, 200},
    {"Noise16_87a", 4, 16, kSubGif87a, false, 150, 150},
};

bool Same(const Rgb& a, const Rgb& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// How many pixels differ; the first one is named in the failure.
std::string Differences(const std::vector<Rgb>& got, const std::vector<Rgb>& want)
{
    // Sizes are compared first, so the loop never reads past either vector.
    if (got.size() != want.size())
        return std::to_string(got.size()) + " pixels, wanted " + std::to_string(want.size());
    size_t wrong = 0, first = 0;
    for (size_t i = 0; i < got.size(); ++i)
        if (!Same(got[i], want[i]) && wrong++ == 0) first = i;
    if (wrong == 0) return "";
    std::ostringstream text;
    text << wrong << " pixels differ, first at " << first << ": got " << int(got[first].red) << ","
         << int(got[first].green) << "," << int(got[first].blue) << " wanted " << int(want[first].red) << ","
         << int(want[first].green) << "," << int(want[first].blue);
    return text.str();
}

// The next header field of a PPM; comments (ImageMagick puts the GIF's
// comment there) are skipped.
std::string PpmField(std::istream& in)
{
    std::string field;
    while (in >> field && field[0] == '#') in.ignore(1 << 20, '\n');
    return field;
}

// The pixels of a binary PPM as a tool wrote it on its standard output.
std::vector<Rgb> PpmColours(const std::string& ppm, int32_t width, int32_t height)
{
    std::istringstream in(ppm);
    std::string magic = PpmField(in);
    int w = std::atoi(PpmField(in).c_str()), h = std::atoi(PpmField(in).c_str());
    int maxval = std::atoi(PpmField(in).c_str());
    // Takes the single whitespace byte after maxval, so the binary samples start at the next read.
    in.get();
    // A wrong header gives an empty result, which Differences reports as "0 pixels, wanted N".
    if (magic != "P6" || w != width || h != height || maxval != 255) return {};
    std::vector<Rgb> out;
    char rgb[3];
    // Stops after width x height pixels or at a short read; a short output then shows as a size
    // mismatch.
    while (out.size() < size_t(w) * size_t(h) && in.read(rgb, 3))
        out.push_back(Rgb{uint8_t(rgb[0]), uint8_t(rgb[1]), uint8_t(rgb[2])});
    return out;
}

// A fixed seed and multiplier give the same pixels on every run. Bits 16 and up are used because a
// power-of-two linear congruential generator has short cycles in its low bits.
std::vector<uint8_t> NoiseIndices(size_t count, uint32_t colours)
{
    std::vector<uint8_t> out;
    uint32_t seed = 12345;
    for (size_t i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        out.push_back(static_cast<uint8_t>((seed >> 16) % colours));
    }
    return out;
}

class GifRoundTrip : public testing::TestWithParam<Case> {};

TEST_P(GifRoundTrip, KeepsPixelsColoursAndSize)
{
    const Case& c = GetParam();
    // Pictures wider than 100 use noise, which fills the code table again and again.
    std::vector<uint8_t> indices = c.width > 100
        ? NoiseIndices(size_t(c.width) * size_t(c.height), c.colours)
        : PatternIndices(uint32_t(c.width), uint32_t(c.height), c.colours, c.colours);
    MakePicture(c.width, c.height, c.bitCount, TestColours(c.colours), indices, c.subFormat);
    if (c.localTable) {
        std::vector<uint8_t> rgb;
        // i * 3 wraps in uint8_t from i = 86 on: for example, 100 gives 300 - 256 = 44.
        for (uint32_t i = 0; i < c.colours; ++i) rgb.insert(rgb.end(), {uint8_t(i), uint8_t(i * 3), 200});
        ASSERT_EQ(BuildPalette(kLocalSlot, rgb.data(), c.colours, kPcNoCollapse), 0);
    }
    // Taken after any local palette is built. These colours are the reference for our reader,
    // giflib and both tools.
    std::vector<Rgb> colours = PictureColours();
    std::string path = ScratchPath("out.gif");
    CurrentImage.path = path;
    // Format, sub-format and depth all come from the case, as WriteGif reads them from SaveChoice.
    SaveChoice = SaveChoiceRecord{kFormatGif, c.subFormat, c.bitCount};
    ASSERT_EQ(WriteGif(), 0);

    ASSERT_EQ(LoadWith(ReadGif, path), 0);
    EXPECT_EQ(CurrentImage.infoHeader.width, c.width);
    EXPECT_EQ(CurrentImage.infoHeader.height, c.height);
    EXPECT_EQ(CurrentImage.infoHeader.clrUsed, c.colours);
    EXPECT_EQ(CurrentImage.infoHeader.bitCount, c.bitCount);
    EXPECT_EQ(CurrentImage.subFormat, c.subFormat);
    EXPECT_EQ(PictureIndices(), indices);
    EXPECT_EQ(Differences(PictureColours(), colours), "");

    GiflibPicture giflib = DecodeWithGiflib(path);
    EXPECT_EQ(giflib.error, "");
    EXPECT_EQ(Differences(giflib.colours, colours), "") << "giflib";

    // The external tools are optional, and their checks are skipped when missing. The path is
    // quoted for the shell, and stderr is discarded.
    if (HaveTool("convert")) {
        std::string ppm;
        EXPECT_EQ(RunCommand("convert '" + path + "' ppm:- 2>/dev/null", &ppm), 0);
        EXPECT_EQ(Differences(PpmColours(ppm, c.width, c.height), colours), "") << "ImageMagick";
    }
    if (HaveTool("giftopnm") && HaveTool("ppmtoppm")) {
        std::string ppm;
        // ppmtoppm turns whatever netpbm format giftopnm writes into the P6 that PpmColours
        // accepts.
        EXPECT_EQ(RunCommand("giftopnm '" + path + "' 2>/dev/null | ppmtoppm 2>/dev/null", &ppm), 0);
        EXPECT_EQ(Differences(PpmColours(ppm, c.width, c.height), colours), "") << "netpbm";
    }
}

// Each instance is named by its case, for example
// GifWriter/GifRoundTrip.KeepsPixelsColoursAndSize/Mono87a.
INSTANTIATE_TEST_SUITE_P(GifWriter, GifRoundTrip, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

} // namespace
