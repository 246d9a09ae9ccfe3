// Crop mode: the selection by mouse and keys, the margins drawn over the
// picture, and the cut, checked against the same cut made by Pillow.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "core/display.h"
#include "core/image.h"
#include "core/state.h"
#include "formats/drivers.h"
#include "platform/window/headless.h"
#include "platform/window/host.h"
#include "platform/window/message_box.h"
#include "resources/commands.h"
#include "shell/shell.h"
#include "tests/shell/support/viewer_fixture.h"
#include "tests/support/test_support.h"

namespace {

// Shows a test GIF centred in a fixed client area and sends mouse input in picture coordinates.
// Margins reads the selection as left, top, right and bottom pixel counts cut from each side.
class CropTest : public ViewerTest {
protected:
    // A 200 x 100 picture in a 600 x 400 client area, centred.
    void ShowPicture(int32_t width = 200, int32_t height = 100)
    {
        // The client size is set before opening, so the picture is laid out centred in 600 x 400.
        SetClientSize(600, 400);
        ASSERT_EQ(SetCurrentPath(MakeTestGif("crop.gif", width, height)), 0);
        ASSERT_EQ(OpenByProbing(), 0);
        // Pump lets decoding finish; the picture must be complete before any crop input.
        Pump();
        ASSERT_TRUE(CurrentImage.complete);
    }
    // Mouse input at a point of the picture.
    void Mouse(uint16_t message, uint16_t keys, int32_t x, int32_t y)
    {
        // View.originX and originY are the picture's top-left corner in client coordinates, so
        // adding them converts picture points to client points.
        Click(message, keys, View.originX + x, View.originY + y);
    }
    static std::vector<int32_t> Margins()
    {
        return {CropSelection.margins[0], CropSelection.margins[1], CropSelection.margins[2], CropSelection.margins[3]};
    }
};

using Strings = std::vector<std::string>;
using Ints = std::vector<int32_t>;

TEST_F(CropTest, PressAndDragSelectsBetweenAnchorAndPointer)
{
    ShowPicture();
    Mouse(WM_LBUTTONDOWN, MK_LBUTTON, 100, 50);
    EXPECT_TRUE(CropSelection.cropMode);
    EXPECT_EQ(Margins(), (Ints{100, 50, 0, 0}));     // from the press to the bottom-right corner
    EXPECT_TRUE(MenuItemState(Shell.menu, kCmdCrop) & MF_CHECKED);
    Mouse(WM_MOUSEMOVE, MK_LBUTTON, 20, 10);
    // Dragging up and left makes the pointer the top-left and the anchor the bottom-right: right =
    // 200 - 100 and bottom = 100 - 50, which keeps 80 x 40.
    EXPECT_EQ(Margins(), (Ints{20, 10, 100, 50}));
    EXPECT_EQ(StatusBarTexts(), (Strings{"crop.gif", "80 x 40", "CROP"}));

    // One more pixel to the left repaints a one-pixel strip of the kept height.
    NoteMouse(Shell.mainWindow, WM_MOUSEMOVE, MK_LBUTTON, View.originX + 19, View.originY + 10);
    Message move;
    ASSERT_TRUE(PeekNextMessage(move));
    // Only the one queued move is dispatched, so the invalid area can be read before Pump
    // repaints. The strip runs from x 19 to 20 over the 50 - 10 = 40 kept rows.
    DispatchMessageTo(move);
    Rect strip = InvalidBounds(Shell.mainWindow);
    EXPECT_EQ(strip.left, View.originX + 19);
    EXPECT_EQ(strip.right, View.originX + 20);
    EXPECT_EQ(strip.bottom - strip.top, 40);
    Pump();
    // Moves without the button held change nothing.
    Mouse(WM_MOUSEMOVE, 0, 150, 90);
    // The left margin keeps the 19 set by the last drag.
    EXPECT_EQ(Margins(), (Ints{19, 10, 100, 50}));
}

TEST_F(CropTest, DraggingPastTheEdgesClampsToThePicture)
{
    ShowPicture();
    struct Case {
        int32_t x, y;
        Ints margins;
    };
    // The pointer is clamped to the picture. In the third case x -5 becomes 0 and y 300 becomes
    // 100, with the anchor at (100, 50): left 0, top 50, right 200 - 100, bottom 0.
    const Case cases[] = {
        {-30, -40, {0, 0, 100, 50}},
        {250, 180, {100, 50, 0, 0}},
        {-5, 300, {0, 50, 100, 0}},
        {101, 51, {100, 50, 0, 0}},      // within one pixel of the anchor: unchanged
    };
    for (const Case& c : cases) {
        // Each case presses again at (100, 50), which starts a fresh selection from that anchor.
        Mouse(WM_LBUTTONDOWN, MK_LBUTTON, 100, 50);
        Mouse(WM_MOUSEMOVE, MK_LBUTTON, c.x, c.y);
        EXPECT_EQ(Margins(), c.margins) << c.x << ", " << c.y;
    }
}

TEST_F(CropTest, ShiftRightShrinksToOneColumnAndStops)
{
    ShowPicture();
    PressKey(VK_F5);
    ASSERT_TRUE(CropSelection.cropMode);
    SetKeyDown(VK_SHIFT, true);
    // 205 presses are more than the 200-pixel width, so the right margin stops at 199 and one
    // column stays.
    for (int i = 0; i < 205; ++i) PressKey(VK_RIGHT);
    SetKeyDown(VK_SHIFT, false);
    EXPECT_EQ(Margins(), (Ints{0, 0, 199, 0}));
    // Plain arrows grow the selection back and never scroll.
    PressKey(VK_RIGHT);
    PressKey(VK_LEFT);
    // Right narrows the right margin from 199 to 198; Left cannot narrow the left margin below 0,
    // so it stays 0.
    EXPECT_EQ(Margins(), (Ints{0, 0, 198, 0}));
    PressKey(VK_F5);
    EXPECT_FALSE(CropSelection.cropMode);
    EXPECT_FALSE(MenuItemState(Shell.menu, kCmdCrop) & MF_CHECKED);
}

TEST_F(CropTest, ArrowKeysMoveEachMarginWithinThePicture)
{
    ShowPicture();
    // Shift+arrow widens that side's margin; the plain arrow narrows it.
    struct Case {
        const char* what;
        Ints start;
        uint16_t key;
        bool shift;
        Ints margins;
    };
    // 210 presses are more than either dimension, so every case reaches its limit. A widened
    // margin stops where one row or column would be left, for example 200 - 150 - 1 = 49 against a
    // right margin of 150.
    const Case cases[] = {
        {"Shift+Left to the right edge", {0, 0, 0, 0}, VK_LEFT, true, {199, 0, 0, 0}},
        {"Shift+Right to the left edge", {0, 0, 0, 0}, VK_RIGHT, true, {0, 0, 199, 0}},
        {"Shift+Up to the bottom edge", {0, 0, 0, 0}, VK_UP, true, {0, 99, 0, 0}},
        {"Shift+Down to the top edge", {0, 0, 0, 0}, VK_DOWN, true, {0, 0, 0, 99}},
        {"Shift+Left to the right margin", {0, 7, 150, 9}, VK_LEFT, true, {49, 7, 150, 9}},
        {"Shift+Right to the left margin", {120, 7, 0, 9}, VK_RIGHT, true, {120, 7, 79, 9}},
        {"Shift+Up to the bottom margin", {11, 0, 13, 60}, VK_UP, true, {11, 39, 13, 60}},
        {"Shift+Down to the top margin", {11, 30, 13, 0}, VK_DOWN, true, {11, 30, 13, 69}},
        {"Left past the left edge", {5, 5, 5, 5}, VK_LEFT, false, {0, 5, 5, 5}},
        {"Right past the right edge", {5, 5, 5, 5}, VK_RIGHT, false, {5, 5, 0, 5}},
        {"Up past the top edge", {5, 5, 5, 5}, VK_UP, false, {5, 0, 5, 5}},
        {"Down past the bottom edge", {5, 5, 5, 5}, VK_DOWN, false, {5, 5, 5, 0}},
    };
    for (const Case& c : cases) {
        PressKey(VK_F5);
        ASSERT_TRUE(CropSelection.cropMode);
        // AdjustCropMargins sets the starting margins directly, without any mouse input.
        AdjustCropMargins(c.start[0], c.start[1], c.start[2], c.start[3]);
        ASSERT_EQ(Margins(), c.start) << c.what;
        SetKeyDown(VK_SHIFT, c.shift);
        for (int i = 0; i < 210; ++i) PressKey(c.key);
        SetKeyDown(VK_SHIFT, false);
        EXPECT_EQ(Margins(), c.margins) << c.what;
        // F5 leaves crop mode, so the next case starts from a fresh selection.
        PressKey(VK_F5);
    }
}

// Where two back buffers differ: "" when nowhere, else how many pixels and the first.
std::string SurfaceDifferences(const Surface& ours, const Surface& whole)
{
    // Returns a description of where two back buffers differ; an empty string means they are
    // identical.
    if (ours.width != whole.width || ours.height != whole.height) return "sizes differ";
    size_t count = 0, first = 0;
    for (size_t i = 0; i < ours.pixels.size(); ++i)
        if (ours.pixels[i] != whole.pixels[i] && count++ == 0) first = i;
    if (count == 0) return "";
    char text[120];
    // The flat index is split by the width into x and y; with width 600, index 1203 is (3, 2).
    std::snprintf(text, sizeof text, "%zu pixels, first at (%zu, %zu): %08x, repainted whole %08x", count,
                  first % static_cast<size_t>(ours.width), first / static_cast<size_t>(ours.width),
                  ours.pixels[first], whole.pixels[first]);
    return text;
}

TEST_F(CropTest, AMovedMarginRepaintsAsAWholeRepaintWould)
{
    ShowPicture();
    auto arrow = [](uint16_t key, bool shift) {
        return [key, shift] {
            SetKeyDown(VK_SHIFT, shift);
            PressKey(key);
            SetKeyDown(VK_SHIFT, false);
        };
    };
    auto drag = [this](int32_t x, int32_t y) { return [this, x, y] { Mouse(WM_MOUSEMOVE, MK_LBUTTON, x, y); }; };
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // Each starts from margins {20, 10, 30, 15}, the press at (20, 10).
    const Case cases[] = {
        {"left grows", arrow(VK_LEFT, true)},
        {"left shrinks", arrow(VK_LEFT, false)},
        {"top grows", arrow(VK_UP, true)},
        {"top shrinks", arrow(VK_UP, false)},
        {"right grows", arrow(VK_RIGHT, true)},
        {"right shrinks", arrow(VK_RIGHT, false)},
        {"bottom grows", arrow(VK_DOWN, true)},
        {"bottom shrinks", arrow(VK_DOWN, false)},
        {"drag: right grows, bottom shrinks", drag(160, 90)},
        {"drag: right shrinks, bottom grows", drag(180, 80)},
        {"drag past the press: all four move", drag(5, 3)},
    };
    for (bool invert : {false, true}) {
        // The background style is off so that only inversion varies between the two passes.
        Settings.backgroundCroppedArea = 0;
        Settings.invertCroppedArea = invert ? 1 : 0;
        for (const Case& c : cases) {
            Mouse(WM_LBUTTONDOWN, MK_LBUTTON, 20, 10);
            Mouse(WM_MOUSEMOVE, MK_LBUTTON, 170, 85);
            // A press at (20, 10) and a move to (170, 85) give right = 200 - 170 = 30 and bottom =
            // 100 - 85 = 15.
            ASSERT_EQ(Margins(), (Ints{20, 10, 30, 15}));
            // A full repaint before the change, so any difference afterwards comes from the
            // change's partial repaint alone.
            InvalidateArea(Shell.mainWindow, nullptr, true);
            Pump();
            c.change();
            Pump();
            // The surface is copied after the partial repaint only. A forced whole repaint
            // follows, and the two must match pixel for pixel.
            Surface ours = WindowSurface(Shell.mainWindow);
            InvalidateArea(Shell.mainWindow, nullptr, true);
            Pump();
            EXPECT_EQ(SurfaceDifferences(ours, WindowSurface(Shell.mainWindow)), "") << c.what << ", invert " << invert;
        }
    }
}

// Pixel indices of the cut fixtures, the same formula in C++ and in Python.
uint8_t FixtureIndex(int32_t x, int32_t y, int32_t colours)
{
    // The Python script in PillowCrop uses the same expression, so both sides build the same
    // picture. For x 3, y 2 and 16 colours: 63 + 26 + 6 = 95, shifted right gives 47, and 47 % 16
    // = 15.
    return static_cast<uint8_t>(((x * x * 7 + y * 13 + x * y) >> 1) % colours);
}

std::vector<uint8_t> FixtureIndices(int32_t width, int32_t height, int32_t colours)
{
    std::vector<uint8_t> indices;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) indices.push_back(FixtureIndex(x, y, colours));
    return indices;
}

