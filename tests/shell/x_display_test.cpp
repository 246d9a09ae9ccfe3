// The real program on a virtual X display, as a user sees it: the picture's
// exact pixels, a window that always comes up within reach, pictures beyond
// 16 bits scrolled to their end, loads that show their progress with the
// menu's Open and Exit grayed, lists and dragged files played as shows, and
// Space stepping through a folder.
// Skipped where Xvfb, xdotool or the sound server is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "tests/shell/support/sound_server.h"
#include "tests/shell/support/viewer_fixture.h"
#include "tests/shell/support/x_display.h"
#include "tests/support/test_support.h"

namespace {

const Colour kProgressBlue = RgbColour(0, 0, 127);
const Colour kFace = RgbColour(192, 192, 192);

// The most pixels of the progress colour in one row: the percent shown.
int ProgressShown(const Shot& shot)
{
    int most = 0;
    for (int y = 0; y < shot.height; ++y) most = std::max(most, shot.CountInRow(y, 0, shot.width, kProgressBlue));
    return most;
}

// The lowest grey level (mean of red, green and blue) inside the rectangle.
int Darkest(const Shot& shot, const Rect& area)
{
    int darkest = 255;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            Colour c = shot.At(x, y);
            darkest = std::min(darkest, (ColourRed(c) + ColourGreen(c) + ColourBlue(c)) / 3);
        }
    }
    return darkest;
}

// Runs the script on the display and reads the screenshot it took.
Shot RunForShot(const std::string& name, const std::string& settingsKeys, const std::string& body,
                const std::string& shot)
{
    std::string output;
    EXPECT_EQ(RunOnXDisplay(name, settingsKeys, body, &output), 0) << output;
    Shot screen = ReadShot(shot);
    EXPECT_GT(screen.width, 0) << output;
    return screen;
}

#define REQUIRE_X_TOOLS() \
    if (!HaveXDisplayTools()) GTEST_SKIP() << "needs xvfb-run, xdotool, xprop and ImageMagick's import"

TEST(XDisplayTest, WindowShowsThePicturesExactPixelsAndF4ClearsThem)
{
    REQUIRE_X_TOOLS();
    std::string picture = MakeTestGif("shown.gif", 64, 48);
    std::string before = ScratchPath("before.ppm"), after = ScratchPath("after.ppm"), title = ScratchPath("title.txt");
    std::string body = "$viewer " + picture + " & pid=$!\n" + kWaitForWindow +
                       "sleep 2\n"
                       "xdotool getwindowname $window > " + title + "\n"
                       "import -window $window -depth 8 " + before + "\n"
                       "xdotool windowfocus --sync $window key F4\n"
                       "sleep 2\n"
                       "import -window $window -depth 8 " + after + "\n"
                       "kill $pid\n";
    std::string output;
    ASSERT_EQ(RunOnXDisplay("show", "", body, &output), 0) << output;
    EXPECT_EQ(ReadFileText(title), "Velmorin  \n");
    Shot shown = ReadShot(before);
    ASSERT_GT(shown.width, 0) << output;
    EXPECT_EQ(PictureCopies(shown, 64, 48), 1);
    Shot cleared = ReadShot(after);
    ASSERT_GT(cleared.width, 0) << output;
    EXPECT_EQ(PictureCopies(cleared, 64, 48), 0);
}

