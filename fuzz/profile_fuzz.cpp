// libFuzzer target: the settings file's parser. The bytes are the profile
// file; every key of the settings is read as text and as a number, and a
// key is written and another deleted, which parses and rewrites the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/base/profile.h"

namespace {

const char* const kKeys[] = {
    "Save Settings", "Size and Location", "Left", "Top", "Right", "Bottom", "Invert Cropped Area",
    "Background Cropped Area", "Debug Enabled", "CPU Sharing Enabled", "Frame Image",
    "Horizontally Center Image", "Vertically Center Image", "Status Bar Visible", "Continuous Looping",
    "Delay Time",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzing();
    static const bool placed = setenv("XDG_CONFIG_HOME", FuzzDirectory().c_str(), 1) == 0 &&
                               std::filesystem::create_directories(ProfileDirectory());
    if (!placed) return 0;
    const std::string file = "velmorin.ini";
    if (!WriteBytes(ProfileDirectory() + "/" + file, data, size)) return 0;
    for (const char* key : kKeys) {
        ReadProfileString(file, "velmorin", key, "NO", 40);
        ReadProfileInt(file, "VELMORIN", key, 10);
    }
    WriteProfileString(file, "velmorin", "Left", "-12");
    DeleteProfileKey(file, "Velmorin", "Top");
    ReadProfileInt(file, "velmorin", "Left", 0);
    return 0;
}
