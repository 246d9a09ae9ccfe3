// Drawing the main window's client area and keeping the display palette realized.
#include "core/image.h"
#include "core/state.h"
#include "platform/window/message_box.h"
#include "shell/shell.h"
#include "shell/status_bar.h"

namespace {

// Filled by RefreshDisplayColours; painting selects it as it stands, so its entries are those of
// the last refresh, and NearestOf matches against them too.
LogicalPalette displayColours;

// The display palette as the colours painting selects; rebuilt at every
// realization, which follows every change of the display palette.
const LogicalPalette& RefreshDisplayColours()
{
    const Palette& palette = DisplayPalette();
    displayColours.colours.resize(palette.entries.size());
    for (size_t i = 0; i < palette.entries.size(); ++i) {
        Rgb c = DisplayColour(static_cast<uint8_t>(i));
        displayColours.colours[i] = RgbColour(c.red, c.green, c.blue);
    }
    return displayColours;
}

// The three system colours a frame is drawn in; PaintMainWindow may swap each for its nearest
// display-palette entry.
struct FrameColours {
    Colour highlight, face, shadow;
};

// Example: r {10, 10, 20, 20} grown by 2 is {8, 8, 22, 22}; a negative k shrinks it.
Rect Grown(const Rect& r, int32_t k)
{
    return Rect{r.left - k, r.top - k, r.right + k, r.bottom + k};
}

// Pieces lying wholly outside the area being painted are skipped, so a frame far from the update
// region costs no fills.
void FillPiece(DeviceContext& dc, const Rect& paint, const Rect& piece, Colour colour)
{
    if (RectsMeet(piece, paint)) FillArea(dc, piece, colour);
}

// One-pixel edges of R: top and left in one colour over the whole side, bottom
// and right in another, starting at the side's second pixel when skipCorner.
void DrawEdge(DeviceContext& dc, const Rect& paint, const Rect& r, Colour topLeft, Colour bottomRight, bool skipCorner)
{
    // With skip 0 the bottom and right edges, drawn last, take both far corners; with skip 1 the
    // bottom-left and top-right pixels keep the top-left colour, e.g. on {0, 0, 10, 10} the bottom
    // edge then starts at x 1 and the right edge at y 1.
    int32_t skip = skipCorner ? 1 : 0;
    FillPiece(dc, paint, Rect{r.left, r.top, r.right, r.top + 1}, topLeft);
    FillPiece(dc, paint, Rect{r.left, r.top, r.left + 1, r.bottom}, topLeft);
    FillPiece(dc, paint, Rect{r.left + skip, r.bottom - 1, r.right, r.bottom}, bottomRight);
    FillPiece(dc, paint, Rect{r.right - 1, r.top + skip, r.right, r.bottom}, bottomRight);
}

void DrawBands(DeviceContext& dc, const Rect& paint, const Rect& r, Colour face)
{
    // Each band is 8 pixels deep inside the given rectangle, so the bands of a rectangle grown by
    // 34 cover the 27th to 34th pixels out from the picture.
    constexpr int32_t kBand = 8;
    FillPiece(dc, paint, Rect{r.left, r.top, r.right, r.top + kBand}, face);
    FillPiece(dc, paint, Rect{r.left, r.top, r.left + kBand, r.bottom}, face);
    FillPiece(dc, paint, Rect{r.left, r.bottom - kBand, r.right, r.bottom}, face);
    FillPiece(dc, paint, Rect{r.right - kBand, r.top, r.right, r.bottom}, face);
}

void DrawFrame(DeviceContext& dc, const Rect& paint, const Rect& picture, const FrameColours& c)
{
    // Working outward: a one-pixel edge hugging the picture, then an edge at pixel 26, face bands
    // over pixels 27–34 and an edge at 35, repeated further out (60, 61–68, 69); pixels 2–25 and
    // 36–59 are left to the background. Edges 1, 35 and 69 put shadow top-left, edges 26 and 60
    // highlight.
    DrawEdge(dc, paint, Grown(picture, 1), c.shadow, c.highlight, true);
    DrawEdge(dc, paint, Grown(picture, 26), c.highlight, c.shadow, true);
    DrawBands(dc, paint, Grown(picture, 34), c.face);
    DrawEdge(dc, paint, Grown(picture, 35), c.shadow, c.highlight, false);
    DrawEdge(dc, paint, Grown(picture, 60), c.highlight, c.shadow, true);
    DrawBands(dc, paint, Grown(picture, 68), c.face);
    DrawEdge(dc, paint, Grown(picture, 69), c.shadow, c.highlight, false);
}

// Describes the current image by pointers into its header, colour table and bits, with their
// sizes; nothing is drawn here, and the view is only as valid as CurrentImage.
DibView PictureDib()
{
    const ImageRecord& image = CurrentImage;
    const BitmapInfo& info = image.bitmapInfo;
    return DibView{info.header.width, info.header.height, info.header.bitCount, info.colorTable.data(),
                   info.colorTable.size(), image.bits.data(), image.bits.size()};
}

void DrawPicture(DeviceContext& dc)
{
    DibView dib = PictureDib();
    // At 100 % the picture's own pixels, exactly as they are.
    if (ShownWidth() == dib.width && ShownHeight() == dib.height) DrawDib(dc, View.originX, View.originY, dib);
    else DrawScaledDib(dc, View.originX, View.originY, ShownWidth(), ShownHeight(), dib);
}

// The picture draws every pixel of its shown rectangle (a short block leaves
// the rows it lacks as they were).
bool PictureCoversItsRect()
{
    // False whenever there is no device bitmap, so painting then erases the whole update area.
    return CurrentImage.deviceBitmap && DibCoversItsRect(PictureDib());
}

// Fills the area but for the hole: the bands above and below it, the strips
// beside it.
void FillAround(DeviceContext& dc, const Rect& area, const Rect& hole, Colour colour)
{
    // Example: area {0, 0, 100, 100} and hole {20, 30, 60, 70} give a top band over rows 0–30, a
    // bottom band over rows 70–100, and strips at x 0–20 and 60–100 over rows 30–70; a hole
    // outside the area fills the area whole.
    Rect inside = IntersectRects(area, hole);
    if (RectEmpty(inside)) {
        FillArea(dc, area, colour);
        return;
    }
    FillPiece(dc, area, Rect{area.left, area.top, area.right, inside.top}, colour);
    FillPiece(dc, area, Rect{area.left, inside.bottom, area.right, area.bottom}, colour);
    FillPiece(dc, area, Rect{area.left, inside.top, inside.left, inside.bottom}, colour);
    FillPiece(dc, area, Rect{inside.right, inside.top, area.right, inside.bottom}, colour);
}

Colour NearestOf(Colour colour)
{
    // Matches against displayColours as last refreshed; it does not refresh them itself.
    return PaletteIndexColour(NearestPaletteIndex(displayColours, colour));
}

void FillCorner(DeviceContext& dc, const Rect& paint)
{
    // The square between the two bars exists only when both are in use.
    if (!View.hScrollInUse || !View.vScrollInUse) return;
    Rect client = ClientRect(Shell.mainWindow);
    // The bars end above the status bar, so the square moves up by the bar's height.
    if (StatusBarLayout.shown) client.bottom -= StatusBarLayout.barHeight;
    Rect corner{client.right - SystemMetric(SM_CXVSCROLL), client.bottom - SystemMetric(SM_CYHSCROLL), client.right,
                client.bottom};
    FillPiece(dc, paint, corner, SystemColour(COLOR_SCROLLBAR));
}

} // namespace

