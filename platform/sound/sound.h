// Wave output: a RIFF WAVE file decoded by libsndfile and played through the
// sound server, fed a little at a time so that the caller can keep its
// window live while it waits for the end. Every failure is a 32-bit code of
// this service with a text of its own; a file that is not a wave file has
// the one code kSoundNotWave.
#pragma once
#include <cstdint>
#include <string>

constexpr uint32_t kSoundNotWave = 296;

struct SoundDevice {
    void* file = nullptr;       // the decoder's handle
    void* loop = nullptr;       // the connection to the server: its event loop,
    void* context = nullptr;    // the connection itself
    void* stream = nullptr;     // and the playback stream
    int channels = 0;
    bool allFed = false;        // the decoder has handed over its last frame
    bool drained = false;       // the server has played it all out
};

// Opens path on a new playback stream; 0 or the failure's code.
uint32_t OpenSound(SoundDevice& device, const std::string& path);
// Feeds the server what it can take, waiting at most a few hundredths of a
// second for it; done once the whole sound has been heard. 0 or the code.
uint32_t PlaySoundPart(SoundDevice& device, bool& done);
// Closes the stream; a sound still playing stops at once.
void CloseSound(SoundDevice& device);
// The text of a code, at most a line: the libraries' own wording.
std::string SoundErrorText(uint32_t code);
