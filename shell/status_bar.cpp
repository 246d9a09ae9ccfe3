#include "shell/status_bar.h"

#include <cinttypes>
#include <cstdio>
#include <optional>
#include <string>

#include "core/image.h"
#include "core/state.h"
#include "shell/shell.h"

StatusBarLayoutRecord StatusBarLayout;

namespace {

constexpr Colour kProgressBlue = RgbColour(0, 0, 127);
constexpr Colour kWhite = RgbColour(255, 255, 255);

// What each box showed when it was last painted (nothing before its first
// paint). A refresh that would draw the same again is left out: a load
// refreshes the progress once per row, and a picture's start refreshes the
// name and the mode, mostly unchanged.
std::optional<std::string> drawnContent[kStatusBoxCount];
// The percent the progress bar showed then.
uint16_t drawnPercent = 0;

int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator)
{
    int64_t product = int64_t{number} * numerator;
    return static_cast<int32_t>((product + denominator / 2) / denominator);
}

// The box that shows a field, counted from the left.
int BoxOf(StatusField field)
{
    return field - kStatusFileName;
}

int32_t FieldWidth(StatusField field)
{
    return StatusBarLayout.fieldWidth[BoxOf(field)];
}

int32_t BoxLeft(int k)
{
    const StatusBarLayoutRecord& l = StatusBarLayout;
    int32_t x = l.fieldGap;
    for (int i = 0; i < k; ++i) x += l.fieldWidth[i] + l.fieldGap;
    return x;
}

int32_t BoxTop()
{
    return 2 * StatusBarLayout.borderY + StatusBarLayout.topMargin;
}

int32_t BoxBottom()
{
    return BoxTop() + StatusBarLayout.boxHeight;
}

// Where a field's content goes, inside its box's border lines.
Rect InnerArea(StatusField field)
{
    const StatusBarLayoutRecord& l = StatusBarLayout;
    int32_t x = BoxLeft(BoxOf(field));
    return {x + l.borderX, BoxTop() + l.borderY, x + FieldWidth(field), BoxBottom() - l.borderY};
}

// Every fill is tested against the area being painted first.
void Fill(DeviceContext& dc, const Rect& paint, const Rect& rect, Colour colour)
{
    if (RectsMeet(rect, paint)) FillArea(dc, rect, colour);
}

// An empty field shows flat: its box is covered with the face colour.
void PaintFlat(DeviceContext& dc, const Rect& paint, StatusField field)
{
    Rect inner = InnerArea(field);
    Rect box{inner.left - StatusBarLayout.borderX, inner.top - StatusBarLayout.borderY,
             inner.right + StatusBarLayout.borderX, inner.bottom + StatusBarLayout.borderY};
    Fill(dc, paint, box, SystemColour(COLOR_BTNFACE));
}

void PaintFrame(DeviceContext& dc, const Rect& paint, int32_t width, int32_t height)
{
    const StatusBarLayoutRecord& l = StatusBarLayout;
    int32_t bx = l.borderX, by = l.borderY;
    int32_t top = 2 * by, yT = BoxTop(), yB = BoxBottom();
    Colour face = SystemColour(COLOR_BTNFACE);
    Fill(dc, paint, {0, top, width, yT}, face);
    Fill(dc, paint, {0, height - l.bottomMargin, width, height}, face);
    Fill(dc, paint, {0, top, l.fieldGap, height}, face);
    for (int k = 0; k + 1 < kStatusBoxCount; ++k)
        Fill(dc, paint, {BoxLeft(k) + l.fieldWidth[k], top, BoxLeft(k + 1), height}, face);
    constexpr int last = kStatusBoxCount - 1;
    Fill(dc, paint, {BoxLeft(last) + l.fieldWidth[last], top, width, height}, face);
    for (int k = 0; k < kStatusBoxCount; ++k) {
        int32_t x = BoxLeft(k), w = l.fieldWidth[k];
        Fill(dc, paint, {x, yT, x + w, yT + by}, SystemColour(COLOR_BTNSHADOW));
        Fill(dc, paint, {x, yT, x + bx, yB}, SystemColour(COLOR_BTNSHADOW));
    }
    for (int k = 0; k < kStatusBoxCount; ++k) {
        int32_t x = BoxLeft(k), w = l.fieldWidth[k];
        Fill(dc, paint, {x, yB - by, x + w, yB}, SystemColour(COLOR_BTNHIGHLIGHT));
        Fill(dc, paint, {x + w, yT, x + w + bx, yB}, SystemColour(COLOR_BTNHIGHLIGHT));
    }
    Fill(dc, paint, {0, by, width, 2 * by}, SystemColour(COLOR_BTNHIGHLIGHT));
    Fill(dc, paint, {0, 0, width, by}, SystemColour(COLOR_WINDOWTEXT));
}

