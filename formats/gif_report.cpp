// The block reports of the GIF reader, from GifBlock as it stands.
#include <string>

#include "core/image.h"
#include "formats/debug_report.h"
#include "formats/gif.h"

namespace {

// Number of colour-table entries coded in the low three bits of a packed field, as two to the
// power of those bits plus one: 0 gives 2, 7 gives 256.
unsigned TableSize(uint8_t packed)
{
    return 1u << ((packed & 7) + 1);
}

} // namespace

// Fills caption and appends to text for one report kind, from fields the reader has just stored in
// GifBlock or CurrentImage. Returns true for the kinds handled here and false for any other,
// leaving caption and text untouched.
bool GifReport(DebugKind kind, std::string& caption, std::string& text)
{
    const GifBlockRecord& gif = GifBlock;
    switch (kind) {
    case kGifHeaderReport:
        caption = "GIF - Header Block";
        // The six header bytes carry no terminator, so each half is printed with an exact width of
        // three characters.
        AppendFormatted(text, "Signature: %3.3s\nVersion: %3.3s", gif.header, gif.header + 3);
        break;
    case kGifScreenReport: {
        const GifScreenDescriptor& s = gif.screen;
        caption = "GIF - Logical Screen Descriptor";
        AppendFormatted(text, "Width: %u", s.width);
        AppendFormatted(text, "\nHeight: %u", s.height);
        AppendFormatted(text, "\nPacked Fields: %2.2XH", s.packed);
        AppendFormatted(text, "\nGlobal Color Table: %s", EnabledWord(s.packed, 0x80));
        // Bits 4 to 6 hold the colour resolution less one.
        AppendFormatted(text, "\nColor Resolution: %u", ((s.packed >> 4) & 7u) + 1);
        AppendFormatted(text, "\nSort: %s", EnabledWord(s.packed, 0x08));
        AppendFormatted(text, "\nSize Global Color Table: %u", TableSize(s.packed));
        AppendFormatted(text, "\nBackground Color Index: %u", s.backgroundIndex);
        AppendFormatted(text, "\nPixel Aspect Ratio: %u", s.aspectRatio);
        break;
    }
    case kGifImageReport: {
        const GifImageDescriptor& d = gif.image;
        caption = "GIF - Image Descriptor";
        AppendFormatted(text, "Image Separator: %2.2XH", gif.control);
        AppendFormatted(text, "\nImage Left Position: %u", d.left);
        AppendFormatted(text, "\nImageTop Position: %u", d.top);
        AppendFormatted(text, "\nImage Width: %u", d.width);
        AppendFormatted(text, "\nImage Height: %u", d.height);
        AppendFormatted(text, "\nPacked Fields: %2.2XH", d.packed);
        AppendFormatted(text, "\nLocal Color Table: %s", EnabledWord(d.packed, 0x80));
        AppendFormatted(text, "\nInterlace: %s", EnabledWord(d.packed, 0x40));
        AppendFormatted(text, "\nSort: %s", EnabledWord(d.packed, 0x20));
        AppendFormatted(text, "\nReserved: %u", d.packed & 0x18u);
        // The size bits count only when the local-table flag is set; otherwise the report shows 0.
        AppendFormatted(text, "\nSize Local Color Table: %u", (d.packed & 0x80) ? TableSize(d.packed) : 0u);
        break;
    }
    // Comment and plain-text data come one sub-block at a time. The reader fills extensionData
    // just before the report and clears it after, so the text is that sub-block alone.
    case kGifCommentDataReport:
    case kGifPlainTextDataReport: {
        caption = kind == kGifCommentDataReport ? "GIF - (0xFEH) Comment Data" : "GIF - (0x01H) Plain Text Data";
        const std::vector<uint8_t>& data = CurrentImage.extensionData;
        // The data replaces the text instead of being appended, since it is raw bytes rather than
        // formatted fields.
        text.assign(data.begin(), data.end());
        break;
    }
    case kGifGraphicControlReport: {
        const GifGraphicControl& g = gif.graphicControl;
        caption = "GIF - (0xF9) Graphic Control Data";
        AppendFormatted(text, "Block Size: %u", g.blockSize);
        AppendFormatted(text, "\nPacked Fields: %2.2XH", g.packed);
        AppendFormatted(text, "\nDelay Time: %u", g.delay);
        AppendFormatted(text, "\nTransparent Color Index: %u", g.transparentIndex);
        AppendFormatted(text, "\nReserved: %2.2XH", g.packed & 0xE0u);
        AppendFormatted(text, "\nDisposal Method: %2.2XH", g.packed & 0x1Cu);
        AppendFormatted(text, "\nUser Input: %s", EnabledWord(g.packed, 0x02));
        AppendFormatted(text, "\nTransparent Color: %s", EnabledWord(g.packed, 0x01));
        break;
    }
    case kGifPlainTextReport: {
        const GifPlainText& p = gif.plainText;
        caption = "GIF - (0x01H) Plain Text Extension";
        AppendFormatted(text, "Block Size: %u", p.blockSize);
        AppendFormatted(text, "\nGrid Left Position: %u", p.gridLeft);
        AppendFormatted(text, "\nGrid Top Position: %u", p.gridTop);
        AppendFormatted(text, "\nGrid Width: %u", p.gridWidth);
        AppendFormatted(text, "\nGridHeigth: %u", p.gridHeight);
        AppendFormatted(text, "\nCharacter Cell Width: %u\nCharacter Cell Height: %u\nText Foreground Color Index: "
                  "%u\nText Background Color Index: %u",
            p.cellWidth, p.cellHeight, p.foregroundIndex, p.backgroundIndex);
        break;
    }
    case kGifApplicationReport: {
        const GifApplication& a = gif.application;
        caption = "GIF - (0xFFH) Application Extension";
        // gif.control still holds the 0x21 byte that opened the extension, and gif.label holds the
        // 0xFF that chose this case.
        AppendFormatted(text, "Extension Indentifier: %2.2XH\nApplication Label: %2.2XH", gif.control, gif.label);
        AppendFormatted(text, "\nBlock Size: %u\nIndentifier: ", a.blockSize);
        // The eight identifier bytes have no terminator, so they are appended by range.
        text.append(a.identifier, a.identifier + 8);
        AppendFormatted(text, "\nAuthentication Code: %2.2XH %2.2XH %2.2XH", a.authentication[0], a.authentication[1],
            a.authentication[2]);
        break;
    }
    case kGifApplicationDataReport:
        caption = "GIF - (0xFFH) Application Data";
        AppendFormatted(text, "Block Size: %u\n", gif.subBlockSize);
        // The reader puts a zero after the sub-block in SharedBuffer, so the text ends there, or
        // at any earlier zero byte inside the data.
        text += reinterpret_cast<const char*>(SharedBuffer);
        break;
    case kGifUnknownLabelReport:
        caption = "GIF - Extension OK - Unknown Label Byte";
        AppendFormatted(text, "Unknown Label: %2.2XH", gif.label);
        break;
    case kGifUnknownControlReport:
        caption = "GIF - Unknown Control Byte";
        AppendFormatted(text, "Unknown Control: %2.2XH", gif.control);
        break;
    case kGifTrailerReport:
        caption = "GIF - Trailer";
        AppendFormatted(text, "GIF Trailer: %2.2XH", gif.control);
        break;
    case kGifLzwReport:
        caption = "GIF - LZW Coding";
        // rootSize is the byte read just before the image's data sub-blocks, the starting code
        // width handed to the LZW decoder.
        AppendFormatted(text, "Source width %2.2XH", gif.rootSize);
        break;
    default:
        return false;
    }
    return true;
}
