// Wave output: a RIFF WAVE file decoded by libsndfile and played through the
// sound server's simple interface, the caller waiting until its end. Every
// failure is a 32-bit code of this service with a text of its own; a file
// that is not a wave file has the one code kSoundNotWave.
#pragma once
#include <cstdint>
#include <string>

constexpr uint32_t kSoundNotWave = 296;

struct SoundDevice {
    void* file = nullptr;       // the decoder's handle
    void* stream = nullptr;     // the server's playback stream
    int channels = 0;
};

// Opens path on a new playback stream; 0 or the failure's code.
uint32_t OpenSound(SoundDevice& device, const std::string& path);
// Plays the whole file and returns once the server has played it out.
uint32_t PlaySound(SoundDevice& device);
void CloseSound(SoundDevice& device);
// The text of a code, at most a line: the libraries' own wording.
std::string SoundErrorText(uint32_t code);
