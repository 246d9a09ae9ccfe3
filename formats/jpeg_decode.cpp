// JPEG decoding after the marker walk: libjpeg-turbo's scanline interface
// reads the file from its start through InputFile (so the yield may park it
// between rows), and each row goes straight to its place in the picture,
// turned as the Exif orientation says. Streamed (the converter's PPM), the
// rows go to a sink instead, and no picture is made.
#include <csetjmp>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "core/image.h"
#include "core/load_steps.h"
#include "core/state.h"
#include "formats/jpeg.h"
#include "formats/jpeg_orientation.h"

char JpegLibraryMessage[kJpegMessageSize];
static_assert(kJpegMessageSize >= JMSG_LENGTH_MAX, "room for any of the library's messages");

namespace {

// Real encoders write at most a few dozen scans; each scan costs a pass over
// its components' blocks, so thousands of empty ones would cost minutes.
constexpr int kMaxScans = 200;
// And all scans together may pass over at most 64 blocks for each byte of
// the file, plus every block 8 times: real files stay well inside that (a
// progressive photo passes over about one block a byte; a flat grey one,
// whose scans are nearly empty, makes cjpeg's 6 passes), while a small file
// of many empty scans over a large picture is refused before it costs seconds.
constexpr uint64_t kScanBlocksPerByte = 64;
constexpr uint64_t kScanPassesFree = 8;
// The library takes its fast path through the Huffman codes only while the
// worst case of a whole block group (a few KB) is in hand, so each chunk's
// end is decoded slowly; a large chunk keeps that end a small share. Being
// larger than the file layer's buffer, it is also read straight into place.
constexpr size_t kInputChunk = 262144;
constexpr uint8_t kFakeEndOfImage[2] = {0xFF, JPEG_EOI};
// A stream's rows go to its sink in groups of about this many bytes, so that
// the writes behind it are large; at most kStreamRows rows a group.
constexpr size_t kStreamChunk = 262144;
constexpr uint32_t kStreamRows = 64;

// Everything one decoding holds. The library escapes to WithEscape by
// longjmp, so nothing between that and the library owns anything.
struct DecodeContext {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    jpeg_source_mgr source;
    jpeg_progress_mgr progress;
    std::jmp_buf escape;
    ErrorCode failure;          // what the escape returns
    bool ranOut;                // the file ended before the library was done
    bool warnedAfterEnd;        // the library found data missing once the file had ended
    uint16_t orientation;       // Exif, 1 to 8
    int scansCounted;           // scans whose blocks are in scanBlocks
    uint64_t scanBlocks;        // the blocks the scans so far pass over
    uint8_t input[kInputChunk];
    std::vector<uint8_t> row;   // the library's row when it cannot go straight to the picture,
                                // or a stream's group of rows
    const JpegRowSink* sink = nullptr;   // streaming: where the rows go instead
};

DecodeContext& ContextOf(j_common_ptr info)
{
    return *static_cast<DecodeContext*>(info->client_data);
}

void Escape(DecodeContext& c, ErrorCode code)
{
    c.failure = code;
    std::longjmp(c.escape, 1);
}

// What the library cannot decode is not implemented; anything else it refuses
// is a damaged file, shown with the library's own words.
bool IsUnsupported(int messageCode)
{
    switch (messageCode) {
    case JERR_SOF_UNSUPPORTED:
    case JERR_BAD_PRECISION:
    case JERR_ARITH_NOTIMPL:
    case JERR_CONVERSION_NOTIMPL:
    case JERR_NOT_COMPILED:
    case JERR_EMPTY_IMAGE:
        return true;
    default:
        return false;
    }
}

void ErrorExit(j_common_ptr info)
{
    DecodeContext& c = ContextOf(info);
    if (c.ranOut) Escape(c, kUnexpectedEof);
    if (IsUnsupported(info->err->msg_code)) Escape(c, kNotImplemented);
    info->err->format_message(info, JpegLibraryMessage);
    Escape(c, kJpegDamaged);
}

// Warnings (corrupt data the library steps over) are not the user's business,
// except once the file has ended: then the library is padding out what the
// file lacked.
void NoteWarning(j_common_ptr info, int level)
{
    DecodeContext& c = ContextOf(info);
    if (level < 0 && c.ranOut) c.warnedAfterEnd = true;
}

// Many files lack only their end of image, ending right after the last
// compressed data: that is told from a cut only in a single sequential
// Huffman scan, where the library warns as soon as it runs short of data.
// Elsewhere (progressive, arithmetic, a scan per component) a file that ends
// early is cut.
bool EndedEarly(const DecodeContext& c)
{
    const jpeg_decompress_struct& info = c.info;
    if (!c.ranOut) return false;
    bool singleHuffmanScan = !info.progressive_mode && !info.arith_code && info.comps_in_scan == info.num_components;
    return !singleHuffmanScan || c.warnedAfterEnd;
}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// At the file's end the library is handed an end of image, as its own file
// reader does; whether the file was cut, EndedEarly tells at the next row.
boolean FillInput(j_decompress_ptr info)
{
    DecodeContext& c = ContextOf(reinterpret_cast<j_common_ptr>(info));
    size_t count = FileRead(InputFile, c.input, sizeof c.input);
    if (count == 0) {
        c.ranOut = true;
        std::memcpy(c.input, kFakeEndOfImage, sizeof kFakeEndOfImage);
        count = sizeof kFakeEndOfImage;
    }
    c.source.next_input_byte = c.input;
    c.source.bytes_in_buffer = count;
    return TRUE;
}

void SkipInput(j_decompress_ptr info, long count)
{
    jpeg_source_mgr& source = *info->src;
    while (count > 0) {
        if (source.bytes_in_buffer == 0) FillInput(info);
        size_t step = std::min(static_cast<size_t>(count), source.bytes_in_buffer);
        source.next_input_byte += step;
        source.bytes_in_buffer -= step;
        count -= static_cast<long>(step);
    }
}

uint64_t BlocksOf(const jpeg_component_info& component)
{
    // Each factor is below 2^16 / 8 + 1: no overflow.
    return uint64_t{component.width_in_blocks} * component.height_in_blocks;
}

// Called by the library as it reads; a new scan adds its blocks to the work.
void CountScans(j_common_ptr common)
{
    auto& info = *reinterpret_cast<j_decompress_ptr>(common);
    DecodeContext& c = ContextOf(common);
    if (info.input_scan_number > kMaxScans) Escape(c, kJpegBadScan);
    if (info.input_scan_number == c.scansCounted) return;
    c.scansCounted = info.input_scan_number;
    uint64_t allBlocks = 0;
    for (int i = 0; i < info.num_components; ++i) allBlocks += BlocksOf(info.comp_info[i]);
    for (int i = 0; i < info.comps_in_scan; ++i) c.scanBlocks += BlocksOf(*info.cur_comp_info[i]);
    if (c.scanBlocks > kScanBlocksPerByte * FileLength(InputFile) + kScanPassesFree * allBlocks)
        Escape(c, kJpegBadScan);
}

void Prepare(DecodeContext& c)
{
    c.info.err = jpeg_std_error(&c.errors);
    c.errors.error_exit = ErrorExit;
    c.errors.emit_message = NoteWarning;
    jpeg_create_decompress(&c.info);
    c.info.client_data = &c;
    c.source.init_source = InitSource;
    c.source.fill_input_buffer = FillInput;
    c.source.skip_input_data = SkipInput;
    c.source.resync_to_restart = jpeg_resync_to_restart;
    c.source.term_source = TermSource;
    c.info.src = &c.source;
    c.progress.progress_monitor = CountScans;
    c.info.progress = &c.progress;
    // The library's own buffers (a progressive file's coefficients) obey the
    // same cap as the picture; it refuses more before allocating.
    c.info.mem->max_memory_to_use = static_cast<long>(PictureByteLimit);
    jpeg_save_markers(&c.info, JPEG_APP0 + 1, 0xFFFF);
}

bool IsGrey(const jpeg_decompress_struct& info)
{
    return info.jpeg_color_space == JCS_GRAYSCALE;
}

bool IsCmyk(const jpeg_decompress_struct& info)
{
    return info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
}

// A sequential Huffman scan spends at least two bits on each block (its DC
// difference and the end of its AC run), so the rest of the file must hold a
// quarter byte for every block of the smallest component, or it cannot
// describe the picture; checked before anything is allocated. Progressive and
// arithmetic-coded files can describe a plain picture in a few bytes; the
// picture cap and the scan limit bound them.
bool DataCanFill(const jpeg_decompress_struct& info)
{
    if (info.progressive_mode || info.arith_code) return true;
    uint64_t fewest = UINT64_MAX;
    for (int i = 0; i < info.num_components; ++i) fewest = std::min(fewest, BlocksOf(info.comp_info[i]));
    uint64_t data = FileLength(InputFile) - std::min(FileLength(InputFile), FileTell(InputFile));
    data += info.src->bytes_in_buffer;
    return data >= fewest / 4;
}

// The picture the file holds, upright: 8-bit grey with a grey ramp palette,
// or 24-bit true colour.
ErrorCode BuildPicture(DecodeContext& c)
{
    jpeg_decompress_struct& info = c.info;
    bool turned = OrientationSwapsAxes(c.orientation);
    auto width = static_cast<int32_t>(turned ? info.output_height : info.output_width);
    auto height = static_cast<int32_t>(turned ? info.output_width : info.output_height);
    uint16_t bitCount = IsGrey(info) ? 8 : 24;
    if (ErrorCode code = CheckPictureLimit(width, height, bitCount); code != kOk) return code;
    if (!DataCanFill(info)) return kUnexpectedEof;
    uint32_t colors = 0;
    if (IsGrey(info)) {
        uint8_t ramp[256 * 3];
        for (unsigned i = 0; i < 256; ++i) std::memset(ramp + 3 * i, static_cast<int>(i), 3);
        if (ErrorCode code = BuildPalette(kGlobalSlot, ramp, 256, 0); code != kOk) return code;
        colors = 256;
    }
    return BuildBitmapInfo(width, height, bitCount, colors);
}

void ChooseOutput(jpeg_decompress_struct& info)
{
    if (IsGrey(info)) info.out_color_space = JCS_GRAYSCALE;
    else if (IsCmyk(info)) info.out_color_space = JCS_CMYK;
    else info.out_color_space = JCS_EXT_BGR;
}

// Adobe CMYK is stored inverted: each byte is how much of the light the ink
// lets through, so the colour is that times the black's. Into colour, which
// may be cmyk itself or lie before it: a pixel's four bytes are all read
// before its three are written. Blue first for the picture, red first for a
// stream.
void CmykToColour(const uint8_t* cmyk, uint8_t* colour, uint32_t width, bool redFirst)
{
    const size_t redAt = redFirst ? 0 : 2, blueAt = 2 - redAt;
    for (uint32_t x = 0; x < width; ++x, cmyk += 4, colour += 3) {
        unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        colour[blueAt] = static_cast<uint8_t>((y * k + 127) / 255);
        colour[1] = static_cast<uint8_t>((m * k + 127) / 255);
        colour[redAt] = static_cast<uint8_t>((c * k + 127) / 255);
    }
}

bool GoesStraightToPicture(const DecodeContext& c)
{
    return c.orientation == 1 && !IsCmyk(c.info);
}

ErrorCode PrepareRowBuffer(DecodeContext& c)
{
    if (GoesStraightToPicture(c)) return kOk;
    try {
        c.row.resize(size_t{c.info.output_width} * static_cast<unsigned>(c.info.out_color_components));
    } catch (const std::bad_alloc&) {
        return kLineBufferMemory;
    }
    return kOk;
}

// The first Exif segment's orientation; 1 without one.
uint16_t OrientationOf(const jpeg_decompress_struct& info)
{
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr; marker = marker->next) {
        if (marker->marker != JPEG_APP0 + 1) continue;
        uint16_t orientation = ExifOrientation(marker->data, marker->data_length);
        if (orientation != 1) return orientation;
    }
    return 1;
}

