// The help viewer: the program's manual, one HTML page, opened in the user's
// web browser at the section a help request asks for.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/window.h"

constexpr uint16_t HELP_QUIT = 2;
constexpr uint16_t HELP_INDEX = 3;
constexpr uint16_t HELP_HELPONHELP = 4;

// The platform's own help file, which the file dialogs' Help buttons ask for.
inline constexpr const char* kPlatformHelpFile = "win31wh.hlp";

// As the old help call: file names a help file (empty for help on help).
// The program's file opens the manual at its index, the platform's file at
// the section on the file dialogs, help on help at the section on using
// help; HELP_QUIT has nothing to close. A manual that cannot be found, or
// a browser that cannot be started, is told in a box of the viewer's own.
void RunHelp(WindowId owner, const std::string& file, uint16_t command);
// The manual for a help file: its base name as .html in the file's
// directory, manual.html there, or the installed copy in ../share/doc/velmorin;
// "" when there is none.
std::string ManualFor(const std::string& helpFile);

// The address the host gives the browser for the manual at a section: a
// page of ours that forwards to it, else the manual's own address.
std::string ManualAddress(const std::string& manual, const std::string& section);

// Every help request, in order ("3 /path/velmorin.HLP"), and each page opened
// ("/path/manual.html#index"); the host opens them (platform/window/host.h).
struct HelpRecordType {
    std::vector<std::string> requests;
    std::vector<std::string> opened;
};
extern HelpRecordType HelpRecord;
