// GIF files written by independent encoders must show the same colours in
// every pixel as giflib gives them: the last image of the file, through its
// local colour table if it has one, else the global one.
#include <gtest/gtest.h>

#include <sstream>
#include <unordered_map>

#include "formats/drivers.h"
#include "formats/gif.h"
#include "platform/base/strings.h"
#include "tests/support/giflib_oracle.h"
#include "tests/support/test_support.h"

namespace {

// Loads path with our reader and with giflib and compares them pixel by pixel.
void ExpectSameAsGiflib(const std::string& path)
{
    GiflibPicture theirs = DecodeWithGiflib(path);
    ASSERT_EQ(theirs.error, "") << "giflib cannot read " << path;
    ASSERT_EQ(LoadWith(ReadGif, path), 0) << path;
    ASSERT_EQ(CurrentImage.infoHeader.width, theirs.width);
    ASSERT_EQ(CurrentImage.infoHeader.height, theirs.height);
    EXPECT_EQ(ColourDifferences(PictureColours(), theirs.colours, size_t(theirs.width)), "") << path;
}

// A fixture made by a tool: the command runs in the case's scratch folder
// and writes out.gif there.
struct ToolCase {
    const char* name;
    const char* tools;      // what must be installed, blank-separated (PIL: Pillow)
    const char* command;
};

const ToolCase kToolCases[] = {
    // ImageMagick
    {"MagickPlasma256", "convert", "convert -seed 7 -size 48x32 plasma:fractal -colors 256 out.gif"},
    {"Magick87a16Colours", "convert", "convert -seed 5 -size 31x19 plasma:fractal -colors 16 GIF87:out.gif"},
    {"MagickMonochrome", "convert", "convert -seed 3 -size 45x29 plasma:fractal -monochrome out.gif"},
    {"MagickInterlaced", "convert",
     "convert -seed 9 -size 40x27 plasma:fractal -colors 64 -interlace GIF out.gif"},
    {"MagickFramesLastLocal", "convert",
     "convert -size 13x9 xc:red -seed 1 -size 21x14 plasma:fractal -colors 32 out.gif"},
    {"MagickOnePixel", "convert", "convert -size 1x1 xc:#336699 out.gif"},
    {"MagickWide", "convert",
     "convert -seed 2 -size 5000x3 gradient:red-blue -attenuate 3 +noise Gaussian -colors 200 out.gif"},
    {"MagickTall", "convert",
     "convert -seed 4 -size 3x5000 gradient:yellow-navy -attenuate 3 +noise Gaussian -colors 200 out.gif"},
    // Noise fills the string table many times over: clear codes mid-stream.
    {"MagickNoiseClears", "convert",
     "convert -seed 11 -size 96x96 xc:gray +noise Random -colors 256 out.gif"},
    // giflib's own tools
    {"GifbuildGlobal4Colours", "gifbuild", R"(gifbuild > out.gif <<'END'
screen width 8
screen height 6
screen background 1
screen map
	rgb 0 0 0 is .
	rgb 255 0 0 is R
	rgb 0 255 0 is G
	rgb 0 0 255 is B
end
image
image bits 8 by 6
.RGB.RGB
RRRRGGGG
BBBB....
.R.G.B.R
GGRRBB..
B......B
END
)"},
    {"GifbuildLocalTablesInterlacedExtensions", "gifbuild", R"(gifbuild > out.gif <<'END'
screen width 12
screen height 10
screen map
	rgb 10 20 30 is a
	rgb 200 100 50 is b
end
image
image top 1
image left 2
image map
	rgb 0 0 0 is .
	rgb 255 255 255 is X
end
image bits 4 by 3
.X.X
X.X.
.XX.
comment
first image
end
image
image interlaced
image map
	rgb 255 0 0 is r
	rgb 0 255 0 is g
	rgb 0 0 255 is b
	rgb 255 255 0 is y
	rgb 0 255 255 is c
	rgb 255 0 255 is m
	rgb 128 128 128 is k
	rgb 64 32 16 is o
end
image bits 9 by 10
rgbycmkor
gbycmkorg
bycmkorgb
ycmkorgby
cmkorgbyc
mkorgbycm
korgbycmk
orgbycmko
rgbycmkor
rrrrrrrrr
graphics control
	disposal mode 2
	delay 7
	transparent index 3
end
END
)"},
    // giflib's encoder on a quantized rainbow, then giftool interlacing it.
    {"Gif2rgbQuantized", "gif2rgb ppmrainbow",
     "ppmrainbow -width=40 -height=30 red blue green | tail -c 3600 > rgb && "
     "gif2rgb -1 -c 5 -s 40 30 rgb > out.gif"},
    {"GiftoolInterlaced", "gif2rgb giftool ppmrainbow",
     "ppmrainbow -width=33 -height=21 yellow red | tail -c 2079 > rgb && "
     "gif2rgb -1 -c 7 -s 33 21 rgb > flat.gif && giftool -i on < flat.gif > out.gif"},
    // Pillow
    {"Pillow2Colours87a", "PIL", R"(/usr/bin/python3 - <<'END'
from PIL import Image
im = Image.new("P", (23, 11))
im.putpalette([0, 0, 0, 250, 200, 10])
im.putdata([(x * x + 3 * y) % 3 % 2 for y in range(11) for x in range(23)])
im.save("out.gif")
END
)"},
    {"PillowInterlaced256", "PIL", R"(/usr/bin/python3 - <<'END'
from PIL import Image
im = Image.new("P", (37, 41))
im.putpalette([(i * 97) % 256 for i in range(768)])
im.putdata([(x * 7 + y * 3 + (x * y) % 5) % 256 for y in range(41) for x in range(37)])
im.save("out.gif", interlace=True)
END
)"},
    {"PillowFrames", "PIL", R"(/usr/bin/python3 - <<'END'
from PIL import Image
frames = []
for k, (w, h, n) in enumerate([(19, 12, 8), (26, 18, 32), (30, 20, 200)]):
    f = Image.new("P", (w, h))
    f.putpalette([(i * 37 + k * 11) % 256 for i in range(3 * n)])
    f.putdata([(x * 3 + y * 5 + k) % n for y in range(h) for x in range(w)])
    frames.append(f)
frames[0].save("out.gif", save_all=True, append_images=frames[1:], optimize=False)
END
)"},
    // netpbm
    {"PamtogifGreyRamp", "pamtogif pgmramp", "pgmramp -diag 37 23 | pamtogif > out.gif"},
    {"PamtogifRainbowSorted", "pamtogif ppmrainbow pnmquant",
     "ppmrainbow -width=40 -height=30 red blue green | pnmquant 64 | pamtogif -sort > out.gif"},
    {"PamtogifInterlacedNoLzw", "pamtogif pgmramp",
     "pgmramp -diag 37 23 | pamtogif -nolzw -interlace > out.gif"},
    {"PamtogifOneColour", "pamtogif pbmmake", "pbmmake -white 7 5 | pamtogif > out.gif"},
    {"PpmtogifDithered", "ppmtogif pgmramp pamditherbw",
     "pgmramp -lr 50 20 | pamditherbw | ppmtogif > out.gif"},
};

// Pillow counts as a tool: Debian's python3 with its PIL package.
bool ToolInstalled(const std::string& tool)
{
    if (tool == "PIL") return RunCommand("/usr/bin/python3 -c 'import PIL'") == 0;
    return HaveTool(tool);
}

class GifFromTool : public testing::TestWithParam<ToolCase> {};

TEST_P(GifFromTool, DecodesLikeGiflib)
{
    const ToolCase& c = GetParam();
    std::istringstream tools(c.tools);
    for (std::string tool; tools >> tool;)
        if (!ToolInstalled(tool)) GTEST_SKIP() << tool << " is not installed";
    std::string path = ScratchPath("out.gif");
    std::string folder = path.substr(0, path.rfind('/'));
    std::string output;
    ASSERT_EQ(RunCommand("cd '" + folder + "' && rm -f out.gif && {\n" + c.command + "\n}", &output), 0)
        << output;
    ExpectSameAsGiflib(path);
}

INSTANTIATE_TEST_SUITE_P(GifInterop, GifFromTool, testing::ValuesIn(kToolCases),
                         [](const testing::TestParamInfo<ToolCase>& p) { return p.param.name; });

// No tool writes these streams, so the test packs them itself: LZW codes
// as an encoder makes them that may skip the leading clear code, and that
// at a full table either clears it, stops, or keeps using it.
enum class AtFullTable { kClear, kEnd, kKeep };

struct LzwPacker {
    unsigned root = 2;
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
    unsigned held = 0;
    unsigned sent = 0;          // codes since the last clear

