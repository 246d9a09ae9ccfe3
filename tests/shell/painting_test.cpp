// What a paint leaves in the main window's back buffer: the picture, the
// background around it, the frame, the corner square, and the palette's cycle.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/image.h"
#include "core/state.h"
#include "formats/drivers.h"
#include "platform/window/headless.h"
#include "platform/window/host.h"
#include "shell/shell.h"
#include "tests/shell/support/viewer_fixture.h"

namespace {

// The three colours of the frame's bevelled lines and bands, compared pixel for pixel against the
// back buffer.
constexpr Colour kShadow = RgbColour(128, 128, 128);
constexpr Colour kHighlight = RgbColour(255, 255, 255);
constexpr Colour kFace = RgbColour(192, 192, 192);

class PaintingTest : public ViewerTest {
protected:
    // A 40 x 30 picture in a 600 x 400 client area without a status bar: it sits at (280, 185).
    void ShowSmall(bool frame, bool centreH, bool centreV)
    {
        // With the status bar hidden the whole 600 x 400 client area holds the picture, so
        // centring puts a 40 x 30 picture at ((600 - 40) / 2, (400 - 30) / 2) = (280, 185).
        Settings.statusBarVisible = 0;
        Settings.frameImage = frame ? 1 : 0;
        Settings.centerHorizontally = centreH ? 1 : 0;
        Settings.centerVertically = centreV ? 1 : 0;
        SetClientSize(600, 400);
        ASSERT_EQ(SetCurrentPath(MakeTestGif("small.gif", 40, 30)), 0);
        ASSERT_EQ(OpenByProbing(), 0);
        Pump();
    }
    // Looks the colour up through the display palette at the picture's background index, so it
    // follows any change to that index, as the shift-right-click test makes.
    static Colour Background() { return DisplayColours().colours[CurrentImage.backgroundIndex]; }
};

TEST_F(PaintingTest, FrameSurroundsACentredPicture)
{
    ShowSmall(true, true, true);
    ASSERT_EQ(View.originX, 280);
    ASSERT_EQ(View.originY, 185);
    struct Expected {
        const char* what;
        int32_t x, y;
        Colour colour;
    };
    // Picture rectangle P = (280, 185) - (320, 215); R(k) is P grown by k.
    const Expected cases[] = {
        {"R(1) top-left corner", 279, 184, kShadow},
        {"R(1) bottom-left corner stays shadow", 279, 215, kShadow},
        {"R(1) bottom line from its second pixel", 280, 215, kHighlight},
        {"R(1) top-right corner stays shadow", 320, 184, kShadow},
        {"R(1) right line", 320, 200, kHighlight},
        {"background between picture and R(26)", 300, 170, Background()},
        {"R(26) top line", 300, 159, kHighlight},
        {"R(26) bottom line", 300, 240, kShadow},
        {"R(34) face band", 300, 155, kFace},
        {"R(35) top line", 300, 150, kShadow},
        {"R(35) bottom line", 300, 249, kHighlight},
        {"background between the two frames", 300, 140, Background()},
        {"R(60) left line", 220, 200, kHighlight},
        {"R(68) face band", 215, 200, kFace},
        {"R(69) left line", 211, 200, kShadow},
        {"R(69) right line", 388, 200, kHighlight},
        {"outside the frame", 100, 100, Background()},
        {"the picture's first pixel", 280, 185, TestGifColour(0, 0)},
        {"the picture's last pixel", 319, 214, TestGifColour(39, 29)},
    };
    // Each failure is labelled with its case's name, so a wrong pixel points to the part of the
    // frame it belongs to.
    for (const Expected& c : cases) EXPECT_EQ(SeenAt(c.x, c.y), c.colour) << c.what;
}

// The background is filled around the picture, not under it, only when the
// picture draws every pixel of its rectangle: a block short of rows leaves
// the rows it lacks to the background.
TEST_F(PaintingTest, BackgroundReachesEverySideOfThePictureAndWhatItLacks)
{
    ShowSmall(false, true, true);
    constexpr Colour kStale = RgbColour(1, 2, 3);
    struct Case {
        const char* what;
        size_t rowsHeld;   // of the picture's 30, bottom-up
        int32_t x, y;
        bool background;
    };
    // The picture lies at (280, 185) - (320, 215).
    const Case cases[] = {
        {"above", 30, 300, 100, true},
        {"below", 30, 300, 300, true},
        {"left", 30, 100, 200, true},
        {"right", 30, 500, 200, true},
        {"inside", 30, 300, 186, false},
        {"a row the block lacks", 20, 300, 186, true},
        {"a row it holds", 20, 300, 214, false},
    };
    // The full block is kept so that each case starts again from every row before cutting it down.
    const PixelBlock whole = CurrentImage.bits;
    // Bytes per row, taken as the block's size over its 30 rows; with rowsHeld 20 the block keeps
    // 20 rows, and since rows run bottom-up the top 10 (y 185 to 194) are the ones lacking, so y
    // 186 must show background while y 214 still shows the picture.
    size_t stride = whole.size() / 30;
    for (const Case& c : cases) {
        CurrentImage.bits = whole;
        CurrentImage.bits.resize(c.rowsHeld * stride);
        DeviceContext& dc = WindowContext(Shell.mainWindow);
        // Painting the whole client area in a colour no case expects means any pixel the repaint
        // skips still reads (1, 2, 3), which the EXPECT_NE below catches.
        FillArea(dc, ClientRect(Shell.mainWindow), kStale);
        ReleaseContext(dc);
        InvalidateArea(Shell.mainWindow, nullptr, true);
        Pump();
        Colour got = SurfaceColourAt(Shell.mainWindow, c.x, c.y);
        EXPECT_NE(got, kStale) << c.what;
        EXPECT_EQ(got == Background(), c.background) << c.what;
    }
}

// A text drawn a third time is set from the pixels its second draw inked:
// they must be the toolkit's own, whole or cut by a clip, in any colour.
TEST_F(PaintingTest, ATextDrawnAgainShowsTheSamePixels)
{
    Settings.statusBarVisible = 0;
    SetClientSize(400, 100);
    struct Case {
        const char* text;
        Rect clip;
        Colour colour;
    };
    const Case cases[] = {
        {"tile_017.gif in show.vls (drawn again)", {0, 0, 400, 100}, RgbColour(0, 0, 0)},
        {"Wy_gj| 78K (drawn again)", {0, 0, 400, 100}, RgbColour(255, 255, 255)},
        {"cut by a clip (drawn again)", {30, 14, 90, 22}, RgbColour(200, 10, 20)},
    };
    // Created once for all cases and deleted after the loop; each draw selects it and puts the
    // previous font back before releasing the context.
    FontId font = CreateFontOf(-11, 400, 0x22, "Helv");
    auto draw = [&](const Case& c) {
        DeviceContext& dc = WindowContext(Shell.mainWindow);
        FillArea(dc, ClientRect(Shell.mainWindow), RgbColour(0, 128, 128));
        FontId previous = SelectFontInto(dc, font);
        dc.textColour = c.colour;
        dc.textAlign = TA_LEFT;
        DrawTextAt(dc, 12, 10, ETO_CLIPPED, &c.clip, c.text);
        SelectFontInto(dc, previous);
        ReleaseContext(dc);
        return WindowSurface(Shell.mainWindow).pixels;
    };
    for (const Case& c : cases) {
        // The first draw is compared with the third, so the pixels set by the second draw must
        // reproduce exactly what the first inked.
        std::vector<uint32_t> first = draw(c);
        draw(c);
        std::vector<uint32_t> again = draw(c);
        // Guards against a draw that inks nothing: if every pixel equalled the first one, the
        // equality check below would pass trivially.
        EXPECT_NE(std::count(first.begin(), first.end(), first.front()), static_cast<long>(first.size())) << c.text;
        EXPECT_TRUE(first == again) << c.text;
    }
    DeleteFontOf(font);
}

TEST_F(PaintingTest, NoFrameUnlessBothCentringSettingsAreOn)
{
    // Vertical centring is off, so originY is 0 and the frame must not appear; x 279 and x 254 are
    // where the left lines of R(1) and R(26) would fall.
    ShowSmall(true, true, false);
    EXPECT_EQ(View.originY, 0);
    EXPECT_EQ(SeenAt(279, 30), Background());     // where R(1)'s left line would be
    EXPECT_EQ(SeenAt(254, 10), Background());     // and R(26)'s
}

TEST_F(PaintingTest, EmptyWindowShowsPaletteIndexZero)
{
    Settings.statusBarVisible = 0;
    SetClientSize(300, 200);
    InvalidateArea(Shell.mainWindow, nullptr, true);
    Pump();
    // With no picture loaded, both the middle and the last pixel of the 300 x 200 area show
    // palette index zero.
    EXPECT_EQ(SeenAt(150, 100), RgbColour(0, 0, 0));
    EXPECT_EQ(SeenAt(299, 199), RgbColour(0, 0, 0));
}

TEST_F(PaintingTest, CornerSquareOnlyWithBothBars)
{
    Settings.statusBarVisible = 0;
    Settings.centerHorizontally = Settings.centerVertically = 0;
    SetClientSize(300, 200);
    // A 400-pixel-wide picture in a 300-pixel client area needs only the horizontal bar, since 100
    // rows fit in 200.
    ASSERT_EQ(SetCurrentPath(MakeTestGif("wide.gif", 400, 100)), 0);
    ASSERT_EQ(OpenByProbing(), 0);
    Pump();
    ASSERT_TRUE(View.hScrollInUse);
    ASSERT_FALSE(View.vScrollInUse);
    // Under the bar's right end, where the corner would be, the window keeps its background.
    EXPECT_EQ(SurfaceColourAt(Shell.mainWindow, 295, 190), Background());
}

TEST_F(PaintingTest, ShiftRightClickPicksTheBackgroundFromThePicture)
{
    ShowSmall(false, true, true);
    // The click point minus the origin (280, 185) gives picture pixel (10, 5), whose index the
    // next line expects as 3 * 10 + 5 * 5 = 55.
    Click(WM_RBUTTONDOWN, MK_SHIFT, 290, 190);   // picture pixel (10, 5)
    EXPECT_EQ(CurrentImage.backgroundIndex, (3 * 10 + 5 * 5) % 256);
    EXPECT_EQ(SeenAt(100, 100), TestGifColour(10, 5));
    // Picking the background changes only what surrounds the picture; its own pixels keep their
    // colours.
    EXPECT_EQ(SeenAt(281, 186), TestGifColour(1, 1));
    EXPECT_EQ(View.fullScreen, 0);
}

TEST_F(PaintingTest, ThirdForeignPaletteChangeRepaintsWithABeep)
{
    ShowSmall(false, true, true);
    // A window of another class realizes a palette of its own, so the main window receives
    // WM_PALETTECHANGED naming a foreign window rather than itself.
    RegisterWindowClass({"OtherProgram", 0, DefaultWindowProc, kCursorShapeArrow, false, nullptr});
    WindowId other = CreateWindowOf("OtherProgram", "", 0, 0, 0, 10, 10, kNoWindow, 0);
    LogicalPalette foreign{std::vector<Colour>(256, RgbColour(1, 2, 3))};
    for (int change = 1; change <= 3; ++change) {
        DeviceContext& dc = WindowContext(other);
        SelectPaletteInto(dc, &foreign);
        RealizeSelectedPalette(dc);
        SelectPaletteInto(dc, nullptr);
        SendMessageTo(Shell.mainWindow, WM_PALETTECHANGED, static_cast<uint16_t>(other), 0);
        // The first two changes only count up, to 1 and then 2, without a beep; the third resets
        // the count to 0, beeps once with type 0 and marks the window for repainting.
        if (change < 3) {
            EXPECT_EQ(View.paletteChanges, change);
            EXPECT_TRUE(Headless.beeps.empty());
        }
    }
    EXPECT_EQ(View.paletteChanges, 0);
    ASSERT_EQ(Headless.beeps.size(), 1u);
    EXPECT_EQ(Headless.beeps[0], 0);
    EXPECT_TRUE(WindowNeedsPaint(Shell.mainWindow));
    // Painting after the reset brings the picture's first pixel back to its own colour despite the
    // foreign palette.
    Pump();
    EXPECT_EQ(SeenAt(280, 185), TestGifColour(0, 0));
}

} // namespace
