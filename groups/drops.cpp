// Files dropped on the main window: one is opened by its content, several
// become a temporary group list that plays at once and can be saved.
#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "core/image.h"
#include "core/path_parts.h"
#include "core/state.h"
#include "core/yield.h"
#include "formats/drivers.h"
#include "groups/slide_show.h"
#include "platform/base/file.h"
#include "platform/base/strings.h"
#include "platform/base/temp_file.h"

namespace {

ErrorCode OpenOneFile(const std::string& path)
{
    CurrentImage.fileTitle = FileTitleOf(path);
    ErrorCode code = path.size() > kMaxPathLength ? kPathTooLong : kOk;
    if (code == kOk) {
        CurrentImage.path = path;
        SetKeyboardFocus(ShowWindow.window);
        // Directories, devices and pipes are not opened: a pipe would block for ever.
        if (!IsRegularFile(path)) code = kOpenFailed;
    }
    if (code != kOk) {
        ReportError(code, kFormatNone);
        return code;
    }
    return OpenByProbing();
}

// A dropped or named file as the list holds it: absolute, so that a saved
// list plays from any folder.
std::string Absolute(const std::string& path)
{
    if (path.empty() || path[0] == '/') return path;
    char here[4096];
    if (::getcwd(here, sizeof here) == nullptr) return path;
    std::string folder = here;
    return folder.back() == '/' ? folder + path : folder + '/' + path;
}

// A line end inside a name would split it into entries of its own, and any
// other control byte but a tab would make the list no text list at all: such
// a name is left out.
bool FitsOnALine(const std::string& path)
{
    return std::none_of(path.begin(), path.end(), [](char c) {
        unsigned char byte = static_cast<unsigned char>(c);
        return (byte < 32 && byte != '\t') || byte == 127;
    });
}

// The temporary list: every path on a line of its own, ended by CR LF.
ErrorCode WriteDropList(const std::vector<std::string>& named)
{
    std::vector<std::string> paths;
    for (const std::string& path : named)
        if (FitsOnALine(path)) paths.push_back(Absolute(path));
    for (const std::string& path : paths)
        if (path.size() > kMaxPathLength) return kPathTooLong;
    std::string listPath = CreateTempFile("VLS");
    if (listPath.empty()) {
        CurrentImage.fileTitle = TempDirectory();   // the folder that took no file
        return kSaveDropList;
    }
    if (listPath.size() > kMaxPathLength) {
        std::remove(listPath.c_str());
        return kPathTooLong;
    }
    SlideShow.dropListPath = listPath;
    CurrentImage.path = listPath;
    File list;
    if (!FileCreate(list, listPath)) return kSaveDropList;
    for (const std::string& path : paths) {
        std::string line = path + "\r\n";
        if (!FileWrite(list, line.data(), line.size())) {
            FileDiscard(list);
            return kSaveDropList;
        }
    }
    if (!FileCommit(list)) return kSaveDropList;
    PathParts parts = SplitPath(listPath);
    char title[64];
    std::snprintf(title, sizeof title, "%8s%4s", parts.name.c_str(), parts.extension.c_str());
    CurrentImage.fileTitle = title;
    return kOk;
}

} // namespace

void DeleteDropList()
{
    if (SlideShow.dropListPath.empty()) return;
    std::remove(SlideShow.dropListPath.c_str());
    SlideShow.dropListPath.clear();
}

void HandleDroppedFiles(uint16_t drop)
{
    std::vector<std::string> paths = DroppedFiles(drop);
    FinishDrop(drop);
    if (yieldBusy) return;
    (void)OpenDroppedPaths(paths);   // a failure has had its message
}

ErrorCode OpenDroppedPaths(const std::vector<std::string>& paths)
{
    ShowWindow.escapeAll();
    if (WindowMinimized(ShowWindow.window)) ShowWindowAs(ShowWindow.window, SW_SHOWNORMAL);
    if (SlideShow.active) ShowWindow.stopShow();
    DeleteDropList();
    if (paths.empty()) return kOk;
    if (paths.size() == 1) return OpenOneFile(paths.front());
    ErrorCode code = WriteDropList(paths);
    if (code == kOk) {
        SetKeyboardFocus(ShowWindow.window);
        code = StepSlideShow();
    }
    if (code != kOk) {
        DeleteDropList();
        ReportError(code, kFormatGroup);
    }
    return code;
}

ErrorCode SaveDropList()
{
    if (SlideShow.dropListPath.empty()) return kNothingToSave;
    struct stat status;
    if (stat(SlideShow.dropListPath.c_str(), &status) != 0) return kNothingToSave;
    uint64_t size = static_cast<uint64_t>(status.st_size);
    File source;
    if (!FileOpenRead(source, SlideShow.dropListPath)) {
        FileClose(source);
        return kNoValidImages;
    }
    File destination;
    if (!FileCreate(destination, CurrentImage.path)) {
        FileClose(source);
        return destination.createFailure;
    }
    for (uint64_t copied = 0; copied < size;) {
        size_t block = static_cast<size_t>(std::min<uint64_t>(size - copied, kSharedBufferSize));
        if (FileRead(source, SharedBuffer, block) != block || !FileWrite(destination, SharedBuffer, block)) {
            FileClose(source);
            FileDiscard(destination);
            return kSaveLoopData;
        }
        copied += block;
    }
    FileClose(source);
    return FileCommit(destination) ? kOk : kSaveLoopData;
}
