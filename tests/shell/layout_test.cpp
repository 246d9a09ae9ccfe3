// Where the picture sits, the scroll bars' ranges and positions, scrolling by
// keys and bars, and full-screen mode, read from what the window shows.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/image.h"
#include "core/state.h"
#include "formats/drivers.h"
#include "platform/window/menu.h"
#include "platform/window/scroll_bar.h"
#include "resources/commands.h"
#include "shell/shell.h"
#include "shell/status_bar.h"
#include "tests/shell/support/viewer_fixture.h"
#include "tests/support/test_support.h"

namespace {

// A scroll bar's range and thumb position as the bar itself reports them.
struct BarState {
    int32_t minimum, maximum, position;
};

BarState Bar(WindowId bar)
{
    BarState state{};
    ScrollBarRange(bar, state.minimum, state.maximum);
    state.position = ScrollBarPosition(bar);
    return state;
}

class LayoutTest : public ViewerTest {
protected:
    // A picture in a client area with the status bar hidden and centring as asked.
    void Show(int32_t width, int32_t height, int32_t clientWidth, int32_t clientHeight, bool centre)
    {
        // The status bar is hidden so the whole client area is the view; the Pump at the end lets
        // the paints run before any pixel is read.
        Settings.statusBarVisible = 0;
        Settings.centerHorizontally = Settings.centerVertically = centre ? 1 : 0;
        SetClientSize(clientWidth, clientHeight);
        ASSERT_EQ(SetCurrentPath(MakeTestGif("p.gif", width, height)), 0);
        ASSERT_EQ(OpenByProbing(), 0);
        Pump();
    }
    // The picture's pixel that the client point shows.
    static void ExpectShows(int32_t clientX, int32_t clientY, int32_t pictureX, int32_t pictureY)
    {
        // Reads the pixel from the window's surface and compares it with the test GIF's colour at
        // the picture point; on failure the message names both points.
        EXPECT_EQ(SeenAt(clientX, clientY), TestGifColour(pictureX, pictureY))
            << "client (" << clientX << ", " << clientY << ") should show picture (" << pictureX << ", "
            << pictureY << ")";
    }
};

TEST_F(LayoutTest, LargePictureCentredStartsInTheMiddleOfBothRanges)
{
    // The bars take 17 pixels, leaving a 583 x 383 view. The ranges are 640 - 583 = 57 and 480 -
    // 383 = 97. Centring gives (583 - 640) / 2 = -28 and (383 - 480) / 2 = -48, halves rounded
    // toward zero, and each bar's position is minus its origin.
    Show(640, 480, 600, 400, true);
    EXPECT_EQ(View.originX, -28);
    EXPECT_EQ(View.originY, -48);
    EXPECT_TRUE(View.hScrollInUse && View.vScrollInUse);
    BarState h = Bar(Shell.hScrollBar), v = Bar(Shell.vScrollBar);
    EXPECT_EQ(h.maximum, 57);
    EXPECT_EQ(h.position, 28);
    EXPECT_EQ(v.maximum, 97);
    EXPECT_EQ(v.position, 48);
    // The bars lie along the right and bottom edges, leaving the corner square between them.
    Rect hBar = WindowRect(Shell.hScrollBar), vBar = WindowRect(Shell.vScrollBar);
    // The bars end where the view ends, at 583 and 383; the 17-pixel square from (583, 383) to the
    // corner is painted in the scroll bar colour.
    EXPECT_EQ(hBar.top, 383);
    EXPECT_EQ(hBar.right, 583);
    EXPECT_EQ(vBar.left, 583);
    EXPECT_EQ(vBar.bottom, 383);
    EXPECT_EQ(SeenAt(590, 390), SystemColour(COLOR_SCROLLBAR));
    ExpectShows(0, 0, 28, 48);
    // The view's last pixel shows picture point (610, 430): the client point minus the origin.
    ExpectShows(582, 382, 28 + 582, 48 + 382);
}

TEST_F(LayoutTest, LargePictureNotCentredStartsAtTheTopLeft)
{
    Show(640, 480, 600, 400, false);
    EXPECT_EQ(View.originX, 0);
    EXPECT_EQ(View.originY, 0);
    EXPECT_EQ(Bar(Shell.hScrollBar).position, 0);
    EXPECT_EQ(Bar(Shell.vScrollBar).position, 0);
    ExpectShows(0, 0, 0, 0);
}

TEST_F(LayoutTest, TallPictureSlightlyNarrowerThanTheWindowNeedsBothBars)
{
    // 590 fits the 600 width, but the 500 height needs a vertical bar, which leaves 583. The width
    // then no longer fits, so the horizontal bar appears with range 590 - 583 = 7.
    Show(590, 500, 600, 400, false);
    EXPECT_TRUE(View.hScrollInUse);
    EXPECT_TRUE(View.vScrollInUse);
    EXPECT_EQ(Bar(Shell.hScrollBar).maximum, 590 - 600 + 17);
}

TEST_F(LayoutTest, SmallPictureSitsInTheMiddleAboveTheStatusBarWithoutBars)
{
    Settings.statusBarVisible = 1;
    Settings.centerHorizontally = Settings.centerVertically = 1;
    SetClientSize(600, 400);
    PlaceStatusBar();
    ASSERT_EQ(SetCurrentPath(MakeTestGif("small.gif", 100, 50)), 0);
    ASSERT_EQ(OpenByProbing(), 0);
    Pump();
    // The view ends above the status bar; centring gives (600 - 100) / 2 = 250 across and half the
    // leftover height down.
    int32_t viewHeight = 400 - StatusBarLayout.barHeight;
    EXPECT_EQ(View.originX, 250);
    EXPECT_EQ(View.originY, (viewHeight - 50) / 2);
    EXPECT_FALSE(View.hScrollInUse || View.vScrollInUse);
    // With no bars in use, the horizontal bar's rectangle has no width.
    EXPECT_EQ(WindowRect(Shell.hScrollBar).right, 0);
    ExpectShows(250, View.originY, 0, 0);
    ExpectShows(349, View.originY + 49, 99, 49);
}

TEST_F(LayoutTest, PageDownStopsExactlyAtTheEndAndThenDoesNothing)
{
    Show(640, 480, 600, 400, true);
    // From 48, a page down passes 97, the end of the range, so it stops there; client row 382 then
    // shows row 479, the picture's last.
    PressKey(VK_NEXT);
    EXPECT_EQ(Bar(Shell.vScrollBar).position, 97);
    EXPECT_EQ(View.originY, -97);
    ExpectShows(10, 0, 38, 97);
    ExpectShows(10, 382, 38, 479);
    PressKey(VK_NEXT);
    EXPECT_EQ(Bar(Shell.vScrollBar).position, 97);
    ExpectShows(10, 382, 38, 479);
}

TEST_F(LayoutTest, KeysScrollByLineAndShiftPageScrollsHorizontally)
{
    Show(640, 480, 600, 400, true);
    // Arrow keys move one pixel: 28 to 27 across and 48 to 49 down. With Shift, Page Down runs
    // along the horizontal bar and is clamped at 57, where client column 582 shows column 639, the
    // last.
    PressKey(VK_LEFT);
    EXPECT_EQ(Bar(Shell.hScrollBar).position, 27);
    PressKey(VK_DOWN);
    EXPECT_EQ(Bar(Shell.vScrollBar).position, 49);
    ExpectShows(0, 0, 27, 49);
    ExpectShows(300, 200, 327, 249);
    SetKeyDown(VK_SHIFT, true);
    PressKey(VK_NEXT);
    SetKeyDown(VK_SHIFT, false);
    EXPECT_EQ(Bar(Shell.hScrollBar).position, 57);
    EXPECT_EQ(Bar(Shell.vScrollBar).position, 49);
    ExpectShows(0, 0, 57, 49);
    ExpectShows(582, 382, 639, 431);
}

TEST_F(LayoutTest, DraggingTheThumbMovesThePictureOnlyOnRelease)
{
    Show(640, 480, 600, 400, false);
    Rect bar = WindowRect(Shell.vScrollBar);
    int32_t x = bar.left + 5;
    // The thumb starts right below the up arrow.
    Click(WM_LBUTTONDOWN, MK_LBUTTON, x, 17 + 5);
    // While the thumb is dragged the view stays put; the origin follows only on release, and then
    // it matches the bar's position.
    Click(WM_MOUSEMOVE, MK_LBUTTON, x, 200);
    EXPECT_EQ(View.originY, 0);
    ExpectShows(0, 0, 0, 0);
    Click(WM_LBUTTONUP, 0, x, 200);
    EXPECT_GT(Bar(Shell.vScrollBar).position, 0);
    EXPECT_EQ(View.originY, -Bar(Shell.vScrollBar).position);
    ExpectShows(0, 0, 0, -View.originY);
}

TEST_F(LayoutTest, ClickOnTheBarsArrowAndTrackScroll)
{
    Show(640, 480, 600, 400, false);
    Rect bar = WindowRect(Shell.vScrollBar);
    // A click on the down arrow moves one line, which is 1 pixel.
    Click(WM_LBUTTONDOWN, MK_LBUTTON, bar.left + 5, bar.bottom - 5);
    EXPECT_EQ(Bar(Shell.vScrollBar).position, 1);
    Click(WM_LBUTTONDOWN, MK_LBUTTON, bar.left + 5, bar.bottom - 40);
    // Half a viewport would pass the end of the range 0..97: the page stops there.
    EXPECT_EQ(Bar(Shell.vScrollBar).position, 97);
    ExpectShows(0, 0, 0, 97);
}

TEST_F(LayoutTest, FullScreenNeedsAPictureAndRestoresTheWindowExactly)
{
    // F2 with no picture loaded does nothing and leaves the menu item unchecked.
    PressKey(VK_F2);
    EXPECT_EQ(View.fullScreen, 0);
    EXPECT_FALSE(MenuItemState(Shell.menu, kCmdFullScreen) & MF_CHECKED);

    Show(1500, 1000, 600, 400, true);
    // The window is moved first, so the exact rectangle restored later can be checked against a
    // known place.
    MoveWindowTo(Shell.mainWindow, 70, 60, 640, 500, true);
    Pump();
    Rect before = WindowRect(Shell.mainWindow);
    PressKey(VK_F2);
    EXPECT_EQ(View.fullScreen, 1);
    EXPECT_TRUE(WindowFullScreen(Shell.mainWindow));
    EXPECT_TRUE(MenuItemState(Shell.menu, kCmdFullScreen) & MF_CHECKED);
    Rect client = ClientRect(Shell.mainWindow);
    // The full-screen client is 1024 x 768, so centring gives (1024 - 1500) / 2 = -238 and (768 -
    // 1000) / 2 = -116.
    EXPECT_EQ(client.right, 1024);
    EXPECT_EQ(client.bottom, 768);
    // No bars and no status bar: the picture cannot be scrolled.
    EXPECT_FALSE(View.hScrollInUse || View.vScrollInUse);
    EXPECT_EQ(StatusBarLayout.shown, 0);
    EXPECT_EQ(View.originX, (1024 - 1500) / 2);
    EXPECT_EQ(View.originY, (768 - 1000) / 2);
    ExpectShows(0, 0, (1500 - 1024) / 2, (1000 - 768) / 2);
    // Settings keep the windowed place, not the full screen's.
    EXPECT_EQ(Settings.windowRect[0], before.left);
    EXPECT_EQ(Settings.windowRect[3], before.bottom);

    // Leaving full screen puts back the rectangle taken before it, and the bars return for the
    // 1500 x 1000 picture.
    PressKey(VK_F2);
    EXPECT_EQ(View.fullScreen, 0);
    Rect after = WindowRect(Shell.mainWindow);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_TRUE(View.hScrollInUse && View.vScrollInUse);
}

// A notch of the wheel scrolls the desktop's lines a notch (3 unless it says
// otherwise) of text, or a tenth of the view when that is more: vertically,
// sideways with Shift or a sideways wheel, only along a bar in use, and
// never past either end.
TEST_F(LayoutTest, TheWheelScrollsTheDesktopsLinesOrATenthOfTheView)
{
    // A 2400 x 1800 picture gives both bars and long ranges, so no step meets an end until the
    // clamping checks.
    Show(2400, 1800, 600, 400, false);
    auto wheel = [](uint16_t message, uint16_t keys, int32_t notches) {
        PostMessageTo(Shell.mainWindow, message, keys, notches);
        Pump();
    };
    // The view is 583 x 383 beside the bars.
    int32_t line = FontMetrics(0).height;
    // A tenth of the 583 x 383 view is 38 down and 58 across by integer division; three lines win
    // when they are taller.
    int32_t down = std::max(3 * line, 38), across = std::max(3 * line, 58);
    wheel(WM_MOUSEWHEEL, 0, -1);
    EXPECT_EQ(View.originY, -down);
    EXPECT_EQ(Bar(Shell.vScrollBar).position, down);
    // Shift turns the wheel sideways: two notches down move two steps right.
    wheel(WM_MOUSEWHEEL, MK_SHIFT, -2);
    EXPECT_EQ(View.originX, -2 * across);
    // A sideways notch with a positive count moves one step back, to -across.
    wheel(WM_MOUSEHWHEEL, 0, 1);
    EXPECT_EQ(View.originX, -across);
    ExpectShows(0, 0, across, down);
    SetWheelScrollLines(10);
    wheel(WM_MOUSEWHEEL, 0, -1);
    EXPECT_EQ(View.originY, -down - std::max(10 * line, 38));
    // 100 notches up, then 1000 down: each end clamps the origin.
    wheel(WM_MOUSEWHEEL, 0, 100);
    EXPECT_EQ(View.originY, 0) << "nothing beyond the top";
    wheel(WM_MOUSEWHEEL, 0, -1000);
    EXPECT_EQ(View.originY, -View.vScrollRange) << "nor beyond the bottom";
    // Back at the top, so the single-line step below is measured from 0.
    wheel(WM_MOUSEWHEEL, 0, 1000);
    SetWheelScrollLines(1);
    wheel(WM_MOUSEWHEEL, 0, -1);
    EXPECT_EQ(View.originY, -std::max(line, 38)) << "a tenth of the view at least";
    ExpectShows(0, 0, across, std::max(line, 38));

    // A picture 100 wide fits the view, so there is no horizontal bar for Shift and the wheel to
    // move.
    Show(100, 480, 600, 400, false);
    wheel(WM_MOUSEWHEEL, MK_SHIFT, -3);
    EXPECT_EQ(View.originX, 0) << "no horizontal bar, no horizontal scrolling";
}

// An 8-bit bitmap whose pixel (x, y) has the index (x + y) mod 256, in a
// palette where each index has its own colour.
Colour HugeColour(int32_t x, int32_t y)
{
    uint8_t i = static_cast<uint8_t>((x + y) % 256);
    return RgbColour(i, static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7));
}