std::string NameText()
{
    std::string text = CurrentImage.fileTitle;
    if (!SlideShow.listTitle.empty()) text += " in " + SlideShow.listTitle;
    else if (std::string note = FolderStepNote(); !note.empty()) text += " (" + note + ")";
    return text;
}

void PaintNameField(DeviceContext& dc, const Rect& paint)
{
    std::string text = NameText();
    if (text.empty()) {
        PaintFlat(dc, paint, kStatusFileName);
        return;
    }
    Rect inner = InnerArea(kStatusFileName);
    if (!RectsMeet(inner, paint)) return;
    dc.textAlign = TA_LEFT;
    DrawTextAt(dc, inner.left + StatusBarLayout.borderX, inner.top, ETO_OPAQUE | ETO_CLIPPED, &inner, text);
    dc.textAlign = TA_CENTER;
}

// The size the crop would leave, or else the file's size, and then the zoom
// when it is not 100 % (a crop's size has no room beside it).
std::string SizeText()
{
    char text[40];
    if (CropSelection.cropMode) {
        const int32_t* margins = CropSelection.margins;
        int32_t width = CurrentImage.infoHeader.width - margins[0] - margins[2];
        int32_t height = CurrentImage.infoHeader.height - margins[1] - margins[3];
        std::snprintf(text, sizeof text, "%" PRId32 " x %" PRId32, width, height);
        return text;
    }
    if (CurrentImage.fileSize >= 10000) std::snprintf(text, sizeof text, "%" PRIu32 "K", CurrentImage.fileSize / 1024);
    else std::snprintf(text, sizeof text, "%" PRIu32, CurrentImage.fileSize);
    if (int32_t percent = ZoomPercent(); percent != 0)
        return text + std::string("  ") + std::to_string(percent) + " %";
    return text;
}

void PaintProgressField(DeviceContext& dc, const Rect& paint)
{
    uint16_t percent = CurrentImage.progressPercent;
    Rect inner = InnerArea(kStatusProgress);
    if (percent == 0) {
        PaintFlat(dc, paint, kStatusProgress);
    } else if (percent < 100) {
        Fill(dc, paint, {inner.left, inner.top, inner.left + percent, inner.bottom}, kProgressBlue);
        Fill(dc, paint, {inner.left + percent, inner.top, inner.right, inner.bottom}, SystemColour(COLOR_BTNFACE));
    } else if (percent == 100) {
        Fill(dc, paint, inner, kProgressBlue);
        if (!RectsMeet(inner, paint)) return;
        dc.textColour = kWhite;
        DrawTextAt(dc, inner.left + FieldWidth(kStatusProgress) / 2 + StatusBarLayout.borderX, inner.top, ETO_CLIPPED,
                   &inner, SizeText());
        dc.textColour = SystemColour(COLOR_BTNTEXT);
    }
}

