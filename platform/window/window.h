// The window system the shell runs on: windows with procedures, one message
// queue of our own, accelerators, timers, focus, key state, cursors and fixed
// system metrics. Nothing here knows the toolkit; platform/qt feeds the queue
// from the toolkit's events and shows the back buffers (platform/window/host.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

using WindowId = uint32_t;          // 0: no window
constexpr WindowId kNoWindow = 0;

struct Rect {
    int32_t left, top, right, bottom;
};
struct Point {
    int32_t x, y;
};

using WindowProc = int32_t (*)(WindowId window, uint16_t message, uint16_t wParam, int32_t lParam);

struct Message {
    WindowId window;
    uint16_t message;
    uint16_t wParam;
    int32_t lParam;
};

// Message numbers.
constexpr uint16_t WM_CREATE = 0x0001;
constexpr uint16_t WM_DESTROY = 0x0002;
constexpr uint16_t WM_MOVE = 0x0003;
constexpr uint16_t WM_SIZE = 0x0005;
constexpr uint16_t WM_SETFOCUS = 0x0007;
constexpr uint16_t WM_KILLFOCUS = 0x0008;
constexpr uint16_t WM_PAINT = 0x000F;
constexpr uint16_t WM_CLOSE = 0x0010;
constexpr uint16_t WM_QUERYENDSESSION = 0x0011;
constexpr uint16_t WM_QUIT = 0x0012;
constexpr uint16_t WM_SYSCOLORCHANGE = 0x0015;
constexpr uint16_t WM_ENDSESSION = 0x0016;
constexpr uint16_t WM_ACTIVATEAPP = 0x001C;
constexpr uint16_t WM_GETMINMAXINFO = 0x0024;
constexpr uint16_t WM_KEYDOWN = 0x0100;
constexpr uint16_t WM_KEYUP = 0x0101;
constexpr uint16_t WM_SYSKEYDOWN = 0x0104;
constexpr uint16_t WM_SYSKEYUP = 0x0105;
constexpr uint16_t WM_INITDIALOG = 0x0110;
constexpr uint16_t WM_COMMAND = 0x0111;
constexpr uint16_t WM_TIMER = 0x0113;
constexpr uint16_t WM_HSCROLL = 0x0114;
constexpr uint16_t WM_VSCROLL = 0x0115;
constexpr uint16_t WM_MOUSEMOVE = 0x0200;
constexpr uint16_t WM_LBUTTONDOWN = 0x0201;
constexpr uint16_t WM_LBUTTONUP = 0x0202;
constexpr uint16_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint16_t WM_RBUTTONDOWN = 0x0204;
constexpr uint16_t WM_RBUTTONUP = 0x0205;
// The mouse wheel: the word parameter holds the key flags, the long parameter
// the notches turned, positive toward the top (or, horizontally, the left).
constexpr uint16_t WM_MOUSEWHEEL = 0x020A;
constexpr uint16_t WM_MOUSEHWHEEL = 0x020E;
constexpr uint16_t WM_DROPFILES = 0x0233;
constexpr uint16_t WM_QUERYNEWPALETTE = 0x030F;
constexpr uint16_t WM_PALETTECHANGED = 0x0311;
constexpr uint16_t WM_USER = 0x0400;

// WM_SIZE size types.
constexpr uint16_t SIZE_RESTORED = 0;
constexpr uint16_t SIZE_MINIMIZED = 1;
constexpr uint16_t SIZE_MAXIMIZED = 2;

// Scroll codes (word parameter of WM_HSCROLL / WM_VSCROLL; the long parameter
// holds the thumb position in its low word and the bar in its high word).
constexpr uint16_t SB_LINEUP = 0;
constexpr uint16_t SB_LINEDOWN = 1;
constexpr uint16_t SB_PAGEUP = 2;
constexpr uint16_t SB_PAGEDOWN = 3;
constexpr uint16_t SB_THUMBPOSITION = 4;
constexpr uint16_t SB_THUMBTRACK = 5;
constexpr uint16_t SB_ENDSCROLL = 8;

