// The viewer's shell: the running copy's windows and handles, the main
// window's procedure and the operations it routes to.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/display.h"
#include "groups/slide_show.h"
#include "platform/window/file_dialog.h"
#include "platform/window/help.h"
#include "platform/window/menu.h"
#include "platform/window/paint.h"
#include "platform/window/window.h"
#include "shell/folder_walk.h"

struct ShellRecord {
    WindowId mainWindow;
    WindowId vScrollBar;            // child 500
    WindowId hScrollBar;            // child 501
    WindowId statusBar;             // child 502
    MenuId menu;
    const AcceleratorTable* accelerators;
    CursorShape arrowCursor;
    uint16_t firstInstance;         // only the first running copy saves settings
    uint16_t helpMessage;           // the number of the registered "commdlg_help"
    uint16_t monochrome;
    uint16_t lowerCaseNames;
    DialogHook openHook;
    DialogHook saveHook;
};
extern ShellRecord Shell;

struct CropSelectionRecord {
    uint16_t cropMode;
    int32_t margins[4];             // pixels to cut: left, top, right, bottom
    Point anchor;
    Point dragPoint;
};
extern CropSelectionRecord CropSelection;

constexpr uint16_t kVScrollBarId = 500;
constexpr uint16_t kHScrollBarId = 501;
constexpr uint16_t kStatusBarId = 502;

// Start-up and shutdown.
// Runs the start-up up to the shown main window; false when this copy ends
// at once (refused, or no window). One file opens by its content; several
// play as the list of a drop.
bool StartViewer(const std::vector<std::string>& files);
// The main loop; returns the exit code.
int RunMessageLoop();
// For atexit: when the process ends with the main window still open (the
// toolkit ends it when the display connection is lost), does what closing
// the window would have: the settings are written, the temporary list of a
// drop is deleted, this copy leaves the count.
void FinishAtAbruptEnd();
bool WindowsVersionAtLeast(uint8_t major, uint8_t minor);
bool OnCreate(WindowId window);
void OnDestroy();
void OnEndSession();
// The core's display operations, answered by this shell.
void InstallShellDisplay();

// The main window procedure and its commands.
int32_t APPWINDOWPROCESS(WindowId window, uint16_t message, uint16_t wParam, int32_t lParam);
void ClearView();
void StopShow();
void TogglePause();
void AdvanceShow();
void EscapeAll();
bool PointInImage(int16_t x, int16_t y);
// Space and BackSpace, n and p, Next and Previous: the next or previous file
// of the picture's folder that a picture reader takes, round past either end
// with a beep; inside a show, its next entry (as Tab) or the one before.
void StepThroughFolder(WalkDirection direction);
// What the last step through a folder says beside the name of the picture it
// left ("skipped BAD.GIF"); "" once another picture or none is shown.
std::string FolderStepNote();
void ForgetFolderStepNote();

// Painting and palettes.
void PaintMainWindow();
uint16_t RealizeDisplayPalette();
void OnPaletteChanged();
void SetStaticColourUse(uint16_t mode);
void PickBackgroundColour(int16_t x, int16_t y);
// The colours of the display palette's entries, as painting selects them.
const LogicalPalette& DisplayColours();

// Layout, scrolling and full screen.
void LayoutView();
void ScrollView(uint16_t message, uint16_t code, uint16_t position, WindowId bar);
// Turning the wheel: each notch scrolls the desktop's lines a notch, a tenth
// of the view at least, vertically or, when horizontal, sideways.
void ScrollViewByWheel(bool horizontal, int32_t notches);
void ToggleFullScreen();
void InvalidateImageArea();
// The client area where the picture can be seen (status bar and scroll bars left out).
Rect ViewportRect();
// The picture's size as its header gives it.
int32_t PictureWidth();
int32_t PictureHeight();
// Fit and zoom. The picture's size on the screen, and its rectangle there.
int32_t ShownWidth();
int32_t ShownHeight();
Rect ShownPictureRect();
// A client point's picture pixel (which may lie outside the picture), and a
// rectangle of picture pixels on the screen.
Point ClientToPicture(int32_t x, int32_t y);
Rect PictureToClient(const Rect& picture);
// Moves the bars in use to these positions in pixels, clamped to their ranges.
void ScrollViewTo(int64_t positionX, int64_t positionY);
// The zoom step one up (direction 1) or down (-1) from what is shown;
// kZoomStepCount when there is none.
uint16_t ZoomStepBeyond(int direction);
// + and - (around the view's centre, or a point such as the mouse's), 0,
// and * or z with "Fit to Window". The zoom keys leave fit.
void ZoomBy(int direction);
void ZoomBy(int direction, Point anchor);
void ShowActualSize();
void ToggleFit();
// The zoom in whole percent, as the status bar shows it; 0 at 100 %.
int32_t ZoomPercent();

// Crop, help, About and the settings dialog (the file commands are in shell/file_dialogs.h).
void ToggleCropMode();
void BeginCropSelection(int16_t x, int16_t y);
void DragCropSelection(uint16_t keys, int16_t x, int16_t y);
void AdjustCropMargins(int32_t left, int32_t top, int32_t right, int32_t bottom);
// Cuts the picture in memory; false (nothing done) unless it is complete.
bool CropImage(int32_t left, int32_t top, int32_t right, int32_t bottom);
void ApplyCrop();
// During a paint, after the picture: the margins as the settings say.
void DrawCropMargins(DeviceContext& dc, const Rect& paint);
enum HelpMode : uint16_t {
    kCloseHelp = 0,
    kHelpIndexPage = 1,     // the index of the program's help
};
void ShowHelp(HelpMode mode);
// The platform's own help: the index of "win31wh.hlp", help on help, or quit.
void ShowPlatformHelp(uint16_t command);
// The button that ended the settings dialog: kSettingsChange or kSettingsNoChange.
int32_t RunSettingsDialog();
void RunAboutDialog();
