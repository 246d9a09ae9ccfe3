// JPEG with a JFIF 1.01 header, compressed by libjpeg-turbo at the quality
// of the "JPEG Quality" setting. True-colour rows go to the library as they
// lie in memory; palette rows are first expanded through the picture's own
// palette, one row at a time: to grey levels, one component, when every
// entry of the palette is a grey, else to colours.
// The file grows beside the target and replaces it only once it is whole.
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "core/image.h"
#include "core/state.h"
#include "formats/jpeg.h"
#include "platform/base/strings.h"

namespace {

constexpr size_t kPieceBytes = 4096;

// The library reports a failure by calling error_exit, which must not
// return; ours jumps back to the one place that called into it.
struct ErrorManager {
    jpeg_error_mgr library;
    std::jmp_buf jump;
};

[[noreturn]] void JumpBack(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings are no business of the user's: nothing goes to the terminal.
void KeepQuiet(j_common_ptr) {}

struct Destination {
    jpeg_destination_mgr library;
    File* out;
    JOCTET piece[kPieceBytes];
};

void StartPieces(j_compress_ptr cinfo)
{
    Destination& destination = *reinterpret_cast<Destination*>(cinfo->dest);
    destination.library.next_output_byte = destination.piece;
    destination.library.free_in_buffer = kPieceBytes;
}

boolean WholePiece(j_compress_ptr cinfo)
{
    Destination& destination = *reinterpret_cast<Destination*>(cinfo->dest);
    if (!FileWrite(*destination.out, destination.piece, kPieceBytes)) ERREXIT(cinfo, JERR_FILE_WRITE);
    StartPieces(cinfo);
    return TRUE;
}

void LastPiece(j_compress_ptr cinfo)
{
    Destination& destination = *reinterpret_cast<Destination*>(cinfo->dest);
    size_t count = kPieceBytes - destination.library.free_in_buffer;
    if (!FileWrite(*destination.out, destination.piece, count)) ERREXIT(cinfo, JERR_FILE_WRITE);
}

uint16_t Quality()
{
    uint16_t quality = Settings.jpegQuality;
    return quality >= 1 && quality <= 100 ? quality : SettingsRecord{}.jpegQuality;
}

// The palette index of pixel x of a row of bits-bit pixels.
uint32_t IndexAt(const uint8_t* source, uint32_t x, uint32_t bits)
{
    uint32_t perByte = 8 / bits;
    return (source[x / perByte] >> (8 - bits * (x % perByte + 1))) & ((1u << bits) - 1);
}

// Whether every colour a palette picture's pixels can name is a grey.
bool PaletteIsGrey(const Rgb (&colours)[256])
{
    uint32_t count = 1u << CurrentImage.infoHeader.bitCount;
    for (uint32_t i = 0; i < count; ++i)
        if (colours[i].red != colours[i].green || colours[i].green != colours[i].blue) return false;
    return true;
}

// The row the library takes next, top first: a true-colour row as it lies,
// a palette row as blue, green, red pixels or as grey levels.
JSAMPROW NextRow(const Rgb (&colours)[256], bool grey, uint32_t rowFromTop, uint8_t* line)
{
    ImageRecord& image = CurrentImage;
    uint32_t row = static_cast<uint32_t>(image.infoHeader.height) - 1 - rowFromTop;
    uint8_t* source = image.bits.data() + row * (size_t{image.rowBytes} + image.rowPad);
    uint32_t width = static_cast<uint32_t>(image.infoHeader.width);
    uint32_t bits = image.infoHeader.bitCount;
    if (bits == 24) return source;
    for (uint32_t x = 0; x < width; ++x) {
        const Rgb& colour = colours[IndexAt(source, x, bits)];
        if (grey) {
            line[x] = colour.red;
        } else {
            line[3 * x] = colour.blue;
            line[3 * x + 1] = colour.green;
            line[3 * x + 2] = colour.red;
        }
    }
    return line;
}

// Everything the library touches between the jump point and its return is
// here or in the library's own structures, so that nothing on this frame
// needs undoing when it jumps back.
struct Compression {
    jpeg_compress_struct cinfo;
    ErrorManager errors;
    Destination destination;
    Rgb colours[256];
};

ErrorCode Compress(Compression& c, uint8_t* line)
{
    const ImageRecord& image = CurrentImage;
    jpeg_compress_struct& cinfo = c.cinfo;
    cinfo.err = jpeg_std_error(&c.errors.library);
    c.errors.library.error_exit = JumpBack;
    c.errors.library.output_message = KeepQuiet;
    if (setjmp(c.errors.jump) != 0) {
        jpeg_destroy_compress(&cinfo);
        return kWriteBitmapData;
    }
    jpeg_create_compress(&cinfo);
    c.destination.library.init_destination = StartPieces;
    c.destination.library.empty_output_buffer = WholePiece;
    c.destination.library.term_destination = LastPiece;
    cinfo.dest = &c.destination.library;

    cinfo.image_width = static_cast<JDIMENSION>(image.infoHeader.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.infoHeader.height);
    bool grey = image.infoHeader.bitCount != 24 && PaletteIsGrey(c.colours);
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, Quality(), TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = NextRow(c.colours, grey, cinfo.next_scanline, line);
        jpeg_write_scanlines(&cinfo, &row, 1);
        RefreshStatusField(cinfo.next_scanline, kStatusProgress);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return kOk;
}

ErrorCode WriteFile(File& out)
{
    const ImageRecord& image = CurrentImage;
    std::unique_ptr<Compression> c(new (std::nothrow) Compression{});
    std::vector<uint8_t> line;
    try {
        if (image.infoHeader.bitCount != 24) line.resize(3 * size_t(image.infoHeader.width));
    } catch (const std::bad_alloc&) {
        return kLineBufferMemory;
    }
    if (!c) return kLineBufferMemory;
    for (unsigned i = 0; i < 256; ++i) c->colours[i] = PictureColour(static_cast<uint8_t>(i));
    c->destination.out = &out;
    CursorKind savedCursor = BeginBusyCursor();
    RefreshStatusField(0, kStatusProgress);
    ErrorCode code = Compress(*c, line.data());
    EndBusyCursor(savedCursor);
    return code;
}

} // namespace

ErrorCode WriteJpeg()
{
    const ImageRecord& image = CurrentImage;
    int32_t width = image.infoHeader.width, height = image.infoHeader.height;
    if (!image.deviceBitmap || !image.complete || width <= 0 || height <= 0) return kNothingToSave;
    // The frame header holds 16-bit sizes, and the library takes a little less.
    if (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) return kWriteFileHeader;
    return SaveWhole(WriteFile, kWriteBitmapData);
}
