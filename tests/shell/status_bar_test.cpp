/*
 * Tests the status bar by creating a plain main window with the real status bar as its child, and
 * routing the host's text drawing into RecordText so each test can read back which texts were
 * drawn, where and in what colour. Surface colours are read back with SurfaceColourAt. SetUp
 * resets the core and window system, points the display's field repaint and invalidate hooks at
 * the bar's own functions, and places the bar, so RefreshStatusField and InvalidateStatusField
 * reach it. TearDown puts back the null host and the silent display. PaintAll clears the record
 * and refreshes the whole bar at once.
 */
#include <gtest/gtest.h>

#include "core/display.h"
#include "core/image.h"
#include "core/state.h"
#include "platform/window/host.h"
#include "shell/shell.h"
#include "shell/status_bar.h"
#include "tests/support/test_support.h"

namespace {

// One call to the host's text drawing as the bar made it: the start point, the colour and the
// string.
struct DrawnText {
    int32_t x;
    int32_t y;
    Colour colour;
    std::string text;
};
// Global because RecordText is installed as a plain function with no context; SetUp and PaintAll
// clear it.
std::vector<DrawnText> drawn;

// Has the host's drawText signature; the surface, clip rectangles and font are ignored, so only
// position, colour and text are recorded.
void RecordText(Surface&, const std::vector<Rect>&, int32_t x, int32_t y, const FontSpec&, Colour colour,
                const std::string& text)
{
    drawn.push_back({x, y, colour, text});
}

// Leaves every message to the default procedure, so only the status bar's code decides what is
// drawn.
int32_t PlainWindow(WindowId window, uint16_t message, uint16_t wParam, int32_t lParam)
{
    return DefaultWindowProc(window, message, wParam, lParam);
}

// The no-toolkit host's font: 8 points at 96 dots per inch is 11 pixels,
// average width 5, maximum 11; so the gap is 11, the boxes 177, 102 and 57
// wide, and field 3's box starts at 2 x 11 + 177 = 199.
constexpr int32_t kField2Left = 11;
constexpr int32_t kField3Left = 199;
constexpr int32_t kBoxTop = 3;      // 2 borders and a top margin of 1
constexpr int32_t kBoxBottom = 18;  // 15 high: the font and 4 borders

class StatusBarTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetCore();
        ResetWindowSystem();
        // Everything else in the host stays null; only text drawing is replaced, by the recorder.
        Host = kNullHost;
        Host.drawText = RecordText;
        drawn.clear();
        RegisterWindowClass({"StatusBarTestMain", 0, PlainWindow, kCursorShapeArrow, false, nullptr});
        RegisterWindowClass({"StatusBar", CS_PARENTDC, STATUSBARPROCESS, kCursorShapeArrow, true, nullptr});
        Shell = ShellRecord{};
        CropSelection = CropSelectionRecord{};
        SlideShow.active = SlideShow.paused = 0;
        SlideShow.listTitle.clear();
        View = ViewRecord{};
        // Set before PlaceStatusBar: with it 0 the bar is placed with no size (see
        // AHiddenBarHasNoSizeAndIgnoresRefreshes).
        Settings.statusBarVisible = 1;
        Shell.mainWindow = CreateWindowOf("StatusBarTestMain", "t", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, kNoWindow, 0);
        Shell.statusBar = CreateWindowOf("StatusBar", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, Shell.mainWindow,
                                         kStatusBarId);
        // Without these hooks RefreshStatusField and InvalidateStatusField would not reach the
        // bar; TearDown's InstallSilentDisplay replaces them.
        Display.repaintStatusField = RepaintStatusBarField;
        Display.invalidateStatusField = InvalidateStatusBarField;
        // Both windows must exist first: this sizes the bar along the bottom of the main window's
        // client area.
        PlaceStatusBar();
        // A 640 x 480 picture: row 240 is half of 480 rows, so 50 percent, and the crop test's
        // margins leave 600 x 400.
        CurrentImage.infoHeader.width = 640;
        CurrentImage.infoHeader.height = 480;
        CurrentImage.fileTitle.clear();
        CurrentImage.progressPercent = 0;
    }
    void TearDown() override
    {
        ResetWindowSystem();
        Host = kNullHost;
        InstallSilentDisplay();
    }
    void PaintAll()
    {
        drawn.clear();
        RefreshStatusField(0, kStatusWholeBar);
    }
    // "(none)" marks an empty record in a failure message, apart from a drawn empty string.
    std::string LastText() { return drawn.empty() ? "(none)" : drawn.back().text; }
    // Brackets keep texts apart and show empty strings; an empty result means nothing was drawn.
    static std::string AllTexts()
    {
        std::string all;
        for (const DrawnText& d : drawn) all += "[" + d.text + "]";
        return all;
    }
};

