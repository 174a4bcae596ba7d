// The drawing device on an SDL2 renderer: the presenter's own renderer in a
// window, or SDL's software renderer on an offscreen surface for headless runs.
#pragma once

#include "platform/RenderDevice.h"

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Window;
struct SDL_Texture;
union SDL_Event;

namespace Lume::Platform {

class SdlRenderDevice final : public RenderDevice {
public:
    // Borrows the renderer.
    explicit SdlRenderDevice(SDL_Renderer* renderer);
    // Draws into a width x height ARGB8888 surface of its own through SDL's software renderer.
    // Throws std::runtime_error when SDL cannot make it.
    SdlRenderDevice(int width, int height);
    // Draws through the desktop's own renderer on a hidden window of width x height
    // (under Xvfb with LIBGL_ALWAYS_SOFTWARE=1: Mesa's OpenGL driver), for running a
    // headless application's device on a real driver. Throws std::runtime_error when
    // there is no desktop or SDL cannot make the window or renderer.
    struct HiddenWindow {};
    SdlRenderDevice(int width, int height, HiddenWindow);
    ~SdlRenderDevice() override;
    SdlRenderDevice(const SdlRenderDevice&) = delete;
    SdlRenderDevice& operator=(const SdlRenderDevice&) = delete;

    DeviceCaps Caps() override;
    DeviceResult CreateTexture(int width, int height, TextureFormat format, DeviceHandle& texture) override;
    DeviceResult CreateStreamingTexture(int width, int height, DeviceHandle& texture) override;
    void DestroyTexture(DeviceHandle texture) override;
    DeviceResult LockTexture(DeviceHandle texture, bool readOnly, uint8_t*& texels, int& pitch) override;
    DeviceResult UnlockTexture(DeviceHandle texture) override;
    DeviceResult CreateTarget(int width, int height, DeviceHandle& target) override;
    DeviceResult SetTarget(DeviceHandle target) override;
    DeviceResult Clear(uint32_t argb) override;
    DeviceResult ReadTarget(DeviceHandle target, const DeviceRect& rect, uint32_t* pixels, int pitch) override;
    DeviceResult WriteTarget(DeviceHandle target, const DeviceRect& rect, const uint32_t* pixels,
                             int pitch) override;
    DeviceResult SetTexture(DeviceHandle texture) override;
    DeviceResult SetBlend(BlendFactor source, BlendFactor dest) override;
    DeviceResult SetLinearFilter(bool linear) override;
    DeviceResult Draw(PrimitiveType type, const DeviceVertex* vertices, int count) override;
    DeviceResult Present() override;
    bool OutputSize(int& width, int& height) override;
    std::string LastError() const override { return mLastError; }
    DeviceIdentity Identity() const override;
    bool VideoMemory(uint64_t& bytes) const override;

    // Test hooks: call counts, scripted failures and caps.
    DeviceScript& Script() { return *mScript; }
    void SetScript(std::shared_ptr<DeviceScript> script) { mScript = std::move(script); }
    // What SDL reports when its renderer drops targets (false) or everything (true).
    void MarkLost(bool allTextures);

private:
    struct Texture {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        TextureFormat format = TextureFormat::Argb8888;
        std::vector<uint8_t> texels; // none for targets and streaming textures
        int pitch = 0;
        bool isTarget = false;
        bool streaming = false;
        bool lost = false;
        bool readOnlyLock = false;
        bool premultiplied = false; // the SDL texture holds the memory copy's colours times their alpha
    };

    static int WatchEvents(void* self, SDL_Event* event);
    bool ScriptedFailure(DeviceCall call);
    DeviceResult Fail(DeviceResult result);
    Texture* Find(DeviceHandle handle);
    // Makes the SDL texture of a texture record and files the record under a new handle;
    // a target with access SDL_TEXTUREACCESS_TARGET. The handle is 0 when it fails.
    // The SDL texture of a target that is not lost; none for handle 0, the window.
    DeviceResult FindTarget(DeviceHandle handle, SDL_Texture*& sdlTexture);
    DeviceResult AddTexture(int width, int height, uint32_t sdlFormat, int access, Texture texture,
                            DeviceHandle& handle);
    void TakeLostMarks();
    DeviceResult ApplyBlend(SDL_Texture* texture, bool premultiplied);
    // An upright quad of whole texels in one colour, drawn as a copy; none for any other.
    std::optional<DeviceResult> CopyRectangle(SDL_Texture* texture, const DeviceVertex* quad, bool premultiplied);

    SDL_Renderer* mRenderer = nullptr;
    SDL_Surface* mSurface = nullptr; // headless only
    SDL_Window* mHiddenWindow = nullptr;
    bool mOwnsRenderer = false;
    std::map<DeviceHandle, Texture> mTextures;
    DeviceHandle mNextHandle = 1;
    DeviceHandle mTexture = 0;
    DeviceHandle mTarget = 0;
    BlendFactor mSourceBlend = BlendFactor::SrcAlpha;
    BlendFactor mDestBlend = BlendFactor::InvSrcAlpha;
    bool mLinear = false;
    std::atomic<int> mLostMark{0}; // 1 targets, 2 everything; set from SDL's event watch
    std::shared_ptr<DeviceScript> mScript = std::make_shared<DeviceScript>();
    std::string mLastError;
    std::vector<int> mIndices;
    std::vector<uint32_t> mUpload;
    int mBlendsPremultiplied = -1; // whether the renderer takes the premultiplied blends; -1 not asked yet
};

} // namespace Lume::Platform
