// The display's surfaces: pixel memory in one format (16- or 32-bit words with
// channel masks), locked to be drawn on and copied between by a blit that can
// stretch and skip colour-keyed pixels. The factory makes them for the display.
#pragma once

#include "graphics/DirectXErrors.h"
#include "platform/RenderDevice.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Lume {

struct SurfaceFormat {
    int32_t bitCount = 32;
    uint32_t redMask = 0x00FF0000;
    uint32_t greenMask = 0x0000FF00;
    uint32_t blueMask = 0x000000FF;
    friend bool operator==(const SurfaceFormat&, const SurfaceFormat&) = default;
};

inline constexpr SurfaceFormat kFormat8888{32, 0x00FF0000, 0x0000FF00, 0x000000FF};
inline constexpr SurfaceFormat kFormat565{16, 0xF800, 0x07E0, 0x001F};
inline constexpr SurfaceFormat kFormat555{16, 0x7C00, 0x03E0, 0x001F};

// What a lock hands out: the memory and how to read it.
struct SurfaceDesc {
    uint8_t* pixels = nullptr;
    int32_t pitch = 0; // bytes from one row to the next
    int32_t width = 0;
    int32_t height = 0;
    SurfaceFormat format;
};

enum class SurfaceMemory { System, Video };

// Left, top, right and bottom edges; right and bottom are outside.
struct SurfaceRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class SurfaceFaults;

class NativeSurface {
public:
    // Rows are padded by padBytes beyond width x bytes per pixel; the memory starts zeroed.
    NativeSurface(int width, int height, const SurfaceFormat& format, SurfaceMemory memory, int padBytes = 0);
    NativeSurface(const NativeSurface&) = delete;
    NativeSurface& operator=(const NativeSurface&) = delete;

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    int Pitch() const { return mPitch; }
    const SurfaceFormat& Format() const { return mFormat; }
    SurfaceMemory Memory() const { return mMemory; }
    uint8_t* Pixels() { return mPixels.data(); }
    const uint8_t* Pixels() const { return mPixels.data(); }

    // One lock at a time: a second gives DDERR_SURFACEBUSY.
    HResult Lock(SurfaceDesc& desc);
    HResult Unlock();
    bool IsLocked() const { return mLocked; }

    void SetColorKey(uint32_t low, uint32_t high);
    bool HasColorKey() const { return mHasColorKey; }
    uint32_t ColorKeyLow() const { return mKeyLow; }
    uint32_t ColorKeyHigh() const { return mKeyHigh; }

    // Copies the source's rectangle onto this one's, nearest-neighbour when the sizes
    // differ, leaving out source pixels inside the source's colour key when asked.
    // Both surfaces must have this format. No clipping: a rectangle that is empty or
    // not inside its surface gives DDERR_INVALIDRECT; a locked surface DDERR_SURFACEBUSY.
    HResult Blt(const SurfaceRect& dest, NativeSurface& source, const SurfaceRect& sourceRect,
                bool useSourceKey);

    // The page flip: the two surfaces trade their memory, each keeping its role.
    void SwapPixels(NativeSurface& other);
    void Clear();

    // Moves whenever the pixels may have changed: at every lock and unlock, blit into
    // the surface, flip, clear and colour-key change. Copies kept elsewhere (a device
    // texture) are stale while it differs from the count they were made at.
    uint64_t ChangeCount() const { return mChangeCount; }
    // Every pixel as a 0xAARRGGBB row, opaque, or 0 where the colour key covers it when
    // keyed: destPitch bytes between rows. Reads the memory as it is (no read-back).
    void CopyToArgb(uint32_t* dest, int destPitch, bool keyed) const;

    // Asked before every lock; a false answer makes the lock fail (tests script failures).
    std::shared_ptr<SurfaceFaults> mFaults;

    // A render target of the 3-D device: its memory is a copy that Lock reads back
    // and Unlock uploads; blits between targets and memory go through the device.
    bool IsTarget() const { return mTarget != 0; }
    Platform::DeviceHandle Target() const { return mTarget; }
    void MakeTarget(Platform::RenderDevice* device, Platform::DeviceHandle target)
    {
        mDevice = device;
        mTarget = target;
    }
    // The target's pixels into the memory copy; DDERR_SURFACELOST when the device lost them.
    HResult ReadBack();
    // The memory copy's rectangle onto the target, opaque.
    HResult Upload(const SurfaceRect& rect);

private:
    int mWidth;
    int mHeight;
    int mPitch;
    SurfaceFormat mFormat;
    SurfaceMemory mMemory;
    std::vector<uint8_t> mPixels;
    bool mLocked = false;
    bool mHasColorKey = false;
    uint64_t mChangeCount = 0;
    uint32_t mKeyLow = 0;
    uint32_t mKeyHigh = 0;
    Platform::RenderDevice* mDevice = nullptr;
    Platform::DeviceHandle mTarget = 0;
};

// Counts creations and locks so that a test can make a chosen one fail.
class SurfaceFaults {
public:
    // 1 is the next call; 0 never fails.
    int mFailCreationAt = 0;
    int mFailLockAt = 0;
    int mCreations = 0;
    int mLocks = 0;
    bool mFailEveryLock = false;

    bool AllowCreation() { return ++mCreations != mFailCreationAt; }
    bool AllowLock() { return ++mLocks != mFailLockAt && !mFailEveryLock; }
};

class SurfaceFactory {
public:
    SurfaceFactory() : mFaults(std::make_shared<SurfaceFaults>()) {}
    // E_OUTOFMEMORY when the creation is scripted to fail or the size is not positive.
    HResult Create(int width, int height, const SurfaceFormat& format, SurfaceMemory memory,
                   std::shared_ptr<NativeSurface>& surface);

    std::shared_ptr<SurfaceFaults> mFaults;
    // Extra bytes at the end of every row of the surfaces made from now on.
    int mPadBytes = 0;
};

} // namespace Lume