// Reads the source row at hand into the picture, and gives the rest of the
// program its turn: progress, a yield, and the finished row or column shown.
ErrorCode ReadOneRow(DecodeContext& c)
{
    jpeg_decompress_struct& info = c.info;
    uint32_t sourceRow = info.output_scanline;
    uint32_t width = info.output_width;
    bool direct = GoesStraightToPicture(c);
    uint8_t* target = direct ? PictureRowFromTop(static_cast<int32_t>(sourceRow)) : c.row.data();
    JSAMPROW rows[1] = {target};
    jpeg_read_scanlines(&info, rows, 1);
    if (EndedEarly(c)) return kUnexpectedEof;
    unsigned pixelBytes = IsGrey(info) ? 1 : 3;
    if (IsCmyk(info)) CmykToColour(c.row.data(), c.row.data(), width, false);
    if (!direct) PlaceSourceRow(c.row.data(), pixelBytes, width, info.output_height, sourceRow, c.orientation);
    if (c.orientation == 1) return ShowFinishedRowFromTop(static_cast<int32_t>(sourceRow));
    return ShowFinishedSourceRow(sourceRow, info.output_height, c.orientation);
}

// The header read and the picture made for it, with a row for the library
// where its rows cannot go straight to the picture.
ErrorCode ReadHeader(DecodeContext& c)
{
    Prepare(c);
    jpeg_decompress_struct& info = c.info;
    jpeg_read_header(&info, TRUE);
    c.orientation = OrientationOf(info);
    ChooseOutput(info);
    jpeg_calc_output_dimensions(&info);
    if (IsCmyk(info) && info.out_color_components != 4) return kNotImplemented;
    if (ErrorCode code = BuildPicture(c); code != kOk) return code;
    return PrepareRowBuffer(c);
}

