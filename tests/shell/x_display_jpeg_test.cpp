// JPEG photos in the real program on a virtual X display: a progressive and
// an Exif-turned one shown with djpeg's exact pixels, cut with the mouse and
// saved as a 24-bit bitmap that Pillow reads back as the cut; and a slide show
// of a JPEG, a GIF and a bitmap. Skipped where Xvfb, xdotool, ImageMagick,
// djpeg or Pillow is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/shell/support/viewer_fixture.h"
#include "tests/shell/support/x_display.h"
#include "tests/support/test_support.h"

namespace {

class XJpegTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveXDisplayTools() || !HaveTool("cjpeg") || !HaveTool("djpeg") || !HaveTool("convert") ||
            RunCommand("/usr/bin/python3 -c 'import PIL'") != 0)
            GTEST_SKIP() << "needs Xvfb, xdotool, ImageMagick, cjpeg, djpeg and Pillow";
    }
};

// Script lines: wait (at most 30 s) until the program ($pid) has used no
// processor time for half a second: its load is done and shown.
const char* const kWaitUntilIdle =
    "last=-1; for i in $(seq 60); do sleep 0.5; now=$(awk '{ print $14 + $15 }' /proc/$pid/stat); "
    "[ \"$now\" = \"$last\" ] && break; last=$now; done\n";

// A PPM of the test pattern, width x height.
std::string PatternPpm(const std::string& name, int width, int height)
{
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (const Rgb& c : TrueColourPattern(width, height)) ppm += {char(c.red), char(c.green), char(c.blue)};
    std::string path = ScratchPath(name);
    WriteFileBytes(path, std::vector<uint8_t>(ppm.begin(), ppm.end()));
    return path;
}

// djpeg's decode of the file, then the ImageMagick operation, as a PPM.
std::vector<Rgb> Decoded(const std::string& path, const std::string& operation, int& width, int& height)
{
    std::string output;
    EXPECT_EQ(RunCommand("djpeg -ppm '" + path + "' | convert ppm:- " + operation + " ppm:-", &output), 0);
    int32_t w = 0, h = 0;
    std::vector<Rgb> pixels = ParsePpm(output, w, h);
    width = w;
    height = h;
    return pixels;
}

// Shows the JPEG, takes the screen, cuts from (30, 20) to (width - 20,
// height - 10) with the mouse and Delete, and saves the cut through Save As
// with the type moved from JPEG up to BMP. Then: the picture on the screen
// is djpeg's (after operation), and the saved bitmap is its cut in 24 bits.
void ExpectShownCutAndSaved(const std::string& jpeg, const std::string& operation)
{
    int width = 0, height = 0;
    std::vector<Rgb> want = Decoded(jpeg, operation, width, height);
    ASSERT_GT(width, 0);
    std::string saved = ScratchPath("saved.bmp"), shown = ScratchPath("shown.ppm"), origin = ScratchPath("origin.txt");
    std::filesystem::remove(saved);
    const int right = width - 20, bottom = height - 10;
    std::string w = std::to_string(width), h = std::to_string(height);
    std::string body = "$viewer " + jpeg + " & pid=$!\n" + kWaitForWindow + kWaitUntilIdle +
        "eval $(xdotool getwindowgeometry --shell $window)\n"
        "xdotool windowfocus --sync $window\n"
        // A fresh window's client area is 640 x 480 under its menu bar; the
        // picture is centred above the 19-pixel status bar.
        "ox=$((X + (WIDTH - " + w + ") / 2)); oy=$((Y + HEIGHT - 480 + (480 - 19 - " + h + ") / 2))\n"
        "echo $ox $oy > " + origin + "\n"
        "import -window root -depth 8 " + shown + "\n"
        "xdotool mousemove $((ox + 30)) $((oy + 20)) mousedown 1\n"
        "sleep 0.3\n"
        "xdotool mousemove $((ox + 50)) $((oy + 40)); sleep 0.2; xdotool mousemove $((ox + " +
        std::to_string(right) + ")) $((oy + " + std::to_string(bottom) + "))\n"
        "sleep 0.3\nxdotool mouseup 1\nsleep 1\n"
        "xdotool key Delete\nsleep 1\n"
        "xdotool key alt+f s\n" + WaitForWindow("--name 'Save As'") + "sleep 1\n"
        // Alt+N goes to the name field, Tab from there to the type list.
        "xdotool key alt+n; sleep 0.3; xdotool key Tab; sleep 0.3; xdotool key Up Up; sleep 0.5\n"
        "xdotool key alt+n; sleep 0.3; xdotool key ctrl+a\n"
        "xdotool type --delay 20 '" + saved + "'\nxdotool key Return\n"
        "for i in $(seq 100); do [ -s " + saved + " ] && break; sleep 0.1; done; sleep 0.5\n"
        "kill $pid 2>/dev/null; wait $pid 2>/dev/null; true\n";
    std::string output;
    ASSERT_EQ(RunOnXDisplay("jpeg", "", body, &output), 0) << output;

    int ox = 0, oy = 0;
    std::ifstream(origin) >> ox >> oy;
    Shot shot = ReadShot(shown);
    ASSERT_GT(shot.width, 0) << output;
    EXPECT_EQ(PixelsDiffering(shot, ox, oy, want, width), 0) << "at the picture's place " << ox << ", " << oy;

    EXPECT_EQ(PillowReads(saved), PillowTextOfPart(want, width, 30, 20, right, bottom)) << output;
    // A plain 24-bit bitmap: bit count 24, no compression.
    std::vector<uint8_t> file = ReadFileBytes(saved);
    ASSERT_GE(file.size(), 34u);
    EXPECT_EQ(file[28] | file[29] << 8, 24);
    EXPECT_EQ(file[30] | file[31] << 8 | file[32] << 16 | file[33] << 24, 0);
}

