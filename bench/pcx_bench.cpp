// Our PCX reader and writer beside a plain memory copy of the picture's pixel
// block, on a photo-like picture in 256 colours, a 16-colour poster (4 planes)
// and a dithered one in 2. Each reports pixels a second and copy_ratio, its
// time over the copy's.
#include <benchmark/benchmark.h>

#include "bench/raster_bench.h"
#include "core/image.h"
#include "formats/drivers.h"
#include "formats/pcx.h"

namespace {

const BenchPicture kPhoto{"photo", 8, 256, PhotoPixel};
const BenchPicture kPoster{"poster", 4, 16, PosterPixel};
const BenchPicture kDither{"dither", 1, 2, DitherPixel};

void MakePcxPicture(const BenchPicture& picture)
{
    MakeBenchPicture(picture, ".pcx");
    CurrentImage.subFormat = kSubPcx30;
}

void PcxRead(benchmark::State& state, const BenchPicture& c)
{
    MakePcxPicture(c);
    ReadLoop(state, WritePcx, ReadPcx);
}

void PcxWrite(benchmark::State& state, const BenchPicture& c)
{
    MakePcxPicture(c);
    WriteLoop(state, WritePcx);
}

BENCHMARK_CAPTURE(PcxRead, photo, kPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PcxWrite, photo, kPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PcxRead, poster, kPoster)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PcxWrite, poster, kPoster)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PcxRead, dither, kDither)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PcxWrite, dither, kDither)->Unit(benchmark::kMillisecond);

} // namespace
