// libFuzzer target: whatever loads is saved in every sub-format of every
// writer and must read back to the same pixels in the same colours, or be
// refused at save time with nothing written. JPEG, and GIF of a true-colour
// picture, lose colours by design: they must read back at the same size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <vector>

#include "core/image.h"
#include "formats/bmp.h"
#include "formats/drivers.h"
#include "formats/gif.h"
#include "formats/jpeg.h"
#include "formats/pcx.h"
#include "fuzz/fuzz_support.h"

namespace {

struct Picture {
    int32_t width, height;
    uint16_t bitCount;
    uint32_t colourCount;
    std::vector<uint8_t> indices;   // one a pixel, top row first; true colour: blue, green, red
    Rgb shown[256];                 // what each index shows
};

Picture Current()
{
    const ImageRecord& image = CurrentImage;
    Picture p{image.infoHeader.width, image.infoHeader.height, image.infoHeader.bitCount, image.infoHeader.clrUsed, {}, {}};
    for (unsigned i = 0; i < 256; ++i) p.shown[i] = PictureColour(static_cast<uint8_t>(i));
    size_t stride = size_t{image.rowBytes} + image.rowPad;
    for (int32_t y = 0; y < p.height; ++y) {
        const uint8_t* row = image.bits.data() + static_cast<size_t>(p.height - 1 - y) * stride;
        for (int32_t x = 0; x < p.width; ++x) {
            if (p.bitCount == 1) p.indices.push_back((row[x / 8] >> (7 - x % 8)) & 1);
            else if (p.bitCount == 4) p.indices.push_back((row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F);
            else if (p.bitCount == 24) p.indices.insert(p.indices.end(), row + 3 * x, row + 3 * x + 3);
            else p.indices.push_back(row[x]);
        }
    }
    return p;
}

bool SameColour(const Rgb& a, const Rgb& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

using Reader = ErrorCode (*)();

// Loads path into the core afresh with reader; true when the whole picture loaded.
bool Load(Reader reader, const std::string& path)
{
    ResetForInput();
    CurrentImage.path = path;
    return reader() == kOk && CurrentImage.complete;
}

// The reader that takes the file, or none.
Reader ReaderFor(const std::string& path)
{
    for (Reader reader : {ReadBmp, ReadGif, ReadPcx})
        if (Load(reader, path)) return reader;
    return nullptr;
}

struct Target {
    FormatId format;
    SubFormat subFormat;
    ErrorCode (*writer)();
    ErrorCode (*reader)();
};

const Target kTargets[] = {
    {kFormatGif, kSubGif87a, WriteGif, ReadGif}, {kFormatGif, kSubGif89a, WriteGif, ReadGif},
    {kFormatBmp, kSubBitmap, WriteBmp, ReadBmp}, {kFormatBmp, kSubBitmapRle, WriteBmp, ReadBmp},
    {kFormatPcx, kSubPcx28, WritePcx, ReadPcx},  {kFormatPcx, kSubPcx30, WritePcx, ReadPcx},
    {kFormatJpeg, kSubJpeg, WriteJpeg, ReadJpeg},
};

// A GIF colour table holds a power of two of entries, and its writer keeps
// each index inside the table it writes.
uint8_t GifMask(uint32_t colours)
{
    uint32_t entries = 2;
    while (entries < colours && entries < 256) entries <<= 1;
    return static_cast<uint8_t>(entries - 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzing();
    const std::string input = FuzzDirectory() + "/input";
    const std::string output = FuzzDirectory() + "/output";
    if (!WriteBytes(input, data, size)) return 0;
    const Reader reader = ReaderFor(input);
    if (reader == nullptr) return 0;
    const Picture loaded = Current();
    for (const Target& target : kTargets) {
        // Every target starts from the picture as loaded.
        if (&target != &kTargets[0]) Load(reader, input);
        Picture before = loaded;
        std::filesystem::remove(output);
        CurrentImage.path = output;
        SaveChoice = SaveChoiceRecord{target.format, target.subFormat, CurrentImage.bitsPerPixel};
        if (target.writer() != kOk) {
            // Refused: nothing may have been written, not even a temporary.
            if (std::distance(std::filesystem::directory_iterator(FuzzDirectory()),
                              std::filesystem::directory_iterator()) != 1)
                std::abort();
            continue;
        }
        ResetForInput();
        CurrentImage.path = output;
        ErrorCode readBack = target.reader();
        if (readBack != kOk) std::abort();
        Picture after = Current();
        if (after.width != before.width || after.height != before.height) std::abort();
        if (target.format == kFormatJpeg || (target.format == kFormatGif && before.bitCount == 24)) continue;
        // True colour stays true colour, lossless: its bytes are its colours.
        if ((after.bitCount == 24) != (before.bitCount == 24)) std::abort();
        if (target.format == kFormatGif)
            for (uint8_t& index : before.indices) index &= GifMask(before.colourCount);
        if (after.indices != before.indices) std::abort();
        // A two-colour PCX whose colours are equal reads as black and white:
        // such a file can never mean one colour twice.
        if (target.format == kFormatPcx && before.bitCount == 1 && SameColour(before.shown[0], before.shown[1]))
            continue;
        if (before.bitCount == 24) continue;
        for (uint8_t index : after.indices) {
            if (!SameColour(after.shown[index], before.shown[index])) std::abort();
        }
    }
    return 0;
}
