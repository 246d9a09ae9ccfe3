// Dialogs from templates (platform/dialog.h) as real Qt dialogs and widgets.
#pragma once

#include "platform/dialog.h"

// The host's showDialog and syncDialog (platform/host.h).
void ShowQtDialog(DialogState& state);
void SyncQtDialog(DialogState& state);
