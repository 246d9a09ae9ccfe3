// The main window's switchboard: every message, command, key and click is
// handed to the operation that does the work.

#include <cstdlib>

#include "core/display.h"
#include "core/image.h"
#include "core/state.h"
#include "core/yield.h"
#include "resources/commands.h"
#include "shell/dialogs.h"
#include "shell/file_dialogs.h"
#include "shell/settings_store.h"
#include "shell/shell.h"
#include "shell/status_bar.h"

namespace {

// Where the mouse last moved over the client area: Ctrl and the wheel zoom around it.
Point lastMouse{-1, -1};

// The rect is kept only for a normal window, so a minimized, maximized or full-screen size never
// replaces the remembered one; it is stored in 16-bit values.
void StoreWindowRect()
{
    WindowId window = Shell.mainWindow;
    if (View.fullScreen || WindowMinimized(window) || WindowMaximized(window)) return;
    Rect r = WindowRect(window);
    Settings.windowRect[0] = static_cast<int16_t>(r.left);
    Settings.windowRect[1] = static_cast<int16_t>(r.top);
    Settings.windowRect[2] = static_cast<int16_t>(r.right);
    Settings.windowRect[3] = static_cast<int16_t>(r.bottom);
}

// A minimized window shows the file's title, or TitleText when there is none, and minimizing
// pauses a running show. Only SIZE_RESTORED, SIZE_MINIMIZED and SIZE_MAXIMIZED re-place the status
// bar and lay out the view; the codes that report other windows do neither.
void OnSize(uint16_t sizeType)
{
    WindowId window = Shell.mainWindow;
    bool minimized = WindowMinimized(window);
    if (minimized && !CurrentImage.fileTitle.empty()) SetWindowCaption(window, CurrentImage.fileTitle);
    else SetWindowCaption(window, TitleText);
    if (minimized && SlideShow.active) SlideShow.paused = 1;
    StoreWindowRect();
    if (sizeType <= SIZE_MAXIMIZED) {
        PlaceStatusBar();
        LayoutView();
    }
}

// In full screen the window may grow taller than the screen by its frames, caption and menu, so
// these can sit off screen. The smallest size still fits a scroll thumb, two arrows and the
// frames.
void SetSizeLimits(MinMaxInfo& info)
{
    if (View.fullScreen)
        info.maxTrackSize.y = SystemMetric(SM_CYSCREEN) + 2 * SystemMetric(SM_CYFRAME) + SystemMetric(SM_CYCAPTION) +
                              SystemMetric(SM_CYMENU);
    info.minTrackSize.x = SystemMetric(SM_CXHTHUMB) + 2 * (SystemMetric(SM_CXHSCROLL) + SystemMetric(SM_CXFRAME)) +
                          SystemMetric(SM_CXVSCROLL);
    info.minTrackSize.y = 2 * (SystemMetric(SM_CYVSCROLL) + SystemMetric(SM_CYFRAME)) + SystemMetric(SM_CYHSCROLL) +
                          SystemMetric(SM_CYCAPTION) + SystemMetric(SM_CYVTHUMB) + SystemMetric(SM_CYMENU);
}

// A command that has no menu item, such as one that only an accelerator sends, reports kNoSuchItem
// and still runs.
void OnCommand(uint16_t command)
{
    // A grayed item gives no command, even one chosen just before a load
    // grayed it: no load or dialog may start inside a load's yield.
    uint16_t state = MenuItemState(Shell.menu, command);
    if (state != kNoSuchItem && (state & MF_GRAYED)) return;
    switch (command) {
    // A failed command has had its message; the window has nothing more to do.
    case kCmdOpen: (void)OpenCommand(); break;
    case kCmdSave: (void)SaveCommand(); break;
    // The show is stopped, which leaves full screen, before WM_CLOSE writes the settings and
    // destroys the window.
    case kCmdExit:
        StopShow();
        SendMessageTo(Shell.mainWindow, WM_CLOSE, 0, 0);
        break;
    case kCmdSettings:
        // The bar is re-placed and the view laid out again only when the dialog reports a change.
        if (RunSettingsDialog() == kSettingsChange) {
            PlaceStatusBar();
            LayoutView();
        }
        break;
    case kCmdFullScreen: ToggleFullScreen(); break;
    case kCmdLooping: StopShow(); break;
    case kCmdClear: ClearView(); break;
    case kCmdCrop: ToggleCropMode(); break;
    case kCmdFit: ToggleFit(); break;
    case kCmdNext: StepThroughFolder(WalkDirection::kNext); break;
    case kCmdPrevious: StepThroughFolder(WalkDirection::kPrevious); break;
    case kCmdSaveSettings:
        Settings.saveSettings = Settings.saveSettings ? 0 : 1;
        CheckMenuCommand(Shell.menu, kCmdSaveSettings, Settings.saveSettings != 0);
        break;
    case kCmdHelpIndex: ShowHelp(kHelpIndexPage); break;
    case kCmdHelpUsing: ShowPlatformHelp(HELP_HELPONHELP); break;
    case kCmdAbout: RunAboutDialog(); break;
    default: break;
    }
}

// Keys pass position 0 with the scroll bar that matches the direction.
void Scroll(uint16_t message, uint16_t code)
{
    ScrollView(message, code, 0, message == WM_HSCROLL ? Shell.hScrollBar : Shell.vScrollBar);
}

// Keys are tried in order: crop arrows first, then scrolling, then the fixed keys, and any other
// key leaves full screen. In crop mode Shift makes the step +1, otherwise it is -1, and each arrow
// moves its own edge: Left moves the left margin and Down moves the bottom one.
void OnKeyDown(uint16_t key)
{
    bool shift = KeyIsDown(VK_SHIFT);
    if (CropSelection.cropMode) {
        int32_t step = shift ? 1 : -1;
        switch (key) {
        case VK_LEFT: AdjustCropMargins(step, 0, 0, 0); return;
        case VK_RIGHT: AdjustCropMargins(0, 0, step, 0); return;
        case VK_UP: AdjustCropMargins(0, step, 0, 0); return;
        case VK_DOWN: AdjustCropMargins(0, 0, 0, step); return;
        default: break;
        }
    }
    // Horizontal page keys need Shift; without Shift, PgUp and PgDn fall through to vertical
    // scrolling.
    if (View.hScrollInUse) {
        if (key == VK_LEFT) return Scroll(WM_HSCROLL, SB_LINEUP);
        if (key == VK_RIGHT) return Scroll(WM_HSCROLL, SB_LINEDOWN);
        if (key == VK_PRIOR && shift) return Scroll(WM_HSCROLL, SB_PAGEUP);
        if (key == VK_NEXT && shift) return Scroll(WM_HSCROLL, SB_PAGEDOWN);
    }
    if (View.vScrollInUse) {
        if (key == VK_UP) return Scroll(WM_VSCROLL, SB_LINEUP);
        if (key == VK_DOWN) return Scroll(WM_VSCROLL, SB_LINEDOWN);
        if (key == VK_PRIOR) return Scroll(WM_VSCROLL, SB_PAGEUP);
        if (key == VK_NEXT) return Scroll(WM_VSCROLL, SB_PAGEDOWN);
    }
    switch (key) {
    case VK_ESCAPE: EscapeAll(); return;
    case VK_TAB: AdvanceShow(); return;
    case VK_PAUSE: TogglePause(); return;
    case VK_DELETE: ApplyCrop(); return;
    // Stepping to another picture keeps full screen.
    case VK_SPACE: case 'N': StepThroughFolder(WalkDirection::kNext); return;
    case VK_BACK: case 'P': StepThroughFolder(WalkDirection::kPrevious); return;
    // So does zooming.
    case VK_OEM_PLUS: ZoomBy(1); return;
    case VK_OEM_MINUS: ZoomBy(-1); return;
    case '0': ShowActualSize(); return;
    case VK_MULTIPLY: case 'Z': ToggleFit(); return;
    default: break;
    }
    // Shift or Ctrl alone keeps full screen; F1 leaves it before showing help.
    if (View.fullScreen && key != VK_SHIFT && key != VK_CONTROL) ToggleFullScreen();
    if (key == VK_F1) {
        if (KeyIsDown(VK_SHIFT)) ShowPlatformHelp(HELP_HELPONHELP);
        else ShowHelp(kHelpIndexPage);
    }
}

// The wheel scrolls vertically, or horizontally with Shift or a sideways
// wheel; with Ctrl it zooms around the mouse, a step a notch.
void OnWheel(uint16_t keys, int32_t notches, bool sideways)
{
    // The zoom centres on the last mouse point when it lies in the viewport, otherwise on the
    // viewport's centre. A count of -3 notches makes three ZoomBy(-1) calls, and the calls never
    // pass kZoomStepCount.
    if ((keys & MK_CONTROL) && !sideways) {
        Rect view = ViewportRect();
        bool inside = lastMouse.x >= view.left && lastMouse.x < view.right && lastMouse.y >= view.top &&
                      lastMouse.y < view.bottom;
        Point anchor = inside ? lastMouse : Point{(view.left + view.right) / 2, (view.top + view.bottom) / 2};
        for (int32_t n = 0; n < std::abs(notches) && n < kZoomStepCount; ++n) ZoomBy(notches > 0 ? 1 : -1, anchor);
        return;
    }
    bool horizontal = sideways || (keys & MK_SHIFT);
    // The wheel does nothing in a direction whose scroll bar is not in use.
    if (!(horizontal ? View.hScrollInUse : View.vScrollInUse)) return;
    ScrollViewByWheel(horizontal, notches);
}

// Shift advances and Ctrl pauses; a plain click inside the picture starts a crop selection, and a
// plain click outside it advances.
void OnLeftButton(uint16_t keys, int16_t x, int16_t y)
{
    bool shift = keys & MK_SHIFT, control = keys & MK_CONTROL;
    if (shift) AdvanceShow();
    else if (control) TogglePause();
    else if (PointInImage(x, y)) BeginCropSelection(x, y);
    else AdvanceShow();
}

void OnRightButton(uint16_t keys, int16_t x, int16_t y)
{
    if (keys & MK_SHIFT) PickBackgroundColour(x, y);
    else ToggleFullScreen();
}

} // namespace