// Runs the viewer with these arguments on a virtual display, with private
// settings (a "Delay Time" of 2, no looping) and the sound server's folder;
// then the rest of the script, which finds the window as $window.
std::string RunShowOnDisplay(const std::string& name, const std::string& arguments, const std::string& rest)
{
    std::string body = "export XDG_RUNTIME_DIR=" + SoundServerRuntime() + "\n$viewer " + arguments +
                       " & pid=$!\n" + kWaitForWindow + rest;
    std::string output;
    EXPECT_EQ(RunOnXDisplay(name, "Delay Time=2\nContinuous Looping=NO\n", body, &output), 0) << output;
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
    std::string Capture(const std::string& name)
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
    std::string rest = "sleep 1.5\n" + Capture("at1.ppm") + "sleep 2.5\npactl list short sink-inputs > " +
                       ScratchPath("playing.txt") + "\n" + Capture("at4.ppm") + "sleep 7\n" + Capture("at11.ppm") +
                       "kill $pid\n";
    std::string output = RunShowOnDisplay("show-list", list, rest);

    Shot at1 = ReadShot(ScratchPath("at1.ppm")), at4 = ReadShot(ScratchPath("at4.ppm")),
          at11 = ReadShot(ScratchPath("at11.ppm"));
    ASSERT_TRUE(at1.width > 0 && at4.width > 0 && at11.width > 0) << output;
    EXPECT_EQ(PictureCopies(at1, 64, 48), 1);
    EXPECT_EQ(PictureCopies(at4, 64, 48), 1);
    std::vector<uint8_t> playing = ReadFileBytes(ScratchPath("playing.txt"));
    EXPECT_FALSE(playing.empty()) << "no sound was playing 4 s in";
    EXPECT_EQ(PictureCopies(at11, 64, 48), 0);
    EXPECT_EQ(PictureCopies(at11, 40, 30), 1);
}

// The first as a file://localhost/ address, the second with blanks in its
// name; a file of another host is left out.
TEST_F(XShowTest, TwoFilesDraggedFromAnotherProgramPlayAsAShow)
{
    std::string spaced = ScratchPath("sec ond.gif");
    std::filesystem::rename(second, spaced);
    std::string rest = std::string(VELMORIN_DRAG_SOURCE) + " file://localhost" + first + " '" + spaced +
                       "' file://elsewhere" + first +
                       " & source=$!\n"
                       "for i in $(seq 150); do from=$(xdotool search --name '^DragSource$' | head -n 1); "
                       "[ -n \"$from\" ] && break; sleep 0.1; done\n"
                       "sleep 1\n"
                       "eval $(xdotool getwindowgeometry --shell $window)\n"
                       "xdotool mousemove --window $from 80 80 mousedown 1\n"
                       "for step in 1 2 3 4 5 6; do xdotool mousemove $((X + WIDTH / 2 + step)) $((Y + HEIGHT / 2)); "
                       "sleep 0.2; done\n"
                       "xdotool mouseup 1\n"
                       "sleep 1.5\n" + Capture("dropped.ppm") + "sleep 3\n" + Capture("next.ppm") +
                       "kill $source $pid\n";
    std::string output = RunShowOnDisplay("show-drag", "", rest);
    Shot dropped = ReadShot(ScratchPath("dropped.ppm")), next = ReadShot(ScratchPath("next.ppm"));
    ASSERT_TRUE(dropped.width > 0 && next.width > 0) << output;
    EXPECT_EQ(PictureCopies(dropped, 64, 48), 1) << output;
    EXPECT_EQ(PictureCopies(next, 64, 48), 0) << output;
    EXPECT_EQ(PictureCopies(next, 40, 30), 1) << output;
}

