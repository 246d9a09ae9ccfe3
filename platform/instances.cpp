/*
 * Registers each running copy of the program as a file named by its pid in a per-user directory,
 * pruning files of ended copies whenever it lists them, and lets one copy ask another to come
 * forward by SIGUSR1, whose flag the signalled copy polls through TakeRaiseRequest. JoinInstances
 * must come first: it installs the handler and writes this copy's file.
 */
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/types.h>
#include <unistd.h>

#include "platform/window.h"

namespace fs = std::filesystem;

namespace {

std::atomic<bool> raiseRequested{false};

void OnRaiseSignal(int)
{
    raiseRequested = true;
}

fs::path InstanceDirectory()
{
    if (const char* dir = std::getenv("VELMORIN_INSTANCE_DIR")) return dir;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) return fs::path(runtime) / "velmorin";
    return fs::temp_directory_path() / ("velmorin-" + std::to_string(getuid()));
}

bool Alive(pid_t pid)
{
    // Signal 0 only tests whether the process exists; EPERM means it exists under another user.
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

// The pid a registry entry names, or 0 for anything else.
pid_t PidOf(const fs::directory_entry& entry)
{
    std::string name = entry.path().filename().string();
    // Nine digits at most, so stol cannot overflow: "4123" gives 4123, while "41a" or an empty
    // name gives 0.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || name.size() > 9) return 0;
    return static_cast<pid_t>(std::stol(name));
}

// Live copies other than this one; entries of ended copies are removed on the way.
std::vector<pid_t> OtherInstances()
{
    std::vector<pid_t> others;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(InstanceDirectory(), error)) {
        pid_t pid = PidOf(entry);
        if (pid == 0 || pid == getpid()) continue;
        if (Alive(pid)) others.push_back(pid);
        else fs::remove(entry.path(), error);
    }
    return others;
}

} // namespace

int JoinInstances()
{
    // The handler goes in before the file makes this copy known to others, as SIGUSR1 would
    // otherwise end the process.
    std::signal(SIGUSR1, OnRaiseSignal);
    std::error_code error;
    fs::path dir = InstanceDirectory();
    fs::create_directories(dir, error);
    std::ofstream(dir / std::to_string(getpid())).put('\n');
    // This copy counts too: a copy running alone gets 1.
    return static_cast<int>(OtherInstances().size()) + 1;
}

void LeaveInstances()
{
    std::error_code error;
    fs::remove(InstanceDirectory() / std::to_string(getpid()), error);
}

bool RaiseOtherInstance()
{
    for (pid_t pid : OtherInstances())
        if (kill(pid, SIGUSR1) == 0) return true;
    return false;
}

bool TakeRaiseRequest()
{
    return raiseRequested.exchange(false);
}
