/*
 * Starts the viewer. Help and version print and end the run, a bad command line ends it with 2,
 * and a display problem ends it with 1. Only after these checks are the toolkit host started and
 * end signals watched, before the message loop runs.
 */
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/base/process.h"
#include "platform/qt/qt_host.h"
#include "resources/version.h"
#include "shell/command_line.h"
#include "shell/shell.h"

int main(int argc, char** argv)
{
    CommandLine line = ParseCommandLine(argc, argv);
    switch (line.action) {
    case StartAction::kHelp:
        std::fputs(kViewerUsage, stdout);
        return FinishStandardOutput("velmorin");
    case StartAction::kVersion:
        std::printf("velmorin %s\n", kVersionText);
        return FinishStandardOutput("velmorin");
    case StartAction::kUsageError:
        std::fprintf(stderr, "velmorin: %s\n%s", line.problem.c_str(), kViewerUsage);
        return 2;
    case StartAction::kRun:
        break;
    }
    std::string problem = DisplayProblem();
    if (!problem.empty()) {
        std::fprintf(stderr, "velmorin: %s\n", problem.c_str());
        return 1;
    }
    StartQtHost();
    WatchEndSignals();
    // The toolkit ends the process itself when the display goes away.
    std::atexit(FinishAtAbruptEnd);
    // A false start ends the run with 0 and skips the message loop.
    if (!StartViewer(line.files)) return 0;
    return RunMessageLoop();
}
