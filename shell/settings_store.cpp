#include "shell/settings_store.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "core/path_parts.h"
#include "core/state.h"
#include "platform/base/process.h"
#include "platform/base/profile.h"
#include "platform/base/strings.h"
#include "platform/window/message_box.h"
#include "platform/window/window.h"
#include "shell/shell.h"

namespace {

constexpr size_t kValueCapacity = 40;
constexpr uint16_t kDefaultDelay = 10;
constexpr uint16_t kDefaultQuality = SettingsRecord{}.jpegQuality;
constexpr const char* kJpegQualityKey = "JPEG Quality";

struct FlagKey {
    const char* key;
    uint16_t SettingsRecord::*field;
    bool onByDefault;
};

// The flags after "Size and Location" and the coordinates, in the file's order.
constexpr FlagKey kViewFlags[] = {
    {"Invert Cropped Area", &SettingsRecord::invertCroppedArea, true},
    {"Background Cropped Area", &SettingsRecord::backgroundCroppedArea, false},
    {"Debug Enabled", &SettingsRecord::debugEnabled, false},
    {"CPU Sharing Enabled", &SettingsRecord::cpuSharingEnabled, true},
    {"Frame Image", &SettingsRecord::frameImage, true},
    {"Horizontally Center Image", &SettingsRecord::centerHorizontally, true},
    {"Vertically Center Image", &SettingsRecord::centerVertically, true},
    {"Status Bar Visible", &SettingsRecord::statusBarVisible, true},
    {"Continuous Looping", &SettingsRecord::continuousLooping, true},
};
constexpr FlagKey kSaveSettings{"Save Settings", &SettingsRecord::saveSettings, false};
constexpr FlagKey kSizeAndLocation{"Size and Location", &SettingsRecord::sizeAndLocation, true};
constexpr const char* kCoordinateKeys[] = {"Left", "Top", "Right", "Bottom"};
// Kept only while on, after the others: a file written with it off reads as before it existed.
constexpr FlagKey kFitImage{"Fit Image", &SettingsRecord::fitImage, false};

// A flag is the other way from its default only when the file says so plainly.
uint16_t ReadFlag(const FlagKey& flag)
{
    const char* fallback = flag.onByDefault ? "YES" : "NO";
    std::string value = ReadProfileString(SettingsFileName(), SettingsSectionName(), flag.key, fallback, kValueCapacity);
    if (flag.onByDefault) return strcasecmp(value.c_str(), "NO") != 0;
    return strcasecmp(value.c_str(), "YES") == 0;
}

void WriteFlag(const FlagKey& flag)
{
    WriteProfileString(SettingsFileName(), SettingsSectionName(), flag.key, Settings.*flag.field ? "YES" : "NO");
}

// The window fits the screen (frame aside), and enough of its caption lies on
// the screen to take hold of it: half its height, over twice that width. A
// window snapped a little past an edge keeps its place; one beyond reach does not.
bool CaptionWithinReach(const int16_t* rect)
{
    int32_t width = rect[2] - rect[0], height = rect[3] - rect[1];
    if (width > SystemMetric(SM_CXSCREEN) + 2 * SystemMetric(SM_CXFRAME) ||
        height > SystemMetric(SM_CYSCREEN) + 2 * SystemMetric(SM_CYFRAME))
        return false;
    int32_t caption = SystemMetric(SM_CYCAPTION);
    int32_t shownWidth = std::min<int32_t>(rect[2], SystemMetric(SM_CXSCREEN)) - std::max<int32_t>(rect[0], 0);
    int32_t captionMiddle = rect[1] + SystemMetric(SM_CYFRAME) + caption / 2;
    return shownWidth >= 2 * caption && captionMiddle >= 0;
}

// The saved place, coordinate by coordinate where it lies on the screen, and
// the window's present place when it is then empty, inverted or out of reach.
void ReadWindowRect(const int16_t (&current)[4])
{
    int16_t* rect = SavedSettings.windowRect;
    for (int i = 0; i < 4; ++i) {
        rect[i] = ReadProfileInt(SettingsFileName(), SettingsSectionName(), kCoordinateKeys[i], current[i]);
        int32_t limit = SystemMetric(i % 2 == 0 ? SM_CXSCREEN : SM_CYSCREEN);
        if (rect[i] >= limit) rect[i] = current[i];
    }
    if (rect[0] >= rect[2] || rect[1] >= rect[3] || !CaptionWithinReach(rect)) std::copy(current, current + 4, rect);
}

void ReadSettings()
{
    SavedSettings.saveSettings = ReadFlag(kSaveSettings);
    SavedSettings.sizeAndLocation = ReadFlag(kSizeAndLocation);
    Rect place = WindowRect(Shell.mainWindow);
    const int16_t current[4] = {static_cast<int16_t>(place.left), static_cast<int16_t>(place.top),
                                static_cast<int16_t>(place.right), static_cast<int16_t>(place.bottom)};
    if (SavedSettings.sizeAndLocation) ReadWindowRect(current);
    else std::copy(current, current + 4, SavedSettings.windowRect);
    for (const FlagKey& flag : kViewFlags) SavedSettings.*flag.field = ReadFlag(flag);
    SavedSettings.fitImage = ReadFlag(kFitImage);
    int16_t delay = ReadProfileInt(SettingsFileName(), SettingsSectionName(), "Delay Time", kDefaultDelay);
    SavedSettings.delayTime = delay < 0 || delay > 99 ? kDefaultDelay : static_cast<uint16_t>(delay);
    int16_t quality = ReadProfileInt(SettingsFileName(), SettingsSectionName(), kJpegQualityKey, kDefaultQuality);
    SavedSettings.jpegQuality = quality < 1 || quality > 100 ? kDefaultQuality : static_cast<uint16_t>(quality);
    Settings = SavedSettings;
    const int16_t* r = Settings.windowRect;
    MoveWindowTo(Shell.mainWindow, r[0], r[1], r[2] - r[0], r[3] - r[1], true);
}

void WriteSettings()
{
    if (!Shell.firstInstance) return;
    if (std::memcmp(&Settings, &SavedSettings, sizeof Settings) == 0) return;
    SavedSettings = Settings;
    WriteFlag(kSaveSettings);
    if (!Settings.saveSettings) return;
    WriteFlag(kSizeAndLocation);
    for (int i = 0; i < 4; ++i) {
        if (Settings.sizeAndLocation) {
            WriteProfileString(SettingsFileName(), SettingsSectionName(), kCoordinateKeys[i],
                               std::to_string(Settings.windowRect[i]));
        } else {
            DeleteProfileKey(SettingsFileName(), SettingsSectionName(), kCoordinateKeys[i]);
        }
    }
    for (const FlagKey& flag : kViewFlags) WriteFlag(flag);
    WriteProfileString(SettingsFileName(), SettingsSectionName(), "Delay Time", std::to_string(Settings.delayTime));
    if (Settings.fitImage) WriteFlag(kFitImage);
    else DeleteProfileKey(SettingsFileName(), SettingsSectionName(), kFitImage.key);
    // Like Fit Image, kept only when not the default, so that a file written
    // before JPEG saving existed reads back the same.
    if (Settings.jpegQuality != kDefaultQuality)
        WriteProfileString(SettingsFileName(), SettingsSectionName(), kJpegQualityKey, std::to_string(Settings.jpegQuality));
    else DeleteProfileKey(SettingsFileName(), SettingsSectionName(), kJpegQualityKey);
}

StringId WhyNotSaved(ProfileCondition condition)
{
    switch (condition) {
    case kProfileNotAFile: return kStrSettingsNotAFile;
    case kProfileTooLarge: return kStrSettingsTooLarge;
    default: return kStrSettingsUnreadable;
    }
}

} // namespace

std::string SettingsFileName()
{
    PathParts parts = SplitPath(ExecutablePath());
    return JoinPath({"", "", parts.name, ".ini"});
}

std::string SettingsSectionName()
{
    return SplitPath(ExecutablePath()).name;
}

void ProfileSettings(ProfileMode mode)
{
    if (mode == kProfileRead) ReadSettings();
    else if (mode == kProfileWrite) WriteSettings();
}

void TellIfSettingsCannotBeSaved()
{
    if (!Shell.firstInstance) return;
    ProfileCondition condition = CheckProfile(SettingsFileName());
    if (condition == kProfileWhole) return;
    std::string text = LoadString(WhyNotSaved(condition));
    text.replace(text.find("%s"), 2, ProfileDirectory() + "/" + SettingsFileName());
    Beep(MB_ICONEXCLAMATION);
    ShowMessageBox(Shell.mainWindow, text, TitleText, MB_OK | MB_ICONEXCLAMATION);
}
