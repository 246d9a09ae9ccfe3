// What the GIF LZW decoder and encoder share.
#pragma once
#include <cstdint>

// Codes are at most 12 bits wide.
constexpr uint16_t kLzwCodes = 4096;
