/*
 * Keeps the current picture's record, its palettes and its pixel block, and the steps that readers
 * and writers share. A load runs through RunRasterLoad: it clears the old picture, opens the input
 * and lets the reader build the bitmap info, which sizes and allocates the bits. The reader also
 * builds palettes, shows finished rows and yields; then the file is closed, and the picture is
 * cleared again on failure. Row and block sizes are worked out in 64 bits and checked against a
 * byte limit before any allocation. Every redraw, cursor and status change goes through the
 * installed display table.
 */
#include "core/image.h"

#include <algorithm>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

#include "core/display.h"
#include "core/load_steps.h"
#include "core/state.h"
#include "core/yield.h"
#include "platform/base/strings.h"
#include "resources/commands.h"

ImageRecord CurrentImage{};
PaletteSetRecord PaletteSet{};
uint8_t SharedBuffer[kSharedBufferSize];
File InputFile;

namespace {

// The stored cursor; RefreshCursor shows whatever is held here.
CursorKind currentCursor = kCursorArrow;

Palette& SlotPalette(PaletteSlot slot)
{
    // Any slot other than global or local maps to the default palette.
    switch (slot) {
    case kGlobalSlot: return PaletteSet.globalPalette;
    case kLocalSlot: return PaletteSet.localPalette;
    default: return PaletteSet.defaultPalette;
    }
}

void DeletePalette(Palette& palette)
{
    palette.exists = false;
    palette.entries.clear();
    // shrink_to_fit asks for the entries' memory back instead of only emptying them.
    palette.entries.shrink_to_fit();
}

void FreeBits()
{
    // Swapping with an empty block releases the memory, whereas clear would keep the capacity.
    PixelBlock().swap(CurrentImage.bits);
}

} // namespace

const Palette& DisplayPalette()
{
    return SlotPalette(PaletteSet.display);
}

void CreateDefaultPalette()
{
    // Entry i has red i, zero green and blue, and kPcExplicit. DisplayColour shows explicit
    // entries as grey, so index i appears as grey level i.
    Palette& palette = PaletteSet.defaultPalette;
    palette.entries.resize(256);
    for (size_t i = 0; i < 256; ++i)
        palette.entries[i] = PaletteEntry{static_cast<uint8_t>(i), 0, 0, kPcExplicit};
    palette.exists = true;
}

void ClearImage()
{
    ImageRecord& image = CurrentImage;
    // Moves the display to the default palette, if that palette exists, before the picture
    // palettes are deleted below.
    SelectDisplayPalette(kDefaultPalette);

    image.backgroundIndex = 0;
    image.rowPad = 0;
    image.rowBytes = 0;
    View.originX = 0;
    View.originY = 0;
    View.shownWidth = 0;
    View.shownHeight = 0;
    image.complete = 0;
    image.colorUsage = 0;
    View.paletteChanges = 0;
    image.formatId = kFormatNone;
    image.subFormat = kSubNone;
    image.bitsPerPixel = 0;
    image.infoHeader = BitmapInfoHeader{};

    image.hasExtensionData = false;
    image.extensionData.clear();

    // The window is erased and repainted only when a device bitmap was in place.
    bool hadPicture = false;
    if (image.hasBitmapInfo) {
        hadPicture = image.deviceBitmap;
        image.deviceBitmap = false;
        image.hasBitmapInfo = false;
        image.bitmapInfo.colorTable.clear();
    }
    FreeBits();
    DeletePalette(PaletteSet.globalPalette);
    DeletePalette(PaletteSet.localPalette);

    Display.resetScrollBars();
    View.hScrollInUse = 0;
    View.vScrollInUse = 0;

    Display.enableCommand(kCmdSave, false);
    Display.leaveCropMode();

    // Repaints the mode field; repaints the progress field only when progress was nonzero, and the
    // value 0 resets it to 0 percent. Then repaints the file-name field and updates the window
    // once.
    RefreshStatusField(0, kStatusMode);
    if (hadPicture) Display.invalidateWindow(true);
    if (image.progressPercent != 0) RefreshStatusField(0, kStatusProgress);
    RefreshStatusField(0, kStatusFileName);
    Display.updateWindow();
}

