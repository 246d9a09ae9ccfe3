/*
 * Runs modal dialogs from a template without window-system windows. RunDialog builds a DialogState
 * with one ControlState per template control, sends WM_INITDIALOG, paints owner-drawn buttons
 * through WM_DRAWITEM and hands the dialog to the host; afterwards it sends WM_DESTROY and removes
 * it. While it is shown, the host reports the user's acts through the User* functions. These move
 * focus, edit text, press buttons or spin, then tell the procedure through WM_COMMAND or
 * WM_VSCROLL and call Changed. The remaining functions are the calls a procedure makes on its
 * controls, each found through the two maps in Dialogs.
 */
#include "platform/window/dialog.h"

#include <algorithm>
#include <map>

#include "platform/window/host.h"
#include "platform/window/message_box.h"

namespace {

constexpr int32_t kDpi = 96;
constexpr int32_t kIconSize = 32;

// Dialogs and their controls have handles of their own, apart from the
// window system's windows, small enough for a word of a message.
struct Dialogs {
    std::map<WindowId, DialogState> open;
    // owners lets a control handle find its dialog without scanning every dialog.
    std::map<WindowId, WindowId> owners;       // control -> its dialog
    // Dialogs and controls draw from this one counter, so every handle lies between 0x8000 and
    // 0xFFFF.
    WindowId next = 0x8000;
};

Dialogs& All()
{
    static Dialogs dialogs;
    return dialogs;
}

WindowId NewHandle()
{
    Dialogs& d = All();
    WindowId handle = d.next;
    // After 0xFFFF the next handle is 0x8000 again.
    d.next = d.next >= 0xFFFF ? 0x8000 : d.next + 1;
    return handle;
}

// One record shared by all dialogs: DrawOwnerDrawn fills it just before each WM_DRAWITEM, and
// DrawItemOf hands it back whatever its argument.
DrawItemRecord drawItemSlot;

// The toolkit shows the dialog again once the user's act and all that the
// procedure did in answer are through: the procedure runs only then, or
// before the dialog is shown.
void Changed(DialogState& dialog)
{
    Host.syncDialog(dialog);
}

DialogState* DialogOfControl(WindowId control)
{
    auto it = All().owners.find(control);
    // Two lookups: the owning dialog's handle from owners, then that dialog in open.
    return it == All().owners.end() ? nullptr : FindDialog(it->second);
}

int32_t SendToDialog(WindowId dialog, uint16_t message, uint16_t wParam, int32_t lParam)
{
    DialogState* d = FindDialog(dialog);
    // A message to a handle with no open dialog is dropped and gives 0.
    return d == nullptr ? 0 : d->proc(dialog, message, wParam, lParam);
}

int32_t SendToControl(WindowId control, uint16_t message, uint16_t wParam, int32_t lParam)
{
    ControlState* c = FindControl(control);
    return c == nullptr ? 0 : c->proc(control, message, wParam, lParam);
}

void Notify(const ControlState& control, uint16_t code)
{
    WindowId dialog = All().owners[control.handle];
    // The notification code goes in the high word and the control's handle in the low, so code 1
    // from handle 0x8003 gives 0x00018003; wParam carries the template id.
    int32_t lParam = static_cast<int32_t>(static_cast<uint32_t>(code) << 16 | (control.handle & 0xFFFF));
    SendToDialog(dialog, WM_COMMAND, control.source.id, lParam);
}

bool IsButton(const ControlState& c)
{
    return c.source.kind == ControlKind::kPushButton || c.source.kind == ControlKind::kDefaultButton;
}

bool TakesFocus(const ControlState& c)
{
    // Disabled controls and those without WS_TABSTOP are skipped both by Tab and by RunDialog's
    // choice of first focus.
    return c.enabled && (c.source.style & WS_TABSTOP);
}

void SelectAll(ControlState& c)
{
    c.selectionStart = 0;
    c.selectionEnd = static_cast<int32_t>(c.text.size());
}

void Focus(DialogState& dialog, ControlState& control)
{
    dialog.focus = control.handle;
    if (control.source.kind == ControlKind::kEdit) SelectAll(control);
}

// Tab and Shift+Tab: the next tab stop in template order, round the end.
void MoveFocus(DialogState& dialog, bool backward)
{
    auto& controls = dialog.controls;
    int32_t count = static_cast<int32_t>(controls.size());
    // Stays -1 when the focus is on no control of this dialog.
    int32_t at = -1;
    for (int32_t i = 0; i < count; ++i)
        if (controls[i].handle == dialog.focus) at = i;
    for (int32_t step = 1; step <= count; ++step) {
        // Adding 2*count keeps the sum non-negative before the %. With four controls and no focus,
        // Tab starts at -1+1 = index 0 and Shift+Tab at 0-1+8 = 7 % 4 = index 3; from index 3, Tab
        // gives (3+1+8) % 4 = 0. If no control takes focus, the focus stays where it was.
        int32_t i = ((at < 0 && backward ? 0 : at) + (backward ? -step : step) + 2 * count) % count;
        if (TakesFocus(controls[i])) {
            Focus(dialog, controls[i]);
            return;
        }
    }
}

void EditText(ControlState& c, const std::string& text, int32_t caret)
{
    bool changed = c.text != text;
    c.text = text;
    // The selection collapses to a caret, and EN_CHANGE goes to the dialog only when the text
    // really differs.
    c.selectionStart = c.selectionEnd = caret;
    if (changed) Notify(c, EN_CHANGE);
}

int32_t EditChar(ControlState& c, uint16_t ch)
{
    // from and to order the selection whichever way it was made.
    int32_t from = std::min(c.selectionStart, c.selectionEnd), to = std::max(c.selectionStart, c.selectionEnd);
    std::string text = c.text;
    // Character 8 is Backspace: with no selection it removes the character before the caret, and
    // at the start it does nothing.
    if (ch == 8) {
        if (from == to && from > 0) --from;
        if (from == to) return 0;
        EditText(c, text.erase(static_cast<size_t>(from), static_cast<size_t>(to - from)), from);
        return 0;
    }
    // Other control characters and anything wider than a byte are ignored, so the text only ever
    // gains bytes 32 to 255 other than 127.
    if (ch < 32 || ch == 127 || ch > 255) return 0;
    text.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
    // The limit is checked after the selection is removed: with limit 3 and text "abc", typing
    // beeps, but with "b" selected the text becomes "ac" and the new character fits.
    if (c.limit != 0 && text.size() >= c.limit) {
        Beep(kBeepDefault);
        return 0;
    }
    text.insert(static_cast<size_t>(from), 1, static_cast<char>(ch));
    EditText(c, text, from + 1);
    return 0;
}

int32_t EditKey(ControlState& c, uint16_t key)
{
    int32_t size = static_cast<int32_t>(c.text.size());
    int32_t caret = c.selectionEnd;
    switch (key) {
    // Left and Right collapse a selection to one step past its near end, held within 0 and the
    // text's size: a selection from 2 to 5 becomes a caret at 1 on Left and at 6 on Right.
    case VK_LEFT: caret = std::max(std::min(c.selectionStart, c.selectionEnd) - 1, 0); break;
    case VK_RIGHT: caret = std::min(std::max(c.selectionStart, c.selectionEnd) + 1, size); break;
    case VK_HOME: caret = 0; break;
    case VK_END: caret = size; break;
    case VK_DELETE: {
        int32_t from = std::min(c.selectionStart, c.selectionEnd), to = std::max(c.selectionStart, c.selectionEnd);
        // Delete with no selection takes the character after the caret; at the end of the text it
        // does nothing.
        if (from == to && to < size) ++to;
        if (from != to) EditText(c, std::string(c.text).erase(static_cast<size_t>(from), static_cast<size_t>(to - from)), from);
        return 0;
    }
    default: return 0;
    }
    c.selectionStart = c.selectionEnd = caret;
    return 0;
}

// The built-in procedure of every control kind.
int32_t ControlProc(WindowId control, uint16_t message, uint16_t wParam, int32_t)
{
    ControlState* c = FindControl(control);
    // Only edits react; every other kind returns 0 for every message.
    if (c == nullptr || c->source.kind != ControlKind::kEdit) return 0;
    if (message == WM_CHAR) return EditChar(*c, wParam);
    if (message == WM_KEYDOWN) return EditKey(*c, wParam);
    return 0;
}

void Press(ControlState& control)
{
    // A check box flips before BN_CLICKED is sent, so the procedure reads its new state.
    if (control.source.kind == ControlKind::kCheckBox) control.checked = !control.checked;
    Notify(control, BN_CLICKED);
}

ControlState* ControlById(DialogState& dialog, uint16_t id)
{
    for (ControlState& c : dialog.controls)
        if (c.source.id == id && id != kNoControlId) return &c;
    return nullptr;
}

void DrawOwnerDrawn(WindowId dialog)
{
    DialogState* d = FindDialog(dialog);
    if (d == nullptr) return;
    for (ControlState& c : d->controls) {
        if (c.source.kind != ControlKind::kOwnerDrawButton) continue;
        int32_t w = c.rect.right - c.rect.left, h = c.rect.bottom - c.rect.top;
        c.surface.width = w;
        c.surface.height = h;
        // Each owner-drawn button gets a fresh surface of its own pixel size, filled with one
        // fixed value before the procedure paints it.
        c.surface.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0xFFC0C0C0u);
        drawItemSlot = DrawItemRecord{c.source.id, ODA_DRAWENTIRE, &c.surface, Rect{0, 0, w, h}};
        d->proc(dialog, WM_DRAWITEM, c.source.id, 0);
        // Looked up again after each call, and the loop stops if the dialog is gone.
        d = FindDialog(dialog);
        if (d == nullptr) return;
    }
}

} // namespace

