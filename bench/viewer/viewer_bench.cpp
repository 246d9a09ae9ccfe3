// The viewer's costs against the converter's: loading a 4096 x 4096 picture
// in the headless viewer with "CPU Sharing Enabled" (a paint and a yield per
// row) beside the same load without a window, and repainting one finished
// row beside repainting the whole view.
#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/display.h"
#include "core/image.h"
#include "core/state.h"
#include "formats/drivers.h"
#include "platform/window/host.h"
#include "shell/shell.h"
#include "tests/shell/support/viewer_fixture.h"
#include "tests/support/test_support.h"

namespace {

constexpr int kSide = 4096;

// Ratios are of processor time: the machines that run this are shared.
double ProcessorSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// A 4096 x 4096 GIF of shifted ramps, made once with Pillow.
const std::string& BigGif()
{
    static std::string path;
    if (!path.empty()) return path;
    path = ScratchPath("big4096.gif");
    if (std::filesystem::exists(path)) return path;
    std::string script = ScratchPath("make_big.py");
    std::ofstream(script) << "from PIL import Image\n"
                             "n = 4096\n"
                             "ramp = bytes(range(256)) * 16\n"
                             "data = b''.join(ramp[(5 * y) % 256:] + ramp[:(5 * y) % 256] for y in range(n))\n"
                             "im = Image.frombytes('P', (n, n), data)\n"
                             "im.putpalette([c for i in range(256) for c in (i, (i * 37) % 256, 255 - i)])\n"
                             "im.save('" << path << "')\n";
    if (RunCommand("/usr/bin/python3 " + script) != 0) path.clear();
    return path;
}

// The converter's load: the core alone, no window.
double ConverterLoadSeconds(const std::string& path)
{
    Display = kSilentDisplay;
    CreateDefaultPalette();
    if (SetCurrentPath(path) != kOk) return -1;
    double start = ProcessorSeconds();
    ErrorCode code = LoadByExtension();
    double seconds = ProcessorSeconds() - start;
    return code == kOk ? seconds : -1;
}

bool StartHeadlessViewer()
{
    if (!StartViewerHeadless()) return false;
    SetScreenSize(1280, 1024);
    Settings.cpuSharingEnabled = 1;
    Settings.centerHorizontally = Settings.centerVertically = 1;
    return true;
}

void BM_ConverterLoad4096(benchmark::State& state)
{
    const std::string& path = BigGif();
    if (path.empty()) return state.SkipWithError("could not make the picture");
    for (auto _ : state) benchmark::DoNotOptimize(ConverterLoadSeconds(path));
}
BENCHMARK(BM_ConverterLoad4096)->Unit(benchmark::kMillisecond)->Iterations(3);

// counters: "vs_converter" is the viewer's time over the converter's (at most 1.5 wanted).
void BM_ViewerLoad4096WithSharing(benchmark::State& state)
{
    const std::string& path = BigGif();
    if (path.empty()) return state.SkipWithError("could not make the picture");
    double converter = 1e9;
    for (int i = 0; i < 3; ++i) converter = std::min(converter, ConverterLoadSeconds(path));
    if (!StartHeadlessViewer()) return state.SkipWithError("the viewer did not start");
    double viewer = 1e9;
    for (auto _ : state) {
        if (SetCurrentPath(path) != kOk) return state.SkipWithError("the path was refused");
        double start = ProcessorSeconds();
        ErrorCode code = OpenByProbing();
        Pump();
        viewer = std::min(viewer, ProcessorSeconds() - start);
        if (code != kOk) state.SkipWithError("the load failed");
    }
    state.counters["vs_converter"] = viewer / converter;
    StopViewerHeadless();
}
BENCHMARK(BM_ViewerLoad4096WithSharing)->Unit(benchmark::kMillisecond)->Iterations(3);

// counters: "vs_whole_view" is one row's repaint over the whole view's.
void BM_RepaintOneFinishedRow(benchmark::State& state)
{
    const std::string& path = BigGif();
    if (path.empty() || !StartHeadlessViewer()) return state.SkipWithError("no viewer or picture");
    if (SetCurrentPath(path) != kOk || OpenByProbing() != kOk) return state.SkipWithError("the picture did not load");
    Pump();
    auto timeOf = [](auto repaint) {
        double start = ProcessorSeconds();
        for (int i = 0; i < 50; ++i) repaint(i);
        return (ProcessorSeconds() - start) / 50;
    };
    double whole = timeOf([](int) {
        InvalidateArea(Shell.mainWindow, nullptr, false);
        UpdateWindowNow(Shell.mainWindow);
    });
    int32_t row = kSide / 2;
    for (auto _ : state) {
        InvalidatePictureRow(row);
        UpdateWindowNow(Shell.mainWindow);
    }
    double one = timeOf([row](int) {
        InvalidatePictureRow(row);
        UpdateWindowNow(Shell.mainWindow);
    });
    state.counters["vs_whole_view"] = one / whole;
    StopViewerHeadless();
}
BENCHMARK(BM_RepaintOneFinishedRow)->Unit(benchmark::kMicrosecond);

} // namespace
