/*
 * Starts the viewer and runs it until it quits. StartViewer limits how many copies may run,
 * registers the window classes, checks the platform version, then creates and shows the main
 * window and opens any files named at start. Creating that window runs OnCreate, which fills the
 * shared Shell record and resets the load, slide-show and view state. RunMessageLoop then pumps
 * messages until OnDestroy posts the quit. After JoinInstances, each exit path calls
 * LeaveInstances, and OnEndSession saves the settings before it tears down.
 */
#include <cstdio>

#include "core/display.h"
#include "core/image.h"
#include "core/path_parts.h"
#include "core/state.h"
#include "core/yield.h"
#include "formats/drivers.h"
#include "groups/slide_show.h"
#include "platform/base/file.h"
#include "platform/base/process.h"
#include "platform/base/profile.h"
#include "platform/base/strings.h"
#include "platform/window/message_box.h"
#include "resources/main_menu.h"
#include "shell/file_dialogs.h"
#include "shell/settings_store.h"
#include "shell/shell.h"
#include "shell/status_bar.h"

// Shared with the other shell files; mainWindow is set in OnCreate, and the scroll bars, status
// bar, menu and accelerators are set there too.
ShellRecord Shell{};
CropSelectionRecord CropSelection{};

namespace {

// A start that counts more copies than this stops even when the user answers Yes; with 5 counted,
// it raises the other copy and returns false.
constexpr int kMaxCopies = 4;
constexpr uint16_t kAskAnotherCopy = MB_TASKMODAL | MB_ICONINFORMATION | MB_YESNO;
constexpr uint16_t kVersionStop = MB_TASKMODAL | MB_ICONHAND;

bool RegisterClasses()
{
    // CS_DBLCLKS is needed for the main window to get WM_LBUTTONDBLCLK, which its window procedure
    // handles with EscapeAll.
    WindowClass main{"Velmorin", CS_OWNDC | CS_DBLCLKS, APPWINDOWPROCESS, kCursorShapeArrow, false,
                     &VelmorinMainMenu};
    if (!RegisterWindowClass(main)) return false;
    // The class name must match the one OnCreate passes when it creates the status bar.
    WindowClass bar{"StatusBar", CS_PARENTDC, STATUSBARPROCESS, kCursorShapeArrow, true, nullptr};
    return RegisterWindowClass(bar);
}

// The start-up's own file argument, opened as one dropped file is.
void OpenStartFile(const std::string& path)
{
    // The title is set before any check, so it stays set even when an open below fails.
    CurrentImage.fileTitle = FileTitleOf(path);
    if (ErrorCode code = SetCurrentPath(path); code != kOk) {
        ReportError(code, kFormatNone);
        return;
    }
    SetKeyboardFocus(Shell.mainWindow);
    // A folder or a missing path reports kOpenFailed instead of probing the content.
    if (!IsRegularFile(path)) {
        ReportError(kOpenFailed, kFormatNone);
        return;
    }
    (void)OpenByProbing();   // a failure has had its message
}

} // namespace

// The low byte of PlatformVersion is the major number and the next byte is the minor. For example,
// 0x0A03 gives 3 and 10, which passes a 3.1 check because 10 >= 1.
bool WindowsVersionAtLeast(uint8_t major, uint8_t minor)
{
    uint8_t runningMajor = static_cast<uint8_t>(PlatformVersion() & 0xFF);
    uint8_t runningMinor = static_cast<uint8_t>(PlatformVersion() >> 8);
    return runningMajor > major || (runningMajor == major && runningMinor >= minor);
}

// Returns false when start-up must end; the copy check comes first, so a declined copy creates
// nothing.
bool StartViewer(const std::vector<std::string>& files)
{
    ApplyPictureLimitFromEnvironment();
    // Counts the running copies including this one, so a value above 1 means another copy is
    // running.
    int copies = JoinInstances();
    if (copies > 1) {
        Beep(MB_ICONASTERISK);
        int32_t answer = ShowMessageBox(kNoWindow, "Application is already running !\n\nDo you want to start another copy ?",
                                        TitleText, kAskAnotherCopy);
        if (answer == IDNO || copies > kMaxCopies) {
            RaiseOtherInstance();
            LeaveInstances();
            return false;
        }
        // A later copy has its save-settings item grayed in OnCreate and gets its count in the
        // title.
        Shell.firstInstance = 0;
    } else {
        Shell.firstInstance = 1;
    }
    // Window classes belong to this process, so every copy registers its own.
    if (!RegisterClasses()) {
        LeaveInstances();
        return false;
    }
    if (!WindowsVersionAtLeast(3, 1)) {
        char text[80];
        std::snprintf(text, sizeof text, "Requires Windows Version %d.%d\n\n\rFound Windows Version %d.%d", 3, 1,
                      PlatformVersion() & 0xFF, PlatformVersion() >> 8);
        Beep(MB_ICONHAND);
        ShowMessageBox(kNoWindow, text, TitleText, kVersionStop);
        LeaveInstances();
        return false;
    }
    // The copy count replaces character 9 of TitleText; the third copy puts '3' there. Copies
    // never pass kMaxCopies, so the count is always one digit.
    if (Shell.firstInstance == 0) TitleText[9] = static_cast<char>('0' + copies);

    // These run before CreateWindowOf, which sends WM_CREATE and so runs OnCreate inside the call.
    RegisterGroupFormats();
    InstallShellDisplay();
    WindowId window = CreateWindowOf("Velmorin", TitleText, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, kNoWindow, 0);
    // This path is taken when OnCreate returns false, because WM_CREATE then answers -1 and
    // creation fails.
    if (window == kNoWindow) {
        LeaveInstances();
        return false;
    }
    ShowWindowAs(window, SW_SHOWNORMAL);
    UpdateWindowNow(window);
    TellIfSettingsCannotBeSaved();
    // One file opens by its content; several play as the list of a drop.
    if (files.size() == 1) OpenStartFile(files.front());
    else if (files.size() > 1) (void)OpenDroppedPaths(files);   // a failure has had its message
    return true;
}

