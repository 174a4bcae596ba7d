/*
 * Draws images and native surfaces through a render device and keeps the textures they need.
 * Attach must succeed first; PrepareScene then opens a scene by binding the render target and
 * resetting blend and filter, and DrawTargetToFrame copies the finished target to the frame. Image
 * pixels are converted into texture pieces by CopyImageToTexture and read back by RecoverBits.
 * Where there is a host, the set of images with textures is guarded by its display lock, while
 * textures released on other threads wait in a queue with its own mutex.
 */
#include "graphics/D3DInterface.h"

#include "graphics/DDInterface.h"
#include "graphics/DisplayHost.h"
#include "graphics/MemoryImage.h"
#include "graphics/NativeSurface.h"
#include "platform/Log.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Lume {

using Platform::DeviceHandle;
using Platform::DeviceResult;

// Results without a case of their own become E_FAIL, so callers can tell only lost, unsupported
// and out of memory apart.
HResult DeviceResultToHResult(DeviceResult result)
{
    switch (result) {
    case DeviceResult::Ok:
        return DD_OK;
    case DeviceResult::OutOfMemory:
        return E_OUTOFMEMORY;
    case DeviceResult::Unsupported:
        return E_NOTIMPL;
    case DeviceResult::Lost:
        return DDERR_SURFACELOST;
    default:
        return E_FAIL;
    }
}

// ---- The device --------------------------------------------------------------

D3DInterface::D3DInterface(DisplayHost* host) : mHost(host), mMainThread(std::this_thread::get_id()) {}

D3DInterface::~D3DInterface()
{
    Cleanup();
}

// The display needs both a render device and a draw surface that is a target. That surface's size
// becomes the viewport size.
bool D3DInterface::AttachToDisplay(DDInterface* display)
{
    mLastError.clear();
    mDisplay = display;
    if (!display->mRenderDevice || !display->mDrawSurface || !display->mDrawSurface->IsTarget()) {
        CheckD3DError(E_FAIL, "Query DrawSurface");
        return false;
    }
    return Attach(display->mRenderDevice.get(), display->mDrawSurface->Target(), display->mDrawSurface->Width(),
                  display->mDrawSurface->Height());
}

bool D3DInterface::Attach(Platform::RenderDevice* device, DeviceHandle renderTarget, int width, int height)
{
    mLastError.clear();
    mDevice = device;
    mRenderTarget = renderTarget;
    mViewportWidth = width;
    mViewportHeight = height;
    // The attaching thread becomes the one on which ReleaseTexture destroys at once; all others
    // queue their textures.
    mMainThread = std::this_thread::get_id();
    return InitD3D();
}

bool D3DInterface::InitD3D()
{
    if (!mDevice) {
        CheckD3DError(E_FAIL, "CreateDevice IID_IDirect3DHALDevice");
        return false;
    }
    const Platform::DeviceCaps caps = mDevice->Caps();
    // The device's own limits are kept uncapped for whole surfaces in BltSurface, while the limits
    // for image pieces below are capped at 1024.
    mDeviceMaxWidth = caps.maxTextureWidth;
    mDeviceMaxHeight = caps.maxTextureHeight > 0 ? caps.maxTextureHeight : caps.maxTextureWidth;
    // A device that reports no maximum width gets fixed square pieces of 64 by 64.
    if (caps.maxTextureWidth == 0) {
        mMinTextureWidth = mMinTextureHeight = mMaxTextureWidth = mMaxTextureHeight = 64;
        mMaxTextureAspect = 1;
    } else {
        mMaxTextureWidth = std::min(caps.maxTextureWidth, 1024);
        mMaxTextureHeight = std::min(caps.maxTextureHeight > 0 ? caps.maxTextureHeight : caps.maxTextureWidth, 1024);
        mMinTextureWidth = std::max(caps.minTextureWidth, 1);
        mMinTextureHeight = std::max(caps.minTextureHeight, 1);
        // An aspect of 0 counts as no limit: 65536 is beyond any ratio that sides of at most 1024
        // can have.
        mMaxTextureAspect = caps.maxAspect == 0 ? 65536 : caps.maxAspect;
    }
    mSupportedFormats = caps.formats & (TextureFormat_A8R8G8B8 | TextureFormat_A4R4G4B4 | TextureFormat_R5G6B5);
    // The target is bound before the clear, so that the opaque black lands in it.
    if (CheckD3DError(mDevice->SetTarget(mRenderTarget), "SetRenderTarget"))
        return false;
    if (CheckD3DError(mDevice->Clear(0xFF000000), "Clear"))
        return false;
    return true;
}

