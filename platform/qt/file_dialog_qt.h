// The Open and Save As dialogs on the toolkit's own file chooser.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Makes RunOpenFileDialog and RunSaveFileDialog (platform/file_dialog.h) show
// the toolkit's chooser.
void InstallQtFileDialogs();

// The files the chooser lists in a directory with these types (descriptions
// with their patterns in parentheses) once the first, then the one at
// selection, is chosen as the hook chooses it; sorted.
std::vector<std::string> ChooserListing(const std::string& directory, const std::vector<std::string>& types,
                                        int32_t selection);
