// A picture loading with "CPU Sharing Enabled": one message per row reaches
// the window, with the load's commands grayed, and whatever the user does
// meanwhile leaves the program sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "core/display.h"
#include "core/image.h"
#include "core/state.h"
#include "core/yield.h"
#include "formats/drivers.h"
#include "platform/base/strings.h"
#include "platform/window/headless.h"
#include "platform/window/host.h"
#include "platform/window/paint.h"
#include "resources/commands.h"
#include "shell/shell.h"
#include "shell/status_bar.h"
#include "tests/shell/support/viewer_fixture.h"

namespace {

// What a probe window saw when the yield handed it its message.
struct Seen {
    uint16_t openState, exitState, settingsState, aboutState, saveState;
    uint16_t busy;
    Colour firstRow;
};
std::vector<Seen> seen;

int32_t ProbeProc(WindowId window, uint16_t message, uint16_t wParam, int32_t lParam)
{
    if (message != WM_USER) return DefaultWindowProc(window, message, wParam, lParam);
    seen.push_back(Seen{MenuItemState(Shell.menu, kCmdOpen), MenuItemState(Shell.menu, kCmdExit),
                        MenuItemState(Shell.menu, kCmdSettings), MenuItemState(Shell.menu, kCmdAbout),
                        MenuItemState(Shell.menu, kCmdSave), yieldBusy, SeenAt(View.originX, View.originY)});
    return 0;
}

class LoadTest : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        seen.clear();
        RegisterWindowClass({"Probe", 0, ProbeProc, kCursorShapeArrow, false, nullptr});
        probe = CreateWindowOf("Probe", "", 0, 0, 0, 1, 1, kNoWindow, 0);
        Settings.statusBarVisible = 0;
        Settings.centerHorizontally = Settings.centerVertically = 0;
        Settings.cpuSharingEnabled = 1;
        SetClientSize(400, 300);
        ASSERT_EQ(SetCurrentPath(MakeTestGif("big.gif", 200, 600)), 0);
    }
    WindowId probe = kNoWindow;
};

TEST_F(LoadTest, ClearDuringAYieldingLoadEmptiesTheWindowWithoutAMessage)
{
    PostMessageTo(probe, WM_USER, 0, 0);
    PostMessageTo(probe, WM_USER, 0, 0);
    PostMessageTo(Shell.mainWindow, WM_KEYDOWN, VK_F4, 0);
    // A cancelled load is no failure: no message, and an empty picture.
    EXPECT_EQ(OpenByProbing(), kOk);
    Pump();
    ASSERT_EQ(seen.size(), 2u);
    for (const Seen& s : seen) {
        EXPECT_TRUE(s.openState & MF_GRAYED);
        EXPECT_TRUE(s.exitState & MF_GRAYED);
        EXPECT_TRUE(s.settingsState & MF_GRAYED);
        EXPECT_TRUE(s.aboutState & MF_GRAYED);
        EXPECT_TRUE(s.saveState & MF_GRAYED);
        EXPECT_EQ(s.busy, 1);
    }
    // The first row was on the screen by the second yield.
    EXPECT_EQ(seen[1].firstRow, TestGifColour(0, 0));
    EXPECT_TRUE(Headless.boxes.empty());
    EXPECT_FALSE(CurrentImage.deviceBitmap);
    EXPECT_TRUE(MenuItemState(Shell.menu, kCmdSave) & MF_GRAYED);
    EXPECT_FALSE(MenuItemState(Shell.menu, kCmdOpen) & MF_GRAYED);
    EXPECT_FALSE(MenuItemState(Shell.menu, kCmdExit) & MF_GRAYED);
    EXPECT_EQ(SeenAt(0, 0), RgbColour(0, 0, 0));
    EXPECT_EQ(yieldBusy, 0);
}

TEST_F(LoadTest, WithoutSharingTheClearWaitsForTheLoad)
{
    Settings.cpuSharingEnabled = 0;
    PostMessageTo(probe, WM_USER, 0, 0);
    PostMessageTo(Shell.mainWindow, WM_KEYDOWN, VK_F4, 0);
    EXPECT_EQ(OpenByProbing(), 0);
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(CurrentImage.deviceBitmap);
    Pump();
    EXPECT_FALSE(CurrentImage.deviceBitmap);
}

// Whenever the toolkit runs during a load (its menus open then), Open and
// Exit are grayed, whether or not a message waits; afterwards they are not.
struct ToolkitTurns {
    int turns = 0;
    int openEnabled = 0;
    int exitEnabled = 0;
};
ToolkitTurns turns;

void NoteToolkitTurn()
{
    if (!CurrentImage.deviceBitmap || CurrentImage.complete) return;
    ++turns.turns;
    turns.openEnabled += !(MenuItemState(Shell.menu, kCmdOpen) & MF_GRAYED);
    turns.exitEnabled += !(MenuItemState(Shell.menu, kCmdExit) & MF_GRAYED);
}

