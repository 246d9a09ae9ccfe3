#include "shell/file_dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/image.h"
#include "core/path_parts.h"
#include "core/state.h"
#include "formats/drivers.h"
#include "formats/format_table.h"
#include "platform/message_box.h"
#include "platform/strings.h"
#include "shell/shell.h"

namespace {

constexpr uint32_t kOpenFlags = OFN_HIDEREADONLY | OFN_SHOWHELP | OFN_ENABLEHOOK | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
constexpr uint32_t kSaveFlags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_SHOWHELP | OFN_ENABLEHOOK |
                                OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN;
constexpr size_t kMaxTypedName = 259;

struct DialogErrorText {
    uint32_t code;
    uint16_t entry;
};
constexpr DialogErrorText kDialogErrors[] = {
    {0xFFFF, 201}, {1, 213}, {2, 203}, {3, 211}, {4, 209}, {5, 206}, {6, 202}, {7, 204}, {8, 205},
    {9, 207}, {10, 208}, {11, 210}, {12, 212}, {0x3001, 216}, {0x3002, 215}, {0x3003, 214}, {0x4001, 217},
};

// The Save As hook's record, from the dialog's opening to its end.
SaveChoiceRecord* saveChoice = nullptr;

// Copies text into a member of the block, cut to fit.
template <size_t N>
void CopyInto(char (&member)[N], const std::string& text)
{
    std::snprintf(member, N, "%s", text.c_str());
}

uint16_t LoadEntry(uint16_t entry)
{
    const char* text = LoadString(entry);
    if (text == nullptr) {
        ShowFixedMessage(kFixedLoadStringFailed);
        return 0;
    }
    std::snprintf(messageText, kMessageTextSize, "%s", text);
    return 1;
}

void CentreDialog(DialogId dialog)
{
    Point place = CentredDialogPlace(DialogOuterRect(dialog));
    MoveDialogTo(dialog, place.x, place.y);
}

} // namespace

Point CentredDialogPlace(const Rect& outer)
{
    // Centred, with the left edge on a multiple of 8 pixels.
    int32_t width = outer.right - outer.left;
    int32_t height = outer.bottom - outer.top;
    int32_t x = ((SystemMetric(SM_CXSCREEN) - width) / 2 + 4) & ~7;
    int32_t y = (SystemMetric(SM_CYSCREEN) - height) / 2;
    return Point{x, y};
}

