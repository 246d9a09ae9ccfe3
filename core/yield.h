// Letting the window breathe while a picture loads: one pending message per
// finished row, with the load's files parked around it.
#pragma once
#include <cstdint>

extern uint16_t yieldBusy;     // a message taken by the yield is being dispatched
extern uint16_t cancelLoad;    // Clear asked the running load to stop

// Called once per finished row; the caller then tests cancelLoad.
void YieldToMessages();
// 1: close the open input and list files, keeping their positions; 0: reopen them.
void ParkFiles(uint16_t mode);