void PaintModeField(DeviceContext& dc, const Rect& paint)
{
    if (!SlideShow.active && !CropSelection.cropMode) {
        PaintFlat(dc, paint, kStatusMode);
        return;
    }
    Rect inner = InnerArea(kStatusMode);
    if (!RectsMeet(inner, paint)) return;
    int32_t x = inner.left + FieldWidth(kStatusMode) / 2;
    // Each opaque draw covers the one before: crop mode wins, then a pause.
    if (SlideShow.active) DrawTextAt(dc, x, inner.top, ETO_OPAQUE | ETO_CLIPPED, &inner, "LOOP");
    if (SlideShow.paused) DrawTextAt(dc, x, inner.top, ETO_OPAQUE | ETO_CLIPPED, &inner, "PAUSE");
    if (CropSelection.cropMode) DrawTextAt(dc, x, inner.top, ETO_OPAQUE | ETO_CLIPPED, &inner, "CROP");
}

// Everything a field's pixels depend on, as text.
std::string FieldContent(StatusField field)
{
    switch (field) {
    case kStatusFileName: return NameText();
    case kStatusProgress: {
        uint16_t percent = CurrentImage.progressPercent;
        return std::to_string(percent) + (percent == 100 ? " " + SizeText() : "");
    }
    default:
        return {SlideShow.active ? 'L' : '-', SlideShow.paused ? 'P' : '-', CropSelection.cropMode ? 'C' : '-'};
    }
}

bool Holds(const Rect& outer, const Rect& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool IsField(StatusField field)
{
    return field >= kStatusFileName && field <= kStatusMode;
}

// A load's bar that only grew needs no more than the strip between its old
// and its new end: the rest of the box stays as drawn.
bool InvalidateProgressGrowth()
{
    uint16_t percent = CurrentImage.progressPercent;
    if (!drawnContent[BoxOf(kStatusProgress)] || drawnPercent == 0 || percent <= drawnPercent || percent >= 100)
        return false;
    Rect inner = InnerArea(kStatusProgress);
    Rect strip{inner.left + drawnPercent, inner.top, inner.left + percent, inner.bottom};
    InvalidateArea(Shell.statusBar, &strip, false);
    return true;
}

// Invalidates the box that shows a field, or the whole bar.
void InvalidateBox(StatusField field)
{
    WindowId bar = Shell.statusBar;
    Rect client = ClientRect(bar);
    Rect band{client.left, BoxTop(), client.right, client.bottom - StatusBarLayout.bottomMargin};
    if (IsField(field)) {
        int k = BoxOf(field);
        band.left = BoxLeft(k);
        band.right = band.left + StatusBarLayout.borderX + StatusBarLayout.fieldWidth[k];
    } else {
        InvalidateArea(bar, nullptr, false);
    }
    InvalidateArea(bar, &band, false);
}

} // namespace

int32_t STATUSBARPROCESS(WindowId window, uint16_t message, uint16_t wParam, int32_t lParam)
{
    switch (message) {
    case WM_CREATE:
        InitStatusBar();
        return 0;
    case WM_PAINT:
        PaintStatusBar();
        return 0;
    case WM_DESTROY:
        DeleteFontOf(StatusBarLayout.font);
        StatusBarLayout.font = 0;
        return 0;
    default:
        return DefaultWindowProc(window, message, wParam, lParam);
    }
}

void InitStatusBar()
{
    StatusBarLayoutRecord& l = StatusBarLayout;
    int32_t f = MulDiv(8, ScreenCaps(LOGPIXELSY), 72);
    l.font = CreateFontOf(-f, 400, 0x22, "Helv");
    TextMetrics metrics = FontMetrics(l.font);
    l.borderX = static_cast<int16_t>(SystemMetric(SM_CXBORDER));
    l.borderY = static_cast<int16_t>(SystemMetric(SM_CYBORDER));
    l.barHeight = static_cast<int16_t>(SystemMetric(SM_CYCAPTION) - l.borderY);
    l.boxHeight = static_cast<int16_t>(f + 4 * l.borderY);
    l.fieldGap = static_cast<int16_t>(metrics.maxCharWidth);
    int32_t spare = l.barHeight - l.boxHeight - 2 * l.borderY;
    l.topMargin = static_cast<int16_t>(spare / 2);
    l.bottomMargin = static_cast<int16_t>(spare - l.topMargin);
    l.fieldWidth[BoxOf(kStatusFileName)] = static_cast<int16_t>(2 * l.borderX + 35 * metrics.averageCharWidth);
    l.fieldWidth[BoxOf(kStatusProgress)] = static_cast<int16_t>(2 * l.borderX + 100);
    l.fieldWidth[BoxOf(kStatusMode)] = static_cast<int16_t>(2 * l.borderX + 5 * metrics.maxCharWidth);
    l.shown = 0;
    for (std::optional<std::string>& content : drawnContent) content.reset();
}