namespace {

int32_t ItemHeight(DialogId dialog, uint16_t item)
{
    Rect r = DialogItemRect(dialog, item);
    return r.bottom - r.top;
}

// Centring and the longer drop-down of the type list, common to both hooks.
void InitFileDialog(DialogId dialog)
{
    CentreDialog(dialog);
    SetDropDownHeight(dialog, kFileTypeList, ItemHeight(dialog, kDirectoryList));
}

void AddSubFormatList(DialogId dialog)
{
    Rect help = DialogItemRect(dialog, kHelpButton);
    Rect label = DialogItemRect(dialog, kFileTypeLabel);
    int32_t width = help.right - help.left;
    AddDialogLabel(dialog, kSubFormatLabel, "&SubFormat:",
                   {help.left, label.top, help.left + width, label.bottom});
    SetDialogItemFont(dialog, kSubFormatLabel, DialogItemFont(dialog, kFileTypeLabel));
    Rect types = DialogItemRect(dialog, kFileTypeList);
    AddDialogList(dialog, kSubFormatList, {help.left, types.top, help.left + width, types.bottom},
                  ItemHeight(dialog, kDirectoryList));
    SetDialogItemFont(dialog, kSubFormatList, DialogItemFont(dialog, kFileTypeList));
    for (uint16_t s = kSubGif87a; s <= kSubWave; ++s) {
        if (LoadSubFormatName(s)) AddListItem(dialog, kSubFormatList, messageText);
    }
    if (saveChoice != nullptr && LoadSubFormatName(saveChoice->subFormat)) {
        SelectListItemByPrefix(dialog, kSubFormatList, messageText);
    }
}

uint16_t TypeForSubFormat(uint16_t subFormat)
{
    const FormatRow* row = FormatOfSubFormat(subFormat);
    return row != nullptr ? row->id : kFormatBmp;
}

// The typed name gets the extension of the type, in the file manager's case.
void RewriteExtension(DialogId dialog, uint16_t type)
{
    if (!LoadFormatExtension(type)) return;
    std::string extension = messageText;
    for (char& c : extension) {
        auto u = static_cast<unsigned char>(c);
        c = static_cast<char>(Shell.lowerCaseNames ? std::tolower(u) : std::toupper(u));
    }
    std::string typed = DialogItemText(dialog, kFileNameField).substr(0, kMaxTypedName);
    PathParts parts = SplitPath(typed);
    parts.extension = extension;
    SetDialogItemText(dialog, kFileNameField, JoinPath(parts));
}

void OnSaveCommand(DialogId dialog, uint16_t control, uint16_t notification)
{
    if (control == kDialogOk) {
        int32_t type = ListSelection(dialog, kFileTypeList);
        if (type >= 0) saveChoice->format = static_cast<uint16_t>(type + 1);
        int32_t subFormat = ListSelection(dialog, kSubFormatList);
        if (subFormat >= 0) saveChoice->subFormat = static_cast<uint16_t>(subFormat + 1);
        return;
    }
    if (notification != CBN_SELCHANGE) return;
    if (control == kFileTypeList) {
        int32_t index = ListSelection(dialog, kFileTypeList);
        if (index < 0) return;
        auto type = static_cast<uint16_t>(index + 1);
        // The lists change SaveChoice only on OK, so it still holds the
        // sub-format the dialog opened with.
        SetListSelection(dialog, kSubFormatList, SubFormatForType(type, saveChoice->subFormat) - 1);
        RewriteExtension(dialog, type);
    } else if (control == kSubFormatList) {
        int32_t index = ListSelection(dialog, kSubFormatList);
        if (index < 0) return;
        uint16_t type = TypeForSubFormat(static_cast<uint16_t>(index + 1));
        SetListSelection(dialog, kFileTypeList, type - 1);
        RewriteExtension(dialog, type);
    }
}

void StopRunningShow()
{
    if (SlideShow.active || SlideShow.paused) StopShow();
}

// The chosen path becomes the picture's; a path too long is refused.
ErrorCode TakeChosenPath(const DialogBlock& block, uint16_t& lastType)
{
    UpdateWindowNow(Shell.mainWindow);
    ErrorCode code = SetCurrentPath(block.record.fileName);
    if (code != kOk) {
        ReportError(code, kFormatNone);
        return code;
    }
    if (block.record.filterIndex != 0) lastType = static_cast<uint16_t>(block.record.filterIndex);
    return kOk;
}

// The directory a save proposes: that of the drop list or of the picture,
// without its closing separator.
std::string SaveDirectory()
{
    PathParts parts = SplitPath(SaveChoice.subFormat == kSubGroup ? SlideShow.dropListPath : CurrentImage.path);
    std::string directory = JoinPath({parts.drive, parts.directory, "", ""});
    bool isRoot = directory.size() == 1 || (directory.size() == 3 && directory[1] == ':');
    if (!directory.empty() && !isRoot && (directory.back() == '\\' || directory.back() == '/')) directory.pop_back();
    return directory;
}

} // namespace

std::unique_ptr<DialogBlock> AllocDialogBlock()
{
    std::unique_ptr<DialogBlock> block(new (std::nothrow) DialogBlock{});
    if (!block) ShowFixedMessage(kFixedNoMemory);
    return block;
}

uint16_t LoadFilterList(uint16_t kind, DialogBlock& block)
{
    if (kind != kOpenDialog && kind != kSaveDialog) return 1;
    block.filter[0] = '\0';
    const char* text = LoadString(kStrFilterList);
    if (text == nullptr || text[0] == '\0') {
        ShowFixedMessage(kFixedLoadStringFailed);
        return 0;
    }
    CopyInto(block.filter, text);
    size_t length = std::strlen(block.filter);
    char separator = block.filter[length - 1];
    std::replace(block.filter, block.filter + length, separator, '\0');
    return 1;
}

