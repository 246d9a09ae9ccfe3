/*
 * Keeps every window, class, timer, posted message and file drop in one WindowSystem reached
 * through System(), and runs the message loop over it. Creation, moves, show modes, full screen
 * and toolkit resizes all end in PlaceWindow, which recomputes the client size from the outer
 * rectangle, resizes the surface, invalidates, tells Host and sends WM_MOVE and WM_SIZE.
 * GetNextMessage and PeekNextMessage take posted messages first, then a pending quit, then a
 * WM_PAINT made for an invalid window, then a due timer. Window procedures run inside
 * SendMessageTo and may destroy windows, so callers look a record up again by id after each send
 * instead of keeping the old reference.
 */
#include "platform/window/window.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <map>

#include "platform/window/host.h"
#include "platform/window/window_record.h"

namespace {

using Clock = std::chrono::steady_clock;

// Fixed pixel metrics that SystemMetric reports and the non-client arithmetic uses; a windowed
// top-level window with a menu adds 2*4 = 8 to its client width and 2*4+20+20 = 48 to its client
// height.
constexpr int32_t kScrollBarSize = 17;
constexpr int32_t kCaption = 20;
constexpr int32_t kBorder = 1;
constexpr int32_t kFrame = 4;
constexpr int32_t kMenuBar = 20;
// Used for CW_USEDEFAULT and cut down on small screens in CreateWindowOf.
constexpr int32_t kDefaultX = 40;
constexpr int32_t kDefaultY = 40;
constexpr int32_t kDefaultClientWidth = 640;
constexpr int32_t kDefaultClientHeight = 480;

// One armed timer; due is the next firing time, moved forward by period each time TimerDue hands
// it out. A window holds at most one timer per id because SetWindowTimer kills the old one first.
struct Timer {
    WindowId window;
    uint16_t id;
    uint32_t period;
    Clock::time_point due;
};

// All shared state; ResetWindowSystem replaces it with a fresh value. Windows sit in a map ordered
// by id, and ids are handed out in increasing order, so scans such as PaintDue and
// WindowAtClientPoint meet older windows first.
struct WindowSystem {
    std::vector<WindowClass> classes;
    std::map<WindowId, WindowRecord> windows;
    // Starts at 1 so that 0 stays kNoWindow.
    WindowId nextId = 1;
    std::deque<Message> queue;
    bool quitPending = false;
    int32_t quitCode = 0;
    std::vector<Timer> timers;
    WindowId focus = kNoWindow;
    WindowId capture = kNoWindow;
    // Indexed by virtual key; KeyIsDown and SetKeyDown ignore keys of 256 or more.
    std::array<bool, 256> keys{};
    CursorShape cursor = kCursorShapeArrow;
    // Paths per drop number, kept until FinishDrop erases them.
    std::map<uint16_t, std::vector<std::string>> drops;
    uint16_t nextDrop = 1;
    // 1024 x 768 until SetScreenSize is called.
    int32_t screenWidth = 1024;
    int32_t screenHeight = 768;
    int32_t wheelLines = 3;
};

// A function-local static, built on first use.
WindowSystem& System()
{
    static WindowSystem system;
    return system;
}

// Registered names in order; a name's index plus 0xC000 is its message number.
std::vector<std::string>& MessageNames()
{
    static std::vector<std::string> names;
    return names;
}

// The one MinMaxInfo that WindowSizeLimits fills and MinMaxInfoOf returns for any lParam; a
// procedure answering WM_GETMINMAXINFO edits it in place before WindowSizeLimits copies it out.
MinMaxInfo minMaxSlot;

// Puts "scrollbar" into an empty class list; RegisterWindowClass, CreateWindowOf and
// ResetWindowSystem call it, so the built-in class exists before any lookup by name.
void BuiltInClasses()
{
    WindowSystem& s = System();
    if (!s.classes.empty()) return;
    s.classes.push_back(WindowClass{"scrollbar", 0, ScrollBarProc, kCursorShapeArrow, true, nullptr});
}

// Full-screen windows have no frame, caption or menu bar; otherwise 2*4+20 = 28, plus 20 while the
// menu is shown.
int32_t NonClientHeight(const WindowRecord& r)
{
    if (r.fullScreen) return 0;
    return 2 * kFrame + kCaption + (r.menuVisible ? kMenuBar : 0);
}

int32_t NonClientWidth(const WindowRecord& r)
{
    return r.fullScreen ? 0 : 2 * kFrame;
}

// Only top-level windows lose the non-client parts; a child's client area is its whole rectangle.
// Clamped at 0, so a top-level window 20 pixels tall without a menu gets height 0 rather than
// 20-28 = -8.
void ComputeClientSize(WindowRecord& r)
{
    int32_t width = r.rect.right - r.rect.left;
    int32_t height = r.rect.bottom - r.rect.top;
    if (IsTopLevel(r)) {
        width -= NonClientWidth(r);
        height -= NonClientHeight(r);
    }
    r.clientWidth = std::max(width, 0);
    r.clientHeight = std::max(height, 0);
}

// Walks up the parents to the top-level window, since Host is only told about top-level ones.
void NotifyHost(WindowId window)
{
    WindowRecord* r = FindWindowRecord(window);
    while (r && !IsTopLevel(*r)) r = FindWindowRecord(r->parent);
    if (r) Host.windowChanged(r->id);
}

void SendSize(WindowRecord& r, uint16_t sizeType)
{
    SendMessageTo(r.id, WM_SIZE, sizeType, PackPoint(r.clientWidth, r.clientHeight));
}

// WM_MOVE carries the client area's origin: a windowed top-level window at (100, 50) with its menu
// shown reports (104, 50+4+20+20) = (104, 94).
void SendMove(WindowRecord& r)
{
    int32_t x = r.rect.left, y = r.rect.top;
    if (IsTopLevel(r) && !r.fullScreen) {
        x += kFrame;
        y += kFrame + kCaption + (r.menuVisible ? kMenuBar : 0);
    }
    SendMessageTo(r.id, WM_MOVE, 0, PackPoint(x, y));
}

// The size the window's procedure allows for a top-level window.
void ApplySizeLimits(WindowRecord& r, int32_t& width, int32_t& height)
{
    // The bounds are outer sizes. The upper bound is raised to the lower one when smaller, so
    // std::clamp always gets lo <= hi: with a minimum of 100 and a maximum of 80 the result is
    // 100.
    MinMaxInfo info = WindowSizeLimits(r.id);
    width = std::clamp(width, info.minTrackSize.x, std::max(info.minTrackSize.x, info.maxTrackSize.x));
    height = std::clamp(height, info.minTrackSize.y, std::max(info.minTrackSize.y, info.maxTrackSize.y));
}

// Places the window and tells its procedure what changed.
void PlaceWindow(WindowRecord& r, Rect rect, uint16_t sizeType, bool forceSize)
{
    // The id is kept because the sends below run procedures that may destroy the window and leave
    // r dangling.
    WindowId id = r.id;
    bool moved = rect.left != r.rect.left || rect.top != r.rect.top;
    int32_t oldWidth = r.clientWidth, oldHeight = r.clientHeight;
    r.rect = rect;
    ComputeClientSize(r);
    bool resized = r.clientWidth != oldWidth || r.clientHeight != oldHeight;
    // Only a real change of client size resizes the surface and invalidates the whole client area;
    // a pure move does neither.
    if (resized) {
        ResizeSurface(r);
        InvalidateArea(id, nullptr, true);
    }
    NotifyHost(id);
    if (moved) SendMove(r);
    WindowRecord* again = FindWindowRecord(id);
    // forceSize lets callers report a state change (maximize, full screen, a toolkit resize) even
    // when the client size stayed the same.
    if (again && (resized || forceSize)) SendSize(*again, sizeType);
}

uint16_t CurrentSizeType(const WindowRecord& r)
{
    if (r.minimized) return SIZE_MINIMIZED;
    if (r.maximized) return SIZE_MAXIMIZED;
    return SIZE_RESTORED;
}

// Hands out the first due timer in list order and reschedules it from now rather than from its old
// due time, so a late timer fires once instead of catching up; other due timers wait for the next
// call.
bool TimerDue(Message& message)
{
    Clock::time_point now = Clock::now();
    for (Timer& timer : System().timers) {
        if (timer.due > now) continue;
        timer.due = now + std::chrono::milliseconds(timer.period);
        message = Message{timer.window, WM_TIMER, timer.id, 0};
        return true;
    }
    return false;
}

// The message is made, not queued, so it is made again on every call while that window's invalid
// area stays non-empty.
bool PaintDue(Message& message)
{
    for (auto& [id, record] : System().windows) {
        if (!record.invalid.empty()) {
            message = Message{id, WM_PAINT, 0, 0};
            return true;
        }
    }
    return false;
}

// Posted messages come first, then the quit, then paints, then timers, so a busy queue delays
// painting and timers.
bool TakeReady(Message& message, bool takeQuit)
{
    WindowSystem& s = System();
    if (!s.queue.empty()) {
        message = s.queue.front();
        s.queue.pop_front();
        return true;
    }
    if (s.quitPending) {
        // A quit is left for the main loop; a single-message peek never eats it.
        if (!takeQuit) return false;
        // quitPending stays set, so each later GetNextMessage returns WM_QUIT again once the queue
        // is empty.
        message = Message{kNoWindow, WM_QUIT, 0, s.quitCode};
        return true;
    }
    return PaintDue(message) || TimerDue(message);
}

// -1 when no timer is armed, passed as is to Host.waitForEvents; otherwise the wait until the
// earliest due time, 0 when one is already late.
int32_t MillisecondsToNextTimer()
{
    WindowSystem& s = System();
    if (s.timers.empty()) return -1;
    Clock::time_point next = s.timers.front().due;
    for (const Timer& timer : s.timers) next = std::min(next, timer.due);
    // Rounded up: a wait cut short of the timer would spin until it is due.
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
    return static_cast<int32_t>(std::max<long long>(wait, 0));
}

// Drops the window's timers and posted messages so nothing reaches the erased id; messages queued
// for kNoWindow stay.
void ForgetWindow(WindowId window)
{
    WindowSystem& s = System();
    std::erase_if(s.timers, [window](const Timer& t) { return t.window == window; });
    std::erase_if(s.queue, [window](const Message& m) { return m.window == window; });
    if (s.focus == window) s.focus = kNoWindow;
    if (s.capture == window) s.capture = kNoWindow;
    s.windows.erase(window);
}

// Returns at once for an id already gone; the window gets WM_DESTROY before any of its children.
void DestroyTree(WindowId window)
{
    if (!WindowExists(window)) return;
    SendMessageTo(window, WM_DESTROY, 0, 0);
    // ChildrenOf returns a copy, so erasing children during the loop does not disturb it.
    for (WindowId child : ChildrenOf(window)) DestroyTree(child);
    // Looked up again because WM_DESTROY handling may already have removed the record.
    WindowRecord* r = FindWindowRecord(window);
    if (r && IsTopLevel(*r)) Host.windowDestroyed(window);
    ForgetWindow(window);
}

} // namespace