ErrorCode ReadRows(DecodeContext& c)
{
    jpeg_decompress_struct& info = c.info;
    jpeg_start_decompress(&info);
    ErrorCode code = kOk;
    while (code == kOk && info.output_scanline < info.output_height) code = ReadOneRow(c);
    return code;
}

ErrorCode FinishRows(DecodeContext& c)
{
    jpeg_finish_decompress(&c.info);
    return EndedEarly(c) ? kUnexpectedEof : kOk;
}

// A stream's header: the checks BuildPicture makes, in its order, without a
// picture, and a group of rows for the library. A turned picture goes no
// further: its rows must be placed in a picture.
ErrorCode ReadStreamHeader(DecodeContext& c)
{
    Prepare(c);
    jpeg_decompress_struct& info = c.info;
    jpeg_read_header(&info, TRUE);
    c.orientation = OrientationOf(info);
    if (c.orientation != 1) return kOk;
    // The library repeats a grey sample into all three bytes itself.
    info.out_color_space = IsCmyk(info) ? JCS_CMYK : JCS_RGB;
    jpeg_calc_output_dimensions(&info);
    if (IsCmyk(info) && info.out_color_components != 4) return kNotImplemented;
    auto width = static_cast<int32_t>(info.output_width), height = static_cast<int32_t>(info.output_height);
    if (ErrorCode code = CheckPictureLimit(width, height, IsGrey(info) ? 8 : 24); code != kOk) return code;
    if (!DataCanFill(info)) return kUnexpectedEof;
    size_t rowBytes = size_t{info.output_width} * static_cast<unsigned>(info.out_color_components);
    size_t rows = std::clamp<size_t>(kStreamChunk / rowBytes, 1, kStreamRows);
    try {
        c.row.resize(rows * rowBytes);
    } catch (const std::bad_alloc&) {
        return kLineBufferMemory;
    }
    return c.sink->begin(info.output_width, info.output_height);
}