bool D3DInterface::PrepareScene()
{
    if (mHost && mHost->WindowMinimized())
        return false;
    if (!mDevice)
        return false;
    // Within an open scene this is a cheap repeat: drawing calls may call it each time without
    // losing the blend and filter states set since.
    if (mSceneOpen)
        return true;
    FlushPendingReleases();
    if (mDevice->SetTarget(mRenderTarget) != DeviceResult::Ok) {
        mRenderTargetFailed = true;
        return false;
    }
    mRenderTargetFailed = false;
    // Drops only the textures whose surface no longer exists; those of living surfaces are kept
    // for reuse.
    ReleaseSurfaceTextures(false);
    mDevice->SetBlend(Platform::BlendFactor::SrcAlpha, Platform::BlendFactor::InvSrcAlpha);
    mDevice->SetLinearFilter(false);
    mSceneOpen = true;
    // Records the filter just set on the device, so the two agree when the scene starts.
    mLinearFilter = false;
    return true;
}

void D3DInterface::FinishScene()
{
    if (!mSceneOpen)
        return;
    mSceneOpen = false;
    mLastError.clear();
}

// Answers true on failure, so callers leave with "if (CheckD3DError(...)) return". The message
// stays in mLastError, and goes to the log only with a device and to the settings only with a
// host.
bool D3DInterface::CheckD3DError(HResult result, const char* description)
{
    if (!Failed(result))
        return false;
    mLastError = std::string(description) + ": " + DirectXErrorName(result);
    if (mDevice)
        Platform::LogLine("3-D device: " + mLastError + " (" + mDevice->LastError() + ")");
    if (mHost)
        mHost->WriteSetting("Test3D\\RuntimeError", mLastError);
    return true;
}

bool D3DInterface::CheckD3DError(DeviceResult result, const char* description)
{
    return CheckD3DError(DeviceResultToHResult(result), description);
}

// Makes the image's texture set on first use and lets it bring its textures up to date on every
// call. A set that ends up without a format counts as failure, though it stays attached to the
// image.
bool D3DInterface::CreateImageTexture(MemoryImage* image)
{
    if (!mDevice)
        return false;
    bool created = false;
    if (!image->mTextureData) {
        image->mTextureData = std::make_unique<ImageTextureSet>(this, image);
        created = true;
        if (mHost) {
            ScopedLock lock(mHost->GetDisplayCritSect());
            mImageSet.insert(image);
        } else {
            mImageSet.insert(image);
        }
    }
    // Read before the textures are made. The pixels are purged only after that step, and only on
    // the call that created the set.
    const bool purge = image->mPurgeBits;
    image->mTextureData->CheckCreateTextures(image);
    if (created && purge)
        image->PurgeBits();
    return image->mTextureData && image->mTextureData->mFormat != TextureFormat_None;
}

void D3DInterface::SelectImageTexture(MemoryImage* image)
{
    if (!mDevice)
        return;
    if (!image) {
        // No image means drawing untextured: the device's texture is unbound.
        mDevice->SetTexture(0);
        return;
    }
    if (!CreateImageTexture(image))
        return;
    // Selects the first piece only, so an image cut into several pieces is not covered by this
    // call.
    mDevice->SetTexture(image->mTextureData->GetPiece(0));
}

// Answers 0 when no texture could be made. The current texture is unbound first, and a failure
// there is recorded as an error, while a failed creation is not.
DeviceHandle D3DInterface::CreateTextureSurface(int width, int height, int32_t format)
{
    if (CheckD3DError(mDevice->SetTexture(0), "SetTexture NULL"))
        return 0;
    DeviceHandle texture = 0;
    if (mDevice->CreateTexture(width, height, Platform::TextureFormat(format), texture) != DeviceResult::Ok)
        return 0;
    return texture;
}