Rect DialogUnitsToPixels(FontId font, int32_t x, int32_t y, int32_t cx, int32_t cy)
{
    TextMetrics m = FontMetrics(font);
    int32_t baseX = std::max(m.averageCharWidth, 1), baseY = std::max(m.height, 1);
    // Dialog units are quarters of the average character width across and eighths of the font
    // height down. With width 7 and height 16, x 10 and cx 50 give left 17 and right 17+87 = 104.
    // Metrics below 1 count as 1.
    int32_t left = x * baseX / 4, top = y * baseY / 8;
    return Rect{left, top, left + cx * baseX / 4, top + cy * baseY / 8};
}

int32_t RunDialog(const DialogTemplate& dialogTemplate, DialogProc proc)
{
    // Gives -1 for a null procedure or an empty size, before any handle is taken.
    if (proc == nullptr || dialogTemplate.cx <= 0 || dialogTemplate.cy <= 0) return -1;
    WindowId handle = NewHandle();
    DialogState& d = All().open[handle];
    d.handle = handle;
    d.caption = dialogTemplate.caption;
    d.proc = proc;
    // Converts points to pixels at 96 per inch, rounded to nearest: 8 points give -(768+36)/72 =
    // -11.
    d.font = CreateFontOf(-(dialogTemplate.pointSize * kDpi + 36) / 72, 400, 0x22, dialogTemplate.face);
    Rect client = DialogUnitsToPixels(d.font, 0, 0, dialogTemplate.cx, dialogTemplate.cy);
    d.clientWidth = client.right;
    d.clientHeight = client.bottom;
    int32_t frame = SystemMetric(SM_CXFRAME);
    // The outer rect adds the frame on each side and the caption to the client size; it sits at
    // 0,0 until MoveDialog places it.
    d.rect = Rect{0, 0, d.clientWidth + 2 * frame, d.clientHeight + 2 * frame + SystemMetric(SM_CYCAPTION)};
    for (const ControlTemplate& t : dialogTemplate.controls) {
        ControlState c;
        c.handle = NewHandle();
        c.source = t;
        c.rect = DialogUnitsToPixels(d.font, t.x, t.y, t.cx, t.cy);
        // An icon takes its own size, whatever room the template gave it.
        if (t.kind == ControlKind::kIcon) c.rect = {c.rect.left, c.rect.top, c.rect.left + kIconSize, c.rect.top + kIconSize};
        c.text = t.text;
        c.enabled = !(t.style & WS_DISABLED);
        c.proc = ControlProc;
        // Registered before the procedure first runs, so calls made by control handle already work
        // in WM_INITDIALOG.
        All().owners[c.handle] = handle;
        d.controls.push_back(std::move(c));
    }
    WindowId first = kNoWindow;
    for (const ControlState& c : d.controls)
        if (first == kNoWindow && TakesFocus(c)) first = c.handle;
    if (SendToDialog(handle, WM_INITDIALOG, static_cast<uint16_t>(first), 0) != 0 && first != kNoWindow)
        FocusControl(first);
    DrawOwnerDrawn(handle);
    DialogState* shown = FindDialog(handle);
    // A dialog ended during WM_INITDIALOG or drawing is closed without ever being shown.
    if (shown != nullptr && !shown->ended) Host.showDialog(*shown);
    SendToDialog(handle, WM_DESTROY, 0, 0);
    // The handles leave both maps only after WM_DESTROY, so the procedure can still read its
    // controls there.
    DialogState& done = All().open[handle];
    int32_t result = done.result;
    DeleteFontOf(done.font);
    for (const ControlState& c : done.controls) All().owners.erase(c.handle);
    All().open.erase(handle);
    return result;
}

