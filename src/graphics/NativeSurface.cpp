/*
 * Keeps a surface's pixels in a byte vector and does its locking, blitting and clearing there.
 * When the surface stands for a device target, the vector is a working copy: Lock and Blt refresh
 * it through ReadBack before use, and Unlock and Blt send it on through Upload, with ARGB as the
 * exchange format. Without a target or device both transfers succeed without doing anything, so
 * the same paths serve plain memory surfaces.
 */
#include "graphics/NativeSurface.h"

#include <algorithm>
#include <cstring>

namespace Lume {

namespace {

// Right and bottom are exclusive, so they may equal the width and height. Empty and inverted
// rectangles are refused too.
bool InsideSurface(const SurfaceRect& rect, const NativeSurface& surface)
{
    return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
           rect.right <= surface.Width() && rect.bottom <= surface.Height();
}

// Any size other than 2 is read as a 32-bit word. memcpy is used because a row may start at an
// unaligned address when the padding is odd.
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

// A 0xAARRGGBB pixel in the format and back, channel by channel through the masks.
uint32_t ArgbToFormat(uint32_t argb, const SurfaceFormat& format)
{
    if (format.bitCount == 32)
        return argb;
    // Scales 0..255 onto the mask in place, rounding down, and the final AND drops bits below the
    // channel. Red 128 in mask 0xF800 gives 128 * 63488 / 255 = 31868, or 0x7C7C, masked to
    // 0x7800. The product is 64-bit because a high mask times 255 overflows 32 bits.
    const auto channel = [](uint64_t c, uint64_t mask) { return uint32_t((c * mask / 255) & mask); };
    return channel((argb >> 16) & 0xFF, format.redMask) | channel((argb >> 8) & 0xFF, format.greenMask) |
           channel(argb & 0xFF, format.blueMask);
}

uint32_t FormatToArgb(uint32_t value, const SurfaceFormat& format)
{
    if (format.bitCount == 32)
        return value | 0xFF000000u;
    // Dividing by the mask cancels the channel's position, so no shift is needed: 0x7800 in mask
    // 0xF800 gives 30720 * 255 / 63488 = 123. A full channel gives exactly 255.
    const auto channel = [value](uint32_t mask) -> uint32_t {
        if (mask == 0)
            return 0;
        return uint32_t(uint64_t(value & mask) * 255 / mask);
    };
    return 0xFF000000u | channel(format.redMask) << 16 | channel(format.greenMask) << 8 | channel(format.blueMask);
}

// Loss keeps its own code, so callers can tell it from other failures.
HResult DeviceToHResult(Platform::DeviceResult result)
{
    switch (result) {
    case Platform::DeviceResult::Ok:
        return DD_OK;
    case Platform::DeviceResult::Lost:
        return DDERR_SURFACELOST;
    case Platform::DeviceResult::OutOfMemory:
        return E_OUTOFMEMORY;
    default:
        return 0x80004005; // E_FAIL
    }
}

} // namespace

HResult NativeSurface::ReadBack()
{
    if (!IsTarget() || !mDevice)
        return DD_OK;
    // The device fills a temporary buffer, so a failed read leaves the memory copy as it was.
    std::vector<uint32_t> argb(size_t(mWidth) * size_t(mHeight));
    const HResult result =
        DeviceToHResult(mDevice->ReadTarget(mTarget, Platform::DeviceRect{0, 0, mWidth, mHeight}, argb.data(),
                                            mWidth * 4));
    if (Failed(result))
        return result;
    const int bytes = mFormat.bitCount / 8;
    for (int y = 0; y < mHeight; ++y) {
        uint8_t* row = mPixels.data() + size_t(y) * size_t(mPitch);
        for (int x = 0; x < mWidth; ++x)
            WritePixel(row, x, bytes, ArgbToFormat(argb[size_t(y) * size_t(mWidth) + size_t(x)], mFormat));
    }
    return DD_OK;
}

// The rectangle must lie inside the surface, since rows are indexed without a check. Its pixels
// are packed tightly, hence the pitch of width * 4.
HResult NativeSurface::Upload(const SurfaceRect& rect)
{
    if (!IsTarget() || !mDevice)
        return DD_OK;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return DD_OK;
    std::vector<uint32_t> argb(size_t(width) * size_t(height));
    const int bytes = mFormat.bitCount / 8;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = mPixels.data() + size_t(rect.top + y) * size_t(mPitch);
        for (int x = 0; x < width; ++x)
            argb[size_t(y) * size_t(width) + size_t(x)] = FormatToArgb(ReadPixel(row, rect.left + x, bytes), mFormat);
    }
    return DeviceToHResult(mDevice->WriteTarget(mTarget, Platform::DeviceRect{rect.left, rect.top, width, height},
                                                argb.data(), width * 4));
}

