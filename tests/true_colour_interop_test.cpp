// True colour against independent decoders: bitmaps and PCX files made by
// ImageMagick, netpbm and Pillow load with the colours those tools decode,
// and what we save in true colour they read back exactly.
#include <gtest/gtest.h>

#include "formats/bmp.h"
#include "formats/drivers.h"
#include "formats/format_table.h"
#include "formats/pcx.h"
#include "tests/support/test_support.h"

namespace {

// Pillow's decode of a file as a binary PPM on stdout, alpha dropped.
const char* const kPillowToPpm =
    "/usr/bin/python3 -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]).convert(\"RGB\"); "
    "sys.stdout.buffer.write(b\"P6\\n%d %d\\n255\\n\" % im.size + im.tobytes())' ";

std::string PillowDecodes(const std::string& path)
{
    return std::string(kPillowToPpm) + "'" + path + "'";
}

std::string MagickDecodes(const std::string& path)
{
    return "convert '" + path + "' -depth 8 ppm:-";
}

// The picture in CurrentImage against what the command printed as a PPM.
// ImageMagick fails with a warning on some files it decodes whole: the
// picture it prints is what counts.
void ExpectSamePixels(const std::string& command, const char* decoder)
{
    std::string output;
    RunCommand("{ " + command + " 2>/dev/null; }", &output);
    int32_t width = 0, height = 0;
    std::vector<Rgb> theirs = ParsePpm(output, width, height);
    ASSERT_EQ(width, CurrentImage.infoHeader.width) << decoder;
    ASSERT_EQ(height, CurrentImage.infoHeader.height) << decoder;
    EXPECT_EQ(ColourDifferences(PictureColours(), theirs, size_t(width)), "") << decoder;
}

// Runs command in a fresh scratch folder, where it makes out.bmp or out.pcx.
std::string MakeWithTool(const char* command, const char* name)
{
    std::string path = ScratchPath(name);
    std::string folder = path.substr(0, path.rfind('/'));
    std::string output;
    EXPECT_EQ(RunCommand("cd '" + folder + "' && rm -f " + name + " && {\n" + command + "\n}", &output), 0) << output;
    return path;
}

enum Decoders { kPillow = 1, kMagick = 2, kBoth = 3 };

struct ToolCase {
    const char* name;
    const char* command;     // makes out.bmp
    Decoders decoders;       // which tools' decodes ours must equal
};

// A photo-like picture with odd sizes, for the tools to store.
#define SOURCE "convert -seed 4 -size 37x21 plasma:fractal -depth 8 src.ppm && "
// Pillow writes, or rewrites an ImageMagick file byte by byte.
#define PILLOW "/usr/bin/python3 -c '" \
               "import struct; from PIL import Image; im = Image.open(\"src.ppm\"); "

const ToolCase kBitmapCases[] = {
    {"Magick24", SOURCE "convert src.ppm -type TrueColor bmp3:out.bmp", kBoth},
    {"Magick24V5Header", SOURCE "convert src.ppm -type TrueColor bmp:out.bmp", kBoth},
    {"Magick32FieldsWithAlpha", SOURCE "convert src.ppm -alpha set -define bmp:subtype=ARGB8888 bmp:out.bmp", kBoth},
    {"Magick32FieldsNoAlpha", SOURCE "convert src.ppm -define bmp:subtype=XRGB8888 bmp:out.bmp", kBoth},
    // 5- and 6-bit channels widen by repeating their bits, as ImageMagick
    // does; Pillow truncates value * 255 / 31 instead.
    {"Magick565", SOURCE "convert src.ppm -define bmp:subtype=RGB565 bmp:out.bmp", kMagick},
    {"Magick555", SOURCE "convert src.ppm -define bmp:subtype=RGB555 bmp:out.bmp", kMagick},
    {"MagickOs2Header24", SOURCE "convert src.ppm -type TrueColor bmp2:out.bmp", kBoth},
    {"MagickOs2Header8", SOURCE "convert src.ppm -colors 200 -type Palette bmp2:out.bmp", kBoth},
    {"MagickV5Header8", SOURCE "convert src.ppm -colors 60 -type Palette bmp:out.bmp", kBoth},
    {"Netpbm24", SOURCE "ppmtobmp -bpp 24 src.ppm > out.bmp", kBoth},
    {"Pillow24", SOURCE PILLOW "im.save(\"out.bmp\")'", kBoth},
    {"Pillow32", SOURCE PILLOW "im.convert(\"RGBA\").save(\"out.bmp\")'", kBoth},
    // Rows from the top: Pillow's file with its height negated and its rows turned over.
    {"TopDown24", SOURCE PILLOW "im.save(\"b.bmp\"); d = bytearray(open(\"b.bmp\", \"rb\").read()); "
                  "w, h = struct.unpack_from(\"<ii\", d, 18); s = (w * 3 + 3) // 4 * 4; o = d[10]; "
                  "rows = [d[o + i * s:o + i * s + s] for i in range(h)]; struct.pack_into(\"<i\", d, 22, -h); "
                  "open(\"out.bmp\", \"wb\").write(d[:o] + b\"\".join(reversed(rows)))'", kBoth},
    // A gap between the colour table and the pixels, which the offset field tells.
    {"OffsetAfterAGap", SOURCE PILLOW "im.quantize(50).save(\"b.bmp\"); d = bytearray(open(\"b.bmp\", \"rb\").read()); "
                        "o = d[10] | d[11] << 8; struct.pack_into(\"<I\", d, 10, o + 10); "
                        "struct.pack_into(\"<I\", d, 2, len(d) + 10); "
                        "open(\"out.bmp\", \"wb\").write(d[:o] + bytes(10) + d[o:])'", kBoth},
    // RLE 8 with deltas: runs of 3 pixels, each line moved on by a delta of 5
    // pixels right and every fourth line by a delta up. (Pillow 9.4 takes 4
    // bytes for a delta's 2.)
    {"Rle8WithDeltas", "/usr/bin/python3 -c '"
                       "import struct; w, h = 40, 16; s = b\"\"\n"
                       "for y in range(12):\n"
                       "    s += bytes([3, y * 7 % 50, 0, 2, 5, 1 if y % 4 == 3 else 0, 4, y * 3 % 50, 0, 0])\n"
                       "s += bytes([0, 1]); pal = b\"\".join(bytes([i * 5, 255 - i * 5, i * 2, 0]) for i in range(50))\n"
                       "hdr = struct.pack(\"<IiiHHIIiiII\", 40, w, h, 1, 8, 1, len(s), 2835, 2835, 50, 0)\n"
                       "o = 14 + 40 + len(pal)\n"
                       "open(\"out.bmp\", \"wb\").write(b\"BM\" + struct.pack(\"<IHHI\", o + len(s), 0, 0, o) + hdr + pal + s)'",
     kMagick},
};

class BitmapFromTool : public testing::TestWithParam<ToolCase> {};

TEST_P(BitmapFromTool, LoadsAsTheToolsDecodeIt)
{
    const ToolCase& c = GetParam();
    if (!HaveTool("convert")) GTEST_SKIP() << "needs ImageMagick";
    std::string path = MakeWithTool(c.command, "out.bmp");
    ASSERT_EQ(LoadWith(ReadBmp, path), 0);
    if (c.decoders & kPillow) ExpectSamePixels(PillowDecodes(path), "Pillow");
    if (c.decoders & kMagick) ExpectSamePixels(MagickDecodes(path), "ImageMagick");
}

INSTANTIATE_TEST_SUITE_P(Tools, BitmapFromTool, testing::ValuesIn(kBitmapCases),
                         [](const testing::TestParamInfo<ToolCase>& param) { return param.param.name; });

const ToolCase kPcxCases[] = {
    {"Magick24", SOURCE "convert src.ppm -type TrueColor out.pcx", kBoth},
    {"Netpbm24", SOURCE "ppmtopcx -24bit src.ppm > out.pcx", kBoth},
    {"Pillow24", SOURCE PILLOW "im.save(\"out.pcx\")'", kBoth},
};

class TrueColourPcxFromTool : public testing::TestWithParam<ToolCase> {};

// Loaded as netpbm decodes it, then saved as a bitmap that Pillow and
// ImageMagick decode to the same colours.
TEST_P(TrueColourPcxFromTool, LoadsAndSavesAsABitmap)
{
    const ToolCase& c = GetParam();
    if (!HaveTool("convert") || !HaveTool("pcxtoppm")) GTEST_SKIP() << "needs ImageMagick and netpbm";
    std::string path = MakeWithTool(c.command, "out.pcx");
    ASSERT_EQ(LoadWith(ReadPcx, path), 0);
    EXPECT_EQ(CurrentImage.infoHeader.bitCount, 24);
    ExpectSamePixels("pcxtoppm '" + path + "'", "netpbm");

    std::string bitmap = ScratchPath("from-pcx.bmp");
    ASSERT_EQ(SetCurrentPath(bitmap), 0);
    SaveChoice = SaveChoiceRecord{kFormatBmp, kSubBitmap, CurrentImage.bitsPerPixel};
    ASSERT_EQ(SaveByType(kFormatBmp), 0);
    ExpectSamePixels(PillowDecodes(bitmap), "Pillow");
    ExpectSamePixels(MagickDecodes(bitmap), "ImageMagick");
}

INSTANTIATE_TEST_SUITE_P(Tools, TrueColourPcxFromTool, testing::ValuesIn(kPcxCases),
                         [](const testing::TestParamInfo<ToolCase>& param) { return param.param.name; });

// A palette picture read from PCX is saved as a bitmap of its own depth.
TEST(TrueColourInterop, PalettePcxSavesAsABitmap)
{
    if (!HaveTool("convert")) GTEST_SKIP() << "needs ImageMagick";
    std::string path = MakeWithTool(SOURCE "convert src.ppm -colors 16 out.pcx", "out.pcx");
    ASSERT_EQ(LoadWith(ReadPcx, path), 0);
    std::vector<Rgb> loaded = PictureColours();
    std::string bitmap = ScratchPath("pcx16.bmp");
    ASSERT_EQ(SetCurrentPath(bitmap), 0);
    SaveChoice = SaveChoiceRecord{kFormatBmp, kSubBitmapRle, CurrentImage.bitsPerPixel};
    ASSERT_EQ(SaveByType(kFormatBmp), 0);
    ExpectSamePixels(PillowDecodes(bitmap), "Pillow");
    ASSERT_EQ(LoadWith(ReadBmp, bitmap), 0);
    EXPECT_EQ(ColourDifferences(PictureColours(), loaded, 37), "");
}

// What we save in true colour, every peer reads back exactly; Bitmap RLE
// refuses it with nothing written.
TEST(TrueColourInterop, SavedFilesReadBackInEveryPeer)
{
    const int32_t width = 53, height = 19;
    struct Save {
        const char* name;
        FormatId format;
        SubFormat subFormat;
        const char* netpbm;
        ErrorCode code;
    };
    const Save saves[] = {
        {"t.bmp", kFormatBmp, kSubBitmap, "bmptoppm", kOk},
        {"t.pcx", kFormatPcx, kSubPcx30, "pcxtoppm", kOk},
        {"t2.pcx", kFormatPcx, kSubPcx28, "pcxtoppm", kOk},
        {"rle.bmp", kFormatBmp, kSubBitmapRle, "", kBmpRleTrueColour},
    };
    for (const Save& save : saves) {
        SCOPED_TRACE(save.name);
        MakeTrueColourPicture(width, height, TrueColourPattern(width, height), kSubBitmap);
        std::string path = ScratchPath(save.name);
        ASSERT_EQ(SetCurrentPath(path), 0);
        SaveChoice = SaveChoiceRecord{save.format, save.subFormat, 24};
        ASSERT_EQ(SaveByType(save.format), save.code);
        if (save.code != kOk) {
            EXPECT_FALSE(HaveFile(path));
            continue;
        }
        ExpectSamePixels(PillowDecodes(path), "Pillow");
        if (HaveTool("convert")) ExpectSamePixels(MagickDecodes(path), "ImageMagick");
        if (HaveTool(save.netpbm)) ExpectSamePixels(std::string(save.netpbm) + " '" + path + "'", "netpbm");
        // And ours, the other way: BMP 24 and PCX 24 keep every byte.
        ASSERT_EQ(LoadWith(FormatById(save.format)->read, path), 0);
        EXPECT_EQ(ColourDifferences(PictureColours(), TrueColourPattern(width, height), width), "");
    }
}

} // namespace
