// The About box's two logo pictures, 16 colours each (made by
// scripts/make_logos.py).
#pragma once
#include <cstdint>

struct LogoPicture {
    const char* name;
    int32_t width;
    int32_t height;
    uint8_t palette[16][3];
    const uint8_t* pixels;          // 4 bits a pixel, top row first, rows of (width + 1) / 2 bytes
};

extern const LogoPicture kLogos[2];
