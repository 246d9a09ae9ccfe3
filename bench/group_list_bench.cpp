// A group list of delay and directory entries before its one picture: the
// first step reads them all, one byte per read call, holding only the entry
// at hand. Counters: entries a second, and the process's peak resident
// memory during the step beside its resident memory before it (kB), so a
// list of 10,000 and one of 1,000,000 entries can be compared.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/image.h"
#include "core/state.h"
#include "formats/drivers.h"
#include "groups/slide_show.h"
#include "platform/base/file.h"
#include "platform/base/strings.h"

namespace {

// A 1 x 1 GIF 87a: two colours, one LZW data block (clear, 0, end).
const uint8_t kTinyGif[] = {
    'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF,
    0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B,
};

// VmRSS or VmHWM of this process, in kB.
long StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size() + 1);
    return -1;
}

// Starts a fresh peak: VmHWM drops to the present resident size.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

bool WriteBytes(const std::string& path, const void* data, size_t size)
{
    File file;
    return FileCreate(file, path) && FileWrite(file, data, size) && FileCommit(file);
}

void GroupListFirstStep(benchmark::State& state)
{
    const long entries = state.range(0);
    char folder[] = "/tmp/velmorin-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) return state.SkipWithError("no scratch folder");
    std::string dir = folder, list = dir + "/LONG.VLS";
    if (!WriteBytes(dir + "/p.gif", kTinyGif, sizeof kTinyGif)) return state.SkipWithError("no picture");
    File out;
    FileCreate(out, list);
    std::string directoryLine = dir + "\r\n";
    for (long i = 0; i < entries; ++i) {
        const std::string& line = i % 2 == 0 ? directoryLine : std::string("7\r\n");
        FileWrite(out, line.data(), line.size());
    }
    FileWrite(out, "p.gif\r\n", 7);
    if (!FileCommit(out)) return state.SkipWithError("list not written");

    // Bare names are searched along PATH too: one directory keeps the count of
    // look-ups per delay entry the same on every machine.
    std::string oldPath = std::getenv("PATH");
    setenv("PATH", "/usr/bin", 1);
    long before = 0, peak = 0;
    for (auto _ : state) {
        CurrentImage.path = list;
        CurrentImage.fileTitle = "LONG.VLS";
        before = StatusKb("VmRSS:");
        ResetPeak();
        if (StepSlideShow() != kOk || CurrentImage.path != dir + "/p.gif") state.SkipWithError("the picture was not shown");
        peak = StatusKb("VmHWM:");
        SlideShow.active = 0;
        FileClose(SlideShow.listFile);
    }
    setenv("PATH", oldPath.c_str(), 1);
    state.counters["entries_per_s"] =
        benchmark::Counter(static_cast<double>(entries) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["rss_before_kB"] = static_cast<double>(before);
    state.counters["peak_rss_kB"] = static_cast<double>(peak);
    std::remove(list.c_str());
    std::remove((dir + "/p.gif").c_str());
    rmdir(folder);
}

BENCHMARK(GroupListFirstStep)->Arg(10000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
