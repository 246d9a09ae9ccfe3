// The Exif orientation of a JPEG, and the decoded rows put where it says.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/base/strings.h"

// The orientation tag of an APP1 segment's data ("Exif", two zeros, then a
// TIFF header and its first directory): 1 to 8, or 1 when the segment is not
// Exif, holds no tag, or is damaged.
uint16_t ExifOrientation(const uint8_t* data, size_t length);

// Orientations 5 to 8 turn the picture a quarter: its rows become columns.
bool OrientationSwapsAxes(uint16_t orientation);

// The picture row counted from the top (the rows are stored bottom-up).
uint8_t* PictureRowFromTop(int32_t row);

// Puts one decoded row (sourceRow of sourceHeight, width pixels of
// pixelBytes each) where the orientation turns it in CurrentImage, which is
// already laid out upright.
void PlaceSourceRow(const uint8_t* pixels, unsigned pixelBytes, uint32_t width, uint32_t sourceHeight,
                    uint32_t sourceRow, uint16_t orientation);

// After each decoded row: progress, a yield, and the picture row or column it
// became repainted. kCancelled when the user cleared the picture meanwhile.
ErrorCode ShowFinishedSourceRow(uint32_t sourceRow, uint32_t sourceHeight, uint16_t orientation);