TEST_F(StatusBarTest, TheBarLiesAlongTheBottomAndFollowsTheCaptionHeight)
{
    Rect client = ClientRect(Shell.mainWindow);
    Rect bar = WindowRect(Shell.statusBar);
    EXPECT_EQ(StatusBarLayout.barHeight, 19);
    EXPECT_EQ(bar.left, 0);
    EXPECT_EQ(bar.top, client.bottom - 19);
    EXPECT_EQ(bar.right, client.right);
    EXPECT_EQ(bar.bottom, client.bottom);
    EXPECT_EQ(StatusBarLayout.shown, 1);
}

TEST_F(StatusBarTest, AFieldRefreshInvalidatesOnlyItsBox)
{
    // Clears any pending invalid area so the bounds read next come from this one field alone.
    ValidateArea(Shell.statusBar, nullptr);
    InvalidateStatusField(kStatusProgress);
    Rect invalid = InvalidBounds(Shell.statusBar);
    EXPECT_EQ(invalid.left, kField3Left);
    // The expected right edge is 199 + 1 + 102 = 302.
    EXPECT_EQ(invalid.right, kField3Left + 1 + 102);
    EXPECT_EQ(invalid.top, kBoxTop);
    EXPECT_EQ(invalid.bottom, kBoxBottom);
}

TEST_F(StatusBarTest, ProgressGrowsOnePixelPerPercent)
{
    // Row 240 of 480 gives progressPercent 50, so 50 pixels are filled from the inner edge at 200:
    // 200 to 249 dark blue, 250 button face.
    RefreshStatusField(240, kStatusProgress);   // half the rows
    ASSERT_EQ(CurrentImage.progressPercent, 50);
    int32_t inner = kField3Left + 1;
    EXPECT_EQ(SurfaceColourAt(Shell.statusBar, inner, 10), RgbColour(0, 0, 127));
    EXPECT_EQ(SurfaceColourAt(Shell.statusBar, inner + 49, 10), RgbColour(0, 0, 127));
    EXPECT_EQ(SurfaceColourAt(Shell.statusBar, inner + 50, 10), SystemColour(COLOR_BTNFACE));
    // The box's top-left corner keeps its shadow border while the bar fills.
    EXPECT_EQ(SurfaceColourAt(Shell.statusBar, kField3Left, kBoxTop), SystemColour(COLOR_BTNSHADOW));
    // While a load is under way the progress box draws no text, only the bar.
    EXPECT_TRUE(drawn.empty()) << AllTexts();
}

// A show refreshes its name and mode for every picture, mostly unchanged,
// and its progress once a row: what a box already shows is not drawn again,
// even while another box waits for its paint.
TEST_F(StatusBarTest, ABoxThatShowsItsContentIsNotDrawnAgain)
{
    Settings.cpuSharingEnabled = 1;
    CurrentImage.fileTitle = "tile.gif";
    SlideShow.active = 1;
    PaintAll();
    // With the show active and no crop or pause, the mode field shows LOOP.
    ASSERT_EQ(AllTexts(), "[tile.gif][LOOP]");
    drawn.clear();
    // Invalidating progress and then refreshing the unchanged name and mode must leave the bar
    // with no pending paint.
    InvalidateStatusField(kStatusProgress);
    RefreshStatusField(0, kStatusFileName);
    RefreshStatusField(0, kStatusMode);
    EXPECT_FALSE(WindowNeedsPaint(Shell.statusBar)) << "the waiting progress box was painted";
    // Rows 1 to 240 take the progress to 50 percent, one refresh per row, and must draw no text at
    // all.
    for (uint32_t row = 1; row <= 240; ++row) RefreshStatusField(row, kStatusProgress);
    EXPECT_EQ(AllTexts(), "") << "only the bar grew";
    EXPECT_EQ(SurfaceColourAt(Shell.statusBar, kField3Left + 1 + 49, 10), RgbColour(0, 0, 127));
    EXPECT_EQ(SurfaceColourAt(Shell.statusBar, kField3Left + 1 + 50, 10), SystemColour(COLOR_BTNFACE));
    // Only a name that changed is drawn again, once.
    CurrentImage.fileTitle = "next.gif";
    RefreshStatusField(0, kStatusFileName);
    EXPECT_EQ(AllTexts(), "[next.gif]");
    SlideShow.active = 0;
}

// Each picture's load and layout invalidate the name: a box that shows its
// content already waits for no paint, one whose content changed does.
TEST_F(StatusBarTest, InvalidatingABoxThatShowsItsContentLeavesNothingToPaint)
{
    CurrentImage.fileTitle = "tile.gif";
    PaintAll();
    // After a full paint nothing is pending; invalidating the unchanged name must not make any.
    ValidateArea(Shell.statusBar, nullptr);
    InvalidateStatusField(kStatusFileName);
    EXPECT_FALSE(WindowNeedsPaint(Shell.statusBar));
    CurrentImage.fileTitle = "next.gif";
    InvalidateStatusField(kStatusFileName);
    // A changed name invalidates its box, whose left edge is 11.
    EXPECT_EQ(InvalidBounds(Shell.statusBar).left, kField2Left);
    drawn.clear();
    // Paints the pending area at once; only the new name is drawn.
    UpdateWindowNow(Shell.statusBar);
    EXPECT_EQ(AllTexts(), "[next.gif]");
}

