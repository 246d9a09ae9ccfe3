/*
 * Sets up a process-wide fuzzing environment once, then gives each input an emptied core and a way
 * to write bytes to files. StartFuzzing must run before FuzzDirectory returns a usable path.
 */
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "core/display.h"
#include "core/image.h"
#include "core/state.h"

namespace {

std::string directory;

} // namespace

void StartFuzzing()
{
    // A non-empty directory marks set-up as done, so later calls return at once.
    if (!directory.empty()) return;
    CreateDefaultPalette();
    // Big enough for every picture a seed holds, small enough that a
    // header's claim costs little.
    PictureByteLimit = 4 << 20;
    // The process id keeps parallel fuzzing processes from sharing files.
    directory = (std::filesystem::temp_directory_path() / ("velmorin-fuzz-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(directory);
    std::atexit([] { std::filesystem::remove_all(directory); });
}

const std::string& FuzzDirectory()
{
    return directory;
}

void ResetForInput()
{
    InstallRecordingDisplay();
    Settings = SettingsRecord{};
    ClearImage();
    Recorded = DisplayRecord{};
}

bool WriteBytes(const std::string& path, const uint8_t* data, size_t size)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // A short write counts as failure.
    bool ok = ::write(fd, data, size) == static_cast<ssize_t>(size);
    ::close(fd);
    return ok;
}
