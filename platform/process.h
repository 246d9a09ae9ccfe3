#pragma once
#include <string>

// Full path of the running executable ("" when it cannot be told).
std::string ExecutablePath();
