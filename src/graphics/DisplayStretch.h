// Where a point of the game's logical screen lies in the window's client
// area when the frame is stretched to fill it.
#pragma once

namespace Lume {

// What the display knows about its stretching.
struct DisplayStretch {
    // The frame is shown at its own size: nothing is converted.
    bool nativeSize = false;
    float gameWidth = 1024.0f;
    float gameHeight = 768.0f;
    float clientWidth = 1024.0f;
    float clientHeight = 768.0f;
};

struct StretchedPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// The same aspect scales each axis by its own ratio; a relatively wider
// client scales both by the height ratio and centres horizontally, a taller
// one by the width ratio and centres vertically. Native size, or a client or
// game size that is not positive, leaves the point as it is.
StretchedPoint GameToWindow(const DisplayStretch& stretch, float x, float y);

} // namespace Lume
