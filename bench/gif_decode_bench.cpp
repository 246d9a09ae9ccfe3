// Our GIF decoder beside giflib's DGifSlurp on the same bytes: two 4096 x
// 4096 pictures, a photo-like one in 256 colours and a dithered one in 2.
// giflib reads the bytes from memory through a read callback; ours reads
// them from a file in /tmp, which the first run leaves in the page cache, so
// both decode without touching a disk. The last lines give ours / giflib.
// Our decoder's own memory beside the picture is its 61,544-byte context
// (the string table) and a line buffer of rowBytes + 16 bytes: 64 KB for
// these pictures. bench/decode_profile.sh counts both decoders' instructions.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>

#include "core/display.h"
#include "core/image.h"
#include "formats/drivers.h"
#include "formats/gif.h"
#include "tests/support/giflib_oracle.h"

namespace {

constexpr int kSide = 4096;

struct Sample {
    std::vector<uint8_t> bytes;
    std::string path;
};

uint32_t NextRandom(uint32_t& seed)
{
    seed = seed * 1664525 + 1013904223;
    return seed >> 16;
}

std::vector<Rgb> GreyRamp(int count)
{
    std::vector<Rgb> colours;
    for (int i = 0; i < count; ++i) {
        uint8_t level = static_cast<uint8_t>(i * 255 / (count - 1));
        colours.push_back(Rgb{level, level, level});
    }
    return colours;
}

// Smooth diagonal gradients with a little noise: strings of a few pixels.
GiflibImage PhotoLike()
{
    GiflibImage image;
    image.width = image.height = kSide;
    image.pixels.resize(size_t{kSide} * kSide);
    uint32_t seed = 1;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            int base = (x / 3 + y / 5 + (x * y >> 14)) % 256;
            image.pixels[size_t(y) * kSide + x] = static_cast<uint8_t>((base + NextRandom(seed) % 3) % 256);
        }
    return image;
}

// A gradient from black to white, error-diffused to 2 colours.
GiflibImage Dithered()
{
    GiflibImage image;
    image.width = image.height = kSide;
    image.pixels.resize(size_t{kSide} * kSide);
    std::vector<int> error(kSide + 2, 0), below(kSide + 2, 0);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            int wanted = (x + y) * 255 / (2 * kSide - 2) + error[x + 1];
            int got = wanted >= 128 ? 255 : 0;
            image.pixels[size_t(y) * kSide + x] = got ? 1 : 0;
            int rest = wanted - got;
            error[x + 2] += rest * 7 / 16;
            below[x] += rest * 3 / 16;
            below[x + 1] += rest * 5 / 16;
            below[x + 2] += rest / 16;
        }
        error.swap(below);
        std::fill(below.begin(), below.end(), 0);
    }
    return image;
}

std::vector<std::string> madeFiles;

Sample MakeSample(GiflibImage image, int colours, const char* name)
{
    Sample sample;
    sample.bytes = EncodeWithGiflib(GiflibFile{kSide, kSide, 0, GreyRamp(colours), {std::move(image)}});
    sample.path = std::string("/tmp/velmorin-bench-") + name + "-" + std::to_string(getpid()) + ".gif";
    FILE* out = std::fopen(sample.path.c_str(), "wb");
    if (out == nullptr || sample.bytes.empty() ||
        std::fwrite(sample.bytes.data(), 1, sample.bytes.size(), out) != sample.bytes.size()) {
        std::fprintf(stderr, "cannot make %s\n", sample.path.c_str());
        std::exit(1);
    }
    std::fclose(out);
    madeFiles.push_back(sample.path);
    return sample;
}

const Sample& Photo()
{
    static const Sample sample = MakeSample(PhotoLike(), 256, "photo");
    return sample;
}

const Sample& Dither()
{
    static const Sample sample = MakeSample(Dithered(), 2, "dither");
    return sample;
}

void GifRead(benchmark::State& state, const Sample& (*picture)())
{
    const Sample& sample = picture();
    InstallSilentDisplay();
    CreateDefaultPalette();
    for (auto _ : state) {
        CurrentImage.path = sample.path;
        if (ReadGif() != kOk) state.SkipWithError("ReadGif failed");
        benchmark::DoNotOptimize(CurrentImage.bits.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample.bytes.size()));
}

struct MemoryCursor {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

int ReadMemory(GifFileType* gif, GifByteType* into, int count)
{
    auto* cursor = static_cast<MemoryCursor*>(gif->UserData);
    size_t n = std::min(size_t(count), cursor->bytes->size() - cursor->at);
    std::memcpy(into, cursor->bytes->data() + cursor->at, n);
    cursor->at += n;
    return static_cast<int>(n);
}

void GiflibSlurp(benchmark::State& state, const Sample& (*picture)())
{
    const Sample& sample = picture();
    for (auto _ : state) {
        MemoryCursor cursor{&sample.bytes, 0};
        int error = 0;
        GifFileType* gif = DGifOpen(&cursor, ReadMemory, &error);
        if (gif == nullptr || DGifSlurp(gif) != GIF_OK) state.SkipWithError("DGifSlurp failed");
        if (gif != nullptr) {
            benchmark::DoNotOptimize(gif->SavedImages);
            DGifCloseFile(gif, &error);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample.bytes.size()));
}

BENCHMARK_CAPTURE(GifRead, photo, Photo)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GiflibSlurp, photo, Photo)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GifRead, dither, Dither)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GiflibSlurp, dither, Dither)->Unit(benchmark::kMillisecond);

// Prints the table as usual, then ours / giflib for each picture.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // CPU time, not wall time: the figures stay fair on a busy machine.
        // With repetitions the median, which comes after the single runs, wins.
        for (const Run& run : runs) {
            bool single = run.run_type == Run::RT_Iteration;
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((single || median) && !run.error_occurred) times_[run.run_name.str()] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const char* picture : {"photo", "dither"}) {
            auto ours = times_.find(std::string("GifRead/") + picture);
            auto theirs = times_.find(std::string("GiflibSlurp/") + picture);
            if (ours == times_.end() || theirs == times_.end()) continue;
            std::printf("ours / giflib, %s: %.2f\n", picture, ours->second / theirs->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const std::string& path : madeFiles) std::remove(path.c_str());
    return 0;
}
