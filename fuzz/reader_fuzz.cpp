// libFuzzer target: one reader (VELMORIN_FUZZ_READER, set by the build) on
// any bytes, once with the debug reports off and once with them on; the
// reports go through the recording display, so every one is built and none
// is shown.
#include <cstddef>
#include <cstdint>

#include "core/image.h"
#include "core/state.h"
#include "formats/bmp.h"
#include "formats/drivers.h"
#include "formats/gif.h"
#include "formats/jpeg.h"
#include "formats/pcx.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzing();
    const std::string path = FuzzDirectory() + "/input";
    if (!WriteBytes(path, data, size)) return 0;
    for (uint16_t debug : {uint16_t{0}, uint16_t{1}}) {
        ResetForInput();
        Settings.debugEnabled = debug;
        CurrentImage.path = path;
        (void)VELMORIN_FUZZ_READER();   // any code will do; only a crash is a finding
    }
    return 0;
}
