#include "platform/sound/sound.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>
#include <sndfile.h>
#include <unistd.h>
#include <vector>

namespace {

// A code tells which library failed in its high half, and that library's own
// error number in its low half.
constexpr uint32_t kFromSystem = 0x10000;
constexpr uint32_t kFromDecoder = 0x20000;
constexpr uint32_t kFromServer = 0x30000;
constexpr uint32_t kNumberMask = 0xFFFF;
constexpr sf_count_t kFramesPerWrite = 4096;
// How long one part waits for the server: short enough for the caller's
// window to answer a key at once.
constexpr int kPartWaitMicroseconds = 20000;
// A server that takes the connection but never answers is given up on,
// rather than holding the program (and its window) for ever.
constexpr int kConnectWaitMicroseconds = 100000;
constexpr int kConnectWaits = 100;

uint32_t Failure(uint32_t source, int number)
{
    return source | (static_cast<uint32_t>(number) & kNumberMask);
}

// The decoder and the sound server's client are loaded when the first sound
// plays: linked at start, they and the dozen libraries they bring cost
// every start of the viewer, and most never play a sound.
struct SoundLibraries {
    decltype(&::sf_open) sf_open;
    decltype(&::sf_close) sf_close;
    decltype(&::sf_readf_float) sf_readf_float;
    decltype(&::sf_error) sf_error;
    decltype(&::sf_error_number) sf_error_number;
    decltype(&::pa_mainloop_new) pa_mainloop_new;
    decltype(&::pa_mainloop_free) pa_mainloop_free;
    decltype(&::pa_mainloop_get_api) pa_mainloop_get_api;
    decltype(&::pa_mainloop_prepare) pa_mainloop_prepare;
    decltype(&::pa_mainloop_poll) pa_mainloop_poll;
    decltype(&::pa_mainloop_dispatch) pa_mainloop_dispatch;
    decltype(&::pa_context_new) pa_context_new;
    decltype(&::pa_context_connect) pa_context_connect;
    decltype(&::pa_context_get_state) pa_context_get_state;
    decltype(&::pa_context_errno) pa_context_errno;
    decltype(&::pa_context_disconnect) pa_context_disconnect;
    decltype(&::pa_context_unref) pa_context_unref;
    decltype(&::pa_stream_new) pa_stream_new;
    decltype(&::pa_stream_connect_playback) pa_stream_connect_playback;
    decltype(&::pa_stream_get_state) pa_stream_get_state;
    decltype(&::pa_stream_writable_size) pa_stream_writable_size;
    decltype(&::pa_stream_write) pa_stream_write;
    decltype(&::pa_stream_drain) pa_stream_drain;
    decltype(&::pa_stream_disconnect) pa_stream_disconnect;
    decltype(&::pa_stream_unref) pa_stream_unref;
    decltype(&::pa_operation_unref) pa_operation_unref;
    decltype(&::pa_sample_spec_valid) pa_sample_spec_valid;
    decltype(&::pa_strerror) pa_strerror;
};

template <typename Function>
bool Find(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// Each function found by its own name, so that name and member cannot part.
#define FIND(library, name) Find(library, #name, l.name)

bool FindAll(void* sndfile, void* pulse, SoundLibraries& l)
{
    return FIND(sndfile, sf_open) && FIND(sndfile, sf_close) && FIND(sndfile, sf_readf_float) &&
           FIND(sndfile, sf_error) && FIND(sndfile, sf_error_number) && FIND(pulse, pa_mainloop_new) &&
           FIND(pulse, pa_mainloop_free) && FIND(pulse, pa_mainloop_get_api) && FIND(pulse, pa_mainloop_prepare) &&
           FIND(pulse, pa_mainloop_poll) && FIND(pulse, pa_mainloop_dispatch) && FIND(pulse, pa_context_new) &&
           FIND(pulse, pa_context_connect) && FIND(pulse, pa_context_get_state) && FIND(pulse, pa_context_errno) &&
           FIND(pulse, pa_context_disconnect) && FIND(pulse, pa_context_unref) && FIND(pulse, pa_stream_new) &&
           FIND(pulse, pa_stream_connect_playback) && FIND(pulse, pa_stream_get_state) &&
           FIND(pulse, pa_stream_writable_size) && FIND(pulse, pa_stream_write) && FIND(pulse, pa_stream_drain) &&
           FIND(pulse, pa_stream_disconnect) && FIND(pulse, pa_stream_unref) && FIND(pulse, pa_operation_unref) &&
           FIND(pulse, pa_sample_spec_valid) && FIND(pulse, pa_strerror);
}

#undef FIND

// The libraries once loaded, or null when either is missing; never unloaded.
const SoundLibraries* Libraries()
{
    static const SoundLibraries* loaded = [] {
        void* sndfile = dlopen("libsndfile.so.1", RTLD_NOW | RTLD_LOCAL);
        void* pulse = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
        auto* libraries = new SoundLibraries{};
        if (sndfile != nullptr && pulse != nullptr && FindAll(sndfile, pulse, *libraries)) return libraries;
        delete libraries;
        return static_cast<SoundLibraries*>(nullptr);
    }();
    return loaded;
}

// Only reached once OpenSound has found the libraries.
const SoundLibraries& Lib()
{
    return *Libraries();
}

// The twelve bytes every RIFF WAVE file begins with; anything else is
// refused before the decoder, which would take many other formats, sees it.
uint32_t CheckWaveHeader(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Failure(kFromSystem, errno);
    unsigned char header[12];
    ssize_t got = read(fd, header, sizeof header);
    close(fd);
    bool wave = got == static_cast<ssize_t>(sizeof header) && std::memcmp(header, "RIFF", 4) == 0 &&
                std::memcmp(header + 8, "WAVE", 4) == 0;
    return wave ? 0 : kSoundNotWave;
}

pa_mainloop* LoopOf(SoundDevice& device)
{
    return static_cast<pa_mainloop*>(device.loop);
}
pa_context* ContextOf(SoundDevice& device)
{
    return static_cast<pa_context*>(device.context);
}
pa_stream* StreamOf(SoundDevice& device)
{
    return static_cast<pa_stream*>(device.stream);
}

uint32_t ServerFailure(SoundDevice& device)
{
    int number = Lib().pa_context_errno(ContextOf(device));
    return Failure(kFromServer, number != PA_OK ? number : PA_ERR_UNKNOWN);
}

// Runs the connection's events, waiting at most timeout microseconds.
bool RunEvents(SoundDevice& device, int timeout)
{
    pa_mainloop* loop = LoopOf(device);
    return Lib().pa_mainloop_prepare(loop, timeout) >= 0 && Lib().pa_mainloop_poll(loop) >= 0 &&
           Lib().pa_mainloop_dispatch(loop) >= 0;
}

// Waits for the connection or the stream to leave its unsettled states:
// true once ready, false on a failure or when the server keeps silent.
template <typename State, typename Ready, typename Good>
bool WaitUntilReady(SoundDevice& device, State state, Ready ready, Good good)
{
    for (int wait = 0; wait < kConnectWaits; ++wait) {
        auto now = state();
        if (now == ready) return true;
        if (!good(now) || !RunEvents(device, kConnectWaitMicroseconds)) return false;
    }
    return false;
}

uint32_t Connect(SoundDevice& device, const pa_sample_spec& format)
{
    device.loop = Lib().pa_mainloop_new();
    if (device.loop == nullptr) return Failure(kFromServer, PA_ERR_INTERNAL);
    device.context = Lib().pa_context_new(Lib().pa_mainloop_get_api(LoopOf(device)), "Velmorin");
    if (device.context == nullptr) return Failure(kFromServer, PA_ERR_INTERNAL);
    if (Lib().pa_context_connect(ContextOf(device), nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0)
        return ServerFailure(device);
    pa_context* context = ContextOf(device);
    if (!WaitUntilReady(device, [context] { return Lib().pa_context_get_state(context); }, PA_CONTEXT_READY,
                        [](pa_context_state_t state) { return PA_CONTEXT_IS_GOOD(state); }))
        return ServerFailure(device);
    device.stream = Lib().pa_stream_new(context, "wave", &format, nullptr);
    if (device.stream == nullptr ||
        Lib().pa_stream_connect_playback(StreamOf(device), nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0)
        return ServerFailure(device);
    pa_stream* stream = StreamOf(device);
    if (!WaitUntilReady(device, [stream] { return Lib().pa_stream_get_state(stream); }, PA_STREAM_READY,
                        [](pa_stream_state_t state) { return PA_STREAM_IS_GOOD(state); }))
        return ServerFailure(device);
    return 0;
}

void NoteDrained(pa_stream*, int, void* device)
{
    static_cast<SoundDevice*>(device)->drained = true;
}

// Hands the server as many frames as it takes now; at the end of the file,
// asks it to tell when it has played them all.
uint32_t Feed(SoundDevice& device)
{
    auto* file = static_cast<SNDFILE*>(device.file);
    size_t frameBytes = static_cast<size_t>(device.channels) * sizeof(float);
    std::vector<float> samples(static_cast<size_t>(kFramesPerWrite) * static_cast<size_t>(device.channels));
    while (!device.allFed) {
        size_t room = Lib().pa_stream_writable_size(StreamOf(device));
        if (room == static_cast<size_t>(-1)) return ServerFailure(device);
        sf_count_t want = static_cast<sf_count_t>(room / frameBytes);
        if (want == 0) return 0;
        sf_count_t frames = Lib().sf_readf_float(file, samples.data(), std::min(want, kFramesPerWrite));
        if (frames <= 0) {
            if (int decoder = Lib().sf_error(file)) return Failure(kFromDecoder, decoder);
            device.allFed = true;
            pa_operation* drain = Lib().pa_stream_drain(StreamOf(device), NoteDrained, &device);
            if (drain == nullptr) return ServerFailure(device);
            Lib().pa_operation_unref(drain);
            return 0;
        }
        if (Lib().pa_stream_write(StreamOf(device), samples.data(), static_cast<size_t>(frames) * frameBytes, nullptr,
                                  0, PA_SEEK_RELATIVE) < 0)
            return ServerFailure(device);
    }
    return 0;
}

} // namespace

uint32_t OpenSound(SoundDevice& device, const std::string& path)
{
    device = SoundDevice{};
    if (uint32_t code = CheckWaveHeader(path)) return code;
    if (Libraries() == nullptr) return Failure(kFromSystem, ELIBACC);
    SF_INFO info{};
    SNDFILE* file = Lib().sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return Failure(kFromDecoder, Lib().sf_error(nullptr));
    int major = info.format & SF_FORMAT_TYPEMASK;
    if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX) {
        Lib().sf_close(file);
        return kSoundNotWave;
    }
    device.file = file;
    device.channels = info.channels;
    pa_sample_spec format{PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(info.samplerate),
                          static_cast<uint8_t>(info.channels)};
    if (info.channels <= 0 || info.channels > static_cast<int>(PA_CHANNELS_MAX) ||
        !Lib().pa_sample_spec_valid(&format)) {
        CloseSound(device);
        return Failure(kFromServer, PA_ERR_NOTSUPPORTED);
    }
    if (uint32_t code = Connect(device, format)) {
        CloseSound(device);
        return code;
    }
    return 0;
}

uint32_t PlaySoundPart(SoundDevice& device, bool& done)
{
    done = false;
    if (uint32_t code = Feed(device)) return code;
    if (!RunEvents(device, kPartWaitMicroseconds)) return ServerFailure(device);
    if (!PA_STREAM_IS_GOOD(Lib().pa_stream_get_state(StreamOf(device)))) return ServerFailure(device);
    done = device.drained;
    return 0;
}

void CloseSound(SoundDevice& device)
{
    // Leaving the server drops what it still holds: the sound stops at once.
    if (device.stream != nullptr) {
        Lib().pa_stream_disconnect(StreamOf(device));
        Lib().pa_stream_unref(StreamOf(device));
    }
    if (device.context != nullptr) {
        Lib().pa_context_disconnect(ContextOf(device));
        Lib().pa_context_unref(ContextOf(device));
    }
    if (device.loop != nullptr) Lib().pa_mainloop_free(LoopOf(device));
    if (device.file != nullptr) Lib().sf_close(static_cast<SNDFILE*>(device.file));
    device = SoundDevice{};
}

std::string SoundErrorText(uint32_t code)
{
    int number = static_cast<int>(code & kNumberMask);
    switch (code & ~kNumberMask) {
    case kFromSystem: return std::strerror(number);
    case kFromDecoder: return Lib().sf_error_number(number);
    case kFromServer: return Lib().pa_strerror(number);
    default: break;
    }
    if (code == kSoundNotWave) return "The file is not a wave file.";
    return code == 0 ? "" : "Unknown sound error.";
}
