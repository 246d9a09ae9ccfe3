/*
 * Builds the shared 2048 x 2048 bench pictures and times drivers against a plain memory copy.
 * MakeBenchPicture fills CurrentImage through the picture core, packs each generator's indices
 * into the row layout BuildBitmapInfo set up, and names a scratch file. ReadLoop and WriteLoop
 * time CopySeconds on that same pixel block first, then run the driver and report through
 * ReportAgainstCopy. ReadLoop needs the writer to make its file before reading, and both loops
 * delete the file at the end.
 */
#include "bench/raster_bench.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <vector>

#include "core/display.h"
#include "core/image.h"

uint8_t PhotoPixel(int x, int y, uint32_t noise)
{
    // The noise adds 0 to 3 to the level, and the cast keeps only 8 bits, so levels past 255 wrap.
    return static_cast<uint8_t>((x + 2 * y) / 48 + ((x / 64) ^ (y / 96)) % 7 + int(noise >> 30));
}

uint8_t PosterPixel(int x, int y, uint32_t noise)
{
    return static_cast<uint8_t>(((x / 40) * 3 + (y / 56) * 5 + int(noise >> 31)) % 16);
}

uint8_t DitherPixel(int x, int y, uint32_t)
{
    static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    // x * 16 / kBenchSide climbs from 0 to 15 across the width. At x = 1024 it is 8, so the cells
    // whose matrix entry is below 8 are set.
    return x * 16 / kBenchSide > kBayer[y % 4][x % 4] ? 1 : 0;
}

namespace {

// A true-colour pixel from a palette picture's index and its place: three
// channels that differ.
void SetTrueColour(uint8_t* pixel, uint8_t index, int x, int y)
{
    pixel[0] = index;
    pixel[1] = static_cast<uint8_t>(index ^ (x >> 3));
    pixel[2] = static_cast<uint8_t>(y >> 3);
}

} // namespace

void MakeBenchPicture(const BenchPicture& picture, const std::string& extension)
{
    InstallSilentDisplay();
    CreateDefaultPalette();
    ClearImage();
    uint8_t rgb[3 * 256];
    for (int i = 0; i < 3 * 256; ++i) rgb[i] = static_cast<uint8_t>(i * 7);
    // A bench picture is well within every limit: these cannot fail.
    if (picture.colours != 0) (void)BuildPalette(kGlobalSlot, rgb, picture.colours, 0);
    (void)BuildBitmapInfo(kBenchSide, kBenchSide, picture.bitCount, picture.colours);
    ImageRecord& image = CurrentImage;
    size_t stride = size_t{image.rowBytes} + image.rowPad;
    uint32_t seed = 7;
    for (int y = 0; y < kBenchSide; ++y) {
        // Picture row y lands in block row kBenchSide - 1 - y, because the block is stored
        // bottom-up. The stride includes rowPad.
        uint8_t* row = image.bits.data() + size_t(kBenchSide - 1 - y) * stride;
        for (int x = 0; x < kBenchSide; ++x) {
            seed = seed * 1103515245u + 12345u;
            uint8_t index = picture.pixel(x, y, seed);
            // Bits are ORed in, so the row bytes must start at zero. For 1 bit, x = 10 goes to
            // byte 1, bit 5. For 4 bits, an even x takes the high nibble.
            if (picture.bitCount == 1) row[x / 8] = static_cast<uint8_t>(row[x / 8] | index << (7 - x % 8));
            else if (picture.bitCount == 4) row[x / 2] = static_cast<uint8_t>(row[x / 2] | index << (x % 2 ? 0 : 4));
            else if (picture.bitCount == 24) SetTrueColour(row + 3 * x, index, x, y);
            else row[x] = index;
        }
    }
    image.complete = 1;
    image.bitsPerPixel = picture.bitCount;
    // The pid in the name keeps concurrent runs from sharing a file.
    std::string folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    image.path = folder + "/velmorin-bench-" + picture.name + "-" + std::to_string(getpid()) + extension;
}

double ProcessorSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double CopySeconds()
{
    const PixelBlock& bits = CurrentImage.bits;
    std::vector<uint8_t> to(bits.size());
    double best = 1e9;
    // Taking the fastest of 20 copies drops runs slowed by other work on the machine.
    for (int i = 0; i < 20; ++i) {
        double start = ProcessorSeconds();
        std::memcpy(to.data(), bits.data(), bits.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        best = std::min(best, ProcessorSeconds() - start);
    }
    return best;
}

void ReportAgainstCopy(benchmark::State& state, double loopSeconds, double copySeconds)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * kBenchSide * kBenchSide);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(CurrentImage.bits.size()));
    // For example, a loop of 2 s over 100 iterations is 0.02 s each; against a 0.004 s copy that
    // gives 5.
    state.counters["copy_ratio"] = loopSeconds / double(state.iterations()) / copySeconds;
}

void ReadLoop(benchmark::State& state, ErrorCode (*write)(), ErrorCode (*read)())
{
    if (write() != kOk) state.SkipWithError("the writer failed");
    double copySeconds = CopySeconds();
    std::string path = CurrentImage.path;
    double start = ProcessorSeconds();
    for (auto _ : state) {
        // The path is reset on every pass, so each read opens the writer's file whatever the last
        // read left behind.
        CurrentImage.path = path;
        if (read() != kOk) state.SkipWithError("the reader failed");
        benchmark::DoNotOptimize(CurrentImage.bits.data());
    }
    ReportAgainstCopy(state, ProcessorSeconds() - start, copySeconds);
    unlink(path.c_str());
}

void WriteLoop(benchmark::State& state, ErrorCode (*write)())
{
    double copySeconds = CopySeconds();
    double start = ProcessorSeconds();
    // Every write goes to the same path, so one unlink afterwards removes it.
    for (auto _ : state)
        if (write() != kOk) state.SkipWithError("the writer failed");
    ReportAgainstCopy(state, ProcessorSeconds() - start, copySeconds);
    unlink(CurrentImage.path.c_str());
}