DialogState* FindDialog(WindowId dialog)
{
    auto it = All().open.find(dialog);
    return it == All().open.end() ? nullptr : &it->second;
}

ControlState* FindControl(WindowId control)
{
    DialogState* d = DialogOfControl(control);
    if (d == nullptr) return nullptr;
    for (ControlState& c : d->controls)
        if (c.handle == control) return &c;
    return nullptr;
}

void EndDialogWith(WindowId dialog, int32_t code)
{
    if (DialogState* d = FindDialog(dialog)) {
        // Ending only marks the dialog: it stays in the maps until RunDialog removes it, and the
        // User* functions ignore it meanwhile.
        d->ended = true;
        d->result = code;
    }
}

WindowId ControlOf(WindowId dialog, uint16_t id)
{
    DialogState* d = FindDialog(dialog);
    ControlState* c = d == nullptr ? nullptr : ControlById(*d, id);
    return c == nullptr ? kNoWindow : c->handle;
}

uint16_t ControlId(WindowId control)
{
    ControlState* c = FindControl(control);
    return c == nullptr ? kNoControlId : c->source.id;
}

std::string ControlText(WindowId control)
{
    ControlState* c = FindControl(control);
    return c == nullptr ? std::string() : c->text;
}

void SetControlText(WindowId control, const std::string& text)
{
    ControlState* c = FindControl(control);
    if (c == nullptr) return;
    if (c->source.kind == ControlKind::kEdit) {
        // An edit's new text puts the caret at 0 and sends EN_CHANGE if the text differs, as
        // typing would; other kinds change without notice.
        EditText(*c, text, 0);
    } else {
        c->text = text;
    }
}

