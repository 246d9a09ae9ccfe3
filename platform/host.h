// What the toolkit supplies to the window system (platform/qt installs it),
// and the headless hooks the tests use instead of a user.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/paint.h"
#include "platform/window.h"

struct FontSpec {
    int32_t height;                 // < 0: character height in pixels
    uint16_t weight;
    uint8_t pitchAndFamily;
    std::string face;
};

struct HostOps {
    // Run the toolkit until it has fed the queue or timeoutMs passed (-1: no limit).
    void (*waitForEvents)(int32_t timeoutMs);
    // Run the toolkit's pending events without waiting.
    void (*pollEvents)();
    void (*windowCreated)(WindowId window);
    void (*windowDestroyed)(WindowId window);
    // Place, size, visibility, caption, full screen or menu of a window changed.
    void (*windowChanged)(WindowId window);
    // Part of a window's back buffer changed (client coordinates of that window).
    void (*present)(WindowId window, const Rect& area);
    // Put what was presented of the window on the screen now, without running
    // the toolkit's queue: an update request shows at once, even inside a load
    // that hands nobody a turn.
    void (*flush)(WindowId window);
    // A menu item of the window was grayed, enabled, checked or unchecked; the
    // toolkit shows it before it next runs its queue.
    void (*menuChanged)(WindowId window);
    void (*setCursor)(CursorShape shape);
    int32_t (*messageBox)(WindowId owner, const std::string& text, const std::string& caption, uint16_t flags);
    void (*beep)(uint16_t type);
    // Text: glyphs in colour, with the line's top at y, landing only inside clip.
    void (*drawText)(Surface& surface, const std::vector<Rect>& clip, int32_t x, int32_t y,
                     const FontSpec& font, Colour colour, const std::string& text);
    TextMetrics (*fontMetrics)(const FontSpec& font);
    int32_t (*textWidth)(const FontSpec& font, const std::string& text);
};

// The toolkit's side: what happened to a top-level window and its input.
void NoteWindowMoved(WindowId window, int32_t x, int32_t y);    // outer top-left on the screen
void NoteWindowResized(WindowId window, int32_t clientWidth, int32_t clientHeight, uint16_t sizeType);
// Posts WM_ACTIVATEAPP (1 gained, 0 lost) to every top-level window.
void NoteAppActivated(bool active);
// Mouse input at a point of a top-level window's client area: goes to the
// child under it (or the one that holds the mouse), else to the window itself.
void NoteMouse(WindowId topLevel, uint16_t message, uint16_t keyFlags, int32_t x, int32_t y);
// A key: WM_KEYDOWN / WM_SYSKEYDOWN and their ups go to the focus window.
void NoteKey(WindowId topLevel, uint16_t message, uint16_t key);

// The toolkit and its version ("Qt 6.4"); empty without one.
extern std::string ToolkitVersion;

// The no-toolkit host: nothing is shown, boxes answer OK, text has a fixed
// advance of half its height and draws nothing.
extern const HostOps kNullHost;
extern HostOps Host;

// Headless mode: boxes and beeps do not reach the toolkit; each box takes the
// next scripted answer (IDOK, or IDYES for a Yes/No box, when none is left)
// and both are recorded. onBox, when set, runs while the box is "up".
struct ShownBox {
    std::string text;
    std::string caption;
    uint16_t flags;
};
struct HeadlessRecord {
    bool on = false;
    std::deque<int32_t> answers;
    std::vector<ShownBox> boxes;
    std::vector<uint16_t> beeps;
    void (*onBox)() = nullptr;
};
extern HeadlessRecord Headless;
// Turns headless mode on with empty records.
void StartHeadless();
