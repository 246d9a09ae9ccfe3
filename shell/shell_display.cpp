// The core's display operations, answered by the main window and its children.
#include "core/display.h"
#include "core/state.h"
#include "platform/window/message_box.h"
#include "platform/window/scroll_bar.h"
#include "resources/commands.h"
#include "shell/shell.h"
#include "shell/status_bar.h"

namespace {

// 96 dots per inch.
constexpr int32_t kPixelsPerMeter = 3779;

// Shared by TakeMessage and DispatchTaken: a message must be taken before it is dispatched.
Message taken;

void ResetScrollBars()
{
    // Both ranges and positions go to zero without redrawing, and each bar is moved to an empty
    // rectangle.
    View.hScrollRange = View.vScrollRange = 0;
    for (WindowId bar : {Shell.hScrollBar, Shell.vScrollBar}) {
        SetScrollBarRange(bar, 0, 0, false);
        SetScrollBarPosition(bar, 0, false);
        // A show's step clears the empty picture once for every reader that
        // does not take its file: a bar already put away stays as it is.
        Rect place = WindowRect(bar);
        if (place.left != 0 || place.top != 0 || place.right != 0 || place.bottom != 0) MoveWindowTo(bar, 0, 0, 0, 0, true);
    }
}

void InvalidateClient(ClientBox r, bool erase)
{
    Rect rect{r.left, r.top, r.right, r.bottom};
    InvalidateArea(Shell.mainWindow, &rect, erase);
}

void LeaveCropMode()
{
    // Clears the crop flag and its menu check together, so the menu does not show crop mode once
    // this leaves it.
    CropSelection.cropMode = 0;
    CheckMenuCommand(Shell.menu, kCmdCrop, false);
}

bool TakeMessage()
{
    return PeekNextMessage(taken);
}

void DispatchTaken()
{
    // The main window's accelerators see the message first; only one they do not translate is
    // dispatched.
    if (!TranslateAcceleratorFor(Shell.mainWindow, *Shell.accelerators, taken)) DispatchMessageTo(taken);
}

void ShowBox(const char* text, const char* caption, MessageIcon icon)
{
    // Only exclamation boxes beep and carry that icon; any other icon kind shows a plain OK box.
    if (icon == kIconExclamation) {
        Beep(MB_ICONEXCLAMATION);
        ShowMessageBox(Shell.mainWindow, text, caption, MB_OK | MB_ICONEXCLAMATION);
    } else {
        ShowMessageBox(Shell.mainWindow, text, caption, MB_OK);
    }
}

int32_t PixelsPerMeter()
{
    return kPixelsPerMeter;
}

} // namespace

void InstallShellDisplay()
{
    // The entries are positional, so their order must follow DisplayOps's members; PixelsPerMeter
    // fills the last two, and the palette entry drops RealizeDisplayPalette's result.
    Display = DisplayOps{
        RepaintStatusBarField,
        InvalidateStatusBarField,
        LayoutView,
        ResetScrollBars,
        [] { RealizeDisplayPalette(); },
        InvalidateClient,
        [](bool erase) { InvalidateArea(Shell.mainWindow, nullptr, erase); },
        [] { UpdateWindowNow(Shell.mainWindow); },
        [](Command command, bool enabled) { EnableMenuCommand(Shell.menu, command, enabled); },
        LeaveCropMode,
        [](CursorKind cursor) { ShowCursorShape(cursor == kCursorWait ? kCursorShapeWait : kCursorShapeArrow); },
        TakeMessage,
        DispatchTaken,
        ShowBox,
        PixelsPerMeter,
        PixelsPerMeter,
    };
}
