// Shell pieces whose features come later (or from another branch of work):
// they do nothing yet. Delete a line here when the real one lands.
#include "shell/shell.h"

void ToggleCropMode() {}
void BeginCropSelection(int16_t, int16_t) {}
void DragCropSelection(uint16_t, int16_t, int16_t) {}
void AdjustCropMargins(int32_t, int32_t, int32_t, int32_t) {}
void ApplyCrop() {}
void DrawCropMargins(DeviceContext&) {}
void ShowHelp(uint16_t) {}
void ShowPlatformHelp(uint16_t) {}
int32_t RunSettingsDialog() { return 7; }
void RunAboutDialog() {}
