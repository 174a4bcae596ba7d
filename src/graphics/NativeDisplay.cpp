/*
 * Splits each channel mask of the screen's pixel format into a shift and a bit count.
 */
#include "graphics/NativeDisplay.h"

#include <bit>

namespace Lume {

namespace {

void DescribeMask(uint32_t mask, int32_t& bits, int32_t& shift)
{
    // countr_zero of 0 is 32, so an absent channel gets shift 0 here instead.
    if (mask == 0) {
        bits = 0;
        shift = 0;
        return;
    }
    // Mask 0x07E0 gives shift 5 and 11 - 5 = 6 bits.
    shift = std::countr_zero(mask);
    bits = std::bit_width(mask) - shift;
}

} // namespace

void NativeDisplay::SetPixelFormat(int32_t rgbBitCount, uint32_t redMask, uint32_t greenMask, uint32_t blueMask)
{
    mRGBBitCount = rgbBitCount;
    mRedMask = redMask;
    mGreenMask = greenMask;
    mBlueMask = blueMask;
    DescribeMask(redMask, mRedBits, mRedShift);
    DescribeMask(greenMask, mGreenBits, mGreenShift);
    DescribeMask(blueMask, mBlueBits, mBlueShift);
}

} // namespace Lume
