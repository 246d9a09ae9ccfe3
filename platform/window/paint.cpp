/*
 * Keeps each window's client area as a back buffer of 0xFFRRGGBB pixels and draws into it through
 * the window's device context. Invalid areas are lists of non-overlapping rectangles:
 * InvalidateArea adds to them, BeginPaintOf hands them to the context as its clip and empties
 * them, and each drawing call writes only inside that clip, then asks the host to present the
 * rectangles it touched. One process-wide PaintingState holds the cached picture lookup and column
 * samples, the system palette bookkeeping and the font table, and ResetPainting replaces it whole.
 * Pictures are converted row by row, only where the clip reaches.
 */
#include "platform/window/paint.h"

#include <algorithm>
#include <cwchar>
#include <map>

#include "platform/window/dib_scale.h"
#include "platform/window/host.h"
#include "platform/window/window_record.h"

namespace {

// More pieces than this and the invalid area becomes its bounding box.
constexpr size_t kMaxRegionPieces = 32;
// Reported by ScreenCaps for both LOGPIXELSX and LOGPIXELSY.
constexpr int32_t kScreenDpi = 96;

// The pixel each value of a picture shows, kept with the colour table and the
// palette it was made from: a load draws its picture once per row, at its
// own size or fitted, and these change only with the picture or its palette.
struct DibLookup {
    // The first min(colourCount, 256) entries of the colour table the pixels were made from,
    // compared entry by entry to decide whether the cache still matches.
    std::vector<uint16_t> colourTable;
    // A copy of the selected palette's colours when the lookup was made; empty when no palette was
    // selected.
    std::vector<Colour> palette;
    // False until LookupFor first fills pixels, so the cached vectors are not compared before
    // then.
    bool made = false;
    // One ready 0xFFRRGGBB pixel for each possible 8-bit value; values past the table's count map
    // through palette index 0.
    uint32_t pixels[256];
};

// The samples of the shown columns of a picture drawn shown pixels across.
struct ScaledColumns {
    // The picture width and shown width the samples were computed for; together with the first
    // column and count inside samples, they decide whether the samples are reused.
    int32_t picture = 0;
    int32_t shown = 0;
    ScaleSamples samples;
};

// All painting state shared across windows; the single instance lives in Painting().
struct PaintingState {
    DibLookup dibLookup;
    ScaledColumns scaledColumns;
    // The colours last realized: 256 entries, starting black, and RealizeSelectedPalette never
    // writes past this size.
    std::vector<Colour> systemPalette = std::vector<Colour>(256, 0);
    // True at start and after UnrealizePalette, so the next realization counts every entry it
    // copies as changed.
    bool unrealized = true;
    uint16_t systemPaletteUse = SYSPAL_STATIC;
    std::map<FontId, FontSpec> fonts;
    // Ids start at 1 because 0 means the system font, and they only grow, so a deleted id is not
    // handed out again until ResetPainting.
    FontId nextFont = 1;
};

// A function-local static, created on first use and shared by every caller.
PaintingState& Painting()
{
    static PaintingState state;
    return state;
}

const FontSpec kSystemFont{-13, 700, 0x22, ""};

// Falls back to kSystemFont when the id is not in the table, so font 0 and a deleted or
// never-created id still draw.
const FontSpec& SpecOf(FontId font)
{
    auto& fonts = Painting().fonts;
    auto it = fonts.find(font);
    return it == fonts.end() ? kSystemFont : it->second;
}

// Reorders 0x00BBGGRR into an opaque 0xFFRRGGBB pixel: RgbColour(1, 2, 3) is 0x00030201 and
// becomes 0xFF010203.
uint32_t ToPixel(Colour rgb)
{
    return 0xFF000000u | static_cast<uint32_t>(ColourRed(rgb)) << 16 |
           static_cast<uint32_t>(ColourGreen(rgb)) << 8 | ColourBlue(rgb);
}

// The inverse of ToPixel: it drops the alpha byte and reorders the channels back to 0x00BBGGRR.
Colour FromPixel(uint32_t pixel)
{
    return RgbColour(static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                     static_cast<uint8_t>(pixel));
}

// Turns a context colour into plain 0x00BBGGRR. Any top byte other than 0x01 marks a direct
// colour, and that byte is stripped; 0x01 makes the low 16 bits an entry of the selected palette.
Colour Resolve(const DeviceContext& dc, Colour colour)
{
    if ((colour & 0xFF000000u) != 0x01000000u) return colour & 0x00FFFFFFu;
    uint16_t index = static_cast<uint16_t>(colour & 0xFFFF);
    // With no palette selected, or with an index past the palette's end, the result is black (0).
    if (dc.palette == nullptr || index >= dc.palette->colours.size()) return 0;
    return dc.palette->colours[index];
}

// Up to four pieces of a that b does not cover.
void Subtract(const Rect& a, const Rect& b, std::vector<Rect>& out)
{
    if (!RectsMeet(a, b)) {
        out.push_back(a);
        return;
    }
    if (a.top < b.top) out.push_back(Rect{a.left, a.top, a.right, b.top});
    if (b.bottom < a.bottom) out.push_back(Rect{a.left, b.bottom, a.right, a.bottom});
    // The top and bottom strips span a's full width, and the side strips use only the rows where
    // both overlap, so the pieces never overlap one another. Example: a {5,5,15,15} minus b
    // {0,0,10,10} gives {5,10,15,15} below and {10,5,15,10} to the right.
    int32_t top = std::max(a.top, b.top), bottom = std::min(a.bottom, b.bottom);
    if (a.left < b.left) out.push_back(Rect{a.left, top, b.left, bottom});
    if (b.right < a.right) out.push_back(Rect{b.right, top, a.right, bottom});
}

// The smallest rectangle holding every piece; an empty region gives the all-zero rectangle.
Rect Bounds(const std::vector<Rect>& region)
{
    if (region.empty()) return Rect{0, 0, 0, 0};
    Rect b = region.front();
    for (const Rect& r : region) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

// Adds rect while keeping the pieces disjoint: rect is cut by each existing piece in turn, and
// only what none of them covers is appended, so a rect wholly inside the region changes nothing.
// Past kMaxRegionPieces pieces the region becomes its single bounding box, which can mark more
// than was asked as invalid.
void AddToRegion(std::vector<Rect>& region, const Rect& rect)
{
    std::vector<Rect> pieces{rect};
    for (const Rect& existing : region) {
        std::vector<Rect> left;
        for (const Rect& piece : pieces) Subtract(piece, existing, left);
        pieces.swap(left);
        if (pieces.empty()) return;
    }
    region.insert(region.end(), pieces.begin(), pieces.end());
    if (region.size() > kMaxRegionPieces) region = {Bounds(region)};
}

// Replaces every piece by what lies outside rect. A piece can split into as many as four, and the
// region is not collapsed afterwards.
void RemoveFromRegion(std::vector<Rect>& region, const Rect& rect)
{
    std::vector<Rect> left;
    for (const Rect& piece : region) Subtract(piece, rect, left);
    region.swap(left);
}

Rect WholeClient(const WindowRecord& r)
{
    return Rect{0, 0, r.clientWidth, r.clientHeight};
}

// A shared fallback for unknown windows. It is reset to a default context on every call, so
// settings left by an earlier caller do not carry over.
DeviceContext& NoContext()
{
    static DeviceContext none;
    none = DeviceContext{};
    return none;
}

// Runs per over each row of rect that lies inside both the client area and a clip rectangle,
// passing the surface row's start, its y and the column span [left, right). per indexes that row
// with absolute x. After each clip rectangle the touched area is presented. A window with no
// record draws nothing.
template <typename PerPixel>
void ForEachClipped(DeviceContext& dc, const Rect& rect, PerPixel per)
{
    WindowRecord* r = FindWindowRecord(dc.window);
    if (!r) return;
    Rect target = IntersectRects(rect, WholeClient(*r));
    for (const Rect& clip : dc.clip) {
        Rect area = IntersectRects(target, clip);
        if (RectEmpty(area)) continue;
        for (int32_t y = area.top; y < area.bottom; ++y) {
            uint32_t* row = r->surface.pixels.data() + static_cast<size_t>(y) * r->surface.width;
            per(row, y, area.left, area.right);
        }
        Host.present(dc.window, area);
    }
}

// Returns a 256-entry table from pixel value to screen pixel for a 1, 4 or 8-bit picture. Each
// colour-table entry is a palette index, resolved through the context as a PaletteIndexColour. The
// table is rebuilt only when the colour table or the selected palette differs from the cached one.
// The pointer refers to the shared cache, so it reflects only the last picture and palette asked
// for.
const uint32_t* LookupFor(const DeviceContext& dc, const DibView& dib)
{
    DibLookup& cached = Painting().dibLookup;
    size_t count = std::min<size_t>(dib.colourCount, 256);
    static const std::vector<Colour> kNoPalette;
    const std::vector<Colour>& palette = dc.palette ? dc.palette->colours : kNoPalette;
    if (cached.made && cached.palette == palette &&
        std::equal(dib.colourTable, dib.colourTable + count, cached.colourTable.begin(), cached.colourTable.end()))
        return cached.pixels;
    cached.colourTable.assign(dib.colourTable, dib.colourTable + count);
    cached.palette = palette;
    cached.made = true;
    for (size_t i = 0; i < 256; ++i) {
        uint16_t index = i < count ? dib.colourTable[i] : 0;
        cached.pixels[i] = ToPixel(Resolve(dc, PaletteIndexColour(index)));
    }
    return cached.pixels;
}

// The C library's wide fill stores a 32-bit pattern many at a time; a
// window cleared for each picture of a show is mostly this.
void FillPixels(uint32_t* pixels, uint32_t pixel, size_t count)
{
    // The reinterpretation needs wchar_t to be exactly as wide as a pixel; the build fails
    // otherwise.
    static_assert(sizeof(wchar_t) == sizeof(uint32_t));
    wmemset(reinterpret_cast<wchar_t*>(pixels), static_cast<wchar_t>(pixel), count);
}

} // namespace

// Reallocates the back buffer when the client size has changed. New pixels start opaque black, and
// the overlapping top-left part of the old buffer is copied row by row. The context's clip is then
// reset to the whole new client area, and each invalid piece is trimmed to it; pieces left empty
// are dropped. Newly exposed area is not added to the invalid region here.
void ResizeSurface(WindowRecord& record)
{
    Surface& s = record.surface;
    int32_t width = record.clientWidth, height = record.clientHeight;
    if (s.width == width && s.height == height) return;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFF000000u);
    int32_t keepWidth = std::min(width, s.width), keepHeight = std::min(height, s.height);
    for (int32_t y = 0; y < keepHeight; ++y)
        std::copy_n(s.pixels.begin() + static_cast<ptrdiff_t>(y) * s.width, keepWidth,
                    pixels.begin() + static_cast<ptrdiff_t>(y) * width);
    s.pixels.swap(pixels);
    s.width = width;
    s.height = height;
    record.dc.clip = {WholeClient(record)};
    std::vector<Rect> kept;
    for (const Rect& piece : record.invalid) {
        Rect inside = IntersectRects(piece, WholeClient(record));
        if (!RectEmpty(inside)) kept.push_back(inside);
    }
    record.invalid.swap(kept);
}

