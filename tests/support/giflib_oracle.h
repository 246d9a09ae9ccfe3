// giflib as the independent party: it decodes the files the GIF tests
// compare against, and encodes the files the tests and the benchmark feed us.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/image.h"

// The last image of a file as giflib decodes it, top row first, through the
// image's local colour table if it has one, else the global one.
struct GiflibPicture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> colours;
    std::string error;          // empty when giflib read the file
};
GiflibPicture DecodeWithGiflib(const std::string& path);

struct GiflibExtension {
    int label;                  // 0xFE comment, 0xF9 graphic control, ...
    std::vector<std::vector<uint8_t>> blocks;
};

struct GiflibImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;            // top row first, one index each
    std::vector<Rgb> localColours;          // none when empty
    bool interlaced = false;
    std::vector<GiflibExtension> extensions;  // written before the image
};

struct GiflibFile {
    int width = 0;
    int height = 0;
    int background = 0;
    std::vector<Rgb> globalColours;         // none when empty
    std::vector<GiflibImage> images;
};
// The file's bytes as giflib's encoder writes them (GIF89a); empty on failure.
std::vector<uint8_t> EncodeWithGiflib(const GiflibFile& file);
