// Presents frames through an SDL2 renderer: the frame is uploaded to a
// texture of its own pixel layout and drawn scaled into the window with the
// aspect kept (black bars where the shapes differ). The renderer's own scaling
// is never used: this class works out every placement itself and keeps the
// last one, which also maps window positions back to frame pixels.
//
// Where the renderer is GL on a driver that rasterizes on the processor, frames go
// instead straight into the window's own surface (on X, a shared-memory image),
// scaled there when they must be, which costs a fraction of the driver's texture
// upload, drawing and swap. Either way only what changed since the last frame is
// converted, scaled and sent. The renderer stays for the drawing device.
#pragma once

#include "platform/FrameMirror.h"
#include "platform/FrameScaler.h"
#include "platform/Presenter.h"

#include <string>
#include <vector>

struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Window;

namespace Lume::Platform {

class SdlPresenter final : public Presenter {
public:
    // Throws std::runtime_error when no renderer can be made for the window.
    SdlPresenter(SDL_Window* window, int width, int height, bool vsync);
    ~SdlPresenter() override;
    SdlPresenter(const SdlPresenter&) = delete;
    SdlPresenter& operator=(const SdlPresenter&) = delete;

    void Present(const FrameView& frame) override;
    bool Present(const FrameView& frame, const Placement& placement) override;
    // 32 bits unless the developer variable LUME_DESKTOP_FORMAT asks for 565 or 555.
    DesktopMode Desktop() const override;
    bool RefreshRate(int& hertz) const override;
    // The window fills the desktop in its own mode; any 32- or 16-bit depth is served.
    bool SetDisplayMode(int width, int height, int bitsPerPixel) override;
    bool SetVSync(bool on) override;
    bool VSync() const override { return mVSync; }
    // Draws through this presenter's renderer.
    std::unique_ptr<RenderDevice> CreateRenderDevice() override;
    bool PresentDevice(RenderDevice& device, const Placement& placement) override;

    SDL_Renderer* Renderer() const { return mRenderer; }
    // Whether memory frames go to the window's surface rather than through the renderer.
    bool UsesWindowSurface() const { return mUseWindowSurface; }

    // The window's pixels were lost (exposed, resized, a mode change): the next
    // frame is sent whole.
    void Invalidate();

    // A window position (SDL's window coordinates) as a frame pixel, through the
    // last placement; false when it is not over the frame. Main thread only.
    bool WindowToFrame(int x, int y, int& frameX, int& frameY) const;

private:
    // What the mirror's copy stands for.
    enum class Mirrored { Nothing, Texture, WindowSurface };

    bool PrepareTexture(const FrameView& frame);
    bool UploadChanges(const FrameView& frame);
    // False when the frame is not shown pixel for pixel or the surface fails; the
    // renderer then shows it.
    bool PresentToWindowSurface(const FrameView& frame, const Placement& placement, const PresentRect& fit,
                                int outputWidth, int outputHeight);

    SDL_Window* mWindow = nullptr;
    SDL_Renderer* mRenderer = nullptr;
    // The last frame's placement; before the first, the frame filling the window.
    Placement mPlacement;
    SDL_Texture* mTexture = nullptr;
    int mTextureWidth = 0;
    int mTextureHeight = 0;
    PixelFormat mTextureFormat = PixelFormat::Argb8888;
    bool mVSync = false;
    bool mUseWindowSurface = false;
    FrameMirror mMirror;
    Mirrored mMirrored = Mirrored::Nothing;
    // Where the mirrored area lies on the window surface, and which surface it was.
    SDL_Surface* mSurface = nullptr;
    PresentRect mSurfaceArea;
    int mSurfaceWidth = 0;
    int mSurfaceHeight = 0;
    // Frames scaled on the way: the part widened, and how it is scaled.
    std::vector<uint32_t> mWide;
    FrameScaler mScaler;
    std::vector<SDL_Rect> mSentRects;
};

} // namespace Lume::Platform
