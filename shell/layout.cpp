// Where the picture sits, the scroll bars that move it, and full-screen mode.
#include <algorithm>

#include "core/image.h"
#include "core/state.h"
#include "platform/window/scroll_bar.h"
#include "resources/commands.h"
#include "shell/shell.h"
#include "shell/status_bar.h"

namespace {

// The bars' positions travel in 16 bits (the scroll messages carry them so):
// a larger range is scaled onto 0..kBarLimit, a range that fits is kept as it is.
constexpr int32_t kBarLimit = 32767;

int32_t ToBar(int32_t position, int32_t range)
{
    if (range <= kBarLimit) return position;
    return static_cast<int32_t>(static_cast<int64_t>(position) * kBarLimit / range);
}

int32_t FromBar(int32_t barPosition, int32_t range)
{
    if (range <= kBarLimit) return barPosition;
    return static_cast<int32_t>(static_cast<int64_t>(barPosition) * range / kBarLimit);
}

void SetBar(WindowId bar, int32_t range, int32_t position)
{
    SetScrollBarRange(bar, 0, ToBar(range, range), false);
    SetScrollBarPosition(bar, ToBar(position, range), true);
}

// The client area less the status bar while it is shown.
Rect PictureArea()
{
    Rect client = ClientRect(Shell.mainWindow);
    if (StatusBarLayout.shown) client.bottom -= StatusBarLayout.barHeight;
    return client;
}

// Moves the view from one origin to the next (as positive offsets) and its
// bar with it; whole: draw the view anew rather than move its contents.
void MoveView(bool horizontal, int32_t cur, int32_t next, WindowId bar, bool whole)
{
    Rect view = ViewportRect();
    int32_t maximum = horizontal ? View.hScrollRange : View.vScrollRange;
    SetScrollBarPosition(bar, ToBar(next, maximum), true);
    (horizontal ? View.originX : View.originY) = -next;
    if (whole) {
        InvalidateArea(Shell.mainWindow, &view, false);
    } else {
        // The contents move by the change of the origin; only the strip it uncovers is drawn anew.
        int32_t shift = cur - next;
        ScrollWindowBy(Shell.mainWindow, horizontal ? shift : 0, horizontal ? 0 : shift, view, view);
    }
    SetKeyboardFocus(Shell.mainWindow);
    UpdateWindowNow(Shell.mainWindow);
}

// No shown side beyond this: origins and ranges stay well inside 32 bits.
constexpr int64_t kMaxShownSide = int64_t{1} << 30;

struct Size {
    int32_t width, height;
};

// Down only, the aspect kept, at least one pixel each way.
Size FittedSize(int32_t w, int32_t h, int32_t cw, int32_t ch)
{
    cw = std::max(cw, 1);
    ch = std::max(ch, 1);
    if (w <= cw && h <= ch) return Size{w, h};
    if (int64_t{w} * ch > int64_t{h} * cw)
        return Size{cw, static_cast<int32_t>(std::max<int64_t>(1, int64_t{h} * cw / w))};
    return Size{static_cast<int32_t>(std::max<int64_t>(1, int64_t{w} * ch / h)), ch};
}

// The picture's size at a zoom step, or {0, 0} when a side would pass kMaxShownSide.
Size ZoomedSize(uint16_t step)
{
    const ZoomFactor& f = kZoomSteps[step];
    int64_t w = std::max<int64_t>(1, int64_t{PictureWidth()} * f.numerator / f.denominator);
    int64_t h = std::max<int64_t>(1, int64_t{PictureHeight()} * f.numerator / f.denominator);
    if (w > kMaxShownSide || h > kMaxShownSide) return Size{0, 0};
    return Size{static_cast<int32_t>(w), static_cast<int32_t>(h)};
}

Size ShownSize(const Rect& area)
{
    if (Settings.fitImage) return FittedSize(PictureWidth(), PictureHeight(), area.right, area.bottom);
    // A step too large for this picture gives way to the largest that is not.
    for (uint16_t step = View.zoomStep; step > kActualSizeStep; --step) {
        Size zoomed = ZoomedSize(step);
        if (zoomed.width > 0) return zoomed;
    }
    if (View.zoomStep < kActualSizeStep) return ZoomedSize(View.zoomStep);
    return Size{PictureWidth(), PictureHeight()};
}

} // namespace

// The header's own 32-bit extent: every picture a reader accepts is shown.
int32_t PictureWidth()
{
    return CurrentImage.infoHeader.width;
}

int32_t PictureHeight()
{
    return CurrentImage.infoHeader.height;
}

Rect ViewportRect()
{
    Rect view = PictureArea();
    if (View.hScrollInUse) view.bottom -= SystemMetric(SM_CYHSCROLL);
    if (View.vScrollInUse) view.right -= SystemMetric(SM_CXVSCROLL);
    return view;
}

