// Each step reads the group list, one byte at a time from the open file,
// until an entry can be shown, shows it, and arms the timer whose tick runs
// the next step. The file offset is the show's position: lists of any length
// play in constant memory.
#include "groups/slide_show.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "core/display.h"
#include "core/image.h"
#include "core/state.h"
#include "formats/drivers.h"
#include "platform/menu.h"
#include "platform/message_box.h"
#include "platform/strings.h"
#include "resources/commands.h"

namespace {

constexpr size_t kLongestEntry = 127;
constexpr uint16_t kBadEntryLimit = 64;
constexpr uint32_t kLongestDelay = 99;

void EndShowOnly()
{
    SlideShow.listTitle.clear();
    InvalidateStatusField(kStatusFileName);
    EndSlideShow();
}

} // namespace

ShowWindowRecord ShowWindow{kNoWindow, EndShowOnly, ClearImage, [] {
                                ClearImage();
                                EndShowOnly();
                            }};

namespace {

bool stepping = false;
bool stepDeferred = false;

// Our platform's reading of a list entry's path: '/' separates, there is no
// drive, and the extension starts at the last '.' of the file name.
struct EntryParts {
    std::string directory;
    std::string name;
    std::string extension;
};

EntryParts SplitEntry(const std::string& path)
{
    size_t slash = path.rfind('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    size_t extStart = dot == std::string::npos || dot < nameStart ? path.size() : dot;
    return {path.substr(0, nameStart), path.substr(nameStart, extStart - nameStart), path.substr(extStart)};
}

enum class PathKind { kMissing, kDirectory, kRegular, kOther };

PathKind KindOf(const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return PathKind::kMissing;
    if (S_ISDIR(status.st_mode)) return PathKind::kDirectory;
    return S_ISREG(status.st_mode) ? PathKind::kRegular : PathKind::kOther;
}

bool IsListSpace(int byte)
{
    return byte == ' ' || (byte >= 9 && byte <= 13);
}

enum class Read { kEntry, kTooLong, kEnd };

// The next run of non-blank bytes. A run of 128 comes back as kTooLong, and
// the byte after it starts the next entry. A last entry without a line end
// counts like any other.
Read ReadEntry(std::string& entry)
{
    entry.clear();
    int byte;
    do byte = FileReadByte(SlideShow.listFile);
    while (byte >= 0 && IsListSpace(byte));
    while (byte >= 0 && !IsListSpace(byte)) {
        entry.push_back(static_cast<char>(byte));
        if (entry.size() > kLongestEntry) return Read::kTooLong;
        byte = FileReadByte(SlideShow.listFile);
    }
    return entry.empty() ? Read::kEnd : Read::kEntry;
}

std::string InDirectory(const std::string& directory, const std::string& file)
{
    if (directory.empty() || directory.back() == '/') return directory + file;
    return directory + '/' + file;
}

// Where a bare name is found: in the entry directory, beside the list, then
// in the current directory and along PATH.
bool FindBareName(const std::string& file, std::string& found)
{
    std::vector<std::string> places;
    if (SlideShow.entryDirSet) places.push_back(SlideShow.entryDir);
    places.push_back(SlideShow.listDir);
    places.push_back("");
    const char* search = std::getenv("PATH");
    std::string rest = search != nullptr ? search : "";
    for (size_t start = 0; search != nullptr && start <= rest.size();) {
        size_t colon = std::min(rest.find(':', start), rest.size());
        places.push_back(rest.substr(start, colon - start));
        start = colon + 1;
    }
    for (const std::string& place : places) {
        found = InDirectory(place, file);
        if (KindOf(found) == PathKind::kRegular) return true;
    }
    return false;
}

// The seconds a missing entry stands for: its file-name part in decimal
// digits, 0 to 99; -1 when it is none. An empty name is no delay.
int DelayOf(const std::string& name)
{
    if (name.empty()) return -1;
    uint32_t value = 0;
    for (char c : name) {
        if (c < '0' || c > '9') return -1;
        value = std::min<uint32_t>(value * 10 + static_cast<uint32_t>(c - '0'), kLongestDelay + 1);
    }
    return value <= kLongestDelay ? static_cast<int>(value) : -1;
}

enum class Entry { kDirectory, kDelay, kShow, kSkip, kBad };

Entry Resolve(const std::string& entry, std::string& path, uint32_t& delay)
{
    // A NUL byte would cut the name short for the file system.
    if (entry.find('\0') != std::string::npos) return Entry::kBad;
    PathKind kind = KindOf(entry);
    if (kind == PathKind::kDirectory) {
        SlideShow.entryDir = SplitEntry(entry.back() == '/' ? entry : entry + '/').directory;
        SlideShow.entryDirSet = 1;
        return Entry::kDirectory;
    }
    path = entry;
    if (kind == PathKind::kRegular) return Entry::kShow;
    // Devices and pipes could block a load for ever: they are skipped.
    if (kind == PathKind::kOther) return Entry::kSkip;
    EntryParts parts = SplitEntry(entry);
    if (parts.directory.empty() && FindBareName(parts.name + parts.extension, path)) return Entry::kShow;
    int seconds = DelayOf(parts.name);
    if (seconds < 0) return Entry::kBad;
    delay = static_cast<uint32_t>(seconds);
    return Entry::kDelay;
}

void ShowArrow()
{
    SetCurrentCursor(kCursorArrow);
    RefreshCursor();
}

ErrorCode EndStep(ErrorCode code)
{
    ShowArrow();
    ShowWindow.stopShow();
    return code;
}

ErrorCode NoValidImages()
{
    CurrentImage.fileTitle = SlideShow.listTitle;
    return EndStep(kNoValidImages);
}

void PostStep()
{
    PostMessageTo(ShowWindow.window, WM_SLIDESTEP, 0, 0);
}

void SetLoopingItem(bool running)
{
    MenuId menu = WindowMenu(ShowWindow.window);
    CheckMenuCommand(menu, kCmdLooping, running);
    EnableMenuCommand(menu, kCmdLooping, running);
}

ErrorCode StartShow()
{
    SlideShow.listTitle = CurrentImage.fileTitle;
    if (!FileOpenRead(SlideShow.listFile, CurrentImage.path)) {
        FileClose(SlideShow.listFile);
        return kOpenFailed;
    }
    SlideShow.listDir = SplitEntry(CurrentImage.path).directory;
    SlideShow.anyShown = 0;
    SlideShow.badEntries = 0;
    SlideShow.active = 1;
    InvalidateStatusField(kStatusMode);
    SetLoopingItem(true);
    SlideShow.entryDir.clear();
    SlideShow.entryDirSet = 0;
    return kOk;
}

enum class Shown { kYes, kSkipped, kEnded };

// Loads one resolved entry; kEnded when the step is over with code.
Shown ShowEntry(const std::string& path, uint32_t delay, ErrorCode& code)
{
    if (path.size() > kMaxPathLength) {
        code = EndStep(kPathTooLong);
        return Shown::kEnded;
    }
    CurrentImage.path = path;
    EntryParts parts = SplitEntry(path);
    CurrentImage.fileTitle = parts.name + parts.extension;
    RefreshStatusField(0, kStatusFileName);
    if (SlideShow.timerId != 0) KillWindowTimer(ShowWindow.window, kSlideTimerId);
    SlideShow.timerId = 0;
    ErrorCode loaded = LoadQuietly();
    // Stopped while the load yielded (Looping, Escape, ...): end quietly.
    if (!SlideShow.active) {
        code = EndStep(kOk);
        return Shown::kEnded;
    }
    if (loaded != kOk) {
        CurrentImage.fileTitle.clear();
        InvalidateStatusField(kStatusFileName);
        return Shown::kSkipped;
    }
    SlideShow.anyShown = 1;
    SlideShow.badEntries = 0;
    ShowArrow();
    SlideShow.timerId = SetWindowTimer(ShowWindow.window, kSlideTimerId, delay * 1000 + 5);
    if (SlideShow.timerId == 0) PostStep();
    if (SlideShow.timerId == 0 && KeyIsDown(VK_ESCAPE)) {
        ShowWindow.clearView();
        ShowWindow.stopShow();
    }
    code = kOk;
    return Shown::kYes;
}

void ShowBadCount()
{
    Beep(MB_ICONASTERISK);
    char count[16];
    std::snprintf(count, sizeof count, "(%u)", SlideShow.badEntries);
    CurrentImage.fileTitle = count;
    RefreshStatusField(0, kStatusFileName);
}

ErrorCode RunStep()
{
    uint32_t delay = Settings.delayTime;
    SetCurrentCursor(kCursorWait);
    RefreshCursor();
    std::string entry;
    std::string path;
    // Passing the end twice in one step means a whole pass had nothing to
    // show (its files were deleted meanwhile): looping on would never end.
    int endsPassed = 0;
    for (;;) {
        Read read = ReadEntry(entry);
        if (read == Read::kEnd) {
            if (!SlideShow.anyShown || ++endsPassed == 2) return NoValidImages();
            if (!Settings.continuousLooping) return EndStep(kOk);
            FileSeek(SlideShow.listFile, 0);
            continue;
        }
        Entry kind = read == Read::kTooLong ? Entry::kBad : Resolve(entry, path, delay);
        if (kind == Entry::kShow) {
            ErrorCode code = kOk;
            Shown shown = ShowEntry(path, delay, code);
            if (shown != Shown::kSkipped) return code;
        } else if (kind == Entry::kBad && ++SlideShow.badEntries >= kBadEntryLimit) {
            return NoValidImages();
        } else if (kind == Entry::kBad) {
            ShowBadCount();
        }
    }
}

} // namespace

ErrorCode StepSlideShow()
{
    if (stepping) {
        stepDeferred = true;
        return kOk;
    }
    if (!SlideShow.active) {
        if (ErrorCode code = StartShow(); code != kOk) return code;
    }
    stepping = true;
    ErrorCode code = RunStep();
    stepping = false;
    if (stepDeferred && SlideShow.active) PostStep();
    stepDeferred = false;
    return code;
}

void SlideStepRequested()
{
    if (SlideShow.paused || !SlideShow.active) return;
    (void)StepSlideShow();   // a failure has had its message
}

void EndSlideShow()
{
    SlideShow.active = 0;
    SetLoopingItem(false);
    InvalidateStatusField(kStatusMode);
    SlideShow.paused = 0;
    if (SlideShow.timerId != 0) KillWindowTimer(ShowWindow.window, kSlideTimerId);
    SlideShow.timerId = 0;
    FileClose(SlideShow.listFile);
    InvalidateStatusField(kStatusProgress);
    FinishLoad(kSizeUnchanged);
}