// Key flags of the mouse messages (word parameter).
constexpr uint16_t MK_LBUTTON = 0x0001;
constexpr uint16_t MK_RBUTTON = 0x0002;
constexpr uint16_t MK_SHIFT = 0x0004;
constexpr uint16_t MK_CONTROL = 0x0008;

// Virtual keys (word parameter of the key messages).
constexpr uint16_t VK_BACK = 0x08;        // BackSpace
constexpr uint16_t VK_TAB = 0x09;
constexpr uint16_t VK_RETURN = 0x0D;
constexpr uint16_t VK_SHIFT = 0x10;
constexpr uint16_t VK_CONTROL = 0x11;
constexpr uint16_t VK_MENU = 0x12;        // Alt
constexpr uint16_t VK_PAUSE = 0x13;
constexpr uint16_t VK_CAPITAL = 0x14;     // Caps Lock
constexpr uint16_t VK_ESCAPE = 0x1B;
constexpr uint16_t VK_SPACE = 0x20;
constexpr uint16_t VK_PRIOR = 0x21;       // Page Up
constexpr uint16_t VK_NEXT = 0x22;        // Page Down
constexpr uint16_t VK_END = 0x23;
constexpr uint16_t VK_HOME = 0x24;
constexpr uint16_t VK_LEFT = 0x25;
constexpr uint16_t VK_UP = 0x26;
constexpr uint16_t VK_RIGHT = 0x27;
constexpr uint16_t VK_DOWN = 0x28;
constexpr uint16_t VK_SNAPSHOT = 0x2C;    // Print
constexpr uint16_t VK_INSERT = 0x2D;
constexpr uint16_t VK_DELETE = 0x2E;
constexpr uint16_t VK_LWIN = 0x5B;        // the logo key
constexpr uint16_t VK_APPS = 0x5D;        // Menu
constexpr uint16_t VK_MULTIPLY = 0x6A;    // *
constexpr uint16_t VK_F1 = 0x70;
constexpr uint16_t VK_F2 = 0x71;
constexpr uint16_t VK_F3 = 0x72;
constexpr uint16_t VK_F4 = 0x73;
constexpr uint16_t VK_F5 = 0x74;
constexpr uint16_t VK_F24 = 0x87;
constexpr uint16_t VK_NUMLOCK = 0x90;
constexpr uint16_t VK_SCROLL = 0x91;
constexpr uint16_t VK_OEM_PLUS = 0xBB;    // + and =
constexpr uint16_t VK_OEM_MINUS = 0xBD;   // -
constexpr uint16_t VK_OEM_8 = 0xDF;       // any other key: punctuation, media keys, ...

// Window styles.
constexpr uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_CHILD = 0x40000000;
constexpr uint32_t SBS_HORZ = 0x0000;
constexpr uint32_t SBS_VERT = 0x0001;
constexpr int32_t CW_USEDEFAULT = static_cast<int16_t>(0x8000);

// Class styles.
constexpr uint16_t CS_DBLCLKS = 0x0008;
constexpr uint16_t CS_OWNDC = 0x0020;
constexpr uint16_t CS_PARENTDC = 0x0080;

// Show modes.
constexpr uint16_t SW_HIDE = 0;
constexpr uint16_t SW_SHOWNORMAL = 1;
constexpr uint16_t SW_SHOWMINIMIZED = 2;
constexpr uint16_t SW_SHOWMAXIMIZED = 3;

