// The Open and Save As dialogs: one list of file types for both, titles from
// the main window's, and in Save As a sub-format list that moves together with
// the type list and the typed name's extension. The Open and Save commands
// that run them live here too.
#pragma once
#include <cstdint>
#include <memory>

#include "core/image.h"
#include "formats/drivers.h"
#include "platform/base/strings.h"
#include "platform/window/file_dialog.h"

enum FileDialogKind : uint16_t { kOpenDialog = 1, kSaveDialog = 2 };
// Controls that the Save As hook adds beside the type list.
constexpr uint16_t kSubFormatLabel = 1092;
constexpr uint16_t kSubFormatList = 1151;

// What one dialog needs, from its preparation to the end of its command.
struct DialogBlock {
    OpenFileRecord record;
    char filter[200];
    char fileName[kMaxPathLength + 2];   // one more than a path may have: a longer one meets code 23
    char fileTitle[512];
    char title[80];
    char initialDir[kMaxPathLength + 1];
};

// Null, after the memory message, when the block cannot be had.
std::unique_ptr<DialogBlock> AllocDialogBlock();
bool PrepareFileDialog(FileDialogKind kind, DialogBlock& block);
bool LoadFilterList(FileDialogKind kind, DialogBlock& block);
int32_t FILEOPENHOOK(DialogId dialog, uint16_t message, uint16_t wParam, int32_t lParam);
int32_t FILESAVEHOOK(DialogId dialog, uint16_t message, uint16_t wParam, int32_t lParam);
void ReportDialogError(uint32_t code);
// Into messageText; false after the fixed message when the text cannot be had.
bool LoadFormatExtension(FormatId type);
bool LoadSubFormatName(SubFormat subFormat);

// Where every dialog of the program goes: centred on the screen, its left
// edge rounded to a multiple of 8 pixels.
Point CentredDialogPlace(const Rect& outer);

ErrorCode OpenCommand();
ErrorCode SaveCommand();
