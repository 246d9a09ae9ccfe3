// The header reports of the BMP reader: its copy of the file header, and the
// information header as the reader completed it.
#include <string>

#include "core/image.h"
#include "formats/bmp.h"
#include "formats/debug_report.h"

namespace {

// Maps the header's compression code to a label; any code other than the three listed gives
// "UNKNOWN !!!".
const char* CompressionName(uint32_t compression)
{
    switch (compression) {
    case kBmpPlain: return "NONE";
    case kBmpRle8: return "RLE 8 bit";
    case kBmpRle4: return "RLE 4 bit";
    default: return "UNKNOWN !!!";
    }
}

// Widens a 32-bit field to unsigned long so that it matches the %lu conversions below.
unsigned long Long(uint32_t value)
{
    return value;
}

} // namespace

// Sets the caption and appends lines to text for the two BMP report kinds. The first line has no
// leading newline, so text should start empty.
bool BmpReport(DebugKind kind, std::string& caption, std::string& text)
{
    switch (kind) {
    case kBmpFileReport: {
        const BmpFileHeader& f = BmpHeader;
        caption = "BMP - Bitmap File Header";
        // The two type bytes are printed as characters.
        AppendFormatted(text, "Type: %c%c", f.type[0], f.type[1]);
        AppendFormatted(text, "\nSize: %lu", Long(f.size));
        AppendFormatted(text, "\nReserved1: %u", f.reserved1);
        AppendFormatted(text, "\nReserved2: %u", f.reserved2);
        AppendFormatted(text, "\nOffset: %lu", Long(f.offset));
        break;
    }
    case kBmpInfoReport: {
        const BitmapInfoHeader& h = CurrentImage.bitmapInfo.header;
        caption = "BMP - Bitmap Info Header (Modified)";
        AppendFormatted(text, "Header Size: %lu", Long(h.size));
        // The signed fields are printed through uint32_t. A negative height of -1 would show as
        // 4294967295.
        AppendFormatted(text, "\nWidth: %lu", Long(static_cast<uint32_t>(h.width)));
        AppendFormatted(text, "\nHeight: %lu", Long(static_cast<uint32_t>(h.height)));
        AppendFormatted(text, "\nPlanes: %u", h.planes);
        AppendFormatted(text, "\nBit Count: %u", h.bitCount);
        AppendFormatted(text, "\nCompression: %s", CompressionName(h.compression));
        AppendFormatted(text, "\nImage Size: %lu", Long(h.sizeImage));
        AppendFormatted(text, "\nPixels/m (x): %lu", Long(static_cast<uint32_t>(h.xPelsPerMeter)));
        AppendFormatted(text, "\nPixels/m (y): %lu", Long(static_cast<uint32_t>(h.yPelsPerMeter)));
        AppendFormatted(text, "\nColors Used: %lu", Long(h.clrUsed));
        AppendFormatted(text, "\nImportant Colors: %lu", Long(h.clrImportant));
        break;
    }
    default:
        // Any other kind leaves caption and text untouched and reports false.
        return false;
    }
    return true;
}