std::vector<Rgb> FixtureColours(int32_t colours)
{
    std::vector<Rgb> list;
    for (int32_t i = 0; i < colours; ++i)
        list.push_back(Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 5)});
    return list;
}

// Pillow's crop of the same fixture: its indices as hex.
std::string PillowCrop(int32_t width, int32_t height, int32_t colours, int32_t left, int32_t top, int32_t right,
                       int32_t bottom)
{
    std::string script = ScratchPath("pillow_crop.py");
    char text[600];
    // The script builds a 'P' picture with the same indices, crops the box (left, top, w - right,
    // h - bottom) and prints one byte per pixel as hex. %% becomes a single percent sign in the
    // output.
    std::snprintf(text, sizeof text,
                  "from PIL import Image\n"
                  "w, h, n = %d, %d, %d\n"
                  "im = Image.new('P', (w, h))\n"
                  "im.putdata([((x * x * 7 + y * 13 + x * y) >> 1) %% n for y in range(h) for x in range(w)])\n"
                  "print(im.crop((%d, %d, w - %d, h - %d)).tobytes().hex())\n",
                  width, height, colours, left, top, right, bottom);
    WriteFileBytes(script, std::vector<uint8_t>(text, text + std::strlen(text)));
    std::string output;
    EXPECT_EQ(RunCommand("/usr/bin/python3 " + script, &output), 0) << output;
    // The newline from Python's print is dropped, so the result compares equal to Hex's output.
    if (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string hex;
    char two[3];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

TEST_F(CropTest, CutsMatchPillowsCropForEveryBitCount)
{
    struct Case {
        uint16_t bitCount;
        int32_t width, height, left, top, right, bottom;
    };
    const Case cases[] = {
        {1, 37, 9, 3, 0, 0, 0},       // every row shifts left by 3 bits across bytes
        {1, 37, 9, 11, 2, 5, 3},
        {1, 64, 5, 8, 1, 0, 1},       // a whole byte: no shift
        {4, 15, 7, 1, 0, 0, 0},       // one nibble
        {4, 15, 7, 3, 1, 2, 2},
        {8, 23, 11, 5, 7, 4, 2},
        {8, 23, 11, 0, 0, 9, 0},      // rows shorten in place
    };
    for (const Case& c : cases) {
        // The palette is full for the bit count: 2, 16 or 256 entries.
        int32_t colours = 1 << c.bitCount;
        MakePicture(c.width, c.height, c.bitCount, FixtureColours(colours), FixtureIndices(c.width, c.height, colours),
                    kSubBitmap);
        // CropImage takes left, top, right and bottom margins, in that order.
        ASSERT_TRUE(CropImage(c.left, c.top, c.right, c.bottom));
        EXPECT_EQ(CurrentImage.bitmapInfo.header.width, c.width - c.left - c.right);
        EXPECT_EQ(CurrentImage.bitmapInfo.header.height, c.height - c.top - c.bottom);
        // The pixel block must shrink to exactly the size the new header calls for.
        EXPECT_EQ(CurrentImage.bits.size(), ImageSize(CurrentImage.infoHeader));
        EXPECT_EQ(Hex(PictureIndices()), PillowCrop(c.width, c.height, colours, c.left, c.top, c.right, c.bottom))
            << c.bitCount << " bits, cut " << c.left << " " << c.top << " " << c.right << " " << c.bottom;
    }
}

TEST_F(CropTest, TrueColourCutsKeepWholePixels)
{
    struct Case {
        int32_t width, height, left, top, right, bottom;
    };
    const Case cases[] = {
        {23, 9, 1, 0, 0, 0},        // rows of 69 bytes become 66: the padding changes
        {23, 9, 5, 2, 3, 4},
        {8, 5, 0, 0, 7, 0},         // one column left
    };
    // At 24 bits per pixel a width of 23 gives 69-byte rows, padded to 72. Cutting one column
    // gives 66 bytes, padded to 68.
    for (const Case& c : cases) {
        std::vector<Rgb> source = TrueColourPattern(c.width, c.height);
        MakeTrueColourPicture(c.width, c.height, source, kSubBitmap);
        ASSERT_TRUE(CropImage(c.left, c.top, c.right, c.bottom));
        int32_t width = c.width - c.left - c.right;
        std::vector<Rgb> kept;
        // The expected pixels are taken straight from the source pattern: the kept rows, then the
        // kept columns, in row-major order.
        for (int32_t y = c.top; y < c.height - c.bottom; ++y)
            for (int32_t x = c.left; x < c.left + width; ++x) kept.push_back(source[size_t(y * c.width + x)]);
        EXPECT_EQ(CurrentImage.bits.size(), ImageSize(CurrentImage.infoHeader));
        EXPECT_EQ(ColourDifferences(PictureColours(), kept, size_t(width)), "")
            << "cut " << c.left << " " << c.top << " " << c.right << " " << c.bottom;
    }
}

TEST_F(CropTest, ATopOnlyCutMovesNoBytes)
{
    // At 8 bits a width of 23 gives rows of 24 bytes. Rows are stored bottom-up, so the top rows
    // come last in the block.
    MakePicture(23, 11, 8, FixtureColours(256), FixtureIndices(23, 11, 256), kSubBitmap);
    PixelBlock before = CurrentImage.bits;
    const uint8_t* block = CurrentImage.bits.data();
    ASSERT_TRUE(CropImage(0, 4, 0, 0));
    // The data pointer is unchanged: a top-only cut just shortens the block, keeping 11 - 4 = 7
    // rows of 24 bytes.
    EXPECT_EQ(CurrentImage.bits.data(), block);
    // The bottom seven rows (the first in the block) stay where they were.
    EXPECT_EQ(CurrentImage.bits, std::vector<uint8_t>(before.begin(), before.begin() + 7 * 24));
}

TEST_F(CropTest, RefusalsAndEdgesOfTheCut)
{
    MakePicture(23, 11, 8, FixtureColours(256), FixtureIndices(23, 11, 256), kSubBitmap);
    PixelBlock before = CurrentImage.bits;
    // Both calls return true yet change nothing. The bits equal the saved copy afterwards: 6 + 5
    // rows would leave none of the 11.
    EXPECT_TRUE(CropImage(-50, 0, 30, 0));            // a negative margin never lets the other cut past the edge
    EXPECT_TRUE(CropImage(0, 6, 0, 5));               // nothing would be left
    EXPECT_EQ(CurrentImage.bits, before);
    CurrentImage.complete = 0;                        // still loading
    // An incomplete picture is refused outright, and the pixels stay as they were.
    EXPECT_FALSE(CropImage(1, 1, 1, 1));
    EXPECT_EQ(CurrentImage.bits, before);
}

TEST_F(CropTest, SaveAfterACutWritesTheCutPictureWithItsPalette)
{
    MakePicture(23, 11, 4, FixtureColours(16), FixtureIndices(23, 11, 16), kSubBitmap);
    // Cutting 3 + 4 columns from 23 and 2 + 1 rows from 11 leaves 16 x 8, the size Pillow must
    // report.
    ASSERT_TRUE(CropImage(3, 2, 4, 1));
    std::string out = ScratchPath("cut.bmp");
    ASSERT_EQ(SetCurrentPath(out), 0);
    // The save choice is set beforehand, so the saved file is a 4-bit BMP.
    SaveChoice = SaveChoiceRecord{kFormatBmp, kSubBitmap, 4};
    ASSERT_EQ(SaveByType(kFormatBmp), 0);
    std::string script = ScratchPath("read_cut.py");
    std::string text = "from PIL import Image\n"
                       "im = Image.open('" + out + "')\n"
                       "print(im.size, im.getpalette()[:48], im.tobytes().hex())\n";
    WriteFileBytes(script, std::vector<uint8_t>(text.begin(), text.end()));
    std::string output;
    ASSERT_EQ(RunCommand("/usr/bin/python3 " + script, &output), 0) << output;
    std::string palette;
    for (const Rgb& c : FixtureColours(16))
        palette += (palette.empty() ? "" : ", ") + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " +
                   std::to_string(c.blue);
    // getpalette()[:48] covers the 16 colours at three values each. The pixel hex must equal
    // Pillow's own crop of the same fixture.
    EXPECT_EQ(output, "(16, 8) [" + palette + "] " + PillowCrop(23, 11, 16, 3, 2, 4, 1) + "\n");
}

TEST_F(CropTest, MarginStylesFollowTheSettings)
{
    ShowPicture(40, 30);
    Colour background = DisplayColours().colours[CurrentImage.backgroundIndex];
    // XOR flips the red, green and blue bits and leaves the top byte as it is.
    auto inverted = [](Colour c) { return c ^ 0x00FFFFFFu; };
    struct Case {
        uint16_t background, invert;
        Colour corner, top;
    };
    // The expected margin colour for each setting: neither gives black, invert alone gives the
    // inverted picture, background alone gives the background colour, and both give the inverted
    // background.
    const Case cases[] = {
        {0, 0, RgbColour(0, 0, 0), RgbColour(0, 0, 0)},
        {0, 1, inverted(TestGifColour(0, 0)), inverted(TestGifColour(20, 1))},
        {1, 0, background, background},
        {1, 1, inverted(background), inverted(background)},
    };
    for (const Case& c : cases) {
        Settings.backgroundCroppedArea = c.background;
        Settings.invertCroppedArea = c.invert;
        Mouse(WM_LBUTTONDOWN, MK_LBUTTON, 10, 5);
        // The selection keeps (10, 5) to (30, 25). Point (0, 0) lies in the left margin, and (20,
        // 1) lies in the top margin only.
        Mouse(WM_MOUSEMOVE, MK_LBUTTON, 30, 25);
        InvalidateArea(Shell.mainWindow, nullptr, true);
        Pump();
        // The corner belongs to the left margin alone: inverted once.
        EXPECT_EQ(SeenAt(View.originX, View.originY), c.corner) << c.background << c.invert;
        EXPECT_EQ(SeenAt(View.originX + 20, View.originY + 1), c.top) << c.background << c.invert;
        // A point inside the selection shows the picture unchanged under every setting.
        EXPECT_EQ(SeenAt(View.originX + 15, View.originY + 10), TestGifColour(15, 10));
    }
}

TEST_F(CropTest, DeleteCutsThePictureAndLeavesCropMode)
{
    ShowPicture();
    Settings.invertCroppedArea = 1;
    Mouse(WM_LBUTTONDOWN, MK_LBUTTON, 100, 50);
    Mouse(WM_MOUSEMOVE, MK_LBUTTON, 20, 10);
    PressKey(VK_DELETE);
    EXPECT_FALSE(CropSelection.cropMode);
    EXPECT_EQ(CurrentImage.bitmapInfo.header.width, 80);
    EXPECT_EQ(CurrentImage.bitmapInfo.header.height, 40);
    // The cut keeps columns 20 to 99 and rows 10 to 49, so the old (20, 10) becomes the new
    // top-left corner.
    EXPECT_EQ(SeenAt(View.originX, View.originY), TestGifColour(20, 10));
    EXPECT_EQ(SeenAt(View.originX + 79, View.originY + 39), TestGifColour(99, 49));
    // Left of the new picture, the window shows the background colour.
    EXPECT_EQ(SeenAt(View.originX - 10, View.originY), DisplayColours().colours[CurrentImage.backgroundIndex]);
    EXPECT_TRUE(Headless.beeps.empty());
}

TEST_F(CropTest, DeleteOutsideCropModeDoesNothing)
{
    ShowPicture();
    PressKey(VK_DELETE);
    EXPECT_EQ(CurrentImage.bitmapInfo.header.width, 200);
    EXPECT_TRUE(Headless.beeps.empty());
}

TEST_F(CropTest, DeleteDuringALoadBeepsAndKeepsCropMode)
{
    ShowPicture();
    int32_t x = View.originX + 100, y = View.originY + 50;
    PressKey(VK_F4);
    // With this setting enabled the load is still decoding while Pump runs, so the queued press
    // and Delete key reach the window during the load.
    Settings.cpuSharingEnabled = 1;
    // The press and the key arrive while the rows are being decoded.
    NoteMouse(Shell.mainWindow, WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    PostMessageTo(Shell.mainWindow, WM_KEYDOWN, VK_DELETE, 0);
    ASSERT_EQ(OpenByProbing(), 0);
    Pump();
    // The press during the load turned crop mode on. Delete was refused with an asterisk beep, and
    // the picture kept its width.
    EXPECT_TRUE(CropSelection.cropMode);
    EXPECT_EQ(CurrentImage.bitmapInfo.header.width, 200);
    EXPECT_EQ(Headless.beeps, std::vector<uint16_t>{MB_ICONASTERISK});
    // Once complete, the same key cuts.
    PressKey(VK_DELETE);
    // The press at (100, 50) gave margins {100, 50, 0, 0}, so the cut keeps the top-left 100 x 50.
    EXPECT_EQ(CurrentImage.bitmapInfo.header.width, 100);
    EXPECT_EQ(CurrentImage.bitmapInfo.header.height, 50);
}

} // namespace
