/*
 * Chooses which reader or writer handles the current file and turns their failure codes into
 * message boxes. Loading goes by extension first and falls back to probing. Probing tries the
 * sound player, then each raster reader in turn, then the slide-show step. The quiet loader tries
 * the readers without reporting anything. Errors are built in the shared messageText buffer, shown
 * through the installed display table, and then clear the remembered file title.
 */
#include "core/drivers.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/display.h"
#include "core/path_parts.h"
#include "core/state.h"
#include "resources/strings.h"

char messageText[kMessageTextSize];
SaveChoiceRecord SaveChoice{};
uint16_t lastOpenType = kFormatGif;
uint16_t lastSaveType = kFormatGif;

namespace {

// SetCurrentPath refuses longer paths before it changes anything.
constexpr size_t kMaxPathLength = 127;

void AppendMessage(const char* text)
{
    // Writes after the text already there; snprintf stops at the buffer's end, so a long message
    // is cut short.
    size_t used = std::strlen(messageText);
    std::snprintf(messageText + used, kMessageTextSize - used, "%s", text);
}

} // namespace

const char* FormatName(uint16_t format)
{
    switch (format) {
    case kFormatGif: return "GIF";
    case kFormatBmp: return "BMP";
    case kFormatPcx: return "PCX";
    case kFormatJpeg: return "JPG";
    case kFormatGroup: return "VLS";
    case kFormatWave: return "WAV";
    default: return "Unknown";
    }
}

uint16_t SetCurrentPath(const std::string& path)
{
    // A refused path leaves the current path and title as they were.
    if (path.size() > kMaxPathLength) return kPathTooLong;
    CurrentImage.path = path;
    PathParts parts = SplitPath(path);
    // The title joins the split name and extension, and the file-name status field (2) is then
    // marked for repainting.
    CurrentImage.fileTitle = parts.name + parts.extension;
    InvalidateStatusField(2);
    return kOk;
}

uint16_t LoadByExtension()
{
    std::string dotted = SplitPath(CurrentImage.path).extension;
    // The split extension keeps its dot, so one character is skipped and ".GIF" is compared as
    // "GIF". No extension gives an empty text, which matches no case and so falls to probing.
    const char* extension = dotted.empty() ? "" : dotted.c_str() + 1;
    uint16_t code;
    uint16_t format;
    // The comparison ignores case, so ".gif" and ".Gif" pick the same reader.
    if (strcasecmp(extension, "WAV") == 0) {
        code = PlayWaveFile();
        // Sound failures are reported from lastSoundError rather than through ReportError, and no
        // format is named.
        if (code != kOk) ReportSoundError(lastSoundError);
        return code;
    } else if (strcasecmp(extension, "GIF") == 0) {
        code = ReadGif(), format = kFormatGif;
    } else if (strcasecmp(extension, "JPG") == 0) {
        code = ReadJpeg(), format = kFormatJpeg;
    } else if (strcasecmp(extension, "BMP") == 0) {
        code = ReadBmp(), format = kFormatBmp;
    } else if (strcasecmp(extension, "PCX") == 0) {
        code = ReadPcx(), format = kFormatPcx;
    } else if (strcasecmp(extension, "VLS") == 0) {
        code = StepSlideShow(), format = kFormatGroup;
    } else {
        // An unknown extension is probed, and OpenByProbing makes its own reports.
        return OpenByProbing();
    }
    if (code != kOk) ReportError(code, format);
    return code;
}