void SelectDisplayPalette(PaletteChoice choice)
{
    // A choice whose palette does not exist leaves the display slot unchanged. The picture choice
    // prefers the local palette over the global one.
    if (choice == kDefaultPalette) {
        if (PaletteSet.defaultPalette.exists) PaletteSet.display = kDefaultSlot;
    } else if (choice == kPicturePalette) {
        if (PaletteSet.localPalette.exists) PaletteSet.display = kLocalSlot;
        else if (PaletteSet.globalPalette.exists) PaletteSet.display = kGlobalSlot;
    }
    // The palette is realized whenever the resulting one exists, even if the slot did not change.
    if (DisplayPalette().exists) Display.realizeDisplayPalette();
}

namespace {

// The byte that paints every pixel it holds in the background colour.
uint8_t BackgroundByte()
{
    const ImageRecord& image = CurrentImage;
    // At 1 bit, any index of 1 or more sets all eight pixels, so index 3 gives 0xFF. At 4 bits,
    // the low nibble fills both halves, so 5 × 17 gives 0x55. Other depths use the index as it
    // stands.
    switch (image.infoHeader.bitCount) {
    case 1: return image.backgroundIndex >= 1 ? 0xFF : 0x00;
    case 4: return static_cast<uint8_t>((image.backgroundIndex & 0x0F) * 17);
    default: return image.backgroundIndex;
    }
}

} // namespace

void FillWithBackground()
{
    // Fills the whole block, padding bytes included.
    std::fill(CurrentImage.bits.begin(), CurrentImage.bits.end(), BackgroundByte());
}

namespace {

// A width is at most 2^31 - 1, so the rounded width times 3 fits in 64 bits.
uint64_t WideRowBytes(const BitmapInfoHeader& header)
{
    uint32_t perByte, unitBytes;
    // The width is rounded up to whole bytes and then turned into bytes. For example, 1 bit at
    // width 10 rounds to 16 pixels, which is 2 bytes, and 24 bits at width 10 gives 30 bytes.
    // Unsupported depths give 0.
    switch (header.bitCount) {
    case 1: perByte = 8; unitBytes = 1; break;
    case 4: perByte = 2; unitBytes = 1; break;
    case 8: perByte = 1; unitBytes = 1; break;
    case 24: perByte = 1; unitBytes = 3; break;
    default: return 0;
    }
    uint64_t width = static_cast<uint32_t>(header.width);
    uint64_t rounded = (width + perByte - 1) / perByte * perByte;
    return rounded * unitBytes / perByte;
}

} // namespace

// A picture whose row would not fit in 32 bits is refused before it has bits.
uint32_t RowBytes(const BitmapInfoHeader& header)
{
    // Keeps the low 32 bits; PixelBlockBytes checks the wide value against the limit.
    return static_cast<uint32_t>(WideRowBytes(header));
}

uint8_t RowPadding(const BitmapInfoHeader& header)
{
    // Compressed rows get no padding.
    if (header.compression != 0) return 0;
    uint32_t remainder = RowBytes(header) % 4;
    // Pads each row to a multiple of 4 bytes, so a 30-byte row gets 2.
    return static_cast<uint8_t>(remainder != 0 ? 4 - remainder : 0);
}

uint32_t ImageSize(const BitmapInfoHeader& header)
{
    // Compressed pictures report size 0.
    if (header.compression != 0) return 0;
    switch (header.bitCount) {
    case 1: case 4: case 8: case 24: break;
    default: return static_cast<uint32_t>(kBadBitCount);   // the code's number stands for the size
    }
    uint32_t padded = RowBytes(header) + RowPadding(header);
    // For example, a 4096-pixel row at 8 bits needs no padding, and times 4096 rows gives
    // 16,777,216.
    return padded * static_cast<uint32_t>(header.height);
}

