// Puts finished frames on the screen: 32-bit frames as they are, 16-bit 565
// and 555 frames converted on the way, optionally in step with the display.
#pragma once

#include <cstdint>

namespace Lume::Platform {

enum class PixelFormat {
    Argb8888, // 0xAARRGGBB words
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

class Presenter {
public:
    virtual ~Presenter() = default;
    // Shows the frame, scaled to the window or screen with the aspect kept.
    virtual void Present(const FrameView& frame) = 0;
    // Ties presentation to the display's refresh; false when it cannot be changed.
    virtual bool SetVSync(bool on) = 0;
    virtual bool VSync() const = 0;
};

} // namespace Lume::Platform
