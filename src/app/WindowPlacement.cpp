#include "app/WindowPlacement.h"

namespace Lume {

namespace {
// Distance kept from the edges of the usable area.
constexpr int kEdgeMargin = 4;

// The window's far edge must stay strictly inside the margin.
int KeepInside(int position, int size, int areaStart, int areaSize)
{
    if (position < areaStart + kEdgeMargin)
        position = areaStart + kEdgeMargin;
    const int limit = areaStart + areaSize - kEdgeMargin;
    if (position + size >= limit)
        position = limit - size - 1;
    return position;
}
} // namespace

WindowPosition PlaceWindow(int preferredX, int preferredY, int outerWidth, int outerHeight,
                           const Platform::DesktopArea& workArea)
{
    if (preferredX == -1) {
        return {workArea.x + (workArea.width - outerWidth) / 2,
                workArea.y + int((workArea.height - outerHeight) * 0.382)};
    }
    return {KeepInside(preferredX, outerWidth, workArea.x, workArea.width),
            KeepInside(preferredY, outerHeight, workArea.y, workArea.height)};
}

} // namespace Lume
