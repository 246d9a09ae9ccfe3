// Median cut over the picture's own colours while it has at most 32,768 of
// them, else over a histogram of 32,768 colour cells, each cell keeping the
// exact mean of its pixels: cells alone would leave a picture whose colours
// crowd into a few cells (a smooth sky) with as few palette entries. The box
// with the largest squared error is split where the two halves' error is
// least, then a few rounds of k-means settle the palette. A picture of 256
// colours or fewer keeps them all, exactly.
#include "formats/colour_quantizer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

constexpr uint32_t kCellBits = 5;
constexpr uint32_t kCells = 1u << (3 * kCellBits);
constexpr uint32_t kMaxColours = 256;
constexpr uint32_t kMaxDistinct = 32768;   // colours counted one by one
constexpr uint32_t kColourSlots = 65536;   // twice the colours counted: short probes
constexpr int kRefineRounds = 4;
constexpr uint32_t kRegionBits = 5;        // per channel: regions 8 wide
constexpr uint32_t kRegions = 1u << (3 * kRegionBits);
constexpr int32_t kRegionWidth = 256 >> kRegionBits;
constexpr uint16_t kUnlisted = 0xFFFF;

struct Cell {
    uint32_t count;
    uint64_t sum[3];                // red, green, blue
};

// What median cut works on: a colour's or a non-empty cell's pixel count and mean colour.
struct Sample {
    double weight;
    std::array<double, 3> mean;
};

// A box is a stretch of the samples; its sums give its error at once.
struct Box {
    uint32_t begin, end;
    double error;
};

struct Sums {
    double weight = 0;
    std::array<double, 3> colour{};
    double square = 0;

    void Add(const Sample& s)
    {
        weight += s.weight;
        for (int c = 0; c < 3; ++c) {
            colour[c] += s.weight * s.mean[c];
            square += s.weight * s.mean[c] * s.mean[c];
        }
    }
    // The squared distance of every pixel from the mean, samples taken at their means.
    double Error() const
    {
        if (weight == 0) return 0;
        double squareOfSum = colour[0] * colour[0] + colour[1] * colour[1] + colour[2] * colour[2];
        return square - squareOfSum / weight;
    }
};

Sums Minus(const Sums& a, const Sums& b)
{
    Sums d;
    d.weight = a.weight - b.weight;
    for (int c = 0; c < 3; ++c) d.colour[c] = a.colour[c] - b.colour[c];
    d.square = a.square - b.square;
    return d;
}

const uint8_t* PictureRow(uint32_t rowFromTop)
{
    const ImageRecord& image = CurrentImage;
    uint32_t row = static_cast<uint32_t>(image.infoHeader.height) - 1 - rowFromTop;
    return image.bits.data() + row * (size_t{image.rowBytes} + image.rowPad);
}

uint32_t Key(const uint8_t* bgr)
{
    return uint32_t{bgr[2]} << 16 | uint32_t{bgr[1]} << 8 | bgr[0];
}

uint32_t Slot(uint32_t key)
{
    return (key * 2654435761u) >> 16;       // the top 16 bits: kColourSlots
}

// The slot that holds key, or the empty one where it would go.
uint32_t FindSlot(const QuantizerRecord& q, uint32_t key)
{
    uint32_t slot = Slot(key);
    while (q.colourKeys[slot] != 0 && q.colourKeys[slot] != key + 1) slot = (slot + 1) % kColourSlots;
    return slot;
}

// Counts one more pixel of this colour; false when it would be colour
// kMaxDistinct + 1. The first 256 colours are also the exact palette.
bool CountColour(QuantizerRecord& q, uint32_t key, uint32_t& distinct)
{
    uint32_t slot = FindSlot(q, key);
    if (q.colourKeys[slot] != 0) {
        ++q.colourCounts[slot];
        return true;
    }
    if (distinct == kMaxDistinct) return false;
    q.colourKeys[slot] = key + 1;
    q.colourCounts[slot] = 1;
    if (distinct < kMaxColours) {
        q.exactIndices[slot] = static_cast<uint8_t>(distinct);
        q.palette.push_back(Rgb{uint8_t(key >> 16), uint8_t(key >> 8), uint8_t(key)});
    }
    ++distinct;
    return true;
}

