// The settings dialog: the switches, the cropping style and the slide
// delay, typed as two digits or moved with the spin control.
#include <cstdio>

#include "core/state.h"
#include "platform/window/message_box.h"
#include "shell/dialogs.h"
#include "shell/file_dialogs.h"
#include "shell/shell.h"

namespace {

constexpr uint32_t kTab = WS_TABSTOP;
constexpr uint32_t kAltDown = 1u << 29;

WindowProc oldDelayProc = nullptr;

// Each check box and the setting it shows.
struct Switch {
    uint16_t id;
    uint16_t SettingsRecord::*field;
};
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

void ShowDelay(WindowId field, unsigned delay)
{
    char text[8];
    std::snprintf(text, sizeof text, "%u", delay);
    SetControlText(field, text);
}

// The field was edited: the spin control follows a number, clamped to its range.
void DelayEdited(WindowId dialog)
{
    WindowId field = ControlOf(dialog, kDelayField), spin = ControlOf(dialog, kDelaySpin);
    uint16_t typed;
    if (!ControlNumber(field, typed)) return;
    int32_t range = SpinRange(spin);
    int32_t lowest = static_cast<int16_t>(range & 0xFFFF), highest = static_cast<int16_t>(range >> 16);
    int32_t value = typed;
    if (value < lowest || value > highest) {
        value = value < lowest ? lowest : highest;
        ShowDelay(field, static_cast<unsigned>(value));
        SelectEditText(field, 0, -1);
    }
    SetSpinPosition(spin, static_cast<int16_t>(value));
}

void Accept(WindowId dialog)
{
    Settings.delayTime = static_cast<uint16_t>(SpinPosition(ControlOf(dialog, kDelaySpin)));
    for (const Switch& s : kSwitches) Settings.*s.field = ControlChecked(ControlOf(dialog, s.id)) ? 1 : 0;
    EndDialogWith(dialog, kSettingsChange);
}

} // namespace

const DialogTemplate VelmorinSettingsBox = {
    "Velmorin - Settings", 8, "Helv", 220, 150, {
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
    }};

void CentreDialogWindow(WindowId dialog)
{
    Point place = CentredDialogPlace(DialogRect(dialog));
    MoveDialog(dialog, place.x, place.y);
}

int32_t APPSETTINGSDIALOG(WindowId dialog, uint16_t message, uint16_t wParam, int32_t lParam)
{
    WindowId field = ControlOf(dialog, kDelayField);
    switch (message) {
    case WM_INITDIALOG: {
        oldDelayProc = SetControlProc(field, EDITCONTROLHOOK);
        CentreDialogWindow(dialog);
        WindowId spin = ControlOf(dialog, kDelaySpin);
        SetSpinRange(spin, 0, 99);
        SetSpinPosition(spin, static_cast<int16_t>(Settings.delayTime));
        LimitEditText(field, 2);
        ShowDelay(field, static_cast<unsigned>(SpinPosition(spin)));
        for (const Switch& s : kSwitches) CheckControl(ControlOf(dialog, s.id), Settings.*s.field != 0);
        FocusControl(ControlOf(dialog, kSettingsChange));
        return 0;
    }
    case WM_COMMAND:
        if (wParam == kDelayField && static_cast<uint32_t>(lParam) >> 16 == EN_CHANGE) {
            DelayEdited(dialog);
            return 0;
        }
        if (wParam == kSettingsChange) {
            Accept(dialog);
            return 1;
        }
        if (wParam == kSettingsNoChange || wParam == IDCANCEL) {
            EndDialogWith(dialog, wParam);
            return 1;
        }
        return 0;
    case WM_VSCROLL:
        if ((static_cast<uint32_t>(lParam) >> 16) == (ControlOf(dialog, kDelaySpin) & 0xFFFF)) {
            ShowDelay(field, static_cast<uint16_t>(lParam & 0xFFFF));
            FocusControl(field);
            SelectEditText(field, 0, -1);
        }
        return 0;
    case WM_DESTROY:
        SetControlProc(field, oldDelayProc);
        oldDelayProc = nullptr;
        return 0;
    default:
        return 0;
    }
}

int32_t EDITCONTROLHOOK(WindowId window, uint16_t message, uint16_t wParam, int32_t lParam)
{
    bool control = wParam < 32 || wParam == 127;
    bool digit = wParam >= '0' && wParam <= '9';
    if (message == WM_CHAR && ControlId(window) == kDelayField && !(static_cast<uint32_t>(lParam) & kAltDown) &&
        !digit && !control) {
        Beep(kBeepDefault);
        return 1;
    }
    return CallControlProc(oldDelayProc, window, message, wParam, lParam);
}

int32_t RunSettingsDialog()
{
    return RunDialog(VelmorinSettingsBox, APPSETTINGSDIALOG);
}
