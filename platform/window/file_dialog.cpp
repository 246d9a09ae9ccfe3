/*
 * Holds the one file dialog that is up and lets its hook and the host work on it by number.
 * RunFileDialog builds the state from the caller's record with MakeDialog and publishes it in
 * `shown`. It sends the hook WM_INITDIALOG, hands the state to Host.showFileDialog, and clears
 * `shown` when that returns. Every accessor compares the dialog id with `shown` first, so calls
 * about a dialog that is not up change nothing and return empty values. UserPressesOk writes the
 * user's choice back into the record's buffers.
 */
#include "platform/window/file_dialog.h"

#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "platform/window/host.h"

namespace {

constexpr uint32_t FNERR_BUFFERTOOSMALL = 0x3003;

// Points at the local state inside RunFileDialog only while the host shows it; being non-null is
// also what refuses a second, nested run.
FileDialogState* shown = nullptr;
// Pre-incremented before use, so the first dialog gets id 1 and 0, the default of
// FileDialogState::id, never names a shown dialog.
DialogId lastDialogId = 0;
uint32_t lastError = 0;

DialogItem MakeItem(uint16_t id, DialogItemKind kind, const std::string& text, const Rect& rect)
{
    DialogItem item;
    item.id = id;
    item.kind = kind;
    item.text = text;
    item.rect = rect;
    return item;
}

// The old dialog's layout, in pixels: the controls the hooks reach.
FileDialogState MakeDialog(OpenFileRecord& record, bool save)
{
    FileDialogState dialog;
    dialog.id = ++lastDialogId;
    dialog.record = &record;
    dialog.save = save;
    dialog.rect = Host.fileDialogSize(save);
    std::vector<std::string> types;
    // Descriptions and patterns alternate; the list shows the descriptions.
    for (const char* p = record.filter; p != nullptr && *p != '\0';) {
        types.emplace_back(p);
        p += std::strlen(p) + 1;
        dialog.typePatterns.emplace_back(p);
        if (*p != '\0') p += std::strlen(p) + 1;
    }
    // filterIndex counts from 1, so 2 selects list entry 1. Zero or an index past the end falls
    // back to entry 0, and an empty filter gives -1, no selection.
    int32_t typeIndex = record.filterIndex >= 1 && record.filterIndex <= types.size()
                            ? static_cast<int32_t>(record.filterIndex) - 1 : (types.empty() ? -1 : 0);
    DialogItem typeList = MakeItem(kFileTypeList, DialogItemKind::kList, "", {6, 218, 150, 240});
    typeList.dropDownHeight = 80;
    typeList.listItems = types;
    typeList.selection = typeIndex;
    dialog.items = {
        MakeItem(kDialogOk, DialogItemKind::kButton, "OK", {380, 20, 460, 44}),
        MakeItem(kDialogCancel, DialogItemKind::kButton, "Cancel", {380, 50, 460, 74}),
        MakeItem(kHelpButton, DialogItemKind::kButton, "&Help", {380, 90, 460, 114}),
        MakeItem(kFileNameField, DialogItemKind::kEdit, record.fileName != nullptr ? record.fileName : "", {6, 20, 150, 40}),
        MakeItem(kDirectoryList, DialogItemKind::kList, "", {170, 40, 320, 190}),
        MakeItem(kFileTypeLabel, DialogItemKind::kLabel, save ? "Save File as &Type:" : "List Files of &Type:",
                 {6, 200, 150, 216}),
        typeList,
    };
    return dialog;
}

DialogItem* FindItem(DialogId dialog, uint16_t item)
{
    if (shown == nullptr || shown->id != dialog) return nullptr;
    for (DialogItem& it : shown->items) {
        if (it.id == item) return &it;
    }
    return nullptr;
}

int32_t Hook(DialogId dialog, uint16_t message, uint16_t wParam, int32_t lParam)
{
    // Answers 0 without calling anything when there is no hook or OFN_ENABLEHOOK is not set.
    if (shown == nullptr || shown->record->hook == nullptr || !(shown->record->flags & OFN_ENABLEHOOK)) return 0;
    return shown->record->hook(dialog, message, wParam, lParam);
}

bool RunFileDialog(OpenFileRecord& record, bool save)
{
    SetFileDialogError(0);
    // The state lives on this function's stack, so only one dialog can be up at a time.
    if (shown != nullptr) {   // one dialog at a time
        SetFileDialogError(CDERR_DIALOGFAILURE);
        return false;
    }
    FileDialogState dialog = MakeDialog(record, save);
    shown = &dialog;
    // Sent before the host shows the dialog, so the hook can add labels and lists, set fonts or
    // move the dialog first.
    Hook(dialog.id, WM_INITDIALOG, 0, 0);
    bool chosen = Host.showFileDialog(dialog);
    // Cleared before returning because `dialog` is destroyed on return.
    shown = nullptr;
    return chosen;
}

// A name typed without a directory lies in the dialog's directory.
std::string FullPath(const std::string& typed, const OpenFileRecord& record)
{
    // A path starting with '/' is kept as it is. Otherwise it is joined to initialDir, or to the
    // working directory: "a.txt" with initialDir "/tmp" becomes "/tmp/a.txt". If getcwd fails, the
    // typed name comes back alone.
    if (!typed.empty() && typed.front() == '/') return typed;
    std::string directory;
    if (record.initialDir != nullptr && record.initialDir[0] != '\0') {
        directory = record.initialDir;
    } else {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd) != nullptr) directory = cwd;
    }
    if (!directory.empty() && directory.back() != '/') directory += '/';
    return directory + typed;
}

} // namespace

