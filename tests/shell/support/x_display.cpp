/*
 * Runs the built viewer on a private Xvfb display from a shell script, and checks what the screen
 * shows. RunOnXDisplay writes a settings file and the script into scratch folders, and runs the
 * script up to five times on new display numbers while connections are refused. The script
 * snippets here are pieces tests join into a body; they use variables the body sets, such as
 * $viewer, $config, $window, $pid, $file and $fraction. Shot and ReadShot read captures. The
 * picture builders write BMP and PCX files whose colours all come from BandColour, so tests can
 * tell rows and bands apart on screen.
 */
#include "tests/shell/support/x_display.h"

#include <cstdio>
#include <random>
#include <sstream>
#include <string>

#include "tests/shell/support/viewer_fixture.h"
#include "tests/support/test_support.h"

bool HaveXDisplayTools()
{
    // Tests that need X can check this first; every one of the four tools must be on the path.
    return HaveTool("xvfb-run") && HaveTool("xdotool") && HaveTool("import") && HaveTool("xprop");
}

Colour Shot::At(int x, int y) const
{
    // A point off the shot gives kInvalidColour, so searches near an edge compare unequal instead
    // of reading past rgb.
    if (x < 0 || y < 0 || x >= width || y >= height) return kInvalidColour;
    const uint8_t* p = &rgb[3 * (static_cast<size_t>(y) * width + x)];
    return RgbColour(p[0], p[1], p[2]);
}

int Shot::CountInRow(int y, int x0, int x1, Colour colour) const
{
    int count = 0;
    // x1 is exclusive: the row is counted from x0 to x1 - 1.
    for (int x = x0; x < x1; ++x) count += At(x, y) == colour;
    return count;
}

int Shot::Count(Colour colour) const
{
    int count = 0;
    for (int y = 0; y < height; ++y) count += CountInRow(y, 0, width, colour);
    return count;
}

Shot ReadShot(const std::string& path)
{
    std::string text = ReadFileText(path);
    Shot shot;
    std::istringstream in(text);
    std::string magic;
    int maximum = 0;
    in >> magic >> shot.width >> shot.height >> maximum;
    if (magic != "P6" || maximum != 255) return Shot{};
    // tellg stands after the maximum; one whitespace byte precedes the pixels.
    size_t start = static_cast<size_t>(in.tellg()) + 1;
    size_t size = 3 * static_cast<size_t>(shot.width) * shot.height;
    if (start + size > text.size()) return Shot{};
    shot.rgb.assign(text.begin() + static_cast<ptrdiff_t>(start), text.begin() + static_cast<ptrdiff_t>(start + size));
    return shot;
}

int PictureCopies(const Shot& shot, int width, int height)
{
    int found = 0;
    // Tries every top-left corner where a width x height copy fits, first rejecting those whose
    // pixel is not TestGifColour(0, 0); only exact matches count. On an 800 x 600 shot a 10 x 10
    // picture has 791 x 591 corners to try.
    for (int y = 0; y + height <= shot.height; ++y) {
        for (int x = 0; x + width <= shot.width; ++x) {
            if (shot.At(x, y) != TestGifColour(0, 0)) continue;
            bool all = true;
            for (int py = 0; py < height && all; ++py)
                for (int px = 0; px < width && all; ++px) all = shot.At(x + px, y + py) == TestGifColour(px, py);
            found += all;
        }
    }
    return found;
}

int PixelsDiffering(const Shot& shot, int left, int top, const std::vector<Rgb>& pixels, int width)
{
    int wrong = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const Rgb& c = pixels[i];
        // pixels run row by row, width to a row: index width + 1 is (left + 1, top + 1).
        int x = left + int(i % size_t(width)), y = top + int(i / size_t(width));
        wrong += shot.At(x, y) != RgbColour(c.red, c.green, c.blue);
    }
    return wrong;
}

std::string PillowReads(const std::string& path)
{
    std::string text;
    // Python prints the mode, the size and the pixel bytes in hex; errors are merged into the text
    // and the exit status is ignored.
    RunCommand("/usr/bin/python3 -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
               "print(im.mode, im.size, im.tobytes().hex())' '" + path + "' 2>&1", &text);
    return text;
}