std::string MakeHugeBmp(int32_t width, int32_t height)
{
    // Rows are padded to a multiple of 4 bytes. Pixel data starts after the 14-byte file header,
    // the 40-byte info header and 256 four-byte palette entries, 1078 bytes in.
    uint32_t stride = (static_cast<uint32_t>(width) + 3) / 4 * 4;
    uint32_t offset = 14 + 40 + 1024;
    Bytes file;
    file.text("BM").u32le(offset + stride * static_cast<uint32_t>(height)).u32le(0).u32le(offset);
    // A positive height makes the rows bottom-up, with one plane and 8 bits per pixel; the next
    // line writes no compression and a 256-colour palette.
    file.u32le(40).u32le(static_cast<uint32_t>(width)).u32le(static_cast<uint32_t>(height)).u16le(1).u16le(8);
    file.u32le(0).u32le(0).u32le(0).u32le(0).u32le(256).u32le(0);
    for (int32_t i = 0; i < 256; ++i) {
        Colour c = HugeColour(i, 0);
        // Palette entries are stored blue, green, red, then a zero byte.
        file.u8(ColourBlue(c)).u8(ColourGreen(c)).u8(ColourRed(c)).u8(0);
    }
    file.data.reserve(file.size() + stride * static_cast<size_t>(height));
    // Rows are written from the last one up, matching the bottom-up order, each padded with zeros
    // to the stride.
    for (int32_t y = height - 1; y >= 0; --y) {
        for (int32_t x = 0; x < width; ++x) file.u8(static_cast<uint8_t>((x + y) % 256));
        file.repeat(0, stride - static_cast<uint32_t>(width));
    }
    std::string path = ScratchPath("huge.bmp");
    WriteFileBytes(path, file.data);
    return path;
}