// std::map keeps other entries in place as windows are added or removed, so the pointer lasts
// until this window is erased.
WindowRecord* FindWindowRecord(WindowId window)
{
    auto& windows = System().windows;
    auto it = windows.find(window);
    return it == windows.end() ? nullptr : &it->second;
}

// classIndex is set at creation; classes are only appended, so it keeps naming the same class
// until ResetWindowSystem.
const WindowClass& ClassOf(const WindowRecord& record)
{
    return System().classes[record.classIndex];
}

bool IsTopLevel(const WindowRecord& record)
{
    return record.parent == kNoWindow;
}

// Unknown indexes give 0.
int32_t SystemMetric(uint16_t index)
{
    WindowSystem& s = System();
    switch (index) {
    case SM_CXSCREEN: return s.screenWidth;
    case SM_CYSCREEN: return s.screenHeight;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVTHUMB: case SM_CXHTHUMB:
    case SM_CYVSCROLL: case SM_CXHSCROLL: return kScrollBarSize;
    case SM_CYCAPTION: return kCaption;
    case SM_CXBORDER: case SM_CYBORDER: return kBorder;
    case SM_CYMENU: return kMenuBar;
    case SM_CXFRAME: case SM_CYFRAME: return kFrame;
    default: return 0;
    }
}