std::string PillowTextOfPart(const std::vector<Rgb>& pixels, int width, int left, int top, int right, int bottom)
{
    // The same line PillowReads prints for an RGB image, made from the part [left, right) x [top,
    // bottom) of pixels, so a test can compare two strings.
    std::string text = "RGB (" + std::to_string(right - left) + ", " + std::to_string(bottom - top) + ") ";
    // Six hex digits and the terminator.
    char hex[7];
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const Rgb& c = pixels[size_t(y * width + x)];
            std::snprintf(hex, sizeof hex, "%02x%02x%02x", c.red, c.green, c.blue);
            text += hex;
        }
    return text + "\n";
}

// A window that never comes ends the script: later steps would wait on an
// empty window id for ever.
const char* const kWaitForWindow =
    "for i in $(seq 600); do window=$(xdotool search --name '^Velmorin  $' | head -n 1); "
    "[ -n \"$window\" ] && break; sleep 0.1; done\n"
    "[ -n \"$window\" ] || { echo 'no viewer window came'; exit 1; }\n";

// search goes to xdotool as given; gone adds "!" so the loop waits until nothing matches. After up
// to 150 tries of 0.1 s it waits 0.5 s more, and it goes on even if the wait ran out.
std::string WaitForWindow(const std::string& search, bool gone)
{
    return std::string("for i in $(seq 150); do ") + (gone ? "! " : "") + "xdotool search " + search +
           " >/dev/null && break; sleep 0.1; done; sleep 0.5\n";
}

// Its own keys (Print, Alt+Tab, ...) are left out: every key reaches the program.
const char* const kStartWindowManager =
    "printf '<openbox_config xmlns=\"http://openbox.org/3.4/rc\"><keyboard/></openbox_config>\\n' > $config/openbox.xml\n"
    "openbox --sm-disable --config-file $config/openbox.xml >/dev/null 2>&1 & wm=$!\n"
    "for i in $(seq 150); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; "
    "sleep 0.1; done\n";

// Stops $pid, finds the descriptor it has open on $file and reads its offset from fdinfo. Once the
// offset passes fraction percent of the size, the loop ends with the process still stopped;
// otherwise it resumes the process for 2 ms, up to 5000 times. With size 100000 and fraction 40 it
// breaks at an offset above 40000, and the body must send CONT itself.
const char* const kRunUntilPartWayThroughFile =
    "size=$(stat -c %s \"$file\")\n"
    "for i in $(seq 5000); do\n"
    "  kill -STOP $pid\n"
    "  fd=$(find /proc/$pid/fd -lname \"$file\" -printf '%f\\n' 2>/dev/null | head -n 1)\n"
    "  pos=$([ -n \"$fd\" ] && awk '/^pos/ {print $2}' /proc/$pid/fdinfo/$fd 2>/dev/null)\n"
    "  [ -n \"$pos\" ] && [ \"$pos\" -gt $((size * fraction / 100)) ] && break\n"
    "  kill -CONT $pid\n"
    "  sleep 0.002\n"
    "done\n";

// The first loop waits up to 1 s for $pid to open $file, the second up to 30 s for it to close it.
const char* const kWaitForFileClosed =
    "for i in $(seq 50); do ls -l /proc/$pid/fd 2>/dev/null | grep -qF \"$file\" && break; sleep 0.02; done\n"
    "for i in $(seq 300); do ls -l /proc/$pid/fd 2>/dev/null | grep -qF \"$file\" || break; sleep 0.1; done\n";

// A screen capture holds the server while it reads; one seen to stall there
// for minutes, every other client waiting, is ended so the test goes on
// without that shot. (timeout runs the program import, not this function.)
const char kBoundedCapture[] = "import() { timeout 30 import \"$@\"; }\n";

