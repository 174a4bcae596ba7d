#include "platform/SdlPresenter.h"

#include "platform/SdlRenderDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace Lume::Platform {

namespace {

uint32_t SdlFormat(PixelFormat format)
{
    switch (format) {
    case PixelFormat::Rgb565:
        return SDL_PIXELFORMAT_RGB565;
    case PixelFormat::Rgb555:
        return SDL_PIXELFORMAT_RGB555;
    case PixelFormat::Xrgb8888:
        return SDL_PIXELFORMAT_RGB888;
    default:
        return SDL_PIXELFORMAT_ARGB8888;
    }
}

} // namespace

SdlPresenter::SdlPresenter(SDL_Window* window, int width, int height, bool vsync)
    : mWindow(window), mVSync(vsync)
{
    mPlacement.source = mPlacement.dest = {0, 0, width, height};
    mPlacement.targetWidth = width;
    mPlacement.targetHeight = height;
    // Scaling to the desktop in full screen looks best filtered.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    const Uint32 vsyncFlag = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    mRenderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | vsyncFlag);
    if (!mRenderer)
        mRenderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!mRenderer)
        throw std::runtime_error(std::string("Cannot create a renderer: ") + SDL_GetError());
    SDL_SetRenderDrawColor(mRenderer, 0, 0, 0, 255);
    SDL_RenderClear(mRenderer);
    SDL_RenderPresent(mRenderer);
}

SdlPresenter::~SdlPresenter()
{
    if (mTexture)
        SDL_DestroyTexture(mTexture);
    SDL_DestroyRenderer(mRenderer);
}

bool SdlPresenter::PrepareTexture(const FrameView& frame)
{
    if (mTexture && mTextureWidth == frame.width && mTextureHeight == frame.height &&
        mTextureFormat == frame.format)
        return true;
    if (mTexture)
        SDL_DestroyTexture(mTexture);
    mTexture = SDL_CreateTexture(mRenderer, SdlFormat(frame.format), SDL_TEXTUREACCESS_STREAMING, frame.width,
                                 frame.height);
    if (!mTexture)
        return false;
    // The frame's alpha is not a window transparency.
    SDL_SetTextureBlendMode(mTexture, SDL_BLENDMODE_NONE);
    mTextureWidth = frame.width;
    mTextureHeight = frame.height;
    mTextureFormat = frame.format;
    return true;
}

void SdlPresenter::Present(const FrameView& frame)
{
    Placement placement;
    placement.source = placement.dest = {0, 0, frame.width, frame.height};
    placement.targetWidth = frame.width;
    placement.targetHeight = frame.height;
    placement.linear = true;
    Present(frame, placement);
}

bool SdlPresenter::Present(const FrameView& frame, const Placement& placement)
{
    if (!frame.pixels || frame.width <= 0 || frame.height <= 0 || !PrepareTexture(frame))
        return false;
    if (placement.targetWidth <= 0 || placement.targetHeight <= 0)
        return false;
    if (SDL_UpdateTexture(mTexture, nullptr, frame.pixels, frame.pitch) != 0)
        return false;
    SDL_SetTextureScaleMode(mTexture, placement.linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    // The target is fitted to the output here, in output pixels, so the
    // renderer's scaling stays as it is and mouse events keep window coordinates.
    int outputWidth = 0;
    int outputHeight = 0;
    if (SDL_GetRendererOutputSize(mRenderer, &outputWidth, &outputHeight) != 0)
        return false;
    const PresentRect fit = FitTarget(placement.targetWidth, placement.targetHeight, outputWidth, outputHeight);
    const float scaleX = float(fit.width) / float(placement.targetWidth);
    const float scaleY = float(fit.height) / float(placement.targetHeight);
    const SDL_Rect source{placement.source.x, placement.source.y, placement.source.width,
                          placement.source.height};
    const SDL_FRect dest{float(fit.x) + float(placement.dest.x) * scaleX,
                         float(fit.y) + float(placement.dest.y) * scaleY, float(placement.dest.width) * scaleX,
                         float(placement.dest.height) * scaleY};
    SDL_RenderClear(mRenderer);
    const bool drawn = SDL_RenderCopyF(mRenderer, mTexture, &source, &dest) == 0;
    SDL_RenderPresent(mRenderer);
    mPlacement = placement;
    return drawn;
}

bool SdlPresenter::WindowToFrame(int x, int y, int& frameX, int& frameY) const
{
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(mWindow, &windowWidth, &windowHeight);
    return OutputToFrame(mPlacement, windowWidth, windowHeight, x, y, frameX, frameY);
}

DesktopMode SdlPresenter::Desktop() const
{
    SDL_DisplayMode mode{};
    DesktopMode desktop;
    if (SDL_GetDesktopDisplayMode(std::max(SDL_GetWindowDisplayIndex(mWindow), 0), &mode) == 0) {
        desktop.width = mode.w;
        desktop.height = mode.h;
    }
    const char* forced = std::getenv("LUME_DESKTOP_FORMAT");
    const std::string format = forced ? forced : "";
    if (format == "565" || format == "555") {
        desktop.format = format == "565" ? PixelFormat::Rgb565 : PixelFormat::Rgb555;
        desktop.bitsPerPixel = 16;
    }
    return desktop;
}

bool SdlPresenter::RefreshRate(int& hertz) const
{
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(std::max(SDL_GetWindowDisplayIndex(mWindow), 0), &mode) != 0 ||
        mode.refresh_rate <= 0)
        return false;
    hertz = mode.refresh_rate;
    return true;
}

bool SdlPresenter::SetDisplayMode(int width, int height, int bitsPerPixel)
{
    return width > 0 && height > 0 && (bitsPerPixel == 32 || bitsPerPixel == 16);
}

bool SdlPresenter::SetVSync(bool on)
{
    if (SDL_RenderSetVSync(mRenderer, on ? 1 : 0) != 0)
        return false;
    mVSync = on;
    return true;
}

bool SdlPresenter::PresentDevice(RenderDevice& device, const Placement& placement)
{
    if (device.Present() != DeviceResult::Ok)
        return false;
    mPlacement = placement;
    return true;
}

std::unique_ptr<RenderDevice> SdlPresenter::CreateRenderDevice()
{
    return std::make_unique<SdlRenderDevice>(mRenderer);
}

} // namespace Lume::Platform
