/*
 * Plays a wave file from start to end on the calling thread. OpenSound checks the header bytes,
 * opens the file with libsndfile, checks its format and channel count, and opens a blocking
 * PulseAudio simple playback stream of native-endian floats at the file's rate. PlaySound decodes
 * and writes fixed-size blocks until the decoder runs dry, then waits for the drain. CloseSound
 * frees both handles. Each failure is one 32-bit code that SoundErrorText turns back into the
 * failing library's own text.
 */
#include "platform/sound.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pulse/error.h>
#include <pulse/simple.h>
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

// Keeps only the low 16 bits of the number: errno 2 from open gives 0x10002, which SoundErrorText
// splits back into kFromSystem and 2.
uint32_t Failure(uint32_t source, int number)
{
    return source | (static_cast<uint32_t>(number) & kNumberMask);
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
    // A read shorter than twelve bytes counts as not a wave file; bytes four to seven are not
    // looked at.
    return wave ? 0 : kSoundNotWave;
}

} // namespace

uint32_t OpenSound(SoundDevice& device, const std::string& path)
{
    // Cleared first so that a failed open leaves a device with no handles.
    device = SoundDevice{};
    if (uint32_t code = CheckWaveHeader(path)) return code;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return Failure(kFromDecoder, sf_error(nullptr));
    int major = info.format & SF_FORMAT_TYPEMASK;
    // The header check alone is not enough: the decoder decides the file's real major format.
    if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX) {
        sf_close(file);
        return kSoundNotWave;
    }
    pa_sample_spec format{PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(info.samplerate),
                        static_cast<uint8_t>(info.channels)};
    // The count is tested as an int, since the uint8_t cast above would wrap a count such as 257
    // to 1.
    if (info.channels <= 0 || info.channels > static_cast<int>(PA_CHANNELS_MAX) || !pa_sample_spec_valid(&format)) {
        sf_close(file);
        return Failure(kFromServer, PA_ERR_NOTSUPPORTED);
    }
    int error = 0;
    pa_simple* stream =
        pa_simple_new(nullptr, "Velmorin", PA_STREAM_PLAYBACK, nullptr, "wave", &format, nullptr, nullptr, &error);
    if (stream == nullptr) {
        sf_close(file);
        return Failure(kFromServer, error);
    }
    // Set only once both handles exist; each earlier failure closes the file itself.
    device.file = file;
    device.stream = stream;
    device.channels = info.channels;
    return 0;
}

uint32_t PlaySound(SoundDevice& device)
{
    auto* file = static_cast<SNDFILE*>(device.file);
    auto* stream = static_cast<pa_simple*>(device.stream);
    // One buffer of 4096 frames, reused: a stereo file writes up to 4096 × 2 × 4 = 32768 bytes per
    // call.
    std::vector<float> samples(static_cast<size_t>(kFramesPerWrite) * static_cast<size_t>(device.channels));
    int error = 0;
    for (;;) {
        sf_count_t frames = sf_readf_float(file, samples.data(), kFramesPerWrite);
        // Zero frames means either the end of the file or a decoder error; sf_error below tells
        // them apart.
        if (frames <= 0) break;
        size_t bytes = static_cast<size_t>(frames) * static_cast<size_t>(device.channels) * sizeof(float);
        if (pa_simple_write(stream, samples.data(), bytes, &error) < 0) return Failure(kFromServer, error);
    }
    if (int decoder = sf_error(file)) return Failure(kFromDecoder, decoder);
    // Writing hands the data to the server; the drain waits until it has been played out.
    if (pa_simple_drain(stream, &error) < 0) return Failure(kFromServer, error);
    return 0;
}

void CloseSound(SoundDevice& device)
{
    if (device.stream != nullptr) pa_simple_free(static_cast<pa_simple*>(device.stream));
    // The stream is freed before the file; resetting the device makes a second call do nothing.
    if (device.file != nullptr) sf_close(static_cast<SNDFILE*>(device.file));
    device = SoundDevice{};
}

std::string SoundErrorText(uint32_t code)
{
    int number = static_cast<int>(code & kNumberMask);
    switch (code & ~kNumberMask) {
    case kFromSystem: return std::strerror(number);
    case kFromDecoder: return sf_error_number(number);
    case kFromServer: return pa_strerror(number);
    default: break;
    }
    // kSoundNotWave has an empty high half, so it reaches here through the default branch rather
    // than a library's table.
    if (code == kSoundNotWave) return "The file is not a wave file.";
    return code == 0 ? "" : "Unknown sound error.";
}
