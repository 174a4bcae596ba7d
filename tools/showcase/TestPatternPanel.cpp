/*
 * Draws the pattern from top to bottom in bands whose heights are fractions of the area, then lays
 * the diagonals and the border over them. For a height of 100 the bars take 40 rows, the grey ramp
 * 10, the channel ramps 5 each, and the checkerboard the rest from row 65.
 */
#include "TestPatternPanel.h"

namespace Lume::Showcase {

void DrawTestPattern(Canvas& canvas, const Rect& area)
{
    static constexpr uint32_t kBars[8] = {0xFFFFFFFF, 0xFFFFFF00, 0xFF00FFFF, 0xFF00FF00,
                                          0xFFFF00FF, 0xFFFF0000, 0xFF0000FF, 0xFF000000};
    const int w = area.width;
    const int h = area.height;
    // The ramps and diagonals divide by w - 1, which would be zero for a width of 1.
    if (w < 2 || h < 2)
        return;
    canvas.FillRect(area, 0xFF202020);

    const int barsBottom = h * 2 / 5;
    for (int i = 0; i < 8; ++i) {
        // Taking both edges from the same formula leaves no gap or overlap when the width is no
        // multiple of 8: a width of 100 puts edges at 0, 12, 25, 37 and 50.
        const int left = w * i / 8;
        const int right = w * (i + 1) / 8;
        canvas.FillRect({area.x + left, area.y, right - left, barsBottom}, kBars[i]);
    }

    // Grey ramp, then one ramp per channel.
    const int rampTop = barsBottom;
    const int rampHeight = h / 10;
    for (int x = 0; x < w; ++x) {
        const uint32_t v = uint32_t(x * 255 / (w - 1));
        canvas.FillRect({area.x + x, area.y + rampTop, 1, rampHeight}, 0xFF000000 | v << 16 | v << 8 | v);
        for (int channel = 0; channel < 3; ++channel) {
            const int top = rampTop + rampHeight + channel * (rampHeight / 2);
            // The shift is 16, 8, then 0, which gives red, green and blue.
            canvas.FillRect({area.x + x, area.y + top, 1, rampHeight / 2}, 0xFF000000 | v << (16 - 8 * channel));
        }
    }

    // Checkerboard of 8-pixel squares.
    const int checkTop = rampTop + rampHeight + 3 * (rampHeight / 2);
    for (int y = checkTop; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool white = ((x / 8) + ((y - checkTop) / 8)) % 2 == 0;
            canvas.SetPixel(area.x + x, area.y + y, white ? 0xFFE0E0E0 : 0xFF303030);
        }
    }

    for (int x = 0; x < w; ++x) {
        // Scaling by h - 1 over w - 1 makes the lines end exactly in the corners.
        const int y = x * (h - 1) / (w - 1);
        canvas.SetPixel(area.x + x, area.y + y, 0xFFFF8000);
        canvas.SetPixel(area.x + x, area.y + h - 1 - y, 0xFFFF8000);
    }
    canvas.FrameRect(area, 0xFFFFFFFF);
}

} // namespace Lume::Showcase
