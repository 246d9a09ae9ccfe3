// What every harness shares: a quiet, recording core, and the fuzzer's
// bytes as a file the readers open by name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Once per process: the default palette, a picture limit that keeps every
// run fast, and a scratch directory of this process.
void StartFuzzing();
// A directory of this process for files the harness writes.
const std::string& FuzzDirectory();
// The core emptied, with the recording display (so debug reports are built
// and recorded, never shown).
void ResetForInput();
// Writes the bytes to path (a fresh file).
bool WriteBytes(const std::string& path, const uint8_t* data, size_t size);
