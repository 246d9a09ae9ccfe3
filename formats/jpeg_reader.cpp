// JPEG: walks the marker segments and checks the headers it knows. The walk
// ends at the first marker it does not handle, which in a sound file is the
// compressed data after the scan header; the library then decodes the file
// (jpeg_decode.cpp).
#include <cstring>

#include "core/image.h"
#include "formats/debug_report.h"
#include "formats/drivers.h"
#include "formats/jpeg.h"
#include "platform/base/strings.h"

JpegMarkerRecord JpegMarker;

namespace {

enum MarkerCode : uint8_t {
    kStuffedZero = 0x00,
    kTemporary = 0x01,
    kBaselineFrame = 0xC0,
    kHuffmanTable = 0xC4,
    kArithmeticConditioning = 0xCC,
    kLastFrame = 0xCF,
    kRestart0 = 0xD0,
    kRestart7 = 0xD7,
    kStartOfImage = 0xD8,
    kEndOfImage = 0xD9,
    kStartOfScan = 0xDA,
    kQuantizationTable = 0xDB,
    kLineCount = 0xDC,
    kRestartInterval = 0xDD,
    kApplication0 = 0xE0,
    kApplication15 = 0xEF,
    kComment = 0xFE,
};

constexpr uint8_t kMarkerPrefix = 0xFF;

// Where the walk stands: what the next bytes of the file are taken for.
enum class WalkState {
    kStartOfImage,  // start of image and the first segment's marker
    kJfifHeader,    // a first APP0's length and identifier, JFIF's or another's
    kJfifFields,    // the nine fields of that first segment
    kMarker,        // the next two marker bytes
    kLength,        // the two bytes after them, taken as a length whatever the marker
    kSegment,       // the segment's fields, by its marker
};

// The segment being read: its bytes not yet read, and what it fails with.
struct Segment {
    uint16_t remaining;
    ErrorCode code;
};

// The fields of a segment the walk handles, and the code the segment fails
// with when its length is too small for them.
struct SegmentHandler {
    ErrorCode (*read)(Segment& segment);
    ErrorCode code;
};

constexpr uint8_t kJfifIdentifier[5] = {'J', 'F', 'I', 'F', 0};
constexpr uint16_t kLengthBytes = 2;
constexpr uint16_t kJfifHeaderBytes = kLengthBytes + sizeof kJfifIdentifier;
constexpr uint16_t kJfifFieldBytes = 9;

constexpr uint16_t MarkerWord(uint8_t code)
{
    return static_cast<uint16_t>(kMarkerPrefix | code << 8);
}

bool IsMarker(const uint8_t* p, uint8_t code)
{
    return p[0] == kMarkerPrefix && p[1] == code;
}

// The next count bytes of the file, into SharedBuffer.
ErrorCode Fetch(uint16_t count, ErrorCode onShort)
{
    return ReadBytes(InputFile, SharedBuffer, count, onShort);
}

// The next count bytes of the segment, into SharedBuffer. A length that
// leaves fewer would make remaining wrap and the skip leap far past the
// segment, so the segment is refused with its own code.
ErrorCode Take(Segment& segment, uint16_t count)
{
    if (count > segment.remaining) return segment.code;
    if (ErrorCode code = Fetch(count, kUnexpectedEof); code != kOk) return code;
    segment.remaining = static_cast<uint16_t>(segment.remaining - count);
    return kOk;
}

// Starts counting the segment's unread bytes after its first headerBytes; a
// length that cannot even hold those is the segment's fault too.
ErrorCode OpenSegment(Segment& segment, uint16_t headerBytes, ErrorCode code)
{
    segment.code = code;
    if (JpegMarker.length < headerBytes) return code;
    segment.remaining = static_cast<uint16_t>(JpegMarker.length - headerBytes);
    return kOk;
}

void SkipRest(const Segment& segment)
{
    if (segment.remaining != 0) FileSeek(InputFile, FileTell(InputFile) + segment.remaining);
}

void StoreJfifFields(const uint8_t* p)
{
    JpegMarkerRecord& jpeg = JpegMarker;
    jpeg.version = Be16(p);
    jpeg.units = p[2];
    jpeg.xDensity = Be16(p + 3);
    jpeg.yDensity = Be16(p + 5);
    jpeg.xThumbnail = p[7];
    jpeg.yThumbnail = p[8];
}

// What may follow the start of image in a JPEG file: JFIF's APP0, or any
// other application or comment segment (Exif's APP1, Adobe's APP14, ...).
bool StartsFirstSegment(const uint8_t* p)
{
    return p[0] == kMarkerPrefix && ((p[1] >= kApplication0 && p[1] <= kApplication15) || p[1] == kComment);
}

// A first APP0 goes on to the JFIF identifier; another first segment is
// walked as any later one.
ErrorCode ReadStartOfImage(WalkState& next)
{
    if (Fetch(4, kBadImageHeader) != kOk || !IsMarker(SharedBuffer, kStartOfImage) ||
        !StartsFirstSegment(SharedBuffer + 2))
        return kBadImageHeader;
    JpegMarker.marker = Le16(SharedBuffer + 2);
    next = IsMarker(SharedBuffer + 2, kApplication0) ? WalkState::kJfifHeader : WalkState::kLength;
    return kOk;
}

bool IsJfif(const void* identifier)
{
    return std::memcmp(identifier, kJfifIdentifier, sizeof kJfifIdentifier) == 0;
}

ErrorCode ReadApplication(Segment&)
{
    DebugReport(kJpegApplicationReport);
    return kOk;
}

// A first APP0 that is JFIF's goes on to its fields; another's (Motion-JPEG
// frames begin with AVI1) is walked as any application segment.
ErrorCode ReadJfifHeader(Segment& segment, WalkState& next)
{
    JpegMarkerRecord& jpeg = JpegMarker;
    if (ErrorCode code = Fetch(kLengthBytes, kBadImageHeader); code != kOk) return code;
    jpeg.length = Be16(SharedBuffer);
    if (ErrorCode code = Fetch(sizeof kJfifIdentifier, kBadImageHeader); code != kOk) return code;
    std::memcpy(jpeg.identifier, SharedBuffer, sizeof kJfifIdentifier);
    if (IsJfif(jpeg.identifier)) {
        next = WalkState::kJfifFields;
        return OpenSegment(segment, kJfifHeaderBytes, kJpegBadApp0);
    }
    // Too short for an identifier, the bytes read were not the segment's.
    if (OpenSegment(segment, kJfifHeaderBytes, kUnexpectedEof) != kOk) return kBadImageHeader;
    if (ErrorCode code = ReadApplication(segment); code != kOk) return code;
    SkipRest(segment);
    next = WalkState::kMarker;
    return kOk;
}

ErrorCode ReadJfifFields(Segment& segment)
{
    if (ErrorCode code = Take(segment, kJfifFieldBytes); code != kOk) return code;
    StoreJfifFields(SharedBuffer);
    if (ErrorCode code = CheckJpegSegment(0); code != kOk) return code;
    // The thumbnail is part of the rest and goes with it.
    SkipRest(segment);
    DebugReport(kJpegJfifReport);
    return kOk;
}

ErrorCode ReadMarker()
{
    if (ErrorCode code = Fetch(2, kUnexpectedEof); code != kOk) return code;
    JpegMarker.marker = Le16(SharedBuffer);
    if (SharedBuffer[0] != kMarkerPrefix) return kOk;
    uint8_t code = SharedBuffer[1];
    if (code == kStuffedZero) DebugReport(kJpegStuffedZeroReport);
    else if (code == kTemporary) DebugReport(kJpegTemporaryReport);
    else if (code >= kRestart0 && code <= kRestart7) DebugReport(kJpegRestartReport);
    else if (code == kStartOfImage) DebugReport(kJpegStartOfImageReport);
    else if (code == kEndOfImage) DebugReport(kJpegEndOfImageReport);
    return kOk;
}

ErrorCode ReadLength()
{
    if (ErrorCode code = Fetch(kLengthBytes, kUnexpectedEof); code != kOk) return code;
    JpegMarker.length = Be16(SharedBuffer);
    return kOk;
}

ErrorCode ReadBaselineFrame(Segment& segment)
{
    JpegMarkerRecord& jpeg = JpegMarker;
    if (ErrorCode code = Take(segment, 6); code != kOk) return code;
    jpeg.samplePrecision = SharedBuffer[0];
    jpeg.height = Be16(SharedBuffer + 1);
    jpeg.width = Be16(SharedBuffer + 3);
    jpeg.componentCount = SharedBuffer[5];
    if (ErrorCode code = CheckJpegSegment(0); code != kOk) return code;
    for (unsigned i = 0; i < jpeg.componentCount; ++i) {
        if (ErrorCode code = Take(segment, 3); code != kOk) return code;
        jpeg.componentId = SharedBuffer[0];
        jpeg.hSampling = SharedBuffer[1] >> 4;
        jpeg.vSampling = SharedBuffer[1] & 0x0F;
        jpeg.quantSelector = SharedBuffer[2];
        if (ErrorCode code = CheckJpegSegment(jpeg.componentCount); code != kOk) return code;
        DebugReport(kJpegFrameReport);
    }
    return kOk;
}

// Frames of the other coding processes are only shown, with their fields empty.
ErrorCode ReadOtherFrame(Segment&)
{
    JpegMarkerRecord& jpeg = JpegMarker;
    jpeg.samplePrecision = 0;
    jpeg.height = 0;
    jpeg.width = 0;
    jpeg.componentCount = 0;
    jpeg.componentId = 0;
    jpeg.hSampling = 0;
    jpeg.vSampling = 0;
    jpeg.quantSelector = 0;
    DebugReport(kJpegFrameReport);
    return kOk;
}

// Only the segment's first table is read; the others go with the rest.
ErrorCode ReadHuffmanTable(Segment& segment)
{
    JpegMarkerRecord& jpeg = JpegMarker;
    if (ErrorCode code = Take(segment, 17); code != kOk) return code;
    jpeg.tableClass = SharedBuffer[0] >> 4;
    jpeg.tableId = SharedBuffer[0] & 0x0F;
    std::memcpy(jpeg.codeCounts, SharedBuffer + 1, sizeof jpeg.codeCounts);
    uint16_t valueCount = 0;
    for (uint8_t count : jpeg.codeCounts) valueCount = static_cast<uint16_t>(valueCount + count);
    if (ErrorCode code = CheckJpegSegment(valueCount); code != kOk) return code;
    // The check has held valueCount to the 256 values the record has room for.
    if (ErrorCode code = Take(segment, valueCount); code != kOk) return code;
    std::memcpy(jpeg.codeValues, SharedBuffer, valueCount);
    DebugReport(kJpegHuffmanReport);
    return kOk;
}

ErrorCode ReadScan(Segment& segment)
{
    JpegMarkerRecord& jpeg = JpegMarker;
    if (ErrorCode code = Take(segment, 1); code != kOk) return code;
    jpeg.scanComponentCount = SharedBuffer[0];
    jpeg.spectralStart = 0;
    jpeg.spectralEnd = 0;
    jpeg.approxHigh = 0;
    jpeg.approxLow = 0;
    if (jpeg.scanComponentCount > sizeof jpeg.scanComponents) return kJpegBadScan;
    for (unsigned i = 0; i < jpeg.scanComponentCount; ++i) {
        if (ErrorCode code = Take(segment, 2); code != kOk) return code;
        jpeg.scanComponents[i] = SharedBuffer[0];
        jpeg.dcTables[i] = SharedBuffer[1] >> 4;
        jpeg.acTables[i] = SharedBuffer[1] & 0x0F;
    }
    if (ErrorCode code = Take(segment, 3); code != kOk) return code;
    jpeg.spectralStart = SharedBuffer[0];
    jpeg.spectralEnd = SharedBuffer[1];
    jpeg.approxHigh = SharedBuffer[2] >> 4;
    jpeg.approxLow = SharedBuffer[2] & 0x0F;
    if (ErrorCode code = CheckJpegSegment(0); code != kOk) return code;
    DebugReport(kJpegScanReport);
    return kOk;
}

// Only the segment's first table is read; the others go with the rest.
ErrorCode ReadQuantizationTable(Segment& segment)
{
    JpegMarkerRecord& jpeg = JpegMarker;
    if (ErrorCode code = Take(segment, 1); code != kOk) return code;
    jpeg.quantPrecision = SharedBuffer[0] >> 4;
    jpeg.quantId = SharedBuffer[0] & 0x0F;
    if (ErrorCode code = CheckJpegSegment(0); code != kOk) return code;
    bool wide = jpeg.quantPrecision == 1;
    if (ErrorCode code = Take(segment, wide ? 128 : 64); code != kOk) return code;
    for (size_t i = 0; i < 64; ++i) jpeg.quantValues[i] = wide ? Be16(SharedBuffer + 2 * i) : SharedBuffer[i];
    DebugReport(kJpegQuantizationReport);
    return kOk;
}

ErrorCode ReadLineCount(Segment& segment)
{
    if (ErrorCode code = Take(segment, 2); code != kOk) return code;
    JpegMarker.lineCount = Be16(SharedBuffer);
    DebugReport(kJpegLineCountReport);
    return kOk;
}

ErrorCode ReadRestartInterval(Segment& segment)
{
    if (ErrorCode code = Take(segment, 2); code != kOk) return code;
    JpegMarker.restartInterval = Be16(SharedBuffer);
    if (ErrorCode code = CheckJpegSegment(0); code != kOk) return code;
    DebugReport(kJpegRestartIntervalReport);
    return kOk;
}

// A later APP0: JFIF's is checked; another's (a JFIF extension's JFXX
// thumbnail, ...) is walked as any application segment.
ErrorCode ReadApplication0(Segment& segment)
{
    if (ErrorCode code = Take(segment, sizeof kJfifIdentifier); code != kOk) return code;
    if (!IsJfif(SharedBuffer)) return ReadApplication(segment);
    std::memcpy(JpegMarker.identifier, SharedBuffer, sizeof kJfifIdentifier);
    if (ErrorCode code = Take(segment, kJfifFieldBytes); code != kOk) return code;
    StoreJfifFields(SharedBuffer);
    if (ErrorCode code = CheckJpegSegment(0); code != kOk) return code;
    DebugReport(kJpegJfifReport);
    return kOk;
}

bool IsOtherFrame(uint8_t code)
{
    return code > kBaselineFrame && code <= kLastFrame && code != kHuffmanTable && code != kArithmeticConditioning;
}

// Segments with no code of their own (line count, application 1 to 15) whose
// length is too small for them end the walk with 12, as the leap past the
// file's end mostly would have.
SegmentHandler HandlerFor(uint16_t marker)
{
    if ((marker & 0xFF) != kMarkerPrefix) return {nullptr, kOk};
    uint8_t code = static_cast<uint8_t>(marker >> 8);
    switch (code) {
    case kBaselineFrame: return {ReadBaselineFrame, kJpegBadFrame};
    case kHuffmanTable: return {ReadHuffmanTable, kJpegBadHuffman};
    case kStartOfScan: return {ReadScan, kJpegBadScan};
    case kQuantizationTable: return {ReadQuantizationTable, kJpegBadQuantization};
    case kLineCount: return {ReadLineCount, kUnexpectedEof};
    case kRestartInterval: return {ReadRestartInterval, kJpegBadRestart};
    case kApplication0: return {ReadApplication0, kJpegBadApp0};
    default: break;
    }
    if (IsOtherFrame(code)) return {ReadOtherFrame, kJpegBadFrame};
    if (code > kApplication0 && code <= kApplication15) return {ReadApplication, kUnexpectedEof};
    return {nullptr, kOk};
}

ErrorCode ReadSegment(Segment& segment)
{
    SegmentHandler handler = HandlerFor(JpegMarker.marker);
    if (handler.read == nullptr) return kNotImplemented;
    if (ErrorCode code = OpenSegment(segment, kLengthBytes, handler.code); code != kOk) return code;
    if (ErrorCode code = handler.read(segment); code != kOk) return code;
    SkipRest(segment);
    return kOk;
}

// Every path ends with a code: 10 where the walk stops at what it does not handle.
ErrorCode Walk()
{
    WalkState state = WalkState::kStartOfImage;
    Segment segment{0, kOk};
    for (;;) {
        ErrorCode code = kOk;
        switch (state) {
        case WalkState::kStartOfImage:
            code = ReadStartOfImage(state);
            break;
        case WalkState::kJfifHeader:
            code = ReadJfifHeader(segment, state);
            break;
        case WalkState::kJfifFields:
            code = ReadJfifFields(segment);
            state = WalkState::kMarker;
            break;
        case WalkState::kMarker:
            code = ReadMarker();
            state = WalkState::kLength;
            break;
        case WalkState::kLength:
            code = ReadLength();
            state = WalkState::kSegment;
            break;
        case WalkState::kSegment:
            code = ReadSegment(segment);
            state = WalkState::kMarker;
            break;
        }
        if (code != kOk) return code;
    }
}

} // namespace