bool ControlNumber(WindowId control, uint16_t& value)
{
    std::string text = ControlText(control);
    // Leading spaces are skipped, but any other non-digit, trailing spaces included, fails. "  42"
    // gives 42, while "4 2", "70000" and blank text fail; value is untouched on failure.
    size_t at = text.find_first_not_of(' ');
    if (at == std::string::npos) return false;
    uint32_t number = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9') return false;
        number = number * 10 + static_cast<uint32_t>(text[at] - '0');
        if (number > 0xFFFF) return false;
    }
    value = static_cast<uint16_t>(number);
    return true;
}

void CheckControl(WindowId control, bool checked)
{
    if (ControlState* c = FindControl(control)) c->checked = checked;
}

bool ControlChecked(WindowId control)
{
    ControlState* c = FindControl(control);
    return c != nullptr && c->checked;
}

void LimitEditText(WindowId control, uint16_t characters)
{
    if (ControlState* c = FindControl(control)) c->limit = characters;
}

void SelectEditText(WindowId control, int32_t first, int32_t last)
{
    ControlState* c = FindControl(control);
    if (c == nullptr) return;
    int32_t size = static_cast<int32_t>(c->text.size());
    c->selectionStart = std::clamp(first, 0, size);
    // A negative last selects to the end; both ends are held within the text.
    c->selectionEnd = last < 0 ? size : std::clamp(last, 0, size);
}