TEST_F(XJpegTest, AProgressiveJpegIsShownAsDjpegDecodesItCutAndSavedAsABitmap)
{
    std::string source = PatternPpm("pattern.ppm", 200, 100), jpeg = ScratchPath("progressive.jpg");
    ASSERT_EQ(RunCommand("cjpeg -progressive -quality 90 '" + source + "' > '" + jpeg + "'"), 0);
    ExpectShownCutAndSaved(jpeg, "");
}

// Orientation 6, as a phone held upright writes it: the picture is shown
// turned a quarter clockwise.
TEST_F(XJpegTest, AnExifTurnedJpegStandsUprightCutAndSavedAsABitmap)
{
    std::string source = PatternPpm("pattern.ppm", 160, 100), jpeg = ScratchPath("turned.jpg");
    ASSERT_EQ(RunCommand("/usr/bin/python3 -c 'import sys; from PIL import Image; e = Image.Exif(); e[0x0112] = 6; "
                         "Image.open(sys.argv[1]).save(sys.argv[2], quality=92, exif=e.tobytes())' '" +
                         source + "' '" + jpeg + "'"),
              0);
    ExpectShownCutAndSaved(jpeg, "-rotate 90");
}

// How many places of the shot show these pixels exactly.
int Copies(const Shot& shot, const std::vector<Rgb>& pixels, int width, int height)
{
    Colour first = RgbColour(pixels[0].red, pixels[0].green, pixels[0].blue);
    int copies = 0;
    for (int top = 0; top + height <= shot.height; ++top)
        for (int left = 0; left + width <= shot.width; ++left)
            copies += shot.At(left, top) == first && PixelsDiffering(shot, left, top, pixels, width) == 0;
    return copies;
}

// A list of a JPEG, a GIF and a bitmap, given on the command line, plays in
// its order: the screen is taken every few tenths of a second until the
// bitmap is up, and each picture must have come in turn.
TEST_F(XJpegTest, ASlideShowMixesJpegGifAndBitmap)
{
    std::string source = PatternPpm("show.ppm", 80, 60), jpeg = ScratchPath("a.jpg");
    ASSERT_EQ(RunCommand("cjpeg '" + source + "' > '" + jpeg + "'"), 0);
    int width = 0, height = 0;
    std::vector<Rgb> photo = Decoded(jpeg, "", width, height);
    std::string gif = MakeTestGif("b.gif", 64, 48);
    std::string bmpSource = MakeTestGif("c.gif", 40, 30), bmp = ScratchPath("c.bmp");
    ASSERT_EQ(RunCommand("convert '" + bmpSource + "' bmp3:'" + bmp + "'"), 0);
    std::string list = ScratchPath("MIXED.VLS");
    std::string text = jpeg + "\r\n" + gif + "\r\n" + bmp + "\r\n";
    WriteFileBytes(list, std::vector<uint8_t>(text.begin(), text.end()));
    std::string shots = ScratchPath("shots");
    std::filesystem::remove_all(shots);
    std::filesystem::create_directories(shots);
    std::string body = "$viewer " + list + " & pid=$!\n" + kWaitForWindow +
                       "for i in $(seq -w 60); do import -window $window -depth 8 " + shots +
                       "/$i.ppm; sleep 0.3; done\n"
                       "kill $pid 2>/dev/null; wait $pid 2>/dev/null; true\n";
    std::string output;
    // Each picture stays 4 s: a start-up slow enough to find the window late
    // must still meet the first one.
    ASSERT_EQ(RunOnXDisplay("jpeg-show", "Delay Time=4\nContinuous Looping=NO\n", body, &output), 0) << output;

    std::string seen;
    for (int i = 1; i <= 60; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "/%02d.ppm", i);
        Shot shot = ReadShot(shots + name);
        if (shot.width == 0) continue;
        char now = Copies(shot, photo, width, height) == 1 ? 'J'
                   : PictureCopies(shot, 64, 48) == 1    ? 'G'
                   : PictureCopies(shot, 40, 30) == 1    ? 'B'
                                                         : '-';
        if (now != '-' && (seen.empty() || seen.back() != now)) seen += now;
    }
    EXPECT_EQ(seen, "JGB") << output;
}

} // namespace