// Drops all shared painting state: the cached lookups, the realized palette, the system palette
// use and every font, and font ids restart at 1.
void ResetPainting()
{
    Painting() = PaintingState{};
}

// Unknown windows get an empty 0×0 surface.
const Surface& WindowSurface(WindowId window)
{
    static const Surface none;
    WindowRecord* r = FindWindowRecord(window);
    return r ? r->surface : none;
}

// Reads the back buffer directly and ignores any clip; points outside the buffer and unknown
// windows give kInvalidColour.
Colour SurfaceColourAt(WindowId window, int32_t x, int32_t y)
{
    const Surface& s = WindowSurface(window);
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return kInvalidColour;
    return FromPixel(s.pixels[static_cast<size_t>(y) * s.width + x]);
}

// For a child on top, the point is shifted by the origin of the child's WindowRect before the
// child's own buffer is read.
Colour VisibleColourAt(WindowId topLevel, int32_t x, int32_t y)
{
    WindowId shown = WindowAtClientPoint(topLevel, x, y);
    if (shown == topLevel) return SurfaceColourAt(topLevel, x, y);
    Rect child = WindowRect(shown);
    return SurfaceColourAt(shown, x - child.left, y - child.top);
}

// Picks the entry with the smallest squared RGB distance. Ties keep the lowest index, and an empty
// palette gives 0. Example: for (250,0,0) against entries (0,0,0) and (255,0,0), the distances are
// 62500 and 25, so index 1 wins. The largest distance, 3 × 255², fits easily in 32 bits.
uint16_t NearestPaletteIndex(const LogicalPalette& palette, Colour colour)
{
    uint16_t best = 0;
    int32_t bestDistance = INT32_MAX;
    for (size_t i = 0; i < palette.colours.size(); ++i) {
        Colour c = palette.colours[i];
        int32_t dr = ColourRed(c) - ColourRed(colour);
        int32_t dg = ColourGreen(c) - ColourGreen(colour);
        int32_t db = ColourBlue(c) - ColourBlue(colour);
        int32_t distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<uint16_t>(i);
        }
    }
    return best;
}