uint16_t OpenByProbing()
{
    // Repaints the file-name field before any reader runs; the value 0 only matters for the
    // progress field.
    RefreshStatusField(0, 2);
    uint16_t code = PlayWaveFile();
    if (code == kOk) return code;
    // Only kBadSoundFile means "not a sound". Any other sound failure stops probing and is
    // reported.
    if (code != kBadSoundFile) {
        ReportSoundError(lastSoundError);
        return code;
    }
    struct Probe {
        uint16_t (*read)();
        uint16_t format;
    };
    // Order matters: the first reader that does not reject the header owns the file. A file both
    // the BMP and GIF readers would accept is read as BMP.
    const Probe probes[] = {
        {ReadBmp, kFormatBmp}, {ReadJpeg, kFormatJpeg}, {ReadGif, kFormatGif},
        {ReadPcx, kFormatPcx},
    };
    for (const Probe& probe : probes) {
        code = probe.read();
        // A header rejection moves on to the next reader. Any other code means the format matched,
        // so it is reported if it is an error, and probing stops.
        if (code == kBadImageHeader) continue;
        if (code != kOk) ReportError(code, probe.format);
        return code;
    }
    // Only when every raster reader rejects the header is the file tried as a slide-show group.
    code = StepSlideShow();
    if (code != kOk) ReportError(code, kFormatGroup);
    return code;
}

uint16_t SaveByType(uint16_t type)
{
    uint16_t code;
    switch (type) {
    case kFormatGif: code = WriteGif(); break;
    case kFormatBmp: code = WriteBmp(); break;
    case kFormatPcx: code = WritePcx(); break;
    // JPEG saving gives kNotImplemented, which is reported like any write error.
    case kFormatJpeg: code = kNotImplemented; break;
    case kFormatGroup: code = SaveDropList(); break;
    // An unknown type writes nothing and returns success without a report.
    default: return kOk;
    }
    if (code != kOk) ReportError(code, type);
    return code;
}

uint16_t SubFormatForType(uint16_t type, uint16_t initialSubFormat)
{
    switch (type) {
    // Each type keeps the asked sub-format only when it is one of its own; otherwise it gets its
    // default. For example, GIF asked for kSubPcx28 gives kSubGif87a, and bitmap and unknown types
    // fall to the default case.
    case kFormatGif: return initialSubFormat == kSubGif89a ? kSubGif89a : kSubGif87a;
    case kFormatPcx: return initialSubFormat == kSubPcx28 ? kSubPcx28 : kSubPcx30;
    case kFormatJpeg: return kSubJpeg;
    case kFormatGroup: return kSubGroup;
    case kFormatWave: return kSubWave;
    default: return initialSubFormat == kSubBitmapRle ? kSubBitmapRle : kSubBitmap;
    }
}

uint16_t LoadQuietly()
{
    // Stops at the first reader that succeeds. Otherwise the code returned is the last reader's,
    // and nothing is reported in either case.
    uint16_t (*const readers[])() = {PlayWaveFile, ReadBmp, ReadJpeg, ReadGif, ReadPcx};
    uint16_t code = kOk;
    for (auto read : readers) {
        code = read();
        if (code == kOk) break;
    }
    return code;
}

void ReportError(uint16_t code, uint16_t format)
{
    const char* text = LoadString(code);
    // With no text for the code, fixed message 3 is shown, and the titles and status bar are left
    // untouched.
    if (text == nullptr) {
        ShowFixedMessage(3);
        return;
    }
    // Builds the message from empty in this order: the text, then the file title, then the format
    // name. AppendMessage cuts each piece at the buffer's end.
    messageText[0] = '\0';
    AppendMessage(text);
    AppendMessage("\n\nFile - ");
    AppendMessage(CurrentImage.fileTitle.c_str());
    AppendMessage("\n\nFormat - ");
    AppendMessage(FormatName(format));
    Display.messageBox(messageText, TitleText, kIconExclamation);
    // After the box closes, both the file title and the list title are cleared, and the file-name
    // field is marked for repainting.
    CurrentImage.fileTitle.clear();
    SlideShow.listTitle.clear();
    InvalidateStatusField(2);
}

void ShowFixedMessage(uint16_t number)
{
    static const char* const kTexts[] = {"Error Allocating Memory!", "Error Locking Memory!", "LoadString failed!"};
    // Numbers outside 1 to 3 show nothing.
    if (number < 1 || number > 3) return;
    Display.messageBox(kTexts[number - 1], TitleText, kIconExclamation);
}
