// A true-colour picture's colours cut down to a palette of at most 256, and
// its rows mapped to that palette one at a time, top first, for a writer of
// palette files. The picture itself stays as it is.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/image.h"
#include "platform/base/strings.h"

struct QuantizerRecord {
    std::vector<Rgb> palette;       // 1 to 256 colours
    bool exact;                     // the picture has no other colours: rows map without dithering
    // The rest is the quantizer's own.
    std::vector<uint32_t> colourKeys;   // open addressing: colour + 1; 0 is an empty slot
    std::vector<uint32_t> colourCounts; // its pixels
    std::vector<uint8_t> exactIndices;  // its entry, for the first 256 colours
    // For each of 32,768 colour regions, the palette entries that can be
    // nearest to a colour in it, listed when a pixel first falls there: the
    // first regionCount[r] entries of row r of regionEntries (a row a
    // palette long).
    std::vector<uint16_t> regionCount;
    std::unique_ptr<uint8_t[]> regionEntries;
    // The nearest entry of colours met lately, by colour slot: colour + 1 (0: none), and the entry.
    std::vector<uint32_t> nearestKeys;
    std::vector<uint8_t> nearestIndices;
    std::vector<int32_t> errors;        // Floyd-Steinberg: two rows of spread error, 16ths
};

// Chooses the palette of CurrentImage (24 bits): kOk, or kLineBufferMemory.
ErrorCode QuantizePicture(QuantizerRecord& quantizer);
// Row rowFromTop as palette indices, one per pixel. More than 256 colours
// are dithered (Floyd-Steinberg), so the rows must come in order from the top.
void MapRow(QuantizerRecord& quantizer, uint32_t rowFromTop, uint8_t* indices);