// Accelerators are tried first, and only a message they do not translate is dispatched. The loop
// ends when the quit posted by OnDestroy arrives.
int RunMessageLoop()
{
    Message message;
    while (GetNextMessage(message)) {
        if (!TranslateAcceleratorFor(Shell.mainWindow, *Shell.accelerators, message)) DispatchMessageTo(message);
    }
    LeaveInstances();
    return QuitCode();
}

// After a normal close the main window is already gone, so this does nothing and does not call
// LeaveInstances a second time.
void FinishAtAbruptEnd()
{
    if (Shell.mainWindow == kNoWindow || !WindowExists(Shell.mainWindow)) return;
    ProfileSettings(kProfileWrite);
    DeleteDropList();
    LeaveInstances();
}

bool OnCreate(WindowId window)
{
    // The window procedure compares messages with this number in its default branch and skips it
    // while it is 0.
    Shell.helpMessage = RegisterMessageName("commdlg_help");
    Shell.openHook = FILEOPENHOOK;
    Shell.saveHook = FILESAVEHOOK;
    Shell.monochrome = ScreenCaps(NUMCOLORS) == 2 ? 1 : 0;
    // This must be set before PlaceStatusBar at the end, which sizes the bar from the main
    // window's client area.
    Shell.mainWindow = window;

    // The scroll bars start with zero length along one side, and the status bar starts at 100 by
    // 100; PlaceStatusBar then moves the bar into place or shrinks it to nothing.
    Shell.vScrollBar = CreateWindowOf("scrollbar", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 0, 0,
                                      SystemMetric(SM_CXVSCROLL), 0, window, kVScrollBarId);
    Shell.hScrollBar = CreateWindowOf("scrollbar", "", WS_CHILD | WS_VISIBLE | SBS_HORZ, 0, 0, 0,
                                      SystemMetric(SM_CYHSCROLL), window, kHScrollBarId);
    Shell.statusBar = CreateWindowOf("StatusBar", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, window, kStatusBarId);
    Shell.menu = WindowMenu(window);

    Shell.arrowCursor = kCursorShapeArrow;
    SetCurrentCursor(kCursorArrow);
    ShowCursorShape(Shell.arrowCursor);
    Shell.accelerators = &VelmorinAccelerator;

    CreateDefaultPalette();
    PaletteSet.display = kDefaultSlot;

    CurrentImage.progressPercent = 0;
    SlideShow.timerId = 0;
    SlideShow.dropListPath.clear();
    SlideShow.active = 0;
    SlideShow.paused = 0;
    CurrentImage.complete = 0;
    FileClose(InputFile);
    FileClose(SlideShow.listFile);

    // OnCommand ignores grayed items, so Looping does nothing until it is enabled.
    EnableMenuCommand(Shell.menu, kCmdLooping, false);
    lastOpenType = kFormatGif;
    lastSaveType = kFormatGif;
    View.fullScreen = 0;
    CheckMenuCommand(Shell.menu, kCmdFullScreen, false);
    CropSelection.cropMode = 0;
    yieldBusy = 0;

    // Names are shown in lower case unless WINFILE.INI sets LowerCase to a value other than 1.
    Shell.lowerCaseNames = ReadProfileInt("WINFILE.INI", "Settings", "LowerCase", 1) == 1 ? 1 : 0;
    ProfileSettings(kProfileRead);
    if (Settings.saveSettings && Shell.firstInstance == 1) CheckMenuCommand(Shell.menu, kCmdSaveSettings, true);
    // Later copies gray the save-settings item, so its command is ignored there.
    if (Shell.firstInstance == 0) EnableMenuCommand(Shell.menu, kCmdSaveSettings, false);
    CheckMenuCommand(Shell.menu, kCmdFit, Settings.fitImage != 0);
    ClearImage();
    PlaceStatusBar();
    // Drops are accepted last, so WM_DROPFILES only arrives once the state above is set.
    AcceptDroppedFiles(window, true);
    return true;
}

void OnDestroy()
{
    AcceptDroppedFiles(Shell.mainWindow, false);
    // A load that is yielding right now must not touch the picture freed here.
    cancelLoad = 1;
    ClearImage();
    PaletteSet.defaultPalette = Palette{};
    RefreshCursor();
    ShowHelp(kCloseHelp);
    ShowPlatformHelp(HELP_QUIT);
    // Full screen changed the use of the static colours; this hands them back to the system.
    if (View.fullScreen) SetStaticColourUse(SYSPAL_STATIC);
    if (SlideShow.timerId != 0) KillWindowTimer(Shell.mainWindow, kSlideTimerId);
    FileClose(InputFile);
    FileClose(SlideShow.listFile);
    DeleteDropList();
    Shell.openHook = nullptr;
    Shell.saveHook = nullptr;
    // The posted quit ends RunMessageLoop.
    PostQuit(0);
}

// WM_ENDSESSION runs this only when the session really ends; the settings are written first, then
// the window's resources are released as on destroy.
void OnEndSession()
{
    ProfileSettings(kProfileWrite);
    OnDestroy();
}
