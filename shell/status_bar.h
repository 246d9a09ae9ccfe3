// The status bar along the bottom of the main window: the file's name, the
// progress of a load or save (then the file or crop size), and the mode. It
// keeps no text of its own; every paint reads the current state (a refresh
// that would draw a box as it already shows is left out).
#pragma once
#include <cstdint>

#include "core/image.h"
#include "platform/window/paint.h"
#include "platform/window/window.h"

// Its boxes, left to right, show the fields kStatusFileName to kStatusMode.
constexpr int kStatusBoxCount = kStatusMode - kStatusFileName + 1;

struct StatusBarLayoutRecord {
    int16_t borderX;
    int16_t borderY;
    int16_t barHeight;
    int16_t boxHeight;
    int16_t fieldGap;
    int16_t topMargin;
    int16_t bottomMargin;
    int16_t fieldWidth[kStatusBoxCount];
    FontId font;
    uint16_t shown;                 // placed and visible
};
extern StatusBarLayoutRecord StatusBarLayout;

int32_t STATUSBARPROCESS(WindowId window, uint16_t message, uint16_t wParam, int32_t lParam);
void InitStatusBar();
void PaintStatusBar();
void PlaceStatusBar();
// The shell's halves of the core's InvalidateStatusField and
// RefreshStatusField (installed in Display): mark a field (any other
// number: the whole bar) for the next paint, or repaint it at once.
void InvalidateStatusBarField(StatusField field);
void RepaintStatusBarField(StatusField field);
