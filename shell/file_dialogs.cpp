/*
 * Runs the Open and Save As file dialogs and turns their answer into a load or a save. A command
 * allocates a DialogBlock, and PrepareFileDialog points its record at the block's buffers and
 * fills the filter list from the format table. The dialog then runs with the hook Shell holds.
 * Afterwards TakeChosenPath stores the path and the chosen type, and the block is freed before
 * loading or saving. For Save, the hook adds a sub-format list beside the type list and keeps the
 * two lists in step. It reaches the choice through saveChoice, which is set only while that dialog
 * runs. Loaded texts pass through the shared messageText buffer.
 */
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
#include "platform/base/strings.h"
#include "platform/window/message_box.h"
#include "shell/shell.h"

namespace {

// Open needs an existing path and file. Save needs an existing path, asks before overwriting, and
// refuses a read-only target. Both hide the read-only box, show Help and call the hook.
constexpr uint32_t kOpenFlags = OFN_HIDEREADONLY | OFN_SHOWHELP | OFN_ENABLEHOOK | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
constexpr uint32_t kSaveFlags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_SHOWHELP | OFN_ENABLEHOOK |
                                OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN;
// A typed name is cut to this many characters before its extension is rewritten.
constexpr size_t kMaxTypedName = 259;

struct DialogErrorText {
    uint32_t code;
    uint16_t entry;
};
// Pairs each dialog error code with the string entry that explains it. A code not listed shows no
// message.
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
    // snprintf always writes a terminating NUL and cuts the text to N-1 characters.
    std::snprintf(member, N, "%s", text.c_str());
}

// Copies a string-table entry into messageText. If loading fails, it shows a fixed message and
// returns false, which leaves messageText as it was.
bool LoadEntry(uint16_t entry)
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
    // Adding 4 before clearing the low three bits rounds to the nearest multiple of 8 rather than
    // down. For example, a 300-pixel dialog on a 1024-pixel screen gives (362+4) & ~7 = 360. Only
    // x is aligned; y is plainly centred.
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
    // The type list drops down as tall as the directory list.
    SetDropDownHeight(dialog, kFileTypeList, ItemHeight(dialog, kDirectoryList));
}

// The new label and list take the Help button's column and the rows of the type label and type
// list, and copy their fonts. Sub-format names that fail to load are left out. The entry naming
// the current sub-format is preselected by prefix.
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
    for (SubFormat s : SubFormatsInListOrder()) {
        if (LoadSubFormatName(s)) AddListItem(dialog, kSubFormatList, messageText);
    }
    if (saveChoice != nullptr && LoadSubFormatName(saveChoice->subFormat)) {
        SelectListItemByPrefix(dialog, kSubFormatList, messageText);
    }
}

// The type list shows the format table's rows in order, the sub-format list
// SubFormatsInListOrder(); an index of -1 is no selection.
FormatId TypeAt(int32_t index)
{
    // List positions follow the format table's order. -1 or any index past the end gives
    // kFormatNone.
    return index >= 0 && static_cast<size_t>(index) < Formats.size() ? Formats[static_cast<size_t>(index)].id : kFormatNone;
}

int32_t TypeIndex(FormatId type)
{
    for (size_t i = 0; i < Formats.size(); ++i)
        if (Formats[i].id == type) return static_cast<int32_t>(i);
    return -1;
}

SubFormat SubFormatAt(int32_t index)
{
    // The list is rebuilt on each call, so positions always match AddSubFormatList's order.
    std::vector<SubFormat> list = SubFormatsInListOrder();
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)] : kSubNone;
}

int32_t SubFormatIndex(SubFormat subFormat)
{
    std::vector<SubFormat> list = SubFormatsInListOrder();
    auto found = std::find(list.begin(), list.end(), subFormat);
    return found != list.end() ? static_cast<int32_t>(found - list.begin()) : -1;
}

FormatId TypeForSubFormat(SubFormat subFormat)
{
    const FormatRow* row = FormatOfSubFormat(subFormat);
    // A sub-format with no format row maps to BMP.
    return row != nullptr ? row->id : kFormatBmp;
}

// The typed name gets the extension of the type, in the file manager's case.
void RewriteExtension(DialogId dialog, FormatId type)
{
    if (!LoadFormatExtension(type)) return;
    std::string extension = messageText;
    for (char& c : extension) {
        auto u = static_cast<unsigned char>(c);
        c = static_cast<char>(Shell.lowerCaseNames ? std::tolower(u) : std::toupper(u));
    }
    // Splitting and joining replace only the extension. The drive, directory and name stay as
    // typed.
    std::string typed = DialogItemText(dialog, kFileNameField).substr(0, kMaxTypedName);
    PathParts parts = SplitPath(typed);
    parts.extension = extension;
    SetDialogItemText(dialog, kFileNameField, JoinPath(parts));
}