// Each call resets the clip to the whole client area, so the clip of a paint that has not ended is
// replaced.
DeviceContext& WindowContext(WindowId window)
{
    WindowRecord* r = FindWindowRecord(window);
    if (!r) return NoContext();
    r->dc.clip = {WholeClient(*r)};
    return r->dc;
}

// Only the clip is restored; the palette, font, colours and alignment set on the context stay for
// its next user.
void ReleaseContext(DeviceContext& dc)
{
    if (WindowRecord* r = FindWindowRecord(dc.window)) dc.clip = {WholeClient(*r)};
}

// The bounds of the invalid region become the paint rectangle and the region itself becomes the
// clip. The region and the erase flag are then cleared, so a window with nothing invalid gets an
// empty clip and draws nothing. Invalidations made during the paint start a new region and are not
// part of this clip.
PaintInfo BeginPaintOf(WindowId window)
{
    WindowRecord* r = FindWindowRecord(window);
    if (!r) return PaintInfo{&NoContext(), Rect{0, 0, 0, 0}, false};
    PaintInfo info{&r->dc, Bounds(r->invalid), r->eraseWanted};
    r->dc.clip = r->invalid;
    r->invalid.clear();
    r->eraseWanted = false;
    return info;
}

// Only restores the full-client clip; each drawing call has already presented its pixels.
void EndPaintOf(WindowId, PaintInfo& paint)
{
    ReleaseContext(*paint.dc);
}