int32_t WheelScrollLines()
{
    return System().wheelLines;
}

void SetWheelScrollLines(int32_t lines)
{
    System().wheelLines = lines;
}

// Affects later defaults, maximizing and size limits; windows already placed stay where they are.
void SetScreenSize(int32_t width, int32_t height)
{
    System().screenWidth = width;
    System().screenHeight = height;
}

MinMaxInfo& MinMaxInfoOf(int32_t)
{
    return minMaxSlot;
}

// Defaults allow no less than 100 x 28 and no more than the screen plus a frame on each side, 1032
// x 776 on 1024 x 768; WM_GETMINMAXINFO then lets the procedure change the slot, and a copy is
// returned.
MinMaxInfo WindowSizeLimits(WindowId window)
{
    MinMaxInfo& info = minMaxSlot;
    WindowSystem& s = System();
    info.maxSize = {s.screenWidth + 2 * kFrame, s.screenHeight + 2 * kFrame};
    info.maxPosition = {-kFrame, -kFrame};
    info.minTrackSize = {kCaption * 5, kCaption + 2 * kFrame};
    info.maxTrackSize = {s.screenWidth + 2 * kFrame, s.screenHeight + 2 * kFrame};
    SendMessageTo(window, WM_GETMINMAXINFO, 0, 0);
    return info;
}

