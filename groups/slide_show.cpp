// Each step reads the group list, one byte at a time from the open file,
// until an entry can be shown, shows it, and arms the timer whose tick runs
// the next step. The file offset is the show's position: lists of any length
// play in constant memory.
#include "groups/slide_show.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <sys/stat.h>

#include "core/display.h"
#include "core/image.h"
#include "core/state.h"
#include "core/yield.h"
#include "formats/drivers.h"
#include "platform/base/strings.h"
#include "platform/window/menu.h"
#include "platform/window/message_box.h"
#include "resources/commands.h"

namespace {

constexpr size_t kLongestEntry = kMaxPathLength;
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
bool nextAsked = false;   // a key asked for the next picture while a step ran
bool lineStart = true;   // the list's next byte starts a line

// Where the steps that showed the last entries began reading, with the entry
// directory then in force, so that a show can go back: a step from there
// shows that entry again. Only the last few are kept, so a list of any
// length still plays in little memory.
struct StepStart {
    uint64_t offset;
    bool lineStart;
    std::string entryDir;
    uint16_t entryDirSet;
};
constexpr size_t kStepsKept = 256;
std::deque<StepStart> shownSteps;

StepStart HereInList()
{
    return {FileTell(SlideShow.listFile), lineStart, SlideShow.entryDir, SlideShow.entryDirSet};
}

void NoteShownStep(StepStart start)
{
    if (shownSteps.size() == kStepsKept) shownSteps.pop_front();
    shownSteps.push_back(std::move(start));
}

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

// A line that names an existing file (or folder) is that one, blanks and
// all, so that files whose names hold blanks play. Any other line is read
// word by word as always, and existing lists keep their meaning; then
// nothing of it has been read here.
bool ReadNameWithBlanks(std::string& entry)
{
    File& list = SlideShow.listFile;
    uint64_t start = FileTell(list);
    std::string line;
    int byte = FileReadByte(list);
    for (; byte >= 0 && byte != '\n' && line.size() <= kMaxPathLength; byte = FileReadByte(list))
        line.push_back(static_cast<char>(byte));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    bool name = line.size() <= kMaxPathLength && line.find_first_of(" \t") != std::string::npos &&
                line.find('\0') == std::string::npos && KindOf(line) != PathKind::kMissing;
    if (name) entry = line;
    else FileSeek(list, start);
    return name;
}

// The next entry: a whole line that names a file, else the next run of
// non-blank bytes. A run longer than a path may be comes back as kTooLong,
// and the byte after it starts the next entry. A last entry without a line
// end counts like any other.
Read ReadEntry(std::string& entry)
{
    entry.clear();
    int byte;
    for (;;) {
        if (lineStart && ReadNameWithBlanks(entry)) return Read::kEntry;
        byte = FileReadByte(SlideShow.listFile);
        if (byte < 0 || !IsListSpace(byte)) break;
        lineStart = byte == '\n';
    }
    lineStart = false;
    while (byte >= 0 && !IsListSpace(byte)) {
        entry.push_back(static_cast<char>(byte));
        if (entry.size() > kLongestEntry) return Read::kTooLong;
        byte = FileReadByte(SlideShow.listFile);
    }
    lineStart = byte == '\n';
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

// A list is text: control bytes other than the blanks (a NUL above all) mark
// a picture, a sound or anything else that is not one. The whole file is
// looked at, a block at a time.
bool IsTextList(File& list)
{
    uint8_t block[4096];
    for (size_t got; (got = FileRead(list, block, sizeof block)) > 0;) {
        for (size_t i = 0; i < got; ++i) {
            uint8_t byte = block[i];
            bool control = byte < 32 || byte == 127;
            if (control && !IsListSpace(byte)) return false;
        }
    }
    return true;
}

// Back to the first entry, past a UTF-8 byte-order mark that an editor may
// have put before it.
void RewindList()
{
    File& list = SlideShow.listFile;
    FileSeek(list, 0);
    uint8_t mark[3];
    if (FileRead(list, mark, 3) != 3 || mark[0] != 0xEF || mark[1] != 0xBB || mark[2] != 0xBF) FileSeek(list, 0);
}

// Why the list can be read no more (deleted, moved, or not reopened after a
// yield), for the status bar; "" while it can.
std::string ListTrouble()
{
    struct stat status;
    if (stat(SlideShow.listFile.path.c_str(), &status) != 0) return " was moved or deleted";
    return SlideShow.listFile.failed ? " cannot be read" : "";
}

// Ends the show with the reason in the name field.
ErrorCode ListLost(const std::string& trouble)
{
    CurrentImage.fileTitle = SlideShow.listTitle + trouble;
    RefreshStatusField(0, kStatusFileName);
    return EndStep(kOk);
}

ErrorCode StartShow()
{
    SlideShow.listTitle = CurrentImage.fileTitle;
    if (!FileOpenRead(SlideShow.listFile, CurrentImage.path)) {
        FileClose(SlideShow.listFile);
        return kOpenFailed;
    }
    if (!IsTextList(SlideShow.listFile)) {
        FileClose(SlideShow.listFile);
        return kBadImageHeader;
    }
    RewindList();
    SlideShow.listDir = SplitEntry(CurrentImage.path).directory;
    lineStart = true;
    SlideShow.anyShown = 0;
    SlideShow.badEntries = 0;
    SlideShow.active = 1;
    InvalidateStatusField(kStatusMode);
    SetLoopingItem(true);
    SlideShow.entryDir.clear();
    SlideShow.entryDirSet = 0;
    shownSteps.clear();
    return kOk;
}

enum class Shown { kYes, kSkipped, kEnded };

// Loads one resolved entry; kEnded when the step is over with code.
// (A path longer than the system allows is never found, so never shown.)
Shown ShowEntry(const std::string& path, uint32_t delay, ErrorCode& code)
{
    CurrentImage.path = path;
    EntryParts parts = SplitEntry(path);
    CurrentImage.fileTitle = parts.name + parts.extension;
    RefreshStatusField(0, kStatusFileName);
    if (SlideShow.timerId != 0) KillWindowTimer(ShowWindow.window, kSlideTimerId);
    SlideShow.timerId = 0;
    nextAsked = false;
    ErrorCode loaded = LoadQuietly();
    // Stopped while the load yielded (Looping, Escape, ...): end quietly.
    if (!SlideShow.active) {
        code = EndStep(kOk);
        return Shown::kEnded;
    }
    // A key asked for the next picture while this one loaded: it was
    // cancelled, and this step goes on to the next.
    if (loaded == kOk && nextAsked && !CurrentImage.deviceBitmap) return Shown::kSkipped;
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

// Between entries that show nothing the queue gets its turn, so that a list
// of endless folders, delays, missing or unreadable files never shuts the
// user out. False when what ran there ended the show (Escape, Looping, Exit,
// closing the window).
bool ShowGoesOn()
{
    YieldWhileWaiting();
    bool windowGone = ShowWindow.window != kNoWindow && !WindowExists(ShowWindow.window);
    return SlideShow.active && !windowGone;
}

ErrorCode RunStep()
{
    uint32_t delay = Settings.delayTime;
    SetCurrentCursor(kCursorWait);
    RefreshCursor();
    std::string entry;
    std::string path;
    StepStart start = HereInList();
    // Passing the end twice in one step means a whole pass had nothing to
    // show (its files were deleted meanwhile): looping on would never end.
    int endsPassed = 0;
    if (std::string trouble = ListTrouble(); !trouble.empty()) return ListLost(trouble);
    for (;;) {
        Read read = ReadEntry(entry);
        if (read == Read::kEnd) {
            if (std::string trouble = ListTrouble(); !trouble.empty()) return ListLost(trouble);
            if (!SlideShow.anyShown || ++endsPassed == 2) return NoValidImages();
            if (!Settings.continuousLooping) return EndStep(kOk);
            RewindList();
            lineStart = true;
            continue;
        }
        Entry kind = read == Read::kTooLong ? Entry::kBad : Resolve(entry, path, delay);
        if (kind == Entry::kShow) {
            ErrorCode code = kOk;
            Shown shown = ShowEntry(path, delay, code);
            if (shown == Shown::kYes) NoteShownStep(start);
            if (shown != Shown::kSkipped) return code;
        } else if (kind == Entry::kBad && ++SlideShow.badEntries >= kBadEntryLimit) {
            return NoValidImages();
        } else if (kind == Entry::kBad) {
            ShowBadCount();
        }
        if (!ShowGoesOn()) return EndStep(kOk);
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

bool RewindSlideShow()
{
    if (!SlideShow.active || stepping || shownSteps.size() < 2) return false;
    const StepStart& before = shownSteps[shownSteps.size() - 2];
    if (!FileSeek(SlideShow.listFile, before.offset)) return false;
    lineStart = before.lineStart;
    SlideShow.entryDir = before.entryDir;
    SlideShow.entryDirSet = before.entryDirSet;
    // The step from there notes its entry again.
    shownSteps.resize(shownSteps.size() - 2);
    return true;
}

void RequestSlideStep()
{
    // A step under way is already going to the next picture: another one
    // after it would pass over that picture.
    if (stepping) nextAsked = true;
    else PostStep();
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
