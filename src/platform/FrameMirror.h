// A copy of the last frame a presenter showed, so that it converts and sends on only
// the pixels that changed since: an idle screen where a fountain plays changes a few
// rows a frame, and the rest need neither widening nor a trip to the display.
#pragma once

#include "platform/Presenter.h"

#include <cstdint>
#include <vector>

namespace Lume::Platform {

class FrameMirror {
public:
    // Bands of changed rows are kept apart up to this count, then merged.
    static constexpr int kMaxBands = 16;

    // Forgets the copy: the next Update takes every pixel as changed. Callers forget
    // whenever what they copy into no longer holds the pixels they gave it.
    void Reset();

    // Compares the frame's part `area` (which must lie inside the frame) with the copy,
    // keeps the frame's pixels there, and returns the parts that changed in frame
    // coordinates: bands of consecutive changed rows, each as wide as the changed spans
    // of its rows together; empty when nothing changed. Another frame size, format or
    // area counts as a change of the whole area. When dest is given, every changed span
    // is written there widened to 0xAARRGGBB (ConvertRowToArgb); dest is the area's
    // top-left pixel, destPitch the distance between its rows in bytes.
    const std::vector<PresentRect>& Update(const FrameView& frame, const PresentRect& area, uint32_t* dest,
                                           int destPitch);

private:
    void AddChangedSpan(int y, int firstX, int endX);

    std::vector<uint8_t> mPixels; // the area's rows, packed, in the frame's format
    std::vector<PresentRect> mChanged;
    PresentRect mArea;
    int mFrameWidth = 0;
    int mFrameHeight = 0;
    PixelFormat mFormat = PixelFormat::Argb8888;
    bool mValid = false;
};

} // namespace Lume::Platform
