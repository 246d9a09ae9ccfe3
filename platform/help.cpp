/*
 * Turns help requests into pages of an HTML manual. RunHelp records each request and, for the
 * index or help on help, calls OpenManual with a section. OpenManual takes the first existing
 * place from ManualPlaces through ManualFor, records the page and hands it to the
 * OpenPageInToolkit hook, or shows a box listing every place it looked. In headless mode, or with
 * no hook set, recording is all that happens.
 */
#include "platform/help.h"

#include "platform/file.h"
#include "platform/host.h"
#include "platform/install_paths.h"
#include "platform/message_box.h"
#include "platform/process.h"

bool (*OpenPageInToolkit)(const std::string& path, const std::string& section) = nullptr;
HelpRecordType HelpRecord;

namespace {

constexpr const char* kCaption = "Help";

// The places a manual may be, best first.
std::vector<std::string> ManualPlaces(const std::string& helpFile)
{
    size_t slash = helpFile.find_last_of("/\\");
    std::string directory = slash == std::string::npos ? std::string() : helpFile.substr(0, slash + 1);
    std::vector<std::string> places;
    if (directory.empty()) {
        std::string program = ExecutablePath();
        // With an empty ExecutablePath, find_last_of gives npos and npos + 1 is 0, so the
        // directory stays empty and the places are bare file names.
        directory = program.substr(0, program.find_last_of('/') + 1);
    } else {
        std::string name = helpFile.substr(slash + 1);
        // For "pics/view.hlp" this tries "pics/view.html" before "pics/manual.html".
        places.push_back(directory + name.substr(0, name.find_last_of('.')) + ".html");
    }
    places.push_back(directory + "manual.html");
    places.push_back(InstalledManualPath(directory));
    return places;
}

void OpenManual(WindowId owner, const std::string& helpFile, const std::string& section)
{
    std::string manual = ManualFor(helpFile);
    if (manual.empty()) {
        std::string text = "Cannot find the manual for " + (helpFile.empty() ? std::string("help") : helpFile) +
                           ".\n\nLooked for:";
        for (const std::string& place : ManualPlaces(helpFile)) text += "\n" + place;
        ShowMessageBox(owner, text, kCaption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    HelpRecord.opened.push_back(manual + "#" + section);
    // The page is recorded before this check, so tests see it without any browser being started.
    if (Headless.on || OpenPageInToolkit == nullptr) return;
    if (!OpenPageInToolkit(manual, section))
        ShowMessageBox(owner, "No web browser could be started to show the manual:\n" + manual, kCaption,
                       MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

std::string ManualFor(const std::string& helpFile)
{
    for (const std::string& place : ManualPlaces(helpFile))
        if (IsRegularFile(place)) return place;
    return {};
}

void RunHelp(WindowId owner, const std::string& file, uint16_t command)
{
    HelpRecord.requests.push_back(std::to_string(command) + " " + file);
    switch (command) {
    case HELP_INDEX:
        OpenManual(owner, file, file == kPlatformHelpFile ? "file-dialogs" : "index");
        break;
    case HELP_HELPONHELP:
        OpenManual(owner, file, "using-help");
        break;
    default:
        // The browser keeps its own pages: there is nothing to close.
        break;
    }
}
