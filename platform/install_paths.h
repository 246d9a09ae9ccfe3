#pragma once
#include <string>

// Where the installed user's manual lies: found from the running executable,
// so an installation under any prefix (or moved as a whole) finds its own.
// "" when the executable's path cannot be told.
std::string InstalledManualPath();
