// The marker reports of the JPEG walker, from JpegMarker as it stands.
#include <algorithm>
#include <string>

#include "core/image.h"
#include "formats/debug_report.h"
#include "formats/drivers.h"
#include "formats/jpeg.h"

namespace {

// Each heading starts and ends with a newline, and the three trailing spaces indent the process
// name that AppendFrame appends right after it, e.g. "Differential Huffman coding:" then "
// Differential progressive DCT".
constexpr const char* kHuffman = "\nNon-differential Huffman coding:\n   ";
constexpr const char* kDifferentialHuffman = "\nDifferential Huffman coding:\n   ";
constexpr const char* kArithmetic = "\nNon-differential arithmetic coding:\n   ";
constexpr const char* kDifferentialArithmetic = "\nDifferential arithmetic coding:\n   ";

// By the low four bits of the frame's marker code; 4 and 12 are not frames.
constexpr const char* kCodings[16] = {
    kHuffman, kHuffman, kHuffman, kHuffman,
    "", kDifferentialHuffman, kDifferentialHuffman, kDifferentialHuffman,
    kArithmetic, kArithmetic, kArithmetic, kArithmetic,
    "", kDifferentialArithmetic, kDifferentialArithmetic, kDifferentialArithmetic,
};
// Indexed like kCodings by the low four bits of the frame marker code. Entries 4 and 12 are empty,
// so those values append nothing to either line; value 8 pairs an arithmetic heading with the
// reserved-extensions name.
constexpr const char* kProcesses[16] = {
    "Baseline DCT", "Extended sequential DCT", "Progressive DCT", "Spatial (sequential) lossless",
    "", "Differential sequential DCT", "Differential progressive DCT", "Differential spatial",
    "Reserved for JPEG extensions", "Extended sequential DCT", "Progressive DCT", "Spatial (sequential) lossless",
    "", "Differential sequential DCT", "Differential progressive DCT", "Differential spatial",
};

const char* UnitsName(uint8_t units)
{
    // Only the JFIF unit bytes 0, 1 and 2 have names; any other value gives an empty string, so
    // the report's "Units:" line ends with nothing.
    switch (units) {
    case 0: return "none";
    case 1: return "dots per inch";
    case 2: return "dots per cm";
    default: return "";
    }
}

void AppendJfif(const JpegMarkerRecord& jpeg, std::string& text)
{
    // The identifier has no terminator of its own when it is not "JFIF".
    AppendFormatted(text, "\nIdentifier: %.5s", jpeg.identifier);
    // The high byte is the major version and the low byte the minor, padded to two digits: version
    // 0x0102 prints as " 1.02".
    AppendFormatted(text, "\nVersion: %2u.%2.2u", jpeg.version >> 8, jpeg.version & 0xFFu);
    AppendFormatted(text, "\nUnits: %s", UnitsName(jpeg.units));
    AppendFormatted(text, "\nHorizontal density: %u", jpeg.xDensity);
    AppendFormatted(text, "\nVeritcal density: %u", jpeg.yDensity);
    AppendFormatted(text, "\nHorizontal Thumbnail: %u", jpeg.xThumbnail);
    AppendFormatted(text, "\nVeritcal Thumbnail: %u", jpeg.yThumbnail);
}

void AppendFrame(const JpegMarkerRecord& jpeg, unsigned process, std::string& text)
{
    // The caller passes code & 0x0F, so process is always 0..15 and both 16-entry tables are
    // indexed in bounds.
    text += kCodings[process];
    text += kProcesses[process];
    AppendFormatted(text, "\nPrecision: %u", jpeg.samplePrecision);
    AppendFormatted(text, "\nLines: %u", jpeg.height);
    AppendFormatted(text, "\nSamples: %u", jpeg.width);
    AppendFormatted(text, "\nImage components: %u", jpeg.componentCount);
    AppendFormatted(text, "\nComponent identifier: %u", jpeg.componentId);
    AppendFormatted(text, "\nHoriz sampling: %u", jpeg.hSampling);
    AppendFormatted(text, "\nVert sampling: %u", jpeg.vSampling);
    AppendFormatted(text, "\nQuantization table selector: %u", jpeg.quantSelector);
}

void AppendScan(const JpegMarkerRecord& jpeg, std::string& text)
{
    AppendFormatted(text, "\nNumber of components: %u", jpeg.scanComponentCount);
    // The recorded count is printed in full above, but the listing stops at the smaller of that
    // count and sizeof scanComponents.
    unsigned shown = std::min<unsigned>(jpeg.scanComponentCount, sizeof jpeg.scanComponents);
    for (unsigned i = 0; i < shown; ++i) {
        // The precision forces zero padding: selector 1 prints as "001", and each table selector
        // prints as at least one digit.
        AppendFormatted(text, "\nScan: %3.3u", jpeg.scanComponents[i]);
        AppendFormatted(text, ", DC: %1.1u", jpeg.dcTables[i]);
        AppendFormatted(text, ", AC: %1.1u", jpeg.acTables[i]);
    }
    AppendFormatted(text, "\nStart of spectral selector: %u", jpeg.spectralStart);
    AppendFormatted(text, "\nEnd of spectral selector: %u", jpeg.spectralEnd);
    AppendFormatted(text, "\nAprox. bit high: %u", jpeg.approxHigh);
    AppendFormatted(text, "\nAprox. bit low: %u", jpeg.approxLow);
}

} // namespace

