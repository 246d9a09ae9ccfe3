// velmorin-convert: the viewer's readers and writers without a window.
#include "app/convert.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <csignal>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/display.h"
#include "core/image.h"
#include "core/path_parts.h"
#include "core/state.h"
#include "formats/drivers.h"
#include "formats/format_table.h"
#include "formats/jpeg.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/base/temp_file.h"
#include "resources/version.h"

namespace {

const char kUsage[] =
    "usage: velmorin-convert IN OUT [--subformat NAME] [--quality N]\n"
    "       velmorin-convert --to TYPE -o DIR FILE... [--subformat NAME] [--quality N]\n"
    "       velmorin-convert --info IN\n"
    "       velmorin-convert --help\n"
    "       velmorin-convert --version\n";

const char kHelp[] =
    "Reads a picture (any file the viewer opens) and writes it out.\n"
    "\n"
    "  velmorin-convert IN OUT       write the picture by OUT's extension: GIF, BMP,\n"
    "                                PCX or JPG (or JPEG) as the viewer's Save\n"
    "                                command does, or PPM (binary, in the colours\n"
    "                                the viewer shows), in any case;\n"
    "                                IN \"-\" reads standard input (up to twelve\n"
    "                                times the picture limit and 1 MB), OUT \"-\" writes\n"
    "                                standard output in the type --to names\n"
    "  velmorin-convert --to TYPE -o DIR FILE...\n"
    "                                write every FILE into the folder DIR as TYPE\n"
    "                                (gif, bmp, pcx, jpg, jpeg or ppm), its name kept\n"
    "                                and its extension replaced; a file already there\n"
    "                                is replaced unless it is one of the FILEs, a\n"
    "                                second FILE of the same name is refused; a\n"
    "                                file that fails is reported and\n"
    "                                the rest are still converted\n"
    "      --subformat NAME          the sub-format to save in: \"GIF 87a\",\n"
    "                                \"GIF 89a\", \"Bitmap\", \"Bitmap RLE\", \"PCX 2.8\",\n"
    "                                \"PCX 3.0\" or \"JPEG 1.01\"; by default the one\n"
    "                                the Save As dialog would propose for the picture\n"
    "                                read; one the picture cannot be written in (PCX\n"
    "                                2.8 of 256 colours, Bitmap RLE of 2) is refused\n"
    "      --quality N               the JPEG quality, 1 to 100 (default 90)\n"
    "  velmorin-convert --info IN    print every block report of IN (caption line,\n"
    "                                then its text) in file order\n"
    "\n"
    "Options may stand anywhere on the line; \"--\" ends them, so that a file\n"
    "whose name begins with \"-\" can be named.\n"
    "\n"
    "A file that cannot be read or written prints the viewer's message to\n"
    "standard error and exits with 1 (in a batch, once all are done); a bad\n"
    "command line exits with 2.\n"
    "VELMORIN_PICTURE_LIMIT_MB caps the memory one picture may take (default 256).\n";

// The batch form's progress, on a terminal only and for long batches; a
// message clears it first.
constexpr size_t kProgressFrom = 20;
bool ProgressShown = false;

void ClearProgress()
{
    if (ProgressShown) std::fputs("\r\033[K", stderr);
    ProgressShown = false;
}

void PrintBox(const char* text, const char* caption, MessageIcon icon)
{
    if (icon == kIconNone) {
        std::printf("%s\n%s\n", caption, text);
    } else {
        ClearProgress();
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

// count blue, green, red pixels as red, green, blue. With SSE2 five pixels
// a move: green stays, red comes from two bytes on and blue from two back;
// a move reads and writes 16 bytes, so it is made only where six pixels
// remain, and the last byte it writes is the next move's first.
void SwapToRgb(uint8_t* out, const uint8_t* in, uint32_t count)
{
    uint32_t done = 0;
#if defined(__SSE2__)
    const __m128i green = _mm_setr_epi8(0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0);
    const __m128i red = _mm_setr_epi8(-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0);
    const __m128i blue = _mm_setr_epi8(0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0);
    for (; done + 6 <= count; done += 5, in += 15, out += 15) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        __m128i reds = _mm_and_si128(_mm_srli_si128(v, 2), red);
        __m128i blues = _mm_and_si128(_mm_slli_si128(v, 2), blue);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(_mm_and_si128(v, green), _mm_or_si128(reds, blues)));
    }
#endif
    for (; done < count; ++done, in += 3, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
    }
}

// A true-colour row's pixels as red, green, blue, in pieces.
bool WriteTrueColourRow(File& out, const uint8_t* source, uint32_t width)
{
    uint8_t piece[3 * kPpmPiecePixels];
    for (uint32_t x = 0; x < width;) {
        uint32_t count = std::min(kPpmPiecePixels, width - x);
        SwapToRgb(piece, source + 3 * size_t{x}, count);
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

bool WritePpmHeader(File& out, uint32_t width, uint32_t height)
{
    char header[64];
    int headerLength = std::snprintf(header, sizeof header, "P6\n%u %u\n255\n", width, height);
    return FileWrite(out, header, static_cast<size_t>(headerLength));
}

bool WritePpm(const std::string& path)
{
    const ImageRecord& image = CurrentImage;
    File out;
    if (!FileCreate(out, path)) return false;
    uint32_t width = static_cast<uint32_t>(image.infoHeader.width);
    uint32_t height = static_cast<uint32_t>(image.infoHeader.height);
    bool ok = WritePpmHeader(out, width, height);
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

std::string LowerCase(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The types written here, from the format table, then PPM: "gif, bmp, pcx,
// jpg, jpeg or ppm", each after prefix.
std::string WrittenTypes(const char* prefix)
{
    std::string list;
    for (const FormatRow& row : Formats) {
        if (row.write == nullptr) continue;
        for (const char* extension : {row.extension, row.otherExtension})
            if (extension != nullptr) list += (list.empty() ? "" : ", ") + (prefix + LowerCase(extension));
    }
    return list + " or " + prefix + "ppm";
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
    bool typeGiven = false;
    std::string typeName;          // --to's
    bool folderGiven = false;
    std::string folder;            // -o's: the batch form
    bool qualityGiven = false;
    uint16_t quality = 0;          // --quality's, 1 to 100
    std::string problem;
};

// The value of the option at argv[i], taken; "" with the problem when none follows.
std::string OptionValue(int argc, char** argv, int& i, const char* need, Request& request)
{
    if (i + 1 == argc) {
        request.problem = need;
        return "";
    }
    return argv[++i];
}

// What the batch form and OUT "-" ask of the other options.
std::string BatchProblem(const Request& request)
{
    bool toStandardOutput = request.files.size() == 2 && request.files[1] == "-";
    if (request.action != Request::kConvert && (request.typeGiven || request.folderGiven))
        return "--to and -o go only with converting";
    if (request.folderGiven && !request.typeGiven) return "-o needs --to TYPE";
    if (request.folderGiven && request.files.empty()) return "missing input files";
    if (request.folderGiven && std::find(request.files.begin(), request.files.end(), "-") != request.files.end())
        return "\"-\" goes only in the form IN OUT";
    if (request.typeGiven && !request.folderGiven && !toStandardOutput)
        return "missing -o DIR (--to without it writes only to OUT \"-\")";
    if (toStandardOutput && !request.typeGiven) return "OUT \"-\" needs --to TYPE";
    return "";
}

// --quality's value: a whole number from 1 to 100.
uint16_t QualityNamed(const std::string& value, Request& request)
{
    if (!request.problem.empty()) return 0;
    bool digits = !value.empty() && value.size() <= 3 && value.find_first_not_of("0123456789") == std::string::npos;
    int quality = digits ? std::atoi(value.c_str()) : 0;
    if (quality < 1 || quality > 100) request.problem = "--quality needs a number from 1 to 100, not \"" + value + "\"";
    return static_cast<uint16_t>(quality);
}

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
            request.subFormatName = OptionValue(argc, argv, i, "--subformat needs a sub-format name", request);
            request.subFormatGiven = true;
        } else if (options && arg == "--to") {
            request.typeName = OptionValue(argc, argv, i, "--to needs a type", request);
            request.typeGiven = true;
        } else if (options && arg == "--quality") {
            std::string value = OptionValue(argc, argv, i, "--quality needs a number from 1 to 100", request);
            request.quality = QualityNamed(value, request);
            request.qualityGiven = true;
        } else if (options && arg == "-o") {
            request.folder = OptionValue(argc, argv, i, "-o needs a folder", request);
            request.folderGiven = true;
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
    else if (request.action != Request::kConvert && request.qualityGiven)
        request.problem = "--quality goes only with converting";
    else if (std::string batch = BatchProblem(request); !batch.empty())
        request.problem = batch;
    else if (request.folderGiven)
        return request;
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
    const FormatRow* row = FormatOfSubFormat(subFormat);
    if (row == nullptr) return "";
    const SubFormatEntry& entry = row->subFormats[0].id == subFormat ? row->subFormats[0] : row->subFormats[1];
    const SubFormatEntry& other = &entry == &row->subFormats[0] ? row->subFormats[1] : row->subFormats[0];
    uint16_t bitCount = CurrentImage.infoHeader.bitCount;
    if (bitCount >= entry.fewestBits && bitCount <= entry.mostBits) return "";
    return std::string(entry.name) + " " + entry.limit + "; use \"" + other.name + "\"";
}

// Saves the picture as the Save command would after the Save As dialog: the
// sub-format chosen, or the one the dialog preselects for this picture. The
// PCX writer goes by the picture's own sub-format, so a chosen one becomes it.
bool Save(const std::string& path, FormatId type, SubFormat subFormat)
{
    ImageRecord& image = CurrentImage;
    if (std::string why = CannotWriteAs(subFormat); !why.empty()) {
        ClearProgress();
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

// Copies every byte of one descriptor to another, up to most of them; false
// when one fails or more than most come, with copied past most.
bool CopyAll(int from, int to, uint64_t most, uint64_t& copied)
{
    char buffer[65536];
    copied = 0;
    for (;;) {
        ssize_t got = read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return got == 0;
        copied += static_cast<uint64_t>(got);
        if (copied > most) return false;
        for (ssize_t done = 0; done < got;) {
            ssize_t put = write(to, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return false;
            done += put;
        }
    }
}

// A private folder for standard input and output, as the readers and writers
// work on named files; removed with what it holds.
struct StandardFiles {
    std::string folder;
    std::string input;
    std::string output;
    ~StandardFiles()
    {
        if (!input.empty()) unlink(input.c_str());
        if (!output.empty()) unlink(output.c_str());
        if (!folder.empty()) rmdir(folder.c_str());
    }
};

bool MakeFolder(StandardFiles& files)
{
    if (!files.folder.empty()) return true;
    std::string pattern = TempDirectory() + "/velmorin-convert-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "velmorin-convert: cannot make a temporary folder: %s\n", std::strerror(errno));
        return false;
    }
    files.folder = pattern;
    return true;
}

// The most of standard input that is copied: no picture a reader takes
// within the picture limit is stored in more. The most a pixel can take is a
// 12-bit GIF code for one pixel of a two-colour picture held at one bit,
// twelve times its share of the picture; 1 MB more holds the headers, colour
// tables and metadata. An endless stream then stops there instead of filling
// the disk.
uint64_t MostStandardInput()
{
    return 12 * PictureByteLimit + (uint64_t{1} << 20);
}

// Standard input as the file "stdin", which the messages then name.
bool TakeStandardInput(StandardFiles& files)
{
    if (!MakeFolder(files)) return false;
    files.input = files.folder + "/stdin";
    int fd = open(files.input.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    uint64_t copied = 0, most = MostStandardInput();
    bool ok = fd >= 0 && CopyAll(STDIN_FILENO, fd, most, copied);
    if (fd >= 0 && close(fd) != 0) ok = false;
    if (copied > most)
        std::fprintf(stderr,
                     "velmorin-convert: standard input is larger than %llu MB, more than any picture within the "
                     "limit of %llu MB can take (VELMORIN_PICTURE_LIMIT_MB)\n",
                     static_cast<unsigned long long>(most >> 20),
                     static_cast<unsigned long long>(PictureByteLimit >> 20));
    else if (!ok)
        std::fprintf(stderr, "velmorin-convert: cannot read standard input: %s\n", std::strerror(errno));
    return ok;
}

bool GiveStandardOutput(const StandardFiles& files)
{
    int fd = open(files.output.c_str(), O_RDONLY | O_CLOEXEC);
    uint64_t copied = 0;
    bool ok = fd >= 0 && CopyAll(fd, STDOUT_FILENO, UINT64_MAX, copied);
    if (fd >= 0) close(fd);
    if (!ok) std::fprintf(stderr, "velmorin-convert: cannot write to standard output: %s\n", std::strerror(errno));
    return ok;
}

// The type written: a table row's id, or kFormatNone for PPM.
struct OutputKind {
    FormatId type = kFormatNone;
    std::string extension;   // lower case, without the dot
};

// --to's type: a written type's extension, in any case; the outputs take it.
OutputKind TypeNamed(const std::string& name, std::string& problem)
{
    const FormatRow* row = FormatByExtension(name.c_str());
    if (row != nullptr && row->write != nullptr) return {row->id, LowerCase(name)};
    if (strcasecmp(name.c_str(), "ppm") == 0) return {kFormatNone, "ppm"};
    problem = "unknown type \"" + name + "\" for --to (" + WrittenTypes("") + ")";
    return {};
}

// OUT's type, by its extension.
OutputKind TypeOfPath(const std::string& path, std::string& problem)
{
    FormatId type = OutputType(path);
    if (type == kFormatNone && !HasExtension(path, "ppm"))
        problem = "OUT's extension \"" + SplitPath(path).extension + "\" names no type written here (" +
                  WrittenTypes(".") + ")";
    return {type, ""};
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void ReportUnwritable(const std::string& output)
{
    ClearProgress();
    std::fprintf(stderr, "Unable to write %s.\n", output.c_str());
}

bool IsJpegName(const std::string& path)
{
    const FormatRow* row = FormatOfPath(path);
    return row != nullptr && row->id == kFormatJpeg;
}

// A JPEG named as one, to PPM: the decoder's rows go straight to the file, so
// that the picture is never held whole. The messages and their order are the
// load's and WritePpm's: a write that fails lets the decoding go on, and a
// damaged file is told before an output that cannot be written. false after
// the message; turned when the picture must be placed upright first, which
// only the whole-picture path does.
bool StreamJpegToPpm(const std::string& input, const std::string& output, bool& turned)
{
    if (!TakePath(input)) return false;
    File out;
    bool writing = false;
    size_t rowBytes = 0;
    JpegRowSink sink;
    sink.begin = [&](uint32_t width, uint32_t height) {
        rowBytes = size_t{width} * 3;
        writing = FileCreate(out, output) && WritePpmHeader(out, width, height);
        return kOk;
    };
    sink.rows = [&](const uint8_t* rows, uint32_t count) {
        writing = writing && FileWrite(out, rows, count * rowBytes);
        return kOk;
    };
    ErrorCode code = StreamJpeg(sink, turned);
    if (code != kOk || turned) {
        FileDiscard(out);
        if (code != kOk) ReportFailure(*FormatById(kFormatJpeg), code);
        return false;
    }
    if (!writing || !FileCommit(out)) {
        FileDiscard(out);
        ReportUnwritable(output);
        return false;
    }
    return true;
}

// Reads input and writes output as type (kFormatNone: PPM); false after the message.
bool ConvertFile(const std::string& input, const std::string& output, FormatId type, SubFormat subFormat)
{
    ClearImage();
    if (type == kFormatNone && IsJpegName(input)) {
        bool turned = false;
        if (StreamJpegToPpm(input, output, turned)) return true;
        if (!turned) return false;
        // A turned picture's rows become columns: it is loaded whole and placed upright.
    }
    if (!Load(input)) return false;
    if (type != kFormatNone) return Save(output, type, subFormat);
    if (!CurrentImage.complete) {
        ClearProgress();
        std::fprintf(stderr, "%s holds no picture.\n", input.c_str());
        return false;
    }
    if (!WritePpm(output)) {
        ReportUnwritable(output);
        return false;
    }
    return true;
}

void ShowProgress(size_t done, size_t total, const std::string& input)
{
    std::fprintf(stderr, "\r\033[K%zu/%zu %s", done + 1, total, FileTitleOf(input).c_str());
    std::fflush(stderr);
    ProgressShown = true;
}

using FileIdentity = std::pair<dev_t, ino_t>;

// Which file a path names, so that no output replaces an input given with
// another spelling or converted to its own type.
bool IdentityOf(const std::string& path, FileIdentity& identity)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return false;
    identity = {status.st_dev, status.st_ino};
    return true;
}

bool ReplacesAnInput(const std::string& output, const std::set<FileIdentity>& inputs)
{
    FileIdentity identity;
    return IdentityOf(output, identity) && inputs.count(identity) != 0;
}

// Every input into the folder, its name kept and its extension replaced. An
// existing output is replaced unless it is one of the inputs; a second input
// of the same name is refused rather than written over the first one's output.
int ConvertBatch(const Request& request, const OutputKind& kind, SubFormat subFormat)
{
    if (!IsFolder(request.folder)) return Usage("-o " + request.folder + " is no folder");
    std::string folder = request.folder;
    if (folder.back() != '/') folder += '/';
    bool progress = request.files.size() >= kProgressFrom && isatty(STDERR_FILENO);
    std::map<std::string, std::string> written;   // output -> the input it came from
    std::set<FileIdentity> inputs;
    for (const std::string& input : request.files) {
        FileIdentity identity;
        if (IdentityOf(input, identity)) inputs.insert(identity);
    }
    int failures = 0;
    for (size_t i = 0; i < request.files.size(); ++i) {
        const std::string& input = request.files[i];
        if (progress) ShowProgress(i, request.files.size(), input);
        std::string output = folder + SplitPath(input).name + "." + kind.extension;
        bool replacesInput = ReplacesAnInput(output, inputs);
        auto [first, fresh] = written.emplace(output, input);
        bool ok = fresh && !replacesInput && ConvertFile(input, output, kind.type, subFormat);
        if (!ok) ClearProgress();
        if (replacesInput)
            std::fprintf(stderr, "velmorin-convert: %s: not converted, %s is one of the files to convert\n",
                         input.c_str(), output.c_str());
        else if (!fresh)
            std::fprintf(stderr, "velmorin-convert: %s: not converted, %s is %s's\n", input.c_str(), output.c_str(),
                         first->second.c_str());
        else if (!ok)
            std::fprintf(stderr, "velmorin-convert: %s: not converted\n", input.c_str());
        if (!ok) ++failures;
    }
    ClearProgress();
    return failures == 0 ? 0 : 1;
}

} // namespace

int RunConverter(int argc, char** argv)
{
    // A reader that goes away is a failed write, not a death that would leave
    // the standard-input copy behind.
    std::signal(SIGPIPE, SIG_IGN);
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
    std::string problem;
    OutputKind kind = request.typeGiven ? TypeNamed(request.typeName, problem) : TypeOfPath(request.files[1], problem);
    if (!problem.empty()) return Usage(problem);
    SubFormat subFormat = CheckSubFormat(request, kind.type, problem);
    if (!problem.empty()) return Usage(problem);
    if (request.qualityGiven && kind.type != kFormatJpeg) return Usage("--quality goes only with JPEG output");
    if (request.qualityGiven) Settings.jpegQuality = request.quality;
    if (request.folderGiven) return ConvertBatch(request, kind, subFormat);

    StandardFiles standard;
    std::string input = request.files[0];
    std::string output = request.files[1];
    if (input == "-") {
        if (!TakeStandardInput(standard)) return 1;
        input = standard.input;
    }
    if (output == "-") {
        if (!MakeFolder(standard)) return 1;
        standard.output = standard.folder + "/stdout." + kind.extension;
        output = standard.output;
    }
    if (!ConvertFile(input, output, kind.type, subFormat)) return 1;
    return standard.output.empty() || GiveStandardOutput(standard) ? 0 : 1;
}
