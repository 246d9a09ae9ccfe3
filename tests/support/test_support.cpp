/*
 * Common test machinery. Bytes appends fields in either byte order and returns itself, so calls
 * chain. Scratch files live in a folder per source tree and per test under the system temporary
 * directory, and are written and read whole. ResetCore puts the global picture state back to its
 * defaults; LoadWith and LoadBytesWith run a reader after that reset, while MakePicture and
 * MakeTrueColourPicture fill the core directly. PictureIndices and PictureColours read the
 * bottom-up, padded bitmap back top row first, and the rest runs shell tools and compares decodes.
 */
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "core/display.h"
#include "core/state.h"
#include "core/yield.h"
#include "formats/drivers.h"
#include "groups/slide_show.h"

namespace fs = std::filesystem;

Bytes& Bytes::u8(unsigned value)
{
    data.push_back(static_cast<uint8_t>(value));
    return *this;
}

Bytes& Bytes::u16le(unsigned value)
{
    // Little-endian: 0x1234 gives 0x34 then 0x12, and bits above 16 are dropped.
    return u8(value & 0xFF).u8((value >> 8) & 0xFF);
}

Bytes& Bytes::u32le(uint32_t value)
{
    // 0x12345678 gives 78 56 34 12.
    return u16le(value & 0xFFFF).u16le(value >> 16);
}

Bytes& Bytes::u16be(unsigned value)
{
    // Big-endian: 0x1234 gives 0x12 then 0x34, and bits above 16 are dropped.
    return u8((value >> 8) & 0xFF).u8(value & 0xFF);
}

Bytes& Bytes::text(const std::string& value)
{
    data.insert(data.end(), value.begin(), value.end());
    return *this;
}

Bytes& Bytes::add(const std::vector<uint8_t>& more)
{
    data.insert(data.end(), more.begin(), more.end());
    return *this;
}

Bytes& Bytes::repeat(unsigned value, size_t count)
{
    data.insert(data.end(), count, static_cast<uint8_t>(value));
    return *this;
}

std::string ScratchPath(const std::string& name)
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    // One folder per source tree: checkouts built side by side on one
    // machine must not read each other's leftovers.
    std::string folder = "velmorin-tests-" + std::to_string(std::hash<std::string>{}(VELMORIN_SOURCE_DIR) % 100000);
    // Outside a running test every caller shares the tree's folder. Inside a test the folder gets
    // a suite.test subfolder.
    if (info != nullptr) folder += std::string("/") + info->test_suite_name() + "." + info->name();
    // Backslashes and spaces become underscores. Slashes stay, so they nest folders.
    for (char& c : folder)
        if (c == '\\' || c == ' ') c = '_';
    fs::path dir = fs::temp_directory_path() / folder;
    fs::create_directories(dir);
    return (dir / name).string();
}

