// Crop mode: the selection held as four margins, drawn over the picture, and
// the cut that rewrites the picture's rows in place.
#include <algorithm>
#include <cstring>

#include "core/display.h"
#include "core/image.h"
#include "core/state.h"
#include "platform/window/message_box.h"
#include "resources/commands.h"
#include "shell/shell.h"

namespace {

enum Side { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };

// Repaints only what a moved edge uncovered or covered, without erase; the
// strip in picture pixels, shown as fit or zoom show them.
void InvalidateStrip(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    Rect strip = PictureToClient(Rect{left, top, right, bottom});
    if (!RectEmpty(strip)) InvalidateArea(Shell.mainWindow, &strip, false);
}

// One axis's two margins after a drag; within a pixel of the anchor they stay.
struct Axis {
    int32_t low, high;      // left and right (or top and bottom) margins
};

Axis DragAxis(int32_t anchor, int32_t drag, int32_t size, int32_t low, int32_t high)
{
    if (anchor - drag > 1) return Axis{drag < 0 ? 0 : drag, size - anchor};
    if (drag - anchor > 1) return Axis{anchor, drag >= size ? 0 : size - drag};
    return Axis{low, high};
}

// Copies one kept row of newWidth pixels whose first pixel lies `shift`
// bits into the byte at source (p pixels a byte, `remainder` of them cut from
// that first byte). The destination never lies ahead of the source, so rows
// are rewritten in place; no byte past the last kept pixel is read.
void CopyShifted(uint8_t* destination, const uint8_t* source, uint32_t rowBytes, int32_t newWidth,
                 int32_t perByte, int32_t remainder, unsigned shift)
{
    if (shift == 0) {
        if (destination != source) std::memmove(destination, source, rowBytes);
        return;
    }
    int64_t count = 0;
    for (;;) {
        *destination = static_cast<uint8_t>(*source++ << shift);
        count += perByte - remainder;
        if (count >= newWidth) return;
        *destination = static_cast<uint8_t>(*destination | *source >> (8 - shift));
        ++destination;
        count += remainder;
        if (count >= newWidth) return;
    }
}

} // namespace

void ToggleCropMode()
{
    if (!CurrentImage.deviceBitmap) return;
    StopShow();
    CropSelection.cropMode = CropSelection.cropMode ? 0 : 1;
    CheckMenuCommand(Shell.menu, kCmdCrop, CropSelection.cropMode != 0);
    if (CropSelection.cropMode) DeleteDropList();
    else InvalidateImageArea();
    std::fill(std::begin(CropSelection.margins), std::end(CropSelection.margins), 0);
    CropSelection.anchor = CropSelection.dragPoint = Point{0, 0};
    InvalidateStatusField(kStatusProgress);
    InvalidateStatusField(kStatusMode);
}

void BeginCropSelection(int16_t x, int16_t y)
{
    if (CropSelection.cropMode) ToggleCropMode();
    if (!PointInImage(x, y)) return;
    ToggleCropMode();
    CropSelection.anchor = CropSelection.dragPoint = ClientToPicture(x, y);
    AdjustCropMargins(CropSelection.anchor.x, CropSelection.anchor.y, 0, 0);
}

void DragCropSelection(uint16_t keys, int16_t x, int16_t y)
{
    if (!(keys & MK_LBUTTON) || !CropSelection.cropMode) return;
    CropSelectionRecord& c = CropSelection;
    c.dragPoint = ClientToPicture(x, y);
    const int32_t* m = c.margins;
    Axis across = DragAxis(c.anchor.x, c.dragPoint.x, PictureWidth(), m[kLeft], m[kRight]);
    Axis down = DragAxis(c.anchor.y, c.dragPoint.y, PictureHeight(), m[kTop], m[kBottom]);
    AdjustCropMargins(across.low - m[kLeft], down.low - m[kTop], across.high - m[kRight], down.high - m[kBottom]);
}

void AdjustCropMargins(int32_t dl, int32_t dt, int32_t dr, int32_t db)
{
    if (!CurrentImage.deviceBitmap) return;
    int32_t w = PictureWidth(), h = PictureHeight();
    const Rect p{0, 0, w, h};
    int32_t* m = CropSelection.margins;
    const int32_t old[4] = {m[0], m[1], m[2], m[3]};
    if (dl != 0) {
        int32_t n = m[kLeft] + dl;
        if (n + m[kRight] < w && n >= 0) {
            m[kLeft] = n;
            InvalidateStrip(p.left + std::min(old[kLeft], n), p.top + m[kTop], p.left + std::max(old[kLeft], n),
                            p.bottom - m[kBottom]);
        }
    }
    if (dt != 0) {
        int32_t n = m[kTop] + dt;
        if (n + m[kBottom] < h && n >= 0) {
            m[kTop] = n;
            InvalidateStrip(p.left + m[kLeft], p.top + std::min(old[kTop], n), p.right - m[kRight],
                            p.top + std::max(old[kTop], n));
        }
    }
    if (dr != 0 && dr + m[kLeft] + m[kRight] < w && dr + m[kRight] >= 0) {
        m[kRight] += dr;
        InvalidateStrip(p.right - std::max(old[kRight], m[kRight]), p.top + m[kTop],
                        p.right - std::min(old[kRight], m[kRight]), p.bottom - m[kBottom]);
    }
    if (db != 0 && db + m[kTop] + m[kBottom] < h && db + m[kBottom] >= 0) {
        m[kBottom] += db;
        InvalidateStrip(p.left + m[kLeft], p.bottom - std::max(old[kBottom], m[kBottom]), p.right - m[kRight],
                        p.bottom - std::min(old[kBottom], m[kBottom]));
    }
    if (!std::equal(old, old + 4, m)) InvalidateStatusField(kStatusProgress);
}

