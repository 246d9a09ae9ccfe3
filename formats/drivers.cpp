#include "formats/drivers.h"

#include <cstdio>
#include <cstring>

#include "core/display.h"
#include "core/path_parts.h"
#include "core/state.h"
#include "formats/format_table.h"
#include "platform/strings.h"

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
    PathParts parts = SplitPath(path);
    CurrentImage.fileTitle = parts.name + parts.extension;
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

ErrorCode OpenByProbing()
{
    RefreshStatusField(0, kStatusFileName);
    for (const FormatRow* row : ProbeOrder()) {
        if (row->read == nullptr) continue;
        ErrorCode code = row->read();
        if (code == row->notThisFormat) continue;
        if (code != kOk) ReportFailure(*row, code);
        return code;
    }
    // Whatever no picture reader takes may still be a group list.
    const FormatRow& list = *FormatById(kFormatGroup);
    if (list.read == nullptr) {
        ReportError(kBadImageHeader, kFormatGroup);
        return kBadImageHeader;
    }
    return ReadAs(list);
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
    AppendMessage("\n\nFile - ");
    AppendMessage(CurrentImage.fileTitle.c_str());
    AppendMessage("\n\nFormat - ");
    AppendMessage(FormatName(format));
    Display.messageBox(messageText, TitleText, kIconExclamation);
    CurrentImage.fileTitle.clear();
    SlideShow.listTitle.clear();
    InvalidateStatusField(kStatusFileName);
}

void ShowFixedMessage(FixedMessage message)
{
    static const char* const kTexts[] = {"Error Allocating Memory!", "Error Locking Memory!", "LoadString failed!"};
    if (message < kFixedNoMemory || message > kFixedLoadStringFailed) return;
    Display.messageBox(kTexts[message - kFixedNoMemory], TitleText, kIconExclamation);
}