TEST_F(StatusBarTest, ACompleteLoadShowsTheFileSize)
{
    // Sizes below 10000 are shown in bytes; larger ones in whole kilobytes, truncated: 10000 /
    // 1024 = 9.77 shows 9K, and the largest 32-bit size 4294967295 / 1024 = 4194303.99 shows
    // 4194303K.
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "0"}, {9999, "9999"}, {10000, "9K"}, {1024 * 1024, "1024K"}, {4294967295u, "4194303K"},
    };
    for (auto [size, want] : cases) {
        CurrentImage.fileSize = size;
        drawn.clear();
        // Row 480 of 480 completes the load, so the size replaces the progress as white text over
        // the filled bar.
        RefreshStatusField(480, kStatusProgress);
        ASSERT_EQ(drawn.size(), 1u) << AllTexts();
        EXPECT_EQ(drawn[0].text, want);
        EXPECT_EQ(drawn[0].colour, RgbColour(255, 255, 255));
    }
    EXPECT_EQ(SurfaceColourAt(Shell.statusBar, kField3Left + 1, 10), RgbColour(0, 0, 127));
}

TEST_F(StatusBarTest, InCropModeTheSizeIsWhatTheCropWouldLeave)
{
    // The four margins leave 600 x 400 of the 640 x 480 picture.
    CropSelection.cropMode = 1;
    CropSelection.margins[0] = 10;
    CropSelection.margins[1] = 30;
    CropSelection.margins[2] = 30;
    CropSelection.margins[3] = 50;
    // Progress 100 makes the progress field show the picture size instead of a bar.
    CurrentImage.progressPercent = 100;
    PaintAll();
    // The name field is empty and draws nothing, so only the size and the mode are drawn.
    ASSERT_EQ(drawn.size(), 2u) << AllTexts();
    EXPECT_EQ(drawn[0].text, "600 x 400");
    EXPECT_EQ(drawn[1].text, "CROP");
}

TEST_F(StatusBarTest, TheNameFieldShowsTheListAfterTheFile)
{
    CurrentImage.fileTitle = "CAT.GIF";
    PaintAll();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, "CAT.GIF");
    // x is 11 + 2 = 13.
    EXPECT_EQ(drawn[0].x, kField2Left + 2);   // left-aligned, a border in from the inner edge
    SlideShow.listTitle = "SHOW.VLS";
    PaintAll();
    // A slide list's title is added after the file name with " in ".
    EXPECT_EQ(LastText(), "CAT.GIF in SHOW.VLS");
}

TEST_F(StatusBarTest, EmptyFieldsShowFlat)
{
    // With every field empty, no text is drawn and the box corners show the flat button face
    // instead of a shadow border.
    PaintAll();
    EXPECT_TRUE(drawn.empty()) << AllTexts();
    for (int32_t x : {kField2Left, kField3Left}) {
        EXPECT_EQ(SurfaceColourAt(Shell.statusBar, x, kBoxTop), SystemColour(COLOR_BTNFACE)) << x;
    }
    CurrentImage.fileTitle = "CAT.GIF";
    PaintAll();
    // A field with content gets its shadow border, and the bar's top edge at (5, 0) is drawn in
    // the window-text colour.
    EXPECT_EQ(SurfaceColourAt(Shell.statusBar, kField2Left, kBoxTop), SystemColour(COLOR_BTNSHADOW));
    EXPECT_EQ(SurfaceColourAt(Shell.statusBar, 5, 0), SystemColour(COLOR_WINDOWTEXT));
}

TEST_F(StatusBarTest, TheModeFieldShowsTheStrongestMode)
{
    // Crop outranks pause, and pause outranks loop; each step keeps the weaker modes set.
    SlideShow.active = 1;
    PaintAll();
    EXPECT_EQ(LastText(), "LOOP");
    SlideShow.paused = 1;
    PaintAll();
    EXPECT_EQ(LastText(), "PAUSE");
    CropSelection.cropMode = 1;
    PaintAll();
    EXPECT_EQ(LastText(), "CROP");
}

TEST_F(StatusBarTest, AHiddenBarHasNoSizeAndIgnoresRefreshes)
{
    // The first pass hides the bar by the setting, the second by full screen with the setting on.
    for (int hideBy = 0; hideBy < 2; ++hideBy) {
        Settings.statusBarVisible = hideBy == 0 ? 0 : 1;
        View.fullScreen = hideBy == 1 ? 1 : 0;
        PlaceStatusBar();
        Rect bar = WindowRect(Shell.statusBar);
        EXPECT_EQ(bar.right - bar.left, 0);
        EXPECT_EQ(bar.bottom - bar.top, 0);
        CurrentImage.fileTitle = "CAT.GIF";
        PaintAll();
        // A hidden bar draws nothing on a full refresh and is left with no pending paint.
        EXPECT_TRUE(drawn.empty());
        EXPECT_FALSE(WindowNeedsPaint(Shell.statusBar));
    }
}

} // namespace
