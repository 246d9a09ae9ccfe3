// Crop's costs: the in-place cut of a 4096 x 4096 8-bit picture beside a
// memmove of the same block, with the bytes it allocates, and the pixels one
// mouse move of a crop drag invalidates beside the picture's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/image.h"
#include "core/state.h"
#include "formats/drivers.h"
#include "platform/window/window_record.h"
#include "shell/shell.h"
#include "tests/shell/support/viewer_fixture.h"

namespace {

// Bytes asked of operator new while counting is on.
bool counting = false;
size_t allocated = 0;

constexpr int32_t kSide = 4096;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A complete 8-bit picture, as a reader leaves it.
void MakeBigPicture()
{
    uint8_t grey[256 * 3];
    for (int i = 0; i < 256 * 3; ++i) grey[i] = static_cast<uint8_t>(i / 3);
    // A bench picture is well within every limit: these cannot fail.
    (void)BuildPalette(kGlobalSlot, grey, 256, 0);
    (void)BuildBitmapInfo(kSide, kSide, 8, 256);
    for (size_t i = 0; i < CurrentImage.bits.size(); ++i) CurrentImage.bits[i] = static_cast<uint8_t>(i * 7);
    CurrentImage.complete = 1;
}

// counters: "vs_memmove" is the cut's time over a memmove of the whole
// block (at most 2 wanted); "bytes_allocated" what the cut allocated.
void BM_CropInPlace4096(benchmark::State& state)
{
    if (!StartViewerHeadless()) return state.SkipWithError("the viewer did not start");
    std::vector<uint8_t> spare(static_cast<size_t>(kSide) * kSide);
    double cut = 0, moved = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        MakeBigPicture();
        auto start = std::chrono::steady_clock::now();
        counting = true;
        allocated = 0;
        bool done = CropImage(1, 1, 1, 1);
        counting = false;
        double seconds = Seconds(start);
        if (!done) return state.SkipWithError("the cut was refused");
        state.SetIterationTime(seconds);
        cut += seconds;
        bytes = std::max(bytes, allocated);
        start = std::chrono::steady_clock::now();
        std::memmove(spare.data(), CurrentImage.bits.data(), CurrentImage.bits.size());
        benchmark::DoNotOptimize(spare.data());
        moved += Seconds(start);
    }
    state.counters["vs_memmove"] = cut / moved;
    state.counters["bytes_allocated"] = static_cast<double>(bytes);
    StopViewerHeadless();
}
BENCHMARK(BM_CropInPlace4096)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

size_t InvalidPixels()
{
    size_t pixels = 0;
    for (const Rect& r : FindWindowRecord(Shell.mainWindow)->invalid)
        pixels += static_cast<size_t>(r.right - r.left) * static_cast<size_t>(r.bottom - r.top);
    return pixels;
}

// counters: "pixels_invalidated" by one move of a drag, and its share of the picture.
void BM_OneDragMoveInvalidates(benchmark::State& state)
{
    if (!StartViewerHeadless()) return state.SkipWithError("the viewer did not start");
    SetClientSize(800, 600);
    if (SetCurrentPath(MakeTestGif("drag.gif", 600, 400)) != kOk || OpenByProbing() != kOk)
        return state.SkipWithError("the picture did not load");
    Pump();
    int16_t x = static_cast<int16_t>(View.originX + 300), y = static_cast<int16_t>(View.originY + 200);
    BeginCropSelection(x, y);
    DragCropSelection(MK_LBUTTON, static_cast<int16_t>(x - 100), static_cast<int16_t>(y - 100));
    Pump();
    size_t pixels = 0;
    int16_t step = 0;
    for (auto _ : state) {
        step = static_cast<int16_t>(step == 0 ? 1 : 0);
        DragCropSelection(MK_LBUTTON, static_cast<int16_t>(x - 100 - step), static_cast<int16_t>(y - 100 - step));
        pixels = InvalidPixels();
        Pump();
    }
    state.counters["pixels_invalidated"] = static_cast<double>(pixels);
    state.counters["share_of_picture"] = static_cast<double>(pixels) / (600.0 * 400.0);
    StopViewerHeadless();
}
BENCHMARK(BM_OneDragMoveInvalidates)->Unit(benchmark::kMicrosecond);

} // namespace

void* operator new(size_t size)
{
    if (counting) allocated += size;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