// mPixels is sized from mPitch, so mPitch must stay declared before it. A 16-bit surface 10 wide
// with 4 pad bytes has a pitch of 24.
NativeSurface::NativeSurface(int width, int height, const SurfaceFormat& format, SurfaceMemory memory,
                             int padBytes)
    : mWidth(width), mHeight(height), mPitch(width * std::max(format.bitCount / 8, 1) + padBytes),
      mFormat(format), mMemory(memory), mPixels(size_t(mPitch) * size_t(height))
{
}

void NativeSurface::CopyToArgb(uint32_t* dest, int destPitch, bool keyed) const
{
    const int bytes = mFormat.bitCount / 8;
    if (bytes != 2 && bytes != 4)
        return;
    keyed = keyed && mHasColorKey;
    for (int y = 0; y < mHeight; ++y) {
        const uint8_t* row = mPixels.data() + size_t(y) * size_t(mPitch);
        uint32_t* out = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dest) + size_t(y) * size_t(destPitch));
        for (int x = 0; x < mWidth; ++x) {
            // The key is compared with the raw pixel in the surface's own format, both ends
            // included, before conversion.
            const uint32_t value = ReadPixel(row, x, bytes);
            out[x] = keyed && value >= mKeyLow && value <= mKeyHigh ? 0 : FormatToArgb(value, mFormat);
        }
    }
}

HResult NativeSurface::Lock(SurfaceDesc& desc)
{
    if (mLocked)
        return DDERR_SURFACEBUSY;
    // Counted before the steps that can fail, so a lock refused below still moves the count.
    ++mChangeCount;
    if (mFaults && !mFaults->AllowLock())
        return DDERR_SURFACELOST;
    if (const HResult result = ReadBack(); Failed(result))
        return result;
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
    // The lock is released before the upload, so a failed upload returns its error but leaves the
    // surface unlocked.
    mLocked = false;
    ++mChangeCount;
    return Upload(SurfaceRect{0, 0, mWidth, mHeight});
}

void NativeSurface::SetColorKey(uint32_t low, uint32_t high)
{
    mHasColorKey = true;
    ++mChangeCount;
    mKeyLow = low;
    mKeyHigh = high;
}

HResult NativeSurface::Blt(const SurfaceRect& dest, NativeSurface& source, const SurfaceRect& sourceRect,
                           bool useSourceKey)
{
    // Refusing empty rectangles also keeps the scaling divisions below from dividing by zero.
    if (!InsideSurface(dest, *this) || !InsideSurface(sourceRect, source))
        return DDERR_INVALIDRECT;
    if (mLocked || source.mLocked)
        return DDERR_SURFACEBUSY;
    // Equal formats let pixels be copied raw, and 2 and 4 bytes are the sizes ReadPixel and
    // WritePixel handle.
    if (!(source.mFormat == mFormat) || (mFormat.bitCount != 16 && mFormat.bitCount != 32))
        return DDERR_INVALIDPIXELFORMAT;
    if (source.IsTarget())
        if (const HResult result = source.ReadBack(); Failed(result))
            return result;
    // The final upload sends the whole destination rectangle, including pixels the key skipped, so
    // those must be current first. A surface blitting to itself was already read above.
    if (IsTarget() && &source != this)
        if (const HResult result = ReadBack(); Failed(result))
            return result;
    ++mChangeCount;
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
        // Rounds down, so the result stays below sourceHeight: 2 rows stretched to 4 read rows 0,
        // 0, 1, 1.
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
    return Upload(dest);
}

// Pitch travels with the memory because padding may differ. Size and format stay behind, so both
// surfaces must agree on them.
void NativeSurface::SwapPixels(NativeSurface& other)
{
    mPixels.swap(other.mPixels);
    std::swap(mPitch, other.mPitch);
    ++mChangeCount;
    ++other.mChangeCount;
}

void NativeSurface::Clear()
{
    ++mChangeCount;
    std::fill(mPixels.begin(), mPixels.end(), uint8_t(0));
}

HResult SurfaceFactory::Create(int width, int height, const SurfaceFormat& format, SurfaceMemory memory,
                               std::shared_ptr<NativeSurface>& surface)
{
    // Reset first, so a failed creation leaves the caller with null. AllowCreation is asked before
    // the size test, so a request with a bad size is counted too.
    surface.reset();
    if (!mFaults->AllowCreation() || width <= 0 || height <= 0)
        return E_OUTOFMEMORY;
    surface = std::make_shared<NativeSurface>(width, height, format, memory, mPadBytes);
    // Shared with the factory, so lock counts run across all the surfaces it makes.
    surface->mFaults = mFaults;
    return DD_OK;
}

} // namespace Lume
