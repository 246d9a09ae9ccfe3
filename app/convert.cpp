// velmorin-convert: the viewer's readers and writers without a window.
#include "app/convert.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

#include "core/display.h"
#include "core/image.h"
#include "core/path_parts.h"
#include "core/state.h"
#include "formats/drivers.h"
#include "formats/format_table.h"
#include "platform/strings.h"
#include "resources/version.h"

namespace {

const char kUsage[] =
    "usage: velmorin-convert IN OUT [--subformat NAME]\n"
    "       velmorin-convert --info IN\n"
    "       velmorin-convert --help\n"
    "       velmorin-convert --version\n";

const char kHelp[] =
    "Reads a picture (any file the viewer opens) and writes it out.\n"
    "\n"
    "  velmorin-convert IN OUT       write the picture by OUT's extension: GIF, BMP\n"
    "                                or PCX as the viewer's Save command does, or\n"
    "                                PPM (binary, in the colours the viewer shows)\n"
    "      --subformat NAME          the sub-format to save in: \"GIF 87a\",\n"
    "                                \"GIF 89a\", \"Bitmap\", \"Bitmap RLE\", \"PCX 2.8\"\n"
    "                                or \"PCX 3.0\"; by default the one the Save As\n"
    "                                dialog would propose for the picture read\n"
    "  velmorin-convert --info IN    print every block report of IN (caption line,\n"
    "                                then its text) in file order\n"
    "\n"
    "A file that cannot be read or written prints the viewer's message to\n"
    "standard error and exits with 1; a bad command line exits with 2.\n"
    "VELMORIN_PICTURE_LIMIT_MB caps the memory one picture may take (default 256).\n";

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
    std::string dotted = SplitPath(path).extension;
    return !dotted.empty() && strcasecmp(dotted.c_str() + 1, extension) == 0;
}

// A row goes out in pieces of this many pixels (whole source bytes), so that
// the converter's own buffer stays small however wide the picture is.
constexpr uint32_t kPpmPiecePixels = 4096;

// The shown colours of every source byte's pixels (8, 2 or 1 of them), looked
// up once per picture: a row then goes out one table copy per source byte.
struct ByteColours {
    uint32_t perByte;
    uint8_t rgb[256][24];
};

void FillByteColours(ByteColours& table, uint32_t bitCount)
{
    uint8_t colours[256][3];
    for (unsigned index = 0; index < 256; ++index) {
        Rgb colour = DisplayColour(static_cast<uint8_t>(index));
        colours[index][0] = colour.red;
        colours[index][1] = colour.green;
        colours[index][2] = colour.blue;
    }
    if (bitCount != 1 && bitCount != 4) bitCount = 8;
    table.perByte = 8 / bitCount;
    unsigned mask = (1u << bitCount) - 1;
    for (unsigned byte = 0; byte < 256; ++byte)
        for (unsigned j = 0; j < table.perByte; ++j)
            std::memcpy(table.rgb[byte] + 3 * j, colours[(byte >> (8 - bitCount * (j + 1))) & mask], 3);
}

// A true-colour row's blue, green, red pixels as red, green, blue, in pieces.
bool WriteTrueColourRow(File& out, const uint8_t* source, uint32_t width)
{
    uint8_t piece[3 * kPpmPiecePixels];
    for (uint32_t x = 0; x < width;) {
        uint32_t count = std::min(kPpmPiecePixels, width - x);
        for (uint32_t i = 0; i < count; ++i, source += 3) {
            piece[3 * i] = source[2];
            piece[3 * i + 1] = source[1];
            piece[3 * i + 2] = source[0];
        }
        if (!FileWrite(out, piece, 3 * size_t{count})) return false;
        x += count;
    }
    return true;
}