void OnSaveCommand(DialogId dialog, uint16_t control, uint16_t notification)
{
    // Only OK writes the selections into saveChoice. A list with no selection leaves its field as
    // the dialog opened it.
    if (control == kDialogOk) {
        FormatId type = TypeAt(ListSelection(dialog, kFileTypeList));
        if (type != kFormatNone) saveChoice->format = type;
        SubFormat subFormat = SubFormatAt(ListSelection(dialog, kSubFormatList));
        if (subFormat != kSubNone) saveChoice->subFormat = subFormat;
        return;
    }
    if (notification != CBN_SELCHANGE) return;
    if (control == kFileTypeList) {
        FormatId type = TypeAt(ListSelection(dialog, kFileTypeList));
        if (type == kFormatNone) return;
        // The lists change SaveChoice only on OK, so it still holds the
        // sub-format the dialog opened with.
        SetListSelection(dialog, kSubFormatList, SubFormatIndex(SubFormatForType(type, saveChoice->subFormat)));
        RewriteExtension(dialog, type);
    } else if (control == kSubFormatList) {
        SubFormat subFormat = SubFormatAt(ListSelection(dialog, kSubFormatList));
        if (subFormat == kSubNone) return;
        FormatId type = TypeForSubFormat(subFormat);
        // Keeps the type list in step when a sub-format is picked. A type not in the table selects
        // nothing.
        SetListSelection(dialog, kFileTypeList, TypeIndex(type));
        RewriteExtension(dialog, type);
    }
}

void StopRunningShow()
{
    if (SlideShow.active || SlideShow.paused) StopShow();
}

// The chosen path becomes the picture's; a path too long is refused.
ErrorCode TakeChosenPath(const DialogBlock& block, FormatId& lastType)
{
    UpdateWindowNow(Shell.mainWindow);
    ErrorCode code = SetCurrentPath(block.record.fileName);
    if (code != kOk) {
        ReportError(code, kFormatNone);
        return code;
    }
    // filterIndex counts from 1, so subtracting 1 gives the list position. An index of 0 becomes
    // -1 and kFormatNone, which leaves lastType unchanged.
    FormatId type = TypeAt(static_cast<int32_t>(block.record.filterIndex) - 1);
    if (type != kFormatNone) lastType = type;
    return kOk;
}

// The directory a save proposes: that of the drop list or of the picture,
// without its closing separator.
std::string SaveDirectory()
{
    // A list save, marked by kSubGroup, starts in the drop list's directory. Any other save starts
    // in the picture's directory.
    PathParts parts = SplitPath(SaveChoice.subFormat == kSubGroup ? SlideShow.dropListPath : CurrentImage.path);
    std::string directory = JoinPath({parts.drive, parts.directory, "", ""});
    // A root such as "\" or "C:\" keeps its separator, while "C:\PICS\" becomes "C:\PICS".
    bool isRoot = directory.size() == 1 || (directory.size() == 3 && directory[1] == ':');
    if (!directory.empty() && !isRoot && (directory.back() == '\\' || directory.back() == '/')) directory.pop_back();
    return directory;
}

} // namespace

std::unique_ptr<DialogBlock> AllocDialogBlock()
{
    // The nothrow form turns an allocation failure into null and a message instead of an
    // exception.
    std::unique_ptr<DialogBlock> block(new (std::nothrow) DialogBlock{});
    if (!block) ShowFixedMessage(kFixedNoMemory);
    return block;
}

bool LoadFilterList(FileDialogKind kind, DialogBlock& block)
{
    // Kinds other than Open and Save succeed without touching the filter.
    if (kind != kOpenDialog && kind != kSaveDialog) return 1;
    // Each format's label and pattern, each closed by a NUL, the list by one more.
    size_t used = 0;
    block.filter[0] = '\0';
    for (const FormatRow& row : Formats) {
        std::string label = row.filterLabel;
        std::string pattern = std::string("*.") + row.extension;
        if (row.otherExtension != nullptr) pattern += std::string(";*.") + row.otherExtension;
        // The 3 counts the label's NUL, the pattern's NUL and the list's closing NUL. For example,
        // "GIF" with "*.gif" needs 3+5+3 = 11 bytes. Once a format does not fit, it and every
        // later one are dropped.
        if (used + label.size() + pattern.size() + 3 > sizeof block.filter) break;
        for (const std::string* part : {&label, &pattern}) {
            std::memcpy(block.filter + used, part->c_str(), part->size() + 1);
            used += part->size() + 1;
        }
        // Closes the list after each pair, so it stays well formed if the next pair is dropped.
        // The next pair writes over this NUL.
        block.filter[used] = '\0';
    }
    return 1;
}

