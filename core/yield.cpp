#include "core/yield.h"

#include "core/display.h"
#include "core/image.h"
#include "core/state.h"
#include "resources/commands.h"

uint16_t yieldBusy = 0;
uint16_t cancelLoad = 0;

namespace {

bool commandsGrayed = false;

constexpr Command kGrayedDuringLoad[] = {
    kCmdOpen, kCmdExit, kCmdSettings, kCmdHelpIndex, kCmdHelpUsing, kCmdAbout, kCmdNext, kCmdPrevious,
};
constexpr Command kGrayedWhileWaiting[] = {
    kCmdOpen, kCmdSettings, kCmdHelpIndex, kCmdHelpUsing, kCmdAbout,
};
// A wait hands on at most this many messages a turn, so that a flood of
// mouse moves cannot starve the sound or the show.
constexpr int kMessagesPerWaitTurn = 32;

template <size_t N>
void EnableCommands(const Command (&commands)[N], bool enabled)
{
    for (Command command : commands) Display.enableCommand(command, enabled);
}

void DispatchTaken()
{
    yieldBusy = 1;
    ParkFiles(kParkFiles);
    Display.dispatchTakenMessage();
    ParkFiles(kReopenFiles);
    yieldBusy = 0;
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
    if (!commandsGrayed) EnableCommands(kGrayedDuringLoad, false);
    commandsGrayed = true;
    if (Display.takeMessage()) {
        DispatchTaken();
        EndYields();
    }
}

void EndYields()
{
    if (commandsGrayed) EnableCommands(kGrayedDuringLoad, true);
    commandsGrayed = false;
}

void YieldWhileWaiting()
{
    cancelLoad = 0;
    EnableCommands(kGrayedWhileWaiting, false);
    for (int taken = 0; taken < kMessagesPerWaitTurn && !cancelLoad && Display.takeMessage(); ++taken) DispatchTaken();
    EnableCommands(kGrayedWhileWaiting, true);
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
