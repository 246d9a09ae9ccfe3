// The settings dialog: the switches, the cropping style, the slide delay,
// typed as two digits or moved with the spin control, and the quality of
// JPEG saves, typed as up to three digits.
#include <cstdio>

#include "core/state.h"
#include "platform/window/message_box.h"
#include "shell/dialogs.h"
#include "shell/file_dialogs.h"
#include "shell/shell.h"

namespace {

constexpr uint32_t kTab = WS_TABSTOP;
// Bit 29 of a WM_CHAR lParam is set while Alt is held; such characters pass to the field
// untouched.
constexpr uint32_t kAltDown = 1u << 29;

// The range typed qualities are clamped to; the field's three-digit limit alone would let 0 and
// 101–999 through.
constexpr uint16_t kLowestQuality = 1;
constexpr uint16_t kHighestQuality = 100;

// The number fields' own procedures, which the hook passes on to.
WindowProc oldDelayProc = nullptr;
WindowProc oldQualityProc = nullptr;
// The quality last typed in range; "Change" takes it, as it takes the spin
// control's position for the delay: an emptied field keeps the last number
// it held.
uint16_t typedQuality = 0;

// Each check box and the setting it shows.
struct Switch {
    // The check box's control id in VelmorinSettingsBox.
    uint16_t id;
    // The SettingsRecord member the box shows at WM_INITDIALOG and writes in Accept, as 1 or 0.
    uint16_t SettingsRecord::*field;
};
// Every check box of the template has one entry here; a box added without an entry has its state
// neither shown nor kept.
constexpr Switch kSwitches[] = {
    {kFrameBox, &SettingsRecord::frameImage},
    {kCentreVerticallyBox, &SettingsRecord::centerVertically},
    {kCentreHorizontallyBox, &SettingsRecord::centerHorizontally},
    {kContinuousBox, &SettingsRecord::continuousLooping},
    {kDebugBox, &SettingsRecord::debugEnabled},
    {kStatusBarBox, &SettingsRecord::statusBarVisible},
    {kShareCpuBox, &SettingsRecord::cpuSharingEnabled},
    {kInvertBox, &SettingsRecord::invertCroppedArea},
    {kBackgroundBox, &SettingsRecord::backgroundCroppedArea},
};

void ShowNumber(WindowId field, unsigned number)
{
    // snprintf keeps the text terminated within these 8 bytes.
    char text[8];
    std::snprintf(text, sizeof text, "%u", number);
    SetControlText(field, text);
}

// The number typed into field, clamped to lowest..highest: one outside is
// replaced by the nearer end, shown selected. False when the field holds no number.
bool TypedNumber(WindowId field, int32_t lowest, int32_t highest, int32_t& value)
{
    uint16_t typed;
    // When the field holds no number, value is left as it was and nothing is clamped.
    if (!ControlNumber(field, typed)) return false;
    value = typed;
    // Example with 1..100: "0" becomes 1 and "150" becomes 100, each written back and fully
    // selected so the next digit replaces it.
    if (value < lowest || value > highest) {
        value = value < lowest ? lowest : highest;
        ShowNumber(field, static_cast<unsigned>(value));
        SelectEditText(field, 0, -1);
    }
    return true;
}

// The field was edited: the spin control follows a number, clamped to its range.
void DelayEdited(WindowId dialog)
{
    WindowId spin = ControlOf(dialog, kDelaySpin);
    int32_t range = SpinRange(spin), value = 0;
    // The range comes packed in one value: its low 16 bits are read as the lowest position and its
    // high 16 bits as the highest, each sign-extended.
    int32_t lowest = static_cast<int16_t>(range & 0xFFFF), highest = static_cast<int16_t>(range >> 16);
    // The spin position, not the text, is what Accept keeps, so only a number TypedNumber accepts
    // reaches the setting.
    if (TypedNumber(ControlOf(dialog, kDelayField), lowest, highest, value))
        SetSpinPosition(spin, static_cast<int16_t>(value));
}

void QualityEdited(WindowId dialog)
{
    int32_t value = 0;
    if (TypedNumber(ControlOf(dialog, kQualityField), kLowestQuality, kHighestQuality, value))
        typedQuality = static_cast<uint16_t>(value);
}

void Accept(WindowId dialog)
{
    // The delay comes from the spin control's position, which DelayEdited and the arrows keep in
    // step with the field.
    Settings.delayTime = static_cast<uint16_t>(SpinPosition(ControlOf(dialog, kDelaySpin)));
    Settings.jpegQuality = typedQuality;
    for (const Switch& s : kSwitches) Settings.*s.field = ControlChecked(ControlOf(dialog, s.id)) ? 1 : 0;
    // Settings change only here; the other buttons end the dialog leaving them as they were.
    EndDialogWith(dialog, kSettingsChange);
}

} // namespace

