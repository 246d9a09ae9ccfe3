#pragma once
#include <cstdint>
#include <string>
#include <sys/types.h>

// Full path of the running executable ("" when it cannot be told).
std::string ExecutablePath();
// Full path of another process's executable ("" when it cannot be told).
std::string ExecutableOf(pid_t pid);
// Hands what the program printed to standard output over to the system: 0,
// or 1 after saying on standard error why it could not be written (a full
// disk, a closed pipe).
int FinishStandardOutput(const char* program);
// The running system and its version as the user knows them: "Linux 6.1".
std::string RunningSystemText();
// The version of the old platform this one stands in for, 3.10: the major
// number in the low byte, the minor in the high byte.
uint16_t PlatformVersion();
