// The built-in "scrollbar" class: a child window with a range and a position.
// A click on an arrow sends the parent SB_LINEUP / SB_LINEDOWN, on the track
// SB_PAGEUP / SB_PAGEDOWN; dragging the thumb sends SB_THUMBTRACK and, on
// release, SB_THUMBPOSITION with the new position; every gesture ends with
// SB_ENDSCROLL. The bar's own position is for its owner to set.
#pragma once
#include <cstdint>

#include "platform/window/window.h"

void SetScrollBarRange(WindowId bar, int32_t minimum, int32_t maximum, bool redraw);
// Keeps the position inside the range; returns the previous position.
int32_t SetScrollBarPosition(WindowId bar, int32_t position, bool redraw);
void ScrollBarRange(WindowId bar, int32_t& minimum, int32_t& maximum);
int32_t ScrollBarPosition(WindowId bar);