// The built-in class is added first, so registering another class named "scrollbar" returns false.
bool RegisterWindowClass(const WindowClass& windowClass)
{
    BuiltInClasses();
    auto& classes = System().classes;
    for (const WindowClass& known : classes)
        if (known.name == windowClass.name) return false;
    classes.push_back(windowClass);
    return true;
}

WindowId CreateWindowOf(const std::string& className, const std::string& title, uint32_t style,
                        int32_t x, int32_t y, int32_t width, int32_t height,
                        WindowId parent, uint16_t childId)
{
    // An unknown class or a parent that does not exist gives kNoWindow before any record is made.
    BuiltInClasses();
    WindowSystem& s = System();
    auto known = std::find_if(s.classes.begin(), s.classes.end(),
                              [&](const WindowClass& c) { return c.name == className; });
    if (known == s.classes.end()) return kNoWindow;
    if (parent != kNoWindow && !WindowExists(parent)) return kNoWindow;

    WindowId id = s.nextId++;
    WindowRecord& r = s.windows[id];
    r.id = id;
    r.classIndex = static_cast<size_t>(known - s.classes.begin());
    r.caption = title;
    r.style = style;
    r.parent = parent;
    r.childId = childId;
    r.dc.window = id;
    if (parent == kNoWindow) {
        // Only top-level windows get a menu, copied from the class menu's popups and shown from
        // the start.
        r.hasMenu = known->menu != nullptr;
        r.menuVisible = r.hasMenu;
        if (r.hasMenu) r.menu = known->menu->popups;
        // The default place fits the screen, however small it is (a high
        // density screen gives few pixels of its own size).
        if (x == CW_USEDEFAULT) {
            // y is chosen only with x, and height only with width. On 1024 x 768 the default is
            // (40, 40) with an outer size of 648 x 528 for a class with a menu; on 320 x 240 it is
            // (32, 24) and 288 x 216.
            x = std::min(kDefaultX, s.screenWidth / 10);
            y = std::min(kDefaultY, s.screenHeight / 10);
        }
        if (width == CW_USEDEFAULT) {
            width = std::min(kDefaultClientWidth + 2 * kFrame, s.screenWidth - x);
            height = std::min(kDefaultClientHeight + 2 * kFrame + kCaption + (r.hasMenu ? kMenuBar : 0),
                              s.screenHeight - y);
        }
    } else {
        // Children are visible only with WS_VISIBLE; a scrollbar child is vertical with SBS_VERT,
        // horizontal otherwise.
        r.visible = (style & WS_VISIBLE) != 0;
        r.scroll.vertical = className == "scrollbar" && (style & SBS_VERT) != 0;
    }
    r.rect = Rect{x, y, x + width, y + height};
    ComputeClientSize(r);
    ResizeSurface(r);
    if (parent == kNoWindow) Host.windowCreated(id);

    // Answering -1 to WM_CREATE destroys the window again, along with any children made meanwhile.
    if (SendMessageTo(id, WM_CREATE, 0, 0) == -1) {
        DestroyTree(id);
        return kNoWindow;
    }
    WindowRecord* created = FindWindowRecord(id);
    if (!created) return kNoWindow;
    // The whole client area starts invalid, so the first paint comes from the loop; WM_SIZE and
    // WM_MOVE follow, each only if the window survived the previous send.
    InvalidateArea(id, nullptr, true);
    SendSize(*created, SIZE_RESTORED);
    if (WindowRecord* again = FindWindowRecord(id)) SendMove(*again);
    return WindowExists(id) ? id : kNoWindow;
}