// System metrics. The values are fixed and documented, not the desktop's:
// scroll bars and their thumbs 17, caption 20, borders 1, frame 4, menu 20.
// The screen's size is the toolkit's primary screen (1024 x 768 without one).
constexpr uint16_t SM_CXSCREEN = 0;
constexpr uint16_t SM_CYSCREEN = 1;
constexpr uint16_t SM_CXVSCROLL = 2;
constexpr uint16_t SM_CYHSCROLL = 3;
constexpr uint16_t SM_CYCAPTION = 4;
constexpr uint16_t SM_CXBORDER = 5;
constexpr uint16_t SM_CYBORDER = 6;
constexpr uint16_t SM_CYVTHUMB = 9;
constexpr uint16_t SM_CXHTHUMB = 10;
constexpr uint16_t SM_CYMENU = 15;
constexpr uint16_t SM_CYVSCROLL = 20;
constexpr uint16_t SM_CXHSCROLL = 21;
constexpr uint16_t SM_CXFRAME = 32;
constexpr uint16_t SM_CYFRAME = 33;
int32_t SystemMetric(uint16_t index);
// The toolkit tells the screen's size; tests choose one.
void SetScreenSize(int32_t width, int32_t height);
// The lines a notch of the wheel scrolls, as the desktop is set (3 until told).
int32_t WheelScrollLines();
void SetWheelScrollLines(int32_t lines);

// Points in a long parameter: x in the low word, y in the high word, both signed.
constexpr int32_t PackPoint(int32_t x, int32_t y)
{
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                                static_cast<uint16_t>(x));
}
constexpr int16_t PointX(int32_t lParam) { return static_cast<int16_t>(lParam & 0xFFFF); }
constexpr int16_t PointY(int32_t lParam) { return static_cast<int16_t>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF); }

// WM_GETMINMAXINFO: the long parameter is a pointer-sized handle; the
// procedure reads it with MinMaxInfoOf.
struct MinMaxInfo {
    Point maxSize;
    Point maxPosition;
    Point minTrackSize;
    Point maxTrackSize;
};
MinMaxInfo& MinMaxInfoOf(int32_t lParam);
// The limits the window's procedure sets for a top-level window's outer size.
MinMaxInfo WindowSizeLimits(WindowId window);

enum CursorShape : uint16_t { kCursorShapeArrow = 0, kCursorShapeWait = 1 };

struct MenuTemplate;                 // platform/window/menu.h

struct WindowClass {
    std::string name;
    uint16_t style;
    WindowProc proc;
    CursorShape cursor;              // shown over the client area when hasCursor
    bool hasCursor;
    const MenuTemplate* menu;        // the class menu of its top-level windows, or null
};
// False when a class of that name exists already. "scrollbar" is built in.
bool RegisterWindowClass(const WindowClass& windowClass);

// Runs WM_CREATE inside; 0 when the class is unknown or the procedure answered -1.
// Top-level windows: x, y, width, height are the outer rectangle on the screen
// (CW_USEDEFAULT picks a place); children: the rectangle in the parent's client area.
WindowId CreateWindowOf(const std::string& className, const std::string& title, uint32_t style,
                        int32_t x, int32_t y, int32_t width, int32_t height,
                        WindowId parent, uint16_t childId);
// Sends WM_DESTROY to the window, then destroys its children.
void DestroyWindowOf(WindowId window);
// What a window procedure hands on for the messages it does not handle.
int32_t DefaultWindowProc(WindowId window, uint16_t message, uint16_t wParam, int32_t lParam);

bool WindowExists(WindowId window);
WindowId WindowChild(WindowId parent, uint16_t childId);
std::vector<WindowId> ChildrenOf(WindowId parent);
// First top-level window of the class in this process, or 0.
WindowId FindWindowOfClass(const std::string& className);

Rect ClientRect(WindowId window);            // (0, 0, width, height)
// Top-level: the outer rectangle on the screen. Child: its rectangle in the parent's client area.
Rect WindowRect(WindowId window);
// Outer size of a top-level window whose client area is width x height (frame, caption and menu added).
Rect AdjustedWindowRect(const Rect& client, bool hasMenu);
// Sends WM_MOVE and WM_SIZE when the place or the size changes.
void MoveWindowTo(WindowId window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint);
void ShowWindowAs(WindowId window, uint16_t showMode);
bool WindowVisible(WindowId window);
bool WindowMinimized(WindowId window);
bool WindowMaximized(WindowId window);
void SetWindowCaption(WindowId window, const std::string& text);
std::string WindowCaption(WindowId window);
// The toolkit's own full-screen mode: the client area covers the screen, the
// caption, frame and menu bar are out of sight; leaving it puts the window
// back where it was. Sends WM_SIZE like a move.
void SetWindowFullScreen(WindowId window, bool on);
bool WindowFullScreen(WindowId window);