uint8_t BitsForColorCount(uint32_t colors)
{
    // Maps a colour count to the smallest supported depth that holds it: 16 gives 4 and 32 gives
    // 8. Any other count gives 0.
    switch (colors) {
    case 2: return 1;
    case 4: case 8: case 16: return 4;
    case 32: case 64: case 128: case 256: return 8;
    default: return 0;
    }
}

void RecordOutputSize(File& output, uint16_t flag)
{
    // Records the output's length only when the flag is nonzero.
    if (flag != 0) CurrentImage.fileSize = static_cast<uint32_t>(FileLength(output));
}

bool FinishSave(File& output)
{
    ImageRecord& image = CurrentImage;
    // If the commit fails the previous size is restored, so a failed save leaves the recorded size
    // as it was.
    uint32_t previousSize = image.fileSize;
    RecordOutputSize(output, 1);
    if (!FileCommit(output)) {
        image.fileSize = previousSize;
        return false;
    }
    // Progress reaches 100 only after a successful commit.
    image.progressPercent = 100;
    InvalidateStatusField(kStatusProgress);
    return true;
}

ErrorCode SaveWhole(ErrorCode (*writeFile)(File& output), ErrorCode lastBytesCode)
{
    File output;
    // If creating the file fails, its own failure code is returned and the writer is never called.
    if (!FileCreate(output, CurrentImage.path)) return output.createFailure;
    ErrorCode code = writeFile(output);
    if (code != kOk) {
        // A failed write discards the partial output instead of committing it.
        FileDiscard(output);
        return code;
    }
    // A failed commit is reported with the code the caller gave for the last bytes.
    return FinishSave(output) ? kOk : lastBytesCode;
}

void FinishLoad(LoadSize size)
{
    ImageRecord& image = CurrentImage;
    // Only kSizeOfInputFile takes the size from the input file; any other size leaves fileSize as
    // it was.
    if (size == kSizeOfInputFile) image.fileSize = static_cast<uint32_t>(FileLength(InputFile));
    // Only a picture with a device bitmap is marked complete, enabled for saving and set to 100
    // percent.
    if (image.deviceBitmap) {
        Display.enableCommand(kCmdSave, true);
        image.complete = 1;
        image.progressPercent = 100;
    }
    InvalidateStatusField(kStatusProgress);
    // Invalidates the first and last picture rows, then updates the window once.
    InvalidatePictureRow(0);
    InvalidatePictureRow(image.infoHeader.height - 1);
    Display.updateWindow();
}

void FinishPictureLoad(PictureFormat format)
{
    ImageRecord& image = CurrentImage;
    image.formatId = format.formatId;
    image.subFormat = format.subFormat;
    image.bitsPerPixel = format.bitsPerPixel;
    FinishLoad(kSizeOfInputFile);
}

// Stores the cursor without showing it; RefreshCursor is what shows it.
void SetCurrentCursor(CursorKind cursor)
{
    currentCursor = cursor;
}

CursorKind CurrentCursor()
{
    return currentCursor;
}

CursorKind BeginBusyCursor()
{
    // The returned cursor goes back to EndBusyCursor. Nested busy periods therefore restore in
    // reverse order: an inner period saves the wait cursor and puts it back.
    CursorKind saved = currentCursor;
    currentCursor = kCursorWait;
    RefreshCursor();
    return saved;
}

void EndBusyCursor(CursorKind saved)
{
    currentCursor = saved;
    RefreshCursor();
}

void RefreshCursor()
{
    Display.showCursor(currentCursor);
}

