// The string table: every text the program shows, by its number. An error
// code is the number of its own text, so the two cannot drift apart. A code
// is its own type: no number becomes one, and no result may be dropped.
#pragma once
#include <cstdint>

enum class [[nodiscard]] ErrorCode : uint16_t {
    kOk = 0,
    kCancelled = 1,                 // the user cleared the picture during a load; never shown
    kGlobalPaletteMemory = 2,
    kGlobalPaletteCreate = 3,
    kLocalPaletteMemory = 4,
    kLocalPaletteCreate = 5,
    kBitmapInfoMemory = 6,
    kBadBitmapInfoHeader = 7,
    kBitmapMemory = 8,
    kDibCreate = 9,
    kNotImplemented = 10,
    kNothingToSave = 11,
    kUnexpectedEof = 12,
    kOpenFailed = 13,
    kBadImageHeader = 14,
    kLineBufferMemory = 15,
    kBadPaletteData = 16,
    kBadBitmapData = 17,
    kNo24BitColour = 18,
    kWriteFileHeader = 20,
    kWriteBitmapData = 21,
    kWritePaletteData = 22,
    kPathTooLong = 23,
    kBadSoundFile = 24,
    kSoundFailed = 25,              // no text: the sound service's own is shown
    kCannotReplace = 26,            // a sticky folder keeps another user's file
    kGifBadScreenDescriptor = 300,
    kGifBadGlobalTable = 301,
    kGifBadImageDescriptor = 302,
    kGifBadLocalTable = 303,
    kGifCommentMemory = 304,
    kGifBadComment = 305,
    kGifBadGraphicControl = 306,
    kGifBadPlainText = 307,
    kGifPlainTextMemory = 308,
    kGifBadApplication = 309,
    kGifBadExtensionLabel = 310,
    kGifBadBlock = 311,
    kGifShortDataBlock = 312,
    kGifSaveScreenDescriptor = 313,
    kGifSaveGlobalTable = 314,
    kGifSaveImageDescriptor = 315,
    kGifSaveLocalTable = 316,
    kGifSaveTerminator = 317,
    kGifSaveComment = 318,
    kGifSaveApplication = 319,
    kGifBadCodeWidth = 320,
    kGifBadDataBlockSize = 321,
    kGifPrematureEndCode = 322,
    kGifStringTableOverflow = 323,
    kGifStringTableMemory = 325,
    kGifMissingClearCode = 326,
    kBmpNoImageSize = 400,
    kBadBitCount = 401,             // what ImageSize answers for an unusable bit count; never shown
    kBmpWriteInfoHeader = 403,
    kBmpRleTrueColour = 404,
    kBmpEmbedded = 405,
    kBmpHuffman = 406,
    kJpegBadApp0 = 600,
    kJpegBadHuffman = 602,
    kJpegBadQuantization = 603,
    kJpegBadRestart = 604,
    kJpegBadFrame = 605,
    kJpegBadScan = 606,
    kJpegDamaged = 607,             // no text: the library's own is shown
    kSaveDropList = 700,
    kSaveLoopData = 701,
    kNoValidImages = 702,
};
using enum ErrorCode;

// Texts that are not error messages.
enum StringId : uint16_t {
    kStrGifNotice1 = 82,
    kStrGifNotice2 = 83,
    kStrGifNotice3 = 84,
    kStrSettingsUnreadable = 90,   // "%s": the settings file's path
    kStrSettingsNotAFile = 91,
    kStrSettingsTooLarge = 92,
};

// The text of a string-table entry, or nullptr when the table has none.
const char* LoadString(uint16_t id);
inline const char* LoadString(ErrorCode code)
{
    return LoadString(static_cast<uint16_t>(code));
}
