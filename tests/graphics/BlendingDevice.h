// A small software drawing device for the 3-D capability test's tests: it
// really blends textured quads into its targets, with faults to switch on.
#pragma once

#include "platform/RenderDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace Lume::Testing {

using Platform::BlendFactor;
using Platform::DeviceHandle;
using Platform::DeviceResult;

// SetTarget, SetTexture and SetBlend only store state, and the next Draw combines it. Draw and
// Clear look the stored handles up with at(), so a live target, and for Draw a live texture too,
// must be set first or std::out_of_range is thrown.
class BlendingDevice : public Platform::RenderDevice {
public:
    // CreateTexture fills only texels and CreateTarget fills only pixels, so the two kinds of
    // handle cannot stand in for each other: a target has no texels to sample.
    struct Surface {
        int width = 0;
        int height = 0;
        Platform::TextureFormat format = Platform::TextureFormat::Argb8888;
        std::vector<uint8_t> texels;
        std::vector<uint32_t> pixels; // targets
    };

    Platform::DeviceIdentity identity;
    bool hasVideoMemory = false;
    uint64_t videoMemory = 0;
    int formats = 3;
    bool addOnly = false;     // blends every draw ONE/ONE
    bool refuseOneOne = false;
    bool nudgePixel = false;  // changes one pixel of each blend test slightly
    // Counts the SetTarget calls that name a target; setting handle 0 is not counted.
    int scenes = 0;
    int draws = 0;

    BlendingDevice()
    {
        // Both strings are set before ComputeDeviceId receives the identity.
        identity.name = identity.description = "NVIDIA Test";
        Platform::ComputeDeviceId(identity);
    }