void DrawCropMargins(DeviceContext& dc, const Rect& paint)
{
    bool background = Settings.backgroundCroppedArea != 0, invert = Settings.invertCroppedArea != 0;
    Colour brush = PaletteIndexColour(CurrentImage.backgroundIndex);
    int32_t w = PictureWidth(), h = PictureHeight();
    const int32_t* m = CropSelection.margins;
    // The left and right margins take the corners, so no pixel is drawn twice.
    const Rect pieces[4] = {
        PictureToClient(Rect{0, 0, m[kLeft], h}),
        PictureToClient(Rect{m[kLeft], 0, w - m[kRight], m[kTop]}),
        PictureToClient(Rect{w - m[kRight], 0, w, h}),
        PictureToClient(Rect{m[kLeft], h - m[kBottom], w - m[kRight], h}),
    };
    for (int side = 0; side < 4; ++side) {
        if (m[side] <= 0 || !RectsMeet(pieces[side], paint)) continue;
        if (background) FillArea(dc, pieces[side], brush);
        else if (!invert) FillArea(dc, pieces[side], RgbColour(0, 0, 0));
        if (invert) InvertArea(dc, pieces[side]);
    }
}

bool CropImage(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    ImageRecord& image = CurrentImage;
    BitmapInfoHeader& header = image.infoHeader;
    if (!image.deviceBitmap || !image.complete || header.compression != 0) return false;
    // A negative margin cuts nothing; it must not let the other side cut past the edge.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::max(right, 0);
    bottom = std::max(bottom, 0);
    bool vertical = (top > 0 || bottom > 0) && int64_t{top} + bottom < header.height;
    bool horizontal = (left > 0 || right > 0) && int64_t{left} + right < header.width;
    if (!vertical && !horizontal) return true;

    uint32_t oldStride = image.rowBytes + image.rowPad;
    uint32_t firstRow = 0;                       // rows are bottom-up: the bottom ones come first
    if (vertical) {
        header.height -= top + bottom;
        firstRow = static_cast<uint32_t>(bottom);
    }
    uint32_t byteOffset = 0;
    int32_t perByte = 1, remainder = 0;
    if (horizontal) {
        switch (header.bitCount) {
        case 1: perByte = 8; break;
        case 4: perByte = 2; break;
        default: break;
        }
        // Pictures of 24 bits lose whole pixels of 3 bytes.
        byteOffset = static_cast<uint32_t>(left / perByte) * (header.bitCount == 24 ? 3 : 1);
        remainder = left % perByte;

        header.width -= left + right;
        image.rowBytes = RowBytes(header);
        image.rowPad = RowPadding(header);
    }
    uint32_t newStride = image.rowBytes + image.rowPad;
    unsigned shift = static_cast<unsigned>(remainder * header.bitCount);
    // One pass over the kept rows, in block order: each moves down and left at
    // most, so the block is rewritten in place with no second copy.
    if (firstRow != 0 || byteOffset != 0 || shift != 0 || newStride != oldStride) {
        uint8_t* bits = image.bits.data();
        for (uint32_t row = 0; row < static_cast<uint32_t>(header.height); ++row) {
            const uint8_t* source = bits + size_t{row + firstRow} * oldStride + byteOffset;
            CopyShifted(bits + size_t{row} * newStride, source, image.rowBytes, header.width, perByte, remainder,
                        shift);
        }
    }
    header.sizeImage = ImageSize(header);
    image.bits.resize(header.sizeImage);
    image.bitmapInfo.header = header;
    InvalidateArea(Shell.mainWindow, nullptr, true);
    LayoutView();
    return true;
}

void ApplyCrop()
{
    if (!CropSelection.cropMode) return;
    const int32_t* m = CropSelection.margins;
    if (CropImage(m[kLeft], m[kTop], m[kRight], m[kBottom])) {
        ToggleCropMode();
    } else {
        Beep(MB_ICONASTERISK);
    }
}