    // The width the decoder reads the next code with: it has added one
    // entry for each code after the first since the clear.
    unsigned Width() const
    {
        unsigned entries = (1u << root) + 2 + (sent == 0 ? 0 : sent - 1);
        unsigned width = root + 1;
        while (width < 12 && (1u << width) <= entries) ++width;
        return width;
    }

    void Put(unsigned code)
    {
        bits |= code << held;
        held += Width();
        while (held >= 8) {
            bytes.push_back(static_cast<uint8_t>(bits));
            bits >>= 8;
            held -= 8;
        }
        ++sent;
    }

    // The decoder's table size after the codes sent so far.
    unsigned DecoderEntries() const { return (1u << root) + 1 + sent; }
};

// Packs pixels; returns the image data (root size, sub-blocks, terminator)
// and sets used to the number of pixels the codes carry.
std::vector<uint8_t> PackLzw(const std::vector<uint8_t>& pixels, unsigned root, bool leadingClear,
                             AtFullTable atFull, size_t& used)
{
    const unsigned clear = 1u << root, end = clear + 1;
    LzwPacker packer;
    packer.root = root;
    std::unordered_map<uint32_t, uint16_t> strings;   // prefix << 8 | pixel -> code
    unsigned nextEntry = clear + 2;
    if (leadingClear) packer.Put(clear);
    packer.sent = 0;
    unsigned prefix = pixels[0];
    used = pixels.size();
    for (size_t i = 1; i < pixels.size(); ++i) {
        uint32_t key = prefix << 8 | pixels[i];
        auto found = strings.find(key);
        if (found != strings.end()) {
            prefix = found->second;
            continue;
        }
        packer.Put(prefix);
        if (nextEntry < 4096) strings.emplace(key, static_cast<uint16_t>(nextEntry++));
        prefix = pixels[i];
        if (packer.DecoderEntries() < 4096 || atFull == AtFullTable::kKeep) continue;
        if (atFull == AtFullTable::kEnd) {
            used = i;
            break;
        }
        packer.Put(clear);
        packer.sent = 0;
        strings.clear();
        nextEntry = clear + 2;
    }
    if (used == pixels.size()) packer.Put(prefix);
    packer.Put(end);
    if (packer.held > 0) packer.bytes.push_back(static_cast<uint8_t>(packer.bits));

    Bytes data;
    data.u8(root);
    for (size_t at = 0; at < packer.bytes.size(); at += 255) {
        size_t n = std::min<size_t>(255, packer.bytes.size() - at);
        data.u8(static_cast<unsigned>(n));
        data.add(std::vector<uint8_t>(packer.bytes.begin() + at, packer.bytes.begin() + at + n));
    }
    data.u8(0);
    return data.data;
}

// A smooth ramp with a little noise, so strings run a few pixels long.
std::vector<uint8_t> RampWithNoise(size_t count, unsigned colours)
{
    std::vector<uint8_t> pixels(count);
    uint32_t seed = 12345;
    for (size_t i = 0; i < count; ++i) {
        seed = seed * 1103515245 + 12345;
        pixels[i] = static_cast<uint8_t>((i / 40 + (seed >> 16) % 3) % colours);
    }
    return pixels;
}

std::vector<uint8_t> GifWithData(unsigned width, unsigned height, unsigned root, const std::vector<uint8_t>& data)
{
    Bytes gif;
    gif.text("GIF89a").u16le(width).u16le(height).u8(0x80 | (root - 1)).u8(0).u8(0);
    for (unsigned i = 0; i < (1u << root); ++i) gif.u8(i * 5).u8(255 - i).u8(i * 11);
    gif.u8(0x2C).u16le(0).u16le(0).u16le(width).u16le(height).u8(0);
    return gif.add(data).u8(0x3B).data;
}

struct PackedCase {
    const char* name;
    unsigned root;
    bool leadingClear;
    AtFullTable atFull;
};

TEST(GifInterop, PackedStreamsDecodeLikeGiflib)
{
    const PackedCase cases[] = {
        // The table fills and the stream ends right there: no clear is needed.
        {"ends at a full table, 256 colours", 8, true, AtFullTable::kEnd},
        {"ends at a full table, 4 colours", 2, true, AtFullTable::kEnd},
        {"no leading clear code, ends at a full table", 8, false, AtFullTable::kEnd},
        {"no leading clear code, clears when full", 8, false, AtFullTable::kClear},
        {"no leading clear code, 4 colours, clears when full", 2, false, AtFullTable::kClear},
    };
    for (const PackedCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> pixels = RampWithNoise(120 * 200, 1u << c.root);
        size_t used = 0;
        std::vector<uint8_t> data = PackLzw(pixels, c.root, c.leadingClear, c.atFull, used);
        if (c.atFull == AtFullTable::kEnd) {
            ASSERT_LT(used, pixels.size()) << "the table never filled";
        }
        unsigned width = c.atFull == AtFullTable::kEnd ? static_cast<unsigned>(used) : 120;
        unsigned height = static_cast<unsigned>(used) / width;
        std::string path = ScratchPath("packed.gif");
        WriteFileBytes(path, GifWithData(width, height, c.root, data));
        ExpectSameAsGiflib(path);
    }
}

// giflib carries on with a full table when no clear code comes; ours stops
// with "Missing Reset Code." and keeps no picture.
TEST(GifInterop, RefusesCodesAfterAFullTableThatGiflibTolerates)
{
    std::vector<uint8_t> pixels = RampWithNoise(120 * 200, 256);
    size_t used = 0;
    std::string path = ScratchPath("keep.gif");
    WriteFileBytes(path, GifWithData(120, 200, 8, PackLzw(pixels, 8, true, AtFullTable::kKeep, used)));
    EXPECT_EQ(DecodeWithGiflib(path).error, "");
    EXPECT_EQ(LoadWith(ReadGif, path), kGifMissingClearCode);
    EXPECT_FALSE(CurrentImage.deviceBitmap);
}

} // namespace
