/*
 * Reads the Exif orientation from an APP1 segment's TIFF data and puts decoded rows where that
 * orientation turns them in CurrentImage. ExifOrientation checks the identifier and byte-order
 * mark, then OrientationInFirstDirectory scans the first directory's 12-byte entries for the
 * orientation tag. Target maps a source pixel to its upright column and row. PlaceSourceRow copies
 * each pixel through PictureRowFromTop, which turns top-counted rows into the bottom-up storage.
 * ShowFinishedSourceRow then reports progress, yields and repaints.
 */
#include "formats/jpeg_orientation.h"

#include <cstring>

#include "core/display.h"
#include "core/image.h"
#include "core/state.h"
#include "core/yield.h"
#include "platform/base/file.h"

namespace {

constexpr uint8_t kExifIdentifier[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kShortType = 3;
// An entry is tag, type, count and a value field at byte 8, where a short value sits first in
// either byte order.
constexpr size_t kEntryBytes = 12;

// The TIFF structure in the segment, read in its own byte order; every read
// is checked against the structure's end.
struct TiffReader {
    const uint8_t* data;
    size_t length;
    bool bigEndian;

    bool U16(size_t offset, uint16_t& value) const
    {
        // Testing offset against length first keeps length - offset from wrapping.
        if (offset > length || length - offset < 2) return false;
        value = bigEndian ? Be16(data + offset) : Le16(data + offset);
        return true;
    }

    bool U32(size_t offset, uint32_t& value) const
    {
        if (offset > length || length - offset < 4) return false;
        // Built from two 16-bit halves in the file's order: little-endian bytes 08 00 00 00 give
        // low 8 and high 0, so 8.
        uint32_t high = bigEndian ? Be16(data + offset) : Le16(data + offset + 2);
        uint32_t low = bigEndian ? Be16(data + offset + 2) : Le16(data + offset);
        value = high << 16 | low;
        return true;
    }
};

// Only the first directory is read, and it is read once: there is no
// pointer to follow, so no loop in the file can hold the reader.
uint16_t OrientationInFirstDirectory(const TiffReader& tiff)
{
    uint32_t directory = 0;
    uint16_t count = 0;
    // The directory's offset is at TIFF bytes 4 to 7; an offset past the end or a truncated count
    // gives 1.
    if (!tiff.U32(4, directory) || !tiff.U16(directory, count)) return 1;
    for (uint16_t i = 0; i < count; ++i) {
        // For example, a directory at 8 puts entry 1 at 8 + 2 + 12 = 22.
        size_t entry = size_t{directory} + 2 + size_t{i} * kEntryBytes;
        uint16_t tag = 0, type = 0, value = 0;
        if (!tiff.U16(entry, tag) || !tiff.U16(entry + 2, type) || !tiff.U16(entry + 8, value)) return 1;
        if (tag != kOrientationTag) continue;
        // The first orientation tag decides: a wrong type or a value outside 1 to 8 gives 1
        // without searching further.
        return type == kShortType && value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

// The target column and row (from the top) of source pixel (x, y) of a
// width x height source.
void Target(uint16_t orientation, uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t& column,
            uint32_t& row)
{
    switch (orientation) {
    // For example, orientation 6 with width 4 and height 3 sends (0, 0) to column 2, row 0.
    case 2: column = width - 1 - x; row = y; break;
    case 3: column = width - 1 - x; row = height - 1 - y; break;
    case 4: column = x; row = height - 1 - y; break;
    case 5: column = y; row = x; break;
    case 6: column = height - 1 - y; row = x; break;
    case 7: column = height - 1 - y; row = width - 1 - x; break;
    case 8: column = y; row = width - 1 - x; break;
    default: column = x; row = y; break;
    }
}

} // namespace

uint16_t ExifOrientation(const uint8_t* data, size_t length)
{
    // The identifier and an 8-byte TIFF header must fit before the byte-order mark is compared.
    if (length < sizeof kExifIdentifier + 8 || std::memcmp(data, kExifIdentifier, sizeof kExifIdentifier) != 0)
        return 1;
    const uint8_t* tiff = data + sizeof kExifIdentifier;
    size_t tiffLength = length - sizeof kExifIdentifier;
    bool bigEndian;
    if (std::memcmp(tiff, "II*\0", 4) == 0) bigEndian = false;
    else if (std::memcmp(tiff, "MM\0*", 4) == 0) bigEndian = true;
    else return 1;
    return OrientationInFirstDirectory(TiffReader{tiff, tiffLength, bigEndian});
}

bool OrientationSwapsAxes(uint16_t orientation)
{
    return orientation >= 5 && orientation <= 8;
}

uint8_t* PictureRowFromTop(int32_t row)
{
    ImageRecord& image = CurrentImage;
    size_t stride = size_t{image.rowBytes} + image.rowPad;
    // The stride includes the row padding; with height 10, top row 0 is stored at index 9.
    return image.bits.data() + static_cast<size_t>(image.infoHeader.height - 1 - row) * stride;
}

void PlaceSourceRow(const uint8_t* pixels, unsigned pixelBytes, uint32_t width, uint32_t sourceHeight,
                    uint32_t sourceRow, uint16_t orientation)
{
    for (uint32_t x = 0; x < width; ++x) {
        uint32_t column = 0, row = 0;
        Target(orientation, x, sourceRow, width, sourceHeight, column, row);
        std::memcpy(PictureRowFromTop(static_cast<int32_t>(row)) + size_t{column} * pixelBytes,
                    pixels + size_t{x} * pixelBytes, pixelBytes);
    }
}

ErrorCode ShowFinishedSourceRow(uint32_t sourceRow, uint32_t sourceHeight, uint16_t orientation)
{
    if (!OrientationSwapsAxes(orientation)) {
        uint32_t column = 0, row = 0;
        // Without a quarter turn a source row stays one picture row, so width 1 and x 0 find it:
        // orientation 3 sends source row 0 of 100 to row 99.
        Target(orientation, 0, sourceRow, 1, sourceHeight, column, row);
        return ShowFinishedRow(sourceRow + 1, static_cast<int32_t>(row));
    }
    // A source row became a column: progress in the picture's rows, then the column.
    const ImageRecord& image = CurrentImage;
    // Source rows are scaled to picture rows in 64 bits: source row 49 of 100 into 80 rows gives
    // 50 * 80 / 100 = 40.
    uint64_t done = uint64_t{sourceRow + 1} * static_cast<uint32_t>(image.infoHeader.height) / sourceHeight;
    RefreshStatusField(static_cast<uint32_t>(done), kStatusProgress);
    YieldToMessages();
    // Checked after the yield, since the user can clear the picture while messages run.
    if (cancelLoad) return kCancelled;
    uint32_t column = 0, row = 0;
    Target(orientation, 0, sourceRow, 1, sourceHeight, column, row);
    InvalidatePictureColumn(static_cast<int32_t>(column));
    Display.updateWindow();
    return kOk;
}
