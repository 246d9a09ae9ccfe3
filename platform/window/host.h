// What the toolkit supplies to the window system: one table of functions,
// which platform/qt installs once; headless mode (platform/window/headless.h) plays
// the user's side of it in the tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/paint.h"
#include "platform/window/window.h"

struct FontSpec {
    int32_t height;                 // < 0: character height in pixels
    uint16_t weight;
    uint8_t pitchAndFamily;
    std::string face;
};

struct DialogState;
struct FileDialogState;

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
    // Text: glyphs in colour, with the line's top at y, landing only inside clip.
    void (*drawText)(Surface& surface, const std::vector<Rect>& clip, int32_t x, int32_t y,
                     const FontSpec& font, Colour colour, const std::string& text);
    TextMetrics (*fontMetrics)(const FontSpec& font);
    int32_t (*textWidth)(const FontSpec& font, const std::string& text);

    // The user's side: what headless mode plays instead of a user.
    int32_t (*messageBox)(WindowId owner, const std::string& text, const std::string& caption, uint16_t flags);
    void (*beep)(uint16_t type);
    // Shows a dialog from a template (platform/window/dialog.h) and returns once it
    // has ended (its state says so), keeping the widgets in step through syncDialog.
    void (*showDialog)(DialogState& dialog);
    // After each act of the user, once the dialog's procedure has answered it.
    void (*syncDialog)(DialogState& dialog);
    // The size the file chooser will have (Save As with the controls its hook
    // adds), so that the hook centres what the user sees.
    Rect (*fileDialogSize)(bool save);
    // Shows the Open or Save As dialog (platform/window/file_dialog.h): answers what
    // UserPressesOk answered, or false for cancel (FileDialogError 0) or failure.
    bool (*showFileDialog)(FileDialogState& dialog);
    // Opens the manual at a section in the user's browser; false when no browser would.
    bool (*openManual)(const std::string& manual, const std::string& section);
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

// The no-toolkit host: nothing is shown, boxes answer OK, dialogs are
// cancelled (after DialogHeadless.onShow), the file chooser fails, pages
// are not opened; text has a fixed advance of half its height and draws nothing.
extern const HostOps kNullHost;
extern HostOps Host;
// Installs a toolkit's table; in headless mode its user's side stays headless.
void InstallHost(const HostOps& host);
