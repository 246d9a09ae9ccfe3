// Between the commands and the readers and writers: which reader a file goes
// to, and the one message box that tells the user a load or save failed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/image.h"
#include "platform/base/strings.h"

constexpr size_t kMessageTextSize = 256;
extern char messageText[kMessageTextSize];

struct SaveChoiceRecord {
    FormatId format;
    SubFormat subFormat;
    uint16_t bitCount;
};
extern SaveChoiceRecord SaveChoice;
extern FormatId lastOpenType;
extern FormatId lastSaveType;

// The longest full path a file may have: the system's limit (PATH_MAX, 4096
// bytes with the terminator).
inline constexpr size_t kMaxPathLength = 4095;

// Makes path the current file (code 23 when it is longer than kMaxPathLength).
ErrorCode SetCurrentPath(const std::string& path);
// Loads CurrentImage.path by its extension, as the Open command does, and
// reports a failure.
ErrorCode LoadByExtension();
ErrorCode OpenByProbing();
// Writes the picture to CurrentImage.path with the writer of the file type
// (1 GIF, 2 BMP, 3 PCX, 4 JPEG, 5 group list), as the Save command does, and
// reports a failure with type as the format.
ErrorCode SaveByType(FormatId type);
// The sub-format the Save As dialog proposes when the user picks type,
// given the sub-format it opened with.
SubFormat SubFormatForType(FormatId type, SubFormat initialSubFormat);
ErrorCode LoadQuietly();
void ReportError(ErrorCode code, FormatId format);
// ReportError's box around a text that is not in the string table.
void ReportErrorText(const char* text, FormatId format);
// A failure of this format's reader, in its own words (a wave's are the sound
// service's) or ReportError's.
struct FormatRow;
void ReportFailure(const FormatRow& row, ErrorCode code);
// The fixed texts, for when the string table itself fails.
enum FixedMessage : uint16_t {
    kFixedNoMemory = 1,         // "Error Allocating Memory!"
    kFixedLockFailed = 2,       // "Error Locking Memory!"
    kFixedLoadStringFailed = 3, // "LoadString failed!"
};
void ShowFixedMessage(FixedMessage message);
const char* FormatName(FormatId format);
