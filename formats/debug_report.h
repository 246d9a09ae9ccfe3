// The field-by-field reports the readers show while "Debug Enabled" is on.
#pragma once
#include <cstdint>
#include <string>

enum DebugKind : uint16_t {
    kGifHeaderReport = 300,
    kGifScreenReport = 301,
    kGifImageReport = 302,
    kGifCommentDataReport = 303,
    kGifGraphicControlReport = 304,
    kGifPlainTextReport = 305,
    kGifPlainTextDataReport = 306,
    kGifApplicationReport = 307,
    kGifApplicationDataReport = 308,
    kGifUnknownLabelReport = 309,
    kGifUnknownControlReport = 310,
    kGifTrailerReport = 311,
    kGifLzwReport = 312,
    kBmpFileReport = 400,
    kBmpInfoReport = 402,
    kPcxHeaderReport = 500,
    kJpegApplicationReport = 600,
    kJpegJfifReport = 601,
    kJpegHuffmanReport = 602,
    kJpegLineCountReport = 603,
    kJpegQuantizationReport = 604,
    kJpegRestartIntervalReport = 605,
    kJpegEndOfImageReport = 606,
    kJpegStuffedZeroReport = 607,
    kJpegRestartReport = 608,
    kJpegFrameReport = 609,
    kJpegStartOfImageReport = 610,
    kJpegScanReport = 611,
    kJpegTemporaryReport = 612,
};

// Shows the report of this kind, unless debugging is off or a slide show runs.
void DebugReport(DebugKind kind);
// The caption and text of a report, from the readers' records as they are now.
void BuildDebugReport(DebugKind kind, std::string& caption, std::string& text);

// Each format's reports: false for a kind the format does not have.
bool GifReport(DebugKind kind, std::string& caption, std::string& text);
bool BmpReport(DebugKind kind, std::string& caption, std::string& text);
bool PcxReport(DebugKind kind, std::string& caption, std::string& text);
bool JpegReport(DebugKind kind, std::string& caption, std::string& text);
// "ENABLED" when the bit is set in value, else "DISABLED".
const char* EnabledWord(unsigned value, unsigned bit);
// Appends printf-formatted text.
void AppendFormatted(std::string& text, const char* format, ...);
