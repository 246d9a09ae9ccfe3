// PCX files written by independent encoders show the same colours in every
// pixel as netpbm's decoder gives them, and files we write decode to our
// picture's colours in netpbm and ImageMagick.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "formats/drivers.h"
#include "formats/pcx.h"
#include "tests/support/test_support.h"

namespace {

// When ParsePpm fails, this stays at 0 x 0 with no colours, so the size assertions in
// ExpectSamePixels fail before any pixel is compared.
struct Ppm {
    int width = 0, height = 0;
    std::vector<Rgb> colours;
};

// A binary PPM of maxval 255, as both decoders write it; empty when it is not one.
Ppm ParsePpm(const std::string& text)
{
    Ppm ppm;
    size_t at = 0;
    // Skips whitespace and '#' comments that run to the end of the line, then reads decimal
    // digits; with no digits it returns 0.
    auto number = [&]() {
        for (;;) {
            while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
            if (at >= text.size() || text[at] != '#') break;
            while (at < text.size() && text[at] != '\n') ++at;
        }
        int value = 0;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) value = value * 10 + (text[at++] - '0');
        return value;
    };
    if (text.compare(0, 2, "P6") != 0) return ppm;
    at = 2;
    int width = number(), height = number(), maxval = number();
    // Steps over the single whitespace byte after maxval, where the raster begins.
    ++at;
    size_t count = size_t(width) * size_t(height);
    // Rejects any maxval other than 255 and output too short for 3 bytes a pixel; a 37 x 23
    // picture, for example, needs 2553 bytes after the header.
    if (maxval != 255 || text.size() - at < 3 * count) return ppm;
    ppm.width = width;
    ppm.height = height;
    for (size_t i = 0; i < count; ++i, at += 3)
        ppm.colours.push_back(Rgb{static_cast<uint8_t>(text[at]), static_cast<uint8_t>(text[at + 1]),
                                  static_cast<uint8_t>(text[at + 2])});
    return ppm;
}

// The picture in CurrentImage against what the command printed as a PPM.
void ExpectSamePixels(const std::string& command, const char* decoder)
{
    std::string output;
    // The braces group the whole command, so one 2>/dev/null silences stderr from every stage of a
    // pipeline.
    ASSERT_EQ(RunCommand("{ " + command + " 2>/dev/null; }", &output), 0) << command;
    Ppm theirs = ParsePpm(output);
    // The sizes are asserted first so that the two colour lists compared below have the same
    // length.
    ASSERT_EQ(theirs.width, CurrentImage.infoHeader.width) << decoder;
    ASSERT_EQ(theirs.height, CurrentImage.infoHeader.height) << decoder;
    // Row width is passed along with both colour lists; only an empty result counts as a match.
    EXPECT_EQ(ColourDifferences(PictureColours(), theirs.colours, size_t(theirs.width)), "") << decoder;
}

// Takes a space-separated list and needs every tool in it; an empty list gives true.
bool HaveTools(const char* tools)
{
    std::istringstream list(tools);
    for (std::string tool; list >> tool;)
        if (!HaveTool(tool)) return false;
    return true;
}

// A file made by a tool: the command runs in the case's scratch folder and
// writes out.pcx there.
struct ToolCase {
    const char* name;
    const char* tools;
    // Shell text, so it may hold pipes, redirections and multi-line quoted scripts.
    const char* command;
};

// A PCX of BITS bits in PLANES planes, WIDTH x 3, pixel indices below COLOURS.
#define PCX_LAYOUT(BITS, PLANES, WIDTH, COLOURS)                                                             \
    "/usr/bin/python3 -c '\n"                                                                                 \
    "import struct\n"                                                                                         \
    "bits, planes, w, h, n = " #BITS ", " #PLANES ", " #WIDTH ", 3, " #COLOURS "\n"                           \
    "bpl = (w * bits + 15) // 16 * 2\n"                                                                       \
    "pal = b\"\".join(bytes([i * 16, 255 - i, i]) for i in range(16))\n"                                       \
    "data = bytes([10, 5, 1, bits]) + struct.pack(\"<6H\", 0, 0, w - 1, h - 1, 72, 72) + pal\n"               \
    "data += bytes([0, planes]) + struct.pack(\"<2H\", bpl, 1) + bytes(58)\n"                                  \
    "for y in range(h):\n"                                                                                    \
    "    for k in range(planes):\n"                                                                           \
    "        line = bytearray(bpl)\n"                                                                         \
    "        for x in range(w):\n"                                                                            \
    "            v = (x * 5 + y * 3 + x // 3) % n\n"                                                              \
    "            v = v if planes == 1 else v >> k & 1\n"                                                      \
    "            line[x * bits // 8] |= v << (8 - bits - x * bits % 8)\n"                                     \
    "        data += b\"\".join(bytes([0xC1, b]) if b >= 0xC0 else bytes([b]) for b in line)\n"                \
    "open(\"out.pcx\", \"wb\").write(data)'"