void EnableControl(WindowId control, bool enabled)
{
    ControlState* c = FindControl(control);
    if (c == nullptr) return;
    c->enabled = enabled;
    DialogState* d = DialogOfControl(control);
    // Disabling the focused control leaves the dialog with no focus.
    if (!enabled && d->focus == control) d->focus = kNoWindow;
}

bool ControlEnabled(WindowId control)
{
    ControlState* c = FindControl(control);
    return c != nullptr && c->enabled;
}

void FocusControl(WindowId control)
{
    ControlState* c = FindControl(control);
    // Disabled controls never take focus; unlike Tab, this leaves an edit's selection as it is.
    if (c == nullptr || !c->enabled) return;
    DialogOfControl(control)->focus = control;
}

WindowId FocusedControl(WindowId dialog)
{
    DialogState* d = FindDialog(dialog);
    return d == nullptr ? kNoWindow : d->focus;
}

WindowProc SetControlProc(WindowId control, WindowProc proc)
{
    ControlState* c = FindControl(control);
    // The old procedure is returned so a new one can pass messages on through CallControlProc; a
    // null procedure is refused and nothing changes.
    if (c == nullptr || proc == nullptr) return nullptr;
    WindowProc old = c->proc;
    c->proc = proc;
    return old;
}

int32_t CallControlProc(WindowProc proc, WindowId control, uint16_t message, uint16_t wParam, int32_t lParam)
{
    return proc == nullptr ? 0 : proc(control, message, wParam, lParam);
}

Rect DialogRect(WindowId dialog)
{
    DialogState* d = FindDialog(dialog);
    return d == nullptr ? Rect{0, 0, 0, 0} : d->rect;
}

void MoveDialog(WindowId dialog, int32_t x, int32_t y)
{
    DialogState* d = FindDialog(dialog);
    if (d == nullptr) return;
    // Only the position changes; the size is kept.
    d->rect = Rect{x, y, x + d->rect.right - d->rect.left, y + d->rect.bottom - d->rect.top};
}

void SetSpinRange(WindowId spin, int16_t lowest, int16_t highest)
{
    if (ControlState* c = FindControl(spin)) {
        c->spinLowest = lowest;
        c->spinHighest = highest;
    }
}

int32_t SpinRange(WindowId spin)
{
    ControlState* c = FindControl(spin);
    if (c == nullptr) return 0;
    // Packs the highest value in the high word and the lowest in the low, each as 16 bits: lowest
    // -1 and highest 10 give 0x000AFFFF.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(c->spinHighest)) << 16 |
                                static_cast<uint16_t>(c->spinLowest));
}

void SetSpinPosition(WindowId spin, int16_t position)
{
    if (ControlState* c = FindControl(spin)) c->spinPosition = position;
}

int16_t SpinPosition(WindowId spin)
{
    ControlState* c = FindControl(spin);
    return c == nullptr ? 0 : c->spinPosition;
}

DrawItemRecord& DrawItemOf(int32_t)
{
    return drawItemSlot;
}

