/*
 * Runs a scroll bar control inside its own window. The bar's range, position and drag state live
 * in the window record, and all drawing and hit-testing derive from one geometry computed from the
 * client size and that state. Painting draws a track, two arrow buttons and a fixed-size thumb.
 * Presses on the arrows or the track send line or page notifications to the parent. A press on the
 * thumb captures the mouse and moves a separate drag position, reported on each move and again on
 * release. The stored position changes only through SetScrollBarPosition and SetScrollBarRange.
 */
#include "platform/window/scroll_bar.h"

#include <algorithm>

#include "platform/window/paint.h"
#include "platform/window/window_record.h"

namespace {

// The thumb's length along the bar in pixels, the same for every range.
constexpr int32_t kThumb = 17;

struct BarGeometry {
    int32_t length;       // along the bar
    int32_t arrow;        // each arrow button
    int32_t trackStart;
    int32_t trackEnd;
    int32_t thumbStart;   // -1: no thumb (empty range)
};

// The arrows take the SM_CXVSCROLL metric but at most half the bar each, so on a short bar they
// meet and the track is empty. room is how far the thumb's start can travel. Example: on a bar 100
// long with 16-pixel arrows, the track runs from 16 to 84 and room is 84 − 16 − 17 = 51; range
// 0..10 at position 5 puts the thumb at 16 + 5 × 51 / 10 = 41. The product is computed in 64 bits.
BarGeometry GeometryOf(const WindowRecord& r)
{
    const ScrollBarState& s = r.scroll;
    BarGeometry g{};
    g.length = s.vertical ? r.clientHeight : r.clientWidth;
    g.arrow = std::min(SystemMetric(SM_CXVSCROLL), g.length / 2);
    g.trackStart = g.arrow;
    g.trackEnd = g.length - g.arrow;
    int32_t room = g.trackEnd - g.trackStart - kThumb;
    int32_t span = s.maximum - s.minimum;
    // An empty range, or a track shorter than the thumb, gives no thumb.
    if (span <= 0 || room < 0) {
        g.thumbStart = -1;
        return g;
    }
    // During a drag the thumb follows the drag position instead of the stored one.
    int32_t shown = s.dragging ? s.dragPosition : s.position;
    g.thumbStart = g.trackStart + static_cast<int32_t>(static_cast<int64_t>(shown - s.minimum) * room / span);
    return g;
}

// Turns a span along the bar's axis into a rectangle across its full thickness.
Rect Along(const WindowRecord& r, int32_t from, int32_t to)
{
    if (r.scroll.vertical) return Rect{0, from, r.clientWidth, to};
    return Rect{from, 0, to, r.clientHeight};
}

// Draws the face, then a one-pixel highlight on the top and left and a shadow on the bottom and
// right. The shadow is drawn last, so it owns the top-right and bottom-left corners.
void DrawButton(DeviceContext& dc, const Rect& box)
{
    FillArea(dc, box, SystemColour(COLOR_BTNFACE));
    FillArea(dc, Rect{box.left, box.top, box.right, box.top + 1}, SystemColour(COLOR_BTNHIGHLIGHT));
    FillArea(dc, Rect{box.left, box.top, box.left + 1, box.bottom}, SystemColour(COLOR_BTNHIGHLIGHT));
    FillArea(dc, Rect{box.left, box.bottom - 1, box.right, box.bottom}, SystemColour(COLOR_BTNSHADOW));
    FillArea(dc, Rect{box.right - 1, box.top, box.right, box.bottom}, SystemColour(COLOR_BTNSHADOW));
}

// A small solid triangle pointing toward the bar's end.
void DrawArrow(DeviceContext& dc, const Rect& box, bool vertical, bool towardStart)
{
    // Draws four rows of widths 1, 3, 5 and 7 centred on the box. The one-pixel tip sits at offset
    // −2 when the arrow points toward the start and at +1 otherwise.
    int32_t cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    for (int32_t i = 0; i < 4; ++i) {
        int32_t offset = towardStart ? i - 2 : 1 - i;
        Rect line = vertical ? Rect{cx - i, cy + offset, cx + i + 1, cy + offset + 1}
                             : Rect{cx + offset, cy - i, cx + offset + 1, cy + i + 1};
        FillArea(dc, line, RgbColour(0, 0, 0));
    }
}

void PaintBar(WindowId window)
{
    // Begin and end run even for a zero-size bar, so its invalid area is cleared either way.
    PaintInfo paint = BeginPaintOf(window);
    WindowRecord* r = FindWindowRecord(window);
    if (r && r->clientWidth > 0 && r->clientHeight > 0) {
        DeviceContext& dc = *paint.dc;
        BarGeometry g = GeometryOf(*r);
        // The track is filled first and the thumb is drawn last, on top of it.
        FillArea(dc, Along(*r, g.trackStart, g.trackEnd), RgbColour(224, 224, 224));
        Rect first = Along(*r, 0, g.arrow), last = Along(*r, g.trackEnd, g.length);
        DrawButton(dc, first);
        DrawButton(dc, last);
        DrawArrow(dc, first, r->scroll.vertical, true);
        DrawArrow(dc, last, r->scroll.vertical, false);
        if (g.thumbStart >= 0) DrawButton(dc, Along(*r, g.thumbStart, g.thumbStart + kThumb));
    }
    EndPaintOf(window, paint);
}

void Notify(WindowRecord& r, uint16_t code, int32_t position)
{
    // lParam carries the bar's id in the high word and the position, truncated to 16 bits, in the
    // low word; the code goes in wParam.
    uint16_t message = r.scroll.vertical ? WM_VSCROLL : WM_HSCROLL;
    int32_t lParam = static_cast<int32_t>((static_cast<uint32_t>(r.id & 0xFFFF) << 16) |
                                          static_cast<uint16_t>(position));
    SendMessageTo(r.parent, message, code, lParam);
}

// The inverse of GeometryOf: the pointer minus the grab offset gives the thumb start, which is
// clamped to the track and scaled back into the range. Example: on the 100-long bar, a pointer at
// 50 grabbed 8 pixels into the thumb gives 50 − 8 − 16 = 26, and 26 × 10 / 51 = 5.
int32_t PositionAt(const WindowRecord& r, int32_t along)
{
    BarGeometry g = GeometryOf(r);
    const ScrollBarState& s = r.scroll;
    int32_t room = g.trackEnd - g.trackStart - kThumb;
    // With no room to travel, every pointer maps to the minimum.
    if (room <= 0) return s.minimum;
    int32_t offset = std::clamp(along - r.scroll.dragOffset - g.trackStart, 0, room);
    return s.minimum + static_cast<int32_t>(static_cast<int64_t>(offset) * (s.maximum - s.minimum) / room);
}

// The arrows are tested before the thumb check, so they still respond when the range is empty; a
// track press with no thumb does nothing.
void MouseDown(WindowRecord& r, int32_t along)
{
    BarGeometry g = GeometryOf(r);
    WindowId id = r.id;
    if (along < g.arrow) {
        Notify(r, SB_LINEUP, 0);
    } else if (along >= g.trackEnd) {
        Notify(r, SB_LINEDOWN, 0);
    } else if (g.thumbStart < 0) {
        return;
    } else if (along < g.thumbStart) {
        Notify(r, SB_PAGEUP, 0);
    } else if (along >= g.thumbStart + kThumb) {
        Notify(r, SB_PAGEDOWN, 0);
    } else {
        // The grab offset keeps the thumb from jumping under the pointer; no end notification is
        // sent until release.
        r.scroll.dragging = true;
        r.scroll.dragPosition = r.scroll.position;
        r.scroll.dragOffset = along - g.thumbStart;
        SetMouseCapture(id);
        return;
    }
    // The record is looked up again by id after the parent has handled the notification, and
    // SB_ENDSCROLL goes only to a bar that still exists.
    if (WindowRecord* again = FindWindowRecord(id)) Notify(*again, SB_ENDSCROLL, 0);
}

// Sends the drag position as SB_THUMBPOSITION but leaves the stored position unchanged, and
// releases the capture before telling the parent. Afterwards the bar is invalidated so the thumb
// is redrawn at whatever the stored position is then.
void MouseUp(WindowRecord& r)
{
    if (!r.scroll.dragging) return;
    WindowId id = r.id;
    r.scroll.dragging = false;
    SetMouseCapture(kNoWindow);
    Notify(r, SB_THUMBPOSITION, r.scroll.dragPosition);
    if (WindowRecord* again = FindWindowRecord(id)) {
        Notify(*again, SB_ENDSCROLL, 0);
        InvalidateArea(id, nullptr, false);
    }
}

} // namespace