// The queue. Get waits (the toolkit runs meanwhile); Peek never waits. Both
// make WM_PAINT for a window with an invalid area when nothing else is queued,
// and WM_TIMER for a timer that is due, as the old platform did.
bool GetNextMessage(Message& message);      // false for WM_QUIT
bool PeekNextMessage(Message& message);     // takes the message off the queue
bool PostMessageTo(WindowId window, uint16_t message, uint16_t wParam, int32_t lParam);
int32_t SendMessageTo(WindowId window, uint16_t message, uint16_t wParam, int32_t lParam);
int32_t DispatchMessageTo(const Message& message);
void PostQuit(int32_t code);
int32_t QuitCode();
// A fresh message number for a name, the same number for the same name (0xC000 on).
uint16_t RegisterMessageName(const std::string& name);
// How many messages wait (posted ones only; paints and timers are made on demand).
size_t QueuedMessageCount();

// Accelerators: a key without Shift, Ctrl or Alt becomes WM_COMMAND(command, 1 in
// the high word) sent to the window, unless the window's menu has that command grayed.
struct Accelerator {
    uint16_t key;
    uint16_t command;
};
using AcceleratorTable = std::vector<Accelerator>;
bool TranslateAcceleratorFor(WindowId window, const AcceleratorTable& table, const Message& message);

// Timers: WM_TIMER(id) to the window every period milliseconds while armed.
uint16_t SetWindowTimer(WindowId window, uint16_t id, uint32_t milliseconds);
bool KillWindowTimer(WindowId window, uint16_t id);
bool TimerArmed(WindowId window, uint16_t id);
// The period of an armed timer in milliseconds; 0 when it is not armed.
uint32_t TimerPeriod(WindowId window, uint16_t id);

// Keyboard focus: WM_KILLFOCUS and WM_SETFOCUS are sent on a change.
void SetKeyboardFocus(WindowId window);
// Key state as the toolkit last reported it (also the asynchronous state).
bool KeyIsDown(uint16_t key);
void SetKeyDown(uint16_t key, bool down);

// The cursor over the client areas of this program.
void ShowCursorShape(CursorShape shape);

// Files dropped on the window: WM_DROPFILES carries a drop number in the word
// parameter; the paths are read with DroppedFiles and freed with FinishDrop.
void AcceptDroppedFiles(WindowId window, bool accept);
bool AcceptsDroppedFiles(WindowId window);
uint16_t DropFiles(WindowId window, const std::vector<std::string>& paths);  // the toolkit's side
const std::vector<std::string>& DroppedFiles(uint16_t drop);
void FinishDrop(uint16_t drop);

// Running copies of the program, counted across processes (in
// $XDG_RUNTIME_DIR/velmorin, or VELMORIN_INSTANCE_DIR): JoinInstances adds
// this copy and returns how many run now, this one included.
int JoinInstances();
void LeaveInstances();
// Asks another running copy to bring its window to the top, restored; false when none answers.
bool RaiseOtherInstance();
// The reading end of the pipe that becomes readable when another copy asks
// this one to come to the top (-1 when there is none), for the toolkit to
// watch; TakeRaiseRequest empties it and says whether a request came.
int RaiseRequests();
bool TakeRaiseRequest();
// That folder of the copies' records, made if need be, which only this user
// may enter (it also holds help's forwarding pages); "" when it is not so.
std::string PrivateFolder();

// SIGTERM, SIGINT and SIGHUP do what the user's Exit does: CatchEndSignals
// routes them to a pipe whose reading end it returns (-1 when there is none),
// for the toolkit to watch; TakeEndRequest, called when it is readable,
// closes every top-level window with WM_CLOSE. A second signal of a kind
// ends the program at once.
int CatchEndSignals();
void TakeEndRequest();
// Posts WM_CLOSE to every top-level window; false when there is none.
bool NoteEndRequested();

// Ends every window and empties the queue, timers and focus: a fresh start
// for the next test or the next run.
void ResetWindowSystem();
