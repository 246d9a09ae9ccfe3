// GIF: what the reader keeps of the blocks it meets while a file loads, and
// the pieces the writer shares with its LZW encoder.
#pragma once
#include <cstddef>
#include <cstdint>

#include "formats/lzw_encoder.h"
#include "platform/base/file.h"
#include "platform/base/strings.h"

struct GifScreenDescriptor {
    uint16_t width, height;
    uint8_t packed, backgroundIndex, aspectRatio;
};

struct GifImageDescriptor {
    uint16_t left, top, width, height;
    uint8_t packed;
};

struct GifGraphicControl {
    uint8_t blockSize, packed;
    uint16_t delay;
    uint8_t transparentIndex, terminator;
};

struct GifPlainText {
    uint8_t blockSize;
    uint16_t gridLeft, gridTop, gridWidth, gridHeight;
    uint8_t cellWidth, cellHeight, foregroundIndex, backgroundIndex;
};

struct GifApplication {
    uint8_t blockSize;
    char identifier[8];
    uint8_t authentication[3];
};

struct GifBlockRecord {
    uint8_t control;            // the last block-introducing byte
    uint8_t label;              // the last extension label
    uint8_t subBlockSize;       // the current sub-block's size
    char header[6];             // signature and version
    GifScreenDescriptor screen;
    GifImageDescriptor image;
    GifGraphicControl graphicControl;
    GifPlainText plainText;
    GifApplication application;
    uint8_t rootSize;           // the LZW minimum code size of the current image
};
extern GifBlockRecord GifBlock;

// Decodes one image's LZW data from InputFile into CurrentImage.bits.
// 0 when done, 1 when the user cancelled, else an error code.
ErrorCode DecodeGifImage(bool interlaced);

// Writes the LZW code size and the image data sub-blocks of the picture to
// out: 0, or an error code. Pixels are masked to the colour table's size.
ErrorCode EncodeGifImage(File& out, uint8_t rootSize, uint8_t pixelMask);
// The same for the rows a source gives, one index per pixel.
ErrorCode EncodeGifRows(File& out, uint8_t rootSize, uint8_t pixelMask, const LzwPixelSource& source);
// Writes a block and pushes it to the disk, so that a full disk is blamed on
// the block that met it.
bool WriteGifBlock(File& out, const void* data, size_t size);

// The reader and the writer of CurrentImage.path.
ErrorCode ReadGif();
ErrorCode WriteGif();