// The area is trimmed to the client rectangle before it is added, and an empty result is ignored,
// so it cannot set the erase flag. Erase requests accumulate: once any call asks to erase, the
// flag stays set until BeginPaintOf.
void InvalidateArea(WindowId window, const Rect* rect, bool erase)
{
    WindowRecord* r = FindWindowRecord(window);
    if (!r) return;
    Rect area = IntersectRects(rect ? *rect : WholeClient(*r), WholeClient(*r));
    if (RectEmpty(area)) return;
    AddToRegion(r->invalid, area);
    r->eraseWanted = r->eraseWanted || erase;
}

// A null rect clears the whole region; the erase flag is left as it is in both cases.
void ValidateArea(WindowId window, const Rect* rect)
{
    WindowRecord* r = FindWindowRecord(window);
    if (!r) return;
    if (rect == nullptr) r->invalid.clear();
    else RemoveFromRegion(r->invalid, *rect);
}

bool WindowNeedsPaint(WindowId window)
{
    WindowRecord* r = FindWindowRecord(window);
    return r && !r->invalid.empty();
}

Rect InvalidBounds(WindowId window)
{
    WindowRecord* r = FindWindowRecord(window);
    return r ? Bounds(r->invalid) : Rect{0, 0, 0, 0};
}

// The paint message is sent synchronously, so the window's handler has run before the host flush.
void UpdateWindowNow(WindowId window)
{
    if (!WindowNeedsPaint(window)) return;
    SendMessageTo(window, WM_PAINT, 0, 0);
    ShowPaintedNow(window);
}

