/*
 * The no-toolkit host table lives here. Host starts as kNullHost, and InstallHost replaces it with
 * a toolkit's table; in headless mode the user's side stays headless.
 */
#include "platform/window/host.h"

#include "platform/window/file_dialog.h"
#include "platform/window/headless.h"

namespace {

void NoWait(int32_t) {}
void Nothing() {}
void NoWindow(WindowId) {}
void NoPresent(WindowId, const Rect&) {}
void NoCursor(CursorShape) {}
int32_t AnswerOk(WindowId, const std::string&, const std::string&, uint16_t) { return 1; }
void NoBeep(uint16_t) {}
void NoText(Surface&, const std::vector<Rect>&, int32_t, int32_t, const FontSpec&, Colour, const std::string&) {}
void NoSync(DialogState&) {}
// Reporting success means OpenManual never shows its "no web browser" box without a toolkit.
bool NoBrowser(const std::string&, const std::string&) { return true; }

Rect OldFileDialogSize(bool)
{
    return Rect{0, 0, 500, 300};
}

bool NoFileChooser(FileDialogState&)
{
    // Setting an error makes this a failure, not a cancel, which would leave the error at 0.
    SetFileDialogError(CDERR_DIALOGFAILURE);
    return false;
}

int32_t CharHeight(const FontSpec& font)
{
    // A negative height is a pixel height, a positive one is taken as is, and 0 becomes 13. For
    // -16 the metrics are {16, 12, 8, 16}, and "abc" is 3 × 8 = 24 wide.
    return font.height < 0 ? -font.height : (font.height > 0 ? font.height : 13);
}

TextMetrics FixedMetrics(const FontSpec& font)
{
    int32_t height = CharHeight(font);
    return TextMetrics{height, height * 4 / 5, height / 2, height};
}

int32_t FixedWidth(const FontSpec& font, const std::string& text)
{
    return static_cast<int32_t>(text.size()) * (CharHeight(font) / 2);
}

} // namespace

// The entries are positional, so their order must follow the fields of HostOps.
const HostOps kNullHost = {
    NoWait, Nothing, NoWindow, NoWindow, NoWindow, NoPresent, NoWindow, NoWindow, NoCursor,
    NoText, FixedMetrics, FixedWidth,
    AnswerOk, NoBeep, ShowDialogHeadless, NoSync, OldFileDialogSize, NoFileChooser, NoBrowser,
};

HostOps Host = kNullHost;
std::string ToolkitVersion;

void InstallHost(const HostOps& host)
{
    Host = Headless.on ? WithHeadlessUser(host) : host;
}