int RunOnXDisplay(const std::string& name, const std::string& settingsKeys, const std::string& body,
                  std::string* output)
{
    std::string config = ScratchPath(name + "-config");
    std::string instances = ScratchPath(name + "-instances");
    // Each run starts with a new settings folder and an empty instance registry.
    RunCommand("rm -rf '" + config + "' '" + instances + "' && mkdir -p '" + config + "/velmorin'");
    // settingsKeys are the caller's lines, placed under the section header.
    std::string ini = "[velmorin]\n" + settingsKeys;
    WriteFileBytes(config + "/velmorin/velmorin.ini", std::vector<uint8_t>(ini.begin(), ini.end()));
    // QT_QPA_PLATFORM is unset so Qt uses the X display, not the offscreen platform
    // PrepareHeadless may have set in this process.
    std::string script = "export VELMORIN_INSTANCE_DIR=" + instances +
                         " XDG_CONFIG_HOME=" + config + "\nunset QT_QPA_PLATFORM\nconfig=" + config +
                         "\nviewer=" + VELMORIN_VIEWER + "\n" + kBoundedCapture + body;
    std::string scriptPath = ScratchPath(name + ".sh");
    WriteFileBytes(scriptPath, std::vector<uint8_t>(script.begin(), script.end()));
    // A display number far above those that "xvfb-run -a" picks: numbers
    // picked by looking for free ones race with the other tests' servers. A
    // taken one fails the server's own lock before it touches any socket,
    // and another is tried.
    int status = 1;
    std::string said;
    for (int attempt = 0; attempt < 5; ++attempt) {
        // A display number from 300 to 799.
        unsigned number = 300 + std::random_device{}() % 500;
        // DISPLAY is removed so nothing in the script reaches another X server; the screen is 800
        // x 600 at 24 bits.
        status = RunCommand("env -u DISPLAY xvfb-run -n " + std::to_string(number) +
                                " -s '-screen 0 800x600x24' bash " + scriptPath,
                            &said);
        // An X server may drop a connection opened just as another client's
        // closes: when the viewer or a tool could not reach the display, the
        // whole script runs again on a new server.
        bool refused = said.find("Xvfb failed to start") != std::string::npos ||
                       said.find("cannot open the display") != std::string::npos ||
                       said.find("could not connect to display") != std::string::npos ||
                       said.find("Can't open display") != std::string::npos;
        if (!refused) break;
    }
    // output and status are those of the last attempt.
    if (output) *output = said;
    return status;
}

Colour BandColour(uint8_t index)
{
    // Index 1 gives (1, 254, 7) and index 2 gives (2, 253, 14); blue wraps through the cast, so
    // index 40 gives 280 - 256 = 24.
    return RgbColour(index, static_cast<uint8_t>(255 - index), static_cast<uint8_t>(index * 7));
}

namespace {

constexpr unsigned kWidth = 64;

uint8_t BandIndex(int32_t y, int32_t bandRows)
{
    // Bands start at index 1: with 16 rows a band, rows 0 to 15 are 1 and row 37 is 3. Past 255
    // bands the index wraps.
    return static_cast<uint8_t>(1 + y / bandRows);
}

} // namespace

std::string MakeBandBmp(const std::string& name, int32_t height, int32_t bandRows)
{
    // A 14-byte file header, a 40-byte info header and 256 palette entries of 4 bytes.
    constexpr uint32_t kOffset = 14 + 40 + 1024;
    // A row of 64 one-byte pixels is a multiple of 4 bytes, so no row needs padding.
    uint32_t pixels = kWidth * static_cast<uint32_t>(height);
    Bytes file;
    // The file size, two reserved words written as one 0, and the pixel offset.
    file.text("BM").u32le(kOffset + pixels).u32le(0).u32le(kOffset);
    // A positive height stores the rows bottom-up; 1 plane, 8 bits a pixel.
    file.u32le(40).u32le(kWidth).u32le(static_cast<uint32_t>(height)).u16le(1).u16le(8);
    // No compression, the image size, no resolution, all 256 colours used.
    file.u32le(0).u32le(pixels).u32le(0).u32le(0).u32le(256).u32le(0);
    for (unsigned i = 0; i < 256; ++i) {
        Colour c = BandColour(static_cast<uint8_t>(i));
        // Palette entries are stored blue, green, red, then a zero byte.
        file.u8(ColourBlue(c)).u8(ColourGreen(c)).u8(ColourRed(c)).u8(0);
    }
    file.data.reserve(file.size() + pixels);
    // Bottom-up, so the picture's last row is written first.
    for (int32_t y = height - 1; y >= 0; --y) file.repeat(BandIndex(y, bandRows), kWidth);
    std::string path = ScratchPath(name);
    WriteFileBytes(path, file.data);
    return path;
}

