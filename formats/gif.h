// GIF: what the reader keeps of the blocks it meets while a file loads.
#pragma once
#include <cstdint>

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
uint16_t DecodeGifImage(bool interlaced);
