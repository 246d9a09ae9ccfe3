// The Open and Save As dialogs: the platform's file chooser with a list of
// file types, which the program customises through a hook procedure that
// addresses the dialog's controls by number, as the old common dialogs did.
// The dialog's state lives here, without the toolkit: the host shows it
// (platform/window/host.h), and in headless mode a script plays the user.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/paint.h"
#include "platform/window/window.h"

using DialogId = uint32_t;
using DialogHook = int32_t (*)(DialogId dialog, uint16_t message, uint16_t wParam, int32_t lParam);

// Controls of the file dialogs.
constexpr uint16_t kDialogOk = 1;
constexpr uint16_t kDialogCancel = 2;
constexpr uint16_t kHelpButton = 1038;
constexpr uint16_t kFileTypeLabel = 1089;
constexpr uint16_t kDirectoryList = 1121;
constexpr uint16_t kFileTypeList = 1136;
constexpr uint16_t kFileNameField = 1152;

// Notification of a list, in the high word of WM_COMMAND's long parameter
// (the control's number is the word parameter).
constexpr uint16_t CBN_SELCHANGE = 1;

constexpr uint32_t OFN_OVERWRITEPROMPT = 0x0002;
constexpr uint32_t OFN_HIDEREADONLY = 0x0004;
constexpr uint32_t OFN_SHOWHELP = 0x0010;
constexpr uint32_t OFN_ENABLEHOOK = 0x0020;
constexpr uint32_t OFN_PATHMUSTEXIST = 0x0800;
constexpr uint32_t OFN_FILEMUSTEXIST = 0x1000;
constexpr uint32_t OFN_NOREADONLYRETURN = 0x8000;

// Extended error codes of a dialog that could not run (0: the user cancelled).
constexpr uint32_t CDERR_DIALOGFAILURE = 0xFFFF;

struct OpenFileRecord {
    uint32_t structSize;
    WindowId owner;
    const char* filter;              // description, pattern, ... each terminated, then an empty string
    uint32_t filterIndex;            // 1-based type; the dialog hands back the one chosen
    char* fileName;                  // in: proposed name; out: the full path chosen
    uint32_t fileNameSize;
    char* fileTitle;                 // out: the name without its directory
    uint32_t fileTitleSize;
    const char* initialDir;          // null: the current directory
    const char* title;
    uint32_t flags;
    uint16_t fileOffset;
    uint16_t extensionOffset;
    const char* defaultExtension;
    void* customData;                // handed to the hook by FileDialogRecordOf
    DialogHook hook;
};

// True when the user chose a file; false after cancel or failure, with the
// reason in FileDialogError().
bool RunOpenFileDialog(OpenFileRecord& record);
bool RunSaveFileDialog(OpenFileRecord& record);
uint32_t FileDialogError();
// For the host that shows the dialog: it could not run, for this reason.
void SetFileDialogError(uint32_t code);

// --- For the hook, while its dialog is up.
const OpenFileRecord& FileDialogRecordOf(DialogId dialog);
Rect DialogOuterRect(DialogId dialog);                       // on the screen
void MoveDialogTo(DialogId dialog, int32_t x, int32_t y);
Rect DialogItemRect(DialogId dialog, uint16_t item);         // in the dialog's client area
FontId DialogItemFont(DialogId dialog, uint16_t item);
void SetDialogItemFont(DialogId dialog, uint16_t item, FontId font);
void SetDropDownHeight(DialogId dialog, uint16_t item, int32_t height);
void AddDialogLabel(DialogId dialog, uint16_t item, const std::string& text, const Rect& rect);
void AddDialogList(DialogId dialog, uint16_t item, const Rect& rect, int32_t dropDownHeight);
std::string DialogItemText(DialogId dialog, uint16_t item);
void SetDialogItemText(DialogId dialog, uint16_t item, const std::string& text);
void AddListItem(DialogId dialog, uint16_t item, const std::string& text);
// Selects the first item that begins with prefix, ignoring case; -1 when none does.
int32_t SelectListItemByPrefix(DialogId dialog, uint16_t item, const std::string& prefix);
int32_t ListSelection(DialogId dialog, uint16_t item);       // -1: none
// Selects an item without notifying anyone (-1: none).
void SetListSelection(DialogId dialog, uint16_t item, int32_t index);

// --- For the toolkit and the tests: the dialog's controls as the user sees them.
enum class DialogItemKind : uint8_t { kLabel, kButton, kEdit, kList };
struct DialogItem {
    uint16_t id;
    DialogItemKind kind;
    std::string text;
    Rect rect;
    FontId font = 0;
    int32_t dropDownHeight = 0;
    std::vector<std::string> listItems;
    int32_t selection = -1;
};
struct FileDialogState {
    DialogId id = 0;
    OpenFileRecord* record = nullptr;
    bool save = false;
    Rect rect{};                     // outer, on the screen
    std::vector<DialogItem> items;
    // Each type's files, from the record's filter: "*.JPG;*.JPEG".
    std::vector<std::string> typePatterns;
};
// The user picks an item of a list: it is selected and the hook hears of it.
void UserChoosesListItem(DialogId dialog, uint16_t item, int32_t index);
// The user presses Help: the owner gets the registered message "commdlg_help".
void UserPressesHelp(DialogId dialog);
// The user presses OK: the hook hears of it, then the record gets the path
// typed in the file-name field, its title and the type chosen.
// False when the path does not fit the record (FileDialogError tells).
bool UserPressesOk(DialogId dialog);

// The item of that number in a dialog's state, or null.
const DialogItem* FindDialogItem(const FileDialogState& dialog, uint16_t item);