// along is read from lParam for every message but used only by the mouse messages. A double click
// is handled as a press. A move repaints and sends SB_THUMBTRACK only while dragging, and only
// when the mapped position changes.
int32_t ScrollBarProc(WindowId window, uint16_t message, uint16_t wParam, int32_t lParam)
{
    WindowRecord* r = FindWindowRecord(window);
    if (!r) return 0;
    int32_t along = r->scroll.vertical ? PointY(lParam) : PointX(lParam);
    switch (message) {
    case WM_PAINT:
        PaintBar(window);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        MouseDown(*r, along);
        return 0;
    case WM_MOUSEMOVE:
        if (r->scroll.dragging) {
            int32_t position = PositionAt(*r, along);
            if (position != r->scroll.dragPosition) {
                r->scroll.dragPosition = position;
                InvalidateArea(window, nullptr, false);
                Notify(*r, SB_THUMBTRACK, position);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        MouseUp(*r);
        return 0;
    default:
        return DefaultWindowProc(window, message, wParam, lParam);
    }
}

// A maximum below the minimum is raised to it, which gives an empty range with no thumb; the
// position is clamped into the new range.
void SetScrollBarRange(WindowId bar, int32_t minimum, int32_t maximum, bool redraw)
{
    WindowRecord* r = FindWindowRecord(bar);
    if (!r) return;
    r->scroll.minimum = minimum;
    r->scroll.maximum = std::max(minimum, maximum);
    r->scroll.position = std::clamp(r->scroll.position, r->scroll.minimum, r->scroll.maximum);
    if (redraw) InvalidateArea(bar, nullptr, false);
}

// Returns the previous stored position; the new one is clamped into the range before it is stored.
int32_t SetScrollBarPosition(WindowId bar, int32_t position, bool redraw)
{
    WindowRecord* r = FindWindowRecord(bar);
    if (!r) return 0;
    int32_t previous = r->scroll.position;
    r->scroll.position = std::clamp(position, r->scroll.minimum, r->scroll.maximum);
    if (redraw) InvalidateArea(bar, nullptr, false);
    return previous;
}

// Unknown bars report 0 for both values.
void ScrollBarRange(WindowId bar, int32_t& minimum, int32_t& maximum)
{
    WindowRecord* r = FindWindowRecord(bar);
    minimum = r ? r->scroll.minimum : 0;
    maximum = r ? r->scroll.maximum : 0;
}

int32_t ScrollBarPosition(WindowId bar)
{
    WindowRecord* r = FindWindowRecord(bar);
    return r ? r->scroll.position : 0;
}
