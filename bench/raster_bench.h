// What the benchmarks of the raster readers and writers share: 2048 x 2048
// pictures made in the picture core, and timing beside a plain memory copy
// of their pixel block (the bytes a reader must fill and a writer must walk).
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "platform/base/strings.h"

constexpr int kBenchSide = 2048;

struct BenchPicture {
    const char* name;
    uint16_t bitCount;
    uint32_t colours;               // 0 for true colour, whose channels pixel() seeds
    uint8_t (*pixel)(int x, int y, uint32_t noise);
};

// Soft gradients with a little noise, in 256 colours.
uint8_t PhotoPixel(int x, int y, uint32_t noise);
// Flat blocks in 16 colours, a stray pixel now and then.
uint8_t PosterPixel(int x, int y, uint32_t noise);
// A 2-colour ordered dither of a ramp.
uint8_t DitherPixel(int x, int y, uint32_t noise);

// Leaves the picture in CurrentImage, complete, to be saved to a file in
// /dev/shm (so neither the disk nor a save's fsync is measured) named after
// it, with this extension.
void MakeBenchPicture(const BenchPicture& picture, const std::string& extension);
// The calling thread's processor time, system time included.
double ProcessorSeconds();
// Seconds for one plain copy of CurrentImage's pixel block: the best of a few.
double CopySeconds();
// Pixels and bytes of the pixel block a second, and copy_ratio: the loop's time per iteration over the copy's.
void ReportAgainstCopy(benchmark::State& state, double loopSeconds, double copySeconds);
// The picture made by MakeBenchPicture saved once and read in the loop, or
// saved in the loop, beside the copy; the file goes afterwards.
void ReadLoop(benchmark::State& state, ErrorCode (*write)(), ErrorCode (*read)());
void WriteLoop(benchmark::State& state, ErrorCode (*write)());