// Fills a texture with the part of the image that starts at (x, y), converted to format. Where the
// image ends inside the texture, its last column and row are repeated once, so that filtering at
// the edge meets the edge's own colour.
void D3DInterface::CopyImageToTexture(MemoryImage* image, DeviceHandle texture, int x, int y, int textureWidth,
                                      int textureHeight, int32_t format)
{
    uint8_t* texels = nullptr;
    int pitch = 0;
    if (CheckD3DError(mDevice->LockTexture(texture, false, texels, pitch), "Lock Texture"))
        return;
    const int w = std::min(textureWidth, image->mWidth - x);
    const int h = std::min(textureHeight, image->mHeight - y);
    const bool cutColumns = w < textureWidth;
    const bool cutRows = h < textureHeight;
    if (w > 0 && h > 0) {
        const uint32_t* bits = image->GetBits();
        const int bytes = TextureFormatBytes(format);
        // With an image 100 wide, x 64 and a texture 64 wide, w is 36 and 37 texels are written:
        // the last repeats image column 99. Texels beyond that are left as they were.
        const int written = cutColumns ? w + 1 : w;
        for (int row = 0; row < h; ++row) {
            const uint32_t* source = bits + size_t(y + row) * size_t(image->mWidth) + x;
            uint8_t* dest = texels + size_t(row) * size_t(pitch);
            for (int column = 0; column < written; ++column) {
                const uint32_t texel = ArgbToTexel(source[std::min(column, w - 1)], format);
                if (bytes == 4)
                    std::memcpy(dest + column * 4, &texel, 4);
                else {
                    const uint16_t narrow = uint16_t(texel);
                    std::memcpy(dest + column * 2, &narrow, 2);
                }
            }
        }
        // Must follow the loop: copying the whole last line also carries its repeated texel along,
        // which fills the corner.
        if (cutRows)
            std::memcpy(texels + size_t(h) * size_t(pitch), texels + size_t(h - 1) * size_t(pitch), size_t(pitch));
    }
    CheckD3DError(mDevice->UnlockTexture(texture), "Texture Unlock");
}

// Reads the picture back from its textures into bits, which must hold width * height pixels. It
// refuses when the textures were made from other contents or another size. A failed lock can leave
// bits partly filled, and colour precision lost to a 16-bit format does not come back.
bool D3DInterface::RecoverBits(MemoryImage* image, uint32_t* bits)
{
    ImageTextureSet* set = image->mTextureData.get();
    if (!mDevice || !set || set->mFormat == TextureFormat_None || set->mChangeCount != image->mBitsChangedCount ||
        set->mImageWidth != image->mWidth || set->mImageHeight != image->mHeight)
        return false;
    for (int row = 0; row < set->mRows; ++row) {
        for (int column = 0; column < set->mColumns; ++column) {
            // Pieces are stored row by row, and all start at multiples of the common piece size:
            // with a width of 64, column 2 begins at pixel 128.
            const TexturePiece& piece = set->mPieces[size_t(row * set->mColumns + column)];
            const int x = column * set->mPieceWidth;
            const int y = row * set->mPieceHeight;
            uint8_t* texels = nullptr;
            int pitch = 0;
            if (CheckD3DError(mDevice->LockTexture(piece.texture, true, texels, pitch), "Lock Texture"))
                return false;
            // Clipped to the image, so the repeated edge texels of the last pieces are not read
            // back as pixels.
            const int w = std::min(piece.width, image->mWidth - x);
            const int h = std::min(piece.height, image->mHeight - y);
            const int bytes = TextureFormatBytes(set->mFormat);
            for (int j = 0; j < h; ++j) {
                const uint8_t* source = texels + size_t(j) * size_t(pitch);
                uint32_t* dest = bits + size_t(y + j) * size_t(image->mWidth) + x;
                for (int i = 0; i < w; ++i) {
                    uint32_t texel = 0;
                    if (bytes == 4)
                        std::memcpy(&texel, source + i * 4, 4);
                    else {
                        uint16_t narrow = 0;
                        std::memcpy(&narrow, source + i * 2, 2);
                        texel = narrow;
                    }
                    dest[i] = TexelToArgb(texel, set->mFormat);
                }
            }
            CheckD3DError(mDevice->UnlockTexture(piece.texture), "Texture Unlock");
        }
    }
    return true;
}

void D3DInterface::RemoveImage(MemoryImage* image)
{
    image->mTextureData.reset();
    ForgetImage(image);
}

// Only takes the image out of the set; its textures are untouched. RemoveImage is the call that
// drops both.
void D3DInterface::ForgetImage(MemoryImage* image)
{
    if (mHost) {
        ScopedLock lock(mHost->GetDisplayCritSect());
        mImageSet.erase(image);
    } else {
        mImageSet.erase(image);
    }
}