// One pass over the picture: the cells, and its colours while there are at
// most kMaxDistinct. True when they were all counted.
bool Survey(QuantizerRecord& q, std::vector<Cell>& cells)
{
    const ImageRecord& image = CurrentImage;
    uint32_t width = static_cast<uint32_t>(image.infoHeader.width);
    uint32_t height = static_cast<uint32_t>(image.infoHeader.height);
    uint32_t distinct = 0;
    bool counting = true;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* p = PictureRow(y);
        for (uint32_t x = 0; x < width; ++x, p += 3) {
            Cell& cell = cells[(p[2] >> 3) << 10 | (p[1] >> 3) << 5 | p[0] >> 3];
            ++cell.count;
            cell.sum[0] += p[2];
            cell.sum[1] += p[1];
            cell.sum[2] += p[0];
            if (counting) counting = CountColour(q, Key(p), distinct);
        }
    }
    q.exact = distinct <= kMaxColours;
    return counting;
}

Sums BoxSums(const std::vector<Sample>& samples, const Box& box)
{
    Sums sums;
    for (uint32_t i = box.begin; i < box.end; ++i) sums.Add(samples[i]);
    return sums;
}

// Sorts the box's samples along axis and finds where a cut leaves the least
// error: the first sample of the upper half, and that error.
uint32_t BestCut(std::vector<Sample>& samples, const Box& box, int axis, double& error)
{
    std::sort(samples.begin() + box.begin, samples.begin() + box.end,
              [axis](const Sample& a, const Sample& b) { return a.mean[axis] < b.mean[axis]; });
    Sums whole = BoxSums(samples, box), lower;
    uint32_t cut = box.begin + 1;
    error = -1;
    for (uint32_t i = box.begin; i + 1 < box.end; ++i) {
        lower.Add(samples[i]);
        double e = lower.Error() + Minus(whole, lower).Error();
        if (error < 0 || e < error) {
            error = e;
            cut = i + 1;
        }
    }
    return cut;
}

void SplitBox(std::vector<Sample>& samples, std::vector<Box>& boxes, size_t which)
{
    Box box = boxes[which];
    int bestAxis = 0;
    double bestError = -1;
    for (int axis = 0; axis < 3; ++axis) {
        double error;
        BestCut(samples, box, axis, error);
        if (bestError < 0 || error < bestError) {
            bestError = error;
            bestAxis = axis;
        }
    }
    double unused;
    uint32_t cut = BestCut(samples, box, bestAxis, unused);
    boxes[which] = Box{box.begin, cut, BoxSums(samples, Box{box.begin, cut, 0}).Error()};
    boxes.push_back(Box{cut, box.end, BoxSums(samples, Box{cut, box.end, 0}).Error()});
}

std::vector<std::array<double, 3>> MedianCut(std::vector<Sample>& samples)
{
    std::vector<Box> boxes{Box{0, static_cast<uint32_t>(samples.size()), 0}};
    boxes[0].error = BoxSums(samples, boxes[0]).Error();
    while (boxes.size() < kMaxColours) {
        size_t worst = boxes.size();
        for (size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].end - boxes[i].begin > 1 && (worst == boxes.size() || boxes[i].error > boxes[worst].error))
                worst = i;
        if (worst == boxes.size()) break;
        SplitBox(samples, boxes, worst);
    }
    std::vector<std::array<double, 3>> means;
    for (const Box& box : boxes) {
        Sums sums = BoxSums(samples, box);
        means.push_back({sums.colour[0] / sums.weight, sums.colour[1] / sums.weight, sums.colour[2] / sums.weight});
    }
    return means;
}

double Distance(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    double r = a[0] - b[0], g = a[1] - b[1], bl = a[2] - b[2];
    return r * r + g * g + bl * bl;
}