// The rows of a palette picture, in the colours the viewer shows.
bool WritePaletteRows(File& out)
{
    const ImageRecord& image = CurrentImage;
    uint32_t width = static_cast<uint32_t>(image.infoHeader.width);
    uint32_t height = static_cast<uint32_t>(image.infoHeader.height);
    size_t stride = size_t{image.rowBytes} + image.rowPad;
    auto table = std::make_unique<ByteColours>();
    FillByteColours(*table, image.infoHeader.bitCount);
    const uint32_t perByte = table->perByte;
    // Room for the whole last copy of a piece, of which only some pixels count.
    uint8_t piece[3 * kPpmPiecePixels + sizeof table->rgb[0]];
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* source = image.bits.data() + (height - 1 - y) * stride;
        for (uint32_t x = 0; x < width;) {
            uint32_t count = std::min(kPpmPiecePixels, width - x);
            const uint8_t* from = source + x / perByte;
            uint8_t* p = piece;
            if (perByte == 1) {
                // One pixel per byte: 4-byte stores, each one's last byte overwritten by the next.
                uint32_t done = 0;
                for (; done + 4 <= count; done += 4, from += 4, p += 12) {
                    std::memcpy(p, table->rgb[from[0]], 4);
                    std::memcpy(p + 3, table->rgb[from[1]], 4);
                    std::memcpy(p + 6, table->rgb[from[2]], 4);
                    std::memcpy(p + 9, table->rgb[from[3]], 4);
                }
                for (; done < count; ++done, p += 3) std::memcpy(p, table->rgb[*from++], 4);
            } else {
                for (uint32_t done = 0; done < count; done += perByte, p += 3 * perByte)
                    std::memcpy(p, table->rgb[*from++], sizeof table->rgb[0]);
            }
            if (!FileWrite(out, piece, 3 * size_t{count})) return false;
            x += count;
        }
    }
    return true;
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
    if (image.infoHeader.bitCount == 24) {
        size_t stride = size_t{image.rowBytes} + image.rowPad;
        for (uint32_t y = 0; ok && y < height; ++y)
            ok = WriteTrueColourRow(out, image.bits.data() + (height - 1 - y) * stride, width);
    } else {
        ok = ok && WritePaletteRows(out);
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

// Makes path the current file as the Open and Save commands do; false after the message.
bool TakePath(const std::string& path)
{
    ErrorCode code = SetCurrentPath(path);
    if (code != kOk) ReportError(code, kFormatNone);
    return code == kOk;
}

// Loads path as the viewer's Open command would; false after the message.
bool Load(const std::string& path)
{
    if (!TakePath(path)) return false;
    if (LoadByExtension() == kOk) return true;
    if (RefusedPictureBytes != 0)
        std::fprintf(stderr, "The picture needs %llu MB; the limit is %llu MB (VELMORIN_PICTURE_LIMIT_MB).\n",
                     static_cast<unsigned long long>((RefusedPictureBytes + (1 << 20) - 1) >> 20),
                     static_cast<unsigned long long>(PictureByteLimit >> 20));
    return false;
}

// The file type a writer saves by OUT's extension; 0 for any other.
FormatId OutputType(const std::string& path)
{
    const FormatRow* row = FormatOfPath(path);
    return row != nullptr && row->write != nullptr ? row->id : kFormatNone;
}

// The sub-format called name, when it belongs to type; 0 otherwise.
SubFormat SubFormatNamed(const char* name, FormatId type)
{
    const FormatRow* row = FormatById(type);
    if (row == nullptr) return kSubNone;
    for (const SubFormatEntry& subFormat : row->subFormats)
        if (strcasecmp(subFormat.name, name) == 0) return subFormat.id;
    return kSubNone;
}

// Saves the picture as the Save command would after the Save As dialog: the
// sub-format chosen, or the one the dialog preselects for this picture.
bool Save(const std::string& path, FormatId type, SubFormat subFormat)
{
    const ImageRecord& image = CurrentImage;
    SaveChoice = SaveChoiceRecord{image.formatId, image.subFormat, image.bitsPerPixel};
    SaveChoice.format = type;
    SaveChoice.subFormat = subFormat != kSubNone ? subFormat : SubFormatForType(type, SaveChoice.subFormat);
    return TakePath(path) && SaveByType(type) == kOk;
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
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("velmorin-convert %s\n", kVersionText);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--info") == 0) {
        Settings.debugEnabled = 1;
        return Load(argv[2]) ? 0 : 1;
    }
    bool named = argc == 5 && std::strcmp(argv[3], "--subformat") == 0;
    if ((argc != 3 && !named) || argv[1][0] == '-' || argv[2][0] == '-') return Usage();
    std::string output = argv[2];
    FormatId type = OutputType(output);
    if (type == kFormatNone && !HasExtension(output, "ppm")) return Usage();
    SubFormat subFormat = kSubNone;
    if (named) {
        subFormat = SubFormatNamed(argv[4], type);
        if (subFormat == kSubNone) return Usage();
    }
    if (!Load(argv[1])) return 1;
    if (type != kFormatNone) return Save(output, type, subFormat) ? 0 : 1;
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
