// The Open and Save As dialogs on the toolkit's own file chooser.
#pragma once

// Makes RunOpenFileDialog and RunSaveFileDialog (platform/file_dialog.h) show
// the toolkit's chooser.
void InstallQtFileDialogs();
