// The real program on a virtual X display: its window shows the picture's
// exact pixels, F4 clears them, lists and dragged files play as shows.
// Skipped where Xvfb, xdotool or the sound server is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "tests/shell/support/sound_server.h"
#include "tests/shell/support/viewer_fixture.h"
#include "tests/support/test_support.h"

namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    Colour At(int x, int y) const
    {
        const uint8_t* p = &rgb[3 * (static_cast<size_t>(y) * width + x)];
        return RgbColour(p[0], p[1], p[2]);
    }
};

Image ReadPpm(const std::string& path)
{
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    Image image;
    std::string text(bytes.begin(), bytes.end());
    std::istringstream in(text);
    std::string magic;
    int maximum = 0;
    in >> magic >> image.width >> image.height >> maximum;
    if (magic != "P6" || maximum != 255) return Image{};
    size_t start = static_cast<size_t>(in.tellg()) + 1;
    size_t size = 3 * static_cast<size_t>(image.width) * image.height;
    if (start + size > bytes.size()) return Image{};
    image.rgb.assign(bytes.begin() + static_cast<ptrdiff_t>(start), bytes.begin() + static_cast<ptrdiff_t>(start + size));
    return image;
}

// How many places of the screenshot show the whole picture, pixel for pixel.
int PictureCopies(const Image& shot, int width, int height)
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
    std::string script =
        "export VELMORIN_INSTANCE_DIR=" + ScratchPath("instances") + " XDG_CONFIG_HOME=" + ScratchPath("config") +
        "\nunset QT_QPA_PLATFORM\n" + VELMORIN_VIEWER + " " + picture +
        " & viewer=$!\n"
        "for i in $(seq 150); do window=$(xdotool search --name '^Velmorin' | head -n 1); [ -n \"$window\" ] && break; sleep 0.1; done\n"
        "sleep 2\n"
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
    Image shown = ReadPpm(before);
    ASSERT_GT(shown.width, 0) << output;
    EXPECT_EQ(PictureCopies(shown, 64, 48), 1);
    Image cleared = ReadPpm(after);
    ASSERT_GT(cleared.width, 0) << output;
    EXPECT_EQ(PictureCopies(cleared, 64, 48), 0);
}

// The shell script that runs on the virtual display: the viewer with
// private settings (a "Delay Time" of 2, no looping) and the sound server's folder, up to
// the moment its window is found as $window.
std::string ViewerScript(const std::string& arguments)
{
    std::string config = ScratchPath("config");
    std::filesystem::create_directories(config + "/velmorin");
    std::string ini = "[velmorin]\nDelay Time=2\nContinuous Looping=NO\n";
    WriteFileBytes(config + "/velmorin/velmorin.ini", std::vector<uint8_t>(ini.begin(), ini.end()));
    return "export VELMORIN_INSTANCE_DIR=" + ScratchPath("instances") + " XDG_CONFIG_HOME=" + config +
           " XDG_RUNTIME_DIR=" + SoundServerRuntime() + "\nunset QT_QPA_PLATFORM\n" + VELMORIN_VIEWER + " " +
           arguments +
           " & viewer=$!\n"
           "for i in $(seq 150); do window=$(xdotool search --name '^Velmorin' | head -n 1); "
           "[ -n \"$window\" ] && break; sleep 0.1; done\n";
}

std::string RunOnDisplay(const std::string& script)
{
    std::string scriptPath = ScratchPath("run.sh");
    WriteFileBytes(scriptPath, std::vector<uint8_t>(script.begin(), script.end()));
    std::string output;
    EXPECT_EQ(RunCommand("env -u DISPLAY xvfb-run -a -s '-screen 0 800x600x24' bash " + scriptPath, &output), 0)
        << output;
    return output;
}

class XShowTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveTool("xvfb-run") || !HaveTool("xdotool") || !HaveTool("import") || !HaveTool("pactl"))
            GTEST_SKIP() << "needs xvfb-run, xdotool, ImageMagick's import and pactl";
        if (!StartSoundServer()) GTEST_SKIP() << "no PulseAudio server";
        first = MakeTestGif("first.gif", 64, 48);
        second = MakeTestGif("second.gif", 40, 30);
    }
    void TearDown() override { StopSoundServer(); }
    std::string Shot(const std::string& name)
    {
        return "import -window $window -depth 8 " + ScratchPath(name) + "\n";
    }
    std::string first, second;
};

TEST_F(XShowTest, AListGivenOnTheCommandLinePlaysInOrderWithItsWaits)
{
    // first.gif (in the directory entry's folder) for 3 s; a bad entry; a
    // 2-second sound, during which first.gif stays; then second.gif, found
    // beside the list, for the "Delay Time".
    std::string folder = ScratchPath("pictures");
    std::filesystem::create_directories(folder);
    std::filesystem::rename(first, folder + "/first.gif");
    WriteFileBytes(ScratchPath("tone.wav"), ToneWave(2.0));
    std::string text = folder + "\r\n3\r\nfirst.gif\r\nno-such-thing\r\ntone.wav\r\nsecond.gif\r\n";
    std::string list = ScratchPath("SHOW.VLS");
    WriteFileBytes(list, std::vector<uint8_t>(text.begin(), text.end()));
    std::string script = ViewerScript(list) + "sleep 1.5\n" + Shot("at1.ppm") + "sleep 2.5\npactl list short sink-inputs > " +
                         ScratchPath("playing.txt") + "\n" + Shot("at4.ppm") + "sleep 7\n" + Shot("at11.ppm") +
                         "kill $viewer\n";
    std::string output = RunOnDisplay(script);

    Image at1 = ReadPpm(ScratchPath("at1.ppm")), at4 = ReadPpm(ScratchPath("at4.ppm")),
          at11 = ReadPpm(ScratchPath("at11.ppm"));
    ASSERT_TRUE(at1.width > 0 && at4.width > 0 && at11.width > 0) << output;
    EXPECT_EQ(PictureCopies(at1, 64, 48), 1);
    EXPECT_EQ(PictureCopies(at4, 64, 48), 1);
    std::vector<uint8_t> playing = ReadFileBytes(ScratchPath("playing.txt"));
    EXPECT_FALSE(playing.empty()) << "no sound was playing 4 s in";
    EXPECT_EQ(PictureCopies(at11, 64, 48), 0);
    EXPECT_EQ(PictureCopies(at11, 40, 30), 1);
}

TEST_F(XShowTest, TwoFilesDraggedFromAnotherProgramPlayAsAShow)
{
    std::string script = ViewerScript("") + VELMORIN_DRAG_SOURCE + " " + first + " " + second +
                         " & source=$!\n"
                         "for i in $(seq 150); do from=$(xdotool search --name '^DragSource$' | head -n 1); "
                         "[ -n \"$from\" ] && break; sleep 0.1; done\n"
                         "sleep 1\n"
                         "eval $(xdotool getwindowgeometry --shell $window)\n"
                         "xdotool mousemove --window $from 80 80 mousedown 1\n"
                         "for step in 1 2 3 4 5 6; do xdotool mousemove $((X + WIDTH / 2 + step)) $((Y + HEIGHT / 2)); "
                         "sleep 0.2; done\n"
                         "xdotool mouseup 1\n"
                         "sleep 1.5\n" + Shot("dropped.ppm") + "sleep 3\n" + Shot("next.ppm") +
                         "kill $source $viewer\n";
    std::string output = RunOnDisplay(script);
    Image dropped = ReadPpm(ScratchPath("dropped.ppm")), next = ReadPpm(ScratchPath("next.ppm"));
    ASSERT_TRUE(dropped.width > 0 && next.width > 0) << output;
    EXPECT_EQ(PictureCopies(dropped, 64, 48), 1) << output;
    EXPECT_EQ(PictureCopies(next, 64, 48), 0) << output;
    EXPECT_EQ(PictureCopies(next, 40, 30), 1) << output;
}

} // namespace
