#include "core/yield.h"

#include "core/display.h"
#include "core/image.h"
#include "core/state.h"

uint16_t yieldBusy = 0;
uint16_t cancelLoad = 0;

namespace {

bool commandsGrayed = false;

constexpr uint16_t kGrayedDuringLoad[] = {
    kCmdOpen, kCmdExit, kCmdSettings, kCmdHelpIndex, kCmdHelpUsing, kCmdAbout,
};

void EnableLoadCommands(bool enabled)
{
    for (uint16_t command : kGrayedDuringLoad) Display.enableCommand(command, enabled);
}

} // namespace

void YieldToMessages()
{
    cancelLoad = 0;
    if (!Settings.cpuSharingEnabled) return;
    // The toolkit runs its menus while a message is looked for, so the
    // commands are grayed before: the menu shows them grayed all through the
    // load. They stay grayed from a turn with nothing to dispatch to the next
    // one, so that such a turn costs no menu changes; EndYields brings them back.
    if (!commandsGrayed) EnableLoadCommands(false);
    commandsGrayed = true;
    if (Display.takeMessage()) {
        yieldBusy = 1;
        ParkFiles(kParkFiles);
        Display.dispatchTakenMessage();
        ParkFiles(kReopenFiles);
        yieldBusy = 0;
        EndYields();
    }
}

void EndYields()
{
    if (commandsGrayed) EnableLoadCommands(true);
    commandsGrayed = false;
}

void ParkFiles(ParkMode mode)
{
    if (mode == kParkFiles) {
        FilePark(InputFile);
        FilePark(SlideShow.listFile);
        return;
    }
    // A file that cannot come back fails its next read, which ends the load
    // with the reader's own code.
    FileReopen(InputFile);
    if (SlideShow.active) FileReopen(SlideShow.listFile);
}