// The rows a group at a time; CMYK made colour in place, each row moved up to
// 3 bytes a pixel. Nothing here owns anything: the library may escape.
ErrorCode StreamRows(DecodeContext& c)
{
    jpeg_decompress_struct& info = c.info;
    jpeg_start_decompress(&info);
    const uint32_t width = info.output_width;
    const size_t rowBytes = size_t{width} * static_cast<unsigned>(info.out_color_components);
    const auto groupRows = static_cast<uint32_t>(c.row.size() / rowBytes);
    JSAMPROW rows[kStreamRows];
    for (uint32_t i = 0; i < groupRows; ++i) rows[i] = c.row.data() + i * rowBytes;
    while (info.output_scanline < info.output_height) {
        uint32_t count = 0;
        while (count < groupRows && info.output_scanline < info.output_height) {
            JDIMENSION got = jpeg_read_scanlines(&info, rows + count, groupRows - count);
            // The source never suspends, so no rows means no more to come.
            if (got == 0) return kUnexpectedEof;
            count += got;
        }
        if (EndedEarly(c)) return kUnexpectedEof;
        for (uint32_t i = 0; IsCmyk(info) && i < count; ++i)
            CmykToColour(rows[i], c.row.data() + i * size_t{width} * 3, width, true);
        if (ErrorCode code = c.sink->rows(c.row.data(), count); code != kOk) return code;
    }
    return kOk;
}