// Each round moves every colour to the mean of the samples nearest to it.
void Refine(const std::vector<Sample>& samples, std::vector<std::array<double, 3>>& means)
{
    for (int round = 0; round < kRefineRounds; ++round) {
        std::vector<Sums> gathered(means.size());
        for (const Sample& s : samples) {
            size_t nearest = 0;
            for (size_t i = 1; i < means.size(); ++i)
                if (Distance(s.mean, means[i]) < Distance(s.mean, means[nearest])) nearest = i;
            gathered[nearest].Add(s);
        }
        for (size_t i = 0; i < means.size(); ++i)
            if (gathered[i].weight > 0)
                for (int c = 0; c < 3; ++c) means[i][c] = gathered[i].colour[c] / gathered[i].weight;
    }
}

uint8_t Rounded(double value)
{
    return static_cast<uint8_t>(std::clamp(value + 0.5, 0.0, 255.0));
}

std::vector<Sample> ColourSamples(const QuantizerRecord& q)
{
    std::vector<Sample> samples;
    for (uint32_t slot = 0; slot < kColourSlots; ++slot) {
        if (q.colourKeys[slot] == 0) continue;
        uint32_t key = q.colourKeys[slot] - 1;
        double red = key >> 16, green = key >> 8 & 0xFF, blue = key & 0xFF;
        samples.push_back(Sample{double(q.colourCounts[slot]), {red, green, blue}});
    }
    return samples;
}

std::vector<Sample> CellSamples(const std::vector<Cell>& cells)
{
    std::vector<Sample> samples;
    for (const Cell& cell : cells) {
        if (cell.count == 0) continue;
        double n = cell.count;
        samples.push_back(Sample{n, {double(cell.sum[0]) / n, double(cell.sum[1]) / n, double(cell.sum[2]) / n}});
    }
    return samples;
}

void ChoosePalette(QuantizerRecord& q, std::vector<Sample> samples)
{
    std::vector<std::array<double, 3>> means = MedianCut(samples);
    Refine(samples, means);
    q.palette.clear();
    for (const auto& m : means) q.palette.push_back(Rgb{Rounded(m[0]), Rounded(m[1]), Rounded(m[2])});
}

int32_t Square(int32_t v)
{
    return v * v;
}

// Squared distance from a channel value to the nearest and the farthest
// value of [low, low + kRegionWidth).
int32_t NearSquare(int32_t value, int32_t low)
{
    int32_t high = low + kRegionWidth - 1;
    return Square(value < low ? low - value : value > high ? value - high : 0);
}

int32_t FarSquare(int32_t value, int32_t low)
{
    return Square(std::max(std::abs(value - low), std::abs(value - (low + kRegionWidth - 1))));
}

// An entry can be nearest to some colour of a region only when its nearest
// point there is no farther than the farthest point of the entry that is
// closest at its farthest: every other entry is kept out exactly.
void ListRegionEntries(QuantizerRecord& q, uint32_t region)
{
    constexpr uint32_t kMask = (1u << kRegionBits) - 1;
    int32_t low[3] = {int32_t(region >> (2 * kRegionBits)) * kRegionWidth,
                      int32_t((region >> kRegionBits) & kMask) * kRegionWidth, int32_t(region & kMask) * kRegionWidth};
    int32_t near[kMaxColours];
    int32_t bound = INT32_MAX;
    for (size_t i = 0; i < q.palette.size(); ++i) {
        const Rgb& c = q.palette[i];
        near[i] = NearSquare(c.red, low[0]) + NearSquare(c.green, low[1]) + NearSquare(c.blue, low[2]);
        bound = std::min(bound, FarSquare(c.red, low[0]) + FarSquare(c.green, low[1]) + FarSquare(c.blue, low[2]));
    }
    uint8_t* entries = q.regionEntries.get() + region * q.palette.size();
    uint16_t count = 0;
    for (size_t i = 0; i < q.palette.size(); ++i)
        if (near[i] <= bound) entries[count++] = static_cast<uint8_t>(i);
    q.regionCount[region] = count;
}