std::string ScratchPathOfLength(size_t length, const std::string& name)
{
    // This is the folder itself, which may lack a trailing slash.
    std::string path = ScratchPath("");
    if (path.back() != '/') path += '/';
    // length must be at least the folder path plus the name; otherwise no folder is added and the
    // path comes out longer. Example: with 202 bytes left, a 200-character folder would leave 1
    // byte, which no folder can fill. So it takes 199, and the next round fills the remaining 2
    // with a one-character folder and its slash.
    while (path.size() + name.size() < length) {
        size_t left = length - path.size() - name.size();
        // A folder takes its name and a slash: never leave a single byte over.
        size_t folder = std::min<size_t>(200, left - 1);
        if (left - (folder + 1) == 1) --folder;
        path += std::string(folder, 'd') + '/';
    }
    path += name;
    // Only the folders are made, not the file.
    fs::create_directories(fs::path(path).parent_path());
    return path;
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& data)
{
    // A new file, not a truncated one: the file system flushes a truncated
    // file when it is closed, which makes a test of many small files slow.
    fs::remove(path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void ResetCore()
{
    // The formats, display, settings, slide show, yield and cancel flags, byte limit, palette,
    // image and recorded calls are all set back, so one test does not see another's state.
    RegisterGroupFormats();
    InstallRecordingDisplay();
    Settings = SettingsRecord{};
    SlideShow.active = 0;
    SlideShow.listTitle.clear();
    yieldBusy = 0;
    cancelLoad = 0;
    PictureByteLimit = kDefaultPictureByteLimit;
    CreateDefaultPalette();
    ClearImage();
    CurrentImage.progressPercent = 0;
    Recorded.calls.clear();
}

ErrorCode LoadWith(ErrorCode (*reader)(), const std::string& path)
{
    ResetCore();
    CurrentImage.path = path;
    // The title is the last path component.
    CurrentImage.fileTitle = fs::path(path).filename().string();
    return reader();
}

ErrorCode LoadBytesWith(ErrorCode (*reader)(), const std::vector<uint8_t>& data, const std::string& name)
{
    std::string path = ScratchPath(name);
    WriteFileBytes(path, data);
    return LoadWith(reader, path);
}

std::vector<uint8_t> PictureIndices()
{
    const ImageRecord& image = CurrentImage;
    std::vector<uint8_t> out;
    // With no device bitmap the result is empty.
    if (!image.deviceBitmap) return out;
    uint32_t width = static_cast<uint32_t>(image.infoHeader.width);
    uint32_t height = static_cast<uint32_t>(image.infoHeader.height);
    // Rows lie rowBytes plus rowPad apart and are stored bottom-up, so top row y is stored row
    // height - 1 - y. With height 4, y 0 reads the last stored row.
    size_t stride = size_t{image.rowBytes} + image.rowPad;
    out.reserve(size_t{width} * height);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = image.bits.data() + (height - 1 - y) * stride;
        for (uint32_t x = 0; x < width; ++x) {
            switch (image.infoHeader.bitCount) {
            // 1-bit pixels are packed most significant bit first: x 10 is bit 5 of byte 1. At 4
            // bits an even x is the high nibble, and any other depth is one byte per pixel.
            case 1: out.push_back((row[x / 8] >> (7 - x % 8)) & 1); break;
            case 4: out.push_back((row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F); break;
            default: out.push_back(row[x]); break;
            }
        }
    }
    return out;
}

std::vector<Rgb> PictureColours()
{
    const ImageRecord& image = CurrentImage;
    std::vector<Rgb> out;
    // True-colour rows hold blue, green, red for each pixel. Any other depth goes through the
    // display palette.
    if (image.deviceBitmap && image.infoHeader.bitCount == 24) {
        uint32_t width = static_cast<uint32_t>(image.infoHeader.width);
        uint32_t height = static_cast<uint32_t>(image.infoHeader.height);
        size_t stride = size_t{image.rowBytes} + image.rowPad;
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* row = image.bits.data() + (height - 1 - y) * stride;
            for (uint32_t x = 0; x < width; ++x) out.push_back(Rgb{row[3 * x + 2], row[3 * x + 1], row[3 * x]});
        }
        return out;
    }
    for (uint8_t index : PictureIndices()) out.push_back(DisplayColour(index));
    return out;
}

std::string ColourDifferences(const std::vector<Rgb>& ours, const std::vector<Rgb>& theirs, size_t width)
{
    if (ours.size() != theirs.size()) return "sizes differ";
    // Colours compare as 0xRRGGBB, which the report prints as six hex digits.
    auto packed = [](const Rgb& c) { return uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue; };
    size_t wrong = 0, first = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        if (packed(ours[i]) == packed(theirs[i])) continue;
        // first keeps the first mismatch: with width 37, index 80 reports x 6, y 2.
        if (wrong++ == 0) first = i;
    }
    if (wrong == 0) return "";
    char text[128];
    std::snprintf(text, sizeof text, "%zu differ, first at x %zu, y %zu: ours %06x, theirs %06x", wrong,
                  first % width, first / width, packed(ours[first]), packed(theirs[first]));
    return text;
}

