// Inside the window system: the record behind each WindowId, shared by the
// window, painting, menu and scroll-bar units. The shell never includes this.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/menu.h"
#include "platform/window/paint.h"
#include "platform/window/window.h"

struct ScrollBarState {
    bool vertical = false;
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t position = 0;
    bool dragging = false;           // the thumb follows the mouse
    int32_t dragPosition = 0;
    int32_t dragOffset = 0;          // where on the thumb it was taken
};

struct WindowRecord {
    WindowId id = kNoWindow;
    size_t classIndex = 0;
    std::string caption;
    uint32_t style = 0;
    WindowId parent = kNoWindow;
    uint16_t childId = 0;
    Rect rect{};                     // top-level: outer, on the screen; child: in the parent's client area
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool fullScreen = false;
    Rect windowedRect{};             // where the window was before full screen
    bool acceptsDrops = false;
    bool hasMenu = false;
    bool menuVisible = false;
    std::vector<MenuPopup> menu;
    Surface surface;
    DeviceContext dc;
    std::vector<Rect> invalid;       // disjoint client rectangles
    bool eraseWanted = false;
    ScrollBarState scroll;
};

WindowRecord* FindWindowRecord(WindowId window);
const WindowClass& ClassOf(const WindowRecord& record);
bool IsTopLevel(const WindowRecord& record);
// Resizes the back buffer to the client size, keeping what fits.
void ResizeSurface(WindowRecord& record);
// Forget a destroyed window's invalid area and palette bookkeeping.
void ResetPainting();
// Built-in procedure of the "scrollbar" class.
int32_t ScrollBarProc(WindowId window, uint16_t message, uint16_t wParam, int32_t lParam);
// While set, mouse input goes to this window (the scroll bar's thumb drag).
void SetMouseCapture(WindowId window);
// Which record's surface the point of a top-level client area shows (child first).
WindowId WindowAtClientPoint(WindowId topLevel, int32_t x, int32_t y);
