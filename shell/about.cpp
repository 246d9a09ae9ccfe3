// The About box: the program's name, its version and the system's, and the
// logo in a disabled owner-drawn button.
#include <algorithm>
#include <cstring>

#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/window/host.h"
#include "platform/window/message_box.h"
#include "resources/logos.h"
#include "resources/version.h"
#include "shell/dialogs.h"
#include "shell/shell.h"

namespace {

// A screen at least this many pixels wide gets the 1024 logo, and a narrower one gets the 640
// logo.
constexpr int32_t kWideScreen = 1024;

// Does a linear search by name over both logos. It gives nullptr when no name matches, and
// PaintLogo then draws nothing.
const LogoPicture* FindLogo(const char* name)
{
    for (const LogoPicture& logo : kLogos)
        if (std::strcmp(logo.name, name) == 0) return &logo;
    return nullptr;
}

// Each byte holds two 4-bit palette indexes, with the even x in the high nibble. Rows round up to
// whole bytes. For example, with width 5 a row takes 3 bytes, so (3, 1) reads byte 1*3+1 = 4 and
// takes its low nibble.
uint8_t LogoIndex(const LogoPicture& logo, int32_t x, int32_t y)
{
    uint8_t pair = logo.pixels[static_cast<size_t>(y) * static_cast<size_t>((logo.width + 1) / 2) + x / 2];
    return x % 2 ? pair & 0x0F : pair >> 4;
}

} // namespace

// The system version line starts empty and is filled in at WM_INITDIALOG. The logo button has no
// text because its whole face is drawn by PaintLogo.
const DialogTemplate VelmorinAboutBox = {
    "Velmorin - About", 8, "Helv", 154, 69, {
        {kNoControlId, ControlKind::kStatic, "Velmorin", 0, 5, 144, 8, SS_CENTER},
        {kNoControlId, ControlKind::kStatic, std::string("Version ") + kVersionText, 0, 15, 144, 8, SS_CENTER},
        {kSystemVersionText, ControlKind::kStatic, "", 0, 35, 144, 8, SS_CENTER},
        {kLogoButton, ControlKind::kOwnerDrawButton, "", 40, 46, 71, 21, WS_TABSTOP},
        {kNoControlId, ControlKind::kIcon, "VelmorinIcon", 10, 5, 16, 26, 0},
    }};

std::string SystemVersionLine()
{
    // The comma and toolkit part are added only when a toolkit version is known.
    return ToolkitVersion.empty() ? RunningSystemText() : RunningSystemText() + ", " + ToolkitVersion;
}

// Stretches the logo by nearest neighbour and clips to the surface. Each target pixel takes source
// x*logo.width/width, with 64-bit products so they cannot overflow. For example, a logo 100 wide
// drawn 50 wide maps x = 10 to source 20. A zero width or height runs no loop, so there is no
// division by zero.
void PaintLogo(Surface& surface, int32_t width, int32_t height)
{
    const LogoPicture* logo =
        FindLogo(SystemMetric(SM_CXSCREEN) >= kWideScreen ? "morvekLogo1024" : "morvekLogo640");
    if (logo == nullptr) return;
    width = std::min(width, surface.width);
    height = std::min(height, surface.height);
    for (int32_t y = 0; y < height; ++y) {
        uint32_t* row = surface.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(surface.width);
        int32_t sourceY = static_cast<int32_t>(int64_t{y} * logo->height / height);
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* rgb = logo->palette[LogoIndex(*logo, static_cast<int32_t>(int64_t{x} * logo->width / width), sourceY)];
            // Packs an opaque alpha with the palette's red, green and blue.
            row[x] = 0xFF000000u | uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
        }
    }
}

int32_t APPABOUTDIALOG(WindowId dialog, uint16_t message, uint16_t wParam, int32_t lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        CentreDialogWindow(dialog);
        SetControlText(ControlOf(dialog, kSystemVersionText), SystemVersionLine());
        EnableControl(ControlOf(dialog, kLogoButton), false);
        return 1;
    case WM_DRAWITEM: {
        DrawItemRecord& item = DrawItemOf(lParam);
        // Only a full draw of the logo button is handled. The item rectangle's right and bottom
        // are passed as the width and height.
        if (item.controlId != kLogoButton || !(item.action & ODA_DRAWENTIRE)) return 0;
        PaintLogo(*item.surface, item.item.right, item.item.bottom);
        return 1;
    }
    case WM_COMMAND:
        // OK and Cancel both close the box, and the button's id becomes its result.
        if (wParam != IDOK && wParam != IDCANCEL) return 0;
        EndDialogWith(dialog, wParam);
        return 1;
    default:
        return 0;
    }
}

void RunAboutDialog()
{
    RunDialog(VelmorinAboutBox, APPABOUTDIALOG);
}
