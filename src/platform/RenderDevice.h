// The hardware drawing device: textures whose texels stay in memory in their own
// format, ARGB8888 render targets, blend and filter states, and coloured or
// textured triangles and lines. Positions put pixel centres on whole numbers.
// All calls come from the main thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Lume::Platform {

// The values are the texture format codes the drawing code stores.
enum class TextureFormat : int {
    Argb8888 = 1,
    Argb4444 = 2,
    Rgb565 = 4,
};

int TexelBytes(TextureFormat format);

enum class BlendFactor { One, SrcAlpha, InvSrcAlpha, Zero };

enum class PrimitiveType { TriangleStrip, TriangleFan, TriangleList, LineStrip };

enum class DeviceResult {
    Ok,
    OutOfMemory, // a texture or target could not be made
    Unsupported, // a blend pair or format the renderer refuses
    Lost,        // the renderer dropped its targets or textures
    Failed,      // anything else
};

struct DeviceVertex {
    float x = 0.0f;
    float y = 0.0f;
    uint32_t color = 0; // 0xAARRGGBB, multiplied with the texel
    float u = 0.0f;
    float v = 0.0f;
};

// An upright quad from (x, y), width x height, in one colour, as the four corners of a
// triangle strip (top-left, bottom-left, top-right, bottom-right), reading the texture
// from (u0, v0) at its top left to (u1, v1) at its bottom right.
inline std::array<DeviceVertex, 4> UprightQuad(float x, float y, float width, float height, uint32_t color,
                                               float u0 = 0.0f, float v0 = 0.0f, float u1 = 1.0f, float v1 = 1.0f)
{
    return {DeviceVertex{x, y, color, u0, v0}, DeviceVertex{x, y + height, color, u0, v1},
            DeviceVertex{x + width, y, color, u1, v0}, DeviceVertex{x + width, y + height, color, u1, v1}};
}

struct DeviceCaps {
    // 0 when the renderer names no limit.
    int maxTextureWidth = 0;
    int maxTextureHeight = 0;
    // 0 when the renderer names none.
    int minTextureWidth = 0;
    int minTextureHeight = 0;
    int maxAspect = 0;
    // The OR of the TextureFormat codes a texture may have.
    int formats = 0;
};

// A texture or target; 0 is none (for a target: the window frame).
using DeviceHandle = uint32_t;

// Who draws: the renderer's name, a description of the hardware (the GL
// renderer string where there is one, else the name), the shared library that
// holds the renderer, and an id made of the two 64-bit FNV-1a hashes of name
// and description (little-endian).
struct DeviceIdentity {
    std::string name;
    std::string description;
    std::string driverPath;
    std::array<uint8_t, 16> id = {};
};

// Fills id from name and description.
void ComputeDeviceId(DeviceIdentity& identity);

struct DeviceRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class RenderDevice {
public:
    virtual ~RenderDevice() = default;

    virtual DeviceCaps Caps() = 0;

    virtual DeviceResult CreateTexture(int width, int height, TextureFormat format, DeviceHandle& texture) = 0;
    // An ARGB8888 texture whose texels live only on the device: each lock is for
    // writing the whole texture anew (its old texels cannot be read), and the unlock
    // hands them to the device. For pictures drawn in software and shown often.
    virtual DeviceResult CreateStreamingTexture(int width, int height, DeviceHandle& texture)
    {
        return CreateTexture(width, height, TextureFormat::Argb8888, texture);
    }
    virtual void DestroyTexture(DeviceHandle texture) = 0;
    // The texels in memory (pitch in bytes). Unlock uploads them unless the lock was for reading.
    virtual DeviceResult LockTexture(DeviceHandle texture, bool readOnly, uint8_t*& texels, int& pitch) = 0;
    virtual DeviceResult UnlockTexture(DeviceHandle texture) = 0;

    // An ARGB8888 texture that can be drawn into and drawn from.
    virtual DeviceResult CreateTarget(int width, int height, DeviceHandle& target) = 0;
    // 0 selects the window frame.
    virtual DeviceResult SetTarget(DeviceHandle target) = 0;
    virtual DeviceResult Clear(uint32_t argb) = 0;
    // Pixels of a target as 0xAARRGGBB rows; target 0 reads the window frame drawn so far.
    // Every call waits for the device and copies from it: the drawing path calls it only when asked.
    virtual DeviceResult ReadTarget(DeviceHandle target, const DeviceRect& rect, uint32_t* pixels, int pitch) = 0;
    // The window frame's size in pixels (the window's drawable area).
    virtual bool OutputSize(int& width, int& height)
    {
        width = height = 0;
        return false;
    }
    // Replaces pixels of a target with 0xAARRGGBB rows, unblended.
    virtual DeviceResult WriteTarget(DeviceHandle target, const DeviceRect& rect, const uint32_t* pixels,
                                     int pitch) = 0;

    // 0 draws untextured.
    virtual DeviceResult SetTexture(DeviceHandle texture) = 0;
    virtual DeviceResult SetBlend(BlendFactor source, BlendFactor dest) = 0;
    virtual DeviceResult SetLinearFilter(bool linear) = 0;
    virtual DeviceResult Draw(PrimitiveType type, const DeviceVertex* vertices, int count) = 0;
    virtual DeviceResult Present() = 0;

    // SDL's text for the last failure.
    virtual std::string LastError() const = 0;

    virtual DeviceIdentity Identity() const
    {
        DeviceIdentity identity;
        identity.name = identity.description = "unknown";
        ComputeDeviceId(identity);
        return identity;
    }
    // Total video memory in bytes; false when the device cannot tell.
    virtual bool VideoMemory(uint64_t& bytes) const
    {
        bytes = 0;
        return false;
    }
};

// Counts calls by kind and makes a chosen one fail, for tests of the headless device.
// ReadTarget counts reads of targets, ReadFrame reads of the window frame (ReadTarget with target 0).
// LockTexture and UnlockTexture count every lock and unlock; ReadTexture counts again the locks
// for reading, UploadTexture the unlocks that hand texels to the device.
enum class DeviceCall {
    CreateTexture,
    LockTexture,
    ReadTexture,
    UnlockTexture,
    UploadTexture,
    CreateTarget,
    SetTarget,
    SetTexture,
    Draw,
    ReadTarget,
    ReadFrame,
    WriteTarget,
    Present,
    Count
};

struct DeviceScript {
    int calls[int(DeviceCall::Count)] = {};
    // 1 fails the next call of the kind; 0 never.
    int failAt[int(DeviceCall::Count)] = {};
    DeviceResult failure = DeviceResult::Failed;
    // When set, replace what the renderer reports.
    bool scriptCaps = false;
    DeviceCaps caps;
    bool scriptIdentity = false;
    DeviceIdentity identity;
    // When set, the video memory the device answers.
    bool scriptVideoMemory = false;
    uint64_t videoMemory = 0;
};

} // namespace Lume::Platform