// Returning 1 from WM_CLOSE skips the default handling; the window is destroyed here, which runs
// OnDestroy and the quit.
int32_t APPWINDOWPROCESS(WindowId window, uint16_t message, uint16_t wParam, int32_t lParam)
{
    switch (message) {
    case WM_CREATE:
        // The callbacks are installed before OnCreate, so they are in place before any load can
        // start.
        ShowWindow = ShowWindowRecord{window, StopShow, ClearView, EscapeAll};
        return OnCreate(window) ? 0 : -1;
    case WM_DESTROY:
        OnDestroy();
        return 0;
    case WM_MOVE:
        StoreWindowRect();
        return 0;
    case WM_SIZE:
        OnSize(wParam);
        return 0;
    case WM_SETFOCUS:
        if (View.paletteChanges != 0) UpdateWindowNow(window);
        return 0;
    case WM_PAINT:
        PaintMainWindow();
        return 0;
    case WM_CLOSE:
        ProfileSettings(kProfileWrite);
        DestroyWindowOf(window);
        return 1;
    // The viewer never refuses to let the session end.
    case WM_QUERYENDSESSION:
        return 1;
    case WM_SYSCOLORCHANGE:
        return 0;
    case WM_ENDSESSION:
        if (wParam != 0) OnEndSession();
        return 0;
    case WM_ACTIVATEAPP:
        // Switching to another application leaves full screen.
        if (View.fullScreen && wParam == 0) ToggleFullScreen();
        return 0;
    case WM_GETMINMAXINFO:
        SetSizeLimits(MinMaxInfoOf(lParam));
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(wParam);
        return 0;
    case WM_SYSKEYDOWN:
        // After leaving full screen, system keys still get default handling, so Alt keys reach the
        // menu.
        if (View.fullScreen) ToggleFullScreen();
        return DefaultWindowProc(window, message, wParam, lParam);
    case WM_COMMAND:
        OnCommand(wParam);
        return 0;
    case WM_TIMER:
    // TogglePause posts WM_SLIDESTEP to get the same step that the timer gives.
    case WM_SLIDESTEP:
        SlideStepRequested();
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
        // The low word of lParam is the position and the high word is the sending scroll bar.
        ScrollView(message, wParam, static_cast<uint16_t>(lParam & 0xFFFF),
                   static_cast<WindowId>(static_cast<uint32_t>(lParam) >> 16));
        return 0;
    case WM_MOUSEMOVE:
        // The point is kept for the wheel's Ctrl zoom.
        lastMouse = Point{PointX(lParam), PointY(lParam)};
        RefreshCursor();
        if (CropSelection.cropMode) DragCropSelection(wParam, PointX(lParam), PointY(lParam));
        return 0;
    case WM_LBUTTONDOWN:
        OnLeftButton(wParam, PointX(lParam), PointY(lParam));
        return 0;
    case WM_LBUTTONDBLCLK:
        EscapeAll();
        return 0;
    case WM_RBUTTONDOWN:
        OnRightButton(wParam, PointX(lParam), PointY(lParam));
        return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        OnWheel(wParam, lParam, message == WM_MOUSEHWHEEL);
        return 0;
    case WM_DROPFILES:
        HandleDroppedFiles(wParam);
        return 0;
    case WM_QUERYNEWPALETTE:
        return RealizeDisplayPalette();
    case WM_PALETTECHANGED:
        // The change this window caused is skipped, so realizing its palette cannot start a loop
        // of changes.
        if (wParam != static_cast<uint16_t>(window)) OnPaletteChanged();
        return 0;
    default:
        if (message == Shell.helpMessage && message != 0) {
            ShowPlatformHelp(HELP_INDEX);
            return 0;
        }
        return DefaultWindowProc(window, message, wParam, lParam);
    }
}

