// The real program on a virtual X display, driven only by mouse and keyboard:
// the crop gesture and Delete, the settings dialog from the menu, and the
// About box. Skipped where Xvfb, xdotool or ImageMagick's import is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/shell/support/viewer_fixture.h"
#include "tests/shell/support/x_display.h"
#include "tests/support/test_support.h"

namespace {

constexpr Colour Inverted(Colour c)
{
    return c ^ 0x00FFFFFFu;
}

class XDisplayDialogsTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveTool("xvfb-run") || !HaveTool("xdotool") || !HaveTool("import"))
            GTEST_SKIP() << "needs xvfb-run, xdotool and ImageMagick's import";
    }
    // Runs the viewer on a fresh display with `actions` once its window is
    // up ($window the window; $X, $Y, $WIDTH, $HEIGHT its place and size).
    std::string Run(const std::string& picture, const std::string& actions)
    {
        std::string body = "$viewer " + picture + " & pid=$!\n" + kWaitForWindow + "sleep 2\n"
            "eval $(xdotool getwindowgeometry --shell $window)\n"
            "xdotool windowfocus --sync $window\n" + actions +
            "\nkill $pid 2>/dev/null; wait $pid 2>/dev/null; true\n";
        std::string output;
        EXPECT_EQ(RunOnXDisplay("dialogs", "", body, &output), 0) << output;
        return output;
    }
};

TEST_F(XDisplayDialogsTest, TheCropGestureShowsTheKeptPixelsAndDeleteLeavesTheCut)
{
    std::string picture = MakeTestGif("crop.gif", 200, 100);
    std::string drag = ScratchPath("drag.ppm"), cut = ScratchPath("cut.ppm"), origin = ScratchPath("origin.txt");
    // A fresh window's client area is 640 x 480 under its menu bar; the
    // picture is centred above the 19-pixel status bar.
    std::string output = Run(picture,
        "ox=$((X + (WIDTH - 200) / 2)); oy=$((Y + HEIGHT - 480 + (480 - 19 - 100) / 2))\n"
        "echo $ox $oy > " + origin + "\n"
        "xdotool mousemove $((ox + 100)) $((oy + 50)) mousedown 1\n"
        "sleep 0.3\n"
        "xdotool mousemove $((ox + 60)) $((oy + 30)); sleep 0.2; xdotool mousemove $((ox + 20)) $((oy + 10))\n"
        "sleep 0.3\nxdotool mouseup 1\nsleep 1\n"
        "import -window root -depth 8 " + drag + "\n"
        "xdotool key Delete\nsleep 1.5\n"
        "import -window root -depth 8 " + cut);
    int ox = 0, oy = 0;
    std::ifstream(origin) >> ox >> oy;
    Shot shot = ReadShot(drag);
    ASSERT_GT(shot.width, 0) << output;
    // The kept area shows the picture, the margins show it inverted (the corners once).
    int wrong = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            bool kept = x >= 20 && x < 100 && y >= 10 && y < 50;
            Colour want = kept ? TestGifColour(x, y) : Inverted(TestGifColour(x, y));
            wrong += shot.At(ox + x, oy + y) != want;
        }
    }
    EXPECT_EQ(wrong, 0) << "at the picture's place " << ox << ", " << oy;
    Shot after = ReadShot(cut);
    ASSERT_GT(after.width, 0) << output;
    // The cut picture, 80 x 40, now centred where the whole one was.
    int cx = ox + (200 - 80) / 2, cy = oy + (100 - 40) / 2;
    wrong = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x) wrong += after.At(cx + x, cy + y) != TestGifColour(20 + x, 10 + y);
    EXPECT_EQ(wrong, 0);
    EXPECT_NE(after.At(ox, oy), TestGifColour(0, 0));
}