TEST(XDisplayTest, SpaceStepsThroughAFolderOfMixedFilesInNaturalOrderAndRoundToTheFirst)
{
    REQUIRE_X_TOOLS();
    // pic1.gif, Pic2.bmp, pic3.pcx, pic4.txt (no picture: passed over), PIC10.gif.
    std::string folder = ScratchPath("space");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::rename(MakeTestGif("pic1.gif", 64, 48), folder + "/pic1.gif");
    std::filesystem::rename(MakeBandBmp("Pic2.bmp", 30, 30), folder + "/Pic2.bmp");
    std::filesystem::rename(MakeBandPcx("pic3.pcx", 20, 10), folder + "/pic3.pcx");
    WriteFileBytes(folder + "/pic4.txt", {'n', 'o', 't', 'e', '\n'});
    std::filesystem::rename(MakeTestGif("PIC10.gif", 40, 30), folder + "/PIC10.gif");

    // Each step waits until the file it should show has been read and closed.
    const char* const steps[] = {"pic1.gif", "Pic2.bmp", "pic3.pcx", "PIC10.gif", "pic1.gif"};
    std::string body = "file=" + folder + "/pic1.gif\n$viewer $file & pid=$!\n" + kWaitForWindow;
    for (int i = 0; i < 5; ++i) {
        if (i > 0) body += "file=" + folder + "/" + steps[i] + "\nxdotool windowfocus --sync $window key space\n";
        body += std::string(kWaitForFileClosed) + "sleep 1\nimport -window $window -depth 8 " +
                ScratchPath("step" + std::to_string(i) + ".ppm") + "\n";
    }
    body += "kill $pid\n";
    std::string output;
    ASSERT_EQ(RunOnXDisplay("space", "", body, &output), 0) << output;

    std::vector<Shot> shots;
    for (int i = 0; i < 5; ++i) {
        shots.push_back(ReadShot(ScratchPath("step" + std::to_string(i) + ".ppm")));
        ASSERT_GT(shots.back().width, 0) << steps[i] << output;
    }
    for (int i : {0, 4}) {
        EXPECT_EQ(PictureCopies(shots[i], 64, 48), 1) << "step " << i;
        EXPECT_EQ(shots[i].Count(BandColour(1)), 0) << "step " << i;
    }
    // The bitmap: one band of 30 rows; the PCX: two bands of 10.
    EXPECT_EQ(shots[1].Count(BandColour(1)), 64 * 30);
    EXPECT_EQ(PictureCopies(shots[1], 64, 48), 0);
    EXPECT_EQ(shots[2].Count(BandColour(1)), 64 * 10);
    EXPECT_EQ(shots[2].Count(BandColour(2)), 64 * 10);
    EXPECT_EQ(PictureCopies(shots[3], 40, 30), 1);
    EXPECT_EQ(shots[3].Count(BandColour(2)), 0);
}

TEST(XDisplayTest, ASavedPlaceOffTheScreenComesBackWithinReachAndTheWindowHasAMinimum)
{
    REQUIRE_X_TOOLS();
    std::string shot = ScratchPath("placed.ppm"), hints = ScratchPath("hints.txt");
    std::string body = std::string("$viewer & pid=$!\n") + kWaitForWindow + "sleep 1.5\nimport -window root -depth 8 " +
                       shot + "\nxprop -id $window WM_NORMAL_HINTS > " + hints + "\nkill $pid\n";
    Shot screen = RunForShot("placed", "Left=-2000\nTop=20\nRight=-1000\nBottom=420\n", body, shot);
    ASSERT_GT(screen.width, 0);
    // The status bar runs along the whole window, in the face colour.
    EXPECT_GT(screen.Count(kFace), 2000) << "the window is out of sight";
    // The window manager may not shrink it below both scroll bars with their
    // thumbs, the caption and the menu (76 x 116 with the frame).
    EXPECT_NE(ReadFileText(hints).find("minimum size: 68 by 88"), std::string::npos) << ReadFileText(hints);
}

// At twice the density the saved place comes back exactly, run after run.
TEST(XDisplayTest, TheSavedPlaceRoundTripsAtScaleFactorTwo)
{
    REQUIRE_X_TOOLS();
    std::string places = ScratchPath("places.txt");
    std::string body = "rm -f " + places + "\nexport QT_SCALE_FACTOR=2\nfor run in 1 2 3; do\n$viewer & pid=$!\n" +
                       kWaitForWindow +
                       "sleep 0.5\nxdotool windowmove $window $((100 + run * 10)) 80\nsleep 0.5\n"
                       "xdotool windowfocus --sync $window key alt+F4\nwait $pid\n"
                       "grep -E '^(Left|Top|Right|Bottom)=' $config/velmorin/velmorin.ini | tr '\\n' ' ' >> " +
                       places + "\necho >> " + places + "\ndone\n";
    std::string output;
    ASSERT_EQ(RunOnXDisplay("scaled", "Save Settings=YES\nLeft=20\nTop=20\nRight=300\nBottom=250\n", body, &output),
              0)
        << output;
    // Each run moved the window; its size stayed 280 x 230.
    std::istringstream lines(ReadFileText(places));
    int runs = 0;
    for (std::string line; std::getline(lines, line); ++runs) {
        int left = 0, top = 0, right = 0, bottom = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "Left=%d Top=%d Right=%d Bottom=%d", &left, &top, &right, &bottom), 4)
            << line;
        EXPECT_GE(left, 55) << line;
        EXPECT_EQ(right - left, 280) << line;
        EXPECT_EQ(bottom - top, 230) << line;
    }
    EXPECT_EQ(runs, 3);
}

