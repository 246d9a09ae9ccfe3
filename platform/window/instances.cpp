// Running copies: each keeps a record named by its process id in a directory
// only this user can write. A record counts, and its process may be asked to
// come to the top, only while that very process runs this program for this
// user: a crashed copy's record, or one whose id another process now has, is
// removed and never signalled.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

#include "platform/base/process.h"
#include "platform/window/window.h"

namespace fs = std::filesystem;

namespace {

// A request to come to the top is a byte in a pipe, which the message loop
// watches: the idle program then sleeps until one comes.
int raisePipe[2] = {-1, -1};

void OnRaiseSignal(int)
{
    int saved = errno;
    (void)!::write(raisePipe[1], "r", 1);
    errno = saved;
}

// $XDG_RUNTIME_DIR is the user's own; the fallback in /tmp could have been
// made by anyone, so its owner and mode are checked before it is trusted.
fs::path InstanceDirectory()
{
    if (const char* dir = std::getenv("VELMORIN_INSTANCE_DIR")) return dir;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) return fs::path(runtime) / "velmorin";
    return fs::temp_directory_path() / ("velmorin-" + std::to_string(getuid()));
}

// Where the records go when that folder is someone else's (another user made
// /tmp/velmorin-UID first): under the user's own cache folder, one per
// machine, since a home folder may be shared between machines. Every copy
// meets the same foreign folder, so every copy comes here and they still
// see each other.
fs::path HomeDirectory()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    fs::path base;
    if (cache != nullptr && cache[0] == '/') base = cache;
    else if (home != nullptr && home[0] == '/') base = fs::path(home) / ".cache";
    else return {};
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return base / "velmorin" / (std::string("running-") + host);
}

// A directory of this user that nobody else may enter, made if need be.
bool MadePrivate(const fs::path& dir)
{
    ::mkdir(dir.c_str(), 0700);
    struct stat info;
    return ::lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
           (info.st_mode & 077) == 0;
}

// The directory of the records; empty when neither place is this user's own.
fs::path PrivateDirectory()
{
    fs::path dir = InstanceDirectory();
    if (MadePrivate(dir)) return dir;
    fs::path fallback = HomeDirectory();
    if (fallback.empty()) return {};
    std::error_code error;
    fs::create_directories(fallback.parent_path(), error);
    return MadePrivate(fallback) ? fallback : fs::path{};
}

// When the process started, in clock ticks since boot (field 22 of its stat
// line, counted after the command name, which may hold anything but ends at
// the last ')'); empty when it does not run.
std::string StartTime(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return {};
    size_t at = line.rfind(')');
    if (at == std::string::npos) return {};
    std::string field;
    std::istringstream rest(line.substr(at + 1));
    for (int i = 3; i <= 22 && rest >> field; ++i) {
    }
    return field;
}

// True while pid is the process the record was made by: same start, this
// user's, running this program.
bool RecordHolds(pid_t pid, const std::string& recordedStart)
{
    struct stat info;
    if (::stat(("/proc/" + std::to_string(pid)).c_str(), &info) != 0 || info.st_uid != getuid()) return false;
    std::string start = StartTime(pid);
    return !start.empty() && start == recordedStart && ExecutableOf(pid) == ExecutablePath();
}

// The pid a record names, or 0 for anything else.
pid_t PidOf(const fs::directory_entry& entry)
{
    std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || name.size() > 9) return 0;
    return static_cast<pid_t>(std::stol(name));
}

std::string RecordedStart(const fs::path& record)
{
    std::ifstream in(record);
    std::string start;
    std::getline(in, start);
    return start;
}

// Live copies other than this one; records that no longer hold are removed.
std::vector<pid_t> OtherInstances()
{
    std::vector<pid_t> others;
    fs::path dir = PrivateDirectory();
    if (dir.empty()) return others;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        pid_t pid = PidOf(entry);
        if (pid == 0 || pid == getpid()) continue;
        if (RecordHolds(pid, RecordedStart(entry.path()))) others.push_back(pid);
        else fs::remove(entry.path(), error);
    }
    return others;
}

// Signals pid only if it is still the copy its record names: through a
// handle on the process itself where the system has one, so that the id
// cannot pass to another process between the check and the signal.
bool SignalCopy(pid_t pid)
{
    fs::path record = PrivateDirectory() / std::to_string(pid);
    std::string start = RecordedStart(record);
#ifdef SYS_pidfd_open
    int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (handle >= 0) {
        bool sent = RecordHolds(pid, start) && ::syscall(SYS_pidfd_send_signal, handle, SIGUSR1, nullptr, 0) == 0;
        ::close(handle);
        return sent;
    }
#endif
    return RecordHolds(pid, start) && kill(pid, SIGUSR1) == 0;
}

} // namespace

int JoinInstances()
{
    // Without a pipe a request is lost, but never ends this copy.
    RaiseRequests();
    struct sigaction action {};
    action.sa_handler = OnRaiseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR1, &action, nullptr);
    fs::path dir = PrivateDirectory();
    if (dir.empty()) return 1;
    std::string path = (dir / std::to_string(getpid())).string();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        std::string line = StartTime(getpid()) + "\n";
        (void)!::write(fd, line.data(), line.size());
        ::close(fd);
    }
    return static_cast<int>(OtherInstances().size()) + 1;
}

void LeaveInstances()
{
    fs::path dir = PrivateDirectory();
    std::error_code error;
    if (!dir.empty()) fs::remove(dir / std::to_string(getpid()), error);
}

bool RaiseOtherInstance()
{
    for (pid_t pid : OtherInstances())
        if (SignalCopy(pid)) return true;
    return false;
}

std::string PrivateFolder()
{
    return PrivateDirectory().string();
}

int RaiseRequests()
{
    if (raisePipe[0] < 0 && ::pipe2(raisePipe, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    return raisePipe[0];
}

bool TakeRaiseRequest()
{
    char bytes[64];
    bool any = false;
    while (raisePipe[0] >= 0 && ::read(raisePipe[0], bytes, sizeof bytes) > 0) any = true;
    return any;
}