void PaintStatusBar()
{
    WindowId bar = Shell.statusBar;
    PaintInfo painting = BeginPaintOf(bar);
    Rect client = ClientRect(bar);
    if (StatusBarLayout.shown && RectsMeet(client, painting.paint)) {
        DeviceContext& dc = *painting.dc;
        const Rect& paint = painting.paint;
        // A progress bar's growth lies inside its box: the frame and the
        // other boxes around it are as they were.
        bool inProgressBox = Holds(InnerArea(kStatusProgress), paint);
        if (!inProgressBox) PaintFrame(dc, paint, client.right, client.bottom);
        FontId previousFont = SelectFontInto(dc, StatusBarLayout.font);
        dc.textColour = SystemColour(COLOR_BTNTEXT);
        dc.backColour = SystemColour(COLOR_BTNFACE);
        dc.transparentBack = true;
        dc.textAlign = TA_CENTER;
        if (!inProgressBox) PaintNameField(dc, paint);
        PaintProgressField(dc, paint);
        if (!inProgressBox) PaintModeField(dc, paint);
        SelectFontInto(dc, previousFont);
        // A paint covers a box whole whenever its content changed (every
        // change invalidates the whole box), or the strip by which a bar grew.
        for (int k = 0; k < kStatusBoxCount; ++k) {
            StatusField field = static_cast<StatusField>(kStatusFileName + k);
            if (RectsMeet(InnerArea(field), paint)) drawnContent[k] = FieldContent(field);
        }
        if (RectsMeet(InnerArea(kStatusProgress), paint)) drawnPercent = CurrentImage.progressPercent;
    }
    EndPaintOf(bar, painting);
}

void PlaceStatusBar()
{
    if (Settings.statusBarVisible && !View.fullScreen) {
        Rect client = ClientRect(Shell.mainWindow);
        MoveWindowTo(Shell.statusBar, 0, client.bottom - StatusBarLayout.barHeight, client.right,
                     StatusBarLayout.barHeight, true);
        StatusBarLayout.shown = 1;
    } else {
        MoveWindowTo(Shell.statusBar, 0, 0, 0, 0, true);
        StatusBarLayout.shown = 0;
    }
}

void InvalidateStatusBarField(StatusField field)
{
    if (!StatusBarLayout.shown) return;
    // A box that shows its content already needs no paint: each picture's
    // load and layout invalidate the name, mostly unchanged.
    if (IsField(field) && drawnContent[BoxOf(field)] == FieldContent(field)) return;
    InvalidateBox(field);
}

void RepaintStatusBarField(StatusField field)
{
    if (!StatusBarLayout.shown) return;
    WindowId bar = Shell.statusBar;
    // Without CPU sharing a load's refreshes are the only times its progress
    // reaches the screen; they repaint as they come.
    if (Settings.cpuSharingEnabled && IsField(field)) {
        if (drawnContent[BoxOf(field)] == FieldContent(field)) {
            // The update request still reaches the screen, with only what
            // others left invalid to paint.
            if (WindowNeedsPaint(bar)) UpdateWindowNow(bar);
            else ShowPaintedNow(bar);
            return;
        }
        if (field == kStatusProgress && !WindowNeedsPaint(bar) && InvalidateProgressGrowth()) {
            UpdateWindowNow(bar);
            return;
        }
    }
    InvalidateBox(field);
    UpdateWindowNow(bar);
}
