/*
 * Turns argv into a CommandLine, skipping argv[0]. Options are read until "--". The first --help,
 * --version or unknown option stops the scan and sets the action, and files gathered before it
 * stay in the list. Every other argument is a file.
 */
#include "shell/command_line.h"

const char* const kViewerUsage =
    "usage: velmorin [FILE...]\n"
    "       velmorin --help | --version\n"
    "\n"
    "Shows pictures (GIF, BMP, PCX) in a window. A file is opened by its\n"
    "content, whatever its extension; several files play as a slide show.\n"
    "\"--\" ends the options, so that a file whose name begins with \"-\"\n"
    "can be opened.\n"
    "\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n";

CommandLine ParseCommandLine(int argc, const char* const* argv)
{
    CommandLine line;
    // Once "--" is seen, every later argument is a file, even "--help".
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "--help") {
            line.action = StartAction::kHelp;
            return line;
        } else if (options && arg == "--version") {
            line.action = StartAction::kVersion;
            return line;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            line.action = StartAction::kUsageError;
            line.problem = "unknown option " + arg;
            return line;
        } else {
            line.files.push_back(arg);
        }
    }
    return line;
}
