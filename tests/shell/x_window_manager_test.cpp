// The real program under a window manager (openbox) on a virtual X display,
// driven by keys as a user would: saving in place, help at its section, keys
// after a menu, leaving full screen. Skipped where openbox or the X tools are
// missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/shell/support/viewer_fixture.h"
#include "tests/shell/support/x_display.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

class XWindowManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveXDisplayTools() || !HaveTool("openbox")) GTEST_SKIP() << "needs openbox and the X display tools";
    }
    // Runs the viewer with these arguments from folder under openbox (after
    // the prelude), then the actions once its window is up and active
    // ($window, $pid).
    std::string Run(const std::string& name, const std::string& folder, const std::string& arguments,
                    const std::string& actions, const std::string& settingsKeys = "", const std::string& prelude = "")
    {
        std::string body = "cd '" + folder + "'\n" + prelude + kStartWindowManager + "$viewer " + arguments +
                           " & pid=$!\n" +
                           kWaitForWindow + WaitForWindow("--onlyvisible --name '^Velmorin  $'") +
                           "xdotool windowactivate --sync $window\n" + actions +
                           "\nkill $pid 2>/dev/null; wait $pid 2>/dev/null; kill $wm; wait $wm 2>/dev/null; true\n";
        std::string output;
        EXPECT_EQ(RunOnXDisplay(name, settingsKeys, body, &output), 0) << output;
        return output;
    }
};

std::string Listing(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names) text += name + " ";
    return text;
}

// Save As from the menu, these keys in the chooser, then Return; a question
// whether to replace a file is answered yes.
std::string SaveWithKeys(const std::string& keys)
{
    return "xdotool key alt+f; sleep 0.8; xdotool key s\n" + WaitForWindow("--onlyvisible --name 'Save As$'") +
           "sleep 1\n" + keys +
           "\nxdotool key Return\n"
           "for i in $(seq 50); do n=$(xdotool search --onlyvisible --name 'Save As$' | wc -l); "
           "[ \"$n\" != 1 ] && break; sleep 0.1; done\n"
           "[ \"$n\" = 2 ] && xdotool key y\n" +
           WaitForWindow("--onlyvisible --name 'Save As$'", true) + "sleep 1\n";
}

TEST_F(XWindowManagerTest, SaveProposesTheFilesOwnNameAndChangesOnlyItsExtension)
{
    // The picture is given relative to the current folder, as "sub/s1.gif".
    // Alt+N goes to the name field, Tab from there to the type list.
    const std::string kToTypeList = "xdotool key alt+n; sleep 0.3; xdotool key Tab; sleep 0.3; xdotool key ";
    struct Case {
        const char* what;
        std::string keys;
        const char* folder;     // below sub/
        const char* listing;
    };
    const Case cases[] = {
        {"the name as proposed", "", "", "fx s1.gif "},
        {"the type changed to BMP", kToTypeList + "Down", "", "fx s1.bmp s1.gif "},
        {"a folder entered, then the type changed",
         "xdotool key alt+n; sleep 0.3; xdotool type fx/; xdotool key Return; sleep 1\n" + kToTypeList +
             "Down; sleep 0.5; xdotool key alt+n; sleep 0.3; xdotool key Home; xdotool type pic",
         "fx", "pic.bmp "},
    };
    for (const Case& c : cases) {
        std::string root = ScratchPath("save-in-place");
        fs::remove_all(root);
        fs::create_directories(root + "/sub/fx");
        std::string picture = MakeTestGif("s1.gif", 40, 30);
        fs::rename(picture, root + "/sub/s1.gif");
        RunCommand("touch -d 2001-01-01 '" + root + "/sub/s1.gif'");
        std::string output = Run("save", root, "sub/s1.gif", SaveWithKeys(c.keys));
        EXPECT_EQ(Listing(root + "/sub/" + c.folder), c.listing) << c.what << "\n" << output;
        EXPECT_EQ(Listing(root), "sub ") << c.what;
        bool rewritten = fs::last_write_time(root + "/sub/s1.gif") > fs::file_time_type::clock::now() - std::chrono::hours(1);
        EXPECT_EQ(rewritten, c.listing == std::string("fx s1.gif ")) << c.what;
    }
}

