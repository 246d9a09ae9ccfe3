#include "formats/format_table.h"

#include <strings.h>

#include "core/path_parts.h"
#include "formats/bmp.h"
#include "formats/gif.h"
#include "formats/jpeg.h"
#include "formats/pcx.h"
#include "platform/strings.h"

FormatRow Formats[kFormatCount] = {
    {kFormatGif, "GIF", kStrExtGif, ReadGif, WriteGif, nullptr, kBadImageHeader, {kSubGif87a, kSubGif89a}},
    {kFormatBmp, "BMP", kStrExtBmp, ReadBmp, WriteBmp, nullptr, kBadImageHeader, {kSubBitmap, kSubBitmapRle}},
    {kFormatPcx, "PCX", kStrExtPcx, ReadPcx, WritePcx, nullptr, kBadImageHeader, {kSubPcx30, kSubPcx28}},
    {kFormatJpeg, "JPG", kStrExtJpg, ReadJpeg, nullptr, nullptr, kBadImageHeader, {kSubJpeg, kSubJpeg}},
    {kFormatGroup, "VLS", kStrExtVls, nullptr, nullptr, nullptr, kBadImageHeader, {kSubGroup, kSubGroup}},
    {kFormatWave, "WAV", kStrExtWav, nullptr, nullptr, nullptr, kBadSoundFile, {kSubWave, kSubWave}},
};

namespace {

// Sub-format names by SubFormat - 1.
constexpr uint16_t kSubFormatEntries[] = {kStrSubGif87a, kStrSubGif89a, kStrSubBitmap, kStrSubBitmapRle, kStrSubGroup,
                                          kStrSubPcx28,  kStrSubPcx30,  kStrSubJpeg,   kStrSubWav};

} // namespace

FormatRow* FormatById(uint16_t id)
{
    if (id < 1 || id > kFormatCount) return nullptr;
    return &Formats[id - 1];
}

FormatRow* FormatByExtension(const char* extension)
{
    for (FormatRow& row : Formats)
        if (strcasecmp(extension, LoadString(row.extensionEntry)) == 0) return &row;
    return nullptr;
}

FormatRow* FormatOfPath(const std::string& path)
{
    std::string dotted = SplitPath(path).extension;
    return FormatByExtension(dotted.empty() ? "" : dotted.c_str() + 1);
}

FormatRow* FormatOfSubFormat(uint16_t subFormat)
{
    for (FormatRow& row : Formats)
        if (row.subFormats[0] == subFormat || row.subFormats[1] == subFormat) return &row;
    return nullptr;
}

uint16_t SubFormatNameEntry(uint16_t subFormat)
{
    if (subFormat < 1 || subFormat > std::size(kSubFormatEntries)) return 0;
    return kSubFormatEntries[subFormat - 1];
}
