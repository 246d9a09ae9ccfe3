// The few things the picture core asks of whatever shows the picture. The
// viewer installs its own table at start-up; without a window (the converter,
// the tests) the no-op table or the recorder stands in.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ClientBox {
    int32_t left, top, right, bottom;
};

enum MessageIcon : uint16_t {
    kIconNone = 0,          // debug reports: no icon, no beep
    kIconExclamation = 1,   // every error box, after its beep
};

enum CursorKind : uint16_t { kCursorArrow = 0, kCursorWait = 1 };

// The status bar's fields the core repaints.
enum StatusField : uint16_t {
    kStatusWholeBar = 0,
    kStatusFileName = 2,
    kStatusProgress = 3,    // a load's or save's progress, then the picture's size
    kStatusMode = 4,
};

struct DisplayOps {
    // Status bar field n: repaint it at once (progress), or mark it for the next paint.
    void (*repaintStatusField)(StatusField field);
    void (*invalidateStatusField)(StatusField field);
    // Place the picture and the scroll bars once its size is known.
    void (*layoutView)();
    // Empty both scroll bars (range 0, position 0, zero size).
    void (*resetScrollBars)();
    // Select and realize the display palette; its entries may have changed.
    void (*realizeDisplayPalette)();
    void (*invalidateRect)(ClientBox rect, bool erase);
    void (*invalidateWindow)(bool erase);
    void (*updateWindow)();
    void (*enableCommand)(uint16_t command, bool enabled);
    // Uncheck the crop command and leave crop mode.
    void (*leaveCropMode)();
    // Show this cursor if the mouse is over the client area.
    void (*showCursor)(CursorKind cursor);
    // Take one pending message off the queue; false when there is none.
    bool (*takeMessage)();
    // Translate (accelerators first) and dispatch the message taken.
    void (*dispatchTakenMessage)();
    // Beep as the icon asks, show the box, return when it is closed.
    void (*messageBox)(const char* text, const char* caption, MessageIcon icon);
    // The screen's resolution in pixels per metre.
    int32_t (*pixelsPerMeterX)();
    int32_t (*pixelsPerMeterY)();
};

extern DisplayOps Display;
extern const DisplayOps kSilentDisplay;

// The recorder: installs itself, and keeps what the core asked for, in order.
struct DisplayRecord {
    std::vector<std::string> calls;   // "layoutView", "invalidateRect 0 5 100 6", ...
    std::vector<std::string> boxes;   // caption + "|" + text of each box shown
    int pendingMessages = 0;          // takeMessage answers true this many times
    void (*onDispatch)() = nullptr;   // runs for each dispatched message
};
extern DisplayRecord Recorded;
void InstallRecordingDisplay();
void InstallSilentDisplay();