void LayoutView()
{
    if (!CurrentImage.deviceBitmap) return;
    WindowContext(Shell.mainWindow).backColour = PaletteIndexColour(CurrentImage.backgroundIndex);

    Rect area = PictureArea();
    Size shown = ShownSize(area);
    View.shownWidth = shown.width;
    View.shownHeight = shown.height;
    int32_t w = shown.width, h = shown.height;
    int32_t cw = area.right, ch = area.bottom;
    int32_t hs = SystemMetric(SM_CYHSCROLL), vs = SystemMetric(SM_CXVSCROLL);

    int32_t originX = 0, originY = 0;
    if (Settings.centerHorizontally) originX = (cw - w) / 2;
    if (Settings.centerVertically) originY = (ch - h) / 2;

    bool needH = w > cw || (h > ch && cw - vs < w);
    bool needV = h > ch || (w > cw && ch - hs < h);
    bool windowed = !View.fullScreen;

    int32_t hRange = 0, vRange = 0;
    if (needH && windowed) {
        hRange = w - cw + (needV ? vs : 0);
        if (Settings.centerVertically) originY -= hs / 2;
    }
    if (needV && windowed) {
        vRange = h - ch + (needH ? hs : 0);
        if (Settings.centerHorizontally) originX -= vs / 2;
    }
    View.originX = originX;
    View.originY = originY;

    View.hScrollInUse = hRange != 0;
    View.hScrollRange = hRange;
    SetBar(Shell.hScrollBar, hRange, -View.originX);
    View.vScrollInUse = vRange != 0;
    View.vScrollRange = vRange;
    SetBar(Shell.vScrollBar, vRange, -View.originY);

    bool corner = View.hScrollInUse && View.vScrollInUse;
    int32_t cornerWidth = corner ? vs : 0, cornerHeight = corner ? hs : 0;
    if (View.hScrollInUse) MoveWindowTo(Shell.hScrollBar, 0, ch - hs, cw - cornerWidth, hs, true);
    else MoveWindowTo(Shell.hScrollBar, 0, 0, 0, 0, true);
    if (View.vScrollInUse) MoveWindowTo(Shell.vScrollBar, cw - vs, 0, vs, ch - cornerHeight, true);
    else MoveWindowTo(Shell.vScrollBar, 0, 0, 0, 0, true);

    InvalidateArea(Shell.mainWindow, nullptr, true);
    InvalidateStatusField(kStatusFileName);
    // A fitted picture's zoom follows the window's size.
    if (Settings.fitImage) InvalidateStatusField(kStatusProgress);
}

void ScrollView(uint16_t message, uint16_t code, uint16_t position, WindowId bar)
{
    Rect view = ViewportRect();
    bool horizontal;
    int32_t page;
    if (message == WM_HSCROLL) {
        horizontal = true;
        page = (view.right - view.left) / 2;
    } else if (message == WM_VSCROLL) {
        horizontal = false;
        page = (view.bottom - view.top) / 2;
    } else {
        return;
    }
    // The range and position in pixels, of which the bar holds a 16-bit image.
    int32_t& origin = horizontal ? View.originX : View.originY;
    int32_t minimum = 0, maximum = horizontal ? View.hScrollRange : View.vScrollRange;
    int32_t cur = std::clamp(-origin, minimum, maximum);
    int32_t step = 1;
    if (code == SB_PAGEDOWN && cur + page > maximum) step = maximum - cur;
    else if (code == SB_PAGEUP && cur - page < minimum) step = cur - minimum;
    else if (code == SB_PAGEDOWN || code == SB_PAGEUP) step = page;

    int32_t next;
    switch (code) {
    case SB_LINEUP:
        if (cur <= minimum) return;
        next = cur - 1;
        break;
    case SB_LINEDOWN:
        if (cur >= maximum) return;
        next = cur + 1;
        break;
    case SB_PAGEUP:
        if (cur - step < minimum) return;
        next = cur - step;
        break;
    case SB_PAGEDOWN:
        if (cur + step > maximum) return;
        next = cur + step;
        break;
    case SB_THUMBPOSITION:
        next = std::clamp(FromBar(static_cast<int16_t>(position), maximum), minimum, maximum);
        break;
    default:
        SetKeyboardFocus(Shell.mainWindow);
        return;
    }
    MoveView(horizontal, cur, next, bar, code == SB_THUMBPOSITION);
}