const LogicalPalette& DisplayColours()
{
    return displayColours;
}

void PaintMainWindow()
{
    WindowId window = Shell.mainWindow;
    // While palette changes are pending, this paint only validates the region, clears the count
    // and asks for a fresh paint without erase, so the drawing happens on the next pass.
    if (View.paletteChanges != 0) {
        PaintInfo quick = BeginPaintOf(window);
        EndPaintOf(window, quick);
        View.paletteChanges = 0;
        InvalidateArea(window, nullptr, false);
        return;
    }
    PaintInfo paint = BeginPaintOf(window);
    DeviceContext& dc = *paint.dc;
    bool hasPalette = DisplayPalette().exists;
    // Without a display palette only this black erase and the scroll-bar corner are painted; the
    // background, picture and frame all need the palette.
    if (paint.erase && !hasPalette) FillArea(dc, paint.paint, RgbColour(0, 0, 0));
    if (hasPalette) {
        // The palette selected is the one built by the last RealizeDisplayPalette or
        // OnPaletteChanged, not rebuilt for each paint.
        const LogicalPalette* previous = SelectPaletteInto(dc, &displayColours);
        RealizeSelectedPalette(dc);
        FrameColours colours{SystemColour(COLOR_BTNHIGHLIGHT), SystemColour(COLOR_BTNFACE),
                             SystemColour(COLOR_BTNSHADOW)};
        // When static colours are given up, the button colours are replaced by their nearest
        // entries in the display palette, so the frame draws only in colours the palette holds.
        if (SystemPaletteUse() == SYSPAL_NOSTATIC)
            colours = FrameColours{NearestOf(colours.highlight), NearestOf(colours.face), NearestOf(colours.shadow)};
        // Under a picture that covers its rectangle the background would
        // only be drawn over.
        Colour background = PaletteIndexColour(CurrentImage.backgroundIndex);
        if (paint.erase && PictureCoversItsRect()) FillAround(dc, paint.paint, ShownPictureRect(), background);
        else if (paint.erase) FillArea(dc, paint.paint, background);
        if (CurrentImage.deviceBitmap) {
            DrawPicture(dc);
            if (CropSelection.cropMode) DrawCropMargins(dc, paint.paint);
            // The frame is drawn only when framing and both centrings are on, after the picture
            // and the crop margins.
            if (Settings.frameImage && Settings.centerHorizontally && Settings.centerVertically)
                DrawFrame(dc, paint.paint, ShownPictureRect(), colours);
        }
        // The previous palette goes back before the paint ends.
        SelectPaletteInto(dc, previous);
    }
    // The corner is filled in every full paint, with or without a palette.
    FillCorner(dc, paint.paint);
    EndPaintOf(window, paint);
}

