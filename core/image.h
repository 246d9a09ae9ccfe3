// The one picture the program holds, its palettes, and the small routines
// every reader and writer shares.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/display.h"
#include "core/pixel_block.h"
#include "platform/base/file.h"

struct BitmapInfoHeader {
    uint32_t size;
    int32_t width;
    int32_t height;                 // positive: rows are stored bottom-up
    uint16_t planes;
    uint16_t bitCount;
    uint32_t compression;
    uint32_t sizeImage;
    int32_t xPelsPerMeter;
    int32_t yPelsPerMeter;
    uint32_t clrUsed;
    uint32_t clrImportant;
};

// The header and its colour table of palette indices 0 .. n-1.
struct BitmapInfo {
    BitmapInfoHeader header;
    std::vector<uint16_t> colorTable;
};

enum FormatId : uint16_t {
    kFormatNone = 0, kFormatGif = 1, kFormatBmp = 2, kFormatPcx = 3,
    kFormatJpeg = 4, kFormatGroup = 5, kFormatWave = 6,
};

enum SubFormat : uint16_t {
    kSubNone = 0, kSubGif87a = 1, kSubGif89a = 2, kSubBitmap = 3, kSubBitmapRle = 4,
    kSubGroup = 5, kSubPcx28 = 6, kSubPcx30 = 7, kSubJpeg = 8, kSubWave = 9,
};

struct ImageRecord {
    BitmapInfoHeader infoHeader;
    bool hasBitmapInfo;
    BitmapInfo bitmapInfo;
    PixelBlock bits;                // bottom-up rows, each rowBytes + rowPad long
    bool deviceBitmap;              // a picture exists
    uint16_t colorUsage;            // 1: the colour table holds palette indices
    uint32_t rowBytes;
    uint8_t rowPad;
    uint8_t backgroundIndex;
    FormatId formatId;
    SubFormat subFormat;
    uint16_t bitsPerPixel;
    bool complete;
    uint16_t progressPercent;
    uint32_t fileSize;
    bool hasExtensionData;
    std::vector<uint8_t> extensionData;  // one GIF comment or plain-text sub-block
    std::string path;
    std::string fileTitle;
};
extern ImageRecord CurrentImage;

constexpr uint8_t kPcExplicit = 2;
constexpr uint8_t kPcNoCollapse = 4;

struct PaletteEntry {
    uint8_t red, green, blue, flags;
};

struct Palette {
    bool exists;
    std::vector<PaletteEntry> entries;
};

enum PaletteSlot : uint8_t { kDefaultSlot, kGlobalSlot, kLocalSlot };

struct PaletteSetRecord {
    Palette defaultPalette;
    Palette globalPalette;
    Palette localPalette;
    PaletteSlot display;            // the palette that painting selects
};
extern PaletteSetRecord PaletteSet;
const Palette& DisplayPalette();

constexpr size_t kSharedBufferSize = 1024;
extern uint8_t SharedBuffer[kSharedBufferSize];

// The input file of the load in progress, parked around every yield.
extern File InputFile;

// 256 entries, entry i standing for system palette slot i.
void CreateDefaultPalette();

void ClearImage();
enum PaletteChoice : uint16_t {
    kPicturePalette = 0,    // the image's own: its local table, else its global one
    kDefaultPalette = 1,
};
void SelectDisplayPalette(PaletteChoice choice);
void FillWithBackground();
uint32_t RowBytes(const BitmapInfoHeader& header);
uint8_t RowPadding(const BitmapInfoHeader& header);
uint32_t ImageSize(const BitmapInfoHeader& header);
uint8_t BitsForColorCount(uint32_t colors);
void RecordOutputSize(File& output, uint16_t flag);
// End-of-save bookkeeping: puts the writer's whole output in place of its
// target, records its size, progress 100. False, with fileSize as it was,
// when the file could not be put in place.
bool FinishSave(File& output);
// A whole save into a File of its own: created beside CurrentImage.path,
// filled by writeFile, then put in place (lastBytesCode when only that fails,
// as a full disk may show only then); discarded on any failure.
ErrorCode SaveWhole(ErrorCode (*writeFile)(File& output), ErrorCode lastBytesCode);
enum LoadSize : uint16_t {
    kSizeUnchanged = 0,
    kSizeOfInputFile = 1,   // the file just read is the picture's size
};
void FinishLoad(LoadSize size);
void RefreshCursor();
void SetCurrentCursor(CursorKind cursor);
CursorKind CurrentCursor();
// The hourglass while a file is read or written: returns the cursor to put back.
CursorKind BeginBusyCursor();
void EndBusyCursor(CursorKind saved);

// Readers report rows done to kStatusProgress, which sets progressPercent.
void RefreshStatusField(uint32_t value, StatusField field);
void InvalidateStatusField(StatusField field);

// Building a reader's palettes and bitmap (codes 2 to 9).
ErrorCode BuildPalette(PaletteSlot slot, const uint8_t* rgb, size_t count, uint8_t flags);
ErrorCode BuildBitmapInfo(int32_t width, int32_t height, uint16_t bitCount, uint32_t colors);
// The pixel block for the current infoHeader, filled with the background (code 8).
ErrorCode AllocateBits();
// Code 8 when a picture of this size would take more than PictureByteLimit,
// checked before anything is allocated; 0 otherwise.
ErrorCode CheckPictureLimit(int32_t width, int32_t height, uint16_t bitCount);

// A raster load from CurrentImage.path: empties the picture, opens InputFile
// (code 13), runs readFile, closes the file, and leaves the picture empty on
// failure. A load the user cancelled is no error.
ErrorCode RunRasterLoad(ErrorCode (*readFile)());

// After each finished row of a load: progress (rows done), one yield, then
// the row (counted from the top) repainted. kCancelled when the user cleared
// the picture during the yield: the reader must then stop at once.
ErrorCode ShowFinishedRow(uint32_t rowsDone, int32_t row);
// The same for a reader whose rows are done in order from the top, row being
// the last of them. Shrunk to fit or zoom, a shown row is repainted once,
// when the last picture row it is made of is done, not again for each.
ErrorCode ShowFinishedRowFromTop(int32_t row);

// Repaint one finished picture row (counted from the top) where the window shows it.
void InvalidatePictureRow(int32_t row);
// The same for a picture column (counted from the left).
void InvalidatePictureColumn(int32_t column);

struct Rgb {
    uint8_t red, green, blue;
};
// The colour a pixel index shows through the display palette. Entries that
// stand for system palette slots (the default palette) show as a grey ramp.
Rgb DisplayColour(uint8_t index);
// The colour a pixel index shows through the picture's own palette (a GIF
// image's local one when it has it), whatever the display shows now: what a
// writer saves. A picture without a palette shows the grey ramp.
Rgb PictureColour(uint8_t index);