TEST_F(LoadTest, TheMenuShowsOpenAndExitGrayedAllThroughALoad)
{
    turns = ToolkitTurns{};
    HostOps saved = Host;
    Host.pollEvents = NoteToolkitTurn;
    PostMessageTo(probe, WM_USER, 0, 0);
    EXPECT_EQ(OpenByProbing(), 0);
    Host = saved;
    EXPECT_GE(turns.turns, 500);
    EXPECT_EQ(turns.openEnabled, 0);
    EXPECT_EQ(turns.exitEnabled, 0);
    EXPECT_FALSE(MenuItemState(Shell.menu, kCmdOpen) & MF_GRAYED);
    EXPECT_FALSE(MenuItemState(Shell.menu, kCmdExit) & MF_GRAYED);
}

// Without sharing nothing is dispatched during a load, yet every update
// request reaches the screen at once: the progress and the finished rows.
struct ScreenUpdates {
    int mainWindow = 0;
    int statusBar = 0;
    std::vector<int32_t> rowsShown;     // picture rows on the screen at each update of the window
    std::vector<uint16_t> progress;     // percent at each update of the status bar
};
ScreenUpdates updates;

void NoteScreenUpdate(WindowId window)
{
    if (window == Shell.statusBar) {
        ++updates.statusBar;
        updates.progress.push_back(CurrentImage.progressPercent);
        return;
    }
    if (window != Shell.mainWindow) return;
    ++updates.mainWindow;
    int32_t rows = 0;
    while (rows < 300 && SeenAt(7, rows) == TestGifColour(7, rows)) ++rows;
    updates.rowsShown.push_back(rows);
}

TEST_F(LoadTest, WithoutSharingEveryUpdateRequestReachesTheScreen)
{
    Settings.cpuSharingEnabled = 0;
    Settings.statusBarVisible = 1;
    PlaceStatusBar();
    updates = ScreenUpdates{};
    HostOps saved = Host;
    Host.flush = NoteScreenUpdate;
    EXPECT_EQ(OpenByProbing(), 0);
    Host = saved;
    EXPECT_TRUE(seen.empty());
    EXPECT_GE(updates.mainWindow, 299);
    EXPECT_TRUE(std::is_sorted(updates.rowsShown.begin(), updates.rowsShown.end()));
    auto partly = [](int32_t rows) { return rows > 100 && rows < 200; };
    EXPECT_TRUE(std::any_of(updates.rowsShown.begin(), updates.rowsShown.end(), partly));
    EXPECT_GE(updates.statusBar, 599);
    auto half = [](uint16_t percent) { return percent >= 40 && percent <= 60; };
    EXPECT_TRUE(std::any_of(updates.progress.begin(), updates.progress.end(), half));
}

// With sharing, a row repaints the progress box only when its bar grows: the
// status bar's paints come in runs between the rows' paints, one run per
// percent (the test picture is interlaced: each pass counts from 0 again).
// Each shows the bar at its whole length, however little of it was painted.
struct PaintRuns {
    WindowId last = kNoWindow;
    std::vector<uint16_t> statusRuns;   // the percent shown by each run
    std::vector<std::pair<uint16_t, int>> wrongBars;   // percent, blue pixels shown
    int picturePresents = 0;
};
PaintRuns runs;

// The progress bar's length: its most blue pixels along one row.
int BarShown()
{
    const Surface& bar = WindowSurface(Shell.statusBar);
    int most = 0;
    for (int32_t y = 0; y < bar.height; ++y) {
        int blue = 0;
        for (int32_t x = 0; x < bar.width; ++x) blue += SurfaceColourAt(Shell.statusBar, x, y) == RgbColour(0, 0, 127);
        most = std::max(most, blue);
    }
    return most;
}

void NotePresent(WindowId window, const Rect&)
{
    if (window == Shell.statusBar && runs.last != Shell.statusBar) runs.statusRuns.push_back(CurrentImage.progressPercent);
    if (window == Shell.mainWindow) ++runs.picturePresents;
    runs.last = window;
}

void (*repaintField)(StatusField) = nullptr;

// After every refresh of the progress the bar shows its percent.
void RepaintAndCheckField(StatusField field)
{
    repaintField(field);
    uint16_t percent = CurrentImage.progressPercent;
    if (field == kStatusProgress && percent > 0 && percent < 100 && BarShown() != percent)
        runs.wrongBars.emplace_back(percent, BarShown());
}