void RefreshStatusField(uint32_t value, StatusField field)
{
    if (field == kStatusProgress) {
        int32_t height = CurrentImage.infoHeader.height;
        // A picture without rows has nothing to show progress of.
        if (value == 0 || height <= 0) {
            CurrentImage.progressPercent = 0;
        } else {
            // 64 bits: a picture may have more rows than 32 bits can count in percent.
            uint64_t product = uint64_t{value} * 100u;
            // For example, 2048 rows done of 4096 gives 2048 × 100 / 4096 = 50 percent.
            CurrentImage.progressPercent = static_cast<uint16_t>(product / static_cast<uint64_t>(height));
        }
    }
    // Every field is repainted at once; only the progress field uses the value.
    Display.repaintStatusField(field);
}

void InvalidateStatusField(StatusField field)
{
    Display.invalidateStatusField(field);
}

ErrorCode BuildPalette(PaletteSlot slot, const uint8_t* rgb, size_t count, uint8_t flags)
{
    // Moves the display off the picture palettes before this slot is deleted and rebuilt. The
    // display is reselected at the end, with local preferred over global.
    SelectDisplayPalette(kDefaultPalette);
    Palette& palette = SlotPalette(slot);
    DeletePalette(palette);
    try {
        palette.entries.resize(count);
    } catch (const std::bad_alloc&) {
        // A failed resize leaves the slot deleted, with the display still on the default choice,
        // and returns a code that names the slot.
        return slot == kLocalSlot ? kLocalPaletteMemory : kGlobalPaletteMemory;
    }
    for (size_t i = 0; i < count; ++i)
        palette.entries[i] = PaletteEntry{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], flags};
    palette.exists = true;
    // Building a palette sets colorUsage to 1; ClearImage resets it to 0.
    CurrentImage.colorUsage = 1;
    SelectDisplayPalette(kPicturePalette);
    return kOk;
}

namespace {

// 64 bits: a row that fits in 32 bits, padded, times a height below 2^31
// stays below 2^63. A wider row (24 bits, over 1.4 billion pixels) is
// refused whatever the limit, since rows are measured in 32 bits.
uint64_t PixelBlockBytes(const BitmapInfoHeader& header)
{
    uint64_t row = WideRowBytes(header);
    // A row this wide could not take its padding in 32 bits, so UINT64_MAX is returned instead of
    // a size.
    if (row > UINT32_MAX - 3) return UINT64_MAX;
    // For example, 4096 pixels at 24 bits is 12,288 bytes with no padding, and times 4096 rows
    // gives 50,331,648.
    return (row + RowPadding(header)) * static_cast<uint32_t>(header.height);
}

// The block's pages made present in one call, before the reader writes them
// row by row: a page fault for each 4 KB of a 72 MB photo would cost the
// decoder a good part of its time. Where the system cannot, they fault in as
// they are written.
void MapInAdvance(PixelBlock& block)
{
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // Rounds the start up and the end down to page boundaries, so only pages wholly inside the
    // block are advised. With 4096-byte pages, a block at 0x1010 of 0x3000 bytes covers 0x2000 to
    // 0x4000.
    uintptr_t first = (reinterpret_cast<uintptr_t>(block.data()) + page - 1) & ~(page - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(block.data()) + block.size()) & ~(page - 1);
    // A block that holds no whole page is skipped, and madvise's result is not checked.
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
}

ErrorCode CheckBlockSize(uint64_t bytes)
{
    // Over the limit, the refused size is kept in RefusedPictureBytes.
    if (bytes <= PictureByteLimit) return kOk;
    RefusedPictureBytes = bytes;
    return kBitmapMemory;
}

} // namespace

ErrorCode CheckPictureLimit(int32_t width, int32_t height, uint16_t bitCount)
{
    // Lets a reader check the limit from its dimensions before building anything. Compression
    // stays 0, so padding is counted.
    BitmapInfoHeader header{};
    header.width = width;
    header.height = height;
    header.bitCount = bitCount;
    return CheckBlockSize(PixelBlockBytes(header));
}

