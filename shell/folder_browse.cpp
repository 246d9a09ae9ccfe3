// Space and BackSpace: the next or previous picture of the current picture's
// folder, each file tried by content; inside a show, its next or previous
// entry.
#include <string>
#include <vector>

#include "core/image.h"
#include "core/state.h"
#include "core/yield.h"
#include "formats/drivers.h"
#include "formats/format_table.h"
#include "platform/window/message_box.h"
#include "shell/shell.h"

namespace {

// What the last step left to say beside the picture it showed.
struct FolderNoteRecord {
    std::string path;
    std::string text;
};
FolderNoteRecord FolderNote;

enum class Tried { kShown, kNoPicture, kFailed, kCancelled };

// Reads the current file with each picture reader in the probing order (a
// wave is no picture): kNoPicture when none knows it, kFailed when one knew
// it and failed.
Tried TryPicture()
{
    for (const FormatRow* row : ProbeOrder()) {
        if (row->id == kFormatWave || row->read == nullptr) continue;
        ErrorCode code = row->read();
        if (code == kOk) return Tried::kShown;
        if (code == kCancelled) return Tried::kCancelled;
        if (code != row->notThisFormat) return Tried::kFailed;
    }
    return Tried::kNoPicture;
}

std::string SkippedText(const std::vector<std::string>& failed)
{
    std::string text = "skipped " + failed.front();
    if (failed.size() > 1) text += " and " + std::to_string(failed.size() - 1) + " more";
    return text;
}

std::string FileName(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

void SetNote(const std::string& text)
{
    FolderNote = {CurrentImage.path, text};
    InvalidateStatusField(kStatusFileName);
}

// Nothing else loads: the picture the step started from comes back.
void StayOn(const std::string& start, bool reload)
{
    Beep(MB_ICONASTERISK);
    if (reload && (SetCurrentPath(start) != kOk || TryPicture() != Tried::kShown)) {
        ClearView();
        return;
    }
    SetNote("nothing else in the folder loads");
}

void StepThroughShow(WalkDirection direction)
{
    if (direction == WalkDirection::kNext || RewindSlideShow()) AdvanceShow();
    else Beep(MB_ICONASTERISK);
}

} // namespace

void StepThroughFolder(WalkDirection direction)
{
    if (SlideShow.active) return StepThroughShow(direction);
    // No load may start inside another's yield.
    if (yieldBusy || !CurrentImage.deviceBitmap || CurrentImage.path.empty()) return;
    if (CropSelection.cropMode) ToggleCropMode();
    std::string start = CurrentImage.path;
    ForgetFolderStepNote();
    std::vector<std::string> failed;
    bool tried = false;
    for (const WalkStep& step : FolderStepsFrom(start, direction)) {
        std::string name = FileName(step.name);
        if (SetCurrentPath(step.name) != kOk) {
            failed.push_back(name);
            continue;
        }
        RefreshStatusField(0, kStatusFileName);
        tried = true;
        Tried result = TryPicture();
        if (result == Tried::kCancelled) return;
        if (result == Tried::kFailed) failed.push_back(name);
        if (result != Tried::kShown) continue;
        if (step.wrapped) Beep(MB_ICONASTERISK);
        if (!failed.empty()) SetNote(SkippedText(failed));
        return;
    }
    StayOn(start, tried);
}

void ForgetFolderStepNote()
{
    FolderNote = {};
}

std::string FolderStepNote()
{
    if (FolderNote.path != CurrentImage.path || CurrentImage.fileTitle.empty()) return "";
    return FolderNote.text;
}
