// The Open and Save As dialogs on the toolkit's own file chooser.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/file_dialog.h"

// The host's showFileDialog and fileDialogSize (platform/window/host.h).
bool ShowQtFileDialog(FileDialogState& dialog);
Rect MeasureQtFileDialog(bool save);

// The files the chooser lists in a directory with these types (descriptions,
// and the patterns of their files: "*.JPG;*.JPEG") once the first, then the
// one at selection, is chosen as the hook chooses it; sorted.
std::vector<std::string> ChooserListing(const std::string& directory, const std::vector<std::string>& types,
                                        const std::vector<std::string>& patterns, int32_t selection);