ErrorCode AllocateBits()
{
    ImageRecord& image = CurrentImage;
    // The old block is freed first, so a refused or failed allocation leaves the picture with no
    // bits.
    FreeBits();
    uint64_t size = PixelBlockBytes(image.infoHeader);
    if (ErrorCode code = CheckBlockSize(size); code != kOk) return code;
    try {
        image.bits.resize(size);
    } catch (const std::bad_alloc&) {
        return kBitmapMemory;
    }
    MapInAdvance(image.bits);
    // A nonzero background is written over the whole block. With zero, the newly resized block is
    // already all zeros, because resize value-initializes its bytes.
    if (BackgroundByte() != 0) FillWithBackground();
    return kOk;
}

ErrorCode BuildBitmapInfo(int32_t width, int32_t height, uint16_t bitCount, uint32_t colors)
{
    ImageRecord& image = CurrentImage;
    // The device bitmap stays marked absent until the new bits are allocated at the end.
    if (image.hasBitmapInfo) {
        image.deviceBitmap = false;
        image.hasBitmapInfo = false;
    }
    BitmapInfoHeader& header = image.bitmapInfo.header;
    header = BitmapInfoHeader{};
    header.size = 40;
    header.width = width;
    header.height = height;
    header.planes = 1;
    header.bitCount = bitCount;
    header.compression = 0;
    // For these uncompressed headers, sizeImage is the padded row bytes times the height.
    header.sizeImage = ImageSize(header);
    header.xPelsPerMeter = Display.pixelsPerMeterX();
    header.yPelsPerMeter = Display.pixelsPerMeterY();
    header.clrUsed = colors;
    header.clrImportant = 0;
    // The colour table holds the indices 0 to colors - 1, in order.
    image.bitmapInfo.colorTable.resize(colors);
    for (uint32_t i = 0; i < colors; ++i) image.bitmapInfo.colorTable[i] = static_cast<uint16_t>(i);
    image.hasBitmapInfo = true;

    // The working header and row sizes are set before AllocateBits, which sizes and fills the
    // block from infoHeader.
    image.infoHeader = header;
    image.rowPad = RowPadding(image.infoHeader);
    image.rowBytes = RowBytes(image.infoHeader);

    if (ErrorCode code = AllocateBits(); code != kOk) return code;
    // Only a successful allocation sets deviceBitmap, which ClearImage and FinishLoad test.
    image.deviceBitmap = true;
    return kOk;
}

ErrorCode RunRasterLoad(ErrorCode (*readFile)())
{
    // Clears before opening, so a failed open leaves an empty picture. RefusedPictureBytes is
    // reset so that it holds only a size this load refused.
    ClearImage();
    RefusedPictureBytes = 0;
    if (!FileOpenRead(InputFile, CurrentImage.path)) return kOpenFailed;
    ErrorCode code = readFile();
    // Yields end and the file is closed whether the reader succeeded or not.
    EndYields();
    FileClose(InputFile);
    if (code != kOk) {
        ClearImage();
        // A cancelled load is cleared and returns kOk, so the caller sees success and shows no
        // error.
        if (code == kCancelled) return kOk;
    }
    return code;
}

namespace {

// Progress and the yield after a finished row; false when the user cleared
// the picture meanwhile.
bool GiveWayAfterRow(uint32_t rowsDone)
{
    RefreshStatusField(rowsDone, kStatusProgress);
    YieldToMessages();
    // cancelLoad is read after the yield, because only a message handled during the yield can have
    // set it.
    return !cancelLoad;
}

// Shrunk, shown row s is made of picture rows ShownToPicture(s) up to
// ShownToPicture(s + 1) - 1, so it is complete when that last one is done.
void InvalidateShownRowEndingAt(int32_t row)
{
    int32_t height = CurrentImage.infoHeader.height, shown = View.shownHeight;
    // At full size or larger, or before layout, one picture row is one shown row, so it is
    // invalidated directly.
    if (shown <= 0 || shown >= height) {
        InvalidatePictureRow(row);
        return;
    }
    int32_t s = PictureToShown(row + 1, height, shown) - 1;
    // Paints only when row is the last picture row of its shown row, so rows that finish partway
    // through one cost no repaint.
    if (ShownToPicture(s + 1, height, shown) != row + 1) return;
    int32_t top = View.originY + s;
    // Invalidates one shown line across the shown width, without erasing.
    Display.invalidateRect(ClientBox{View.originX, top, View.originX + View.shownWidth, top + 1}, false);
}

} // namespace