bool PrepareFileDialog(FileDialogKind kind, DialogBlock& block)
{
    if (kind != kOpenDialog && kind != kSaveDialog) return 0;
    LoadFilterList(kind, block);
    block.fileTitle[0] = '\0';
    block.fileName[0] = '\0';
    block.initialDir[0] = '\0';
    std::snprintf(block.title, sizeof block.title, "%s%s", TitleText, kind == kOpenDialog ? " - Open" : " - Save As");
    OpenFileRecord& r = block.record;
    // The record is reset to its defaults, so fields not set below keep default values.
    r = OpenFileRecord{};
    r.structSize = 72;
    r.owner = Shell.mainWindow;
    r.filter = block.filter;
    r.filterIndex = 1;
    r.fileName = block.fileName;
    r.fileNameSize = sizeof block.fileName;
    r.fileTitle = block.fileTitle;
    r.fileTitleSize = sizeof block.fileTitle;
    // Only Save gets an initial directory, and SaveCommand fills it after this call.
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
        // customData is the &SaveChoice set by SaveCommand. It must be read before
        // AddSubFormatList, which uses it to preselect an entry.
        saveChoice = static_cast<SaveChoiceRecord*>(FileDialogRecordOf(dialog).customData);
        AddSubFormatList(dialog);
        return 1;
    }
    if (message == WM_COMMAND && saveChoice != nullptr) {
        // The high word of lParam carries the notification code.
        OnSaveCommand(dialog, wParam, static_cast<uint16_t>(static_cast<uint32_t>(lParam) >> 16));
    }
    return 0;
}

void ReportDialogError(uint32_t code)
{
    const DialogErrorText* found = std::find_if(std::begin(kDialogErrors), std::end(kDialogErrors),
                                                [code](const DialogErrorText& e) { return e.code == code; });
    // Codes without an entry, and entries that fail to load, show nothing.
    if (found == std::end(kDialogErrors)) return;
    if (!LoadEntry(found->entry)) return;
    Beep(MB_ICONEXCLAMATION);
    ShowMessageBox(Shell.mainWindow, messageText, TitleText, MB_ICONEXCLAMATION);
}

bool LoadFormatExtension(FormatId type)
{
    const FormatRow* row = FormatById(type);
    if (row == nullptr) {
        ShowFixedMessage(kFixedLoadStringFailed);
        return 0;
    }
    std::snprintf(messageText, kMessageTextSize, "%s", row->extension);
    return 1;
}

bool LoadSubFormatName(SubFormat subFormat)
{
    const char* name = SubFormatName(subFormat);
    if (name == nullptr) {
        ShowFixedMessage(kFixedLoadStringFailed);
        return 0;
    }
    std::snprintf(messageText, kMessageTextSize, "%s", name);
    return 1;
}

ErrorCode OpenCommand()
{
    std::unique_ptr<DialogBlock> block = AllocDialogBlock();
    // The failure was already reported, so kOk avoids a second error.
    if (!block) return kOk;
    PrepareFileDialog(kOpenDialog, *block);
    // Preselects the current picture's type, or else the last type opened. A type not in the table
    // gives -1+1 = 0.
    block->record.filterIndex = static_cast<uint32_t>(TypeIndex(CurrentImage.formatId != 0 ? CurrentImage.formatId : lastOpenType) + 1);
    StopRunningShow();
    if (!RunOpenFileDialog(block->record)) {
        ReportDialogError(FileDialogError());
        return kOk;
    }
    ErrorCode code = TakeChosenPath(*block, lastOpenType);
    // The block is freed before the load, so it is not held while the picture loads.
    block.reset();
    if (code != kOk) return code;
    return LoadByExtension();
}

ErrorCode SaveCommand()
{
    std::unique_ptr<DialogBlock> block = AllocDialogBlock();
    if (!block) return kOk;
    PrepareFileDialog(kSaveDialog, *block);
    // With a drop list present, the save is of the list, so the current picture is marked as a
    // group with 0 bits a pixel.
    if (!SlideShow.dropListPath.empty()) {
        CurrentImage.formatId = kFormatGroup;
        CurrentImage.subFormat = kSubGroup;
        CurrentImage.bitsPerPixel = 0;
    }
    SaveChoice = {CurrentImage.formatId, CurrentImage.subFormat, CurrentImage.bitsPerPixel};
    block->record.filterIndex = static_cast<uint32_t>(TypeIndex(SaveChoice.format) + 1);
    block->record.customData = &SaveChoice;
    StopRunningShow();
    CopyInto(block->initialDir, SaveDirectory());
    // A list save proposes "DragDrop.VLS", and any other save proposes the picture's file title.
    CopyInto(block->fileName, SaveChoice.subFormat == kSubGroup ? std::string("DragDrop.VLS") : CurrentImage.fileTitle);
    bool chosen = RunSaveFileDialog(block->record);
    // Clearing saveChoice makes FILESAVEHOOK ignore commands until the next WM_INITDIALOG sets it
    // again.
    saveChoice = nullptr;
    if (!chosen) {
        ReportDialogError(FileDialogError());
        return kOk;
    }
    ErrorCode code = TakeChosenPath(*block, lastSaveType);
    block.reset();
    if (code != kOk) return code;
    // Saves in lastSaveType, which TakeChosenPath updates only when the chosen filter maps to a
    // type.
    return SaveByType(lastSaveType);
}