// A 24-bit bitmap made by ImageMagick: shown with its exact colours, cut
// with the gesture and Delete, and saved through the Save As dialog as a
// bitmap that Pillow reads as the cut.
TEST_F(XDisplayDialogsTest, ATrueColourBitmapIsShownCutAndSaved)
{
    if (!HaveTool("convert")) GTEST_SKIP() << "needs ImageMagick";
    const int width = 200, height = 100;
    std::vector<Rgb> pattern = TrueColourPattern(width, height);
    std::string ppm = "P6\n200 100\n255\n";
    for (const Rgb& c : pattern) ppm += {char(c.red), char(c.green), char(c.blue)};
    std::string source = ScratchPath("true.ppm"), picture = ScratchPath("true.bmp"), saved = ScratchPath("saved.bmp");
    WriteFileBytes(source, std::vector<uint8_t>(ppm.begin(), ppm.end()));
    ASSERT_EQ(RunCommand("convert '" + source + "' -type TrueColor bmp3:'" + picture + "'"), 0);
    std::filesystem::remove(saved);
    std::string shown = ScratchPath("shown.ppm"), origin = ScratchPath("origin.txt");
    std::string output = Run(picture,
        "ox=$((X + (WIDTH - 200) / 2)); oy=$((Y + HEIGHT - 480 + (480 - 19 - 100) / 2))\n"
        "echo $ox $oy > " + origin + "\n"
        "import -window root -depth 8 " + shown + "\n"
        "xdotool mousemove $((ox + 30)) $((oy + 20)) mousedown 1\n"
        "sleep 0.3\n"
        "xdotool mousemove $((ox + 100)) $((oy + 50)); sleep 0.2; xdotool mousemove $((ox + 150)) $((oy + 80))\n"
        "sleep 0.3\nxdotool mouseup 1\nsleep 1\n"
        "xdotool key Delete\nsleep 1\n"
        "xdotool key alt+f s\n" + WaitForWindow("--name 'Save As'") +
        "xdotool key ctrl+a\nxdotool type --delay 20 '" + saved + "'\nxdotool key Return\n"
        "for i in $(seq 100); do [ -s " + saved + " ] && break; sleep 0.1; done; sleep 0.5");
    int ox = 0, oy = 0;
    std::ifstream(origin) >> ox >> oy;
    Shot shot = ReadShot(shown);
    ASSERT_GT(shot.width, 0) << output;
    EXPECT_EQ(PixelsDiffering(shot, ox, oy, pattern, width), 0) << "at the picture's place " << ox << ", " << oy;

    // The drag from (30, 20) to (150, 80) keeps 120 x 60 pixels from (30, 20).
    EXPECT_EQ(PillowReads(saved), PillowTextOfPart(pattern, width, 30, 20, 150, 80)) << output;
}

TEST_F(XDisplayDialogsTest, TheSettingsDialogFollowsTabRefusesLettersAndChangePersists)
{
    std::string picture = MakeTestGif("plain.gif", 40, 30);
    std::string shot = ScratchPath("settings.ppm");
    // From "Change": eight Tabs reach the delay field, three more "Status Bar",
    // six more the JPEG quality.
    std::string output = Run(picture,
        "xdotool key alt+o; sleep 0.8; xdotool key s\n" + WaitForWindow("--onlyvisible --name '^Velmorin - Settings$'") +
        "xdotool key Tab Tab Tab Tab Tab Tab Tab Tab; sleep 0.3\n"
        "xdotool type --delay 100 a7; sleep 0.3\n"
        "xdotool key Tab Tab Tab space; sleep 0.3\n"
        "xdotool key Tab Tab Tab Tab Tab Tab; sleep 0.3\n"
        "xdotool type --delay 100 x75; sleep 0.3\n"
        "import -window root -depth 8 " + shot + "\n"
        "xdotool key Return\n" + WaitForWindow("--onlyvisible --name '^Velmorin - Settings$'", true) +
        "xdotool key alt+o; sleep 0.8; xdotool key a; sleep 0.8\n"
        "xdotool key alt+f; sleep 0.8; xdotool key x\n"
        "for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n");
    std::string ini = ReadFileText(ScratchPath("dialogs-config") + "/velmorin/velmorin.ini");
    EXPECT_NE(ini.find("Save Settings=YES"), std::string::npos) << ini << output;
    EXPECT_NE(ini.find("Delay Time=7"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Status Bar Visible=NO"), std::string::npos) << ini;
    EXPECT_NE(ini.find("JPEG Quality=75"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Debug Enabled=NO"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Continuous Looping=YES"), std::string::npos) << ini;
    EXPECT_GT(ReadShot(shot).width, 0);
}

TEST_F(XDisplayDialogsTest, TheAboutBoxOpensFromTheMenuAndClosesWithEscape)
{
    std::string picture = MakeTestGif("plain.gif", 40, 30);
    std::string counts = ScratchPath("counts.txt");
    Run(picture,
        "xdotool key alt+h; sleep 0.8; xdotool key b\n" + WaitForWindow("--onlyvisible --name '^Velmorin - About$'") +
        "xdotool search --name '^Velmorin - About$' | wc -l > " + counts + "\n"
        "xdotool key Escape\n" + WaitForWindow("--onlyvisible --name '^Velmorin - About$'", true) +
        "xdotool search --onlyvisible --name '^Velmorin - About$' | wc -l >> " + counts + "\n");
    EXPECT_EQ(ReadFileText(counts), "1\n0\n");
}

} // namespace