void D3DInterface::Cleanup()
{
    FinishScene();
    // The set is swapped out under the lock and worked through without it, so the slow read-back
    // does not hold up others waiting for the lock.
    std::set<MemoryImage*> images;
    if (mHost) {
        ScopedLock lock(mHost->GetDisplayCritSect());
        images.swap(mImageSet);
    } else {
        images.swap(mImageSet);
    }
    for (MemoryImage* image : images) {
        if (!image->mTextureData)
            continue;
        // An image whose only picture is its texture keeps it as pixels.
        if (!image->mBits && !image->mColorTable && !image->mNativeAlphaData && mDevice &&
            image->mWidth > 0 && image->mHeight > 0) {
            // Recovered into a separate buffer, so a failed read-back copies nothing into the
            // image.
            std::vector<uint32_t> picture(size_t(image->mWidth) * size_t(image->mHeight));
            if (RecoverBits(image, picture.data()))
                std::copy(picture.begin(), picture.end(), image->GetBits());
        }
        image->mTextureData.reset();
    }
    // The queue and the surface textures must go while mDevice is still set: without a device,
    // both calls forget the handles without destroying them.
    FlushPendingReleases();
    ReleaseSurfaceTextures(true);
    mDevice = nullptr;
    mRenderTarget = 0;
    mDisplay = nullptr;
}

// Textures are destroyed directly only on the attaching thread. From any other they are queued
// until the next FlushPendingReleases, at a scene's start or in Cleanup. A handle of 0 is ignored.
void D3DInterface::ReleaseTexture(DeviceHandle texture)
{
    if (texture == 0 || !mDevice)
        return;
    if (std::this_thread::get_id() == mMainThread) {
        mDevice->DestroyTexture(texture);
        return;
    }
    std::lock_guard lock(mPendingMutex);
    mPendingReleases.push_back(texture);
}

void D3DInterface::FlushPendingReleases()
{
    std::vector<DeviceHandle> pending;
    {
        // The lock covers only the swap, so other threads can go on queueing while the device
        // destroys textures.
        std::lock_guard lock(mPendingMutex);
        pending.swap(mPendingReleases);
    }
    if (mDevice)
        for (const DeviceHandle texture : pending)
            mDevice->DestroyTexture(texture);
}

void D3DInterface::ReleaseSurfaceTextures(bool all)
{
    for (auto entry = mSurfaceTextures.begin(); entry != mSurfaceTextures.end();) {
        // An expired weak pointer means the surface is gone. Since the map holds no owning
        // pointer, a cached texture never keeps its surface alive.
        if (!all && !entry->second.surface.expired()) {
            ++entry;
            continue;
        }
        if (mDevice)
            mDevice->DestroyTexture(entry->second.texture);
        entry = mSurfaceTextures.erase(entry);
    }
}