    Platform::DeviceIdentity Identity() const override { return identity; }
    bool VideoMemory(uint64_t& bytes) const override
    {
        bytes = videoMemory;
        return hasVideoMemory;
    }
    Platform::DeviceCaps Caps() override
    {
        Platform::DeviceCaps caps;
        caps.formats = formats;
        return caps;
    }
    DeviceResult CreateTexture(int width, int height, Platform::TextureFormat format, DeviceHandle& handle) override
    {
        Surface surface{width, height, format, {}, {}};
        // The size is in bytes and depends on the format: 4 by 4 texels of two bytes each make 32
        // bytes, all zero until the texture is locked and written.
        surface.texels.assign(size_t(width * height * Platform::TexelBytes(format)), 0);
        handle = mNext++;
        mSurfaces[handle] = surface;
        return DeviceResult::Ok;
    }
    void DestroyTexture(DeviceHandle handle) override { mSurfaces.erase(handle); }
    DeviceResult LockTexture(DeviceHandle handle, bool, uint8_t*& texels, int& pitch) override
    {
        Surface& surface = mSurfaces.at(handle);
        // The pointer leads straight into the stored surface, so what the caller writes is in the
        // texture at once and UnlockTexture has nothing to copy. It stays valid until the texture
        // is destroyed, because a std::map does not move its elements.
        texels = surface.texels.data();
        pitch = surface.width * Platform::TexelBytes(surface.format);
        return DeviceResult::Ok;
    }
    DeviceResult UnlockTexture(DeviceHandle) override { return DeviceResult::Ok; }
    DeviceResult CreateTarget(int width, int height, DeviceHandle& handle) override
    {
        Surface surface{width, height, Platform::TextureFormat::Argb8888, {}, {}};
        surface.pixels.assign(size_t(width * height), 0);
        handle = mNext++;
        mSurfaces[handle] = surface;
        return DeviceResult::Ok;
    }
    DeviceResult SetTarget(DeviceHandle handle) override
    {
        if (handle)
            ++scenes;
        mTarget = handle;
        return DeviceResult::Ok;
    }
    DeviceResult Clear(uint32_t argb) override
    {
        auto& pixels = mSurfaces.at(mTarget).pixels;
        std::fill(pixels.begin(), pixels.end(), argb);
        return DeviceResult::Ok;
    }
    DeviceResult ReadTarget(DeviceHandle handle, const Platform::DeviceRect& rect, uint32_t* pixels,
                            int pitch) override
    {
        const Surface& surface = mSurfaces.at(handle);
        // The pitch counts bytes while pixels are four bytes wide, hence the division by 4. The
        // rectangle must lie inside the target, as its rows are indexed without clipping.
        for (int y = 0; y < rect.height; ++y)
            for (int x = 0; x < rect.width; ++x)
                pixels[size_t(y * pitch / 4 + x)] = surface.pixels[size_t((rect.y + y) * surface.width + rect.x + x)];
        return DeviceResult::Ok;
    }
    DeviceResult WriteTarget(DeviceHandle, const Platform::DeviceRect&, const uint32_t*, int) override
    {
        return DeviceResult::Ok;
    }
    DeviceResult SetTexture(DeviceHandle handle) override
    {
        mTexture = handle;
        return DeviceResult::Ok;
    }
    DeviceResult SetBlend(BlendFactor source, BlendFactor dest) override
    {
        mSource = source;
        mDest = dest;
        return DeviceResult::Ok;
    }
    DeviceResult SetLinearFilter(bool) override { return DeviceResult::Ok; }
    DeviceResult Draw(Platform::PrimitiveType, const Platform::DeviceVertex* v, int count) override
    {
        // A refused draw returns before the count goes up, so draws holds only the accepted ones
        // and the odd-even rule of nudgePixel is not shifted by a refusal.
        if (refuseOneOne && mSource == BlendFactor::One && mDest == BlendFactor::One)
            return DeviceResult::Unsupported;
        ++draws;
        Surface& target = mSurfaces.at(mTarget);
        const Surface& texture = mSurfaces.at(mTexture);
        // The quad is reduced to its bounding box and its largest u and v, so the result is right
        // for upright quads whose texture coordinates start at 0; a turned quad would fill its
        // whole box.
        float x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y, u1 = 0, v1 = 0;
        for (int i = 0; i < count; ++i) {
            x0 = std::min(x0, v[i].x), x1 = std::max(x1, v[i].x);
            y0 = std::min(y0, v[i].y), y1 = std::max(y1, v[i].y);
            u1 = std::max(u1, v[i].u), v1 = std::max(v1, v[i].v);
        }
        // Pixel centres lie on whole coordinates. A quad from -0.5 to 3.5 starts at ceil(-0.5) = 0
        // and stops before 3.5, which covers pixels 0 to 3.
        for (int py = std::max(0, int(std::ceil(y0))); py < target.height && py < y1; ++py)
            for (int px = std::max(0, int(std::ceil(x0))); px < target.width && px < x1; ++px) {
                // Point sampling: for that quad with u1 = 1 and a texture 4 wide, pixel 0 reads
                // int(0.5) = 0 and pixel 3 reads int(3.5) = 3.
                const int tx = int((px - x0) / (x1 - x0) * u1 * texture.width);
                const int ty = int((py - y0) / (y1 - y0) * v1 * texture.height);
                const uint32_t texel = Texel(texture, tx, ty);
                uint32_t& out = target.pixels[size_t(py * target.width + px)];
                // The first vertex's colour tints the whole quad; colours of the other vertices
                // are not interpolated.
                out = Blend(Modulate(texel, v[0].color), out);
            }
        // Flips the lowest blue bit of pixel (5, 5) after draws 2, 4 and so on, so the target must
        // be at least 6 by 6.
        if (nudgePixel && draws % 2 == 0) // the second draw of a blend test
            target.pixels[size_t(5 * target.width + 5)] ^= 1;
        return DeviceResult::Ok;
    }
    DeviceResult Present() override { return DeviceResult::Ok; }
    std::string LastError() const override { return {}; }

private:
    static uint32_t Texel(const Surface& texture, int x, int y)
    {
        const size_t at = size_t(y * texture.width + x);
        if (texture.format == Platform::TextureFormat::Argb8888) {
            uint32_t p;
            std::memcpy(&p, texture.texels.data() + at * 4, 4);
            return p;
        }
        uint16_t q;
        std::memcpy(&q, texture.texels.data() + at * 2, 2);
        uint32_t p = 0;
        // Each four-bit channel is widened by multiplying with 0x11, so F becomes FF and 8 becomes
        // 88: the texel 0x8F00 reads as 0x88FF0000.
        for (int channel = 0; channel < 4; ++channel)
            p |= uint32_t((q >> (channel * 4)) & 0xF) * 0x11u << (channel * 8);
        return p;
    }
    static uint32_t Modulate(uint32_t a, uint32_t b)
    {
        uint32_t p = 0;
        // Multiplies channel by channel and truncates: 128 times 128 over 255 gives 64, and 255
        // leaves the other value as it is.
        for (int shift = 0; shift < 32; shift += 8)
            p |= (((a >> shift) & 0xFF) * ((b >> shift) & 0xFF) / 255) << shift;
        return p;
    }
    uint32_t Blend(uint32_t source, uint32_t dest) const
    {
        const uint32_t alpha = source >> 24;
        const auto factor = [&](BlendFactor f) {
            if (addOnly)
                return 255u;
            // Factors other than One and SrcAlpha count as inverse source alpha.
            return f == BlendFactor::One ? 255u : f == BlendFactor::SrcAlpha ? alpha : 255u - alpha;
        };
        const uint32_t fs = factor(mSource);
        const uint32_t fd = factor(mDest);
        uint32_t p = 0xFF000000;
        for (int shift = 0; shift < 24; shift += 8) {
            // The sum is divided once and then capped: One with One turns 200 and 100 into 300,
            // stored as 255. The result's alpha is fixed at 255 whatever was blended.
            const uint32_t c = (((source >> shift) & 0xFF) * fs + ((dest >> shift) & 0xFF) * fd) / 255;
            p |= std::min(c, 255u) << shift;
        }
        return p;
    }

    std::map<DeviceHandle, Surface> mSurfaces;
    // Handles start at 1, which leaves 0 free to mean no target or texture.
    DeviceHandle mNext = 1;
    DeviceHandle mTarget = 0;
    DeviceHandle mTexture = 0;
    BlendFactor mSource = BlendFactor::SrcAlpha;
    BlendFactor mDest = BlendFactor::InvSrcAlpha;
};

} // namespace Lume::Testing