// Positions and sizes are in dialog units; kTab makes a control a tab stop.
const DialogTemplate VelmorinSettingsBox = {
    "Velmorin - Settings", 8, "Helv", 220, 184, {
        {kNoControlId, ControlKind::kGroupBox, "  Image Control  ", 7, 10, 84, 64, 0},
        {kFrameBox, ControlKind::kCheckBox, "Frame Image ", 15, 34, 70, 10, kTab},
        {kCentreVerticallyBox, ControlKind::kCheckBox, "Center Vertically ", 15, 46, 70, 10, kTab},
        {kCentreHorizontallyBox, ControlKind::kCheckBox, "Center Horizontally ", 15, 58, 70, 10, kTab},
        {kNoControlId, ControlKind::kGroupBox, "  Loop Control  ", 7, 84, 84, 54, 0},
        {kNoControlId, ControlKind::kStatic, " Delay Time", 15, 96, 45, 8, 0},
        {kDelayField, ControlKind::kEdit, "", 15, 106, 32, 12, kTab | WS_BORDER},
        {kDelaySpin, ControlKind::kSpin, "", 47, 106, 13, 12, 0x11},
        {kContinuousBox, ControlKind::kCheckBox, "Continuous", 15, 122, 64, 10, kTab},
        {kNoControlId, ControlKind::kGroupBox, "  Switches ", 107, 10, 85, 52, 0},
        {kDebugBox, ControlKind::kCheckBox, "Debug Messages", 115, 22, 76, 10, kTab},
        {kStatusBarBox, ControlKind::kCheckBox, "Status Bar", 115, 34, 76, 10, kTab},
        {kShareCpuBox, ControlKind::kCheckBox, "Share CPU", 115, 46, 76, 10, kTab},
        {kSettingsChange, ControlKind::kDefaultButton, "Change", 97, 68, 49, 14, kTab},
        {kSettingsNoChange, ControlKind::kPushButton, "No Change", 160, 68, 49, 14, kTab},
        {kNoControlId, ControlKind::kGroupBox, "  Cropping Control  ", 107, 89, 85, 48, 0},
        {kInvertBox, ControlKind::kCheckBox, "Invert Color", 115, 106, 76, 10, kTab},
        {kBackgroundBox, ControlKind::kCheckBox, "Background Color", 115, 118, 76, 10, kTab},
        {kNoControlId, ControlKind::kGroupBox, "  Saving  ", 7, 144, 185, 32, 0},
        {kNoControlId, ControlKind::kStatic, " JPEG Quality (1-100)", 15, 160, 80, 8, 0},
        {kQualityField, ControlKind::kEdit, "", 97, 158, 24, 12, kTab | WS_BORDER},
    }};

void CentreDialogWindow(WindowId dialog)
{
    Point place = CentredDialogPlace(DialogRect(dialog));
    MoveDialog(dialog, place.x, place.y);
}

