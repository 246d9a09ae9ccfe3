// The two steps every raster reader's load ends with.
#pragma once
#include <cstdint>

#include "core/display.h"
#include "core/image.h"

// What a finished load records of the picture it read.
struct PictureFormat {
    FormatId formatId;
    SubFormat subFormat;
    uint16_t bitsPerPixel;
};

// The picture, its size known, decoded under the busy cursor with the view
// laid out for it; the cursor goes back whatever decode returns. A template,
// so that each reader's decoder is still compiled into the reader.
template <typename Decode>
ErrorCode DecodeUnderBusyCursor(Decode decode)
{
    CursorKind savedCursor = BeginBusyCursor();
    Display.layoutView();
    ErrorCode code = decode();
    EndBusyCursor(savedCursor);
    return code;
}

// The picture's format recorded, then FinishLoad with the size of the file read.
void FinishPictureLoad(PictureFormat format);