// cancelLoad is set before ClearImage, so a load that is yielding stops before its picture is
// freed. Full screen is kept while a show runs.
void ClearView()
{
    cancelLoad = 1;
    CurrentImage.fileTitle.clear();
    ForgetFolderStepNote();
    InvalidateStatusField(kStatusFileName);
    InvalidateStatusField(kStatusProgress);
    ClearImage();
    if (View.fullScreen && !SlideShow.active) ToggleFullScreen();
}

// Does nothing without a show; otherwise clears the list name, ends the show and leaves full
// screen.
void StopShow()
{
    if (!SlideShow.active) return;
    SlideShow.listTitle.clear();
    InvalidateStatusField(kStatusFileName);
    EndSlideShow();
    if (View.fullScreen) ToggleFullScreen();
}

// The status bar is repainted at once. A step is posted only when nothing is yielding and no timer
// is pending.
void TogglePause()
{
    if (!SlideShow.active) return;
    SlideShow.paused = SlideShow.paused ? 0 : 1;
    InvalidateStatusField(kStatusProgress);
    InvalidateStatusField(kStatusMode);
    UpdateWindowNow(Shell.statusBar);
    if (yieldBusy == 0 && SlideShow.timerId == 0) PostMessageTo(Shell.mainWindow, WM_SLIDESTEP, 0, 0);
}

// Crop mode and the picture always end. In a show the timer is dropped, the pause lifted and the
// next step requested at once.
void AdvanceShow()
{
    if (CropSelection.cropMode) ToggleCropMode();
    ClearView();
    if (!SlideShow.active) return;
    if (SlideShow.timerId != 0) KillWindowTimer(Shell.mainWindow, kSlideTimerId);
    SlideShow.timerId = 0;
    SlideShow.paused = 0;
    InvalidateStatusField(kStatusMode);
    RequestSlideStep();
}

// Crop ends, then the view clears, which keeps full screen during a show, and then StopShow ends
// the show and leaves full screen.
void EscapeAll()
{
    if (CropSelection.cropMode) ToggleCropMode();
    ClearView();
    StopShow();
}

bool PointInImage(int16_t x, int16_t y)
{
    // In 32 bits: a picture may be wider or taller than 16 bits can say.
    int32_t dx = x - View.originX;
    int32_t dy = y - View.originY;
    return dx >= 0 && dx < ShownWidth() && dy >= 0 && dy < ShownHeight();
}
