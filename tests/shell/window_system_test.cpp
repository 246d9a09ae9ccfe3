// The window system under the shell, without the viewer: the queue's order,
// painting through a clip, pictures through a palette, scrolling pixels.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/window/headless.h"
#include "platform/window/host.h"
#include "platform/window/message_box.h"
#include "platform/window/paint.h"
#include "platform/window/window.h"

namespace {

// Message ids that RecordingProc has seen, in order. SetUp clears it after the window is created
// and validated, so each test sees only the messages its own calls cause.
std::vector<uint16_t> received;

// Records each message and then passes it to DefaultWindowProc, so the default handling still runs
// for every message the test observes.
int32_t RecordingProc(WindowId window, uint16_t message, uint16_t wParam, int32_t lParam)
{
    received.push_back(message);
    return DefaultWindowProc(window, message, wParam, lParam);
}

class WindowSystemTest : public testing::Test {
protected:
    // The window system is reset before Host and the headless backend are set, and the class is
    // registered before any window uses it. The outer size of 108 x 88 leaves the 100 x 60 client
    // area that the later tests fill and scroll.
    void SetUp() override
    {
        ResetWindowSystem();
        Host = kNullHost;
        StartHeadless();
        received.clear();
        RegisterWindowClass({"Plain", 0, RecordingProc, kCursorShapeArrow, false, nullptr});
        window = CreateWindowOf("Plain", "t", 0, 0, 0, 100 + 8, 60 + 28, kNoWindow, 0);
        // Validating the whole client area drops the paint that creation leaves pending, so no
        // test begins with a WM_PAINT already waiting.
        ValidateArea(window, nullptr);
        received.clear();
    }
    void TearDown() override
    {
        // Headless is reset to an empty record so that scripted answers, recorded boxes and beeps
        // do not carry over into the next test.
        ResetWindowSystem();
        Headless = HeadlessRecord{};
    }
    WindowId window = kNoWindow;
};

// With CW_USEDEFAULT everywhere, the window lands at 40, 40 on a 1024 x 768 screen. On a 400 x 300
// screen the rectangle instead stops at the screen's right and bottom edges, with its top at 30.
TEST_F(WindowSystemTest, TheDefaultPlaceFitsTheScreen)
{
    struct Case {
        int32_t screenWidth, screenHeight;
        Rect want;
    };
    const Case cases[] = {
        {1024, 768, {40, 40, 40 + 648, 40 + 508}},   // 640 x 480 inside the frame and caption
        {400, 300, {40, 30, 400, 300}},   // 800 x 600 at twice the density
    };
    for (const Case& c : cases) {
        SetScreenSize(c.screenWidth, c.screenHeight);
        WindowId top = CreateWindowOf("Plain", "t", 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                      kNoWindow, 0);
        Rect r = WindowRect(top);
        EXPECT_EQ(r.left, c.want.left) << c.screenWidth;
        EXPECT_EQ(r.top, c.want.top) << c.screenWidth;
        EXPECT_EQ(r.right, c.want.right) << c.screenWidth;
        EXPECT_EQ(r.bottom, c.want.bottom) << c.screenWidth;
        DestroyWindowOf(top);
    }
}

// The invalidated area would produce a WM_PAINT, but the posted WM_USER is returned first. Once
// the quit is pending, GetNextMessage returns false and hands back WM_QUIT instead of the paint.
TEST_F(WindowSystemTest, PaintComesOnlyWhenNothingIsQueuedAndQuitIsLeftToTheMainLoop)
{
    Rect dirty{0, 0, 10, 10};
    InvalidateArea(window, &dirty, false);
    PostMessageTo(window, WM_USER, 0, 0);
    PostQuit(0);
    Message message;
    ASSERT_TRUE(PeekNextMessage(message));
    EXPECT_EQ(message.message, WM_USER);
    // A pending quit stops a single-message peek from taking anything further.
    EXPECT_FALSE(PeekNextMessage(message));
    EXPECT_FALSE(GetNextMessage(message));
    EXPECT_EQ(message.message, WM_QUIT);
}

// The erase flag from the first invalidation survives the second one, and the paint bounds span
// both rectangles (0 to 60). Filling the whole client area still colours only the two invalid
// rectangles, not the gap between them. After EndPaintOf the window needs no more painting.
TEST_F(WindowSystemTest, PaintMessageTakesTheInvalidAreaAsItsClip)
{
    Rect a{0, 0, 10, 10}, b{50, 20, 60, 30};
    InvalidateArea(window, &a, true);
    InvalidateArea(window, &b, false);
    Message message;
    ASSERT_TRUE(PeekNextMessage(message));
    EXPECT_EQ(message.message, WM_PAINT);
    PaintInfo paint = BeginPaintOf(window);
    EXPECT_TRUE(paint.erase);
    EXPECT_EQ(paint.paint.left, 0);
    EXPECT_EQ(paint.paint.right, 60);
    FillArea(*paint.dc, ClientRect(window), RgbColour(255, 0, 0));
    EndPaintOf(window, paint);
    EXPECT_EQ(SurfaceColourAt(window, 5, 5), RgbColour(255, 0, 0));
    EXPECT_EQ(SurfaceColourAt(window, 55, 25), RgbColour(255, 0, 0));
    EXPECT_EQ(SurfaceColourAt(window, 30, 15), RgbColour(0, 0, 0));   // between the two: untouched
    EXPECT_FALSE(WindowNeedsPaint(window));
}

// In each case the top row comes from the second stored row. At 4 bits, 0x9A 0xBC gives 9, 10, 11,
// 12, so the high nibble comes first. At 1 bit, 0xA0 is 1010, and the 1-bit table maps that to
// indices 3, 2, 3, 2, so the high bit comes first.
TEST_F(WindowSystemTest, PictureIsDrawnThroughTheSelectedPaletteRowsBottomUp)
{
    LogicalPalette palette;
    for (int i = 0; i < 16; ++i) palette.colours.push_back(RgbColour(static_cast<uint8_t>(i * 16), 0, 0));
    struct Case {
        uint16_t bitCount;
        std::vector<uint8_t> bits;      // two rows of 4 pixels, bottom row first, 4-byte padded
        std::vector<uint16_t> topRow;   // palette index of each top-row pixel
    };
    const Case cases[] = {
        {8, {1, 2, 3, 4, 5, 6, 7, 8}, {5, 6, 7, 8}},
        {4, {0x12, 0x34, 0, 0, 0x9A, 0xBC, 0, 0}, {9, 10, 11, 12}},
        {1, {0x50, 0, 0, 0, 0xA0, 0, 0, 0}, {3, 2, 3, 2}},
    };
    for (const Case& c : cases) {
        // The colour table maps pixel value v to palette index v, except for 1 bit: 0 -> 2, 1 -> 3.
        std::vector<uint16_t> table(16);
        for (uint16_t i = 0; i < 16; ++i) table[i] = c.bitCount == 1 ? static_cast<uint16_t>(2 + i) : i;
        DeviceContext& dc = WindowContext(window);
        SelectPaletteInto(dc, &palette);
        DrawDib(dc, 10, 20, DibView{4, 2, c.bitCount, table.data(), table.size(), c.bits.data(), c.bits.size()});
        // The palette is deselected so that each case starts from an unpaletted context before
        // selecting it again.
        SelectPaletteInto(dc, nullptr);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(SurfaceColourAt(window, 10 + x, 20), palette.colours[c.topRow[x]]) << c.bitCount << " bits, x " << x;
    }
}

// The whole 4 x 50 picture is drawn at 0, 0, but only row 7 is invalid. So y = 7 turns green while
// rows 6 and 8 keep the surface's initial black.
TEST_F(WindowSystemTest, OneRowClipConvertsOneRow)
{
    std::vector<uint8_t> bits(4 * 50, 1);
    std::vector<uint16_t> table{0, 1};
    LogicalPalette palette{{RgbColour(0, 0, 0), RgbColour(0, 255, 0)}};
    Rect row{0, 7, 100, 8};
    InvalidateArea(window, &row, false);
    PaintInfo paint = BeginPaintOf(window);
    SelectPaletteInto(*paint.dc, &palette);
    DrawDib(*paint.dc, 0, 0, DibView{4, 50, 8, table.data(), table.size(), bits.data(), bits.size()});
    EndPaintOf(window, paint);
    EXPECT_EQ(SurfaceColourAt(window, 2, 7), RgbColour(0, 255, 0));
    EXPECT_EQ(SurfaceColourAt(window, 2, 6), RgbColour(0, 0, 0));
    EXPECT_EQ(SurfaceColourAt(window, 2, 8), RgbColour(0, 0, 0));
}

// Four bytes make one padded 4-pixel row at 8 bits. Because rows are stored bottom up, that row is
// the picture's bottom one, which is y = 2 when three rows are drawn at y = 0.
TEST_F(WindowSystemTest, ShortPixelBlockDrawsOnlyTheRowsItHolds)
{
    std::vector<uint8_t> bits(4, 1);    // one row where the header promises three
    std::vector<uint16_t> table{0, 1};
    LogicalPalette palette{{RgbColour(0, 0, 0), RgbColour(0, 0, 255)}};
    DeviceContext& dc = WindowContext(window);
    SelectPaletteInto(dc, &palette);
    DrawDib(dc, 0, 0, DibView{4, 3, 8, table.data(), table.size(), bits.data(), bits.size()});
    EXPECT_EQ(SurfaceColourAt(window, 0, 2), RgbColour(0, 0, 255));   // the bottom row
    EXPECT_EQ(SurfaceColourAt(window, 0, 0), RgbColour(0, 0, 0));
}

TEST_F(WindowSystemTest, TrueColourPictureDrawsItsOwnBytesInsideTheClipOnly)
{
    // 3 x 2, rows of 9 bytes padded to 12, bottom row first, each pixel blue, green, red.
    std::vector<uint8_t> bits = {
        1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE,              // bottom row
        10, 11, 12, 13, 14, 15, 16, 17, 18, 0xEE, 0xEE, 0xEE,     // top row
    };
    Rect clip{11, 0, 13, 100};      // the picture's middle and right columns
    InvalidateArea(window, &clip, false);
    PaintInfo paint = BeginPaintOf(window);
    DrawDib(*paint.dc, 10, 20, DibView{3, 2, 24, nullptr, 0, bits.data(), bits.size()});
    EndPaintOf(window, paint);
    // The top row at y = 20 is the second stored row. Column 1 holds bytes 13, 14, 15 in blue,
    // green, red order, which reads as RGB(15, 14, 13).
    EXPECT_EQ(SurfaceColourAt(window, 11, 20), RgbColour(15, 14, 13));
    EXPECT_EQ(SurfaceColourAt(window, 12, 20), RgbColour(18, 17, 16));
    EXPECT_EQ(SurfaceColourAt(window, 11, 21), RgbColour(6, 5, 4));
    EXPECT_EQ(SurfaceColourAt(window, 12, 21), RgbColour(9, 8, 7));
    EXPECT_EQ(SurfaceColourAt(window, 10, 20), RgbColour(0, 0, 0));     // outside the clip
    EXPECT_EQ(SurfaceColourAt(window, 13, 20), RgbColour(0, 0, 0));     // beyond the picture

    // A block one row short draws only the row it holds.
    DeviceContext& dc = WindowContext(window);
    // Only the 12 bytes of the bottom row are given. Its first pixel, bytes 1, 2, 3, lands at y =
    // 1 as RGB(3, 2, 1), and the missing top row at y = 0 stays black.
    DrawDib(dc, 40, 0, DibView{3, 2, 24, nullptr, 0, bits.data(), 12});
    EXPECT_EQ(SurfaceColourAt(window, 40, 1), RgbColour(3, 2, 1));
    EXPECT_EQ(SurfaceColourAt(window, 40, 0), RgbColour(0, 0, 0));
}

TEST_F(WindowSystemTest, ScrollingMovesPixelsAndInvalidatesTheUncoveredStrip)
{
    DeviceContext& dc = WindowContext(window);
    FillArea(dc, Rect{0, 0, 100, 10}, RgbColour(9, 9, 9));
    // Rows 0 to 9 move down by 5, so the colour now ends at row 14. Only the uncovered strip, rows
    // 0 to 5, becomes invalid.
    ScrollWindowBy(window, 0, 5, Rect{0, 0, 100, 60}, Rect{0, 0, 100, 60});
    EXPECT_EQ(SurfaceColourAt(window, 50, 14), RgbColour(9, 9, 9));
    EXPECT_EQ(SurfaceColourAt(window, 50, 15), RgbColour(0, 0, 0));
    Rect strip = InvalidBounds(window);
    EXPECT_EQ(strip.top, 0);
    EXPECT_EQ(strip.bottom, 5);
    EXPECT_EQ(strip.right, 100);
}

// F2 is mapped to command 106. A match delivers exactly one WM_COMMAND straight to the window
// procedure. Holding Control blocks the match, and F3 is absent from the table, so it never
// matches.
TEST_F(WindowSystemTest, AcceleratorBecomesACommandUnlessAModifierIsDown)
{
    AcceleratorTable table{{VK_F2, 106}};
    Message key{window, WM_KEYDOWN, VK_F2, 0};
    EXPECT_TRUE(TranslateAcceleratorFor(window, table, key));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], WM_COMMAND);
    SetKeyDown(VK_CONTROL, true);
    EXPECT_FALSE(TranslateAcceleratorFor(window, table, key));
    SetKeyDown(VK_CONTROL, false);
    EXPECT_FALSE(TranslateAcceleratorFor(window, table, Message{window, WM_KEYDOWN, VK_F3, 0}));
}

