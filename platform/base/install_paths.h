#pragma once
#include <string>

// Where the installed user's manual lies, seen from the directory of the
// installed programs, so an installation under any prefix (or moved as a
// whole) finds its own.
std::string InstalledManualPath(const std::string& programDirectory);
