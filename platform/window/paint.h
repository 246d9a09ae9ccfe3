// Painting. Every window's client area is a back buffer of our own; drawing
// goes through the window's device context, clipped to the area being painted,
// and the toolkit only copies finished buffers to the screen.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/window.h"

// Colours as the old platform wrote them: 0x00BBGGRR, or a palette index
// (0x01000000 | index) resolved through the palette selected in the context.
using Colour = uint32_t;
constexpr Colour RgbColour(uint8_t red, uint8_t green, uint8_t blue)
{
    return static_cast<Colour>(red) | static_cast<Colour>(green) << 8 | static_cast<Colour>(blue) << 16;
}
constexpr Colour PaletteIndexColour(uint16_t index) { return 0x01000000u | index; }
constexpr Colour kInvalidColour = 0xFFFFFFFFu;
constexpr uint8_t ColourRed(Colour c) { return static_cast<uint8_t>(c); }
constexpr uint8_t ColourGreen(Colour c) { return static_cast<uint8_t>(c >> 8); }
constexpr uint8_t ColourBlue(Colour c) { return static_cast<uint8_t>(c >> 16); }

// A back buffer: width x height pixels, top row first, each 0xFFRRGGBB.
struct Surface {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};
const Surface& WindowSurface(WindowId window);
// The colour of a back buffer at a client point, as 0x00BBGGRR (kInvalidColour outside).
Colour SurfaceColourAt(WindowId window, int32_t x, int32_t y);
// What a user sees at a point of a top-level client area: the child window on top, if any.
Colour VisibleColourAt(WindowId topLevel, int32_t x, int32_t y);

// A logical palette: the colour each entry shows on this true-colour screen.
struct LogicalPalette {
    std::vector<Colour> colours;
};
uint16_t NearestPaletteIndex(const LogicalPalette& palette, Colour colour);

using FontId = uint32_t;            // 0: the system font

constexpr uint16_t SYSPAL_STATIC = 1;
constexpr uint16_t SYSPAL_NOSTATIC = 2;
constexpr uint16_t TA_LEFT = 0;
constexpr uint16_t TA_CENTER = 6;
constexpr uint16_t ETO_OPAQUE = 2;
constexpr uint16_t ETO_CLIPPED = 4;

struct DeviceContext {
    WindowId window = kNoWindow;
    std::vector<Rect> clip;          // drawing lands only inside these client rectangles
    const LogicalPalette* palette = nullptr;
    Colour textColour = 0;
    Colour backColour = RgbColour(255, 255, 255);
    bool transparentBack = false;
    uint16_t textAlign = TA_LEFT;
    FontId font = 0;
};

// The window's own context (clip: the whole client area). Contexts live as
// long as their windows; release resets the clip.
DeviceContext& WindowContext(WindowId window);
void ReleaseContext(DeviceContext& dc);

struct PaintInfo {
    DeviceContext* dc;
    Rect paint;                     // bounding box of the area to paint
    bool erase;                     // the invalidation asked for erase
};
// Takes the window's invalid area (it becomes valid) as the context's clip.
PaintInfo BeginPaintOf(WindowId window);
// Shows what was painted.
void EndPaintOf(WindowId window, PaintInfo& paint);

// rect null: the whole client area.
void InvalidateArea(WindowId window, const Rect* rect, bool erase);
void ValidateArea(WindowId window, const Rect* rect);
bool WindowNeedsPaint(WindowId window);
Rect InvalidBounds(WindowId window);
// Sends WM_PAINT at once when the window has an invalid area, and puts what
// it painted on the screen.
void UpdateWindowNow(WindowId window);
// Puts what the window has painted on the screen at once, painting nothing.
void ShowPaintedNow(WindowId window);
// Moves the pixels inside clip (and scroll) by dx, dy; the uncovered strip becomes invalid.
void ScrollWindowBy(WindowId window, int32_t dx, int32_t dy, const Rect& scroll, const Rect& clip);

bool RectsMeet(const Rect& a, const Rect& b);
Rect IntersectRects(const Rect& a, const Rect& b);   // empty (all 0) when they do not meet
bool RectEmpty(const Rect& r);

