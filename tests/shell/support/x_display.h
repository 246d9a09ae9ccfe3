// Running the real program on a virtual X display (Xvfb) and reading what
// the screen showed, for the few tests that need a real toolkit.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/image.h"
#include "platform/window/paint.h"

// Xvfb, xdotool, xprop and ImageMagick's import are all there.
bool HaveXDisplayTools();

// A screenshot read back from a binary PPM.
struct Shot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    Colour At(int x, int y) const;
    // How many pixels of one row, from x0 to x1 (not included), have this colour.
    int CountInRow(int y, int x0, int x1, Colour colour) const;
    int Count(Colour colour) const;
};
Shot ReadShot(const std::string& path);
// How many places of the screenshot show the whole test picture
// (MakeTestGif), pixel for pixel.
int PictureCopies(const Shot& shot, int width, int height);
// How many of these pixels (width a row, top row first) the screenshot shows
// otherwise at left, top.
int PixelsDiffering(const Shot& shot, int left, int top, const std::vector<Rgb>& pixels, int width);

// What Pillow reads from a picture file: its mode, size and pixels in hex,
// such as "RGB (2, 1) ff000000ff00\n"; and the same text for the part of
// pixels (width a row) from left, top up to right, bottom (not included).
std::string PillowReads(const std::string& path);
std::string PillowTextOfPart(const std::vector<Rgb>& pixels, int width, int left, int top, int right, int bottom);

// Runs body as a bash script on a fresh 800 x 600 Xvfb display, with a
// settings file of these keys. The script starts with $viewer (the program)
// and $config set, and must kill what it starts. Returns the exit status.
int RunOnXDisplay(const std::string& name, const std::string& settingsKeys, const std::string& body,
                  std::string* output);
// Script lines: wait for the main window to appear, its id in $window.
extern const char* const kWaitForWindow;
// Script lines that wait (at most 15 s) until a window so searched by
// xdotool is there, or gone.
std::string WaitForWindow(const std::string& search, bool gone = false);
// Script lines: start openbox ($wm), binding no keys of its own, and wait
// until it manages the screen.
extern const char* const kStartWindowManager;
// Script lines: run the program ($pid) in slices of a few milliseconds until
// it has read past $fraction percent of $file (through /proc), however fast
// its load, and leave it stopped there; $pos is where it reads.
extern const char* const kRunUntilPartWayThroughFile;
// Script lines: wait until the program ($pid) has opened $file (if it is
// not already past it), then until it has closed it.
extern const char* const kWaitForFileClosed;

// 64-pixel wide 8-bit pictures in bands of bandRows rows: band b has the
// index b + 1, whose colour is BandColour(b + 1). Index 0 (the background)
// is in no band. A PCX (rows top down, at most 32,767) or a bitmap (bottom up).
std::string MakeBandPcx(const std::string& name, int32_t height, int32_t bandRows);
std::string MakeBandBmp(const std::string& name, int32_t height, int32_t bandRows);
// A 64-pixel wide two-colour bitmap, every row BandColour(1) on the left and
// BandColour(2) on the right: many rows for little memory, a load that lasts.
std::string MakeLongBmp(const std::string& name, int32_t height);
// The same stored top down, every row in BandColour(1) but rows 128 to 255
// in BandColour(2): a load that lasts, whose first rows come first.
std::string MakeLongTopDownBmp(const std::string& name, int32_t height);
Colour BandColour(uint8_t index);