// Draws a rectangle of the surface at (x, y), unscaled, through a texture cached per surface.
// False means the texture could not be provided or filled. True also covers calls that draw
// nothing, such as a refused rectangle or a scene that cannot be opened.
bool D3DInterface::BltSurface(const std::shared_ptr<NativeSurface>& source, const SurfaceRect& from, int x, int y,
                              bool keyed)
{
    if (!source)
        return false;
    const int width = source->Width();
    const int height = source->Height();
    // A rectangle outside the surface is refused, as by the memory blit: nothing is drawn.
    if (from.left < 0 || from.top < 0 || from.left >= from.right || from.top >= from.bottom || from.right > width ||
        from.bottom > height)
        return true;
    if (!PrepareScene())
        return true;
    auto found = mSurfaceTextures.find(source.get());
    // A surface made where a destroyed one was gets a texture of its own.
    if (found != mSurfaceTextures.end() && found->second.surface.lock() != source) {
        mDevice->DestroyTexture(found->second.texture);
        mSurfaceTextures.erase(found);
        found = mSurfaceTextures.end();
    }
    if (found == mSurfaceTextures.end()) {
        if ((mDeviceMaxWidth > 0 && width > mDeviceMaxWidth) || (mDeviceMaxHeight > 0 && height > mDeviceMaxHeight))
            return false;
        SurfaceTexture entry;
        entry.surface = source;
        // One texel column and row past the surface repeat its last ones, as in texture
        // pieces: a sampler reaching the far edge finds the edge's own colour.
        if (mDevice->CreateStreamingTexture(width + 1, height + 1, entry.texture) != DeviceResult::Ok)
            return false;
        // One less than the current count, so the comparison below differs and the new texture
        // gets its first upload.
        entry.changeCount = source->ChangeCount() - 1;
        found = mSurfaceTextures.emplace(source.get(), entry).first;
    }
    SurfaceTexture& entry = found->second;
    // The keying is part of the cached texels, so drawing one surface alternately keyed and
    // unkeyed uploads it every time.
    if (entry.changeCount != source->ChangeCount() || entry.keyed != keyed) {
        uint8_t* texels = nullptr;
        int pitch = 0;
        if (CheckD3DError(mDevice->LockTexture(entry.texture, false, texels, pitch), "Lock Texture"))
            return false;
        source->CopyToArgb(reinterpret_cast<uint32_t*>(texels), pitch, keyed);
        for (int row = 0; row < height; ++row) {
            auto* line = reinterpret_cast<uint32_t*>(texels + size_t(row) * size_t(pitch));
            line[width] = line[width - 1];
        }
        // Runs after the columns are extended, so the extra row includes the corner texel.
        std::memcpy(texels + size_t(height) * size_t(pitch), texels + size_t(height - 1) * size_t(pitch),
                    size_t(width + 1) * 4);
        CheckD3DError(mDevice->UnlockTexture(entry.texture), "Texture Unlock");
        entry.changeCount = source->ChangeCount();
        entry.keyed = keyed;
        ++mSurfaceUploads;
    }

    // Opaque texels replace the target's exactly; keyed ones have alpha 0 and leave it.
    SetBlendMode(0);
    SetLinearFilter(false);
    const float w = float(from.right - from.left);
    const float h = float(from.bottom - from.top);
    // The half-pixel shift puts whole coordinates at the centres of the quad's columns: x 10 with
    // a width of 4 spans 9.5 to 13.5, centred on 10, 11, 12 and 13.
    const float x0 = float(x) - 0.5f;
    const float y0 = float(y) - 0.5f;
    // Divided by the texture's size, which is one more than the surface's: the right edge of a
    // surface 255 wide is 255/256, just short of the repeated column.
    const float u0 = float(from.left) / float(width + 1);
    const float v0 = float(from.top) / float(height + 1);
    const float u1 = float(from.right) / float(width + 1);
    const float v1 = float(from.bottom) / float(height + 1);
    const auto quad = Platform::UprightQuad(x0, y0, w, h, 0xFFFFFFFF, u0, v0, u1, v1);
    SetTextureChecked(entry.texture, "SetTexture gTexture");
    CheckD3DError(mDevice->Draw(Platform::PrimitiveType::TriangleStrip, quad.data(), 4), "DrawPrimitive (Tri) 1");
    return true;
}

// Copies the render target into dest on the frame and lays the overlay over it. The result tells
// only whether the target was copied: an overlay that is no MemoryImage, or gets no texture, is
// skipped and true still returned.
bool D3DInterface::DrawTargetToFrame(const TRect<float>& dest, bool linear, Image* overlay,
                                     const TRect<float>& overlayRect, float overlayX, float overlayY)
{
    if (!mDevice || mRenderTarget == 0)
        return false;
    // The scene ends without clearing the last error: the next presentation still sees it.
    mSceneOpen = false;
    // Target 0 is the frame. The render target has to be unbound like this before it can serve as
    // the texture below; the next PrepareScene binds it again.
    if (mDevice->SetTarget(0) != DeviceResult::Ok)
        return false;
    mDevice->Clear(0xFF000000);
    // The scene's states are chosen anew by the next scene's start. The target holds
    // the screen's colours: its alpha means nothing, and it is copied unblended.
    mDevice->SetBlend(Platform::BlendFactor::One, Platform::BlendFactor::Zero);
    mDevice->SetLinearFilter(linear);
    mLinearFilter = linear;
    if (Failed(D3DDrawTexturedQuad(mDevice, mRenderTarget, dest.mX, dest.mY, dest.mWidth, dest.mHeight,
                                   0xFFFFFFFF)))
        return false;
    auto* image = dynamic_cast<MemoryImage*>(overlay);
    if (image && mViewportWidth > 0 && mViewportHeight > 0 && CreateImageTexture(image)) {
        SetBlendMode(0);
        // Overlay positions are in viewport pixels and scale with the picture: a viewport 800 wide
        // shown 1600 wide gives a scale of 2, so an overlayX of 10 lands 20 pixels right of
        // dest.mX.
        const float scaleX = dest.mWidth / float(mViewportWidth);
        const float scaleY = dest.mHeight / float(mViewportHeight);
        LumeTransform2D matrix;
        matrix.Scale(scaleX, scaleY);
        matrix.Translate(dest.mX + overlayX * scaleX, dest.mY + overlayY * scaleY);
        TransformedPieces(*image->mTextureData, nullptr, 0xFFFFFFFF, overlayRect, matrix, 0.0f, 0.0f, false);
    }
    return true;
}