void MakePicture(int32_t width, int32_t height, uint16_t bitCount, const std::vector<Rgb>& colours,
                 const std::vector<uint8_t>& indices, SubFormat subFormat)
{
    ResetCore();
    std::vector<uint8_t> rgb;
    for (const Rgb& c : colours) rgb.insert(rgb.end(), {c.red, c.green, c.blue});
    // On failure ASSERT_EQ returns from this function with the picture unfinished, and the test
    // records the failure.
    ASSERT_EQ(BuildPalette(kGlobalSlot, rgb.data(), colours.size(), 0), 0);
    ASSERT_EQ(BuildBitmapInfo(width, height, bitCount, static_cast<uint32_t>(colours.size())), 0);
    ImageRecord& image = CurrentImage;
    size_t stride = size_t{image.rowBytes} + image.rowPad;
    // Indices are read top row first and land in stored row height - 1 - y, the layout
    // PictureIndices reads back.
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = image.bits.data() + static_cast<size_t>(height - 1 - y) * stride;
        for (int32_t x = 0; x < width; ++x) {
            uint8_t index = indices.at(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x));
            switch (bitCount) {
            // Each index is masked to the depth: bit 0 at 1 bit, the low nibble at 4.
            case 1: row[x / 8] = static_cast<uint8_t>(row[x / 8] | (index & 1) << (7 - x % 8)); break;
            case 4: row[x / 2] = static_cast<uint8_t>(row[x / 2] | (index & 0x0F) << (x % 2 ? 0 : 4)); break;
            default: row[x] = index; break;
            }
        }
    }
    image.subFormat = subFormat;
    image.bitsPerPixel = bitCount;
    image.complete = 1;
}

void MakeTrueColourPicture(int32_t width, int32_t height, const std::vector<Rgb>& pixels, SubFormat subFormat)
{
    ResetCore();
    ASSERT_EQ(BuildBitmapInfo(width, height, 24, 0), 0);
    ImageRecord& image = CurrentImage;
    size_t stride = size_t{image.rowBytes} + image.rowPad;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = image.bits.data() + static_cast<size_t>(height - 1 - y) * stride;
        for (int32_t x = 0; x < width; ++x) {
            const Rgb& c = pixels.at(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x));
            // Stored blue, green, red, the order PictureColours reads them in.
            row[3 * x] = c.blue;
            row[3 * x + 1] = c.green;
            row[3 * x + 2] = c.red;
        }
    }
    image.subFormat = subFormat;
    image.bitsPerPixel = 24;
    image.complete = 1;
}

std::vector<Rgb> TrueColourPattern(int32_t width, int32_t height)
{
    std::vector<Rgb> out;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            out.push_back(Rgb{static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(y * 13 + (x / 4) * 50),
                              static_cast<uint8_t>((x * y) ^ 0xA5)});
    return out;
}

std::vector<Rgb> ParsePpm(const std::string& text, int32_t& width, int32_t& height)
{
    std::vector<Rgb> pixels;
    width = height = 0;
    unsigned w = 0, h = 0, maximum = 0;
    int consumed = 0;
    // %n records where the maximum ends. Only a maximum of 255 is accepted, so every sample is one
    // byte.
    if (std::sscanf(text.c_str(), "P6 %u %u %u%n", &w, &h, &maximum, &consumed) != 3 || maximum != 255) return pixels;
    // The format ends at %n, so consumed stops before the single whitespace byte that precedes the
    // pixels.
    size_t at = static_cast<size_t>(consumed) + 1;     // one blank after the maximum
    size_t count = size_t{w} * h;
    // Too few bytes for width x height pixels leaves the result empty, with width and height 0.
    if (text.size() < at || text.size() - at < 3 * count) return pixels;
    for (size_t i = 0; i < count; ++i, at += 3)
        pixels.push_back(Rgb{static_cast<uint8_t>(text[at]), static_cast<uint8_t>(text[at + 1]),
                             static_cast<uint8_t>(text[at + 2])});
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return pixels;
}

bool HaveFile(const std::string& path)
{
    return std::filesystem::exists(path);
}

int RunCommand(const std::string& command, std::string* output)
{
    // stderr joins the same pipe, so output holds both streams.
    std::string full = command + " 2>&1";
    FILE* pipe = popen(full.c_str(), "r");
    if (pipe == nullptr) return -1;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    int status = pclose(pipe);
    if (output != nullptr) *output = text;
    // A command ended by a signal gives -1, the same as a pipe that could not be opened.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveTool(const std::string& name)
{
    // command -v succeeds only when the shell can resolve the name.
    return RunCommand("command -v " + name + " >/dev/null") == 0;
}

std::string ConverterPath()
{
    return VELMORIN_CONVERT;
}

std::string SourcePath(const std::string& relative)
{
    return std::string(VELMORIN_SOURCE_DIR) + "/" + relative;
}