void FillArea(DeviceContext& dc, const Rect& rect, Colour colour);
void InvertArea(DeviceContext& dc, const Rect& rect);
// kInvalidColour outside the client area or outside the clip.
Colour PixelAt(DeviceContext& dc, int32_t x, int32_t y);

// A device-independent picture: rows bottom-up, each padded to 4 bytes; each
// pixel (1, 4 or 8 bits) indexes colourTable, whose entries are indices into
// the palette selected in the context. At 24 bits a pixel is its own colour,
// blue, green, red, and there is no table.
struct DibView {
    int32_t width;
    int32_t height;
    uint16_t bitCount;
    const uint16_t* colourTable;
    size_t colourCount;
    const uint8_t* bits;
    size_t bitsSize;
};
// The bytes from one stored row to the next.
uint64_t DibStride(const DibView& dib);
// Whether DrawDib and DrawScaledDib set every pixel of the picture's
// rectangle: a depth they draw, and a stored row for every line.
bool DibCoversItsRect(const DibView& dib);
// Draws the picture with its top-left corner at (x, y). Converts only the
// pixels inside the clip, so a one-row clip costs one row.
void DrawDib(DeviceContext& dc, int32_t x, int32_t y, const DibView& dib);
// Draws the picture shown shownWidth x shownHeight (fit and zoom: smooth
// when shrinking, whole pixels when enlarging); only the shown pixels inside
// the clip are computed, from the picture's own rows.
void DrawScaledDib(DeviceContext& dc, int32_t x, int32_t y, int32_t shownWidth, int32_t shownHeight,
                   const DibView& dib);

// Palettes. Realization is bookkeeping: the system palette remembers the
// colours last realized in the foreground; the answer counts the entries that changed.
const LogicalPalette* SelectPaletteInto(DeviceContext& dc, const LogicalPalette* palette);
uint16_t RealizeSelectedPalette(DeviceContext& dc);
// The next realization counts every entry afresh.
void UnrealizePalette();
uint16_t SetSystemPaletteUse(uint16_t use);          // returns the previous use
uint16_t SystemPaletteUse();

// Fonts and text (the toolkit renders the glyphs).
// height < 0: character height in pixels; weight 400 normal; pitchAndFamily 0x22 variable Swiss.
FontId CreateFontOf(int32_t height, uint16_t weight, uint8_t pitchAndFamily, const std::string& face);
void DeleteFontOf(FontId font);
FontId SelectFontInto(DeviceContext& dc, FontId font);    // returns the previous font
struct TextMetrics {
    int32_t height;
    int32_t ascent;
    int32_t averageCharWidth;
    int32_t maxCharWidth;
};
TextMetrics FontMetrics(FontId font);
int32_t TextWidth(FontId font, const std::string& text);
// Draws text at (x, y) by the context's alignment (the top of the line at y),
// in its text colour; ETO_OPAQUE fills rect with the back colour first,
// ETO_CLIPPED keeps the glyphs inside rect (rect may be null without options).
void DrawTextAt(DeviceContext& dc, int32_t x, int32_t y, uint16_t options, const Rect* rect, const std::string& text);

// System colours (fixed: the classic grey scheme).
constexpr uint16_t COLOR_SCROLLBAR = 0;
constexpr uint16_t COLOR_WINDOWTEXT = 8;
constexpr uint16_t COLOR_BTNFACE = 15;
constexpr uint16_t COLOR_BTNSHADOW = 16;
constexpr uint16_t COLOR_BTNTEXT = 18;
constexpr uint16_t COLOR_BTNHIGHLIGHT = 20;
Colour SystemColour(uint16_t index);

// Device capabilities of the screen.
constexpr uint16_t NUMCOLORS = 24;
constexpr uint16_t LOGPIXELSX = 88;
constexpr uint16_t LOGPIXELSY = 90;
int32_t ScreenCaps(uint16_t index);   // NUMCOLORS -1 (true colour), LOGPIXELS 96