ErrorCode CheckJpegSegment(uint16_t argument)
{
    const JpegMarkerRecord& jpeg = JpegMarker;
    // Lengths are 16-bit: one shorter than what is taken off it wraps.
    auto lengthLess = [&](unsigned taken) { return static_cast<uint16_t>(jpeg.length - taken); };
    switch (jpeg.marker) {
    case MarkerWord(kApplication0):
        if (unsigned{jpeg.xThumbnail} * jpeg.yThumbnail * 3 > lengthLess(16) ||
            std::memcmp(jpeg.identifier, kJfifIdentifier, sizeof kJfifIdentifier) != 0 || jpeg.version > 0x0102 ||
            jpeg.units > 2)
            return kJpegBadApp0;
        return kOk;
    case MarkerWord(kBaselineFrame):
        if (argument == 0) {
            if (3u * jpeg.componentCount > lengthLess(8) || jpeg.samplePrecision > 16 || jpeg.width == 0 ||
                jpeg.height == 0 || jpeg.componentCount == 0)
                return kJpegBadFrame;
            return kOk;
        }
        if (jpeg.hSampling < 1 || jpeg.hSampling > 4 || jpeg.vSampling < 1 || jpeg.vSampling > 4 ||
            jpeg.quantSelector > 3)
            return kJpegBadFrame;
        return kOk;
    case MarkerWord(kHuffmanTable):
        if (lengthLess(12) < argument || argument > 256 || jpeg.tableClass > 1 || jpeg.tableId > 3)
            return kJpegBadHuffman;
        return kOk;
    case MarkerWord(kQuantizationTable):
        if ((jpeg.quantPrecision + 1u) * 64 > lengthLess(3) || jpeg.quantPrecision > 1 || jpeg.quantId > 3)
            return kJpegBadQuantization;
        return kOk;
    case MarkerWord(kRestartInterval):
        return jpeg.length == 4 ? kOk : kJpegBadRestart;
    case MarkerWord(kStartOfScan):
        if (jpeg.scanComponentCount < 1 || jpeg.scanComponentCount > 4 || jpeg.spectralStart > 63 ||
            jpeg.spectralEnd > 63 || jpeg.approxHigh > 13 || jpeg.approxLow > 15)
            return kJpegBadScan;
        // A selector names a frame component by its identifier, which may be
        // any byte (CMYK and RGB files use 'C', 'M', 'Y', 'K' and 'R', 'G',
        // 'B'); the decoder refuses one that names no component.
        for (unsigned i = 0; i < jpeg.scanComponentCount; ++i) {
            if (jpeg.dcTables[i] > 3 || jpeg.acTables[i] > 3) return kJpegBadScan;
        }
        return kOk;
    default:
        return kOk;
    }
}

ErrorCode WalkJpegMarkers()
{
    ClearImage();
    JpegMarker = JpegMarkerRecord{};
    if (!FileOpenRead(InputFile, CurrentImage.path)) return kOpenFailed;
    ErrorCode code = Walk();
    FileClose(InputFile);
    ClearImage();
    return code;
}

namespace {

// The walk's refusals stand; where it stops at what it does not handle, the
// library takes the file from its start.
ErrorCode WalkThenDecode()
{
    ErrorCode code = Walk();
    return code == kNotImplemented ? DecodeJpeg() : code;
}

} // namespace

ErrorCode ReadJpeg()
{
    JpegMarker = JpegMarkerRecord{};
    return RunRasterLoad(WalkThenDecode);
}
