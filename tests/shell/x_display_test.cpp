// The real program on a virtual X display: its window shows the picture's
// exact pixels, and F4 clears them. Skipped where Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/shell/support/screenshot.h"
#include "tests/shell/support/viewer_fixture.h"
#include "tests/support/test_support.h"

namespace {

// How many places of the screenshot show the whole picture, pixel for pixel.
int PictureCopies(const Screenshot& shot, int width, int height)
{
    int found = 0;
    for (int y = 0; y + height <= shot.height; ++y) {
        for (int x = 0; x + width <= shot.width; ++x) {
            if (shot.At(x, y) != TestGifColour(0, 0)) continue;
            bool all = true;
            for (int py = 0; py < height && all; ++py)
                for (int px = 0; px < width && all; ++px) all = shot.At(x + px, y + py) == TestGifColour(px, py);
            found += all;
        }
    }
    return found;
}

TEST(XDisplayTest, WindowShowsThePicturesExactPixelsAndF4ClearsThem)
{
    if (!HaveTool("xvfb-run") || !HaveTool("xdotool") || !HaveTool("import"))
        GTEST_SKIP() << "needs xvfb-run, xdotool and ImageMagick's import";
    std::string picture = MakeTestGif("shown.gif", 64, 48);
    std::string before = ScratchPath("before.ppm"), after = ScratchPath("after.ppm"), title = ScratchPath("title.txt");
    std::string script = StartViewerScript(picture) +
        "xdotool getwindowname $window > " + title + "\n"
        "import -window $window -depth 8 " + before + "\n"
        "xdotool windowfocus --sync $window key F4\n"
        "sleep 2\n"
        "import -window $window -depth 8 " + after + "\n"
        "kill $viewer\n";
    std::string scriptPath = ScratchPath("show.sh");
    WriteFileBytes(scriptPath, std::vector<uint8_t>(script.begin(), script.end()));
    std::string output;
    ASSERT_EQ(RunCommand("env -u DISPLAY xvfb-run -a -s '-screen 0 800x600x24' bash " + scriptPath, &output), 0)
        << output;
    std::vector<uint8_t> name = ReadFileBytes(title);
    EXPECT_EQ(std::string(name.begin(), name.end()), "Velmorin  \n");
    Screenshot shown = ReadPpm(before);
    ASSERT_GT(shown.width, 0) << output;
    EXPECT_EQ(PictureCopies(shown, 64, 48), 1);
    Screenshot cleared = ReadPpm(after);
    ASSERT_GT(cleared.width, 0) << output;
    EXPECT_EQ(PictureCopies(cleared, 64, 48), 0);
}

} // namespace
