// The program's global records that the picture core reads or writes. The
// shell and the slide show own most of their fields; they live here because
// the core below them must see them too.
#pragma once
#include <cstdint>
#include <string>

#include "platform/base/file.h"

struct SettingsRecord {
    uint16_t saveSettings;
    uint16_t sizeAndLocation;
    int16_t windowRect[4];          // left, top, right, bottom
    uint16_t statusBarVisible;
    uint16_t debugEnabled;
    uint16_t centerHorizontally;
    uint16_t centerVertically;
    uint16_t cpuSharingEnabled;
    uint16_t continuousLooping;
    uint16_t delayTime;             // seconds, 0 to 99
    uint16_t invertCroppedArea;
    uint16_t backgroundCroppedArea;
    uint16_t frameImage;
    uint16_t fitImage;              // large pictures shrink to the window
    uint16_t jpegQuality = 90;      // 1 to 100
};
static_assert(sizeof(SettingsRecord) == 36, "the settings are compared as one 36-byte block");

extern SettingsRecord Settings;
extern SettingsRecord SavedSettings;

// The zoom steps, 1/8 to 8 times.
struct ZoomFactor {
    int32_t numerator, denominator;
};
constexpr ZoomFactor kZoomSteps[] = {{1, 8}, {1, 6}, {1, 4}, {1, 3}, {1, 2}, {2, 3}, {1, 1},
                                     {3, 2}, {2, 1}, {3, 1}, {4, 1}, {6, 1}, {8, 1}};
constexpr uint16_t kZoomStepCount = sizeof kZoomSteps / sizeof kZoomSteps[0];
constexpr uint16_t kActualSizeStep = 6;

struct ViewRecord {
    // Client position of the picture's top-left corner, the negated scroll
    // positions; 32-bit, so pictures of 32,768 pixels and more scroll too.
    int32_t originX;
    int32_t originY;
    uint16_t hScrollInUse;
    uint16_t vScrollInUse;
    // The scroll ranges in pixels; the bars hold them scaled to 16 bits when larger.
    int32_t hScrollRange;
    int32_t vScrollRange;
    uint16_t fullScreen;
    int16_t restoreRect[4];
    uint16_t paletteChanges;
    // The picture's size on the screen: its own at 100 %, else as fit or
    // zoom scale it; 0 until a picture is laid out.
    int32_t shownWidth;
    int32_t shownHeight;
    uint16_t zoomStep = kActualSizeStep;    // the zoom while fit is off
};
extern ViewRecord View;

// A picture `picture` pixels across shown `shown` across: shown pixel s shows
// picture pixel s x picture / shown, rounded down (also left of the origin),
// so picture pixel p begins at shown pixel p x shown / picture, rounded up.
int32_t ShownToPicture(int32_t s, int32_t picture, int32_t shown);
int32_t PictureToShown(int32_t p, int32_t picture, int32_t shown);

struct SlideShowRecord {
    uint16_t active = 0;
    uint16_t paused = 0;
    uint16_t timerId = 0;           // the armed slide timer, 0 when none
    File listFile;                  // the open group list of a running show
    std::string listDir;            // the list's own directory, with its '/'
    std::string entryDir;           // named by the latest directory entry
    uint16_t entryDirSet = 0;
    uint16_t badEntries = 0;        // since the show started or the last entry shown
    uint16_t anyShown = 0;
    std::string listTitle;          // shown after the file's name in the status bar
    std::string dropListPath;       // temporary list of dropped files
};
extern SlideShowRecord SlideShow;

// The main window's caption and every message box's: the product name and two
// blanks, the last of which a later copy of the program replaces by its count.
extern char TitleText[11];

// Largest pixel block one picture may take. Readers refuse anything larger with
// code 8 before they allocate, so a hostile header cannot exhaust memory.
// 256 MiB: 16,384 x 16,384 at 8 bits, more than a desktop shows at once.
extern uint64_t PictureByteLimit;
constexpr uint64_t kDefaultPictureByteLimit = uint64_t{256} << 20;
// The pixel block the last load would have needed when the limit refused it;
// 0 when the last load was not refused by the limit.
extern uint64_t RefusedPictureBytes;

// Reads "VELMORIN_PICTURE_LIMIT_MB" from the environment into PictureByteLimit.
void ApplyPictureLimitFromEnvironment();