bool JpegReport(DebugKind kind, std::string& caption, std::string& text)
{
    // Kinds outside this range return false with caption and text untouched; the test assumes
    // every JPEG kind lies between these two enumerators.
    if (kind < kJpegApplicationReport || kind > kJpegTemporaryReport) return false;
    const JpegMarkerRecord& jpeg = JpegMarker;
    // The marker code is the high byte of marker, printed in decimal and hex: code 0xC0 gives
    // "Marker: 192 : C0H".
    unsigned code = jpeg.marker >> 8;
    AppendFormatted(text, "Marker: %u : %2.2XH", code, code);
    // Markers without a length of their own are shown without the one read after them.
    bool hasLength = kind <= kJpegRestartIntervalReport || kind == kJpegFrameReport || kind == kJpegScanReport;
    if (hasLength) AppendFormatted(text, "\nLength: %u", jpeg.length);
    switch (kind) {
    case kJpegApplicationReport:
        caption = "JPG - Application Marker";
        break;
    case kJpegJfifReport:
        caption = "JPG - Application Marker";
        AppendJfif(jpeg, text);
        break;
    case kJpegHuffmanReport:
        caption = "JPG - Define Huffman Table(s)";
        text += "\ni : n";
        // codeCounts holds the 16 counts from index 0, shown with 1-based positions, so the first
        // line reads "01 : " followed by codeCounts[0] in three digits.
        for (unsigned i = 1; i <= 16; ++i) AppendFormatted(text, "\n%2.2u : %3.3u", i, jpeg.codeCounts[i - 1]);
        break;
    case kJpegLineCountReport:
        caption = "JPG - Define number of Lines";
        AppendFormatted(text, "\nLines : %u", jpeg.lineCount);
        break;
    case kJpegQuantizationReport:
        caption = "JPG - Define Quantization Table(s)";
        AppendFormatted(text, "\nQuantization precision: %u", jpeg.quantPrecision);
        AppendFormatted(text, "\nQuantization table: %u", jpeg.quantId);
        break;
    case kJpegRestartIntervalReport:
        caption = "JPG - Define restart interval";
        AppendFormatted(text, "\nRestart interval: %u", jpeg.restartInterval);
        break;
    case kJpegEndOfImageReport:
        caption = "JPG - End of Image Marker";
        break;
    case kJpegStuffedZeroReport:
        caption = "JPG - NOP Marker";
        break;
    case kJpegRestartReport:
        // Only the low three bits of the code are shown, which gives 0..7: code 0xD3 yields "(3)".
        // This case appends to caption where the others assign it.
        AppendFormatted(caption, "JPG - Restart interval (%u)", code & 7);
        break;
    case kJpegFrameReport:
        caption = "JPG - Start of Frame Marker";
        // The low four bits pick both heading and process: code 0xC2 gives 2, which shows Huffman
        // coding with Progressive DCT.
        AppendFrame(jpeg, code & 0x0F, text);
        break;
    case kJpegStartOfImageReport:
        caption = "JPG - Start of Image Marker";
        break;
    case kJpegScanReport:
        caption = "JPG - Start of scan";
        AppendScan(jpeg, text);
        break;
    case kJpegTemporaryReport:
        caption = "JPG - Temporary private Marker";
        break;
    default:   // the kinds of the other formats, refused above
        break;
    }
    return true;
}

void ReportJpegFailure(ErrorCode code)
{
    // For kJpegDamaged the stored JpegLibraryMessage text is shown instead of the generic text for
    // the code.
    if (code == kJpegDamaged) ReportErrorText(JpegLibraryMessage, kFormatJpeg);
    else ReportError(code, kFormatJpeg);
}