// A "browser" registered for HTML pages in a private desktop set-up: it
// writes each address it is given into the log.
std::string RegisterLoggingBrowser(const std::string& log)
{
    std::string data = ScratchPath("browser-data"), script = ScratchPath("browser.sh");
    fs::remove_all(data);
    fs::create_directories(data + "/applications");
    fs::remove(log);
    std::string logger = "#!/bin/sh\necho \"$1\" >> '" + log + "'\n";
    WriteFileBytes(script, std::vector<uint8_t>(logger.begin(), logger.end()));
    fs::permissions(script, fs::perms::owner_all);
    std::string entry = "[Desktop Entry]\nType=Application\nName=Logging browser\nExec=" + script +
                        " %u\nMimeType=text/html;\n";
    WriteFileBytes(data + "/applications/logging-browser.desktop", std::vector<uint8_t>(entry.begin(), entry.end()));
    return "export XDG_DATA_HOME=" + data + " XDG_DATA_DIRS=/usr/share\n"
           "xdg-mime default logging-browser.desktop text/html\n";
}

// The page a logged address leads to, followed through a local page that
// forwards (a refresh of no delay) as a browser would.
std::string Destination(const std::string& address)
{
    std::string path = address.rfind("file://", 0) == 0 ? address.substr(7) : address;
    std::string page = ReadFileText(path);
    const std::string refresh = "http-equiv=\"refresh\" content=\"0; url=";
    size_t at = page.find(refresh);
    if (at == std::string::npos) return address;
    at += refresh.size();
    return page.substr(at, page.find('"', at) - at);
}

TEST_F(XWindowManagerTest, HelpReachesTheBrowserAtItsSection)
{
    std::string log = ScratchPath("browser.log");
    std::string picture = MakeTestGif("help.gif", 40, 30);
    std::string waitForLines = "for i in $(seq 100); do [ $(cat " + log + " 2>/dev/null | wc -l) -ge $n ] && break; "
                               "sleep 0.1; done\n";
    std::string output = Run("help", ScratchPath(""), picture,
        "xdotool key F1; n=1; " + waitForLines + "xdotool key shift+F1; n=2; " + waitForLines +
        "xdotool key alt+f; sleep 0.8; xdotool key o\n" + WaitForWindow("--onlyvisible --name 'Open$'") +
        "xdotool key F1; n=3; " + waitForLines + "xdotool key Escape\n", "", RegisterLoggingBrowser(log));
    std::string manual = "file://" + std::string(VELMORIN_VIEWER);
    manual = manual.substr(0, manual.rfind('/') + 1) + "manual.html";
    std::istringstream lines(ReadFileText(log));
    std::vector<std::string> reached;
    for (std::string line; std::getline(lines, line);) reached.push_back(Destination(line));
    EXPECT_EQ(reached, (std::vector<std::string>{manual + "#index", manual + "#using-help", manual + "#file-dialogs"}))
        << output;
}

// Alt+F opens the Files menu, Escape closes it: the next key is the picture's.
TEST_F(XWindowManagerTest, KeysReachThePictureRightAfterAMenuClosed)
{
    std::string picture = MakeTestGif("menu.gif", 64, 48);
    std::string before = ScratchPath("menu-before.ppm"), after = ScratchPath("menu-after.ppm");
    std::string state = ScratchPath("menu-state.txt");
    struct Case {
        const char* key;
        bool cleared, fullScreen;
    };
    for (const Case& c : {Case{"F4", true, false}, Case{"F2", false, true}}) {
        fs::remove(state);
        std::string output = Run("menu", ScratchPath(""), picture,
            "import -window root -depth 8 " + before + "\n"
            "xdotool key alt+f; sleep 0.8; xdotool key Escape; sleep 0.5; xdotool key " + c.key + "\nsleep 2\n"
            "import -window root -depth 8 " + after + "\n"
            "xprop -id $window _NET_WM_STATE > " + state + "\n");
        EXPECT_EQ(PictureCopies(ReadShot(before), 64, 48), 1) << c.key << "\n" << output;
        EXPECT_EQ(PictureCopies(ReadShot(after), 64, 48), c.cleared ? 0 : 1) << c.key;
        EXPECT_EQ(ReadFileText(state).find("FULLSCREEN") != std::string::npos, c.fullScreen) << c.key;
    }
}