TEST(XDisplayTest, APictureTallerThanSixteenBitsScrollsToItsLastRow)
{
    REQUIRE_X_TOOLS();
    std::string picture = MakeBandBmp("tall.bmp", 40000, 160);   // bands 1 to 250
    std::string shot = ScratchPath("end.ppm");
    std::string body = "file=" + picture + "\n$viewer $file & pid=$!\n" + kWaitForWindow + kWaitForFileClosed +
                       "sleep 0.5\n"
                       "xdotool windowfocus --sync $window key --repeat 200 --delay 5 Next\n"
                       "sleep 2\nimport -window root -depth 8 " + shot + "\nkill $pid\n";
    Shot screen = RunForShot("tall", "Horizontally Center Image=NO\nVertically Center Image=NO\n", body, shot);
    ASSERT_GT(screen.width, 0);
    // The last band fills its 160 rows at the bottom; the top is out of sight.
    EXPECT_EQ(screen.Count(BandColour(250)), 64 * 160);
    EXPECT_GT(screen.Count(BandColour(249)), 0);
    EXPECT_EQ(screen.Count(BandColour(1)), 0);
}

// Script lines: a test that the Files menu has been drawn, its white showing
// right of its items (the window at its default place, 40, 40). Mapped is not
// enough: a busy program draws a popup some time after it maps it.
const char* const kMenuDrawnTest =
    "menu_drawn() { import -window root -crop 1x1+150+110 -depth 8 txt:- | grep -q '#FFFFFF'; }\n";
// Script lines: the stopped program ($pid) runs in slices of 20 ms until the
// menu is drawn, however busy the machine (a sanitized build on a loaded one
// may want seconds of them), and is left stopped.
const char* const kRunStoppedUntilMenuDrawn =
    "for i in $(seq 500); do kill -CONT $pid; sleep 0.02; kill -STOP $pid; menu_drawn && break; done\n"
    "echo \"the menu was drawn after $i slices\"\n";
// Script lines: close the menu and open it again once the view has drawn
// over the old one.
const char* const kReopenMenu =
    "xdotool key Escape\nfor i in $(seq 200); do menu_drawn || break; sleep 0.05; done\n"
    "xdotool click 1\nfor i in $(seq 200); do menu_drawn && break; sleep 0.05; done\n";

TEST(XDisplayTest, DuringALoadTheMenuShowsOpenAndExitGrayed)
{
    REQUIRE_X_TOOLS();
    // A load of half a second at least: the menu needs the display's turns
    // as well as ours, and a slice on a loaded machine may read a lot of rows.
    std::string picture = MakeLongBmp("menu.bmp", 4000000);
    std::string during = ScratchPath("during.ppm"), after = ScratchPath("after.ppm");
    std::string body = std::string(kMenuDrawnTest) + "file=" + picture + " fraction=3\n$viewer $file & pid=$!\n" +
                       kWaitForWindow + kRunUntilPartWayThroughFile + "xdotool mousemove --sync 60 48 click 1\n" +
                       kRunStoppedUntilMenuDrawn + "import -window root -depth 8 " + during + "\nkill -CONT $pid\n" +
                       kWaitForFileClosed + kReopenMenu + "import -window root -depth 8 " + after + "\nkill $pid\n";
    std::string output;
    ASSERT_EQ(RunOnXDisplay("menu", "", body, &output), 0) << output;
    Shot loading = ReadShot(during), loaded = ReadShot(after);
    ASSERT_GT(loading.width, 0) << output;
    ASSERT_GT(loaded.width, 0) << output;
    int progress = ProgressShown(loading);
    ASSERT_TRUE(progress > 0 && progress < 100) << "the load was not under way when the menu was seen";
    // The items' text in the opened Files menu, below the window's top-left
    // corner (the default place, 40, 40): all gray during the load, black after.
    Rect items{40 + 27, 40 + 22, 40 + 120, 40 + 82};
    EXPECT_GE(Darkest(loading, items), 150) << output;
    EXPECT_LE(Darkest(loaded, items), 60) << output;
}