uint16_t PrepareFileDialog(uint16_t kind, DialogBlock& block)
{
    if (kind != kOpenDialog && kind != kSaveDialog) return 0;
    LoadFilterList(kind, block);
    block.fileTitle[0] = '\0';
    block.fileName[0] = '\0';
    block.initialDir[0] = '\0';
    std::snprintf(block.title, sizeof block.title, "%s%s", TitleText, kind == kOpenDialog ? " - Open" : " - Save As");
    OpenFileRecord& r = block.record;
    r = OpenFileRecord{};
    r.structSize = 72;
    r.owner = Shell.mainWindow;
    r.filter = block.filter;
    r.filterIndex = 1;
    r.fileName = block.fileName;
    r.fileNameSize = sizeof block.fileName;
    r.fileTitle = block.fileTitle;
    r.fileTitleSize = sizeof block.fileTitle;
    r.initialDir = kind == kSaveDialog ? block.initialDir : nullptr;
    r.title = block.title;
    r.flags = kind == kOpenDialog ? kOpenFlags : kSaveFlags;
    r.hook = kind == kOpenDialog ? Shell.openHook : Shell.saveHook;
    return 1;
}

int32_t FILEOPENHOOK(DialogId dialog, uint16_t message, uint16_t, int32_t)
{
    if (message != WM_INITDIALOG) return 0;
    InitFileDialog(dialog);
    return 1;
}

int32_t FILESAVEHOOK(DialogId dialog, uint16_t message, uint16_t wParam, int32_t lParam)
{
    if (message == WM_INITDIALOG) {
        InitFileDialog(dialog);
        saveChoice = static_cast<SaveChoiceRecord*>(FileDialogRecordOf(dialog).customData);
        AddSubFormatList(dialog);
        return 1;
    }
    if (message == WM_COMMAND && saveChoice != nullptr) {
        OnSaveCommand(dialog, wParam, static_cast<uint16_t>(static_cast<uint32_t>(lParam) >> 16));
    }
    return 0;
}

void ReportDialogError(uint32_t code)
{
    const DialogErrorText* found = std::find_if(std::begin(kDialogErrors), std::end(kDialogErrors),
                                                [code](const DialogErrorText& e) { return e.code == code; });
    if (found == std::end(kDialogErrors)) return;
    if (!LoadEntry(found->entry)) return;
    Beep(MB_ICONEXCLAMATION);
    ShowMessageBox(Shell.mainWindow, messageText, TitleText, MB_ICONEXCLAMATION);
}

uint16_t LoadFormatExtension(uint16_t type)
{
    const FormatRow* row = FormatById(type);
    if (row == nullptr) {
        ShowFixedMessage(kFixedLoadStringFailed);
        return 0;
    }
    return LoadEntry(row->extensionEntry);
}

uint16_t LoadSubFormatName(uint16_t subFormat)
{
    uint16_t entry = SubFormatNameEntry(subFormat);
    if (entry == 0) {
        ShowFixedMessage(kFixedLoadStringFailed);
        return 0;
    }
    return LoadEntry(entry);
}

ErrorCode OpenCommand()
{
    std::unique_ptr<DialogBlock> block = AllocDialogBlock();
    if (!block) return kOk;
    PrepareFileDialog(kOpenDialog, *block);
    block->record.filterIndex = CurrentImage.formatId != 0 ? CurrentImage.formatId : lastOpenType;
    StopRunningShow();
    if (!RunOpenFileDialog(block->record)) {
        ReportDialogError(FileDialogError());
        return kOk;
    }
    ErrorCode code = TakeChosenPath(*block, lastOpenType);
    block.reset();
    if (code != kOk) return code;
    return LoadByExtension();
}

ErrorCode SaveCommand()
{
    std::unique_ptr<DialogBlock> block = AllocDialogBlock();
    if (!block) return kOk;
    PrepareFileDialog(kSaveDialog, *block);
    if (!SlideShow.dropListPath.empty()) {
        CurrentImage.formatId = kFormatGroup;
        CurrentImage.subFormat = kSubGroup;
        CurrentImage.bitsPerPixel = 0;
    }
    SaveChoice = {CurrentImage.formatId, CurrentImage.subFormat, CurrentImage.bitsPerPixel};
    block->record.filterIndex = SaveChoice.format;
    block->record.customData = &SaveChoice;
    StopRunningShow();
    CopyInto(block->initialDir, SaveDirectory());
    CopyInto(block->fileName, SaveChoice.subFormat == kSubGroup ? std::string("DragDrop.VLS") : CurrentImage.fileTitle);
    bool chosen = RunSaveFileDialog(block->record);
    saveChoice = nullptr;
    if (!chosen) {
        ReportDialogError(FileDialogError());
        return kOk;
    }
    ErrorCode code = TakeChosenPath(*block, lastSaveType);
    block.reset();
    if (code != kOk) return code;
    return SaveByType(lastSaveType);
}
