// Modal dialogs built from templates, as the old platform ran them: a
// template of controls in dialog units, a dialog procedure that hears the
// initialisation, commands, notifications, spin moves, owner drawing and the
// end, and the calls such a procedure makes on its controls. The dialog's
// state lives here, without the toolkit: on a display the host shows it
// with real widgets (platform/window/host.h), headless a test plays the user.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/paint.h"
#include "platform/window/window.h"

// Messages of dialogs and their controls (beside those of platform/window/window.h).
constexpr uint16_t WM_DRAWITEM = 0x002B;
constexpr uint16_t WM_CHAR = 0x0102;

// Notifications, in the high word of WM_COMMAND's long parameter.
constexpr uint16_t BN_CLICKED = 0;
constexpr uint16_t EN_CHANGE = 0x0300;

// Owner drawing: the action bit for "draw the item whole".
constexpr uint16_t ODA_DRAWENTIRE = 1;

// Control styles.
constexpr uint32_t WS_TABSTOP = 0x00010000;
constexpr uint32_t WS_DISABLED = 0x08000000;
constexpr uint32_t WS_BORDER = 0x00800000;
constexpr uint32_t SS_CENTER = 0x00000001;

enum class ControlKind : uint8_t {
    kStatic, kGroupBox, kCheckBox, kPushButton, kDefaultButton, kEdit, kOwnerDrawButton, kIcon, kSpin,
};

constexpr uint16_t kNoControlId = 0xFFFF;

struct ControlTemplate {
    uint16_t id;                    // kNoControlId for controls nobody addresses
    ControlKind kind;
    std::string text;
    int16_t x, y, cx, cy;           // dialog units
    uint32_t style;
};

struct DialogTemplate {
    std::string caption;
    uint16_t pointSize;
    std::string face;
    int16_t cx, cy;                 // dialog units
    std::vector<ControlTemplate> controls;
};

// The dialog procedure: answers 1 for what it handled, 0 otherwise (for
// WM_INITDIALOG: 0 when it set the focus itself).
using DialogProc = int32_t (*)(WindowId dialog, uint16_t message, uint16_t wParam, int32_t lParam);

// Runs the dialog modally over the active window and returns the code it
// ended with. The queue keeps being dispatched to the other windows meanwhile
// (paints, timers), input to them is dropped. -1 when the template is unusable.
int32_t RunDialog(const DialogTemplate& dialogTemplate, DialogProc proc);

// --- For the dialog procedure.
void EndDialogWith(WindowId dialog, int32_t code);
WindowId ControlOf(WindowId dialog, uint16_t id);           // 0 when absent
uint16_t ControlId(WindowId control);
std::string ControlText(WindowId control);
// Sets the text; an edit field tells its dialog EN_CHANGE, as typing does.
void SetControlText(WindowId control, const std::string& text);
// The text as an unsigned decimal number; false when it is not one.
bool ControlNumber(WindowId control, uint16_t& value);
void CheckControl(WindowId control, bool checked);
bool ControlChecked(WindowId control);
void LimitEditText(WindowId control, uint16_t characters);
// Selects characters first to last (exclusive); last -1: to the end.
void SelectEditText(WindowId control, int32_t first, int32_t last);
void EnableControl(WindowId control, bool enabled);
bool ControlEnabled(WindowId control);
void FocusControl(WindowId control);
WindowId FocusedControl(WindowId dialog);
// Replaces the control's window procedure; returns the one it had.
WindowProc SetControlProc(WindowId control, WindowProc proc);
int32_t CallControlProc(WindowProc proc, WindowId control, uint16_t message, uint16_t wParam, int32_t lParam);
// The outer rectangle on the screen; moving keeps the size.
Rect DialogRect(WindowId dialog);
void MoveDialog(WindowId dialog, int32_t x, int32_t y);
// Spin control: range and position; a move by the user tells the dialog
// WM_VSCROLL with the position in the low word and the control in the high.
void SetSpinRange(WindowId spin, int16_t lowest, int16_t highest);
int32_t SpinRange(WindowId spin);                          // lowest low word, highest high word
void SetSpinPosition(WindowId spin, int16_t position);
int16_t SpinPosition(WindowId spin);

// WM_DRAWITEM's long parameter names this record for the procedure.
struct DrawItemRecord {
    uint16_t controlId;
    uint16_t action;
    Surface* surface;               // the control's pixels
    Rect item;                      // (0, 0, width, height)
};
DrawItemRecord& DrawItemOf(int32_t lParam);

// --- The dialog as the toolkit and the tests see it.
struct ControlState {
    WindowId handle;
    ControlTemplate source;
    Rect rect;                      // pixels in the dialog's client area
    std::string text;
    bool checked = false;
    bool enabled = true;
    uint16_t limit = 0;             // edit: most characters, 0 for no limit
    int32_t selectionStart = 0;     // edit: the selected characters
    int32_t selectionEnd = 0;
    int16_t spinLowest = 0, spinHighest = 100, spinPosition = 0;
    WindowProc proc;
    Surface surface;                // owner-drawn: what the procedure drew
};
struct DialogState {
    WindowId handle;
    std::string caption;
    FontId font;
    Rect rect;                      // outer, on the screen
    int32_t clientWidth, clientHeight;
    std::vector<ControlState> controls;
    WindowId focus = kNoWindow;
    bool ended = false;
    int32_t result = 0;
    DialogProc proc;
};
// The dialog of that handle while it is up, or null.
DialogState* FindDialog(WindowId dialog);
ControlState* FindControl(WindowId control);
// Dialog units to pixels by the font's average character size.
Rect DialogUnitsToPixels(FontId font, int32_t x, int32_t y, int32_t cx, int32_t cy);

// What a user does, in the dialog's terms: keys go through the dialog's
// keyboard rules (Tab, Shift+Tab, Enter, Escape, Space), characters to the
// focused control's procedure. Pasted text is typed this way too, so a
// field's procedure sees every character of it.
void UserPressesKey(WindowId dialog, uint16_t key, bool shift = false);
void UserTypes(WindowId dialog, const std::string& characters);
void UserClicks(WindowId dialog, uint16_t id);
// The spin control's arrows: +1 up, -1 down.
void UserSpins(WindowId dialog, uint16_t id, int32_t step);
// The system menu's Close, or the window's close button.
void UserClosesDialog(WindowId dialog);