void DestroyWindowOf(WindowId window)
{
    DestroyTree(window);
}

// WM_CLOSE destroys, WM_PAINT runs an empty Begin/End pair, F4 as a system key posts WM_CLOSE so
// it arrives later through the queue, WM_QUERYENDSESSION agrees with 1, and everything else
// answers 0.
int32_t DefaultWindowProc(WindowId window, uint16_t message, uint16_t wParam, int32_t)
{
    switch (message) {
    case WM_CLOSE:
        DestroyWindowOf(window);
        return 0;
    case WM_PAINT: {
        PaintInfo paint = BeginPaintOf(window);
        EndPaintOf(window, paint);
        return 0;
    }
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4) PostMessageTo(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_QUERYENDSESSION:
        return 1;
    default:
        return 0;
    }
}

bool WindowExists(WindowId window)
{
    return FindWindowRecord(window) != nullptr;
}

// The first match in id order, so with duplicate child ids the oldest window wins.
WindowId WindowChild(WindowId parent, uint16_t childId)
{
    for (auto& [id, record] : System().windows)
        if (record.parent == parent && record.childId == childId) return id;
    return kNoWindow;
}

std::vector<WindowId> ChildrenOf(WindowId parent)
{
    std::vector<WindowId> children;
    for (auto& [id, record] : System().windows)
        if (record.parent == parent) children.push_back(id);
    return children;
}

WindowId FindWindowOfClass(const std::string& className)
{
    for (auto& [id, record] : System().windows)
        if (IsTopLevel(record) && ClassOf(record).name == className) return id;
    return kNoWindow;
}

Rect ClientRect(WindowId window)
{
    WindowRecord* r = FindWindowRecord(window);
    if (!r) return Rect{0, 0, 0, 0};
    return Rect{0, 0, r->clientWidth, r->clientHeight};
}

Rect WindowRect(WindowId window)
{
    WindowRecord* r = FindWindowRecord(window);
    return r ? r->rect : Rect{0, 0, 0, 0};
}

// Client (0, 0, 800, 600) with a menu gives (-4, -44, 804, 604): 48 rows and 8 columns more,
// matching NonClientHeight and NonClientWidth.
Rect AdjustedWindowRect(const Rect& client, bool hasMenu)
{
    return Rect{client.left - kFrame, client.top - kFrame - kCaption - (hasMenu ? kMenuBar : 0),
                client.right + kFrame, client.bottom + kFrame};
}

void MoveWindowTo(WindowId window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint)
{
    WindowRecord* r = FindWindowRecord(window);
    if (!r) return;
    // Top-level sizes pass through the procedure's limits and drop minimized and maximized; the
    // record is fetched again because WM_GETMINMAXINFO ran the procedure.
    if (IsTopLevel(*r)) {
        ApplySizeLimits(*r, width, height);
        r = FindWindowRecord(window);
        if (!r) return;
        r->minimized = false;
        r->maximized = false;
    }
    // Children get no limits, only a floor of 0.
    width = std::max(width, 0);
    height = std::max(height, 0);
    Rect old = r->rect;
    // Sends WM_SIZE with SIZE_RESTORED only when the client size changed.
    PlaceWindow(*r, Rect{x, y, x + width, y + height}, SIZE_RESTORED, false);
    r = FindWindowRecord(window);
    if (!r || !repaint) return;
    // Top-level repaints are left to the resize in PlaceWindow; for a child, the parent repaints
    // the area it covered before and the child repaints all of itself.
    if (!IsTopLevel(*r)) {
        // The parent shows again what the child covered before.
        InvalidateArea(r->parent, &old, true);
        InvalidateArea(window, nullptr, true);
    }
}