namespace {

// A 64-pixel wide two-colour bitmap (BandColour(1), BandColour(2)); row y of
// the file, in its stored order, is what rowBits(file, y, stride) adds.
template <typename RowBits>
std::string MakeTwoColourBmp(const std::string& name, int32_t height, bool topDown, RowBits rowBits)
{
    // Two palette entries of 4 bytes follow the two headers.
    constexpr uint32_t kOffset = 14 + 40 + 8;
    // 64 one-bit pixels make 8 bytes a row, a multiple of 4, so no padding.
    constexpr uint32_t kStride = kWidth / 8;
    uint32_t bytes = kStride * static_cast<uint32_t>(height);
    Bytes file;
    file.text("BM").u32le(kOffset + bytes).u32le(0).u32le(kOffset);
    // A negative height marks top-down rows; the cast writes its two's complement.
    file.u32le(40).u32le(kWidth).u32le(static_cast<uint32_t>(topDown ? -height : height)).u16le(1).u16le(1);
    file.u32le(0).u32le(bytes).u32le(0).u32le(0).u32le(2).u32le(0);
    for (Colour c : {BandColour(1), BandColour(2)}) file.u8(ColourBlue(c)).u8(ColourGreen(c)).u8(ColourRed(c)).u8(0);
    file.data.reserve(file.size() + bytes);
    // rowBits gets y in stored order and must add exactly stride bytes.
    for (int32_t y = 0; y < height; ++y) rowBits(file, y, kStride);
    std::string path = ScratchPath(name);
    WriteFileBytes(path, file.data);
    return path;
}

} // namespace

std::string MakeLongBmp(const std::string& name, int32_t height)
{
    return MakeTwoColourBmp(name, height, false, [](Bytes& file, int32_t, uint32_t stride) {
        // Every row has 32 pixels of index 0 (BandColour(1)) on the left and 32 of index 1
        // (BandColour(2)) on the right.
        file.repeat(0x00, stride / 2).repeat(0xFF, stride / 2);
    });
}

std::string MakeLongTopDownBmp(const std::string& name, int32_t height)
{
    return MakeTwoColourBmp(name, height, true, [](Bytes& file, int32_t y, uint32_t stride) {
        // Stored rows 128 to 255 are all BandColour(2), the rest BandColour(1); the file is
        // top-down, so these are picture rows 128 to 255.
        file.repeat(y >= 128 && y < 256 ? 0xFF : 0x00, stride);
    });
}

std::string MakeBandPcx(const std::string& name, int32_t height, int32_t bandRows)
{
    Bytes file;
    // PCX header: maker byte 0x0A, version 5, run-length encoding, 8 bits a pixel, window from (0,
    // 0) to (63, height - 1).
    file.u8(0x0A).u8(5).u8(1).u8(8).u16le(0).u16le(0).u16le(kWidth - 1).u16le(static_cast<unsigned>(height - 1));
    // 72 dpi, an empty 48-byte palette, a reserved byte, 1 plane, 64 bytes a line, palette kind 1
    // and 58 bytes of filler make 128 header bytes.
    file.u16le(72).u16le(72).repeat(0, 48).u8(0).u8(1).u16le(kWidth).u16le(1).repeat(0, 58);
    // At most 4 bytes per row, plus the 0x0C marker and the 768-byte palette.
    file.data.reserve(file.size() + 4 * static_cast<size_t>(height) + 769);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t index = BandIndex(y, bandRows);
        // 0xC0 | 63 is a run of 63 copies of the next byte. A literal with its top two bits set
        // would read as a run, so such an index goes out as a run of one, e.g. index 200 is
        // written C0|63, 200, C1, 200.
        file.u8(0xC0 | 63).u8(index);       // 63 pixels, then the 64th
        if (index >= 0xC0) file.u8(0xC1);
        file.u8(index);
    }
    // 0x0C introduces the 256-colour palette at the end, stored red, green, blue.
    file.u8(0x0C);
    for (unsigned i = 0; i < 256; ++i) {
        Colour c = BandColour(static_cast<uint8_t>(i));
        file.u8(ColourRed(c)).u8(ColourGreen(c)).u8(ColourBlue(c));
    }
    std::string path = ScratchPath(name);
    WriteFileBytes(path, file.data);
    return path;
}
