// GIF 87a and 89a: walks the blocks, builds the palettes, and decodes every
// image into the picture; the last image of the file is the one that stays.
#include <algorithm>
#include <cstring>

#include "core/image.h"
#include "core/load_steps.h"
#include "formats/debug_report.h"
#include "formats/drivers.h"
#include "formats/gif.h"
#include "platform/base/strings.h"

GifBlockRecord GifBlock;

namespace {

size_t TableEntries(uint8_t packed)
{
    return size_t{1} << ((packed & 7) + 1);
}

// The colour table that follows a descriptor, into the given palette slot.
ErrorCode ReadColourTable(uint8_t packed, PaletteSlot slot, ErrorCode shortCode, uint8_t flags)
{
    size_t count = TableEntries(packed);
    uint8_t rgb[3 * 256];
    if (ErrorCode code = ReadBytes(InputFile, rgb, 3 * count, shortCode); code != kOk) return code;
    return BuildPalette(slot, rgb, count, flags);
}

// Comment and plain-text data: each sub-block is shown, then dropped.
ErrorCode ReadTextSubBlocks(ErrorCode memoryCode, ErrorCode shortCode, DebugKind report)
{
    ImageRecord& image = CurrentImage;
    for (;;) {
        int size = FileReadByte(InputFile);
        if (size <= 0) return kOk;
        GifBlock.subBlockSize = static_cast<uint8_t>(size);
        try {
            image.extensionData.assign(static_cast<size_t>(size), 0);
        } catch (const std::bad_alloc&) {
            return memoryCode;
        }
        image.hasExtensionData = true;
        if (ErrorCode code = ReadBytes(InputFile, image.extensionData.data(), static_cast<size_t>(size), shortCode); code != kOk)
            return code;
        DebugReport(report);
        image.hasExtensionData = false;
        image.extensionData.clear();
    }
}

ErrorCode ReadExtension()
{
    ReadValue label = ReadU8(InputFile, kUnexpectedEof);
    if (label.code != kOk) return label.code;
    GifBlock.label = static_cast<uint8_t>(label.value);
    uint8_t raw[13];
    switch (GifBlock.label) {
    case 0x01: {
        if (ErrorCode code = ReadBytes(InputFile, raw, 13, kGifBadPlainText); code != kOk) return code;
        GifPlainText& p = GifBlock.plainText;
        p = GifPlainText{raw[0], Le16(raw + 1), Le16(raw + 3), Le16(raw + 5), Le16(raw + 7),
                         raw[9], raw[10], raw[11], raw[12]};
        DebugReport(kGifPlainTextReport);
        return ReadTextSubBlocks(kGifPlainTextMemory, kGifBadPlainText, kGifPlainTextDataReport);
    }
    case 0xF9: {
        if (ErrorCode code = ReadBytes(InputFile, raw, 6, kGifBadGraphicControl); code != kOk) return code;
        GifBlock.graphicControl = GifGraphicControl{raw[0], raw[1], Le16(raw + 2), raw[4], raw[5]};
        DebugReport(kGifGraphicControlReport);
        return kOk;
    }
    case 0xFE:
        return ReadTextSubBlocks(kGifCommentMemory, kGifBadComment, kGifCommentDataReport);
    case 0xFF: {
        if (ErrorCode code = ReadBytes(InputFile, raw, 12, kGifBadApplication); code != kOk) return code;
        GifApplication& a = GifBlock.application;
        a.blockSize = raw[0];
        std::memcpy(a.identifier, raw + 1, 8);
        std::memcpy(a.authentication, raw + 9, 3);
        DebugReport(kGifApplicationReport);
        for (;;) {
            int size = FileReadByte(InputFile);
            if (size <= 0) return kOk;
            GifBlock.subBlockSize = static_cast<uint8_t>(size);
            if (ErrorCode code = ReadBytes(InputFile, SharedBuffer, static_cast<size_t>(size), kGifBadApplication); code != kOk)
                return code;
            SharedBuffer[size] = 0;
            DebugReport(kGifApplicationDataReport);
        }
    }
    default:
        DebugReport(kGifUnknownLabelReport);
        return kGifBadExtensionLabel;
    }
}

// Whether the rest of the file could hold the codes of an image of this many
// pixels, checked before the image is allocated so that a small file cannot
// claim a large picture. Codes are at least 3 bits wide, and the string of
// the n-th code after a clear is at most n pixels long and never longer than
// the table. Overestimates, so that no real file is refused.
bool DataCanFill(uint64_t pixels)
{
    uint64_t length = FileLength(InputFile);
    uint64_t position = FileTell(InputFile);
    // Capped at a terabyte, so that codes stays below 2^43 and its product
    // with at most 4096 below 2^55.
    uint64_t bytes = std::min<uint64_t>(length > position ? length - position : 0, uint64_t{1} << 40);
    uint64_t codes = bytes * 8 / 3;
    return codes * std::min<uint64_t>(codes, 4096) >= pixels;
}

ErrorCode ReadImage(bool hasGlobalTable)
{
    uint8_t raw[9];
    if (ErrorCode code = ReadBytes(InputFile, raw, 9, kGifBadImageDescriptor); code != kOk) return code;
    GifImageDescriptor& desc = GifBlock.image;
    desc = GifImageDescriptor{Le16(raw), Le16(raw + 2), Le16(raw + 4), Le16(raw + 6), raw[8]};
    bool hasLocalTable = desc.packed & 0x80;
    if (hasLocalTable) {
        if (ErrorCode code = ReadColourTable(desc.packed, kLocalSlot, kGifBadLocalTable, kPcNoCollapse); code != kOk)
            return code;
    }
    DebugReport(kGifImageReport);

    uint32_t colors = hasLocalTable ? static_cast<uint32_t>(TableEntries(desc.packed))
                      : hasGlobalTable ? static_cast<uint32_t>(TableEntries(GifBlock.screen.packed))
                                       : 256;
    uint16_t bitCount = BitsForColorCount(colors);
    // An image without pixels describes nothing to show.
    if (desc.width == 0 || desc.height == 0) return kGifBadImageDescriptor;
    if (ErrorCode code = CheckPictureLimit(desc.width, desc.height, bitCount); code != kOk) return code;
    if (!DataCanFill(uint64_t{desc.width} * desc.height)) return kUnexpectedEof;
    if (ErrorCode code = BuildBitmapInfo(desc.width, desc.height, bitCount, colors); code != kOk) return code;

    return DecodeUnderBusyCursor([&] { return DecodeGifImage(desc.packed & 0x40); });
}

ErrorCode ReadBlocks()
{
    ImageRecord& image = CurrentImage;
    GifBlockRecord& gif = GifBlock;
    if (ReadBytes(InputFile, gif.header, 6, kBadImageHeader) != kOk || std::memcmp(gif.header, "GIF", 3) != 0) return kBadImageHeader;
    bool version89 = gif.header[3] == '8' && gif.header[4] == '9';
    DebugReport(kGifHeaderReport);

    uint8_t raw[7];
    if (ErrorCode code = ReadBytes(InputFile, raw, 7, kGifBadScreenDescriptor); code != kOk) return code;
    gif.screen = GifScreenDescriptor{Le16(raw), Le16(raw + 2), raw[4], raw[5], raw[6]};
    bool hasGlobalTable = gif.screen.packed & 0x80;
    if (!hasGlobalTable) gif.screen.backgroundIndex = 0;
    DebugReport(kGifScreenReport);

    if (hasGlobalTable) {
        if (ErrorCode code = ReadColourTable(gif.screen.packed, kGlobalSlot, kGifBadGlobalTable, 0); code != kOk) return code;
        image.backgroundIndex = gif.screen.backgroundIndex;
    }

    for (;;) {
        ReadValue control = ReadU8(InputFile, kUnexpectedEof);
        if (control.code != kOk) return control.code;
        gif.control = static_cast<uint8_t>(control.value);
        ErrorCode code = kOk;
        switch (gif.control) {
        case 0x00:
            continue;
        case 0x21:
            code = ReadExtension();
            break;
        case 0x2C:
            code = ReadImage(hasGlobalTable);
            break;
        case 0x3B:
            // The load finishes here, after the file's last image.
            DebugReport(kGifTrailerReport);
            FinishPictureLoad({kFormatGif, version89 ? kSubGif89a : kSubGif87a, image.infoHeader.bitCount});
            return kOk;
        default:
            DebugReport(kGifUnknownControlReport);
            return kGifBadBlock;
        }
        if (code != kOk) return code;
    }
}

} // namespace

ErrorCode ReadGif()
{
    GifBlock = GifBlockRecord{};
    return RunRasterLoad(ReadBlocks);
}
