/*
 * Holds the program's format rows and answers lookups on them: by id, extension, path or
 * sub-format. It also gives the Save As dialog's sub-format list and the order content probing
 * tries readers in. A compile-time check keeps each row at its id minus one, and FormatById
 * depends on that. Tests may append rows and later remove them.
 */
#include "formats/format_table.h"

#include <strings.h>

#include <algorithm>

#include "core/path_parts.h"
#include "formats/bmp.h"
#include "formats/debug_report.h"
#include "formats/gif.h"
#include "formats/jpeg.h"
#include "formats/pcx.h"

namespace {

// Probing tries the wave player first, since a sound must not be taken for a
// picture; then the formats whose headers have a signature (BMP, JPEG, GIF)
// before PCX, whose only mark is one byte. The group list is never probed:
// it is what a file no reader takes may still be.
constexpr FormatRow kProgramFormats[] = {
    {kFormatGif, "GIF", "GIF", "CompuServe (*.GIF)", ReadGif, WriteGif, nullptr, GifReport, kBadImageHeader, 4,
     {{kSubGif87a, "GIF 87a"}, {kSubGif89a, "GIF 89a"}}},
    {kFormatBmp, "BMP", "BMP", "MicroSoft (*.BMP)", ReadBmp, WriteBmp, nullptr, BmpReport, kBadImageHeader, 2,
     {{kSubBitmap, "Bitmap"}, {kSubBitmapRle, "Bitmap RLE", 4, 24, "needs 16 or 256 colours"}}},
    {kFormatPcx, "PCX", "PCX", "ZSoft (*.PCX)", ReadPcx, WritePcx, nullptr, PcxReport, kBadImageHeader, 5,
     {{kSubPcx30, "PCX 3.0"}, {kSubPcx28, "PCX 2.8", 1, 4, "holds at most 16 colours"}}},
    {kFormatJpeg, "JPG", "JPG", "JPEG (*.JPG)", ReadJpeg, WriteJpeg, ReportJpegFailure, JpegReport, kBadImageHeader, 3,
     {{kSubJpeg, "JPEG 1.01"}, {kSubJpeg, "JPEG 1.01"}}, "JPEG"},
    {kFormatGroup, "VLS", "VLS", "Velmorin (*.VLS)", nullptr, nullptr, nullptr, nullptr, kBadImageHeader, 0,
     {{kSubGroup, "Group"}, {kSubGroup, "Group"}}},
    {kFormatWave, "WAV", "WAV", "Audio (*.WAV)", nullptr, nullptr, nullptr, nullptr, kBadSoundFile, 1,
     {{kSubWave, "WAV 3.1"}, {kSubWave, "WAV 3.1"}}},
};

// FormatById finds a row by its place.
constexpr bool InIdOrder()
{
    // Ids count from 1, so row i must hold id i + 1.
    for (size_t i = 0; i < std::size(kProgramFormats); ++i)
        if (kProgramFormats[i].id != i + 1) return false;
    return true;
}
static_assert(InIdOrder(), "each format's row sits at its id - 1");

} // namespace

// A mutable copy, so rows can be appended after the fixed table.
std::vector<FormatRow> Formats(std::begin(kProgramFormats), std::end(kProgramFormats));

FormatRow* FormatById(FormatId id)
{
    // For example, id 3 gives Formats[2], the PCX row.
    if (id < 1 || id > Formats.size()) return nullptr;
    return &Formats[id - 1];
}

FormatRow* FormatByExtension(const char* extension)
{
    // The first row whose extension matches wins, with case ignored. A row's other extension is
    // checked as well.
    for (FormatRow& row : Formats)
        if (strcasecmp(extension, row.extension) == 0 ||
            (row.otherExtension != nullptr && strcasecmp(extension, row.otherExtension) == 0))
            return &row;
    return nullptr;
}

FormatRow* FormatOfPath(const std::string& path)
{
    std::string dotted = SplitPath(path).extension;
    // The split extension keeps its dot, which the + 1 skips. With no extension, the empty string
    // is looked up instead.
    return FormatByExtension(dotted.empty() ? "" : dotted.c_str() + 1);
}

namespace {

const SubFormatEntry* FindSubFormat(SubFormat subFormat, FormatRow** owner)
{
    // kSubNone matches no row, so the table is not searched for it.
    if (subFormat == kSubNone) return nullptr;
    // The first row and entry holding the sub-format win. A format that names one sub-format twice
    // matches its first entry.
    for (FormatRow& row : Formats)
        for (const SubFormatEntry& entry : row.subFormats)
            if (entry.id == subFormat) {
                if (owner != nullptr) *owner = &row;
                return &entry;
            }
    return nullptr;
}

} // namespace

FormatRow* FormatOfSubFormat(SubFormat subFormat)
{
    FormatRow* row = nullptr;
    FindSubFormat(subFormat, &row);
    return row;
}

const char* SubFormatName(SubFormat subFormat)
{
    const SubFormatEntry* entry = FindSubFormat(subFormat, nullptr);
    return entry != nullptr ? entry->name : nullptr;
}

std::vector<SubFormat> SubFormatsInListOrder()
{
    std::vector<SubFormat> list;
    for (const FormatRow& row : Formats)
        for (const SubFormatEntry& entry : row.subFormats)
            if (std::find(list.begin(), list.end(), entry.id) == list.end()) list.push_back(entry.id);
    std::sort(list.begin(), list.end());
    return list;
}

std::vector<const FormatRow*> ProbeOrder()
{
    std::vector<const FormatRow*> order;
    // Rank 0 keeps a row out of probing, as for the group list.
    for (const FormatRow& row : Formats)
        if (row.probeRank != 0) order.push_back(&row);
    // A stable sort keeps table order for equal ranks. With the ranks above, the order is WAV,
    // BMP, JPEG, GIF, PCX.
    std::stable_sort(order.begin(), order.end(),
                     [](const FormatRow* a, const FormatRow* b) { return a->probeRank < b->probeRank; });
    return order;
}

void AddTestFormat(const FormatRow& row)
{
    // Only a row carrying the next id is added, so FormatById's place rule still holds. Any other
    // row is ignored.
    if (row.id == Formats.size() + 1) Formats.push_back(row);
}

void RemoveTestFormats()
{
    // Drops every appended row and keeps the program's own.
    Formats.resize(std::size(kProgramFormats));
}