TEST_F(WindowSystemTest, HeadlessBoxesTakeScriptedAnswersAndAreRecorded)
{
    // Scripted answers are used in order. Once they run out, MB_YESNO yields IDYES and MB_OK
    // yields IDOK. Every box is recorded, including those answered by default, while beeps are
    // kept in their own list.
    Headless.answers = {IDNO};
    EXPECT_EQ(ShowMessageBox(window, "q", "c", MB_YESNO), IDNO);
    EXPECT_EQ(ShowMessageBox(window, "q", "c", MB_YESNO), IDYES);
    EXPECT_EQ(ShowMessageBox(window, "i", "c", MB_OK), IDOK);
    Beep(MB_ICONEXCLAMATION);
    ASSERT_EQ(Headless.boxes.size(), 3u);
    EXPECT_EQ(Headless.boxes[2].text, "i");
    EXPECT_EQ(Headless.beeps, std::vector<uint16_t>{MB_ICONEXCLAMATION});
}

TEST_F(WindowSystemTest, DestroyingAWindowSendsDestroyAndDropsItsMessagesAndTimers)
{
    SetWindowTimer(window, 1234, 10);
    PostMessageTo(window, WM_USER, 0, 0);
    // Destroying the window delivers WM_DESTROY last, disarms its timer and removes its queued
    // WM_USER. Posting to the destroyed id afterwards fails.
    DestroyWindowOf(window);
    EXPECT_EQ(received.back(), WM_DESTROY);
    EXPECT_FALSE(TimerArmed(window, 1234));
    EXPECT_EQ(QueuedMessageCount(), 0u);
    EXPECT_FALSE(PostMessageTo(window, WM_USER, 0, 0));
}

// The queue sleeps until a timer is due: a wait cut short of it would come
// back to a timer not yet due and go round again with nothing to wait for.
std::vector<int32_t> waits;

// Installed as Host.waitForEvents. It logs each timeout it is asked for, then sleeps that long in
// real time, so the test can count how many waits one timer needed.
void SleepForWait(int32_t timeoutMs)
{
    waits.push_back(timeoutMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
}

TEST_F(WindowSystemTest, WaitingForATimerWakesOnceItIsDue)
{
    waits.clear();
    Host.waitForEvents = SleepForWait;
    // A 5 ms timer with nothing else queued makes GetNextMessage wait through the host. If the
    // wait matches the timer's due time, the message arrives after one wait, or two at most.
    SetWindowTimer(window, 7, 5);
    Message message;
    ASSERT_TRUE(GetNextMessage(message));
    EXPECT_EQ(message.message, WM_TIMER);
    ASSERT_FALSE(waits.empty());
    EXPECT_LE(waits.size(), 2u) << "first wait " << waits.front() << " ms, last " << waits.back() << " ms";
}

} // namespace