// Script lines: wait (at most 5 s) until $window is full screen, or is not.
std::string WaitForFullScreen(bool on)
{
    return std::string("for i in $(seq 50); do xprop -id $window _NET_WM_STATE | grep -q FULLSCREEN") +
           (on ? " && " : " || ") + "break; sleep 0.1; done; sleep 0.5\n";
}

TEST_F(XWindowManagerTest, LeavingFullScreenPutsTheWindowBackExactly)
{
    std::string picture = MakeTestGif("full.gif", 64, 48);
    std::string places = ScratchPath("places.txt");
    fs::remove(places);
    std::string place = "xwininfo -id $window | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} "
                        "/Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}' >> " + places + "\n";
    std::string cycles;
    for (int i = 0; i < 3; ++i)
        cycles += "xdotool key F2\n" + WaitForFullScreen(true) + "xdotool key F2\n" + WaitForFullScreen(false) + place;
    std::string output = Run("full", ScratchPath(""), picture, place + cycles +
        "xdotool key alt+f; sleep 0.8; xdotool key x\n"
        "for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n",
        "Save Settings=YES\nSize and Location=YES\nLeft=100\nTop=80\nRight=500\nBottom=400\n");
    std::istringstream lines(ReadFileText(places));
    std::vector<std::string> seen;
    for (std::string line; std::getline(lines, line);) seen.push_back(line);
    ASSERT_EQ(seen.size(), 4u) << output;
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], seen[0]) << "after leaving full screen " << i << " times";
    std::string ini = ReadFileText(ScratchPath("full-config") + "/velmorin/velmorin.ini");
    for (const char* key : {"Left=100\n", "Top=80\n", "Right=500\n", "Bottom=400\n"})
        EXPECT_NE(ini.find(key), std::string::npos) << key << " in\n" << ini;
}

// Keys with no role of their own end full screen, as every such key does.
TEST_F(XWindowManagerTest, AnyKeyWithoutARoleLeavesFullScreen)
{
    std::string picture = MakeTestGif("keys.gif", 64, 48);
    std::string results = ScratchPath("keys.txt");
    fs::remove(results);
    const char* keys[] = {"Insert", "Menu", "Print", "Caps_Lock", "Num_Lock", "Scroll_Lock", "comma", "q"};
    std::string actions;
    for (const char* key : keys) {
        // A key that stays is followed by F2, which leaves full screen for the next.
        actions += "xdotool key F2\n" + WaitForFullScreen(true) + "xdotool key " + key + "\n" +
                   WaitForFullScreen(false) + "xprop -id $window _NET_WM_STATE | grep -q FULLSCREEN && state=stayed "
                   "|| state=left\necho " + key + " $state >> " + results + "\n"
                   "[ $state = stayed ] && xdotool key F2\n" + WaitForFullScreen(false);
    }
    std::string output = Run("keys", ScratchPath(""), picture, actions);
    std::string want;
    for (const char* key : keys) want += std::string(key) + " left\n";
    EXPECT_EQ(ReadFileText(results), want) << output;
}