void UserPressesKey(WindowId dialog, uint16_t key, bool shift)
{
    DialogState* d = FindDialog(dialog);
    if (d == nullptr || d->ended) return;
    // Null when nothing has focus; then keys other than Tab, Return and Escape do nothing.
    ControlState* focus = FindControl(d->focus);
    switch (key) {
    case VK_TAB:
        MoveFocus(*d, shift);
        break;
    case VK_RETURN: {
        // Return presses the focused button, else the first default button in template order, else
        // sends IDOK to the dialog. A disabled button swallows the key.
        ControlState* button = focus != nullptr && IsButton(*focus) ? focus : nullptr;
        for (ControlState& c : d->controls)
            if (button == nullptr && c.source.kind == ControlKind::kDefaultButton) button = &c;
        if (button == nullptr) SendToDialog(dialog, WM_COMMAND, IDOK, 0);
        else if (button->enabled) Press(*button);
        break;
    }
    case VK_ESCAPE:
        SendToDialog(dialog, WM_COMMAND, IDCANCEL, 0);
        break;
    case VK_SPACE:
        // Space presses a focused button or check box; any other focused control gets it as a
        // typed character.
        if (focus != nullptr && (IsButton(*focus) || focus->source.kind == ControlKind::kCheckBox)) Press(*focus);
        else if (focus != nullptr) SendToControl(focus->handle, WM_CHAR, ' ', 0);
        break;
    default:
        if (focus != nullptr) SendToControl(focus->handle, WM_KEYDOWN, key, 0);
        break;
    }
    // Looked up again once the procedure has run, then handed to the host to show once.
    if ((d = FindDialog(dialog)) != nullptr) Changed(*d);
}

void UserTypes(WindowId dialog, const std::string& characters)
{
    for (unsigned char ch : characters) {
        DialogState* d = FindDialog(dialog);
        // Checked again for each character, since the procedure's answer to one may end the dialog
        // or move the focus.
        if (d == nullptr || d->ended || d->focus == kNoWindow) break;
        SendToControl(d->focus, WM_CHAR, ch, 0);
    }
    if (DialogState* d = FindDialog(dialog)) Changed(*d);
}

void UserClicks(WindowId dialog, uint16_t id)
{
    DialogState* d = FindDialog(dialog);
    ControlState* c = d == nullptr || d->ended ? nullptr : ControlById(*d, id);
    if (c == nullptr || !c->enabled) return;
    switch (c->source.kind) {
    case ControlKind::kCheckBox:
    case ControlKind::kPushButton:
    case ControlKind::kDefaultButton:
        // Buttons and check boxes take focus when clicked; owner-drawn buttons are pressed without
        // it.
        d->focus = c->handle;
        Press(*c);
        break;
    case ControlKind::kOwnerDrawButton:
        Press(*c);
        break;
    case ControlKind::kEdit:
        d->focus = c->handle;
        // Clicking an edit focuses it with the caret at the end of its text.
        c->selectionStart = c->selectionEnd = static_cast<int32_t>(c->text.size());
        break;
    default:
        // Other kinds ignore clicks, and the host is not asked to show the dialog again.
        return;
    }
    if ((d = FindDialog(dialog)) != nullptr) Changed(*d);
}

void UserSpins(WindowId dialog, uint16_t id, int32_t step)
{
    DialogState* d = FindDialog(dialog);
    ControlState* c = d == nullptr || d->ended ? nullptr : ControlById(*d, id);
    if (c == nullptr || !c->enabled || c->source.kind != ControlKind::kSpin) return;
    // The step is held within the range: at 9 in 0 to 10, a step of 5 gives 10, and from 10
    // nothing is sent.
    int32_t position = std::clamp(c->spinPosition + step, int32_t{c->spinLowest}, int32_t{c->spinHighest});
    if (position == c->spinPosition) return;
    c->spinPosition = static_cast<int16_t>(position);
    // The handle goes in the high word and the new position in the low, with SB_THUMBPOSITION as
    // wParam.
    int32_t lParam = static_cast<int32_t>((c->handle & 0xFFFF) << 16 | static_cast<uint16_t>(position));
    SendToDialog(dialog, WM_VSCROLL, SB_THUMBPOSITION, lParam);
    if ((d = FindDialog(dialog)) != nullptr) Changed(*d);
}

void UserClosesDialog(WindowId dialog)
{
    DialogState* d = FindDialog(dialog);
    if (d == nullptr || d->ended) return;
    // Closing the window acts as Escape: the procedure gets IDCANCEL and decides whether to end.
    SendToDialog(dialog, WM_COMMAND, IDCANCEL, 0);
    if ((d = FindDialog(dialog)) != nullptr) Changed(*d);
}
