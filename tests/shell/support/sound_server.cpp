/*
 * Runs a private PulseAudio server in a runtime folder of its own, listens to its null sink
 * through a monitor stream on a reader thread, and builds short WAVE files to play. server and
 * runtime belong to StartSoundServer and StopSoundServer. recording holds the monitor stream, its
 * reader thread and the samples gathered so far, and lock guards the samples and the stop flag.
 * The server is started before recording opens the monitor, since the client finds it through
 * XDG_RUNTIME_DIR.
 */
#include "tests/shell/support/sound_server.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <pulse/simple.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/test_support.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// -1 whenever no server process is running.
pid_t server = -1;
std::string runtime;

struct Recording {
    pa_simple* stream = nullptr;
    std::thread reader;
    std::mutex lock;
    std::vector<int16_t> samples;
    bool stop = false;
} recording;

// Reads 160 samples (320 bytes, 20 ms at 8000 a second) at a time. A read error ends the thread.
// stop is checked only after a read returns, so a join waits for one more chunk.
void ReadMonitor()
{
    // Small reads, so the samples come in as the sink plays them.
    int16_t chunk[160];
    for (;;) {
        int error = 0;
        if (pa_simple_read(recording.stream, chunk, sizeof chunk, &error) < 0) return;
        std::lock_guard<std::mutex> hold(recording.lock);
        recording.samples.insert(recording.samples.end(), std::begin(chunk), std::end(chunk));
        if (recording.stop) return;
    }
}

} // namespace

bool StartSoundServer()
{
    if (!HaveTool("pulseaudio")) return false;
    // The process id in the folder name keeps test processes running side by side apart.
    runtime = (fs::temp_directory_path() / ("velmorin-sound-" + std::to_string(getpid()))).string();
    fs::create_directories(runtime);
    // owner_all replaces the permissions, so only the owner can enter the folder.
    fs::permissions(runtime, fs::perms::owner_all);
    // Clients in this process, pa_simple_new among them, then look for the server's socket in
    // runtime; PULSE_SERVER is dropped so it cannot name another server.
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    unsetenv("PULSE_SERVER");
    // The server keeps its cookie and state under HOME: the runtime folder too.
    std::vector<std::string> env;
    // Every variable except HOME is copied; the new HOME follows. envp points into env's strings,
    // so env must live until the spawn.
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "HOME=", 5) != 0) env.push_back(*e);
    env.push_back("HOME=" + runtime);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const char* argv[] = {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "-L", "module-null-sink",
                          "-L", "module-native-protocol-unix auth-anonymous=1", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The server's error output goes to /dev/null.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&server, "pulseaudio", &actions, nullptr, const_cast<char**>(argv), envp.data()) != 0)
        server = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Waits up to 200 x 50 ms = 10 s for the server's socket to appear; a failed spawn skips the
    // wait.
    for (int i = 0; i < 200 && server > 0 && !fs::exists(runtime + "/pulse/native"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return server > 0 && fs::exists(runtime + "/pulse/native");
}

void StopSoundServer()
{
    if (server > 0) {
        // SIGTERM, then waitpid to reap the process before its folder is removed.
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        server = -1;
    }
    if (!runtime.empty()) fs::remove_all(runtime);
    runtime.clear();
}

std::string SoundServerRuntime()
{
    return runtime;
}

bool StartSinkRecording()
{
    // Cleared without the lock: no reader thread runs yet.
    recording.samples.clear();
    recording.stop = false;
    pa_sample_spec format{PA_SAMPLE_S16LE, 8000, 1};
    pa_buffer_attr buffer{};
    // maxlength -1 leaves the buffer length to the server; fragsize 320 bytes is 160 mono 16-bit
    // samples.
    buffer.maxlength = static_cast<uint32_t>(-1);
    buffer.fragsize = 320;      // 20 ms
    recording.stream = pa_simple_new(nullptr, "velmorin tests", PA_STREAM_RECORD, "null.monitor", "monitor", &format,
                                     nullptr, &buffer, nullptr);
    if (recording.stream == nullptr) return false;
    recording.reader = std::thread(ReadMonitor);
    return true;
}

std::vector<int16_t> RecordedSamples()
{
    std::lock_guard<std::mutex> hold(recording.lock);
    // Returns a copy taken under the lock while the reader may still be appending.
    return recording.samples;
}

void StopSinkRecording()
{
    if (recording.stream == nullptr) return;
    {
        std::lock_guard<std::mutex> hold(recording.lock);
        // Set under the lock; the reader sees it after its next read, and join waits for that.
        recording.stop = true;
    }
    recording.reader.join();
    pa_simple_free(recording.stream);
    recording.stream = nullptr;
}

// samples is seconds x 8000 truncated, and claimed sets the header sizes, e.g. 0.5 s written with
// 2 s claimed gives 4000 samples but a data size of 32000 bytes. The header is PCM, one channel,
// 16000 bytes a second, 2-byte blocks, 16 bits. The tone repeats every 16 samples, 8 at 0x1000 and
// 8 at 0xF000 (4096 and -4096), which is 500 Hz.
std::vector<uint8_t> ToneWave(double seconds, double claimedSeconds)
{
    constexpr uint32_t kRate = 8000;
    uint32_t samples = static_cast<uint32_t>(seconds * kRate);
    uint32_t claimed = claimedSeconds > 0 ? static_cast<uint32_t>(claimedSeconds * kRate) : samples;
    Bytes b;
    b.text("RIFF").u32le(36 + claimed * 2).text("WAVE");
    b.text("fmt ").u32le(16).u16le(1).u16le(1).u32le(kRate).u32le(kRate * 2).u16le(2).u16le(16);
    b.text("data").u32le(claimed * 2);
    for (uint32_t i = 0; i < samples; ++i) b.u16le(i % 16 < 8 ? 0x1000 : 0xF000);
    return b.data;
}
