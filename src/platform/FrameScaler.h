// Scales 0xAARRGGBB pictures on the processor, as a presenter without a usable GPU
// shows a frame on a larger or smaller output: filtered the way GPUs sample textures
// bilinearly (pixel centres aligned, edges clamped, 8-bit weights) or nearest.
// Any rectangle of the output can be drawn alone, so that only what a change in
// the picture reaches is drawn again.
#pragma once

#include "platform/Presenter.h"

#include <cstdint>
#include <vector>

namespace Lume::Platform {

class FrameScaler {
public:
    FrameScaler() = default;
    FrameScaler(int sourceWidth, int sourceHeight, int outputWidth, int outputHeight, bool linear);

    bool Fits(int sourceWidth, int sourceHeight, int outputWidth, int outputHeight, bool linear) const
    {
        return sourceWidth == mSourceWidth && sourceHeight == mSourceHeight && outputWidth == OutputWidth() &&
               outputHeight == OutputHeight() && linear == mLinear;
    }
    int OutputWidth() const { return int(mColumns.size()); }
    int OutputHeight() const { return int(mRows.size()); }

    // The output pixels that read any pixel of a rectangle of the source; empty
    // (no area) when none does.
    PresentRect Reach(const PresentRect& changed) const;

    // Draws the output rectangle `part` (which must lie inside the output). source
    // is the picture's top-left pixel and dest the output's; pitches are in bytes.
    void Draw(const uint32_t* source, int sourcePitch, uint32_t* dest, int destPitch, const PresentRect& part);

private:
    // An output pixel's two source pixels along one axis and the second one's
    // weight out of 256.
    struct Tap {
        int first = 0;
        int second = 0;
        uint32_t weight = 0;
    };
    static std::vector<Tap> Taps(int sourceLength, int outputLength, bool linear);
    static void Span(const std::vector<Tap>& taps, int changedFirst, int changedEnd, int& first, int& end);
    // Output columns [first, end) of one source row, filtered across.
    void FilterRow(const uint32_t* sourceRow, int first, int end, uint32_t* out) const;

    std::vector<Tap> mColumns;
    std::vector<Tap> mRows;
    int mSourceWidth = 0;
    int mSourceHeight = 0;
    bool mLinear = false;
    // Two source rows filtered across, for the output rows between them.
    std::vector<uint32_t> mUpper;
    std::vector<uint32_t> mLower;
};

} // namespace Lume::Platform
