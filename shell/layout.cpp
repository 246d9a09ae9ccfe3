// Where the picture sits, the scroll bars that move it, and full-screen mode.
#include <algorithm>

#include "core/image.h"
#include "core/state.h"
#include "platform/scroll_bar.h"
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

    int32_t w = PictureWidth(), h = PictureHeight();
    Rect area = PictureArea();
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
    SetScrollBarPosition(bar, ToBar(next, maximum), true);
    origin = -next;

    if (code == SB_THUMBPOSITION) {
        InvalidateArea(Shell.mainWindow, &view, false);
    } else {
        // The contents move by the change of the origin; only the strip it uncovers is drawn anew.
        int32_t shift = cur - next;
        ScrollWindowBy(Shell.mainWindow, horizontal ? shift : 0, horizontal ? 0 : shift, view, view);
    }
    SetKeyboardFocus(Shell.mainWindow);
    UpdateWindowNow(Shell.mainWindow);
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
    Rect picture{View.originX, View.originY, View.originX + PictureWidth(), View.originY + PictureHeight()};
    InvalidateArea(Shell.mainWindow, &picture, false);
}
