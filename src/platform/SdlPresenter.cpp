/*
 * Shows memory frames in the window along one of two paths. Present fits the placement's target to
 * the output, then tries PresentToWindowSurface, which writes pixels straight into the window's
 * surface; when that declines, the frame goes through a streaming texture and the renderer. Both
 * paths share one FrameMirror to find what changed, and mMirrored says which of the two its copy
 * describes, so it must be reset whenever the path changes or the destination loses its pixels.
 * The last placement shown is kept for mapping mouse positions back to the frame.
 */
#include "platform/SdlPresenter.h"

#include "platform/Log.h"
#include "platform/SdlRenderDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Lume::Platform {

namespace {

// SDL's RGB888 is the 32-bit layout with an unused top byte, not three packed bytes. Formats not
// named here are taken as ARGB8888.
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

// The GL renderer string of the renderer's context, which is current right after
// the renderer is made; empty where the renderer is not GL.
std::string GlRendererName(SDL_Renderer* renderer)
{
    SDL_RendererInfo info{};
    // The prefix test takes in "opengl" as well as "opengles2"; other renderers, or a missing
    // context, give an empty name.
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::string_view(info.name).rfind("opengl", 0) != 0 ||
        !SDL_GL_GetCurrentContext())
        return {};
    constexpr unsigned kGlRenderer = 0x1F01;
    using GetString = const unsigned char* (*)(unsigned);
    // Looked up at run time, so nothing here links against a GL library; a missing function gives
    // an empty name too.
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : "";
}

} // namespace

SdlPresenter::SdlPresenter(SDL_Window* window, int width, int height, bool vsync)
    : mWindow(window), mVSync(vsync)
{
    // Until a frame is shown, WindowToFrame maps positions as if a frame of this size filled the
    // target.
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
    // A black picture goes up at once, so the window has defined contents before the first frame.
    SDL_SetRenderDrawColor(mRenderer, 0, 0, 0, 255);
    SDL_RenderClear(mRenderer);
    SDL_RenderPresent(mRenderer);

    SDL_RendererInfo info{};
    SDL_GetRendererInfo(mRenderer, &info);
    const std::string glName = GlRendererName(mRenderer);
    mUseWindowSurface = IsSoftwareGlRenderer(glName);
    if (mUseWindowSurface) {
        // The window's surface is to be X's own image, not another GL texture.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    LogLine(std::string("Presenting through the ") + (info.name ? info.name : "?") + " renderer" +
            (glName.empty() ? "" : " on " + glName) +
            (mUseWindowSurface ? "; frames go to the window's surface" : ""));
}

SdlPresenter::~SdlPresenter()
{
    // The texture belongs to the renderer, so it goes first.
    if (mTexture)
        SDL_DestroyTexture(mTexture);
    SDL_DestroyRenderer(mRenderer);
}

void SdlPresenter::Invalidate()
{
    // Only the surface's copy is forgotten. The texture keeps its texels when the window's pixels
    // are lost, and the renderer path redraws the whole window from it each time.
    if (mMirrored == Mirrored::WindowSurface)
        mMirrored = Mirrored::Nothing;
}

bool SdlPresenter::PrepareTexture(const FrameView& frame)
{
    // One texture serves as long as size and format stay the same; a change in either makes a new
    // one.
    if (mTexture && mTextureWidth == frame.width && mTextureHeight == frame.height &&
        mTextureFormat == frame.format)
        return true;
    if (mTexture)
        SDL_DestroyTexture(mTexture);
    // A new texture holds none of the old texels, so the mirror may no longer vouch for them. This
    // comes before the creation so that it also holds when that fails.
    if (mMirrored == Mirrored::Texture)
        mMirrored = Mirrored::Nothing;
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
    // The whole frame is the whole target, so it is only fitted to the window, with filtering.
    Placement placement;
    placement.source = placement.dest = {0, 0, frame.width, frame.height};
    placement.targetWidth = frame.width;
    placement.targetHeight = frame.height;
    placement.linear = true;
    Present(frame, placement);
}