// The one frame that setjmp returns to, around each step that calls the
// library; the context (and its row) belongs to the caller, so the escape
// leaves nothing behind. The rows' escape lands inside the busy-cursor step,
// which then puts the cursor back.
ErrorCode WithEscape(DecodeContext& c, ErrorCode (*step)(DecodeContext&))
{
    if (setjmp(c.escape) != 0) return c.failure;
    return step(c);
}

} // namespace

ErrorCode DecodeJpeg()
{
    JpegLibraryMessage[0] = '\0';
    if (!FileSeek(InputFile, 0)) return kUnexpectedEof;
    auto context = std::make_unique<DecodeContext>();
    DecodeContext& c = *context;
    ErrorCode code = WithEscape(c, ReadHeader);
    if (code == kOk) code = DecodeUnderBusyCursor([&c] { return WithEscape(c, ReadRows); });
    if (code == kOk) code = WithEscape(c, FinishRows);
    jpeg_destroy_decompress(&c.info);
    if (code != kOk) return code;
    FinishPictureLoad({kFormatJpeg, kSubJpeg, CurrentImage.infoHeader.bitCount});
    return kOk;
}

ErrorCode StreamJpeg(const JpegRowSink& sink, bool& turned)
{
    turned = false;
    RefusedPictureBytes = 0;
    ErrorCode code = WalkJpegMarkers();
    // As in ReadJpeg: the walk's refusals stand, and where it stops at what
    // it does not handle, the library takes the file from its start.
    if (code != kNotImplemented) return code;
    JpegLibraryMessage[0] = '\0';
    if (!FileOpenRead(InputFile, CurrentImage.path)) return kOpenFailed;
    auto context = std::make_unique<DecodeContext>();
    DecodeContext& c = *context;
    c.sink = &sink;
    code = WithEscape(c, ReadStreamHeader);
    turned = code == kOk && c.orientation != 1;
    if (code == kOk && !turned) code = WithEscape(c, StreamRows);
    if (code == kOk && !turned) code = WithEscape(c, FinishRows);
    jpeg_destroy_decompress(&c.info);
    FileClose(InputFile);
    return code;
}
