// Headless mode: the tests play the user. StartHeadless puts this file's
// functions in the user's side of the host table (boxes, beeps, dialogs, the
// file chooser, help pages), and a toolkit installed afterwards keeps them;
// the toolkit still paints and measures text, but makes no top-level widget.
// What was shown is recorded here, and the user's answers are scripted here.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/window/dialog.h"
#include "platform/window/file_dialog.h"
#include "platform/window/host.h"

// Message boxes and beeps: each box takes the next scripted answer (IDOK, or
// IDYES for a Yes/No box, when none is left) and both are recorded. onBox,
// when set, runs while the box is "up".
struct ShownBox {
    std::string text;
    std::string caption;
    uint16_t flags;
};
struct HeadlessRecord {
    bool on = false;
    std::deque<int32_t> answers;
    std::vector<ShownBox> boxes;
    std::vector<uint16_t> beeps;
    void (*onBox)() = nullptr;
};
extern HeadlessRecord Headless;

// Dialogs from templates: onShow runs while the dialog is up, then it is
// cancelled if it has not ended. Each dialog seen is recorded.
struct DialogHeadlessRecord {
    std::function<void(WindowId dialog)> onShow;
    std::vector<std::string> shown;     // captions, in order
};
extern DialogHeadlessRecord DialogHeadless;

// The file dialogs: each takes the next script; when none is left it is cancelled.
struct FileDialogScript {
    uint32_t error = 0;                         // the dialog fails with this code
    std::string typedName;                      // typed into the name field first, when not empty
    bool pressHelp = false;                     // then Help is pressed
    std::vector<std::pair<uint16_t, int32_t>> choices;   // list, item index, in order
    bool ok = true;
};
struct FileDialogHeadlessRecord {
    std::deque<FileDialogScript> scripts;
    // The dialog as the user saw it once open, and after each step of the script.
    std::vector<FileDialogState> seen;
};
extern FileDialogHeadlessRecord FileDialogHeadless;

// Turns headless mode on with empty records (the dialogs' records are the tests' to clear).
void StartHeadless();
// The user's side of host played headless.
HostOps WithHeadlessUser(HostOps host);
// A dialog with no user but DialogHeadless.onShow (the no-toolkit host's too).
void ShowDialogHeadless(DialogState& dialog);
