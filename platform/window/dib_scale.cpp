#include "platform/window/dib_scale.h"

#include <algorithm>
#include <array>

namespace {

// The samples of shown pixel d, written to out; returns how many.
int32_t SampleSpan(int32_t picture, int32_t shown, int32_t d, int32_t* out)
{
    int64_t begin = int64_t{d} * picture / shown;
    int64_t end = std::max(int64_t{d + 1} * picture / shown, begin + 1);
    int64_t span = end - begin;
    int32_t count = static_cast<int32_t>(std::min<int64_t>(span, kMaxScaleSamples));
    // The middles of count equal parts of the span.
    for (int32_t i = 0; i < count; ++i) out[i] = static_cast<int32_t>(begin + (2 * i + 1) * span / (2 * count));
    return count;
}

// A channel's sum is divided by the number of its samples as a multiplication
// by a reciprocal and a shift: exact for every sum that up to nine samples
// make (checked at compile time), and far cheaper than three divisions a pixel.
constexpr int kReciprocalShift = 16;
constexpr uint32_t kMostSamples = kMaxScaleSamples * kMaxScaleSamples;
constexpr uint32_t kMaxSum = kMostSamples * 255 + kMostSamples / 2;

constexpr uint32_t ReciprocalOf(uint32_t n)
{
    return ((1u << kReciprocalShift) + n - 1) / n;
}

constexpr bool ReciprocalsAreExact()
{
    for (uint32_t n = 1; n <= kMostSamples; ++n)
        for (uint32_t sum = 0; sum <= kMaxSum; ++sum)
            if ((sum * ReciprocalOf(n)) >> kReciprocalShift != sum / n) return false;
    return true;
}
static_assert(ReciprocalsAreExact(), "a multiplication stands in for each division");

constexpr auto kReciprocal = [] {
    std::array<uint32_t, kMostSamples + 1> table{};
    for (uint32_t n = 1; n < table.size(); ++n) table[n] = ReciprocalOf(n);
    return table;
}();

uint32_t Divided(uint32_t sum, uint32_t n)
{
    return (sum * kReciprocal[n]) >> kReciprocalShift;
}

// A pixel's colour as 0x00RRGGBB, from the row it lies in.
template <int kBits>
uint32_t PixelOf(const uint8_t* row, int32_t x, const uint32_t* lookup)
{
    if constexpr (kBits == 24) {
        const uint8_t* p = row + 3 * static_cast<size_t>(x);
        return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    } else if constexpr (kBits == 8) {
        return lookup[row[x]];
    } else if constexpr (kBits == 4) {
        return lookup[(row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F];
    } else {
        return lookup[(row[x / 8] >> (7 - x % 8)) & 1];
    }
}

// Adds a pixel's red and blue to redBlue (0x00RR00BB lanes), its green to green.
template <int kBits>
void AddSample(const uint8_t* row, int32_t x, const uint32_t* lookup, uint32_t& redBlue, uint32_t& green)
{
    if constexpr (kBits == 24) {
        // Straight from the bytes: blue, green, red.
        const uint8_t* p = row + 3 * static_cast<size_t>(x);
        redBlue += uint32_t{p[2]} << 16 | p[0];
        green += p[1];
    } else {
        uint32_t c = PixelOf<kBits>(row, x, lookup);
        redBlue += c & 0x00FF00FFu;
        green += (c >> 8) & 0xFFu;
    }
}

template <int kBits>
void ScaleRow(const uint8_t* const* rows, int32_t rowCount, const uint32_t* lookup, const ScaleSamples& columns,
              uint32_t* out)
{
    size_t count = columns.counts.size();
    for (size_t i = 0; i < count; ++i) {
        const int32_t* xs = columns.samples.data() + i * kMaxScaleSamples;
        int32_t n = columns.counts[i];
        if (n == 1 && rowCount == 1) {
            out[i] = 0xFF000000u | PixelOf<kBits>(rows[0], xs[0], lookup);
            continue;
        }
        // Red and blue side by side in 16-bit lanes: 9 samples of 255 fit.
        uint32_t redBlue = 0, green = 0;
        for (int32_t r = 0; r < rowCount; ++r)
            for (int32_t k = 0; k < n; ++k) AddSample<kBits>(rows[r], xs[k], lookup, redBlue, green);
        uint32_t samples = static_cast<uint32_t>(n * rowCount), half = samples / 2;
        uint32_t red = Divided((redBlue >> 16) + half, samples), blue = Divided((redBlue & 0xFFFF) + half, samples);
        uint32_t g = Divided(green + half, samples);
        out[i] = 0xFF000000u | red << 16 | g << 8 | blue;
    }
}

} // namespace

ScaleSamples SamplesOf(int32_t picture, int32_t shown, int32_t first, int32_t count)
{
    ScaleSamples s;
    s.first = first;
    s.samples.resize(static_cast<size_t>(count) * kMaxScaleSamples);
    s.counts.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        s.counts[i] = static_cast<uint8_t>(SampleSpan(picture, shown, first + i, &s.samples[i * kMaxScaleSamples]));
    return s;
}

void ScaleDibRow(const DibView& dib, const uint32_t* lookup, int32_t shownHeight, int32_t y,
                 const ScaleSamples& columns, uint32_t* out)
{
    uint64_t stride = DibStride(dib);
    int32_t ys[kMaxScaleSamples];
    int32_t rowCount = SampleSpan(dib.height, shownHeight, y, ys);
    const uint8_t* rows[kMaxScaleSamples];
    for (int32_t r = 0; r < rowCount; ++r) {
        uint64_t stored = static_cast<uint64_t>(dib.height - 1 - ys[r]);
        if ((stored + 1) * stride > dib.bitsSize) return;
        rows[r] = dib.bits + stored * stride;
    }
    switch (dib.bitCount) {
    case 24: ScaleRow<24>(rows, rowCount, lookup, columns, out); break;
    case 8: ScaleRow<8>(rows, rowCount, lookup, columns, out); break;
    case 4: ScaleRow<4>(rows, rowCount, lookup, columns, out); break;
    case 1: ScaleRow<1>(rows, rowCount, lookup, columns, out); break;
    default: break;
    }
}