uint16_t RealizeDisplayPalette()
{
    // Realizes the refreshed palette to learn how many entries changed, then selects and realizes
    // the previous one again before releasing the context.
    DeviceContext& dc = WindowContext(Shell.mainWindow);
    const LogicalPalette* previous = SelectPaletteInto(dc, &RefreshDisplayColours());
    uint16_t changed = RealizeSelectedPalette(dc);
    SelectPaletteInto(dc, previous);
    RealizeSelectedPalette(dc);
    ReleaseContext(dc);
    // Any change repaints the whole client with erase; the caller gets the count reduced to 1 or
    // 0.
    if (changed) InvalidateArea(Shell.mainWindow, nullptr, true);
    return changed ? 1 : 0;
}

void OnPaletteChanged()
{
    DeviceContext& dc = WindowContext(Shell.mainWindow);
    const LogicalPalette* previous = SelectPaletteInto(dc, &RefreshDisplayColours());
    // Each realization that changes entries counts one; PaintMainWindow clears the count through
    // its quick path.
    if (RealizeSelectedPalette(dc)) {
        ++View.paletteChanges;
        // Below three the screen's pixels are remapped in place: on a
        // true-colour screen they already are right.
        if (View.paletteChanges >= 3) {
            // On the third change before a paint clears the count, the whole client is repainted
            // without erase and a beep sounds.
            View.paletteChanges = 0;
            InvalidateArea(Shell.mainWindow, nullptr, false);
            Beep(kBeepDefault);
        }
    }
    SelectPaletteInto(dc, previous);
    RealizeSelectedPalette(dc);
    ReleaseContext(dc);
}

void SetStaticColourUse(uint16_t mode)
{
    // Static colours are given up only in full screen and taken back only outside it; a request of
    // the other kind is dropped, and any other mode passes through.
    if (mode == SYSPAL_NOSTATIC && View.fullScreen) return;
    if (mode == SYSPAL_STATIC && !View.fullScreen) return;
    DeviceContext& dc = WindowContext(Shell.mainWindow);
    SetSystemPaletteUse(mode);
    // Unrealizing first makes the next realization map the palette again under the new system
    // palette use.
    UnrealizePalette();
    RealizeSelectedPalette(dc);
    ReleaseContext(dc);
    InvalidateArea(Shell.mainWindow, nullptr, true);
}

void PickBackgroundColour(int16_t x, int16_t y)
{
    if (View.fullScreen) return;
    DeviceContext& dc = WindowContext(Shell.mainWindow);
    Colour colour = PixelAt(dc, x, y);
    ReleaseContext(dc);
    // A point that yields no colour, or a value with 0xFF in its top byte, changes nothing.
    if (colour == kInvalidColour || (colour >> 24) == 0xFF) return;
    // The background is stored as the index of the nearest entry in the freshly refreshed display
    // palette.
    CurrentImage.backgroundIndex = static_cast<uint8_t>(NearestPaletteIndex(RefreshDisplayColours(), colour));
    // The whole client is invalidated with erase and the picture's rectangle then validated, so
    // the immediate update repaints only what surrounds the picture.
    InvalidateArea(Shell.mainWindow, nullptr, true);
    Rect picture = ShownPictureRect();
    ValidateArea(Shell.mainWindow, &picture);
    UpdateWindowNow(Shell.mainWindow);
}
