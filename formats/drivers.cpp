#include "formats/drivers.h"

#include <cstdio>
#include <cstring>

#include "core/display.h"
#include "core/path_parts.h"
#include "core/state.h"
#include "formats/format_table.h"
#include "platform/base/file.h"
#include "platform/base/strings.h"

char messageText[kMessageTextSize];
SaveChoiceRecord SaveChoice{};
FormatId lastOpenType = kFormatGif;
FormatId lastSaveType = kFormatGif;

namespace {

void AppendMessage(const char* text)
{
    size_t used = std::strlen(messageText);
    std::snprintf(messageText + used, kMessageTextSize - used, "%s", text);
}

// Why a picture was refused for its size, and how to raise the limit; on a
// line of its own, before the file's name, so a long name cannot cut it off.
void AppendPictureLimit()
{
    char line[128];
    std::snprintf(line, sizeof line, "\nThe picture needs %llu MB; the limit is %llu MB (VELMORIN_PICTURE_LIMIT_MB).",
                  static_cast<unsigned long long>((RefusedPictureBytes + (1 << 20) - 1) >> 20),
                  static_cast<unsigned long long>(PictureByteLimit >> 20));
    AppendMessage(line);
}

// Ends messageText with the file and the format, shows it, and forgets the
// names the failed load left.
void ShowMessageAbout(FormatId format)
{
    AppendMessage("\n\nFile - ");
    AppendMessage(CurrentImage.fileTitle.c_str());
    AppendMessage("\n\nFormat - ");
    AppendMessage(FormatName(format));
    Display.messageBox(messageText, TitleText, kIconExclamation);
    CurrentImage.fileTitle.clear();
    SlideShow.listTitle.clear();
    InvalidateStatusField(kStatusFileName);
}

} // namespace

const char* FormatName(FormatId format)
{
    const FormatRow* row = FormatById(format);
    return row != nullptr ? row->name : "Unknown";
}

ErrorCode SetCurrentPath(const std::string& path)
{
    if (path.size() > kMaxPathLength) return kPathTooLong;
    CurrentImage.path = path;
    CurrentImage.fileTitle = FileTitleOf(path);
    InvalidateStatusField(kStatusFileName);
    return kOk;
}

namespace {

// Reads the current file as this format and reports a failure.
ErrorCode ReadAs(const FormatRow& row)
{
    ErrorCode code = row.read();
    if (code != kOk) ReportFailure(row, code);
    return code;
}

} // namespace

void ReportFailure(const FormatRow& row, ErrorCode code)
{
    if (row.report != nullptr) row.report(code);
    else ReportError(code, row.id);
}

ErrorCode LoadByExtension()
{
    const FormatRow* row = FormatOfPath(CurrentImage.path);
    if (row == nullptr || row->read == nullptr) return OpenByProbing();
    return ReadAs(*row);
}

namespace {

bool IsEmptyFile(const std::string& path)
{
    File file;
    bool empty = FileOpenRead(file, path) && FileLength(file) == 0;
    FileClose(file);
    return empty;
}

// The format a file's name claims, for the message when no reader takes it.
FormatId FormatNamedByPath()
{
    const FormatRow* row = FormatOfPath(CurrentImage.path);
    return row != nullptr ? row->id : kFormatNone;
}

} // namespace

ErrorCode OpenByProbing()
{
    RefreshStatusField(0, kStatusFileName);
    // A pipe or a folder is no reader's failure: nothing could be read.
    if (!IsRegularFile(CurrentImage.path)) {
        ReportError(kOpenFailed, kFormatNone);
        return kOpenFailed;
    }
    for (const FormatRow* row : ProbeOrder()) {
        if (row->read == nullptr) continue;
        ErrorCode code = row->read();
        if (code == row->notThisFormat) continue;
        if (code != kOk) ReportFailure(*row, code);
        return code;
    }
    // Whatever no picture reader takes may still be a group list; the list
    // reader itself refuses what is not text, and an empty file is nothing.
    const FormatRow& list = *FormatById(kFormatGroup);
    ErrorCode code = list.notThisFormat;
    if (list.read != nullptr && !IsEmptyFile(CurrentImage.path)) code = list.read();
    if (code == list.notThisFormat) {
        ReportError(kBadImageHeader, FormatNamedByPath());
        return kBadImageHeader;
    }
    if (code != kOk) ReportFailure(list, code);
    return code;
}

ErrorCode SaveByType(FormatId type)
{
    const FormatRow* row = FormatById(type);
    if (row == nullptr) return kOk;
    ErrorCode code = row->write != nullptr ? row->write() : kNotImplemented;
    if (code != kOk) ReportError(code, type);
    return code;
}

SubFormat SubFormatForType(FormatId type, SubFormat initialSubFormat)
{
    const FormatRow* row = FormatById(type);
    if (row == nullptr) row = FormatById(kFormatBmp);
    return initialSubFormat == row->subFormats[1].id ? row->subFormats[1].id : row->subFormats[0].id;
}

ErrorCode LoadQuietly()
{
    ErrorCode code = kOk;
    for (const FormatRow* row : ProbeOrder()) {
        if (row->read == nullptr) continue;
        code = row->read();
        if (code == kOk) break;
    }
    return code;
}

void ReportError(ErrorCode code, FormatId format)
{
    const char* text = LoadString(code);
    if (text == nullptr) {
        ShowFixedMessage(kFixedLoadStringFailed);
        return;
    }
    messageText[0] = '\0';
    AppendMessage(text);
    if (code == kBitmapMemory && RefusedPictureBytes != 0) AppendPictureLimit();
    ShowMessageAbout(format);
}

void ReportErrorText(const char* text, FormatId format)
{
    messageText[0] = '\0';
    AppendMessage(text);
    ShowMessageAbout(format);
}

void ShowFixedMessage(FixedMessage message)
{
    static const char* const kTexts[] = {"Error Allocating Memory!", "Error Locking Memory!", "LoadString failed!"};
    if (message < kFixedNoMemory || message > kFixedLoadStringFailed) return;
    Display.messageBox(kTexts[message - kFixedNoMemory], TitleText, kIconExclamation);
}
