#include "graphics/NativeSurface.h"

#include <algorithm>
#include <cstring>

namespace Lume {

namespace {

bool InsideSurface(const SurfaceRect& rect, const NativeSurface& surface)
{
    return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
           rect.right <= surface.Width() && rect.bottom <= surface.Height();
}

uint32_t ReadPixel(const uint8_t* row, int x, int bytes)
{
    if (bytes == 2) {
        uint16_t value;
        std::memcpy(&value, row + x * 2, 2);
        return value;
    }
    uint32_t value;
    std::memcpy(&value, row + x * 4, 4);
    return value;
}

void WritePixel(uint8_t* row, int x, int bytes, uint32_t value)
{
    if (bytes == 2) {
        const uint16_t narrow = uint16_t(value);
        std::memcpy(row + x * 2, &narrow, 2);
    } else {
        std::memcpy(row + x * 4, &value, 4);
    }
}

} // namespace

NativeSurface::NativeSurface(int width, int height, const SurfaceFormat& format, SurfaceMemory memory,
                             int padBytes)
    : mWidth(width), mHeight(height), mPitch(width * std::max(format.bitCount / 8, 1) + padBytes),
      mFormat(format), mMemory(memory), mPixels(size_t(mPitch) * size_t(height))
{
}

HResult NativeSurface::Lock(SurfaceDesc& desc)
{
    if (mLocked)
        return DDERR_SURFACEBUSY;
    if (mFaults && !mFaults->AllowLock())
        return DDERR_SURFACELOST;
    mLocked = true;
    desc.pixels = mPixels.data();
    desc.pitch = mPitch;
    desc.width = mWidth;
    desc.height = mHeight;
    desc.format = mFormat;
    return DD_OK;
}

HResult NativeSurface::Unlock()
{
    if (!mLocked)
        return DDERR_NOTLOCKED;
    mLocked = false;
    return DD_OK;
}

void NativeSurface::SetColorKey(uint32_t low, uint32_t high)
{
    mHasColorKey = true;
    mKeyLow = low;
    mKeyHigh = high;
}

HResult NativeSurface::Blt(const SurfaceRect& dest, NativeSurface& source, const SurfaceRect& sourceRect,
                           bool useSourceKey)
{
    if (!InsideSurface(dest, *this) || !InsideSurface(sourceRect, source))
        return DDERR_INVALIDRECT;
    if (mLocked || source.mLocked)
        return DDERR_SURFACEBUSY;
    if (!(source.mFormat == mFormat) || (mFormat.bitCount != 16 && mFormat.bitCount != 32))
        return DDERR_INVALIDPIXELFORMAT;
    const int bytes = mFormat.bitCount / 8;
    const int destWidth = dest.right - dest.left;
    const int destHeight = dest.bottom - dest.top;
    const int sourceWidth = sourceRect.right - sourceRect.left;
    const int sourceHeight = sourceRect.bottom - sourceRect.top;
    const bool keyed = useSourceKey && source.mHasColorKey;
    const bool sameSize = destWidth == sourceWidth && destHeight == sourceHeight;
    // Rows are gathered first, so a blit within one surface reads what it had before.
    std::vector<uint8_t> rowCopy(size_t(destWidth) * size_t(bytes));
    for (int j = 0; j < destHeight; ++j) {
        const int sy = sourceRect.top + int(int64_t(j) * sourceHeight / destHeight);
        const uint8_t* sourceRow = source.mPixels.data() + size_t(sy) * size_t(source.mPitch);
        uint8_t* destRow = mPixels.data() + size_t(dest.top + j) * size_t(mPitch);
        if (sameSize) {
            std::memcpy(rowCopy.data(), sourceRow + size_t(sourceRect.left) * size_t(bytes), rowCopy.size());
        } else {
            for (int i = 0; i < destWidth; ++i) {
                const int sx = sourceRect.left + int(int64_t(i) * sourceWidth / destWidth);
                WritePixel(rowCopy.data(), i, bytes, ReadPixel(sourceRow, sx, bytes));
            }
        }
        if (!keyed) {
            std::memcpy(destRow + size_t(dest.left) * size_t(bytes), rowCopy.data(), rowCopy.size());
            continue;
        }
        for (int i = 0; i < destWidth; ++i) {
            const uint32_t value = ReadPixel(rowCopy.data(), i, bytes);
            if (value < source.mKeyLow || value > source.mKeyHigh)
                WritePixel(destRow, dest.left + i, bytes, value);
        }
    }
    return DD_OK;
}

void NativeSurface::SwapPixels(NativeSurface& other)
{
    mPixels.swap(other.mPixels);
    std::swap(mPitch, other.mPitch);
}

void NativeSurface::Clear()
{
    std::fill(mPixels.begin(), mPixels.end(), uint8_t(0));
}

HResult SurfaceFactory::Create(int width, int height, const SurfaceFormat& format, SurfaceMemory memory,
                               std::shared_ptr<NativeSurface>& surface)
{
    surface.reset();
    if (!mFaults->AllowCreation() || width <= 0 || height <= 0)
        return E_OUTOFMEMORY;
    surface = std::make_shared<NativeSurface>(width, height, format, memory, mPadBytes);
    surface->mFaults = mFaults;
    return DD_OK;
}

} // namespace Lume