void ShowPaintedNow(WindowId window)
{
    Host.flush(window);
}

// Moves pixels within the intersection of scroll, clip and the client area. The destination is
// that area shifted by (dx, dy) and trimmed back to it. Example: area {0,0,100,50} with dy = −10
// gives moved {0,0,100,40}, fed from rows 10 to 49, and leaves the strip {0,40,100,50} invalid
// without erase. The pixels pass through a temporary copy because the source and the destination
// overlap.
void ScrollWindowBy(WindowId window, int32_t dx, int32_t dy, const Rect& scroll, const Rect& clip)
{
    WindowRecord* r = FindWindowRecord(window);
    if (!r) return;
    Rect area = IntersectRects(IntersectRects(scroll, clip), WholeClient(*r));
    if (RectEmpty(area)) return;
    Rect moved = IntersectRects(Rect{area.left + dx, area.top + dy, area.right + dx, area.bottom + dy}, area);
    Surface& s = r->surface;
    // When the shift is as large as the area, moved is empty: nothing is copied and the whole area
    // becomes invalid.
    if (!RectEmpty(moved)) {
        int32_t width = moved.right - moved.left;
        std::vector<uint32_t> copy(static_cast<size_t>(width) * static_cast<size_t>(moved.bottom - moved.top));
        for (int32_t y = moved.top; y < moved.bottom; ++y)
            std::copy_n(s.pixels.begin() + static_cast<ptrdiff_t>(y - dy) * s.width + (moved.left - dx), width,
                        copy.begin() + static_cast<ptrdiff_t>(y - moved.top) * width);
        for (int32_t y = moved.top; y < moved.bottom; ++y)
            std::copy_n(copy.begin() + static_cast<ptrdiff_t>(y - moved.top) * width, width,
                        s.pixels.begin() + static_cast<ptrdiff_t>(y) * s.width + moved.left);
    }
    std::vector<Rect> uncovered;
    Subtract(area, moved, uncovered);
    for (const Rect& strip : uncovered) InvalidateArea(window, &strip, false);
    // The whole area is presented, including the uncovered strip, which keeps its old pixels until
    // it is painted.
    Host.present(window, area);
}

bool RectEmpty(const Rect& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

bool RectsMeet(const Rect& a, const Rect& b)
{
    return !RectEmpty(IntersectRects(a, b));
}

// Any empty overlap is normalised to {0,0,0,0}, so callers such as Subtract see it as not meeting.
Rect IntersectRects(const Rect& a, const Rect& b)
{
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (RectEmpty(r)) return Rect{0, 0, 0, 0};
    return r;
}

// The colour is resolved once, and then each clipped row is filled with a single wide store.
void FillArea(DeviceContext& dc, const Rect& rect, Colour colour)
{
    uint32_t pixel = ToPixel(Resolve(dc, colour));
    ForEachClipped(dc, rect, [pixel](uint32_t* row, int32_t, int32_t left, int32_t right) {
        FillPixels(row + left, pixel, static_cast<size_t>(right - left));
    });
}

// ~ also clears the alpha byte, so it is set again to keep the pixels opaque.
void InvertArea(DeviceContext& dc, const Rect& rect)
{
    ForEachClipped(dc, rect, [](uint32_t* row, int32_t, int32_t left, int32_t right) {
        for (int32_t x = left; x < right; ++x) row[x] = 0xFF000000u | ~row[x];
    });
}

// A point outside every clip rectangle gives kInvalidColour even when it lies in the buffer;
// inside the clip, SurfaceColourAt still checks the buffer bounds.
Colour PixelAt(DeviceContext& dc, int32_t x, int32_t y)
{
    for (const Rect& clip : dc.clip)
        if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom)
            return SurfaceColourAt(dc.window, x, y);
    return kInvalidColour;
}

