/*
 * Runs the real viewer inside the test process, with a headless window system and Qt's offscreen
 * platform. It gives tests a user's input and ways to read back what shows. PrepareHeadless points
 * settings and the instance registry at the scratch folder and resets the shared core state.
 * StartViewerHeadless then runs the real start-up, and each input helper posts its message and
 * calls Pump, so it returns with the queue drained. MakeTestGif and TestGifColour share one
 * formula: index (3x + 5y) mod 256 in a palette of (i, 37i mod 256, 255 - i).
 */
#include "tests/shell/support/viewer_fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/display.h"
#include "core/state.h"
#include "core/yield.h"
#include "platform/qt/qt_host.h"
#include "platform/window/headless.h"
#include "platform/window/host.h"
#include "resources/main_menu.h"
#include "shell/shell.h"
#include "tests/support/test_support.h"

// fontconfig keeps a few blocks it no longer points to once Qt has loaded
// the fonts; the leak checker of the sanitizer build is told so.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

namespace {

uint8_t Index(int32_t x, int32_t y)
{
    // For example (2, 3) gives 6 + 15 = 21.
    return static_cast<uint8_t>((3 * x + 5 * y) % 256);
}

Colour PaletteColour(uint8_t i)
{
    // The cast wraps the green to 37i mod 256, as the Pillow script's palette does.
    return RgbColour(i, static_cast<uint8_t>(i * 37), static_cast<uint8_t>(255 - i));
}

} // namespace

void PrepareHeadless()
{
    // The last argument 0 keeps a platform the caller has already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string instances = ScratchPath("instances");
    std::filesystem::create_directories(instances);
    std::filesystem::permissions(instances, std::filesystem::perms::owner_all);   // private, as the records need
    setenv("VELMORIN_INSTANCE_DIR", instances.c_str(), 1);
    setenv("XDG_CONFIG_HOME", ScratchPath("config").c_str(), 1);
    ResetWindowSystem();
    StartHeadless();
    StartQtHost();
    SetScreenSize(1024, 768);
    ResetCore();
    Shell = ShellRecord{};
    CropSelection = CropSelectionRecord{};
    View = ViewRecord{};
    SlideShow.paused = 0;
    SlideShow.timerId = 0;
    std::strcpy(TitleText, "Velmorin  ");
}

bool StartViewerHeadless(const std::string& file)
{
    PrepareHeadless();
    // An empty name starts the viewer with no arguments.
    bool started = StartViewer(file.empty() ? std::vector<std::string>{} : std::vector<std::string>{file});
    // Handles what start-up queued, paints included, before the caller looks.
    Pump();
    return started;
}

void StopViewerHeadless()
{
    // Only if it still exists: a test may already have closed it.
    if (WindowExists(Shell.mainWindow)) DestroyWindowOf(Shell.mainWindow);
    LeaveInstances();
    ResetWindowSystem();
    // Host, headless record, display and load flags are reset, so the next test starts from
    // nothing.
    Host = kNullHost;
    Headless = HeadlessRecord{};
    InstallSilentDisplay();
    yieldBusy = 0;
    cancelLoad = 0;
}

void Pump()
{
    Message message;
    while (PeekNextMessage(message)) {
        // Accelerators are tried first, as the main loop does; a translated message is not
        // dispatched again.
        if (!TranslateAcceleratorFor(Shell.mainWindow, VelmorinAccelerator, message)) DispatchMessageTo(message);
    }
}

void PressKey(uint16_t key)
{
    PostMessageTo(Shell.mainWindow, WM_KEYDOWN, key, 0);
    Pump();
}

void Click(uint16_t message, uint16_t keys, int32_t x, int32_t y)
{
    // NoteMouse takes a client point of the main window and reaches the child under it.
    NoteMouse(Shell.mainWindow, message, keys, x, y);
    Pump();
}

void Command(uint16_t command)
{
    PostMessageTo(Shell.mainWindow, WM_COMMAND, command, 0);
    Pump();
}

void SetClientSize(int32_t width, int32_t height)
{
    Rect now = WindowRect(Shell.mainWindow);
    // AdjustedWindowRect gives the outer size for that client area; the window keeps its top-left
    // corner.
    Rect outer = AdjustedWindowRect(Rect{0, 0, width, height}, true);
    MoveWindowTo(Shell.mainWindow, now.left, now.top, outer.right - outer.left, outer.bottom - outer.top, true);
    Pump();
}

Colour SeenAt(int32_t x, int32_t y)
{
    return VisibleColourAt(Shell.mainWindow, x, y);
}

namespace {

std::vector<std::string> statusTexts;

void RecordStatusText(Surface&, const std::vector<Rect>&, int32_t, int32_t, const FontSpec&, Colour,
                      const std::string& text)
{
    statusTexts.push_back(text);
}

} // namespace

std::vector<std::string> StatusBarTexts()
{
    statusTexts.clear();
    // The recorder stays installed after this returns; the whole bar is invalidated and painted at
    // once so every field draws.
    Host.drawText = RecordStatusText;
    InvalidateArea(Shell.statusBar, nullptr, false);
    UpdateWindowNow(Shell.statusBar);
    return statusTexts;
}

std::string LastBox()
{
    return Headless.boxes.empty() ? "" : Headless.boxes.back().text;
}

std::string MakeTestGif(const std::string& name, int32_t width, int32_t height)
{
    std::string path = ScratchPath(name);
    // The script writes the same index and palette formulas as Index and PaletteColour, so
    // TestGifColour predicts every pixel.
    std::string script =
        "from PIL import Image\n"
        "w, h = " + std::to_string(width) + ", " + std::to_string(height) + "\n"
        "im = Image.new('P', (w, h))\n"
        "im.putpalette([c for i in range(256) for c in (i, (i * 37) % 256, 255 - i)])\n"
        "im.putdata([(3 * x + 5 * y) % 256 for y in range(h) for x in range(w)])\n"
        "im.save('" + path + "', optimize=False)\n";
    std::string scriptPath = ScratchPath(name + ".py");
    WriteFileBytes(scriptPath, std::vector<uint8_t>(script.begin(), script.end()));
    std::string output;
    // A nonzero exit fails the test with Python's output, but the path is still returned.
    EXPECT_EQ(RunCommand("/usr/bin/python3 " + scriptPath, &output), 0) << output;
    return path;
}

Colour TestGifColour(int32_t x, int32_t y)
{
    return PaletteColour(Index(x, y));
}
