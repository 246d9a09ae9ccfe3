/*
 * Holds every text the program shows in one constant table and finds a text by its number. Entry's
 * two constructors let ErrorCode values, StringId values and bare numbers sit side by side, all
 * stored as one 16-bit id, and LoadString scans the rows from the start. Codes without a row, such
 * as kOk, kCancelled, kSoundFailed and kJpegDamaged, find nothing.
 */
#include "platform/base/strings.h"

namespace {

// One table row, built by constexpr constructors so kTable is fixed at compile time and needs no
// start-up work.
struct Entry {
    // Takes the StringId values, which convert to uint16_t, and the bare numbers 201 to 217; an
    // ErrorCode, being a scoped enum, does not convert to uint16_t and goes to the overload below.
    constexpr Entry(uint16_t number, const char* words) : id(number), text(words) {}
    // An error code's text is the entry of its number.
    constexpr Entry(ErrorCode code, const char* words) : id(static_cast<uint16_t>(code)), text(words) {}
    // ErrorCode and StringId numbers share this one field, so a number given to both would only
    // ever find the earlier row.
    uint16_t id;
    // Every row holds a string literal, so the pointer LoadString returns stays valid for the
    // whole run. A few texts carry "%s" for the caller to fill with the settings path, and some
    // break their lines with "\n\r".
    const char* text;
};

// Texts stand exactly as the product has always shown them, misspellings included.
constexpr Entry kTable[] = {
    {kGlobalPaletteMemory, "Unable to allocate memory for Global Palette."},
    {kGlobalPaletteCreate, "Unable to create Global Palette."},
    {kLocalPaletteMemory, "Unable to allocate memory for Local Palette."},
    {kLocalPaletteCreate, "Unable to create Local Palette."},
    {kBitmapInfoMemory, "Unable to allocate memory for Bitmap Info Header."},
    {kBadBitmapInfoHeader, "Invalid Bitmap Info Header."},
    {kBitmapMemory, "Unable to allocate memory for Bitmap."},
    {kDibCreate, "Unable to create Device Independent Bitmap."},
    {kNotImplemented, "NOT IMPLEMENTED YET !!!!"},
    {kNothingToSave, "No image(s) to save."},
    {kUnexpectedEof, "Unexpected End of File."},
    {kOpenFailed, "Unable to open file."},
    {kBadImageHeader, "Invalid image header."},
    {kLineBufferMemory, "Unable to allocate memory for Line Buffer."},
    {kBadPaletteData, "Invalid Palette Data."},
    {kBadBitmapData, "Invalid Bitmap Data."},
    {kNo24BitColour, "24 Bit color not supported yet."},
    {kWriteFileHeader, "Unable to write File Header."},
    {kWriteBitmapData, "Unable to write Bitmap Data."},
    {kWritePaletteData, "Unable to write Palette Data."},
    {kPathTooLong, "File path exceeds OpenFile structure size."},
    {kBadSoundFile, "Invalid sound file."},
    {kCannotReplace, "Unable to replace file."},

    {kStrGifNotice1, "This image was stored using the Morvek Velmorin Viewer.\n\r"},
    {kStrGifNotice2, "Velmorin views and converts GIF, BMP and PCX pictures.\n\r"},
    {kStrGifNotice3, "Copyright Morvek. All rights reserved.\n\r"},
    {kStrSettingsUnreadable, "Settings will not be read or saved: %s cannot be read."},
    {kStrSettingsNotAFile, "Settings will not be read or saved: %s is not a regular file."},
    {kStrSettingsTooLarge, "Settings will not be read or saved: %s is larger than 64 MB."},

    {201, "Creation of CD failed on call to DialogBox()"},
    {202, "Failure finding specified resource"},
    {203, "Failure initializing CD.  Possibly\n\r do to insufficient memory."},
    {204, "Failure loading specified resource"},
    {205, "Failure locking specified resource"},
    {206, "Failure loading specified string"},
    {207, "Failure allocating memory for internal CD structure"},
    {208, "Failure locking memory for internal CD structure"},
    {209, "Instance handle not passed to CD"},
    {210, "No hook function passed to CD but ENABLEHOOK\n\r was passed as a flag"},
    {211, "Failure finding custom template for CD"},
    {212, "NEW : registration error"},
    {213, "Invalid structure size passed to CD"},
    {214, "Buffer passed to CD too small to accomodate string"},
    {215, "Invalide filename passed to FileOpen or FileSave"},
    {216, "Failure subclassing during initialization of CD"},
    {217, "NEW : zero length error"},

    {kGifBadScreenDescriptor, "Invalid Logical Screen Descriptor."},
    {kGifBadGlobalTable, "Invalid Global Color Table."},
    {kGifBadImageDescriptor, "Invalid Image Description."},
    {kGifBadLocalTable, "Invalid Local Color Table."},
    {kGifCommentMemory, "Unable to allocate memory for Comment."},
    {kGifBadComment, "Invalid Comment Extension."},
    {kGifBadGraphicControl, "Invalid Graphic Control."},
    {kGifBadPlainText, "Invalid Plain Text Control."},
    {kGifPlainTextMemory, "Unable to allocate memory for Plain Text Control."},
    {kGifBadApplication, "Invalid Application Extension."},
    {kGifBadExtensionLabel, "Invalid Extension Label."},
    {kGifBadBlock, "Invalid Extension."},
    {kGifShortDataBlock, "Invalid Block Size (Data Missing)."},
    {kGifSaveScreenDescriptor, "Unbale to save Logical Screen Descriptor."},
    {kGifSaveGlobalTable, "Unable to save Global Color Table."},
    {kGifSaveImageDescriptor, "Unable to save Image Description."},
    {kGifSaveLocalTable, "Unable to save Local Color Table."},
    {kGifSaveTerminator, "Unable to save Terminator."},
    {kGifSaveComment, "Unable to save Comment Data."},
    {kGifSaveApplication, "Unable to save Application Data."},
    {kGifBadCodeWidth, "Invalid Code Width."},
    {kGifBadDataBlockSize, "Invalid Data Block Size."},
    {kGifPrematureEndCode, "Premature End Code."},
    {kGifStringTableOverflow, "String Table Overflow."},
    {kGifStringTableMemory, "Unable to allocate memory for String Table."},
    {kGifMissingClearCode, "Missing Reset Code."},
    {kBmpNoImageSize, "Image size not specified with compression enabled."},
    {kBadBitCount, "Invalid Bit Count."},
    {kBmpWriteInfoHeader, "Unable to write Info Header."},
    {kBmpRleTrueColour, "Bitmap RLE holds pictures of 4 and 8 bits: save this true colour picture as Bitmap."},
    {kBmpEmbedded, "Bitmaps holding a JPEG or PNG picture are not supported."},
    {kBmpHuffman, "Huffman compressed bitmaps are not supported."},
    {kJpegBadApp0, "Invalid Application 0 segment (JFIF)"},
    {kJpegBadHuffman, "Invalid Huffman table"},
    {kJpegBadQuantization, "Invalid Quantization table"},
    {kJpegBadRestart, "Invalid Restart interval"},
    {kJpegBadFrame, "Invalid Frame header"},
    {kJpegBadScan, "Invalid Scan header"},
    {kSaveDropList, "Unable to save Drap and Drop data."},
    {kSaveLoopData, "Unable to save loop data."},
    {kNoValidImages, "No valid images found."},
};

} // namespace

// A StringId argument comes here directly; the ErrorCode overload in the header casts its code to
// the same number and calls this one.
const char* LoadString(uint16_t id)
{
    // A linear scan in table order. The scan does not depend on how the rows are ordered, so a new
    // row may go anywhere; order matters only for a repeated id, where the first row wins.
    for (const Entry& entry : kTable)
        if (entry.id == id) return entry.text;
    // Callers must check for nullptr: kCancelled (1) and kSoundFailed (25), for instance, have no
    // row and end here.
    return nullptr;
}