bool RunOpenFileDialog(OpenFileRecord& record)
{
    return RunFileDialog(record, false);
}

bool RunSaveFileDialog(OpenFileRecord& record)
{
    return RunFileDialog(record, true);
}

uint32_t FileDialogError()
{
    return lastError;
}

void SetFileDialogError(uint32_t code)
{
    lastError = code;
}

const OpenFileRecord& FileDialogRecordOf(DialogId)
{
    return *shown->record;
}

Rect DialogOuterRect(DialogId dialog)
{
    return shown != nullptr && shown->id == dialog ? shown->rect : Rect{};
}

void MoveDialogTo(DialogId dialog, int32_t x, int32_t y)
{
    if (shown == nullptr || shown->id != dialog) return;
    Rect& r = shown->rect;
    // The new top-left corner keeps the old width and height.
    r = {x, y, x + r.right - r.left, y + r.bottom - r.top};
}

Rect DialogItemRect(DialogId dialog, uint16_t item)
{
    DialogItem* it = FindItem(dialog, item);
    return it != nullptr ? it->rect : Rect{};
}

FontId DialogItemFont(DialogId dialog, uint16_t item)
{
    DialogItem* it = FindItem(dialog, item);
    return it != nullptr ? it->font : 0;
}

void SetDialogItemFont(DialogId dialog, uint16_t item, FontId font)
{
    if (DialogItem* it = FindItem(dialog, item)) it->font = font;
}

void SetDropDownHeight(DialogId dialog, uint16_t item, int32_t height)
{
    if (DialogItem* it = FindItem(dialog, item)) it->dropDownHeight = height;
}

void AddDialogLabel(DialogId dialog, uint16_t item, const std::string& text, const Rect& rect)
{
    if (shown == nullptr || shown->id != dialog) return;
    shown->items.push_back(MakeItem(item, DialogItemKind::kLabel, text, rect));
}

void AddDialogList(DialogId dialog, uint16_t item, const Rect& rect, int32_t dropDownHeight)
{
    if (shown == nullptr || shown->id != dialog) return;
    DialogItem list = MakeItem(item, DialogItemKind::kList, "", rect);
    list.dropDownHeight = dropDownHeight;
    shown->items.push_back(list);
}

std::string DialogItemText(DialogId dialog, uint16_t item)
{
    DialogItem* it = FindItem(dialog, item);
    return it != nullptr ? it->text : std::string();
}

