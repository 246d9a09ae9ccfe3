// Dialogs from templates (platform/dialog.h) as real Qt dialogs and widgets.
#pragma once

void InstallQtDialogs();
