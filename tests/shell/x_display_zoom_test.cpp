// Fit and zoom on a virtual X display, as a user sees them: a 4096 x 3072
// picture fitted whole into a 640 x 480 window (beside the same picture
// scaled by ImageMagick), + and 0 back to its exact pixels, and full screen
// showing the whole picture. Skipped where Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "tests/shell/support/x_display.h"
#include "tests/support/test_support.h"

namespace {

// A GIF of 4096 x 3072 whose colours all have red + green = 255: bands 32
// pixels wide rising in red, bluish below the middle row. Index 0, the
// background, is black and in no pixel.
std::string MakeBigGif()
{
    std::string path = ScratchPath("big.gif");
    std::string script = "from PIL import Image\n"
                         "pal = [0, 0, 0] + [c for i in range(255) for c in (2 * (i % 127), 255 - 2 * (i % 127),"
                         " 40 if i < 127 else 200)]\n"
                         "top = bytes(1 + (x // 32) % 127 for x in range(4096))\n"
                         "bottom = bytes(128 + (x // 32) % 127 for x in range(4096))\n"
                         "im = Image.frombytes('P', (4096, 3072), top * 1536 + bottom * 1536)\n"
                         "im.putpalette(pal)\n"
                         "im.save('" + path + "')\n";
    std::string scriptPath = ScratchPath("big.py");
    WriteFileBytes(scriptPath, std::vector<uint8_t>(script.begin(), script.end()));
    std::string output;
    EXPECT_EQ(RunCommand("/usr/bin/python3 " + scriptPath, &output), 0) << output;
    return path;
}

// Near red + green = 255, and not the frame's grey of 128.
bool OfThePicture(Colour c)
{
    return std::abs(ColourRed(c) + ColourGreen(c) - 255) <= 2 && ColourRed(c) != ColourGreen(c);
}

// The smallest rectangle holding every pixel of the picture's colours.
Rect PictureBounds(const Shot& shot)
{
    Rect r{shot.width, shot.height, 0, 0};
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            if (!OfThePicture(shot.At(x, y))) continue;
            r = Rect{std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1), std::max(r.bottom, y + 1)};
        }
    }
    return r;
}

// The part of the shot inside r beside ImageMagick's resize of the picture
// to r's size: the mean difference of a channel, and the share of channels
// more than 24 apart (the sharp middle row and the bands' edges).
void ExpectLikeReference(const Shot& shot, const Rect& r, const std::string& picture, const std::string& name)
{
    int w = r.right - r.left, h = r.bottom - r.top;
    std::string reference = ScratchPath(name + "-reference.ppm"), output;
    ASSERT_EQ(RunCommand("convert " + picture + " -resize " + std::to_string(w) + "x" + std::to_string(h) + "! -depth 8 " +
                             reference, &output),
              0)
        << output;
    Shot ref = ReadShot(reference);
    ASSERT_EQ(ref.width, w);
    ASSERT_EQ(ref.height, h);
    double total = 0;
    int far = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Colour a = shot.At(r.left + x, r.top + y), b = ref.At(x, y);
            for (int shift : {0, 8, 16}) {
                int d = std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
                total += d;
                if (d > 24) ++far;
            }
        }
    }
    double channels = 3.0 * w * h;
    EXPECT_LT(total / channels, 3.0) << name;
    EXPECT_LT(far / channels, 0.01) << name;
}

// Colours that no palette entry has: the mixes that scaling makes.
int MixedPixels(const Shot& shot, const Rect& r)
{
    int mixed = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            Colour c = shot.At(x, y);
            bool entry = ColourRed(c) % 2 == 0 && ColourRed(c) <= 252 && ColourGreen(c) == 255 - ColourRed(c) &&
                         (ColourBlue(c) == 40 || ColourBlue(c) == 200);
            if (OfThePicture(c) && !entry) ++mixed;
        }
    }
    return mixed;
}

TEST(XDisplayTest, FitShowsABigPictureWholeAndPlusAndZeroBringBackItsExactPixels)
{
    if (!HaveXDisplayTools()) GTEST_SKIP() << "needs xvfb-run, xdotool, xprop and ImageMagick's import";
    std::string picture = MakeBigGif();
    auto capture = [](const std::string& what, const std::string& name) {
        return "import -window " + what + " -depth 8 " + ScratchPath(name) + "\n";
    };
    std::string body = "file=" + picture + "\n$viewer $file & pid=$!\n" + kWaitForWindow + kWaitForFileClosed +
                       "sleep 1\n" + capture("$window", "fitted.ppm") +
                       "xdotool windowfocus --sync $window key plus\nsleep 1\n"
                       "xdotool windowfocus --sync $window key 0\nsleep 1\n" + capture("$window", "actual.ppm") +
                       "xdotool windowfocus --sync $window key z\nsleep 0.5\n"
                       "xdotool windowfocus --sync $window key F2\nsleep 1.5\n" + capture("root", "full.ppm") +
                       "kill $pid\n";
    std::string output;
    // A window of 640 x 480 inside: the frame's 4 pixels a side, the caption and the menu's 20.
    ASSERT_EQ(RunOnXDisplay("fit", "Fit Image=YES\nLeft=0\nTop=0\nRight=648\nBottom=528\n", body, &output), 0)
        << output;

    Shot fitted = ReadShot(ScratchPath("fitted.ppm"));
    ASSERT_EQ(fitted.width, 640) << output;
    Rect r = PictureBounds(fitted);
    int w = r.right - r.left, h = r.bottom - r.top;
    // Whole, its aspect kept, as high as the view above the status bar.
    EXPECT_EQ(w, 4096 * h / 3072) << h;
    EXPECT_GT(h, 440);
    EXPECT_EQ(r.left, (640 - w) / 2);
    ExpectLikeReference(fitted, r, picture, "fitted");
    EXPECT_GT(MixedPixels(fitted, r), 0);

    Shot actual = ReadShot(ScratchPath("actual.ppm"));
    ASSERT_EQ(actual.width, 640) << output;
    Rect view = PictureBounds(actual);
    EXPECT_EQ(MixedPixels(actual, view), 0);
    // Bands of 32 pixels across, the picture's own (the first and last cut by the view).
    int y = (view.top + view.bottom) / 4, run = 1;
    std::vector<int> runs;
    for (int x = view.left + 1; x < view.right; ++x) {
        if (actual.At(x, y) == actual.At(x - 1, y)) {
            ++run;
        } else {
            runs.push_back(run);
            run = 1;
        }
    }
    ASSERT_GT(runs.size(), 2u);
    EXPECT_EQ(std::set<int>(runs.begin() + 1, runs.end()), (std::set<int>{32}));

    Shot full = ReadShot(ScratchPath("full.ppm"));
    ASSERT_EQ(full.width, 800) << output;
    Rect whole = PictureBounds(full);
    EXPECT_EQ(whole.right - whole.left, 800);
    EXPECT_EQ(whole.bottom - whole.top, 600);
    ExpectLikeReference(full, whole, picture, "full");
}

} // namespace