// Each case runs only when its tools and pcxtoppm are all present; otherwise it is skipped, not
// failed.
const ToolCase kToolCases[] = {
    // ImageMagick writes 8 bits in 1 plane with the palette at the end.
    {"Magick256OddWidth", "convert", "convert -seed 7 -size 37x23 plasma:fractal -colors 256 out.pcx"},
    {"Magick16EvenWidth", "convert", "convert -seed 5 -size 30x19 plasma:fractal -colors 16 out.pcx"},
    {"MagickTwoColours", "convert", "convert -seed 3 -size 44x29 plasma:fractal -colors 2 -type palette out.pcx"},
    // netpbm: 1 bit in 1 to 4 planes up to 16 colours, else 8 bits.
    {"PpmtopcxFourPlanesOddLine", "ppmtopcx ppmrainbow pnmquant",
     "ppmrainbow -width=33 -height=21 red blue | pnmquant 16 | ppmtopcx > out.pcx"},
    {"PpmtopcxFourPlanesEvenLine", "ppmtopcx ppmrainbow pnmquant",
     "ppmrainbow -width=48 -height=9 yellow green | pnmquant 5 | ppmtopcx -planes=4 > out.pcx"},
    {"PpmtopcxEightBitsFewColours", "ppmtopcx ppmrainbow pnmquant",
     "ppmrainbow -width=35 -height=12 red green | pnmquant 16 | ppmtopcx -8bit > out.pcx"},
    {"PpmtopcxEightBits", "ppmtopcx ppmrainbow pnmquant",
     "ppmrainbow -width=64 -height=20 red blue green | pnmquant 200 | ppmtopcx > out.pcx"},
    {"PpmtopcxMonochromeOddLine", "ppmtopcx pgmramp pamditherbw pamtopnm",
     "pgmramp -lr 50 20 | pamditherbw | pamtopnm | ppmtopcx > out.pcx"},
    {"PpmtopcxMonochromeEvenLine", "ppmtopcx pgmramp pamditherbw pamtopnm",
     "pgmramp -diag 64 9 | pamditherbw | pamtopnm | ppmtopcx > out.pcx"},
    {"PpmtopcxPlacedOffTheOrigin", "ppmtopcx ppmrainbow pnmquant",
     "ppmrainbow -width=21 -height=7 red blue | pnmquant 16 | ppmtopcx -xpos=300 -ypos=40 > out.pcx"},
    // Ghostscript's devices: version 2 in 16 colours and in 2, version 5 in 256.
    {"GhostscriptPcx16", "gs",
     "gs -q -sDEVICE=pcx16 -g41x27 -o out.pcx -c '1 0 0 setrgbcolor 0 0 20 20 rectfill "
     "0 0 1 setrgbcolor 10 5 25 15 rectfill 0 1 1 setrgbcolor 30 0 5 27 rectfill showpage'"},
    {"GhostscriptPcx256", "gs",
     "gs -q -sDEVICE=pcx256 -g40x27 -o out.pcx -c '0.2 0.7 0.3 setrgbcolor 0 0 20 20 rectfill "
     "0.9 0.5 0.1 setrgbcolor 10 5 25 15 rectfill showpage'"},
    {"GhostscriptPcxmono", "gs", "gs -q -sDEVICE=pcxmono -g43x27 -o out.pcx -c '0 0 20 20 rectfill showpage'"},
    // The layouts no common tool writes, made byte by byte: 2 and 4 bits in
    // 1 plane, 1 bit in 2 and 3 planes, each with a 16-colour header palette.
    {"TwoBitsInOnePlane", "/usr/bin/python3", PCX_LAYOUT(2, 1, 7, 4)},
    {"FourBitsInOnePlane", "/usr/bin/python3", PCX_LAYOUT(4, 1, 5, 16)},
    {"OneBitInTwoPlanes", "/usr/bin/python3", PCX_LAYOUT(1, 2, 11, 4)},
    {"OneBitInThreePlanes", "/usr/bin/python3", PCX_LAYOUT(1, 3, 9, 8)},
    // Pillow leaves a 1-bit file's header palette all zero.
    {"PillowMonochromeZeroPalette", "/usr/bin/python3",
     "/usr/bin/python3 -c 'from PIL import Image; im = Image.new(\"1\", (21, 9)); "
     "im.putdata([255 * ((i % 21 + i // 21) % 3 == 0) for i in range(189)]); im.save(\"out.pcx\")'"},
};

