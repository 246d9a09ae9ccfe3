// Fit and zoom: a device-independent picture drawn larger or smaller, one
// shown row at a time, straight from the picture's own rows.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/window/paint.h"

// Shown pixel d of a picture `picture` pixels across shown `shown` across
// covers the picture's pixels d x picture / shown up to (d + 1) x picture /
// shown (rounded down). Shrinking, at most this many of them, spread evenly,
// are averaged on each axis; enlarging, the one pixel it starts in is repeated.
constexpr int32_t kMaxScaleSamples = 3;

// The picture's pixels that shown pixels first to first + count - 1 average:
// for the shown pixel i, the counts[i] entries of samples from i x kMaxScaleSamples.
struct ScaleSamples {
    int32_t first = 0;
    std::vector<int32_t> samples;
    std::vector<uint8_t> counts;
};
ScaleSamples SamplesOf(int32_t picture, int32_t shown, int32_t first, int32_t count);

// Draws shown row y (0: the top) of the picture shown shownWidth x
// shownHeight, its pixels columns.first to columns.first + count - 1, into
// out as 0xFFRRGGBB. lookup gives the colour of each palette index
// (unused at 24 bits). Rows beyond the end of the bits are left alone.
void ScaleDibRow(const DibView& dib, const uint32_t* lookup, int32_t shownHeight, int32_t y,
                 const ScaleSamples& columns, uint32_t* out);