void ScrollViewByWheel(bool horizontal, int32_t notches)
{
    Rect view = ViewportRect();
    int32_t page = horizontal ? view.right - view.left : view.bottom - view.top;
    int32_t notch = std::max(WheelScrollLines() * FontMetrics(0).height, page / 10);
    int32_t& origin = horizontal ? View.originX : View.originY;
    int32_t maximum = horizontal ? View.hScrollRange : View.vScrollRange;
    int32_t cur = std::clamp(-origin, 0, maximum);
    // In 64 bits: a desktop may ask for many lines, a wheel for many notches.
    int64_t next = std::clamp<int64_t>(cur - int64_t{notches} * notch, 0, maximum);
    if (next != cur)
        MoveView(horizontal, cur, static_cast<int32_t>(next), horizontal ? Shell.hScrollBar : Shell.vScrollBar, false);
}

void ToggleFullScreen()
{
    WindowId window = Shell.mainWindow;
    if (View.fullScreen) {
        SetStaticColourUse(SYSPAL_STATIC);
        View.fullScreen = 0;
        CheckMenuCommand(Shell.menu, kCmdFullScreen, false);
        SetWindowFullScreen(window, false);
        const int16_t* r = View.restoreRect;
        MoveWindowTo(window, r[0], r[1], r[2] - r[0], r[3] - r[1], true);
        return;
    }
    if (!CurrentImage.deviceBitmap) return;
    SetStaticColourUse(SYSPAL_NOSTATIC);
    View.fullScreen = 1;
    CheckMenuCommand(Shell.menu, kCmdFullScreen, true);
    Rect r = WindowRect(window);
    View.restoreRect[0] = static_cast<int16_t>(r.left);
    View.restoreRect[1] = static_cast<int16_t>(r.top);
    View.restoreRect[2] = static_cast<int16_t>(r.right);
    View.restoreRect[3] = static_cast<int16_t>(r.bottom);
    // The toolkit's own full-screen mode stands in for growing the frame past the screen's edges.
    SetWindowFullScreen(window, true);
}

void InvalidateImageArea()
{
    Rect picture = ShownPictureRect();
    InvalidateArea(Shell.mainWindow, &picture, false);
}

int32_t ShownWidth()
{
    return View.shownWidth > 0 ? View.shownWidth : PictureWidth();
}

int32_t ShownHeight()
{
    return View.shownHeight > 0 ? View.shownHeight : PictureHeight();
}

Rect ShownPictureRect()
{
    return Rect{View.originX, View.originY, View.originX + ShownWidth(), View.originY + ShownHeight()};
}

Point ClientToPicture(int32_t x, int32_t y)
{
    return Point{ShownToPicture(x - View.originX, PictureWidth(), View.shownWidth),
                 ShownToPicture(y - View.originY, PictureHeight(), View.shownHeight)};
}

Rect PictureToClient(const Rect& r)
{
    int32_t w = PictureWidth(), h = PictureHeight();
    return Rect{View.originX + PictureToShown(r.left, w, View.shownWidth),
                View.originY + PictureToShown(r.top, h, View.shownHeight),
                View.originX + PictureToShown(r.right, w, View.shownWidth),
                View.originY + PictureToShown(r.bottom, h, View.shownHeight)};
}

void ScrollViewTo(int64_t positionX, int64_t positionY)
{
    if (View.hScrollInUse) {
        View.originX = -static_cast<int32_t>(std::clamp<int64_t>(positionX, 0, View.hScrollRange));
        SetScrollBarPosition(Shell.hScrollBar, ToBar(-View.originX, View.hScrollRange), true);
    }
    if (View.vScrollInUse) {
        View.originY = -static_cast<int32_t>(std::clamp<int64_t>(positionY, 0, View.vScrollRange));
        SetScrollBarPosition(Shell.vScrollBar, ToBar(-View.originY, View.vScrollRange), true);
    }
}

uint16_t ZoomStepBeyond(int direction)
{
    if (!CurrentImage.deviceBitmap) return kZoomStepCount;
    if (!Settings.fitImage) {
        int next = View.zoomStep + direction;
        if (next < 0 || next >= kZoomStepCount || ZoomedSize(static_cast<uint16_t>(next)).width == 0)
            return kZoomStepCount;
        return static_cast<uint16_t>(next);
    }
    // From a fitted size: the nearest step larger (or smaller) than it, by
    // the longer side, whose sizes are the finer.
    bool across = PictureWidth() >= PictureHeight();
    int32_t now = across ? View.shownWidth : View.shownHeight;
    uint16_t found = kZoomStepCount;
    for (uint16_t step = 0; step < kZoomStepCount; ++step) {
        Size zoomed = ZoomedSize(step);
        if (zoomed.width == 0) break;
        int32_t side = across ? zoomed.width : zoomed.height;
        if (direction > 0 && side > now) return step;
        if (direction < 0 && side < now) found = step;
    }
    return found;
}
