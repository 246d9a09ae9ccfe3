// Letting the window breathe while a picture loads: one pending message per
// finished row, with the load's files parked around it.
#pragma once
#include <cstdint>

extern uint16_t yieldBusy;     // a message taken by the yield is being dispatched
extern uint16_t cancelLoad;    // Clear asked the running load to stop

// Called once per finished row; the caller then tests cancelLoad.
void YieldToMessages();
// Called between the parts of a sound and between the entries of a show
// step that show nothing, whatever the sharing setting: hands on the
// messages waiting. Exit stays enabled: leaving only stops the wait. The
// caller then tests cancelLoad (and the show's state).
void YieldWhileWaiting();
// Called when a load ends: the commands its yields grayed are enabled again.
void EndYields();
enum ParkMode : uint16_t {
    kReopenFiles = 0,   // open the parked input and list files again
    kParkFiles = 1,     // close them, keeping their positions
};
void ParkFiles(ParkMode mode);
