// Puts finished frames on the screen: 32-bit frames as they are, 16-bit 565
// and 555 frames converted on the way, optionally in step with the display.
#pragma once

#include "platform/RenderDevice.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace Lume::Platform {


enum class PixelFormat {
    Argb8888, // 0xAARRGGBB words
    Xrgb8888, // 0x00RRGGBB words whose top byte means nothing: shown opaque
    Rgb565,   // 16-bit words, 5 red, 6 green, 5 blue bits
    Rgb555,   // 16-bit words, 5 bits each, top bit unused
};

int BytesPerPixel(PixelFormat format);

// A frame in memory; pitch is the distance between rows in bytes.
struct FrameView {
    const void* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
    PixelFormat format = PixelFormat::Argb8888;
};

// Widens one row to 0xAARRGGBB. 16-bit channels are widened by repeating
// their top bits, so full intensity stays full and black stays black;
// 16-bit pixels come out opaque, 32-bit pixels are copied unchanged.
void ConvertRowToArgb(const void* source, PixelFormat format, uint32_t* dest, int count);
// The same without vector code: the reference ConvertRowToArgb is held to.
void ConvertRowToArgbScalar(const void* source, PixelFormat format, uint32_t* dest, int count);

struct PresentRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PresentRect&, const PresentRect&) = default;
};

// Where a frame goes: its source part is drawn into the destination part of a
// target of targetWidth x targetHeight (the window's frame size when windowed,
// the desktop's in full screen), black elsewhere; linear filters, else nearest.
struct Placement {
    PresentRect source;
    PresentRect dest;
    int targetWidth = 0;
    int targetHeight = 0;
    bool linear = false;
};

// Where a target of targetWidth x targetHeight lies on an output of
// outputWidth x outputHeight: as large as fits with its aspect kept, centred.
PresentRect FitTarget(int targetWidth, int targetHeight, int outputWidth, int outputHeight);

// The frame pixel under a point of the output (window or screen pixels) that
// shows frames as placed: the letterbox and the scaling taken out. False when
// the point is not over the frame's part; the position is set anyway.
bool OutputToFrame(const Placement& placement, int outputWidth, int outputHeight, int x, int y, int& frameX,
                   int& frameY);

// The inverse of OutputToFrame: where a point of the frame (pixel edges at whole numbers)
// lies on an output of outputWidth x outputHeight that shows frames as placed. A placement
// or output without area leaves the point as it is.
void FrameToOutput(const Placement& placement, int outputWidth, int outputHeight, double frameX, double frameY,
                   double& x, double& y);

// Whether a GL renderer string (GL_RENDERER) names a driver that rasterizes on the
// processor, where every frame sent through GL costs more than writing it to the window.
bool IsSoftwareGlRenderer(std::string_view glRenderer);

struct DesktopMode {
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::Argb8888;
    int bitsPerPixel = 32; // 24 or 8 are reported as they are; no frame has such a format
};

class Presenter {
public:
    virtual ~Presenter() = default;
    // Shows the frame, scaled to the window or screen with the aspect kept.
    virtual void Present(const FrameView& frame) = 0;
    // Shows the frame as placed; false when it could not be shown (a lost renderer).
    virtual bool Present(const FrameView& frame, const Placement& placement) = 0;
    virtual DesktopMode Desktop() const = 0;
    // False when the display does not tell its refresh rate.
    virtual bool RefreshRate(int& hertz) const = 0;
    // The full-screen mode at 32 or 16 bits per pixel; false when refused.
    virtual bool SetDisplayMode(int width, int height, int bitsPerPixel) = 0;
    // Ties presentation to the display's refresh; false when it cannot be changed.
    virtual bool SetVSync(bool on) = 0;
    virtual bool VSync() const = 0;
    // A drawing device on the presenter's renderer; null when it has none.
    virtual std::unique_ptr<RenderDevice> CreateRenderDevice() { return nullptr; }

    // Frames drawn on a device of this presenter: the caller draws the frame into the
    // device's window frame, an output of DeviceOutputSize, with the placement's
    // target fitted into it (FitTarget), and PresentDevice shows it. A presenter with a
    // screen reads nothing back; the headless one, which has none, copies each frame it
    // shows out of the device (one read of the window frame) and keeps it as its last frame.
    virtual bool DeviceOutputSize(RenderDevice& device, const Placement& placement, int& width, int& height)
    {
        (void)placement;
        return device.OutputSize(width, height);
    }
    // False when the frame could not be shown.
    virtual bool PresentDevice(RenderDevice& device, const Placement& placement)
    {
        (void)placement;
        return device.Present() == DeviceResult::Ok;
    }
};

} // namespace Lume::Platform
