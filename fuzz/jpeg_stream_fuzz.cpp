// libFuzzer target: the converter's streamed JPEG decoding (StreamJpeg) on
// any bytes; every byte of every row handed out is read, so that a group of
// rows longer than its buffer is a finding.
#include <cstddef>
#include <cstdint>

#include "core/image.h"
#include "core/state.h"
#include "formats/jpeg.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzing();
    const std::string path = FuzzDirectory() + "/input";
    if (!WriteBytes(path, data, size)) return 0;
    ResetForInput();
    CurrentImage.path = path;
    size_t rowBytes = 0;
    volatile uint8_t sum = 0;
    JpegRowSink sink;
    sink.begin = [&](uint32_t width, uint32_t) {
        rowBytes = size_t{width} * 3;
        return kOk;
    };
    sink.rows = [&](const uint8_t* rows, uint32_t count) {
        uint8_t s = 0;
        for (size_t i = 0; i < count * rowBytes; ++i) s = static_cast<uint8_t>(s + rows[i]);
        sum = s;
        return kOk;
    };
    bool turned = false;
    (void)StreamJpeg(sink, turned);   // any code will do; only a crash is a finding
    return 0;
}
