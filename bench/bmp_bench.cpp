// Our BMP reader and writer beside a plain memory copy of the picture's pixel
// block: photo-like and a drawing in 256 colours, a poster in 16, a dithered
// picture in 2, plain and (at 8 and 4 bits) run-length encoded, and a
// true-colour photo.
// Each reports pixels a second and copy_ratio, its time over the copy's.
#include <benchmark/benchmark.h>

#include "bench/raster_bench.h"
#include "core/image.h"
#include "formats/bmp.h"
#include "formats/drivers.h"

namespace {

// Flat areas crossed by thin lines, with a dot here and there: what
// run-length files usually hold (drawings, charts, screen shots).
uint8_t DrawingPixel(int x, int y, uint32_t noise)
{
    if ((x + y) % 97 == 0 || x % 151 == 0) return 255;
    if ((noise >> 22) == 0) return static_cast<uint8_t>(noise >> 8);
    return static_cast<uint8_t>((x / 128) * 16 + y / 128);
}

struct BmpCase {
    BenchPicture picture;
    SubFormat subFormat;
};

const BmpCase kPhoto{{"photo", 8, 256, PhotoPixel}, kSubBitmap};
const BmpCase kPhotoRle{{"photo_rle8", 8, 256, PhotoPixel}, kSubBitmapRle};
const BmpCase kDrawingRle{{"drawing_rle8", 8, 256, DrawingPixel}, kSubBitmapRle};
const BmpCase kPoster{{"poster", 4, 16, PosterPixel}, kSubBitmap};
const BmpCase kPosterRle{{"poster_rle4", 4, 16, PosterPixel}, kSubBitmapRle};
const BmpCase kDither{{"dither", 1, 2, DitherPixel}, kSubBitmap};
const BmpCase kTrueColour{{"truecolour", 24, 0, PhotoPixel}, kSubBitmap};

void MakeBmpPicture(const BmpCase& c)
{
    MakeBenchPicture(c.picture, ".bmp");
    SaveChoice = SaveChoiceRecord{kFormatBmp, c.subFormat, c.picture.bitCount};
}

void BmpRead(benchmark::State& state, const BmpCase& c)
{
    MakeBmpPicture(c);
    ReadLoop(state, WriteBmp, ReadBmp);
}

void BmpWrite(benchmark::State& state, const BmpCase& c)
{
    MakeBmpPicture(c);
    WriteLoop(state, WriteBmp);
}

BENCHMARK_CAPTURE(BmpRead, photo, kPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BmpWrite, photo, kPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BmpRead, photo_rle8, kPhotoRle)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BmpWrite, photo_rle8, kPhotoRle)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BmpRead, drawing_rle8, kDrawingRle)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BmpWrite, drawing_rle8, kDrawingRle)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BmpRead, poster, kPoster)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BmpWrite, poster, kPoster)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BmpRead, poster_rle4, kPosterRle)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BmpWrite, poster_rle4, kPosterRle)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BmpRead, dither, kDither)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BmpWrite, dither, kDither)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BmpRead, truecolour, kTrueColour)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BmpWrite, truecolour, kTrueColour)->Unit(benchmark::kMillisecond);

} // namespace
