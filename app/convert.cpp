// velmorin-convert: the viewer's readers and writers without a window.
#include "app/convert.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/display.h"
#include "core/drivers.h"
#include "core/image.h"
#include "core/state.h"

namespace {

const char kUsage[] =
    "usage: velmorin-convert IN OUT.ppm\n"
    "       velmorin-convert --info IN\n"
    "       velmorin-convert --help\n";

const char kHelp[] =
    "Reads a GIF picture (any file the viewer opens) and writes it out.\n"
    "\n"
    "  velmorin-convert IN OUT.ppm   write the picture as a binary PPM, in the\n"
    "                                colours the viewer would show\n"
    "  velmorin-convert --info IN    print every block report of IN (caption line,\n"
    "                                then its text) in file order\n"
    "\n"
    "A file that cannot be read prints the viewer's message to standard error\n"
    "and exits with 1; a bad command line exits with 2.\n"
    "VELMORIN_PICTURE_LIMIT_MB caps the memory one picture may take (default 1024).\n";

void PrintBox(const char* text, const char* caption, MessageIcon icon)
{
    if (icon == kIconNone) {
        std::printf("%s\n%s\n", caption, text);
    } else {
        std::fprintf(stderr, "%s\n", text);
    }
}

bool HasExtension(const std::string& path, const char* extension)
{
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    return strcasecmp(path.c_str() + dot + 1, extension) == 0;
}

bool WritePpm(const std::string& path)
{
    const ImageRecord& image = CurrentImage;
    File out;
    if (!FileCreate(out, path)) return false;
    uint32_t width = static_cast<uint32_t>(image.infoHeader.width);
    uint32_t height = static_cast<uint32_t>(image.infoHeader.height);
    char header[64];
    int headerLength = std::snprintf(header, sizeof header, "P6\n%u %u\n255\n", width, height);
    bool ok = FileWrite(out, header, static_cast<size_t>(headerLength));
    size_t stride = size_t{image.rowBytes} + image.rowPad;
    uint32_t bitCount = image.infoHeader.bitCount;
    std::string row(size_t{width} * 3, '\0');
    for (uint32_t y = 0; ok && y < height; ++y) {
        const uint8_t* source = image.bits.data() + (height - 1 - y) * stride;
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t index;
            if (bitCount == 1) index = (source[x / 8] >> (7 - x % 8)) & 1;
            else if (bitCount == 4) index = (source[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
            else index = source[x];
            Rgb colour = DisplayColour(index);
            row[3 * x] = static_cast<char>(colour.red);
            row[3 * x + 1] = static_cast<char>(colour.green);
            row[3 * x + 2] = static_cast<char>(colour.blue);
        }
        ok = FileWrite(out, row.data(), row.size());
    }
    if (!ok) {
        FileDiscard(out);
        return false;
    }
    return FileCommit(out);
}

int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// Loads path as the viewer's Open command would; false after the message.
bool Load(const std::string& path)
{
    uint16_t code = SetCurrentPath(path);
    if (code != 0) {
        ReportError(code, kFormatNone);
        return false;
    }
    return LoadByExtension() == 0;
}

} // namespace

int RunConverter(int argc, char** argv)
{
    Display = kSilentDisplay;
    Display.messageBox = PrintBox;
    ApplyPictureLimitFromEnvironment();
    CreateDefaultPalette();
    ClearImage();

    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        std::fputs("\n", stdout);
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--info") == 0) {
        Settings.debugEnabled = 1;
        return Load(argv[2]) ? 0 : 1;
    }
    if (argc != 3 || argv[1][0] == '-' || argv[2][0] == '-') return Usage();
    std::string output = argv[2];
    if (!HasExtension(output, "ppm")) return Usage();
    if (!Load(argv[1])) return 1;
    if (!CurrentImage.complete) {
        std::fprintf(stderr, "%s holds no picture.\n", argv[1]);
        return 1;
    }
    if (!WritePpm(output)) {
        std::fprintf(stderr, "Unable to write %s.\n", output.c_str());
        return 1;
    }
    return 0;
}