// Only the texture's changed rows are sent; a texture that holds the frame already is left alone.
bool SdlPresenter::UploadChanges(const FrameView& frame)
{
    // The mirror describes the window surface or nothing at all, so it starts afresh and the whole
    // frame is uploaded.
    if (mMirrored != Mirrored::Texture) {
        mMirror.Reset();
        mMirrored = Mirrored::Texture;
    }
    const int bytes = BytesPerPixel(frame.format);
    // No destination is passed: the texture has the frame's own format, so only the changed
    // rectangles are wanted, not converted pixels.
    for (const PresentRect& part : mMirror.Update(frame, {0, 0, frame.width, frame.height}, nullptr, 0)) {
        const SDL_Rect rect{part.x, part.y, part.width, part.height};
        // The first changed pixel in the frame's memory: for a 16-bit frame with pitch 1280, a
        // part at (10, 2) starts at 2 * 1280 + 10 * 2 = 2580 bytes.
        const auto* pixels = static_cast<const uint8_t*>(frame.pixels) + size_t(part.y) * size_t(frame.pitch) +
                             size_t(part.x) * size_t(bytes);
        if (SDL_UpdateTexture(mTexture, &rect, pixels, frame.pitch) != 0) {
            // The mirror has already taken in this frame while the texture has not, so the next
            // upload must be whole.
            mMirrored = Mirrored::Nothing;
            return false;
        }
    }
    return true;
}