TEST_F(LoadTest, WithSharingTheProgressIsRepaintedOncePerPercent)
{
    SetClientSize(400, 700);   // every row in sight
    Settings.statusBarVisible = 1;
    PlaceStatusBar();
    runs = PaintRuns{};
    HostOps saved = Host;
    Host.present = NotePresent;
    repaintField = Display.repaintStatusField;
    Display.repaintStatusField = RepaintAndCheckField;
    EXPECT_EQ(OpenByProbing(), 0);
    Display.repaintStatusField = repaintField;
    Host = saved;
    EXPECT_GE(runs.picturePresents, 600);   // every row still reaches the window
    EXPECT_GE(runs.statusRuns.size(), 100u);
    EXPECT_EQ(std::adjacent_find(runs.statusRuns.begin(), runs.statusRuns.end()), runs.statusRuns.end())
        << "the progress box was repainted without a change";
    EXPECT_TRUE(runs.wrongBars.empty()) << runs.wrongBars.front().first << "% shown as "
                                         << runs.wrongBars.front().second << " blue pixels";
    EXPECT_EQ(CurrentImage.progressPercent, 100);
}

TEST_F(LoadTest, GrayedCommandChosenBeforeTheLoadDoesNotRunInsideIt)
{
    // Exit was chosen from the menu just before the load grayed it.
    PostMessageTo(Shell.mainWindow, WM_COMMAND, kCmdExit, 0);
    EXPECT_EQ(OpenByProbing(), 0);
    EXPECT_TRUE(WindowExists(Shell.mainWindow));
    EXPECT_TRUE(CurrentImage.deviceBitmap);
}

TEST_F(LoadTest, ClosingTheWindowDuringALoadEndsItSafely)
{
    PostMessageTo(Shell.mainWindow, WM_CLOSE, 0, 0);
    EXPECT_EQ(OpenByProbing(), kOk);
    EXPECT_FALSE(WindowExists(Shell.mainWindow));
    EXPECT_TRUE(Headless.boxes.empty());
    EXPECT_FALSE(CurrentImage.deviceBitmap);
    Message message;
    EXPECT_FALSE(GetNextMessage(message));
}

TEST_F(LoadTest, AnythingTheUserDoesDuringALoadLeavesTheProgramSound)
{
    const uint16_t keys[] = {VK_F2, VK_F3, VK_F5, VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_PRIOR, VK_NEXT,
                             VK_TAB, VK_PAUSE, VK_DELETE, VK_F1, VK_SPACE, VK_ESCAPE, VK_F4};
    // Exit is left out: once the load has ended, the rest of the queue would run it.
    const uint16_t commands[] = {200, 201, 109, 106, 107, 112, 110, 104, 105, 103, 999};
    // Drops are ignored during the load; the ones still queued after it open this picture.
    const std::string dropped = MakeTestGif("dropped.gif", 8, 8);
    int32_t n = 0;
    for (uint16_t key : keys) {
        PostMessageTo(Shell.mainWindow, WM_KEYDOWN, key, 0);
        // Alt+F4 would close the window, which has its own test.
        if (key != VK_F4) PostMessageTo(Shell.mainWindow, WM_SYSKEYDOWN, key, 0);
        for (uint16_t flags : {uint16_t{0}, uint16_t{MK_SHIFT}, uint16_t{MK_CONTROL}}) {
            int32_t x = (n * 37) % 420 - 10, y = (n * 53) % 320 - 10;
            NoteMouse(Shell.mainWindow, WM_LBUTTONDOWN, flags, x, y);
            NoteMouse(Shell.mainWindow, WM_RBUTTONDOWN, flags, x, y);
            NoteMouse(Shell.mainWindow, WM_LBUTTONDBLCLK, flags, x, y);
            NoteMouse(Shell.mainWindow, WM_MOUSEMOVE, flags, x, y);
            ++n;
        }
        PostMessageTo(Shell.mainWindow, WM_COMMAND, commands[n % std::size(commands)], 0);
        PostMessageTo(Shell.mainWindow, WM_VSCROLL, SB_THUMBPOSITION, static_cast<int32_t>(n * 7));
        PostMessageTo(Shell.mainWindow, WM_TIMER, kSlideTimerId, 0);
        PostMessageTo(Shell.mainWindow, WM_SIZE, SIZE_RESTORED, PackPoint(300 + n, 200 + n));
        DropFiles(Shell.mainWindow, {dropped});
    }
    EXPECT_EQ(OpenByProbing(), kOk);
    Pump();
    EXPECT_TRUE(Headless.boxes.empty());
    // Still a working window: a fresh load shows the picture.
    if (View.fullScreen) PressKey(VK_F2);
    ASSERT_EQ(SetCurrentPath(MakeTestGif("again.gif", 20, 10)), 0);
    EXPECT_EQ(OpenByProbing(), 0);
    Pump();
    EXPECT_EQ(SeenAt(View.originX + 5, View.originY + 5), TestGifColour(5, 5));
}

} // namespace
