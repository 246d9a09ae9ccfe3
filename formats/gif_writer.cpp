// GIF 87a and 89a: the picture as one image of its own size at 0, 0, with the
// global and local palettes as colour tables; a true-colour picture with its
// colours cut to 256 as the global table, mapped row by row while the image
// data goes out. An 89a file also carries the program's notice and its
// application block.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/image.h"
#include "formats/colour_quantizer.h"
#include "formats/drivers.h"
#include "formats/gif.h"
#include "platform/base/strings.h"

namespace {

constexpr char kApplicationIdentifier[] = "VelmorinVLS";
constexpr char kApplicationData[] = "This block is reserved for future usage.";

// A colour table holds a power of two of entries, 2 to 256: the colours used,
// rounded up.
uint32_t TableEntries(uint32_t colorsUsed)
{
    uint32_t entries = 2;
    while (entries < colorsUsed && entries < 256) entries <<= 1;
    return entries;
}

uint8_t Log2(uint32_t entries)
{
    uint8_t bits = 1;
    while ((1u << bits) < entries) ++bits;
    return bits;
}

// The colours, then black up to entries.
bool WriteTable(File& out, const std::vector<Rgb>& colours, uint32_t entries)
{
    uint8_t rgb[3 * 256] = {};
    for (size_t i = 0; i < std::min<size_t>(colours.size(), entries); ++i) {
        rgb[3 * i] = colours[i].red;
        rgb[3 * i + 1] = colours[i].green;
        rgb[3 * i + 2] = colours[i].blue;
    }
    return WriteGifBlock(out, rgb, 3 * size_t{entries});
}

// The palette's first colours; entries past the colours used, or past the
// palette's own end, are black.
bool WriteColourTable(File& out, const Palette& palette, uint32_t entries)
{
    size_t known = std::min<size_t>(CurrentImage.infoHeader.clrUsed, palette.entries.size());
    std::vector<Rgb> colours;
    for (size_t i = 0; i < known; ++i)
        colours.push_back(Rgb{palette.entries[i].red, palette.entries[i].green, palette.entries[i].blue});
    return WriteTable(out, colours, entries);
}

ErrorCode WriteComment(File& out)
{
    uint8_t block[2 + 3 * 256 + 1];
    size_t size = 0;
    block[size++] = 0x21;
    block[size++] = 0xFE;
    for (uint16_t id : {kStrGifNotice1, kStrGifNotice2, kStrGifNotice3}) {
        const char* text = LoadString(id);
        size_t length = text == nullptr ? 0 : std::min<size_t>(std::strlen(text), 255);
        if (length == 0) continue;
        block[size++] = static_cast<uint8_t>(length);
        std::memcpy(block + size, text, length);
        size += length;
    }
    block[size++] = 0;
    return WriteGifBlock(out, block, size) ? kOk : kGifSaveComment;
}

ErrorCode WriteApplication(File& out)
{
    uint8_t header[3 + 11] = {0x21, 0xFF, 11};
    std::memcpy(header + 3, kApplicationIdentifier, 11);
    if (!WriteGifBlock(out, header, sizeof header)) return kGifSaveApplication;
    uint8_t data[1 + 40 + 1] = {40};
    std::memcpy(data + 1, kApplicationData, 40);
    return WriteGifBlock(out, data, sizeof data) ? kOk : kGifSaveComment;
}

// A true-colour picture's rows, quantized as the encoder asks for them.
struct QuantizedRows {
    QuantizerRecord* quantizer;
    uint8_t* line;
};

const uint8_t* NextQuantizedRow(void* context, uint32_t row)
{
    QuantizedRows& rows = *static_cast<QuantizedRows*>(context);
    MapRow(*rows.quantizer, row, rows.line);
    if (row > 0) RefreshStatusField(row + 1, kStatusProgress);
    return rows.line;
}

ErrorCode EncodeQuantized(File& out, QuantizerRecord& quantizer, uint8_t rootSize, uint8_t pixelMask)
{
    const ImageRecord& image = CurrentImage;
    std::vector<uint8_t> line;
    try {
        line.resize(static_cast<size_t>(image.infoHeader.width));
    } catch (const std::bad_alloc&) {
        return kLineBufferMemory;
    }
    QuantizedRows rows{&quantizer, line.data()};
    LzwPixelSource source{static_cast<uint32_t>(image.infoHeader.width),
                          static_cast<uint32_t>(image.infoHeader.height), NextQuantizedRow, &rows};
    return EncodeGifRows(out, rootSize, pixelMask, source);
}

// quantizer: nullptr for a palette picture.
ErrorCode WriteImageData(File& out, QuantizerRecord* quantizer, uint8_t rootSize, uint8_t pixelMask)
{
    CursorKind savedCursor = BeginBusyCursor();
    RefreshStatusField(0, kStatusProgress);
    ErrorCode code = quantizer != nullptr ? EncodeQuantized(out, *quantizer, rootSize, pixelMask)
                                          : EncodeGifImage(out, rootSize, pixelMask);
    EndBusyCursor(savedCursor);
    return code;
}

// quantizer: the colours of a true-colour picture; nullptr for a palette picture.
ErrorCode WriteBlocks(File& out, QuantizerRecord* quantizer)
{
    const ImageRecord& image = CurrentImage;
    const Palette& global = PaletteSet.globalPalette;
    const Palette& local = PaletteSet.localPalette;
    bool hasGlobal = quantizer != nullptr || global.exists;
    bool hasLocal = quantizer == nullptr && local.exists;
    uint32_t width = static_cast<uint32_t>(image.infoHeader.width);
    uint32_t height = static_cast<uint32_t>(image.infoHeader.height);
    uint32_t colorsUsed = quantizer != nullptr ? static_cast<uint32_t>(quantizer->palette.size()) : image.infoHeader.clrUsed;
    uint32_t entries = TableEntries(colorsUsed);
    uint8_t tableBits = static_cast<uint8_t>((Log2(entries) - 1) & 7);

    const char* header = SaveChoice.subFormat == kSubGif87a ? "GIF87a" : "GIF89a";
    if (!WriteGifBlock(out, header, 6)) return kWriteFileHeader;

    // The descriptors hold 16-bit sizes; a cut-down size would garble the picture.
    if (width > 0xFFFF || height > 0xFFFF) return kGifSaveScreenDescriptor;
    uint8_t screen[7] = {};
    PutLe16(screen, width);
    PutLe16(screen + 2, height);
    screen[4] = static_cast<uint8_t>(((image.infoHeader.bitCount - 1) & 7) << 4);
    if (hasGlobal) screen[4] = static_cast<uint8_t>(screen[4] | 0x80 | tableBits);
    screen[5] = quantizer != nullptr ? 0 : image.backgroundIndex;
    if (!WriteGifBlock(out, screen, sizeof screen)) return kGifSaveScreenDescriptor;
    if (hasGlobal) {
        bool written = quantizer != nullptr ? WriteTable(out, quantizer->palette, entries)
                                            : WriteColourTable(out, global, entries);
        if (!written) return kGifSaveGlobalTable;
    }

    if (SaveChoice.subFormat == kSubGif89a) {
        if (ErrorCode code = WriteComment(out); code != kOk) return code;
        if (ErrorCode code = WriteApplication(out); code != kOk) return code;
    }

    uint8_t descriptor[10] = {0x2C};
    PutLe16(descriptor + 5, width);
    PutLe16(descriptor + 7, height);
    if (hasLocal) descriptor[9] = static_cast<uint8_t>(0x80 | tableBits);
    if (!WriteGifBlock(out, descriptor, sizeof descriptor)) return kGifSaveImageDescriptor;
    if (hasLocal && !WriteColourTable(out, local, entries)) return kGifSaveLocalTable;

    uint8_t rootSize = std::max<uint8_t>(Log2(entries), 2);
    if (ErrorCode code = WriteImageData(out, quantizer, rootSize, static_cast<uint8_t>(entries - 1)); code != kOk)
        return code;

    const uint8_t trailer = 0x3B;
    if (!WriteGifBlock(out, &trailer, 1) || !FinishSave(out)) return kGifSaveTerminator;
    return kOk;
}

} // namespace

bool WriteGifBlock(File& out, const void* data, size_t size)
{
    return FileWrite(out, data, size) && FileFlush(out);
}

ErrorCode WriteGif()
{
    const ImageRecord& image = CurrentImage;
    bool empty = image.infoHeader.width <= 0 || image.infoHeader.height <= 0;
    if (!image.deviceBitmap || !image.complete || empty) return kNothingToSave;
    // A GIF's colours are a table of at most 256: a true-colour picture's
    // are chosen first, the picture itself left as it is.
    QuantizerRecord quantizer{};
    bool trueColour = image.infoHeader.bitCount == 24;
    if (trueColour) {
        CursorKind savedCursor = BeginBusyCursor();
        ErrorCode code = QuantizePicture(quantizer);
        EndBusyCursor(savedCursor);
        if (code != kOk) return code;
    }
    // The new file grows beside the old one and replaces it only when whole.
    File out;
    if (!FileCreate(out, image.path)) return out.createFailure;
    ErrorCode code = WriteBlocks(out, trueColour ? &quantizer : nullptr);
    if (code != kOk) FileDiscard(out);
    return code;
}
