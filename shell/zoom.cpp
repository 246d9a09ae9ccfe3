// Fit and zoom: the keys, Ctrl with the wheel, and "Fit to Window".
#include <algorithm>

#include "core/image.h"
#include "core/state.h"
#include "resources/commands.h"
#include "shell/shell.h"
#include "shell/status_bar.h"

namespace {

Point ViewCentre()
{
    Rect view = ViewportRect();
    return Point{(view.left + view.right) / 2, (view.top + view.bottom) / 2};
}

// Shows the picture fitted or at a step; the picture's point under the
// anchor stays under it as far as the scroll bars reach.
void Rezoom(bool fit, uint16_t step, Point anchor)
{
    int64_t fromX = anchor.x - View.originX, fromY = anchor.y - View.originY;
    int64_t oldWidth = ShownWidth(), oldHeight = ShownHeight();
    Settings.fitImage = fit ? 1 : 0;
    CheckMenuCommand(Shell.menu, kCmdFit, fit);
    View.zoomStep = step;
    if (!CurrentImage.deviceBitmap) return;
    LayoutView();
    ScrollViewTo(fromX * ShownWidth() / oldWidth - anchor.x, fromY * ShownHeight() / oldHeight - anchor.y);
    InvalidateStatusField(kStatusProgress);
}

} // namespace

void ZoomBy(int direction, Point anchor)
{
    uint16_t step = ZoomStepBeyond(direction);
    if (step < kZoomStepCount) Rezoom(false, step, anchor);
}

void ZoomBy(int direction)
{
    ZoomBy(direction, ViewCentre());
}

void ShowActualSize()
{
    if (CurrentImage.deviceBitmap) Rezoom(false, kActualSizeStep, ViewCentre());
}

void ToggleFit()
{
    Rezoom(!Settings.fitImage, View.zoomStep, ViewCentre());
}

int32_t ZoomPercent()
{
    int32_t w = PictureWidth(), h = PictureHeight();
    if (!CurrentImage.deviceBitmap || (ShownWidth() == w && ShownHeight() == h)) return 0;
    bool across = w >= h;
    int64_t shown = across ? ShownWidth() : ShownHeight(), own = across ? w : h;
    return static_cast<int32_t>(std::max<int64_t>(1, (shown * 100 + own / 2) / own));
}
