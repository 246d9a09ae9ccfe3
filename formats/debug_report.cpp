#include "formats/debug_report.h"

#include <cstdarg>
#include <cstdio>

#include "core/display.h"
#include "core/image.h"
#include "core/state.h"
#include "core/yield.h"
#include "formats/gif.h"

namespace {

constexpr size_t kTextLimit = 511;     // the report's text buffer holds 512 bytes

void Add(std::string& text, const char* format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    text += line;
}

const char* EnabledWord(unsigned value, unsigned bit)
{
    return (value & bit) ? "ENABLED" : "DISABLED";
}

unsigned TableSize(uint8_t packed)
{
    return 1u << ((packed & 7) + 1);
}

void GifReport(uint16_t kind, std::string& caption, std::string& text)
{
    const GifBlockRecord& gif = GifBlock;
    switch (kind) {
    case kGifHeaderReport:
        caption = "GIF - Header Block";
        Add(text, "Signature: %3.3s\nVersion: %3.3s", gif.header, gif.header + 3);
        break;
    case kGifScreenReport: {
        const GifScreenDescriptor& s = gif.screen;
        caption = "GIF - Logical Screen Descriptor";
        Add(text, "Width: %u", s.width);
        Add(text, "\nHeight: %u", s.height);
        Add(text, "\nPacked Fields: %2.2XH", s.packed);
        Add(text, "\nGlobal Color Table: %s", EnabledWord(s.packed, 0x80));
        Add(text, "\nColor Resolution: %u", ((s.packed >> 4) & 7u) + 1);
        Add(text, "\nSort: %s", EnabledWord(s.packed, 0x08));
        Add(text, "\nSize Global Color Table: %u", TableSize(s.packed));
        Add(text, "\nBackground Color Index: %u", s.backgroundIndex);
        Add(text, "\nPixel Aspect Ratio: %u", s.aspectRatio);
        break;
    }
    case kGifImageReport: {
        const GifImageDescriptor& d = gif.image;
        caption = "GIF - Image Descriptor";
        Add(text, "Image Separator: %2.2XH", gif.control);
        Add(text, "\nImage Left Position: %u", d.left);
        Add(text, "\nImageTop Position: %u", d.top);
        Add(text, "\nImage Width: %u", d.width);
        Add(text, "\nImage Height: %u", d.height);
        Add(text, "\nPacked Fields: %2.2XH", d.packed);
        Add(text, "\nLocal Color Table: %s", EnabledWord(d.packed, 0x80));
        Add(text, "\nInterlace: %s", EnabledWord(d.packed, 0x40));
        Add(text, "\nSort: %s", EnabledWord(d.packed, 0x20));
        Add(text, "\nReserved: %u", d.packed & 0x18u);
        Add(text, "\nSize Local Color Table: %u", (d.packed & 0x80) ? TableSize(d.packed) : 0u);
        break;
    }
    case kGifCommentDataReport:
    case kGifPlainTextDataReport: {
        caption = kind == kGifCommentDataReport ? "GIF - (0xFEH) Comment Data" : "GIF - (0x01H) Plain Text Data";
        const std::vector<uint8_t>& data = CurrentImage.extensionData;
        text.assign(data.begin(), data.end());
        break;
    }
    case kGifGraphicControlReport: {
        const GifGraphicControl& g = gif.graphicControl;
        caption = "GIF - (0xF9) Graphic Control Data";
        Add(text, "Block Size: %u", g.blockSize);
        Add(text, "\nPacked Fields: %2.2XH", g.packed);
        Add(text, "\nDelay Time: %u", g.delay);
        Add(text, "\nTransparent Color Index: %u", g.transparentIndex);
        Add(text, "\nReserved: %2.2XH", g.packed & 0xE0u);
        Add(text, "\nDisposal Method: %2.2XH", g.packed & 0x1Cu);
        Add(text, "\nUser Input: %s", EnabledWord(g.packed, 0x02));
        Add(text, "\nTransparent Color: %s", EnabledWord(g.packed, 0x01));
        break;
    }
    case kGifPlainTextReport: {
        const GifPlainText& p = gif.plainText;
        caption = "GIF - (0x01H) Plain Text Extension";
        Add(text, "Block Size: %u", p.blockSize);
        Add(text, "\nGrid Left Position: %u", p.gridLeft);
        Add(text, "\nGrid Top Position: %u", p.gridTop);
        Add(text, "\nGrid Width: %u", p.gridWidth);
        Add(text, "\nGridHeigth: %u", p.gridHeight);
        Add(text, "\nCharacter Cell Width: %u\nCharacter Cell Height: %u\nText Foreground Color Index: "
                  "%u\nText Background Color Index: %u",
            p.cellWidth, p.cellHeight, p.foregroundIndex, p.backgroundIndex);
        break;
    }
    case kGifApplicationReport: {
        const GifApplication& a = gif.application;
        caption = "GIF - (0xFFH) Application Extension";
        Add(text, "Extension Indentifier: %2.2XH\nApplication Label: %2.2XH", gif.control, gif.label);
        Add(text, "\nBlock Size: %u\nIndentifier: ", a.blockSize);
        text.append(a.identifier, a.identifier + 8);
        Add(text, "\nAuthentication Code: %2.2XH %2.2XH %2.2XH", a.authentication[0], a.authentication[1],
            a.authentication[2]);
        break;
    }
    case kGifApplicationDataReport:
        caption = "GIF - (0xFFH) Application Data";
        Add(text, "Block Size: %u\n", gif.subBlockSize);
        text += reinterpret_cast<const char*>(SharedBuffer);
        break;
    case kGifUnknownLabelReport:
        caption = "GIF - Extension OK - Unknown Label Byte";
        Add(text, "Unknown Label: %2.2XH", gif.label);
        break;
    case kGifUnknownControlReport:
        caption = "GIF - Unknown Control Byte";
        Add(text, "Unknown Control: %2.2XH", gif.control);
        break;
    case kGifTrailerReport:
        caption = "GIF - Trailer";
        Add(text, "GIF Trailer: %2.2XH", gif.control);
        break;
    case kGifLzwReport:
        caption = "GIF - LZW Coding";
        Add(text, "Source width %2.2XH", gif.rootSize);
        break;
    default:
        caption = "General Error";
        text = "Unknown Debug Message Attempted.";
        break;
    }
}

} // namespace

void BuildDebugReport(uint16_t kind, std::string& caption, std::string& text)
{
    caption.clear();
    text.clear();
    GifReport(kind, caption, text);
    if (text.size() > kTextLimit) text.resize(kTextLimit);
}

void DebugReport(uint16_t kind)
{
    if (!Settings.debugEnabled || SlideShow.active) return;
    ParkFiles(1);
    std::string caption, text;
    BuildDebugReport(kind, caption, text);
    Display.messageBox(text.c_str(), caption.c_str(), kIconNone);
    ParkFiles(0);
}