// Pictures of 32,768 pixels and more are shown and scroll to their last row
// and column; their bars hold the range scaled to what a bar takes.
TEST_F(LayoutTest, PicturesBeyondSixteenBitsShowAndScrollToTheirEnd)
{
    // A 16 x 40000 picture in a 600 x 400 client: the width fits, so only the vertical bar shows
    // and the view keeps all 400 rows. The range is 40000 - 400 = 39600, yet the bar tops out at
    // 32767.
    Settings.statusBarVisible = 0;
    Settings.centerHorizontally = Settings.centerVertically = 0;
    SetClientSize(600, 400);
    ASSERT_EQ(SetCurrentPath(MakeHugeBmp(16, 40000)), 0);
    ASSERT_EQ(OpenByProbing(), 0);
    Pump();
    EXPECT_EQ(SeenAt(0, 0), HugeColour(0, 0));
    EXPECT_EQ(SeenAt(15, 399), HugeColour(15, 399));
    ASSERT_TRUE(View.vScrollInUse);
    EXPECT_FALSE(View.hScrollInUse);
    EXPECT_EQ(Bar(Shell.vScrollBar).maximum, 32767);

    // One line plus a half-view page: 1 + 200 = 201.
    PressKey(VK_DOWN);
    PressKey(VK_NEXT);
    EXPECT_EQ(View.originY, -201);
    EXPECT_EQ(SeenAt(3, 0), HugeColour(3, 201));
    // The thumb at the end of its track shows the last row at the bottom.
    SendMessageTo(Shell.mainWindow, WM_VSCROLL, SB_THUMBPOSITION, PackPoint(32767, Shell.vScrollBar));
    Pump();
    EXPECT_EQ(View.originY, -(40000 - 400));
    EXPECT_EQ(SeenAt(0, 399), HugeColour(0, 39999));
    EXPECT_EQ(SeenAt(0, 0), HugeColour(0, 39600));
    EXPECT_EQ(Bar(Shell.vScrollBar).position, 32767);
    PressKey(VK_DOWN);
    EXPECT_EQ(View.originY, -(40000 - 400)) << "nothing beyond the last row";
    // Page Up goes back 200 to 39400, and the bar shows that scaled: 32767 * 39400 / 39600 =
    // 32601.
    PressKey(VK_PRIOR);
    EXPECT_EQ(View.originY, -(40000 - 400 - 200));
    EXPECT_EQ(SeenAt(0, 0), HugeColour(0, 39400));
    EXPECT_EQ(Bar(Shell.vScrollBar).position, 32767 * 39400 / 39600);

    // A 40000 x 20 picture gives a horizontal range of 40000 - 600 = 39400. At the thumb's end the
    // last column sits at client x 599, and row 20 lies below the 20-row picture.
    ASSERT_EQ(SetCurrentPath(MakeHugeBmp(40000, 20)), 0);
    ASSERT_EQ(OpenByProbing(), 0);
    Pump();
    ASSERT_TRUE(View.hScrollInUse);
    EXPECT_EQ(SeenAt(599, 19), HugeColour(599, 19));
    SendMessageTo(Shell.mainWindow, WM_HSCROLL, SB_THUMBPOSITION, PackPoint(32767, Shell.hScrollBar));
    Pump();
    EXPECT_EQ(View.originX, -(40000 - 600));
    EXPECT_EQ(SeenAt(599, 19), HugeColour(39999, 19));
    EXPECT_TRUE(PointInImage(599, 19));
    EXPECT_FALSE(PointInImage(599, 20));
}