// Bits per row, rounded up to a multiple of 32, then converted to bytes. Example: 10 pixels at 4
// bits are 40 bits, (40 + 31) / 32 = 2 words, so 8 bytes; 3 pixels at 24 bits are 72 bits, 3
// words, so 12 bytes.
uint64_t DibStride(const DibView& dib)
{
    // Width is a positive 32-bit value, so the stride fits in 64 bits.
    return (static_cast<uint64_t>(dib.width) * dib.bitCount + 31) / 32 * 4;
}

bool DibCoversItsRect(const DibView& dib)
{
    bool drawn = dib.bitCount == 1 || dib.bitCount == 4 || dib.bitCount == 8 || dib.bitCount == 24;
    // Dividing bitsSize by the stride, rather than multiplying the stride by the height, avoids
    // overflow. The stride is at least 4 for any drawn depth with a positive width, so the
    // division is defined.
    return drawn && dib.width > 0 && dib.height > 0 && dib.bitsSize / DibStride(dib) >= static_cast<uint64_t>(dib.height);
}

namespace {

// A true-colour picture needs no palette: its bytes are the colours.
void DrawTrueColourDib(DeviceContext& dc, int32_t x, int32_t y, const DibView& dib)
{
    uint64_t stride = DibStride(dib);
    const Rect picture{x, y, x + dib.width, y + dib.height};
    ForEachClipped(dc, picture, [&](uint32_t* row, int32_t rowY, int32_t left, int32_t right) {
        // Rows are stored bottom-up, so screen row rowY shows stored row height − 1 − (rowY − y).
        // Example: a picture of height 4 drawn at y = 10 reads stored row 3 for screen row 10. A
        // row whose bytes run past bitsSize is skipped, and those pixels keep their old colour.
        uint64_t stored = static_cast<uint64_t>(dib.height - 1 - (rowY - y));
        if ((stored + 1) * stride > dib.bitsSize) return;
        // The source starts at the first clipped column, three bytes per pixel.
        const uint8_t* source = dib.bits + stored * stride + 3 * static_cast<uint64_t>(left - x);
        for (int32_t px = left; px < right; ++px, source += 3)
            row[px] = 0xFF000000u | uint32_t{source[2]} << 16 | uint32_t{source[1]} << 8 | source[0];
    });
}

} // namespace