// Colours crowded into one region list most of the palette there, so each
// colour's answer is kept: dithering meets the same few colours again and again.
uint8_t Nearest(QuantizerRecord& q, int32_t red, int32_t green, int32_t blue)
{
    uint32_t key = uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
    uint32_t slot = Slot(key);
    if (q.nearestKeys[slot] == key + 1) return q.nearestIndices[slot];
    constexpr uint32_t kShift = 8 - kRegionBits;
    uint32_t region = uint32_t(red) >> kShift << (2 * kRegionBits) | uint32_t(green) >> kShift << kRegionBits |
                      uint32_t(blue) >> kShift;
    if (q.regionCount[region] == kUnlisted) ListRegionEntries(q, region);
    const uint8_t* entries = q.regionEntries.get() + region * q.palette.size();
    uint8_t best = 0;
    int32_t bestDistance = INT32_MAX;
    for (uint16_t k = 0; k < q.regionCount[region]; ++k) {
        const Rgb& c = q.palette[entries[k]];
        int32_t d = Square(red - c.red) + Square(green - c.green) + Square(blue - c.blue);
        if (d < bestDistance) {
            bestDistance = d;
            best = entries[k];
        }
    }
    q.nearestKeys[slot] = key + 1;
    q.nearestIndices[slot] = best;
    return best;
}

// Floyd-Steinberg, serpentine: rows alternate direction, so that the error
// does not drift one way. Each row of errors has a pixel of margin at both ends.
void DitherRow(QuantizerRecord& q, uint32_t rowFromTop, uint8_t* indices)
{
    const uint8_t* p = PictureRow(rowFromTop);
    int32_t width = CurrentImage.infoHeader.width;
    size_t rowLength = 3 * (size_t(width) + 2);
    int32_t* here = q.errors.data() + (rowFromTop % 2) * rowLength;
    int32_t* next = q.errors.data() + ((rowFromTop + 1) % 2) * rowLength;
    std::fill(next, next + rowLength, 0);
    bool forward = rowFromTop % 2 == 0;
    int32_t step = forward ? 1 : -1;
    for (int32_t i = 0; i < width; ++i) {
        int32_t x = forward ? i : width - 1 - i;
        int32_t* e = here + 3 * (x + 1);
        int32_t* below = next + 3 * (x + 1);
        int32_t wanted[3];
        for (int c = 0; c < 3; ++c) wanted[c] = std::clamp(p[3 * x + 2 - c] + (e[c] + 8) / 16, 0, 255);
        uint8_t index = Nearest(q, wanted[0], wanted[1], wanted[2]);
        indices[x] = index;
        const Rgb& got = q.palette[index];
        const int32_t error[3] = {wanted[0] - got.red, wanted[1] - got.green, wanted[2] - got.blue};
        for (int c = 0; c < 3; ++c) {
            e[3 * step + c] += 7 * error[c];
            below[-3 * step + c] += 3 * error[c];
            below[c] += 5 * error[c];
            below[3 * step + c] += error[c];
        }
    }
}

} // namespace

ErrorCode QuantizePicture(QuantizerRecord& q)
{
    size_t width = static_cast<size_t>(CurrentImage.infoHeader.width);
    q.palette.clear();
    try {
        std::vector<Cell> cells(kCells);
        q.colourKeys.assign(kColourSlots, 0);
        q.colourCounts.assign(kColourSlots, 0);
        q.exactIndices.assign(kColourSlots, 0);
        bool allCounted = Survey(q, cells);
        if (q.exact) return kOk;
        q.errors.assign(2 * 3 * (width + 2), 0);
        ChoosePalette(q, allCounted ? ColourSamples(q) : CellSamples(cells));
    } catch (const std::bad_alloc&) {
        return kLineBufferMemory;
    }
    // At most 8 MB, of which only the regions the pixels meet are touched.
    try {
        q.regionCount.assign(kRegions, kUnlisted);
        q.nearestKeys.assign(kColourSlots, 0);
        q.nearestIndices.assign(kColourSlots, 0);
        q.regionEntries.reset(new uint8_t[kRegions * q.palette.size()]);
    } catch (const std::bad_alloc&) {
        return kLineBufferMemory;
    }
    return kOk;
}

void MapRow(QuantizerRecord& q, uint32_t rowFromTop, uint8_t* indices)
{
    if (!q.exact) {
        DitherRow(q, rowFromTop, indices);
        return;
    }
    const uint8_t* p = PictureRow(rowFromTop);
    uint32_t width = static_cast<uint32_t>(CurrentImage.infoHeader.width);
    for (uint32_t x = 0; x < width; ++x, p += 3) indices[x] = q.exactIndices[FindSlot(q, Key(p))];
}