TEST_F(LayoutTest, FullScreenIsLeftByArrowsRightClickAndAnotherProgram)
{
    // Each way out is tried after entering full screen again with F2; the ASSERT stops the loop at
    // the first entry that fails to enter.
    Show(1500, 1000, 600, 400, true);
    struct Exit {
        const char* what;
        void (*leave)();
    };
    const Exit exits[] = {
        {"an arrow key", [] { PressKey(VK_DOWN); }},
        {"a right click", [] { Click(WM_RBUTTONDOWN, 0, 5, 5); }},
        {"another program", [] {
             PostMessageTo(Shell.mainWindow, WM_ACTIVATEAPP, 0, 0);
             Pump();
         }},
        {"Alt with a key", [] {
             PostMessageTo(Shell.mainWindow, WM_SYSKEYDOWN, 'X', 0);
             Pump();
         }},
    };
    for (const Exit& exit : exits) {
        PressKey(VK_F2);
        ASSERT_EQ(View.fullScreen, 1) << exit.what;
        exit.leave();
        EXPECT_EQ(View.fullScreen, 0) << exit.what;
        EXPECT_FALSE(WindowFullScreen(Shell.mainWindow)) << exit.what;
    }
    // Shift and Ctrl alone do not leave it.
    PressKey(VK_F2);
    PressKey(VK_SHIFT);
    PressKey(VK_CONTROL);
    EXPECT_EQ(View.fullScreen, 1);
}

} // namespace