TEST(XDisplayTest, ALoadWithoutSharingShowsItsProgressAndRows)
{
    REQUIRE_X_TOOLS();
    // Half a second of load at least: the screen, up to a frame behind the
    // decoder, is then caught part way. Stopped a tenth of the way in, since
    // a sanitized build reads this file many times slower.
    std::string picture = MakeLongTopDownBmp("long.bmp", 4000000);
    std::string shot = ScratchPath("loading.ppm"), state = ScratchPath("state.txt");
    std::string body = "file=" + picture + " fraction=10\n$viewer $file & pid=$!\n" + kRunUntilPartWayThroughFile +
                       "echo \"$pos of $size\" > " + state + "\n"
                       "import -window root -depth 8 " + shot + "\nkill -CONT $pid\nkill $pid\n";
    Shot screen = RunForShot("long", "CPU Sharing Enabled=NO\nVertically Center Image=NO\n", body, shot);
    ASSERT_GT(screen.width, 0);
    int percent = ProgressShown(screen);
    EXPECT_TRUE(percent > 2 && percent < 50) << percent << "% shown, stopped at " << ReadFileText(state);
    // The rows decoded so far fill the view's top, the second band whole.
    EXPECT_GE(screen.Count(BandColour(1)), 64 * 128);
    EXPECT_EQ(screen.Count(BandColour(2)), 64 * 128);
}

// Runs the viewer on these arguments; once the script lines `ready` have
// reached the state to stop (and written "ready" to $timing), presses Escape
// and waits until the test `stopped` holds. The seconds between, or -1.
double SecondsFromEscape(const std::string& name, const std::string& arguments, const std::string& ready,
                         const std::string& stopped)
{
    std::string timing = ScratchPath(name + "-timing.txt");
    std::filesystem::remove(timing);
    std::string rest = "timing=" + timing + "\n" + ready +
                       "start=$(date +%s.%N)\nxdotool windowfocus --sync $window key Escape\n"
                       "for i in $(seq 1200); do " + stopped + " && break; sleep 0.05; done\n"
                       "awk \"BEGIN { print \\\"after\\\", $(date +%s.%N) - $start }\" >> $timing\nkill $pid\n";
    std::string output = RunShowOnDisplay(name, arguments, rest);
    std::string seen = ReadFileText(timing);
    double seconds = -1;
    EXPECT_EQ(std::sscanf(seen.c_str(), "ready\nafter %lf", &seconds), 1) << seen << output;
    return seconds;
}

// Escape stops a ten-minute wave at once: the server is left with no stream.
TEST_F(XShowTest, EscapeStopsATenMinuteWaveAtOnce)
{
    WriteFileBytes(ScratchPath("long.wav"), ToneWave(600.0));
    const char* playing = "[ $(pactl list short sink-inputs 2>/dev/null | wc -l) -gt 0 ]";
    std::string ready = std::string("for i in $(seq 300); do ") + playing +
                        " && echo ready >> $timing && break; sleep 0.1; done\nsleep 0.5\n";
    double seconds = SecondsFromEscape("long-wave", ScratchPath("long.wav"), ready, std::string("! ") + playing);
    std::printf("Escape to no sink input: %.3f s\n", seconds);
    EXPECT_LT(seconds, 2.0) << "measured from the key, on a loaded machine";
}

// A list of 200,000 references to itself (each a failed load) keeps a step
// reading for a long while; Escape still ends the show at once, closing the list.
TEST_F(XShowTest, EscapeEndsAStepThroughTwoHundredThousandEntriesAtOnce)
{
    std::string list = ScratchPath("SELF.VLS");
    std::string text = first + "\n";
    text.reserve(200000 * (list.size() + 1));
    for (int i = 0; i < 200000; ++i) text += list + "\n";
    WriteFileBytes(list, std::vector<uint8_t>(text.begin(), text.end()));
    // The first picture shows for the 2-second delay; then the long step begins.
    // The step closes the list for a moment whenever it hands on a message,
    // so one look may miss it: look a few times.
    std::string reading = "ls -l /proc/$pid/fd 2>/dev/null | grep -qF " + list;
    std::string ready = "sleep 3.5\nfor i in $(seq 20); do " + reading + " && echo ready >> $timing && break; sleep 0.02; done\n";
    double seconds = SecondsFromEscape("self-list", list, ready, "! " + reading);
    std::printf("Escape to the list closed: %.3f s\n", seconds);
    EXPECT_LT(seconds, 2.0) << "measured from the key, on a loaded machine";
}

