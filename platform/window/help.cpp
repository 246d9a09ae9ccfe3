/*
 * Help requests become pages of one HTML manual opened in a browser. RunHelp records each request,
 * picks a section from the command and hands it to OpenManual. OpenManual asks ManualFor, which
 * tries ManualPlaces in order and keeps the first regular file. If none is found, a box lists
 * every place tried; otherwise the page is recorded and passed to Host.openManual. ManualAddress
 * gives the browser a forwarding page in the private folder so the section survives, and falls
 * back to the manual's own address when that page cannot be written.
 */
#include "platform/window/help.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "platform/base/file.h"
#include "platform/base/install_paths.h"
#include "platform/base/process.h"
#include "platform/window/host.h"
#include "platform/window/message_box.h"

HelpRecordType HelpRecord;

namespace {

constexpr const char* kCaption = "Help";

// The places a manual may be, best first.
std::vector<std::string> ManualPlaces(const std::string& helpFile)
{
    // For "/opt/app/velmorin.HLP" the places are "/opt/app/velmorin.html", "/opt/app/manual.html",
    // then the installed copy. A name with no dot keeps its whole name before ".html".
    size_t slash = helpFile.find_last_of("/\\");
    std::string directory = slash == std::string::npos ? std::string() : helpFile.substr(0, slash + 1);
    std::vector<std::string> places;
    if (directory.empty()) {
        // A bare file name has no base-name candidate and is looked for beside the executable
        // instead; an executable path with no '/' leaves the directory empty.
        std::string program = ExecutablePath();
        directory = program.substr(0, program.find_last_of('/') + 1);
    } else {
        std::string name = helpFile.substr(slash + 1);
        places.push_back(directory + name.substr(0, name.find_last_of('.')) + ".html");
    }
    places.push_back(directory + "manual.html");
    places.push_back(InstalledManualPath(directory));
    return places;
}

// A file's address, with every byte outside the plain ones percent-encoded.
std::string FileAddress(const std::string& path)
{
    std::string address = "file://";
    for (unsigned char c : path) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            address += static_cast<char>(c);
        } else {
            char escaped[4];
            // Four bytes hold '%', two hex digits and the terminator, so a space becomes "%20".
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            address += escaped;
        }
    }
    return address;
}

// The desktop's opener drops the section of a file's address, so the browser
// gets a small page of ours that sends it on to the manual at the section.
// It lies in this user's private folder; "" when it cannot be written.
std::string ForwardingPage(const std::string& manual, const std::string& section)
{
    std::string folder = PrivateFolder();
    if (folder.empty()) return {};
    std::string target = FileAddress(manual) + "#" + section;
    std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
                       "<meta http-equiv=\"refresh\" content=\"0; url=" + target + "\">\n"
                       "<title>Velmorin manual</title></head>\n"
                       "<body><p><a href=\"" + target + "\">The Velmorin manual</a></p></body></html>\n";
    // There is one page per section, and O_TRUNC rewrites it on each request; O_NOFOLLOW refuses a
    // symbolic link planted at that name.
    std::string path = folder + "/help-" + section + ".html";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return {};
    // A short write counts as failure, so the caller falls back to the manual's own address rather
    // than sending the browser to a cut-off page.
    bool written = ::write(fd, page.data(), page.size()) == static_cast<ssize_t>(page.size());
    ::close(fd);
    return written ? path : std::string();
}

void OpenManual(WindowId owner, const std::string& helpFile, const std::string& section)
{
    std::string manual = ManualFor(helpFile);
    if (manual.empty()) {
        std::string text = "Cannot find the manual.\n\nLooked for:";
        for (const std::string& place : ManualPlaces(helpFile)) text += "\n" + place;
        ShowMessageBox(owner, text, kCaption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // This is recorded before the host is asked, so the record holds even when no browser starts.
    HelpRecord.opened.push_back(manual + "#" + section);
    if (!Host.openManual(manual, section))
        ShowMessageBox(owner, "No web browser could be started to show the manual:\n" + manual, kCaption,
                       MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

std::string ManualAddress(const std::string& manual, const std::string& section)
{
    std::string forward = ForwardingPage(manual, section);
    // The forwarding page's own address needs no section, since the page itself carries it.
    return forward.empty() ? FileAddress(manual) + "#" + section : FileAddress(forward);
}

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
        // Only an exact match with kPlatformHelpFile opens the file-dialog section; every other
        // file opens at the index.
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
