/*
 * Reads binary PPM screenshots into RGB bytes, and builds the shell lines that start the viewer
 * under X with its settings and instance registry in this test's scratch folder. ReadPpm takes the
 * width, height and maximum from the text header, then copies width x height x 3 bytes that follow
 * it. Any other magic or maximum, or a file too short for its pixels, gives an empty Screenshot.
 */
#include "tests/shell/support/screenshot.h"

#include <sstream>

#include "tests/support/test_support.h"

Screenshot ReadPpm(const std::string& path)
{
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    Screenshot image;
    std::string text(bytes.begin(), bytes.end());
    std::istringstream in(text);
    std::string magic;
    int maximum = 0;
    in >> magic >> image.width >> image.height >> maximum;
    if (magic != "P6" || maximum != 255) return Screenshot{};
    // tellg stands just after the maximum; one whitespace byte separates it from the pixels.
    size_t start = static_cast<size_t>(in.tellg()) + 1;
    size_t size = 3 * static_cast<size_t>(image.width) * image.height;
    if (start + size > bytes.size()) return Screenshot{};
    image.rgb.assign(bytes.begin() + static_cast<ptrdiff_t>(start), bytes.begin() + static_cast<ptrdiff_t>(start + size));
    return image;
}

std::string StartViewerScript(const std::string& picture)
{
    // Polls up to 150 times, 0.1 s apart, for a window whose name matches the xdotool pattern,
    // then waits 2 s more; if none comes, $window is left empty.
    return "export VELMORIN_INSTANCE_DIR=" + ScratchPath("instances") + " XDG_CONFIG_HOME=" + ScratchPath("config") +
           "\nmkdir -p $VELMORIN_INSTANCE_DIR\nunset QT_QPA_PLATFORM\n" + VELMORIN_VIEWER + " " + picture +
           " & viewer=$!\n"
           "for i in $(seq 150); do window=$(xdotool search --name '^Velmorin  $' | head -n 1); "
           "[ -n \"$window\" ] && break; sleep 0.1; done\n"
           "sleep 2\n";
}