class PcxFromTool : public testing::TestWithParam<ToolCase> {};

TEST_P(PcxFromTool, DecodesLikeNetpbm)
{
    const ToolCase& c = GetParam();
    if (!HaveTools(c.tools) || !HaveTool("pcxtoppm")) GTEST_SKIP() << "needs " << c.tools << " pcxtoppm";
    std::string path = ScratchPath("out.pcx");
    // The command writes a relative out.pcx, so it runs in the directory part of the scratch path,
    // and the file it makes is the one at path.
    std::string folder = path.substr(0, path.rfind('/'));
    std::string output;
    // rm -f first, so a file left by an earlier case cannot pass when this tool fails to write;
    // the newlines around the command end a multi-line script before the closing brace.
    ASSERT_EQ(RunCommand("cd '" + folder + "' && rm -f out.pcx && {\n" + c.command + "\n}", &output), 0) << output;
    // Loads into CurrentImage, which ExpectSamePixels then compares pixel by pixel with pcxtoppm's
    // decode of the same file.
    ASSERT_EQ(LoadWith(ReadPcx, path), 0);
    ExpectSamePixels("pcxtoppm '" + path + "'", "netpbm");
}

// Test names come from the case's name, so each name must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tools, PcxFromTool, testing::ValuesIn(kToolCases),
                         [](const testing::TestParamInfo<ToolCase>& param) { return param.param.name; });

// A picture to write: colours palette entries, all below 1 << bitCount, tagged with subFormat.
struct OurCase {
    const char* name;
    int32_t width, height;
    uint16_t bitCount;
    size_t colours;
    SubFormat subFormat;
};

// Odd and even widths test line padding, palettes smaller than the depth allows (8 of 16, 32 of
// 256) test unused entries, and GIF subformats test writing a picture that did not come from PCX.
const OurCase kOurCases[] = {
    {"OneBitOddLine", 13, 7, 1, 2, kSubPcx28},
    {"OneBitEvenLine", 16, 4, 1, 2, kSubPcx30},
    {"FourBitOddWidth", 17, 5, 4, 16, kSubPcx28},
    {"FourBitEightColours", 24, 3, 4, 8, kSubGif89a},
    {"EightBitOddWidth", 37, 6, 8, 256, kSubPcx30},
    {"EightBitThirtyTwoColours", 40, 4, 8, 32, kSubGif87a},
};

class PcxToTool : public testing::TestWithParam<OurCase> {};

TEST_P(PcxToTool, DecodesTheSameInNetpbmAndImageMagick)
{
    const OurCase& c = GetParam();
    std::vector<Rgb> colours;
    // Entry i is (i*37, 200 - i/2, i*11), cut to 8 bits; entry 2, for example, is (74, 199, 22).
    for (size_t i = 0; i < c.colours; ++i)
        colours.push_back(Rgb{static_cast<uint8_t>(i * 37), static_cast<uint8_t>(200 - i / 2), static_cast<uint8_t>(i * 11)});
    std::vector<uint8_t> pixels;
    // Index (x/3 + 5y + x*y mod 7) mod colours; at x=4, y=1 that is 1 + 5 + 4 = 10, which is index
    // 0 with 2 colours and 10 with 16.
    for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < c.width; ++x)
            pixels.push_back(static_cast<uint8_t>((x / 3 + y * 5 + (x * y) % 7) % int32_t(c.colours)));
    MakePicture(c.width, c.height, c.bitCount, colours, pixels, c.subFormat);
    std::string path = ScratchPath("ours.pcx");
    // WritePcx takes no path, so the destination is set on CurrentImage first.
    CurrentImage.path = path;
    ASSERT_EQ(WritePcx(), 0);

    // Each decoder is checked only where it is installed; with neither, the test checks only that
    // the write succeeded.
    if (HaveTool("pcxtoppm")) ExpectSamePixels("pcxtoppm '" + path + "'", "netpbm");
    // ImageMagick shows every 1-bit file in black and white whatever its
    // header palette says (files from netpbm and Ghostscript too).
    bool magickReads = c.bitCount != 1;
    if (HaveTool("convert") && magickReads) ExpectSamePixels("convert '" + path + "' -depth 8 ppm:-", "ImageMagick");
}

INSTANTIATE_TEST_SUITE_P(Ours, PcxToTool, testing::ValuesIn(kOurCases),
                         [](const testing::TestParamInfo<OurCase>& param) { return param.param.name; });

} // namespace
