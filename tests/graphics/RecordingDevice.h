// A drawing device for tests: textures keep their texels in memory, and every
// state change and draw is recorded in order. Caps and failures are scripted.
#pragma once

#include "platform/RenderDevice.h"

#include <map>
#include <string>
#include <vector>

namespace Lume::Test {

// Handles index the textures map, and the failure flags, caps and counters are public for a test
// to set or read directly. Nothing is drawn: target texels change only through a lock, not through
// Clear, WriteTarget or Draw.
class RecordingDevice : public Platform::RenderDevice {
public:
    struct Texture {
        int width = 0;
        int height = 0;
        Platform::TextureFormat format = Platform::TextureFormat::Argb8888;
        std::vector<uint8_t> texels;
        bool isTarget = false;
        // Unlocks that followed a lock for writing; creating the texture does not count as one.
        int uploads = 0;
    };
    // The state in force when Draw was called, copied so that later state changes leave it alone.
    // The current target is not part of it.
    struct DrawCall {
        Platform::PrimitiveType type;
        std::vector<Platform::DeviceVertex> vertices;
        Platform::DeviceHandle texture;
        Platform::BlendFactor source;
        Platform::BlendFactor dest;
        bool linear;
    };

    Platform::DeviceCaps Caps() override { return caps; }

    Platform::DeviceResult CreateTexture(int width, int height, Platform::TextureFormat format,
                                         Platform::DeviceHandle& handle) override
    {
        // Zeroed before the scripted failure is checked, so a failed creation hands back 0, a
        // value that no texture gets because next starts at 1.
        handle = 0;
        if (failTextureCreation)
            return Platform::DeviceResult::OutOfMemory;
        Texture texture;
        texture.width = width;
        texture.height = height;
        texture.format = format;
        // Filled with a non-zero byte so that texels nobody wrote stand out from ones written as
        // 0. The sizes are widened before they are multiplied.
        texture.texels.assign(size_t(width) * size_t(height) * size_t(Platform::TexelBytes(format)), 0xCD);
        handle = next++;
        textures[handle] = std::move(texture);
        ++texturesCreated;
        return Platform::DeviceResult::Ok;
    }
    void DestroyTexture(Platform::DeviceHandle handle) override
    {
        textures.erase(handle);
        // Counts calls, even for an unknown handle, and includes targets, which texturesCreated
        // leaves out; the two counters need not agree.
        ++texturesDestroyed;
    }
    Platform::DeviceResult LockTexture(Platform::DeviceHandle handle, bool readOnly, uint8_t*& texels,
                                       int& pitch) override
    {
        auto found = textures.find(handle);
        if (found == textures.end())
            return Platform::DeviceResult::Failed;
        // One flag serves the whole device, so locks must not overlap: a read-only lock of B
        // between the write lock and the unlock of A would leave A's upload uncounted.
        lockedForWrite = !readOnly;
        // Points into the stored vector, and map nodes stay put as others come and go, so the
        // pointer holds until this texture is destroyed.
        texels = found->second.texels.data();
        // Rows are packed with no padding: 8 texels of 2 bytes give a pitch of 16.
        pitch = found->second.width * Platform::TexelBytes(found->second.format);
        return Platform::DeviceResult::Ok;
    }
    Platform::DeviceResult UnlockTexture(Platform::DeviceHandle handle) override
    {
        auto found = textures.find(handle);
        if (found == textures.end())
            return Platform::DeviceResult::Failed;
        if (lockedForWrite)
            ++found->second.uploads;
        return Platform::DeviceResult::Ok;
    }
    Platform::DeviceResult CreateTarget(int width, int height, Platform::DeviceHandle& handle) override
    {
        Texture texture;
        texture.width = width;
        texture.height = height;
        texture.isTarget = true;
        // The factor 4 matches the default Argb8888 format, which a target keeps.
        // failTextureCreation has no say here.
        texture.texels.assign(size_t(width) * size_t(height) * 4, 0);
        handle = next++;
        textures[handle] = std::move(texture);
        return Platform::DeviceResult::Ok;
    }
    Platform::DeviceResult SetTarget(Platform::DeviceHandle handle) override
    {
        // Returns before the assignment, so the previous target stays recorded after a failure.
        if (failSetTarget)
            return Platform::DeviceResult::Lost;
        target = handle;
        return Platform::DeviceResult::Ok;
    }
    Platform::DeviceResult Clear(uint32_t) override
    {
        ++clears;
        return Platform::DeviceResult::Ok;
    }
    Platform::DeviceResult ReadTarget(Platform::DeviceHandle, const Platform::DeviceRect&, uint32_t*, int) override
    {
        // Reports success but leaves the caller's buffer as it was.
        return Platform::DeviceResult::Ok;
    }
    Platform::DeviceResult WriteTarget(Platform::DeviceHandle, const Platform::DeviceRect&, const uint32_t*,
                                       int) override
    {
        return Platform::DeviceResult::Ok;
    }
    Platform::DeviceResult SetTexture(Platform::DeviceHandle handle) override
    {
        texture = handle;
        return Platform::DeviceResult::Ok;
    }
    Platform::DeviceResult SetBlend(Platform::BlendFactor source, Platform::BlendFactor dest) override
    {
        sourceBlend = source;
        destBlend = dest;
        return Platform::DeviceResult::Ok;
    }
    Platform::DeviceResult SetLinearFilter(bool on) override
    {
        linear = on;
        // Counts calls, so setting the same value twice adds 2.
        ++filterChanges;
        return Platform::DeviceResult::Ok;
    }
    Platform::DeviceResult Draw(Platform::PrimitiveType type, const Platform::DeviceVertex* vertices,
                                int count) override
    {
        // Recorded before the failure check, so the failing draw is in the list too.
        draws.push_back(DrawCall{type, std::vector<Platform::DeviceVertex>(vertices, vertices + count), texture,
                                 sourceBlend, destBlend, linear});
        // With failDrawAt 3 the third draw fails and the fourth succeeds again. The count is the
        // length of draws, so clearing that list restarts it.
        if (int(draws.size()) == failDrawAt)
            return Platform::DeviceResult::Failed;
        return Platform::DeviceResult::Ok;
    }
    Platform::DeviceResult Present() override { return Platform::DeviceResult::Ok; }
    std::string LastError() const override { return "recorded"; }

    // The formats are combined as bits of one mask. Caps() returns a copy, so an edit here shows
    // at the next call.
    Platform::DeviceCaps caps{1024, 1024, 1, 1, 8,
                              int(Platform::TextureFormat::Argb8888) | int(Platform::TextureFormat::Argb4444) |
                                  int(Platform::TextureFormat::Rgb565)};
    std::map<Platform::DeviceHandle, Texture> textures;
    std::vector<DrawCall> draws;
    Platform::DeviceHandle next = 1;
    Platform::DeviceHandle texture = 0;
    Platform::DeviceHandle target = 0;
    Platform::BlendFactor sourceBlend = Platform::BlendFactor::One;
    Platform::BlendFactor destBlend = Platform::BlendFactor::One;
    bool linear = false;
    bool lockedForWrite = false;
    int filterChanges = 0;
    int clears = 0;
    int texturesCreated = 0;
    int texturesDestroyed = 0;
    bool failTextureCreation = false;
    bool failSetTarget = false;
    int failDrawAt = 0; // 1-based index of the draw that fails; 0 none
};

} // namespace Lume::Test