// On a screen of 800 x 600 the default window shows every status field
// (CROP, in crop mode, right of the progress field); a debug box is as wide
// as its caption needs ("GIF - Header Block", about 120 pixels of words and
// the title bar's buttons: a box sized to its two short lines is 160).
TEST_F(XWindowManagerTest, TheDefaultWindowAndItsBoxesFitASmallScreen)
{
    std::string picture = MakeTestGif("small.gif", 64, 48);
    std::string before = ScratchPath("small-before.ppm"), after = ScratchPath("small-after.ppm");
    std::string sizes = ScratchPath("small-sizes.txt");
    fs::remove(sizes);
    std::string output = Run("small", ScratchPath(""), picture,
        WaitForWindow("--onlyvisible --name '^GIF - Header Block$'") +
        "xwininfo -id $(xdotool search --onlyvisible --name '^GIF - Header Block$' | head -n 1) | "
        "awk '/Width:/ {print $2}' > " + sizes + "\n"
        "for i in $(seq 20); do xdotool search --onlyvisible --name '^GIF - ' >/dev/null || break; "
        "xdotool key Return; sleep 0.5; done\n"
        "xwininfo -id $window | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} "
        "/Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}' >> " + sizes + "\n"
        "import -window root -depth 8 " + before + "\nxdotool key F5; sleep 1.5\n"
        "import -window root -depth 8 " + after + "\n",
        "Debug Enabled=YES\n");
    std::istringstream in(ReadFileText(sizes));
    int boxWidth = 0, x = 0, y = 0, width = 0, height = 0;
    in >> boxWidth >> x >> y >> width >> height;
    EXPECT_GE(boxWidth, 200) << output;
    Shot shown = ReadShot(before), cropping = ReadShot(after);
    ASSERT_GT(shown.width, 0) << output;
    ASSERT_GT(cropping.width, 0) << output;
    // The status bar is the window's lowest 19 rows; its progress field is blue.
    int progressEnd = 0;
    for (int row = y + height - 19; row < y + height; ++row)
        for (int column = x; column < x + width; ++column)
            if (shown.At(column, row) == RgbColour(0, 0, 127)) progressEnd = std::max(progressEnd, column);
    ASSERT_GT(progressEnd, 0) << "no progress field";
    int changed = 0;
    for (int row = y + height - 19; row < y + height; ++row)
        for (int column = progressEnd + 2; column < x + width; ++column)
            changed += shown.At(column, row) != cropping.At(column, row);
    EXPECT_GT(changed, 0) << "the mode field's CROP is not to be seen";
}

// At a scale factor of 2 the status bar's words are drawn at the screen's
// own density: their pixels do not come in the doubled pairs of a picture
// made at half the size.
TEST_F(XWindowManagerTest, StatusTextIsSharpAtScaleTwo)
{
    std::string picture = MakeTestGif("sharp.gif", 64, 48);
    std::string shot = ScratchPath("sharp.ppm"), place = ScratchPath("sharp.txt");
    std::string output = Run("sharp", ScratchPath(""), picture,
        "sleep 1\nxwininfo -id $window | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} "
        "/Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}' > " + place + "\n"
        "import -window root -depth 8 " + shot + "\n", "", "export QT_SCALE_FACTOR=2\n");
    std::istringstream in(ReadFileText(place));
    int x = 0, y = 0, width = 0, height = 0;
    in >> x >> y >> width >> height;
    Shot screen = ReadShot(shot);
    ASSERT_GT(screen.width, 0) << output;
    // Blocks of 2 x 2 screen pixels (one pixel of ours) in the bar's lowest
    // 2 x 19 rows that hold text: black, below the bar's black top line.
    int textBlocks = 0, unevenBlocks = 0;
    for (int row = y + height - 36; row + 1 < y + height; row += 2) {
        for (int column = x; column + 1 < x + width; column += 2) {
            Colour c[4] = {screen.At(column, row), screen.At(column + 1, row), screen.At(column, row + 1),
                           screen.At(column + 1, row + 1)};
            bool text = false, even = true;
            for (Colour p : c) {
                text = text || p == RgbColour(0, 0, 0);
                even = even && p == c[0];
            }
            textBlocks += text;
            unevenBlocks += text && !even;
        }
    }
    EXPECT_GT(textBlocks, 20) << output;
    EXPECT_GT(unevenBlocks, textBlocks / 4) << textBlocks << " blocks of text";
}

} // namespace
