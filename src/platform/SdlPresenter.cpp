#include "platform/SdlPresenter.h"

#include <SDL.h>

#include <stdexcept>
#include <string>

namespace Lume::Platform {

namespace {

uint32_t SdlFormat(PixelFormat format)
{
    switch (format) {
    case PixelFormat::Rgb565: return SDL_PIXELFORMAT_RGB565;
    case PixelFormat::Rgb555: return SDL_PIXELFORMAT_RGB555;
    default: return SDL_PIXELFORMAT_ARGB8888;
    }
}

} // namespace

SdlPresenter::SdlPresenter(SDL_Window* window, int width, int height, bool vsync) : mVSync(vsync)
{
    // Scaling to the desktop in full screen looks best filtered.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    const Uint32 vsyncFlag = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    mRenderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | vsyncFlag);
    if (!mRenderer)
        mRenderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!mRenderer)
        throw std::runtime_error(std::string("Cannot create a renderer: ") + SDL_GetError());
    SDL_RenderSetLogicalSize(mRenderer, width, height);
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
    if (mTexture && mTextureWidth == frame.width && mTextureHeight == frame.height && mTextureFormat == frame.format)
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
    if (!frame.pixels || frame.width <= 0 || frame.height <= 0 || !PrepareTexture(frame))
        return;
    SDL_UpdateTexture(mTexture, nullptr, frame.pixels, frame.pitch);
    SDL_RenderClear(mRenderer);
    SDL_RenderCopy(mRenderer, mTexture, nullptr, nullptr);
    SDL_RenderPresent(mRenderer);
}

bool SdlPresenter::SetVSync(bool on)
{
    if (SDL_RenderSetVSync(mRenderer, on ? 1 : 0) != 0)
        return false;
    mVSync = on;
    return true;
}

} // namespace Lume::Platform