void ShowWindowAs(WindowId window, uint16_t showMode)
{
    WindowRecord* r = FindWindowRecord(window);
    if (!r) return;
    bool wasMinimized = r->minimized, wasMaximized = r->maximized;
    switch (showMode) {
    // Hiding changes only visibility; minimized and maximized stay as they were.
    case SW_HIDE:
        r->visible = false;
        NotifyHost(window);
        return;
    case SW_SHOWMINIMIZED:
        r->visible = true;
        r->minimized = true;
        r->maximized = false;
        break;
    case SW_SHOWMAXIMIZED: {
        r->visible = true;
        r->minimized = false;
        r->maximized = true;
        WindowSystem& s = System();
        // The client area is placed over the whole screen, so frame, caption and menu lie outside
        // it; WM_SIZE is forced when the window was not maximized before, even if the size already
        // matched.
        Rect outer = AdjustedWindowRect(Rect{0, 0, s.screenWidth, s.screenHeight}, r->menuVisible);
        PlaceWindow(*r, outer, SIZE_MAXIMIZED, !wasMaximized);
        return;
    }
    default:
        r->visible = true;
        r->minimized = false;
        r->maximized = false;
        break;
    }
    NotifyHost(window);
    // The other modes keep the rectangle and send WM_SIZE only when the minimized or maximized
    // state changed.
    if (r->minimized != wasMinimized || r->maximized != wasMaximized) SendSize(*r, CurrentSizeType(*r));
}

bool WindowVisible(WindowId window)
{
    WindowRecord* r = FindWindowRecord(window);
    return r && r->visible;
}

bool WindowMinimized(WindowId window)
{
    WindowRecord* r = FindWindowRecord(window);
    return r && r->minimized;
}

bool WindowMaximized(WindowId window)
{
    WindowRecord* r = FindWindowRecord(window);
    return r && r->maximized;
}

void SetWindowCaption(WindowId window, const std::string& text)
{
    WindowRecord* r = FindWindowRecord(window);
    // Host is told only on a real change.
    if (!r || r->caption == text) return;
    r->caption = text;
    NotifyHost(window);
}

std::string WindowCaption(WindowId window)
{
    WindowRecord* r = FindWindowRecord(window);
    return r ? r->caption : std::string();
}

void SetWindowFullScreen(WindowId window, bool on)
{
    WindowRecord* r = FindWindowRecord(window);
    if (!r || !IsTopLevel(*r) || r->fullScreen == on) return;
    // The windowed rectangle is saved on entry and put back on exit; the menu bar hides while full
    // screen, and both directions force WM_SIZE with SIZE_RESTORED.
    if (on) r->windowedRect = r->rect;
    r->fullScreen = on;
    r->menuVisible = r->hasMenu && !on;
    r->minimized = false;
    r->maximized = false;
    WindowSystem& s = System();
    PlaceWindow(*r, on ? Rect{0, 0, s.screenWidth, s.screenHeight} : r->windowedRect, SIZE_RESTORED, true);
}

bool WindowFullScreen(WindowId window)
{
    WindowRecord* r = FindWindowRecord(window);
    return r && r->fullScreen;
}

bool GetNextMessage(Message& message)
{
    // Loops until something is ready, letting Host handle toolkit events and sleep until the next
    // timer; false only for WM_QUIT.
    for (;;) {
        Host.pollEvents();
        if (TakeReady(message, true)) return message.message != WM_QUIT;
        Host.waitForEvents(MillisecondsToNextTimer());
    }
}

bool PeekNextMessage(Message& message)
{
    Host.pollEvents();
    return TakeReady(message, false);
}

bool PostMessageTo(WindowId window, uint16_t message, uint16_t wParam, int32_t lParam)
{
    // Messages for kNoWindow are queued; a missing window is refused with false.
    if (window != kNoWindow && !WindowExists(window)) return false;
    System().queue.push_back(Message{window, message, wParam, lParam});
    return true;
}

int32_t SendMessageTo(WindowId window, uint16_t message, uint16_t wParam, int32_t lParam)
{
    // Calls the class procedure at once, nested inside the caller; a missing window answers 0.
    WindowRecord* r = FindWindowRecord(window);
    if (!r) return 0;
    WindowProc proc = ClassOf(*r).proc;
    return proc(window, message, wParam, lParam);
}

int32_t DispatchMessageTo(const Message& message)
{
    return SendMessageTo(message.window, message.message, message.wParam, message.lParam);
}

void PostQuit(int32_t code)
{
    // Only sets the flag; WM_QUIT is made once the queue is empty.
    System().quitPending = true;
    System().quitCode = code;
}

int32_t QuitCode()
{
    return System().quitCode;
}