ErrorCode ShowFinishedRow(uint32_t rowsDone, int32_t row)
{
    // A cancel returns before anything is invalidated.
    if (!GiveWayAfterRow(rowsDone)) return kCancelled;
    InvalidatePictureRow(row);
    Display.updateWindow();
    return kOk;
}

ErrorCode ShowFinishedRowFromTop(int32_t row)
{
    // Rows are counted from the top, so finishing row r means r + 1 rows are done.
    if (!GiveWayAfterRow(static_cast<uint32_t>(row) + 1)) return kCancelled;
    InvalidateShownRowEndingAt(row);
    Display.updateWindow();
    return kOk;
}

namespace {

// The shown pixels, first to end - 1 on one axis, that picture pixel p is part
// of. Shrunk, a pixel may begin no shown one of its own, but it is part of the
// one it falls in.
void ShownSpan(int32_t p, int32_t picture, int32_t shown, int32_t& first, int32_t& end)
{
    end = PictureToShown(p + 1, picture, shown);
    // Clamping first to end - 1 keeps every span at least one shown pixel high.
    first = std::min(PictureToShown(p, picture, shown), end - 1);
}

} // namespace

void InvalidatePictureRow(int32_t row)
{
    const ImageRecord& image = CurrentImage;
    int32_t top = 0, bottom = 0;
    ShownSpan(row, image.infoHeader.height, View.shownHeight, top, bottom);
    // Before layout shownWidth is 0, so the picture's own width is used instead.
    int32_t right = View.shownWidth > 0 ? View.shownWidth : image.infoHeader.width;
    Display.invalidateRect(ClientBox{View.originX, View.originY + top, View.originX + right, View.originY + bottom},
                           false);
}

void InvalidatePictureColumn(int32_t column)
{
    const ImageRecord& image = CurrentImage;
    int32_t left = 0, right = 0;
    ShownSpan(column, image.infoHeader.width, View.shownWidth, left, right);
    // Before layout shownHeight is 0, so the picture's own height is used instead.
    int32_t bottom = View.shownHeight > 0 ? View.shownHeight : image.infoHeader.height;
    Display.invalidateRect(ClientBox{View.originX + left, View.originY, View.originX + right, View.originY + bottom},
                           false);
}

Rgb DisplayColour(uint8_t index)
{
    const Palette& palette = DisplayPalette();
    // With no palette, or an index past its end, the colour is black.
    if (!palette.exists || index >= palette.entries.size()) return Rgb{0, 0, 0};
    const PaletteEntry& entry = palette.entries[index];
    // Explicit entries show as the grey of their red value, which is how the default palette's
    // indices become grey levels.
    if (entry.flags & kPcExplicit) return Rgb{entry.red, entry.red, entry.red};
    return Rgb{entry.red, entry.green, entry.blue};
}

Rgb PictureColour(uint8_t index)
{
    // Takes colours from the picture's own palettes, local before global, not from the display
    // slot.
    const Palette& palette = PaletteSet.localPalette.exists ? PaletteSet.localPalette : PaletteSet.globalPalette;
    // With no picture palette, each index is its own grey level.
    if (!palette.exists) return Rgb{index, index, index};
    if (index >= palette.entries.size()) return Rgb{0, 0, 0};
    const PaletteEntry& entry = palette.entries[index];
    return Rgb{entry.red, entry.green, entry.blue};
}
