/*
 * Finds the running executable's path through the /proc/self/exe link, and reports a fixed
 * platform version.
 */
#include "platform/process.h"

#include <climits>
#include <unistd.h>

std::string ExecutablePath()
{
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return std::string(buffer, static_cast<size_t>(n));
}

uint16_t PlatformVersion()
{
    return 0x0A03;
}