void SetDialogItemText(DialogId dialog, uint16_t item, const std::string& text)
{
    if (DialogItem* it = FindItem(dialog, item)) it->text = text;
}

void AddListItem(DialogId dialog, uint16_t item, const std::string& text)
{
    if (DialogItem* it = FindItem(dialog, item)) it->listItems.push_back(text);
}

int32_t SelectListItemByPrefix(DialogId dialog, uint16_t item, const std::string& prefix)
{
    DialogItem* it = FindItem(dialog, item);
    if (it == nullptr) return -1;
    // The first match wins, so an empty prefix selects item 0 whenever the list has any items.
    for (size_t i = 0; i < it->listItems.size(); ++i) {
        if (strncasecmp(it->listItems[i].c_str(), prefix.c_str(), prefix.size()) == 0) {
            it->selection = static_cast<int32_t>(i);
            return it->selection;
        }
    }
    return -1;
}

int32_t ListSelection(DialogId dialog, uint16_t item)
{
    DialogItem* it = FindItem(dialog, item);
    return it != nullptr ? it->selection : -1;
}

void SetListSelection(DialogId dialog, uint16_t item, int32_t index)
{
    DialogItem* it = FindItem(dialog, item);
    if (it == nullptr) return;
    // An index outside the list clears the selection instead of storing it.
    bool inList = index >= 0 && static_cast<size_t>(index) < it->listItems.size();
    it->selection = inList ? index : -1;
}

void UserChoosesListItem(DialogId dialog, uint16_t item, int32_t index)
{
    SetListSelection(dialog, item, index);
    // The list's number goes in the word parameter and CBN_SELCHANGE in the high word of the long
    // one.
    Hook(dialog, WM_COMMAND, item, static_cast<int32_t>(uint32_t{CBN_SELCHANGE} << 16));
}

void UserPressesHelp(DialogId dialog)
{
    if (shown == nullptr || shown->id != dialog || !(shown->record->flags & OFN_SHOWHELP)) return;
    SendMessageTo(shown->record->owner, RegisterMessageName("commdlg_help"), 0, 0);
}

bool UserPressesOk(DialogId dialog)
{
    if (shown == nullptr || shown->id != dialog) return false;
    // The hook hears OK before the field is read, so any text it sets there is what gets used.
    Hook(dialog, WM_COMMAND, kDialogOk, 0);
    OpenFileRecord& record = *shown->record;
    std::string path = FullPath(DialogItemText(dialog, kFileNameField), record);
    // With no '/', rfind gives npos and npos + 1 wraps to 0, so the title is the whole path.
    std::string title = path.substr(path.rfind('/') + 1);
    // Uses >= because the terminating zero needs room too: a fileNameSize of 10 takes at most 9
    // characters. On failure the record is left untouched.
    if (path.size() >= record.fileNameSize || (record.fileTitle != nullptr && title.size() >= record.fileTitleSize)) {
        SetFileDialogError(FNERR_BUFFERTOOSMALL);
        return false;
    }
    std::memcpy(record.fileName, path.c_str(), path.size() + 1);
    if (record.fileTitle != nullptr) std::memcpy(record.fileTitle, title.c_str(), title.size() + 1);
    // For "/tmp/a.txt" the title "a.txt" starts at 5, and the extension starts at 5 + 1 + 1 = 7. A
    // title with no dot gives an extensionOffset of 0.
    record.fileOffset = static_cast<uint16_t>(path.size() - title.size());
    size_t dot = title.rfind('.');
    record.extensionOffset = static_cast<uint16_t>(dot == std::string::npos ? 0 : record.fileOffset + dot + 1);
    // With no type selected, the selection is -1, so filterIndex becomes 0.
    record.filterIndex = static_cast<uint32_t>(ListSelection(dialog, kFileTypeList) + 1);
    return true;
}

// Searches whatever state it is given, unlike FindItem, which only searches the dialog that is up.
const DialogItem* FindDialogItem(const FileDialogState& dialog, uint16_t item)
{
    for (const DialogItem& it : dialog.items) {
        if (it.id == item) return &it;
    }
    return nullptr;
}
