// libFuzzer target: the GIF reader on any bytes, with the debug reports on so
// that they are built for every block too. The input goes to a memory file,
// which the reader opens by its /proc path as it would open a picture.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/display.h"
#include "core/drivers.h"
#include "core/image.h"
#include "core/state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int fd = [] {
        InstallSilentDisplay();
        CreateDefaultPalette();
        PictureByteLimit = 16 << 20;   // big enough for real pictures, small enough to stay fast
        Settings.debugEnabled = 1;
        return memfd_create("gif-fuzz", 0);
    }();
    if (fd < 0 || ftruncate(fd, 0) != 0) return 0;
    if (pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
    CurrentImage.path = "/proc/self/fd/" + std::to_string(fd);
    ReadGif();
    return 0;
}
