/*
 * Keeps one picture in two places, the memory pixels in mBits and a display surface in the
 * screen's own format, and decides which of them is current. BuildSurface converts memory pixels
 * into a new surface, and GetBits reads them back when memory holds none. Drawing and copying both
 * go through LockSurface and UnlockSurface, which share mLockCount and mLockedDesc. BitsChanged
 * drops a surface that memory has overtaken, while PurgeBits can leave the surface as the sole
 * copy. An adopted surface is exempt from both.
 */
#include "graphics/DDImage.h"

#include "graphics/D3DInterface.h"
#include "graphics/DDInterface.h"
#include "graphics/DisplayHost.h"
#include "graphics/SurfacePixels.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <vector>

namespace Lume {

namespace {

DDInterface* HostDisplay()
{
    // The cast of a null host also gives null, so the single check below covers a missing host, a
    // host of another kind and a host without a display.
    auto* host = dynamic_cast<DisplayHost*>(GetImageHost());
    DDInterface* display = host ? host->GetDDInterface() : nullptr;
    if (!display)
        throw std::logic_error("A surface image needs an application with a display");
    return display;
}

// The value of the clear bit in the last group of 32 that has one: a key that no
// visible pixel uses, normally from the top of the range.
uint32_t FreeKey16(const uint32_t* pixels, const std::vector<uint16_t>& converted)
{
    // One bit for each 16-bit value, 32 to a group. Pixels with alpha 0 are not entered, so their
    // colours stay available as keys.
    std::vector<uint32_t> used(65536 / 32, 0);
    for (size_t i = 0; i < converted.size(); ++i) {
        if (pixels[i] >> 24)
            used[converted[i] >> 5] |= 1u << (converted[i] & 31);
    }
    uint32_t key = 0;
    // The loop runs on to the end, so the last group with room wins. If no visible pixel uses
    // group 2047, the key is 2047 * 32 + 0 = 65504. With every value taken it stays 0.
    for (uint32_t group = 0; group < used.size(); ++group) {
        if (used[group] != 0xFFFFFFFF)
            key = group * 32 + uint32_t(std::countr_one(used[group]));
    }
    return key;
}

// The lowest 24-bit value that no visible pixel uses.
uint32_t FreeKey32(const uint32_t* pixels, size_t count)
{
    std::vector<uint32_t> used((1u << 24) / 32, 0);
    for (size_t i = 0; i < count; ++i) {
        if (pixels[i] >> 24) {
            const uint32_t value = pixels[i] & 0xFFFFFF;
            used[value >> 5] |= 1u << (value & 31);
        }
    }
    // Stops at the first group with room: if the visible pixels use 0, 1 and 2, the first word is
    // binary 111, which has three trailing ones, so the result is 3.
    for (uint32_t group = 0; group < used.size(); ++group) {
        if (used[group] != 0xFFFFFFFF)
            return group * 32 + uint32_t(std::countr_one(used[group]));
    }
    return 0;
}

} // namespace

DDImage::DDImage(DDInterface* display) : MemoryImage(display->mApp), mDisplay(display)
{
    mDisplay->AddDDImage(this);
}

DDImage::DDImage() : MemoryImage(GetImageHost()), mDisplay(HostDisplay())
{
    mDisplay->AddDDImage(this);
}

DDImage::~DDImage()
{
    // The surface counts as locked once however high mLockCount is, so one Unlock is enough before
    // letting it go. The display is used last and must outlive the image.
    if (mSurface && mLockCount > 0)
        mSurface->Unlock();
    mSurface.reset();
    mDisplay->RemoveDDImage(this);
}

uint32_t DDImage::ToSurfaceValue(uint32_t argb, const NativeDisplay& display, const SurfaceFormat& format)
{
    // With 5-6-5 bits at shifts 11, 5 and 0, 0xFFFF8040 gives 0xF800, 0x0400 and 0x0008, together
    // 0xFC08. The masks remove the neighbouring channels and alpha that the shifts carry along.
    return (((argb >> (24 - display.mRedBits)) << display.mRedShift) & format.redMask) |
           (((argb >> (16 - display.mGreenBits)) << display.mGreenShift) & format.greenMask) |
           (((argb >> (8 - display.mBlueBits)) << display.mBlueShift) & format.blueMask);
}

uint32_t DDImage::FromSurfaceValue(uint32_t value, const NativeDisplay& display)
{
    const auto channel = [value](int32_t shift, int32_t bits) {
        // The final mask cuts off the channels lying above this one. In 5-6-5, 0xFC08 comes back
        // as 0xFFF88040: red 255 has become 248, since its low three bits were lost.
        return ((value >> shift) << (8 - bits)) & 0xFF;
    };
    return 0xFF000000 | channel(display.mRedShift, display.mRedBits) << 16 |
           channel(display.mGreenShift, display.mGreenBits) << 8 |
           channel(display.mBlueShift, display.mBlueBits);
}

bool DDImage::IsDirect3DTarget() const
{
    return mDisplay->mIs3D && mDisplay->mD3DInterface && mSurface && mSurface == mDisplay->mDrawSurface;
}

NativeSurface* DDImage::GetSurface()
{
    if (!mSurface)
        BuildSurface();
    return mSurface.get();
}

bool DDImage::LockSurface()
{
    if (IsDirect3DTarget())
        return false;
    if (mLockCount == 0) {
        // May build the surface, which itself locks and unlocks it while filling. The count is
        // back at 0 by then, so the lock below is still the first.
        NativeSurface* surface = GetSurface();
        if (!surface)
            return false;
        mLockedDesc = SurfaceDesc();
        if (Failed(surface->Lock(mLockedDesc)))
            return false;
    }
    // Raised only after success, so a failed call must not be paired with UnlockSurface. Nested
    // locks reuse the description taken by the first.
    ++mLockCount;
    return true;
}

bool DDImage::UnlockSurface()
{
    if (IsDirect3DTarget() || mLockCount <= 0)
        return false;
    if (--mLockCount == 0 && mSurface)
        mSurface->Unlock();
    return true;
}

bool DDImage::DrawOnSurface(const std::function<void(const SurfaceDesc&)>& draw)
{
    if (!GetSurface() || !LockSurface())
        return false;
    if (mLockedDesc.format.bitCount == 16 || mLockedDesc.format.bitCount == 32)
        draw(mLockedDesc);
    UnlockSurface();
    return true;
}

void DDImage::SetSurface(const std::shared_ptr<NativeSurface>& surface)
{
    // Marks the surface as belonging to someone else too: BitsChanged, PurgeBits and the two
    // delete calls for derived data then leave it in place.
    mAdopted = true;
    ForgetPixelsRead();
    mSurface = surface;
    mWidth = surface ? surface->Width() : 0;
    mHeight = surface ? surface->Height() : 0;
    mNoLock = false;
}

bool DDImage::BuildSurface()
{
    if (mSurface)
        return true;
    // Has to come before the surface exists, because CommitBits does nothing once there is one.
    // The alpha flag is read only afterwards.
    CommitBits();
    // A surface can leave out pixels by colour key but cannot hold partial alpha, so such a
    // picture stays in memory.
    if (mHasAlpha)
        return false;
    // Set before creation is tried, so that ReInit tries again even if it fails here.
    mSurfaceWanted = true;
    // The filling step reads only mBits, so a palette picture needs its full pixels first.
    if (mColorTable)
        GetBits();

    const ScopedLock lock(mDisplay->mCritSect);
    const SurfaceMemory memory = mVideoMemory ? SurfaceMemory::Video : SurfaceMemory::System;
    if (Failed(mDisplay->CreateSurface(mWidth, mHeight, memory, mSurface))) {
        mSurface.reset();
        return false;
    }
    // A surface that could not be filled would later pass for the picture.
    if (!FillSurfaceFromBits()) {
        mSurface.reset();
        return false;
    }
    return true;
}

bool DDImage::FillSurfaceFromBits()
{
    if (!LockSurface())
        return false;
    const SurfaceDesc& desc = mLockedDesc;
    const SurfacePixels::Target target(desc);
    const uint32_t* bits = mBits.get();
    const size_t count = size_t(mWidth) * size_t(mHeight);
    const auto writeAll = [&](auto valueOf) {
        for (int y = 0; y < mHeight; ++y)
            for (int x = 0; x < mWidth; ++x)
                target.Write(x, y, valueOf(size_t(y) * size_t(mWidth) + size_t(x)));
    };
    if (desc.pixels && desc.format.bitCount == 16) {
        uint32_t key = 0;
        if (bits) {
            std::vector<uint16_t> converted(count);
            bool haveCandidate = false;
            for (size_t i = 0; i < count; ++i) {
                converted[i] = uint16_t(ToSurfaceValue(bits[i], *mDisplay, desc.format));
                // The first pixel that is not fully opaque offers its own converted colour as the
                // key.
                if (!haveCandidate && bits[i] >> 24 < 255) {
                    key = converted[i];
                    haveCandidate = true;
                }
            }
            if (mHasTrans) {
                // A key shared with an opaque pixel would punch holes in the picture. A clear
                // 0x00000000 and an opaque black 0xFF000000 both convert to 0, so a free value is
                // looked for instead.
                bool clash = false;
                for (size_t i = 0; i < count && !clash; ++i)
                    clash = bits[i] >> 24 == 255 && converted[i] == key;
                if (clash)
                    key = FreeKey16(bits, converted);
                writeAll([&](size_t i) { return bits[i] >> 24 == 255 ? uint32_t(converted[i]) : key; });
            } else {
                writeAll([&](size_t i) { return uint32_t(converted[i]); });
            }
        }
        if (mHasTrans)
            mSurface->SetColorKey(key, key);
    } else if (desc.pixels && desc.format.bitCount == 32 && bits) {
        if (mHasTrans) {
            uint32_t key = 0;
            for (size_t i = 0; i < count; ++i) {
                if (bits[i] >> 24 < 255) {
                    key = bits[i];
                    break;
                }
            }
            bool clash = false;
            for (size_t i = 0; i < count && !clash; ++i)
                clash = bits[i] >> 24 == 255 && (bits[i] & 0xFFFFFF) == key;
            if (clash)
                key = FreeKey32(bits, count);
            writeAll([&](size_t i) {
                return bits[i] >> 24 < 255 ? key : ToSurfaceValue(bits[i], *mDisplay, desc.format);
            });
            mSurface->SetColorKey(key, key);
        } else {
            writeAll([&](size_t i) { return ToSurfaceValue(bits[i], *mDisplay, desc.format); });
        }
    }
    UnlockSurface();
    return true;
}

bool DDImage::EnsureSurface()
{
    return BuildSurface();
}

uint32_t* DDImage::GetBits()
{
    if (mBits)
        return mBits.get();
    if (!mSurface)
        return MemoryImage::GetBits();
    // Callers must expect null here: the surface may be barred from locking, be the
    // hardware-drawing target, or refuse the lock.
    if (mNoLock || !LockSurface())
        return nullptr;
    const size_t count = size_t(mWidth) * size_t(mHeight);
    // One element more than the picture needs, to hold the sentinel behind the last pixel.
    PixelArray bits = NewPixelArray(count + 1);
    bits[count] = kBitsSentinel;
    const SurfacePixels::Target target(mLockedDesc);
    const bool keyed = mSurface->HasColorKey();
    const uint32_t keyLow = mSurface->ColorKeyLow();
    const uint32_t keyHigh = mSurface->ColorKeyHigh();
    for (int y = 0; y < mHeight; ++y) {
        for (int x = 0; x < mWidth; ++x) {
            const uint32_t value = target.Read(x, y);
            // Key pixels come back transparent, so a software draw of the picture leaves them out.
            bits[size_t(y) * size_t(mWidth) + size_t(x)] =
                keyed && value >= keyLow && value <= keyHigh ? 0 : FromSurfaceValue(value, *mDisplay);
        }
    }
    UnlockSurface();
    mBits = std::move(bits);
    // The surface's pixels are not those the flags were last read from.
    ForgetPixelsRead();
    return mBits.get();
}

void DDImage::DeleteDDSurface()
{
    if (!mSurface)
        return;
    // Rescues the picture when the surface is its only holder; a colour table or texture data
    // counts as another copy.
    if (!mBits && !mColorTable && !mTextureData)
        GetBits();
    if (mLockCount > 0)
        mSurface->Unlock();
    mLockCount = 0;
    mSurface.reset();
}

void DDImage::DropMemoryCopies()
{
    // The surface is untouched, so a later GetBits reads the picture back from it.
    mBits.reset();
    mNativeAlphaData.reset();
    mRLAdditiveData.reset();
    mRLAlphaData.reset();
    mColorTable.reset();
    mColorIndices.reset();
}

void DDImage::BitsChanged()
{
    MemoryImage::BitsChanged();
    if (mAdopted || !mSurface || mDrawingOnSurface)
        return;
    // Unlike DeleteDDSurface, this never reads the surface back: its pixels are out of date, and
    // after Create they may also have the wrong size. The next GetSurface builds a new one.
    if (mLockCount > 0)
        mSurface->Unlock();
    mLockCount = 0;
    mSurface.reset();
}

void DDImage::Create(int width, int height)
{
    mBits.reset();
    // A colour table of the old size would otherwise be read back at the new one.
    mColorIndices.reset();
    mColorTable.reset();
    mWidth = width;
    mHeight = height;
    // Comes last, so the old surface is dropped once the new size is in place.
    BitsChanged();
}

void DDImage::CommitBits()
{
    if (!mSurface)
        MemoryImage::CommitBits();
}

void DDImage::SetVideoMemory(bool videoMemory)
{
    if (videoMemory == mVideoMemory)
        return;
    mVideoMemory = videoMemory;
    // Brings the pixels into memory before the surface goes; the next one is then built in the
    // newly chosen kind of memory.
    GetBits();
    DeleteDDSurface();
}

bool DDImage::Palletize()
{
    const bool palletized = MemoryImage::Palletize();
    if (palletized)
        DeleteDDSurface();
    return palletized;
}

void DDImage::DeleteExtraBuffers()
{
    if (mAdopted)
        return;
    MemoryImage::DeleteExtraBuffers();
    DeleteDDSurface();
}

void DDImage::DeleteNativeData()
{
    if (mAdopted)
        return;
    MemoryImage::DeleteNativeData();
    DeleteDDSurface();
}

void DDImage::PurgeBits()
{
    if (mAdopted)
        return;
    mPurgeBits = true;
    CommitBits();
    if (mDisplay->mIs3D) {
        // With 3D on, the surface is given up and its pixels return to memory first, so the base
        // class decides what to keep.
        if (mSurface) {
            GetBits();
            DeleteDDSurface();
        }
        MemoryImage::PurgeBits();
        return;
    }
    // Without 3D, a surface that was asked for before becomes the only copy. Later reads come from
    // it, with colours cut to the screen's depth. If it cannot be built, memory keeps the picture
    // and the base class takes over.
    if (mSurfaceWanted && BuildSurface()) {
        mBits.reset();
        mColorIndices.reset();
        mColorTable.reset();
        return;
    }
    MemoryImage::PurgeBits();
}

void DDImage::ReInit()
{
    MemoryImage::ReInit();
    // Only pictures that once qualified for a surface get one again; an existing surface is kept
    // as it is.
    if (mSurfaceWanted)
        BuildSurface();
}

bool DDImage::IsCursorArea() const
{
    return this == mDisplay->mOldCursorAreaImage.get() || this == mDisplay->mNewCursorAreaImage.get();
}

} // namespace Lume