void D3DInterface::PushTransform(const LumeMatrix3& transform, bool concatenate)
{
    // Each push adds exactly one entry, concatenated or not, so one PopTransform always undoes it.
    // An entry pushed without concatenation hides those below while it is on top.
    if (concatenate && !mTransformStack.empty())
        mTransformStack.push_back(mTransformStack.back() * transform);
    else
        mTransformStack.push_back(transform);
}

void D3DInterface::PopTransform()
{
    if (!mTransformStack.empty())
        mTransformStack.pop_back();
}

// ---- Texture sets --------------------------------------------------------------

int D3DInterface::GoodTextureSize(int size)
{
    // Built once, on the first call. An entry is either the power of two that covers the size or a
    // smaller one to cut it by.
    static const std::array<int32_t, 1024> table = [] {
        std::array<int32_t, 1024> sizes{};
        for (int s = 0; s < 1024; ++s) {
            int c = 1;
            while (s > c)
                c *= 2;
            // At most 64 unused texels are accepted: 200 takes 256, wasting 56.
            if (c - s <= 64) {
                sizes[size_t(s)] = c;
                continue;
            }
            int d = c / 2;
            auto isPowerOfTwo = [](int v) { return v > 0 && (v & (v - 1)) == 0; };
            // Halves the piece while the remainder is 64 or more and no power of two. For 300, 256
            // leaves 44 and is kept; for 600, 512, 256 and 128 each leave 88, so it ends at 64,
            // which leaves 24.
            while (d > 1 && s % d >= 64 && !isPowerOfTwo(s % d))
                d /= 2;
            sizes[size_t(s)] = d;
        }
        return sizes;
    }();
    // Sizes above 1023 use the last entry, 1024, and negative ones the first, 1.
    return table[size_t(std::clamp(size, 0, 1023))];
}

namespace {

// Answers 1 for values of 1 and below. Its caller passes only sizes under the texture maximum, at
// most 1024, so the doubling cannot overflow.
int NextPowerOfTwo(int value)
{
    int power = 1;
    while (power < value)
        power *= 2;
    return power;
}

} // namespace

// Turns the size still to be covered, passed in width and height, into the size of the texture to
// use. The result may be smaller than what was asked, and the rest then needs further pieces.
void D3DInterface::GetBestTextureDimensions(int& width, int& height, bool edge, uint32_t textureFlags) const
{
    if (textureFlags & 2) {
        width = 64;
        height = 64;
        return;
    }
    // Edge pieces and images that ask for few subdivisions get one power of two that covers the
    // whole size, however much of it stays unused.
    const bool powerOfTwo = edge || (textureFlags & TextureFlag_MinimizeSubdivisions);
    if (width >= mMaxTextureWidth)
        width = mMaxTextureWidth;
    else
        width = powerOfTwo ? NextPowerOfTwo(width) : GoodTextureSize(width);
    if (height >= mMaxTextureHeight)
        height = mMaxTextureHeight;
    else
        height = powerOfTwo ? NextPowerOfTwo(height) : GoodTextureSize(height);
    width = std::max(width, mMinTextureWidth);
    height = std::max(height, mMinTextureHeight);
    // The shorter side is doubled until the ratio is allowed: with a limit of 8, 256 by 16 becomes
    // 256 by 32. The longer side never shrinks, so the piece still covers as much as before.
    if (height < width && width > int64_t(mMaxTextureAspect) * height) {
        while (width > int64_t(mMaxTextureAspect) * height)
            height *= 2;
    } else if (width < height && height > int64_t(mMaxTextureAspect) * width) {
        while (height > int64_t(mMaxTextureAspect) * width)
            width *= 2;
    }
}

} // namespace Lume
