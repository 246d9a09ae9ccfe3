// Dialogs from templates (platform/window/dialog.h) as real Qt dialogs and widgets.
#pragma once

#include "platform/window/dialog.h"

// The host's showDialog and syncDialog (platform/window/host.h).
void ShowQtDialog(DialogState& state);
void SyncQtDialog(DialogState& state);
