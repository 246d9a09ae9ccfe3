// Running the real viewer without a screen: Qt's offscreen platform renders
// text, message boxes answer from a script, and the test plays the user by
// posting the messages a user's input would make.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/window/paint.h"
#include "platform/window/window.h"
#include "tests/support/test_support.h"

// A fresh window system, core and headless host, in this test's scratch
// folder (settings and the registry of running copies live there).
void PrepareHeadless();
// PrepareHeadless, then the real start-up; false when the copy ended at once.
bool StartViewerHeadless(const std::string& file = "");
// Closes the main window if it is still there, and leaves no state behind.
void StopViewerHeadless();

// Dispatches everything queued, paints included, as the main loop would.
void Pump();
void PressKey(uint16_t key);
// Mouse input at a client point, reaching the child window under it as a user's would.
void Click(uint16_t message, uint16_t keys, int32_t x, int32_t y);
void Command(uint16_t command);
// Resizes the main window so that its client area is width x height.
void SetClientSize(int32_t width, int32_t height);
// What the user sees at a client point of the main window.
Colour SeenAt(int32_t x, int32_t y);
// The texts the status bar draws when it is painted whole, in order.
std::vector<std::string> StatusBarTexts();
// The text of the last message box shown ("" when none was).
std::string LastBox();

// A GIF of width x height whose pixel (x, y) has the index (3x + 5y) mod 256
// in a palette of 256 distinct colours; made with Pillow. Returns its path.
std::string MakeTestGif(const std::string& name, int32_t width, int32_t height);
// The colour the picture has at (x, y), as the GIF was made.
Colour TestGifColour(int32_t x, int32_t y);

class ViewerTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(StartViewerHeadless()); }
    void TearDown() override { StopViewerHeadless(); }
};
