// Our GIF writer beside giflib's EGifPutLine on the same 4096 x 4096 pixels:
// a photo-like picture in 256 colours and a dithered one in 2. Both write an
// 87a file with a global table to /tmp, ours through the Save path (with its
// temporary file and rename), giflib's with EGifOpenFileName. Each iteration
// runs both; the counters give each one's processor time and the ratios
// ours / giflib of time and of file size.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "core/display.h"
#include "core/image.h"
#include "formats/drivers.h"
#include "formats/gif.h"

namespace {

constexpr int kSide = 4096;

struct Picture {
    uint16_t bitCount;
    int colours;
    std::vector<uint8_t> pixels;    // top row first, one index each
};

// Soft light and shade: slow ramps and tiles with a little noise, so strings
// run a few pixels long.
const Picture& Photo()
{
    static const Picture picture = [] {
        Picture p{8, 256, std::vector<uint8_t>(size_t{kSide} * kSide)};
        uint32_t seed = 7;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                seed = seed * 1103515245u + 12345u;
                int level = (x + 2 * y) / 48 + ((x / 64) ^ (y / 96)) % 7 + int(seed >> 30);
                p.pixels[size_t(y) * kSide + size_t(x)] = static_cast<uint8_t>(level);
            }
        return p;
    }();
    return picture;
}

// A left-to-right ramp, ordered-dithered to black and white.
const Picture& Dither()
{
    static const Picture picture = [] {
        static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
        Picture p{1, 2, std::vector<uint8_t>(size_t{kSide} * kSide)};
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                p.pixels[size_t(y) * kSide + size_t(x)] = x * 16 / kSide > kBayer[y % 4][x % 4] ? 1 : 0;
        return p;
    }();
    return picture;
}

std::vector<uint8_t> GreyTable(int colours)
{
    std::vector<uint8_t> rgb;
    for (int i = 0; i < colours; ++i) rgb.insert(rgb.end(), 3, static_cast<uint8_t>(i * 255 / (colours - 1)));
    return rgb;
}

// The picture as a reader leaves it: palette, bottom-up packed rows, complete.
bool Install(const Picture& picture)
{
    InstallSilentDisplay();
    CreateDefaultPalette();
    ClearImage();
    std::vector<uint8_t> rgb = GreyTable(picture.colours);
    if (BuildPalette(kGlobalSlot, rgb.data(), size_t(picture.colours), 0) != kOk) return false;
    if (BuildBitmapInfo(kSide, kSide, picture.bitCount, uint32_t(picture.colours)) != kOk) return false;
    ImageRecord& image = CurrentImage;
    size_t stride = size_t{image.rowBytes} + image.rowPad;
    for (size_t y = 0; y < kSide; ++y) {
        uint8_t* row = image.bits.data() + (kSide - 1 - y) * stride;
        const uint8_t* from = picture.pixels.data() + y * kSide;
        if (picture.bitCount == 8) {
            std::copy(from, from + kSide, row);
            continue;
        }
        for (size_t x = 0; x < kSide; ++x) row[x / 8] = static_cast<uint8_t>(row[x / 8] | from[x] << (7 - x % 8));
    }
    image.complete = 1;
    SaveChoice = SaveChoiceRecord{kFormatGif, kSubGif87a, picture.bitCount};
    return true;
}

bool WithGiflib(const Picture& picture, const std::string& path)
{
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (gif == nullptr) return false;
    std::vector<uint8_t> rgb = GreyTable(picture.colours);
    ColorMapObject* map = GifMakeMapObject(picture.colours, reinterpret_cast<GifColorType*>(rgb.data()));
    bool ok = EGifPutScreenDesc(gif, kSide, kSide, picture.bitCount, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, kSide, kSide, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(kSide);
    for (size_t y = 0; ok && y < kSide; ++y) {
        std::copy_n(picture.pixels.data() + y * kSide, kSide, line.data());
        ok = EGifPutLine(gif, line.data(), kSide) == GIF_OK;
    }
    GifFreeMapObject(map);
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

// This thread's processor time: the machine may be busy with other work,
// and waiting for the disk is no part of encoding.
double CpuSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void Encode(benchmark::State& state, const Picture& (*make)())
{
    const Picture& picture = make();
    std::string base = "/tmp/velmorin-bench-encode-" + std::to_string(getpid());
    std::string ours = base + "-ours.gif", theirs = base + "-giflib.gif";
    if (!Install(picture)) state.SkipWithError("cannot make the picture");
    CurrentImage.path = ours;
    double oursSeconds = 0, theirSeconds = 0;
    for (auto _ : state) {
        double start = CpuSeconds();
        if (WriteGif() != kOk) state.SkipWithError("WriteGif failed");
        double middle = CpuSeconds();
        if (!WithGiflib(picture, theirs)) state.SkipWithError("giflib failed");
        oursSeconds += middle - start;
        theirSeconds += CpuSeconds() - middle;
    }
    double oursSize = double(std::filesystem::file_size(ours));
    double theirSize = double(std::filesystem::file_size(theirs));
    state.counters["ours_ms"] = oursSeconds * 1000 / double(state.iterations());
    state.counters["giflib_ms"] = theirSeconds * 1000 / double(state.iterations());
    state.counters["time_ratio"] = oursSeconds / theirSeconds;
    state.counters["size_ratio"] = oursSize / theirSize;
    std::remove(ours.c_str());
    std::remove(theirs.c_str());
}

BENCHMARK_CAPTURE(Encode, photo, Photo)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, dither, Dither)->Unit(benchmark::kMillisecond);

} // namespace