uint16_t RegisterMessageName(const std::string& name)
{
    auto& names = MessageNames();
    auto it = std::find(names.begin(), names.end(), name);
    // Numbers follow registration order: the first name gets 0xC000, the second 0xC001, and a
    // repeated name its old number.
    if (it == names.end()) it = names.insert(names.end(), name);
    return static_cast<uint16_t>(0xC000 + (it - names.begin()));
}

size_t QueuedMessageCount()
{
    return System().queue.size();
}

bool TranslateAcceleratorFor(WindowId window, const AcceleratorTable& table, const Message& message)
{
    // Only WM_KEYDOWN with Shift, Ctrl and Alt all up counts; the first entry with the key wins,
    // and the key counts as handled whether or not the command was sent.
    if (message.message != WM_KEYDOWN) return false;
    if (KeyIsDown(VK_SHIFT) || KeyIsDown(VK_CONTROL) || KeyIsDown(VK_MENU)) return false;
    for (const Accelerator& accelerator : table) {
        if (accelerator.key != message.wParam) continue;
        // A grayed command's key is swallowed, as its menu item would be.
        uint16_t state = MenuItemState(WindowMenu(window), accelerator.command);
        // kNoSuchItem means the menu has no such command, which still lets it through.
        if (state == kNoSuchItem || !(state & (MF_GRAYED | MF_DISABLED)))
            SendMessageTo(window, WM_COMMAND, accelerator.command, 1 << 16);
        return true;
    }
    return false;
}

uint16_t SetWindowTimer(WindowId window, uint16_t id, uint32_t milliseconds)
{
    // Id 0 or a missing window gives 0; arming an id again replaces its period and restarts it
    // from now.
    if (!WindowExists(window) || id == 0) return 0;
    KillWindowTimer(window, id);
    System().timers.push_back(Timer{window, id, milliseconds, Clock::now() + std::chrono::milliseconds(milliseconds)});
    return id;
}

bool KillWindowTimer(WindowId window, uint16_t id)
{
    return std::erase_if(System().timers, [&](const Timer& t) { return t.window == window && t.id == id; }) > 0;
}

bool TimerArmed(WindowId window, uint16_t id)
{
    for (const Timer& t : System().timers)
        if (t.window == window && t.id == id) return true;
    return false;
}

uint32_t TimerPeriod(WindowId window, uint16_t id)
{
    for (const Timer& t : System().timers)
        if (t.window == window && t.id == id) return t.period;
    return 0;
}

void SetKeyboardFocus(WindowId window)
{
    WindowSystem& s = System();
    if (s.focus == window || !WindowExists(window)) return;
    WindowId old = s.focus;
    // The new focus is stored before either message, so both handlers already see it; each word
    // parameter holds the other window's id cut to 16 bits.
    s.focus = window;
    if (WindowExists(old)) SendMessageTo(old, WM_KILLFOCUS, static_cast<uint16_t>(window), 0);
    SendMessageTo(window, WM_SETFOCUS, static_cast<uint16_t>(old), 0);
}

bool KeyIsDown(uint16_t key)
{
    return key < 256 && System().keys[key];
}

void SetKeyDown(uint16_t key, bool down)
{
    if (key < 256) System().keys[key] = down;
}

void ShowCursorShape(CursorShape shape)
{
    System().cursor = shape;
    Host.setCursor(shape);
}

void AcceptDroppedFiles(WindowId window, bool accept)
{
    if (WindowRecord* r = FindWindowRecord(window)) r->acceptsDrops = accept;
}

bool AcceptsDroppedFiles(WindowId window)
{
    WindowRecord* r = FindWindowRecord(window);
    return r && r->acceptsDrops;
}

uint16_t DropFiles(WindowId window, const std::vector<std::string>& paths)
{
    if (!AcceptsDroppedFiles(window) || paths.empty()) return 0;
    WindowSystem& s = System();
    // Drop numbers run 1 to 65535 and skip 0 when they wrap, so 0 keeps meaning the drop was
    // refused.
    uint16_t drop = s.nextDrop++;
    if (s.nextDrop == 0) s.nextDrop = 1;
    s.drops[drop] = paths;
    PostMessageTo(window, WM_DROPFILES, drop, 0);
    return drop;
}

const std::vector<std::string>& DroppedFiles(uint16_t drop)
{
    static const std::vector<std::string> none;
    auto& drops = System().drops;
    auto it = drops.find(drop);
    // An unknown or finished drop gives an empty list.
    return it == drops.end() ? none : it->second;
}

