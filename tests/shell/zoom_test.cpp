// Fit and zoom: the shown size and its place, the steps and their ends, the
// keys that keep full screen, the wheel with Ctrl, the scaled drawing, and
// crop at any zoom cutting what it cuts at 100 %.
#include <gtest/gtest.h>

#include "core/image.h"
#include "core/state.h"
#include "formats/drivers.h"
#include "platform/window/dib_scale.h"
#include "platform/window/scroll_bar.h"
#include "resources/commands.h"
#include "shell/shell.h"
#include "shell/status_bar.h"
#include "tests/shell/support/viewer_fixture.h"

namespace {

class ZoomTest : public ViewerTest {
protected:
    void Show(int32_t width, int32_t height, int32_t clientWidth = 600, int32_t clientHeight = 400)
    {
        SetClientSize(clientWidth, clientHeight);
        ASSERT_EQ(SetCurrentPath(MakeTestGif("zoom.gif", width, height)), 0);
        ASSERT_EQ(OpenByProbing(), 0);
        Pump();
        ASSERT_TRUE(CurrentImage.complete);
    }
    static std::string SizeField()
    {
        std::vector<std::string> texts = StatusBarTexts();
        return texts.size() >= 2 ? texts[1] : "";
    }
    static bool FitChecked() { return MenuItemState(Shell.menu, kCmdFit) & MF_CHECKED; }
};

// Larger pictures shrink to the view, aspect kept, centred, without bars;
// smaller ones stay as they are, pixel for pixel.
TEST_F(ZoomTest, FitShowsALargerPictureWholeAndASmallerOneAsItIs)
{
    Command(kCmdFit);
    EXPECT_TRUE(Settings.fitImage);
    EXPECT_TRUE(FitChecked());
    struct Case {
        int32_t width, height, shownWidth, shownHeight;
        const char* zoom;
    };
    int32_t viewHeight = 400 - StatusBarLayout.barHeight;
    const Case cases[] = {
        {1200, 600, 600, 300, "  50 %"},
        {600, 1200, viewHeight / 2, viewHeight, "  32 %"},
        {2400, 2400, viewHeight, viewHeight, "  16 %"},
        {200, 100, 200, 100, ""},
    };
    for (const Case& c : cases) {
        Show(c.width, c.height);
        EXPECT_EQ(View.shownWidth, c.shownWidth) << c.width << " x " << c.height;
        EXPECT_EQ(View.shownHeight, c.shownHeight) << c.width << " x " << c.height;
        EXPECT_FALSE(View.hScrollInUse || View.vScrollInUse);
        EXPECT_EQ(View.originX, (600 - c.shownWidth) / 2);
        EXPECT_EQ(View.originY, (viewHeight - c.shownHeight) / 2);
        uint32_t size = CurrentImage.fileSize;
        EXPECT_EQ(SizeField(), (size >= 10000 ? std::to_string(size / 1024) + "K" : std::to_string(size)) + c.zoom);
    }
    // The small one, exactly.
    for (int32_t y = 0; y < 100; y += 33)
        for (int32_t x = 0; x < 200; x += 41) ASSERT_EQ(SeenAt(View.originX + x, View.originY + y), TestGifColour(x, y));
    Command(kCmdFit);
    EXPECT_FALSE(Settings.fitImage);
    EXPECT_FALSE(FitChecked());
}

// A load at fit paints each shown row as its picture rows arrive: what it
// leaves is what a whole repaint draws.
TEST_F(ZoomTest, ALoadAtFitLeavesWhatAWholeRepaintDraws)
{
    Command(kCmdFit);
    Show(1000, 700);
    std::vector<uint32_t> loaded = WindowSurface(Shell.mainWindow).pixels;
    InvalidateArea(Shell.mainWindow, nullptr, true);
    Pump();
    EXPECT_TRUE(loaded == WindowSurface(Shell.mainWindow).pixels);
}

// The same for a JPEG that Exif turns a quarter (orientations 6 and 8): its
// source rows become columns, each repainted where it is shown.
TEST_F(ZoomTest, ATurnedJpegLoadLeavesWhatAWholeRepaintDraws)
{
    if (!HaveTool("convert") || !HaveTool("python3")) GTEST_SKIP() << "needs ImageMagick and Pillow";
    struct Case {
        bool fit;
        const char* size;
    };
    // Fitted, 1000 x 700 turned shrinks by an uneven factor; at 200 % a small one doubles.
    for (Case c : {Case{true, "1000x700"}, Case{false, "150x100"}}) {
        for (int orientation : {6, 8}) {
            SCOPED_TRACE(testing::Message() << "orientation " << orientation << (c.fit ? " at fit" : " at 200 %"));
            std::string path = ScratchPath("turned.jpg");
            ASSERT_EQ(RunCommand(std::string("convert -size ") + c.size + " -seed 3 plasma:fractal '" + path +
                                 "' && /usr/bin/python3 -c 'import sys; from PIL import Image; e = Image.Exif(); "
                                 "e[0x0112] = " + std::to_string(orientation) + "; im = Image.open(sys.argv[1]); "
                                 "im.load(); im.save(sys.argv[1], exif=e)' '" + path + "'"),
                      0);
            SetClientSize(600, 400);
            Settings.fitImage = c.fit;
            View.zoomStep = 8;    // twice the size
            ASSERT_EQ(SetCurrentPath(path), 0);
            ASSERT_EQ(OpenByProbing(), 0);
            Pump();
            ASSERT_TRUE(CurrentImage.complete);
            ASSERT_NE(View.shownWidth, CurrentImage.infoHeader.width);
            std::vector<uint32_t> loaded = WindowSurface(Shell.mainWindow).pixels;
            InvalidateArea(Shell.mainWindow, nullptr, true);
            Pump();
            EXPECT_TRUE(loaded == WindowSurface(Shell.mainWindow).pixels);
        }
    }
}

TEST_F(ZoomTest, StepsRunFromAnEighthToEightTimesAndStopThere)
{
    Show(240, 120);
    const int32_t up[] = {360, 480, 720, 960, 1440, 1920, 1920};
    for (int32_t width : up) {
        PressKey(VK_OEM_PLUS);
        EXPECT_EQ(View.shownWidth, width);
        EXPECT_EQ(View.shownHeight, width / 2);
    }
    EXPECT_EQ(SizeField().substr(SizeField().size() - 7), "  800 %");
    // Eight times: each picture pixel is an 8 x 8 square.
    Rect view = ViewportRect();
    Point centre = ClientToPicture((view.left + view.right) / 2, (view.top + view.bottom) / 2);
    for (int32_t dy = 0; dy < 8; dy += 7)
        for (int32_t dx = 0; dx < 8; dx += 7)
            EXPECT_EQ(SeenAt(View.originX + centre.x * 8 + dx, View.originY + centre.y * 8 + dy),
                      TestGifColour(centre.x, centre.y));
    PressKey('0');
    EXPECT_EQ(View.shownWidth, 240);
    EXPECT_EQ(SeenAt(View.originX + 17, View.originY + 9), TestGifColour(17, 9));
    const int32_t down[] = {160, 120, 80, 60, 40, 30, 30};
    for (int32_t width : down) {
        PressKey(VK_OEM_MINUS);
        EXPECT_EQ(View.shownWidth, width);
    }
    EXPECT_EQ(SizeField().substr(SizeField().size() - 6), "  13 %");
    EXPECT_FALSE(Settings.fitImage);

    // From a fitted size the steps go to the nearest beyond it, and leave fit.
    Show(1200, 600);
    PressKey('Z');
    ASSERT_EQ(View.shownWidth, 600);
    PressKey(VK_OEM_PLUS);
    EXPECT_EQ(View.shownWidth, 800);
    EXPECT_FALSE(Settings.fitImage);
    EXPECT_FALSE(FitChecked());
    PressKey(VK_MULTIPLY);
    EXPECT_EQ(View.shownWidth, 600);
    PressKey(VK_OEM_MINUS);
    EXPECT_EQ(View.shownWidth, 400);
    // Without a picture the keys do nothing.
    Command(kCmdClear);
    PressKey(VK_OEM_PLUS);
    PressKey('0');
    EXPECT_EQ(View.zoomStep, 3);
}

// Ctrl with the wheel zooms a step a notch, the picture's pixel under the mouse staying under it.
TEST_F(ZoomTest, CtrlAndTheWheelZoomAroundTheMouse)
{
    Show(400, 300);
    PressKey(VK_OEM_PLUS);
    PressKey(VK_OEM_PLUS);
    ASSERT_EQ(View.shownWidth, 800);
    int32_t x = 400, y = 260;
    Point before = ClientToPicture(x, y);
    PostMessageTo(Shell.mainWindow, WM_MOUSEMOVE, 0, PackPoint(x, y));
    PostMessageTo(Shell.mainWindow, WM_MOUSEWHEEL, MK_CONTROL, 1);
    Pump();
    EXPECT_EQ(View.shownWidth, 1200);
    Point after = ClientToPicture(x, y);
    EXPECT_NEAR(after.x, before.x, 1);
    EXPECT_NEAR(after.y, before.y, 1);
    EXPECT_EQ(ScrollBarPosition(Shell.hScrollBar), -View.originX);
    PostMessageTo(Shell.mainWindow, WM_MOUSEWHEEL, MK_CONTROL, -3);
    Pump();
    EXPECT_EQ(View.shownWidth, 400);
}

// The zoom keys, like the steps through the folder, keep full screen; fit
// there shows the whole picture on the screen.
TEST_F(ZoomTest, ZoomKeysKeepFullScreenWhereFitShowsThePictureWhole)
{
    Show(3000, 1000);
    PressKey(VK_F2);
    ASSERT_TRUE(View.fullScreen);
    Pump();
    for (uint16_t key : {uint16_t{VK_OEM_MINUS}, uint16_t{'0'}, uint16_t{'Z'}}) {
        PressKey(key);
        EXPECT_TRUE(View.fullScreen) << key;
    }
    Rect client = ClientRect(Shell.mainWindow);
    EXPECT_EQ(View.shownWidth, client.right);
    EXPECT_EQ(View.shownHeight, client.right / 3);
    EXPECT_EQ(View.originX, 0);
    EXPECT_GE(View.originY, 0);
    EXPECT_LE(View.originY + View.shownHeight, client.bottom);
    PressKey('A');
    EXPECT_FALSE(View.fullScreen);
}

// Crop at 50 % and 200 %: the same press and drag on the same picture
// pixels select the same margins, and the cut leaves the same picture.
TEST_F(ZoomTest, CropAtHalfAndDoubleCutsWhatItCutsAtActualSize)
{
    PixelBlock atActualSize;
    struct Zoom {
        uint16_t key;
        int presses;
    };
    for (Zoom zoom : {Zoom{'0', 1}, Zoom{VK_OEM_MINUS, 2}, Zoom{VK_OEM_PLUS, 2}}) {
        Show(200, 100);
        PressKey('0');
        for (int i = 0; i < zoom.presses; ++i) PressKey(zoom.key);
        int32_t w = View.shownWidth;
        auto at = [w](int32_t p) { return p * w / 200; };
        Point margin{View.originX + at(10), View.originY + at(5)}, kept{View.originX + at(50), View.originY + at(30)};
        Colour marginBefore = SeenAt(margin.x, margin.y), keptBefore = SeenAt(kept.x, kept.y);
        Click(WM_LBUTTONDOWN, MK_LBUTTON, View.originX + at(100), View.originY + at(50));
        Click(WM_MOUSEMOVE, MK_LBUTTON, View.originX + at(20), View.originY + at(10));
        EXPECT_EQ(std::vector<int32_t>(CropSelection.margins, CropSelection.margins + 4),
                  (std::vector<int32_t>{20, 10, 100, 50}))
            << "shown " << w;
        EXPECT_EQ(SizeField(), "80 x 40");
        // The margins show the picture inverted, the kept area as it was.
        Pump();
        EXPECT_EQ(SeenAt(margin.x, margin.y), marginBefore ^ 0xFFFFFFu) << "shown " << w;
        EXPECT_EQ(SeenAt(kept.x, kept.y), keptBefore) << "shown " << w;
        PressKey(VK_DELETE);
        ASSERT_EQ(CurrentImage.infoHeader.width, 80);
        if (atActualSize.empty()) atActualSize = CurrentImage.bits;
        else EXPECT_TRUE(CurrentImage.bits == atActualSize) << "shown " << w;
    }
}

// The scaler alone: shrinking averages each shown pixel's share of the
// picture (at most three samples a side), enlarging repeats pixels, at
// every depth.
TEST(DibScale, ShrinkingAveragesAndEnlargingRepeats)
{
    // 4 x 2, 8 bits, rows bottom-up and padded to 4 bytes: top row 0 1 2 3, bottom row 4 5 6 7.
    const uint8_t bits8[] = {4, 5, 6, 7, 0, 1, 2, 3};
    uint32_t lookup[256] = {};
    for (uint32_t i = 0; i < 8; ++i) lookup[i] = 0xFF000000u | (i * 10) << 16 | (i * 20) << 8 | (i * 30);
    DibView dib{4, 2, 8, nullptr, 0, bits8, sizeof bits8};
    auto row = [&](const DibView& d, int32_t shownWidth, int32_t shownHeight, int32_t y) {
        std::vector<uint32_t> out(static_cast<size_t>(shownWidth));
        ScaleDibRow(d, lookup, shownHeight, y, SamplesOf(d.width, shownWidth, 0, shownWidth), out.data());
        return out;
    };
    // 2 x 1: pixels 0 1 4 5 average to 2.5, 2 3 6 7 to 4.5 (rounded to nearest per channel).
    EXPECT_EQ(row(dib, 2, 1, 0), (std::vector<uint32_t>{0xFF19324Bu, 0xFF2D5A87u}));
    // 8 x 4: each pixel twice across and down.
    EXPECT_EQ(row(dib, 8, 4, 1), (std::vector<uint32_t>{lookup[0], lookup[0], lookup[1], lookup[1], lookup[2],
                                                        lookup[2], lookup[3], lookup[3]}));
    EXPECT_EQ(row(dib, 8, 4, 3)[7], lookup[7]);

    // 24 bits: blue, green, red, rows padded; 2 x 2 shown as one pixel, their mean.
    const uint8_t bits24[] = {0, 0, 200, 10, 20, 30, 0, 0, 0, 0, 100, 30, 40, 50, 0, 0};
    DibView trueColour{2, 2, 24, nullptr, 0, bits24, sizeof bits24};
    EXPECT_EQ(row(trueColour, 1, 1, 0), (std::vector<uint32_t>{0xFF5F0F0Au}));

    // 1 and 4 bits: 16 x 1 shown as 2 x 1, each half the mean of its three
    // samples (columns 1, 4, 6 and 9, 12, 14): 1 0 0 and 0 1 1.
    const uint8_t bits1[] = {0xF0, 0x0F, 0, 0};
    DibView bilevel{16, 1, 1, nullptr, 0, bits1, sizeof bits1};
    EXPECT_EQ(row(bilevel, 2, 1, 0), (std::vector<uint32_t>{0xFF03070Au, 0xFF070D14u}));
    const uint8_t bits4[] = {0x12, 0x34, 0, 0};
    DibView nibbles{4, 1, 4, nullptr, 0, bits4, sizeof bits4};
    EXPECT_EQ(row(nibbles, 8, 1, 0)[5], lookup[3]);

    // A wide share takes three evenly spread samples, not every pixel.
    ScaleSamples wide = SamplesOf(64, 2, 1, 1);
    EXPECT_EQ(wide.counts, (std::vector<uint8_t>{3}));
    EXPECT_EQ(std::vector<int32_t>(wide.samples.begin(), wide.samples.begin() + 3), (std::vector<int32_t>{37, 48, 58}));

    // Rows the bits do not hold are left alone.
    std::vector<uint32_t> out(2, 7);
    DibView cut{4, 2, 8, nullptr, 0, bits8, 4};
    ScaleDibRow(cut, lookup, 2, 0, SamplesOf(4, 2, 0, 2), out.data());
    EXPECT_EQ(out, (std::vector<uint32_t>{7, 7}));
}

} // namespace