bool SdlPresenter::PresentToWindowSurface(const FrameView& frame, const Placement& placement,
                                          const PresentRect& fit, int outputWidth, int outputHeight)
{
    // Writing to the surface does not wait for the display's refresh, so with vsync on the
    // renderer shows the frame.
    if (!mUseWindowSurface || mVSync)
        return false;
    const PresentRect& source = placement.source;
    const PresentRect& dest = placement.dest;
    // Pixels are written straight to memory below without clipping, so the part must lie wholly
    // inside both the frame and the target.
    if (source.width <= 0 || source.height <= 0 || source.x < 0 || source.y < 0 ||
        source.x + source.width > frame.width || source.y + source.height > frame.height || dest.x < 0 ||
        dest.y < 0 || dest.width <= 0 || dest.height <= 0 || dest.x + dest.width > placement.targetWidth ||
        dest.y + dest.height > placement.targetHeight)
        return false;
    SDL_Surface* surface = SDL_GetWindowSurface(mWindow);
    if (!surface ||
        (surface->format->format != SDL_PIXELFORMAT_RGB888 && surface->format->format != SDL_PIXELFORMAT_ARGB8888)) {
        // Not a surface this presenter can fill: the renderer shows every frame from now on.
        LogLine(std::string("The window's surface cannot take frames (") +
                (surface ? SDL_GetPixelFormatName(surface->format->format) : SDL_GetError()) +
                "); presenting through the renderer");
        mUseWindowSurface = false;
        return false;
    }
    // A window between two sizes: the renderer shows this frame.
    if (surface->w != outputWidth || surface->h != outputHeight)
        return false;

    // Where the frame's part lies on the window: the target fitted, the part's
    // edges rounded to whole window pixels.
    const double scaleX = double(fit.width) / placement.targetWidth;
    const double scaleY = double(fit.height) / placement.targetHeight;
    // Both edges are rounded and the width is their difference, so parts that touch in the target
    // also touch on the window. With a 640-wide target fitted at x 240, 1440 wide, the scale is
    // 2.25: a dest at x 1, 1 wide, runs from 240 + 2 to 240 + 5 and covers 3 pixels.
    const int left = fit.x + int(std::lround(dest.x * scaleX));
    const int top = fit.y + int(std::lround(dest.y * scaleY));
    const PresentRect area{left, top, fit.x + int(std::lround((dest.x + dest.width) * scaleX)) - left,
                           fit.y + int(std::lround((dest.y + dest.height) * scaleY)) - top};
    if (area.width <= 0 || area.height <= 0 || area.x < 0 || area.y < 0 || area.x + area.width > surface->w ||
        area.y + area.height > surface->h)
        return false;
    const bool scaled = area.width != source.width || area.height != source.height;

    // Changes alone suffice only if the surface still holds the previous frame in the same place
    // and at the same scale. The size is compared besides the pointer, since a new surface can be
    // given the old one's address.
    const bool whole = mMirrored != Mirrored::WindowSurface || surface != mSurface || surface->w != mSurfaceWidth ||
                       surface->h != mSurfaceHeight || !(area == mSurfaceArea) ||
                       (scaled && !mScaler.Fits(source.width, source.height, area.width, area.height,
                                                placement.linear));
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return false;
    if (whole) {
        // The bars and everything around the frame's part are black.
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        // The fill has wiped the earlier picture, so the mirror must forget it too, or unchanged
        // pixels would stay black.
        mMirror.Reset();
        mMirrored = Mirrored::WindowSurface;
        mSurface = surface;
        mSurfaceWidth = surface->w;
        mSurfaceHeight = surface->h;
        mSurfaceArea = area;
        if (scaled)
            mScaler = FrameScaler(source.width, source.height, area.width, area.height, placement.linear);
    }
    // The area's top-left pixel; both accepted surface formats take 4 bytes a pixel.
    auto* corner = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                               size_t(area.y) * size_t(surface->pitch) + size_t(area.x) * 4);
    mSentRects.clear();
    // At equal size the mirror converts changed pixels right into the surface. Its rectangles are
    // in frame coordinates and are moved to window ones: with source.x 100 and area.x 240, a
    // change at x 130 is sent at x 270.
    if (!scaled) {
        for (const PresentRect& part : mMirror.Update(frame, source, corner, surface->pitch))
            mSentRects.push_back({part.x - source.x + area.x, part.y - source.y + area.y, part.width, part.height});
    } else {
        // The part is widened into a copy of its own, and what each change reaches
        // on the window is scaled again from there.
        const int widePitch = source.width * 4;
        // The size stays the same from frame to frame while the part does, so the unchanged pixels
        // remain here for the scaler to read beside the changed ones.
        mWide.resize(size_t(source.width) * size_t(source.height));
        for (const PresentRect& part : mMirror.Update(frame, source, mWide.data(), widePitch)) {
            const PresentRect reach =
                mScaler.Reach({part.x - source.x, part.y - source.y, part.width, part.height});
            // A change can touch no window pixel at all, for instance when the picture is shrunk.
            if (reach.width <= 0 || reach.height <= 0)
                continue;
            mScaler.Draw(mWide.data(), widePitch, corner, surface->pitch, reach);
            mSentRects.push_back({reach.x + area.x, reach.y + area.y, reach.width, reach.height});
        }
    }
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);

    int result = 0;
    // A whole redraw also painted the bars, which no changed rectangle covers. When nothing
    // changed, nothing is sent and the frame counts as shown.
    if (whole)
        result = SDL_UpdateWindowSurface(mWindow);
    else if (!mSentRects.empty())
        result = SDL_UpdateWindowSurfaceRects(mWindow, mSentRects.data(), int(mSentRects.size()));
    // The window may not show what the mirror now records, so the record is dropped and Present
    // falls back to the renderer.
    if (result != 0) {
        mMirrored = Mirrored::Nothing;
        return false;
    }
    return true;
}