void FinishDrop(uint16_t drop)
{
    System().drops.erase(drop);
}

void NoteWindowMoved(WindowId window, int32_t x, int32_t y)
{
    WindowRecord* r = FindWindowRecord(window);
    // Toolkit report: shifts the rectangle, keeps its size and sends WM_MOVE without telling Host
    // back.
    if (!r || !IsTopLevel(*r) || (r->rect.left == x && r->rect.top == y)) return;
    r->rect = Rect{x, y, x + r->rect.right - r->rect.left, y + r->rect.bottom - r->rect.top};
    SendMove(*r);
}

void NoteWindowResized(WindowId window, int32_t clientWidth, int32_t clientHeight, uint16_t sizeType)
{
    WindowRecord* r = FindWindowRecord(window);
    if (!r || !IsTopLevel(*r)) return;
    bool sameState = CurrentSizeType(*r) == sizeType;
    // A report that matches the current state and client size changes nothing; otherwise the outer
    // rectangle is rebuilt from the client size at the same top-left and WM_SIZE is forced.
    if (sameState && r->clientWidth == clientWidth && r->clientHeight == clientHeight) return;
    r->minimized = sizeType == SIZE_MINIMIZED;
    r->maximized = sizeType == SIZE_MAXIMIZED;
    Rect rect{r->rect.left, r->rect.top, r->rect.left + clientWidth + NonClientWidth(*r),
              r->rect.top + clientHeight + NonClientHeight(*r)};
    PlaceWindow(*r, rect, sizeType, true);
}

void NoteAppActivated(bool active)
{
    for (auto& [id, record] : System().windows)
        if (IsTopLevel(record)) PostMessageTo(id, WM_ACTIVATEAPP, active ? 1 : 0, 0);
}

bool NoteEndRequested()
{
    bool any = false;
    for (auto& [id, record] : System().windows) {
        if (!IsTopLevel(record)) continue;
        PostMessageTo(id, WM_CLOSE, 0, 0);
        any = true;
    }
    return any;
}

void NoteMouse(WindowId topLevel, uint16_t message, uint16_t keyFlags, int32_t x, int32_t y)
{
    WindowSystem& s = System();
    // With capture set, every mouse message goes to the capture window; otherwise to the visible
    // child under the point or the top-level window.
    WindowId target = s.capture != kNoWindow ? s.capture : WindowAtClientPoint(topLevel, x, y);
    WindowRecord* r = FindWindowRecord(target);
    if (!r) return;
    if (!IsTopLevel(*r)) {
        // Child coordinates become relative to the child: a click at (30, 40) over a child at (10,
        // 20) arrives as (20, 20).
        x -= r->rect.left;
        y -= r->rect.top;
    }
    // Classes without CS_DBLCLKS get a second press instead of a double click.
    if (message == WM_LBUTTONDBLCLK && !(ClassOf(*r).style & CS_DBLCLKS)) message = WM_LBUTTONDOWN;
    PostMessageTo(target, message, keyFlags, PackPoint(x, y));
}

void NoteKey(WindowId topLevel, uint16_t message, uint16_t key)
{
    // Key state is updated before posting, so KeyIsDown sees the key before its message is
    // handled; without a focus window keys go to the top-level window.
    SetKeyDown(key, message == WM_KEYDOWN || message == WM_SYSKEYDOWN);
    WindowId focus = System().focus;
    PostMessageTo(WindowExists(focus) ? focus : topLevel, message, key, 0);
}

WindowId WindowAtClientPoint(WindowId topLevel, int32_t x, int32_t y)
{
    for (auto& [id, record] : System().windows) {
        // Only direct visible children are tested, the first match by id wins, and the right and
        // bottom edges fall outside.
        if (record.parent != topLevel || !record.visible) continue;
        const Rect& rc = record.rect;
        if (x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom) return id;
    }
    return topLevel;
}

void SetMouseCapture(WindowId window)
{
    System().capture = window;
}

void ResetWindowSystem()
{
    WindowSystem& s = System();
    // Host is told of each top-level window before the state is replaced; no WM_DESTROY is sent.
    for (auto& [id, record] : s.windows)
        if (IsTopLevel(record)) Host.windowDestroyed(id);
    s = WindowSystem{};
    BuiltInClasses();
    ResetPainting();
}
