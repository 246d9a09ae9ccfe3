// What the BMP tests share: pictures with the shapes the run-length coders
// care about, and saving the current picture as a bitmap file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/image.h"

// count distinct, easily told apart colours.
std::vector<Rgb> TestColours(uint32_t count);
// width x height indices below colours, top row first: long runs, runs of
// two alternating colours, lone pixels and equal pairs, mixed by seed.
std::vector<uint8_t> PatternIndices(uint32_t width, uint32_t height, uint32_t colours, uint32_t seed);
// Saves the current picture to path as the Save command would with the
// "BMP" type and this sub-format (3 plain, 4 run-length).
ErrorCode SaveBmp(const std::string& path, SubFormat subFormat);