bool SdlPresenter::Present(const FrameView& frame, const Placement& placement)
{
    if (!frame.pixels || frame.width <= 0 || frame.height <= 0)
        return false;
    if (placement.targetWidth <= 0 || placement.targetHeight <= 0)
        return false;
    // The target is fitted to the output here, in output pixels, so the
    // renderer's scaling stays as it is and mouse events keep window coordinates.
    int outputWidth = 0;
    int outputHeight = 0;
    if (SDL_GetRendererOutputSize(mRenderer, &outputWidth, &outputHeight) != 0)
        return false;
    const PresentRect fit = FitTarget(placement.targetWidth, placement.targetHeight, outputWidth, outputHeight);
    if (PresentToWindowSurface(frame, placement, fit, outputWidth, outputHeight)) {
        mPlacement = placement;
        return true;
    }
    // The renderer draws over the whole window.
    Invalidate();
    if (!PrepareTexture(frame) || !UploadChanges(frame))
        return false;
    // Set for each frame, because the placement may change its filter while the texture stays the
    // same.
    SDL_SetTextureScaleMode(mTexture, placement.linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    const float scaleX = float(fit.width) / float(placement.targetWidth);
    const float scaleY = float(fit.height) / float(placement.targetHeight);
    const SDL_Rect source{placement.source.x, placement.source.y, placement.source.width,
                          placement.source.height};
    // Fractions of a pixel are kept here, unlike on the surface path, which rounds to whole
    // pixels.
    const SDL_FRect dest{float(fit.x) + float(placement.dest.x) * scaleX,
                         float(fit.y) + float(placement.dest.y) * scaleY, float(placement.dest.width) * scaleX,
                         float(placement.dest.height) * scaleY};
    // The back buffer's contents are undefined after a present, so everything is drawn again even
    // when no row was uploaded.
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
    // Mouse positions come in window coordinates, which on a high-density display differ from
    // output pixels, so the placement is fitted to the window's size here and not to the
    // renderer's output.
    SDL_GetWindowSize(mWindow, &windowWidth, &windowHeight);
    return OutputToFrame(mPlacement, windowWidth, windowHeight, x, y, frameX, frameY);
}

DesktopMode SdlPresenter::Desktop() const
{
    SDL_DisplayMode mode{};
    DesktopMode desktop;
    // SDL gives -1 when it cannot tell the window's display; the first display is asked then. If
    // the query fails, DesktopMode's own defaults stand.
    if (SDL_GetDesktopDisplayMode(std::max(SDL_GetWindowDisplayIndex(mWindow), 0), &mode) == 0) {
        desktop.width = mode.w;
        desktop.height = mode.h;
    }
    const char* forced = std::getenv("LUME_DESKTOP_FORMAT");
    const std::string format = forced ? forced : "";
    // Any other value of the variable is ignored.
    if (format == "565" || format == "555") {
        desktop.format = format == "565" ? PixelFormat::Rgb565 : PixelFormat::Rgb555;
        desktop.bitsPerPixel = 16;
    }
    return desktop;
}

bool SdlPresenter::RefreshRate(int& hertz) const
{
    SDL_DisplayMode mode{};
    // SDL reports 0 for an unknown rate; hertz is then left untouched.
    if (SDL_GetDesktopDisplayMode(std::max(SDL_GetWindowDisplayIndex(mWindow), 0), &mode) != 0 ||
        mode.refresh_rate <= 0)
        return false;
    hertz = mode.refresh_rate;
    return true;
}

bool SdlPresenter::SetDisplayMode(int width, int height, int bitsPerPixel)
{
    // No mode is switched; the answer only says whether the request can be served: 640 x 480 at 16
    // bits is, at 24 bits is not.
    return width > 0 && height > 0 && (bitsPerPixel == 32 || bitsPerPixel == 16);
}

bool SdlPresenter::SetVSync(bool on)
{
    // mVSync changes only once the renderer agrees, since it also decides whether the next frame
    // may go to the window's surface.
    if (SDL_RenderSetVSync(mRenderer, on ? 1 : 0) != 0)
        return false;
    mVSync = on;
    return true;
}

bool SdlPresenter::PresentDevice(RenderDevice& device, const Placement& placement)
{
    // The device draws over the window, so the surface's copy is given up before the outcome is
    // known.
    Invalidate();
    if (device.Present() != DeviceResult::Ok)
        return false;
    mPlacement = placement;
    return true;
}

std::unique_ptr<RenderDevice> SdlPresenter::CreateRenderDevice()
{
    // The device borrows this presenter's renderer, which the destructor destroys, so it must not
    // be used after the presenter is gone.
    return std::make_unique<SdlRenderDevice>(mRenderer);
}

} // namespace Lume::Platform
