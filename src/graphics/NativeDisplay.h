// The pixel format of the screen, which images read to convert between 32-bit
// ARGB pixels and native ones. The display derives from it.
#pragma once

#include <cstdint>

namespace Lume {

class NativeDisplay {
public:
    NativeDisplay() = default;
    virtual ~NativeDisplay() = default;

    // Takes the three channel masks and derives each channel's width and lowest bit.
    void SetPixelFormat(int32_t rgbBitCount, uint32_t redMask, uint32_t greenMask, uint32_t blueMask);

    int32_t mRGBBitCount = 0;
    uint32_t mRedMask = 0;
    uint32_t mGreenMask = 0;
    uint32_t mBlueMask = 0;
    int32_t mRedBits = 0;
    int32_t mGreenBits = 0;
    int32_t mBlueBits = 0;
    int32_t mRedShift = 0;
    int32_t mGreenShift = 0;
    int32_t mBlueShift = 0;
};

} // namespace Lume