// Depths other than 1, 4, 8 and 24, and non-positive sizes, draw nothing. Paletted pictures use
// one lookup from LookupFor, built before any row is drawn.
void DrawDib(DeviceContext& dc, int32_t x, int32_t y, const DibView& dib)
{
    if (dib.width <= 0 || dib.height <= 0) return;
    if (dib.bitCount == 24) {
        DrawTrueColourDib(dc, x, y, dib);
        return;
    }
    if (dib.bitCount != 1 && dib.bitCount != 4 && dib.bitCount != 8) return;
    uint64_t stride = DibStride(dib);
    const uint32_t* lookup = LookupFor(dc, dib);
    const Rect picture{x, y, x + dib.width, y + dib.height};
    ForEachClipped(dc, picture, [&](uint32_t* row, int32_t rowY, int32_t left, int32_t right) {
        uint64_t stored = static_cast<uint64_t>(dib.height - 1 - (rowY - y));
        if ((stored + 1) * stride > dib.bitsSize) return;
        const uint8_t* source = dib.bits + stored * stride;
        if (dib.bitCount == 8) {
            // At 8 bits each byte is the value, and the lookup has 256 entries, so no value can
            // index past it.
            for (int32_t px = left; px < right; ++px) row[px] = lookup[source[px - x]];
            return;
        }
        for (int32_t px = left; px < right; ++px) {
            uint32_t column = static_cast<uint32_t>(px - x);
            uint8_t value;
            switch (dib.bitCount) {
            case 8: value = source[column]; break;
            // At 4 bits the even column is the high nibble; at 1 bit the leftmost column is the
            // most significant bit. Example: byte 0xA5 at 4 bits gives 0xA for column 0 and 0x5
            // for column 1.
            case 4: value = static_cast<uint8_t>((source[column / 2] >> (column % 2 ? 0 : 4)) & 0x0F); break;
            default: value = static_cast<uint8_t>((source[column / 8] >> (7 - column % 8)) & 1); break;
            }
            row[px] = lookup[value];
        }
    });
}

// Maps the picture onto a shownWidth × shownHeight rectangle and touches only clipped rows. The
// horizontal samples for the clipped column span come from SamplesOf and are kept in the shared
// cache. ScaleDibRow receives the shown row index and shownHeight, and writes into the row
// starting at its first clipped column.
void DrawScaledDib(DeviceContext& dc, int32_t x, int32_t y, int32_t shownWidth, int32_t shownHeight,
                   const DibView& dib)
{
    if (dib.width <= 0 || dib.height <= 0 || shownWidth <= 0 || shownHeight <= 0) return;
    if (dib.bitCount != 1 && dib.bitCount != 4 && dib.bitCount != 8 && dib.bitCount != 24) return;
    const uint32_t* lookup = dib.bitCount == 24 ? nullptr : LookupFor(dc, dib);
    // The columns' samples, kept from one call to the next: a load draws one
    // row a call, all with the same span.
    ScaledColumns& kept = Painting().scaledColumns;
    const Rect shown{x, y, x + shownWidth, y + shownHeight};
    ForEachClipped(dc, shown, [&](uint32_t* row, int32_t rowY, int32_t left, int32_t right) {
        // Samples are recomputed only when the picture width, the shown width, the first shown
        // column or the column count differs from the cached values. Rows clipped to the same span
        // reuse one computation.
        if (kept.picture != dib.width || kept.shown != shownWidth || kept.samples.first != left - x ||
            kept.samples.counts.size() != static_cast<size_t>(right - left)) {
            kept.samples = SamplesOf(dib.width, shownWidth, left - x, right - left);
            kept.picture = dib.width;
            kept.shown = shownWidth;
        }
        ScaleDibRow(dib, lookup, shownHeight, rowY - y, kept.samples, row + left);
    });
}

// Returns the previous palette so the caller can restore it. The context keeps only the pointer,
// so the palette has to stay alive while it is selected.
const LogicalPalette* SelectPaletteInto(DeviceContext& dc, const LogicalPalette* palette)
{
    const LogicalPalette* previous = dc.palette;
    dc.palette = palette;
    return previous;
}

// Copies the selected palette's first entries, at most 256, into the system palette and returns
// how many changed. Example: after a 16-colour palette has been realized, realizing one that
// differs in three of those entries returns 3; right after UnrealizePalette, all 16 count. With no
// palette selected it returns 0 and changes nothing.
uint16_t RealizeSelectedPalette(DeviceContext& dc)
{
    if (dc.palette == nullptr) return 0;
    PaintingState& p = Painting();
    uint16_t changed = 0;
    size_t count = std::min<size_t>(dc.palette->colours.size(), p.systemPalette.size());
    // Every paint realizes its palette: the usual answer is that nothing changed.
    if (!p.unrealized && std::equal(dc.palette->colours.begin(), dc.palette->colours.begin() + count,
                                    p.systemPalette.begin()))
        return 0;
    for (size_t i = 0; i < count; ++i) {
        if (!p.unrealized && p.systemPalette[i] == dc.palette->colours[i]) continue;
        p.systemPalette[i] = dc.palette->colours[i];
        ++changed;
    }
    p.unrealized = false;
    return changed;
}

