// The viewer's command line: --help, --version, and the files to open.
#pragma once
#include <string>
#include <vector>

enum class StartAction { kRun, kHelp, kVersion, kUsageError };

struct CommandLine {
    StartAction action = StartAction::kRun;
    std::vector<std::string> files;
    std::string problem;            // what was wrong, for kUsageError
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

extern const char* const kViewerUsage;
