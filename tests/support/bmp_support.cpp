/*
 * Builds the inputs the BMP tests share. TestColours makes a palette by fixed arithmetic,
 * PatternIndices makes seeded rows of indices that mix run shapes, and SaveBmp points the current
 * picture at a path before calling the bitmap writer.
 */
#include "tests/support/bmp_support.h"

#include <random>

#include "formats/bmp.h"
#include "formats/drivers.h"

std::vector<Rgb> TestColours(uint32_t count)
{
    std::vector<Rgb> colours;
    for (uint32_t i = 0; i < count; ++i)
        colours.push_back(Rgb{static_cast<uint8_t>(i * 37 + 11), static_cast<uint8_t>(255 - i * 59),
                              static_cast<uint8_t>(i * 101 + 3)});
    return colours;
}

std::vector<uint8_t> PatternIndices(uint32_t width, uint32_t height, uint32_t colours, uint32_t seed)
{
    std::mt19937 random(seed);
    // std::mt19937 is fully specified, so the same seed always yields the same pattern.
    auto pick = [&](uint32_t below) { return static_cast<uint32_t>(random() % below); };
    std::vector<uint8_t> out;
    for (uint32_t y = 0; y < height; ++y) {
        std::vector<uint8_t> row;
        while (row.size() < width) {
            auto colour = static_cast<uint8_t>(pick(colours));
            auto other = static_cast<uint8_t>(pick(colours));
            switch (pick(4)) {
            // Every third row allows runs of up to 600 pixels, and the others up to 12, so a run
            // may pass the row's end.
            case 0: row.insert(row.end(), 1 + pick(y % 3 == 0 ? 600 : 12), colour); break;
            case 1:
                for (uint32_t n = 2 + pick(9); n > 0; --n) row.push_back(n % 2 ? colour : other);
                break;
            case 2: row.insert(row.end(), 2, colour); break;
            default: row.push_back(colour); break;
            }
        }
        // The row is cut to width here, which trims any run that passed the end.
        out.insert(out.end(), row.begin(), row.begin() + width);
    }
    return out;
}

ErrorCode SaveBmp(const std::string& path, SubFormat subFormat)
{
    CurrentImage.path = path;
    // WriteBmp takes no arguments, so the path and save choice are set on the globals first,
    // keeping the picture's own bit depth.
    SaveChoice = SaveChoiceRecord{kFormatBmp, subFormat, CurrentImage.bitsPerPixel};
    return WriteBmp();
}