// SIGTERM, SIGINT, SIGHUP and a lost display connection do what Exit does:
// the settings are written (the window's new place) and the temporary list
// of the files named at start is deleted.
TEST(XDisplayTest, EndSignalsAndALostDisplayDoWhatExitDoes)
{
    REQUIRE_X_TOOLS();
    std::string a = MakeTestGif("a.gif", 16, 16), b = MakeTestGif("b.gif", 16, 16);
    // One display for all (the lost one last): displays started one after
    // another in quick succession can trip over each other's clean-up. A
    // client stays connected throughout, since an X server resets (and
    // refuses connections for a moment) whenever its last client leaves.
    const std::pair<const char*, const char*> ends[] = {
        {"TERM", "kill -TERM $pid"},
        {"INT", "kill -INT $pid"},
        {"HUP", "kill -HUP $pid"},
        {"lost-display", "kill $(cat /tmp/.X${DISPLAY#:}-lock)"},
    };
    std::string body = "xprop -root -spy > /dev/null & keep=$!\n";
    for (const auto& [what, end] : ends) {
        std::string folder = ScratchPath(std::string("end-") + what);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder + "/tmp");
        std::filesystem::create_directories(folder + "/config/velmorin");
        std::string ini = "[velmorin]\nSave Settings=YES\nLeft=20\nTop=20\nRight=300\nBottom=250\n";
        WriteFileBytes(folder + "/config/velmorin/velmorin.ini", std::vector<uint8_t>(ini.begin(), ini.end()));
        body += "folder=" + folder + "\nTMPDIR=$folder/tmp XDG_CONFIG_HOME=$folder/config $viewer " + a + " " + b +
                " & pid=$!\n" + kWaitForWindow + "sleep 1\nls $folder/tmp > $folder/before\n" +
                "xdotool windowmove --sync $window 123 77\nsleep 1\n" + end +
                "\nwait $pid\necho \"" + what + ": status $?\"\nls $folder/tmp > $folder/after\n";
    }
    std::string output;
    RunOnXDisplay("end", "", body + "kill $keep\n", &output);
    for (const auto& [what, end] : ends) {
        std::string folder = ScratchPath(std::string("end-") + what);
        EXPECT_NE(ReadFileText(folder + "/before").find("VLS"), std::string::npos) << what << ": no list\n" << output;
        EXPECT_EQ(ReadFileText(folder + "/after").find("VLS"), std::string::npos)
            << what << ": the temporary list was left\n" << output;
        std::string settings = ReadFileText(folder + "/config/velmorin/velmorin.ini");
        EXPECT_EQ(settings.find("Left=20\n"), std::string::npos)
            << what << ": the settings were not written\n" << settings << output;
    }
}

// Without a display the toolkit is never started: one line naming the display, and 1.
TEST(XDisplayTest, WithoutADisplayTheViewerSaysSoInOneLine)
{
    const std::pair<const char*, const char*> cases[] = {
        {"env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY=:99999", "velmorin: cannot open the display :99999\n"},
        {"env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb DISPLAY=:99999", "velmorin: cannot open the display :99999\n"},
        {"env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY -u DISPLAY",
         "velmorin: no display to show the window on (DISPLAY is not set)\n"},
    };
    for (const auto& [environment, line] : cases) {
        std::string output;
        int status = RunCommand(std::string(environment) + " " + VELMORIN_VIEWER + " p.gif", &output);
        EXPECT_EQ(status, 1) << environment;
        EXPECT_EQ(output, line) << environment;
    }
}

} // namespace
