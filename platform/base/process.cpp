/*
 * Answers questions about the process and the system: executable paths read from the /proc exe
 * links, the kernel name with a two-number release, a fixed platform version, and whether standard
 * output was written in full.
 */
#include "platform/base/process.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

std::string LinkTarget(const std::string& link)
{
    char buffer[PATH_MAX];
    // readlink writes no terminating nul, so the returned length bounds the string; -1 or 0 gives
    // an empty path.
    ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return std::string(buffer, static_cast<size_t>(n));
}

} // namespace

std::string ExecutablePath()
{
    return LinkTarget("/proc/self/exe");
}

std::string ExecutableOf(pid_t pid)
{
    return LinkTarget("/proc/" + std::to_string(pid) + "/exe");
}

std::string RunningSystemText()
{
    struct utsname names;
    if (::uname(&names) != 0) return "Linux";
    // The release's first two numbers: "6.1.0-18-amd64" is 6.1.
    std::string release = names.release;
    size_t end = release.find_first_not_of("0123456789.");
    release = release.substr(0, end);
    // In "6.1.0" the second dot is at 3, giving "6.1"; with one dot or none, find returns npos and
    // the release stays whole.
    size_t second = release.find('.', release.find('.') + 1);
    return std::string(names.sysname) + " " + release.substr(0, second);
}

uint16_t PlatformVersion()
{
    return 0x0A03;
}

int FinishStandardOutput(const char* program)
{
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program, std::strerror(errno));
    return 1;
}
