// Help: the program's own help file, named after the executable, and the
// platform's.
#include "core/path_parts.h"
#include "platform/base/process.h"
#include "shell/shell.h"

void ShowHelp(HelpMode mode)
{
    PathParts parts = SplitPath(ExecutablePath());
    parts.extension = "HLP";
    RunHelp(Shell.mainWindow, JoinPath(parts), mode == kHelpIndexPage ? HELP_INDEX : HELP_QUIT);
}

void ShowPlatformHelp(uint16_t command)
{
    RunHelp(Shell.mainWindow, command == HELP_HELPONHELP ? "" : kPlatformHelpFile, command);
}