void UnrealizePalette()
{
    Painting().unrealized = true;
}

// Only bookkeeping: the value is stored and read back by SystemPaletteUse, with no effect on
// drawing here.
uint16_t SetSystemPaletteUse(uint16_t use)
{
    uint16_t previous = Painting().systemPaletteUse;
    Painting().systemPaletteUse = use;
    return previous;
}

uint16_t SystemPaletteUse()
{
    return Painting().systemPaletteUse;
}

// Stores the spec under the next id; the host sees it only when metrics, widths or text are asked
// for.
FontId CreateFontOf(int32_t height, uint16_t weight, uint8_t pitchAndFamily, const std::string& face)
{
    PaintingState& p = Painting();
    FontId id = p.nextFont++;
    p.fonts[id] = FontSpec{height, weight, pitchAndFamily, face};
    return id;
}

// Erasing an id that is not in the table does nothing; contexts still holding the id fall back to
// the system font.
void DeleteFontOf(FontId font)
{
    Painting().fonts.erase(font);
}

FontId SelectFontInto(DeviceContext& dc, FontId font)
{
    FontId previous = dc.font;
    dc.font = font;
    return previous;
}

TextMetrics FontMetrics(FontId font)
{
    return Host.fontMetrics(SpecOf(font));
}

int32_t TextWidth(FontId font, const std::string& text)
{
    return Host.textWidth(SpecOf(font), text);
}

// The opaque fill uses the full rect, clipped by the context but not by ETO_CLIPPED. Centred text
// starts half its measured width left of x. The glyph clip is each context clip piece trimmed to
// the client area and, with ETO_CLIPPED, to rect. With no piece left, or with empty text, only the
// fill happens. Each clip piece is presented after the host draws.
void DrawTextAt(DeviceContext& dc, int32_t x, int32_t y, uint16_t options, const Rect* rect, const std::string& text)
{
    WindowRecord* r = FindWindowRecord(dc.window);
    if (!r) return;
    if ((options & ETO_OPAQUE) && rect) FillArea(dc, *rect, dc.backColour);
    if (dc.textAlign == TA_CENTER) x -= TextWidth(dc.font, text) / 2;
    std::vector<Rect> clip;
    for (const Rect& piece : dc.clip) {
        Rect inside = IntersectRects(piece, WholeClient(*r));
        if ((options & ETO_CLIPPED) && rect) inside = IntersectRects(inside, *rect);
        if (!RectEmpty(inside)) clip.push_back(inside);
    }
    if (clip.empty() || text.empty()) return;
    Host.drawText(r->surface, clip, x, y, SpecOf(dc.font), Resolve(dc, dc.textColour), text);
    for (const Rect& piece : clip) Host.present(dc.window, piece);
}

// Indices without a case, such as COLOR_WINDOWTEXT and COLOR_BTNTEXT, give black.
Colour SystemColour(uint16_t index)
{
    switch (index) {
    case COLOR_SCROLLBAR: return RgbColour(192, 192, 192);
    case COLOR_BTNFACE: return RgbColour(192, 192, 192);
    case COLOR_BTNSHADOW: return RgbColour(128, 128, 128);
    case COLOR_BTNHIGHLIGHT: return RgbColour(255, 255, 255);
    default: return RgbColour(0, 0, 0);
    }
}

// NUMCOLORS answers −1, and unknown capabilities give 0.
int32_t ScreenCaps(uint16_t index)
{
    switch (index) {
    case NUMCOLORS: return -1;
    case LOGPIXELSX: case LOGPIXELSY: return kScreenDpi;
    default: return 0;
    }
}
