// Message boxes, beeps and the modal loop behind every box and dialog.
#pragma once
#include <cstdint>
#include <string>

#include "platform/window/window.h"

constexpr uint16_t MB_OK = 0x0000;
constexpr uint16_t MB_YESNO = 0x0004;
constexpr uint16_t MB_ICONHAND = 0x0010;
constexpr uint16_t MB_ICONEXCLAMATION = 0x0030;
constexpr uint16_t MB_ICONASTERISK = 0x0040;
constexpr uint16_t MB_ICONINFORMATION = 0x0040;
constexpr uint16_t MB_TASKMODAL = 0x2000;
constexpr uint16_t kBeepDefault = 0;

constexpr int32_t IDOK = 1;
constexpr int32_t IDCANCEL = 2;
constexpr int32_t IDYES = 6;
constexpr int32_t IDNO = 7;

// Shows the box (owner may be 0) and returns the button pressed. While it is
// up, the queue keeps being dispatched (paints, timers) but input to the
// program's windows is dropped, as the old modal loops did.
int32_t ShowMessageBox(WindowId owner, const std::string& text, const std::string& caption, uint16_t flags);
// type: one of the MB_ICON values, or kBeepDefault.
void Beep(uint16_t type);

// For dialogs shown by the toolkit: runs until finished() is true, dispatching
// our queue's paints and timers and dropping input meant for our windows.
void RunModalLoop(bool (*finished)(void* context), void* context);
