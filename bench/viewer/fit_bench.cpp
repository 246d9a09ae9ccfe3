// Fit: redrawing a 4096 x 4096 picture fitted to the window after a resize
// costs the shown pixels, not the picture's. Processor time, 8 bits with a
// palette and 24-bit true colour.
#include <benchmark/benchmark.h>

#include "core/image.h"
#include "core/state.h"
#include "shell/shell.h"
#include "tests/shell/support/viewer_fixture.h"

namespace {

constexpr int32_t kSide = 4096;

// A complete picture, as a reader leaves it, laid out fitted.
bool MakeFittedPicture(uint16_t bitCount)
{
    uint8_t grey[256 * 3];
    for (int i = 0; i < 256 * 3; ++i) grey[i] = static_cast<uint8_t>(i / 3);
    if (BuildPalette(kGlobalSlot, grey, 256, 0) != kOk) return false;
    if (BuildBitmapInfo(kSide, kSide, bitCount, bitCount == 24 ? 0 : 256) != kOk) return false;
    for (size_t i = 0; i < CurrentImage.bits.size(); ++i) CurrentImage.bits[i] = static_cast<uint8_t>(i * 7);
    CurrentImage.complete = 1;
    Settings.fitImage = 1;
    LayoutView();
    Pump();
    return View.shownWidth < kSide;
}

// arg: bits a pixel. Each iteration resizes the window by a pixel and
// paints what the resize left to paint; the time is the process's CPU time.
void BM_RedrawFittedAfterResize(benchmark::State& state)
{
    if (!StartViewerHeadless()) return state.SkipWithError("the viewer did not start");
    SetClientSize(640, 480);
    if (!MakeFittedPicture(static_cast<uint16_t>(state.range(0))))
        return state.SkipWithError("the picture was not fitted");
    int32_t step = 0;
    for (auto _ : state) {
        step = 1 - step;
        SetClientSize(640 - step, 480 - step);
        Pump();
    }
    state.counters["shown_pixels"] = static_cast<double>(View.shownWidth) * View.shownHeight;
    StopViewerHeadless();
}
BENCHMARK(BM_RedrawFittedAfterResize)->Arg(8)->Arg(24)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace
