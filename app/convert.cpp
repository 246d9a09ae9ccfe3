// velmorin-convert: the viewer's readers and writers without a window.
#include "app/convert.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "core/display.h"
#include "core/image.h"
#include "core/path_parts.h"
#include "core/state.h"
#include "formats/drivers.h"
#include "formats/format_table.h"
#include "platform/process.h"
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
    "                                dialog would propose for the picture read;\n"
    "                                one the picture cannot be written in (PCX 2.8\n"
    "                                of 256 colours, Bitmap RLE of 2) is refused\n"
    "  velmorin-convert --info IN    print every block report of IN (caption line,\n"
    "                                then its text) in file order\n"
    "\n"
    "Options may stand anywhere on the line; \"--\" ends them, so that a file\n"
    "whose name begins with \"-\" can be named.\n"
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
    return TakePath(path) && LoadByExtension() == kOk;
}

// The file type a writer saves by OUT's extension; 0 for any other.
FormatId OutputType(const std::string& path)
{
    const FormatRow* row = FormatOfPath(path);
    return row != nullptr && row->write != nullptr ? row->id : kFormatNone;
}

// The sub-format called name, of any type; kSubNone for none.
SubFormat SubFormatNamed(const std::string& name)
{
    for (SubFormat subFormat : SubFormatsInListOrder())
        if (strcasecmp(SubFormatName(subFormat), name.c_str()) == 0) return subFormat;
    return kSubNone;
}

// "GIF 87a, GIF 89a": the sub-formats of a type, for a message.
std::string SubFormatList(const FormatRow& row)
{
    std::string list = row.subFormats[0].name;
    if (row.subFormats[1].id != row.subFormats[0].id) list += std::string(", ") + row.subFormats[1].name;
    return list;
}

// What the command line asks for, or what is wrong with it.
struct Request {
    enum Action { kConvert, kInfo, kHelp, kVersion } action = kConvert;
    std::vector<std::string> files;
    bool subFormatGiven = false;
    std::string subFormatName;
    std::string problem;
};

// Options may stand anywhere; "--" ends them, so that a file may begin with "-".
Request ReadCommandLine(int argc, char** argv)
{
    Request request;
    int actions = 0;
    bool options = true;
    for (int i = 1; i < argc && request.problem.empty(); ++i) {
        std::string arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "--subformat") {
            if (i + 1 == argc) request.problem = "--subformat needs a sub-format name";
            else request.subFormatName = argv[++i];
            request.subFormatGiven = true;
        } else if (options && (arg == "--info" || arg == "--help" || arg == "--version")) {
            request.action = arg == "--info" ? Request::kInfo : arg == "--help" ? Request::kHelp : Request::kVersion;
            ++actions;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            request.problem = "unknown option " + arg;
        } else {
            request.files.push_back(arg);
        }
    }
    if (!request.problem.empty()) return request;
    size_t wanted = request.action == Request::kConvert ? 2 : request.action == Request::kInfo ? 1 : 0;
    if (actions > 1) request.problem = "--info, --help and --version go alone";
    else if (request.action != Request::kConvert && request.subFormatGiven)
        request.problem = "--subformat goes only with IN and OUT";
    else if (request.files.size() < wanted)
        request.problem = request.files.empty() && wanted == 2 ? "missing files IN and OUT"
                          : wanted == 2                       ? "missing output file OUT"
                                                              : "missing file IN";
    else if (request.files.size() > wanted)
        request.problem = "one file too many: " + request.files[wanted];
    return request;
}

// The sub-format to save in; kSubNone with the problem when the name does
// not fit the output's type.
SubFormat CheckSubFormat(const Request& request, FormatId type, std::string& problem)
{
    if (!request.subFormatGiven) return kSubNone;
    SubFormat subFormat = SubFormatNamed(request.subFormatName);
    const FormatRow* row = FormatById(type);
    if (subFormat == kSubNone) problem = "unknown sub-format \"" + request.subFormatName + "\"";
    else if (row == nullptr) problem = "PPM has no sub-formats";
    else if (FormatOfSubFormat(subFormat) != row)
        problem = "\"" + request.subFormatName + "\" is no sub-format of " + row->name + " (" + SubFormatList(*row) + ")";
    if (!problem.empty()) return kSubNone;
    return subFormat;
}

// Why the picture read cannot be written in this sub-format; "" when it can.
std::string CannotWriteAs(SubFormat subFormat)
{
    uint16_t bitCount = CurrentImage.infoHeader.bitCount;
    if (subFormat == kSubPcx28 && bitCount == 8) return "PCX 2.8 holds at most 16 colours; use \"PCX 3.0\"";
    if (subFormat == kSubBitmapRle && bitCount == 1) return "Bitmap RLE needs 16 or 256 colours; use \"Bitmap\"";
    return "";
}

// Saves the picture as the Save command would after the Save As dialog: the
// sub-format chosen, or the one the dialog preselects for this picture. The
// PCX writer goes by the picture's own sub-format, so a chosen one becomes it.
bool Save(const std::string& path, FormatId type, SubFormat subFormat)
{
    ImageRecord& image = CurrentImage;
    if (std::string why = CannotWriteAs(subFormat); !why.empty()) {
        std::fprintf(stderr, "velmorin-convert: %s\n", why.c_str());
        return false;
    }
    if (type == kFormatPcx && subFormat != kSubNone) image.subFormat = subFormat;
    SaveChoice = SaveChoiceRecord{image.formatId, image.subFormat, image.bitsPerPixel};
    SaveChoice.format = type;
    SaveChoice.subFormat = subFormat != kSubNone ? subFormat : SubFormatForType(type, SaveChoice.subFormat);
    return TakePath(path) && SaveByType(type) == kOk;
}

int FinishOutput()
{
    return FinishStandardOutput("velmorin-convert");
}

int Usage(const std::string& problem)
{
    std::fprintf(stderr, "velmorin-convert: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

} // namespace

int RunConverter(int argc, char** argv)
{
    Display = kSilentDisplay;
    Display.messageBox = PrintBox;
    ApplyPictureLimitFromEnvironment();
    CreateDefaultPalette();
    ClearImage();

    Request request = ReadCommandLine(argc, argv);
    if (!request.problem.empty()) return Usage(request.problem);
    switch (request.action) {
    case Request::kHelp:
        std::printf("%s\n%s", kUsage, kHelp);
        return FinishOutput();
    case Request::kVersion:
        std::printf("velmorin-convert %s\n", kVersionText);
        return FinishOutput();
    case Request::kInfo:
        Settings.debugEnabled = 1;
        return Load(request.files[0]) && FinishOutput() == 0 ? 0 : 1;
    case Request::kConvert:
        break;
    }
    const std::string& input = request.files[0];
    const std::string& output = request.files[1];
    FormatId type = OutputType(output);
    if (type == kFormatNone && !HasExtension(output, "ppm"))
        return Usage("OUT's extension \"" + SplitPath(output).extension +
                     "\" names no type written here (.gif, .bmp, .pcx or .ppm)");
    std::string problem;
    SubFormat subFormat = CheckSubFormat(request, type, problem);
    if (!problem.empty()) return Usage(problem);
    if (!Load(input)) return 1;
    if (type != kFormatNone) return Save(output, type, subFormat) ? 0 : 1;
    if (!CurrentImage.complete) {
        std::fprintf(stderr, "%s holds no picture.\n", input.c_str());
        return 1;
    }
    if (!WritePpm(output)) {
        std::fprintf(stderr, "Unable to write %s.\n", output.c_str());
        return 1;
    }
    return 0;
}
