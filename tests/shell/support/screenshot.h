// The built viewer on a virtual X display, and screenshots of that display
// as binary PPM files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/paint.h"

struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    Colour At(int x, int y) const
    {
        const uint8_t* p = &rgb[3 * (static_cast<size_t>(y) * width + x)];
        return RgbColour(p[0], p[1], p[2]);
    }
};

// An empty screenshot (width 0) when the file is not a binary PPM.
Screenshot ReadPpm(const std::string& path);

// Shell lines that start the built viewer with picture, its settings and
// registry of copies in this test's scratch folder, and wait until its main
// window is up: $viewer is its process, $window that window.
std::string StartViewerScript(const std::string& picture);
