// A private PulseAudio server with a null sink, in a runtime folder of its
// own that XDG_RUNTIME_DIR then names, so tests hear nothing and share nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// False when pulseaudio is missing or its socket never appears.
bool StartSoundServer();
void StopSoundServer();
// The runtime folder of the running server ("" when none).
std::string SoundServerRuntime();

// What the null sink plays, heard through its monitor as mono 16-bit samples
// at 8000 a second, from Start until Stop. Start is false when the monitor
// cannot be opened.
bool StartSinkRecording();
std::vector<int16_t> RecordedSamples();     // so far
void StopSinkRecording();

// A mono 16-bit RIFF WAVE file of a tone at 8000 samples a second; its header
// may claim more seconds than follow (a file cut short).
std::vector<uint8_t> ToneWave(double seconds, double claimedSeconds = 0);