int32_t APPSETTINGSDIALOG(WindowId dialog, uint16_t message, uint16_t wParam, int32_t lParam)
{
    WindowId field = ControlOf(dialog, kDelayField), quality = ControlOf(dialog, kQualityField);
    switch (message) {
    case WM_INITDIALOG: {
        // Both fields share EDITCONTROLHOOK, which picks the saved procedure by control id.
        oldDelayProc = SetControlProc(field, EDITCONTROLHOOK);
        oldQualityProc = SetControlProc(quality, EDITCONTROLHOOK);
        CentreDialogWindow(dialog);
        WindowId spin = ControlOf(dialog, kDelaySpin);
        // The field shows the spin's position after the range is set, so field and spin start out
        // agreeing.
        SetSpinRange(spin, 0, 99);
        SetSpinPosition(spin, static_cast<int16_t>(Settings.delayTime));
        LimitEditText(field, 2);
        ShowNumber(field, static_cast<unsigned>(SpinPosition(spin)));
        // Reset from Settings at each opening, so a number typed in an earlier, dismissed dialog
        // is not carried over.
        typedQuality = Settings.jpegQuality;
        LimitEditText(quality, 3);
        ShowNumber(quality, typedQuality);
        for (const Switch& s : kSwitches) CheckControl(ControlOf(dialog, s.id), Settings.*s.field != 0);
        FocusControl(ControlOf(dialog, kSettingsChange));
        return 0;
    }
    case WM_COMMAND:
        // Here lParam's high word carries the notification code; only EN_CHANGE from a number
        // field is handled.
        if (wParam == kDelayField && static_cast<uint32_t>(lParam) >> 16 == EN_CHANGE) {
            DelayEdited(dialog);
            return 0;
        }
        if (wParam == kQualityField && static_cast<uint32_t>(lParam) >> 16 == EN_CHANGE) {
            QualityEdited(dialog);
            return 0;
        }
        if (wParam == kSettingsChange) {
            Accept(dialog);
            return 1;
        }
        // No Change, or Escape through IDCANCEL, ends the dialog with that id and no setting
        // altered.
        if (wParam == kSettingsNoChange || wParam == IDCANCEL) {
            EndDialogWith(dialog, wParam);
            return 1;
        }
        return 0;
    case WM_VSCROLL:
        // The spin is recognized by the low 16 bits of its handle in lParam's high word; the low
        // word is its new position, shown and selected in the field so typing replaces it.
        if ((static_cast<uint32_t>(lParam) >> 16) == (ControlOf(dialog, kDelaySpin) & 0xFFFF)) {
            ShowNumber(field, static_cast<uint16_t>(lParam & 0xFFFF));
            FocusControl(field);
            SelectEditText(field, 0, -1);
        }
        return 0;
    case WM_DESTROY:
        // The fields' own procedures go back before the controls are destroyed.
        SetControlProc(field, oldDelayProc);
        SetControlProc(quality, oldQualityProc);
        oldDelayProc = nullptr;
        oldQualityProc = nullptr;
        return 0;
    default:
        return 0;
    }
}

int32_t EDITCONTROLHOOK(WindowId window, uint16_t message, uint16_t wParam, int32_t lParam)
{
    // Control characters (below 32, and 127) pass, so Backspace and the editing shortcuts still
    // work in the fields.
    bool control = wParam < 32 || wParam == 127;
    bool digit = wParam >= '0' && wParam <= '9';
    uint16_t id = ControlId(window);
    bool numberField = id == kDelayField || id == kQualityField;
    // Any other non-digit typed into a number field without Alt beeps and is swallowed, never
    // reaching the field.
    if (message == WM_CHAR && numberField && !(static_cast<uint32_t>(lParam) & kAltDown) && !digit && !control) {
        Beep(kBeepDefault);
        return 1;
    }
    // Every message not swallowed goes to a saved procedure: the quality field's for that field,
    // the delay field's for any other window.
    return CallControlProc(id == kQualityField ? oldQualityProc : oldDelayProc, window, message, wParam, lParam);
}

int32_t RunSettingsDialog()
{
    return RunDialog(VelmorinSettingsBox, APPSETTINGSDIALOG);
}
