// The header report of the PCX reader, from PcxHeader as it stands.
#include <string>

#include "formats/debug_report.h"
#include "formats/pcx.h"

// Fills caption and appends to text only for kPcxHeaderReport; any other kind returns false and
// leaves both untouched. Text is appended to, never cleared.
bool PcxReport(DebugKind kind, std::string& caption, std::string& text)
{
    if (kind != kPcxHeaderReport) return false;
    const PcxHeaderRecord& h = PcxHeader;
    caption = "PCX - ZSoft File Header";
    // Manufacturer and version print as two hex digits followed by H, so 10 prints as 0AH.
    AppendFormatted(text, "Manufacturer: %2.2XH", h.manufacturer);
    AppendFormatted(text, "\nVersion: %2.2XH", h.version);
    text += "\nEncoding: ";
    // Only an encoding of 1 reads ENABLED; 0 and every other value read DISABLED.
    text += h.encoding == 1 ? "ENABLED" : "DISABLED";
    AppendFormatted(text, "\nBits per Pixel: %u", h.bitsPerPixel);
    AppendFormatted(text, "\nXmin: %u", h.xMin);
    AppendFormatted(text, "\nYmin: %u", h.yMin);
    AppendFormatted(text, "\nXmax: %u", h.xMax);
    AppendFormatted(text, "\nYmax: %u", h.yMax);
    AppendFormatted(text, "\nHorizotal Resolution: %u", h.hResolution);
    AppendFormatted(text, "\nVertical Resolution: %u", h.vResolution);
    AppendFormatted(text, "\nReserved: %u", h.reserved);
    AppendFormatted(text, "\nPlanes: %u", h.planes);
    AppendFormatted(text, "\nBytes per Line: %u", h.bytesPerLine);
    text += "\nPalette Type: ";
    // A palette type of 1 reads as colour or black and white; any other value, 2 included, reads
    // as gray scale.
    text += h.paletteType == 1 ? "Color or Black and White" : "Gray Scale";
    return true;
}
