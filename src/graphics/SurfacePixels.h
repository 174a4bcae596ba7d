// Pixel access and the packed 16-bit form shared by the surface drawing routines
// of surface images. Internal to the graphics library.
#pragma once

#include "graphics/DDInterface.h"
#include "graphics/NativeSurface.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

namespace Lume::SurfacePixels {

inline constexpr uint32_t kPacked565 = 0x07E0F81F;
inline constexpr uint32_t kPacked555 = 0x03E07C1F;

// The packing mask of a 565 or 555 layout; 0 for any other.
inline uint32_t PackedMask(const SurfaceFormat& format)
{
    if (format.bitCount != 16)
        return 0;
    if (format.greenMask == 0x07E0)
        return kPacked565;
    if (format.greenMask == 0x03E0)
        return kPacked555;
    return 0;
}

// Green goes to the high half, red and blue stay in the low half, with room between
// the fields for one multiplication to scale all three.
inline uint32_t Spread(uint32_t value, uint32_t packed)
{
    return (value | value << 16) & packed;
}

inline uint32_t Fold(uint32_t packed)
{
    return (packed | packed >> 16) & 0xFFFF;
}

inline int32_t ColorChannel(const Color& color, int c)
{
    return c == 0 ? color.mRed : c == 1 ? color.mGreen : color.mBlue;
}

// The masks of a locked surface with the display's widths, shifts and add tables,
// channel by channel: 0 red, 1 green, 2 blue.
class Channels {
public:
    Channels(const SurfaceDesc& desc, const DDInterface& display)
        : mask{desc.format.redMask, desc.format.greenMask, desc.format.blueMask}, bits{display.mRedBits,
                                                                                       display.mGreenBits,
                                                                                       display.mBlueBits},
          shift{display.mRedShift, display.mGreenShift, display.mBlueShift}, mAdd{&display.mRedAddTable,
                                                                                  &display.mGreenAddTable,
                                                                                  &display.mBlueAddTable}
    {
    }

    // The three fields perChannel(c, mask) OR-ed together.
    template <typename PerChannel> uint32_t Sum(PerChannel perChannel) const
    {
        return perChannel(0, mask[0]) | perChannel(1, mask[1]) | perChannel(2, mask[2]);
    }

    // The add table's entry shifted into place; an index outside the table (a
    // colour beyond 0..255) takes the nearest end.
    uint32_t Saturate(int c, int64_t index) const
    {
        const std::vector<int32_t>& table = *mAdd[c];
        if (table.empty())
            return 0;
        return uint32_t(table[size_t(std::clamp<int64_t>(index, 0, int64_t(table.size()) - 1))]) << shift[c];
    }

    uint32_t mask[3];
    int32_t bits[3];
    int32_t shift[3];

private:
    const std::vector<int32_t>* mAdd[3];
};

// The surface is addressed by the locked description; the callers have clipped.
class Target {
public:
    explicit Target(const SurfaceDesc& desc)
        : mPixels(desc.pixels), mPitch(desc.pitch), mBytes(desc.format.bitCount / 8), mWidth(desc.width),
          mHeight(desc.height)
    {
    }

    uint8_t* Address(int x, int y) const
    {
        // Within the row's pitch: an anti-aliased line's neighbour may reach the padding.
        assert(x >= 0 && y >= 0 && y < mHeight && int64_t(x + 1) * mBytes <= mPitch);
        return mPixels + int64_t(y) * mPitch + int64_t(x) * mBytes;
    }
    uint32_t Read(int x, int y) const
    {
        const uint8_t* at = Address(x, y);
        if (mBytes == 2) {
            uint16_t value;
            std::memcpy(&value, at, 2);
            return value;
        }
        uint32_t value;
        std::memcpy(&value, at, 4);
        return value;
    }
    void Write(int x, int y, uint32_t value) const
    {
        uint8_t* at = Address(x, y);
        if (mBytes == 2) {
            const uint16_t narrow = uint16_t(value);
            std::memcpy(at, &narrow, 2);
        } else {
            std::memcpy(at, &value, 4);
        }
    }
    // Every pixel of rect (which the caller has clipped) set to value: the first row's pixels are
    // written by block copies of the ones before, each doubling them, and the other rows copied
    // from it, so that a large fill is a few copies a row rather than a store a pixel.
    void Fill(int left, int top, int width, int height, uint32_t value) const
    {
        if (width <= 0 || height <= 0)
            return;
        Address(left + width - 1, top + height - 1); // the far corner's bounds check
        uint8_t* const first = Address(left, top);
        Write(left, top, value);
        const size_t rowBytes = size_t(width) * size_t(mBytes);
        for (size_t done = size_t(mBytes); done < rowBytes;) {
            const size_t copied = std::min(done, rowBytes - done);
            std::memcpy(first + done, first, copied);
            done += copied;
        }
        for (int y = top + 1; y < top + height; ++y)
            std::memcpy(Address(left, y), first, rowBytes);
    }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

private:
    uint8_t* mPixels;
    int32_t mPitch;
    int mBytes;
    int mWidth;
    int mHeight;
};

} // namespace Lume::SurfacePixels
