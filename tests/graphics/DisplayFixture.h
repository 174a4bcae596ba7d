// A headless display for tests: an application stand-in holding the fields the
// display reads, a headless window whose desktop the test scripts, and helpers
// to make surface images in a chosen format.
#pragma once

#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/StandaloneDisplayHost.h"
#include "platform/HeadlessWindow.h"

#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace Lume::Test {

class FakeDisplayHost : public StandaloneDisplayHost {
public:
    bool IsResourceImage(const Image* image) const override { return mResourceImages.count(image) != 0; }
    int CursorAnimationTime() const override { return miUpdateCount; }

    std::set<const Image*> mResourceImages;
    int miUpdateCount = 0;
};

enum class Format { F8888, F565, F555 };

inline const char* FormatName(Format format)
{
    return format == Format::F8888 ? "8888" : format == Format::F565 ? "565" : "555";
}

inline Platform::DesktopMode Desktop(Format format, int width = 1920, int height = 1080)
{
    if (format == Format::F8888)
        return {width, height, Platform::PixelFormat::Argb8888, 32};
    return {width, height,
            format == Format::F565 ? Platform::PixelFormat::Rgb565 : Platform::PixelFormat::Rgb555, 16};
}

class DisplayFixture {
public:
    explicit DisplayFixture(int width = 1024, int height = 768)
        : window(WindowOptions(width, height)), display(std::make_unique<DDInterface>(&host))
    {
        host.miWidth = width;
        host.miHeight = height;
        host.mDisplay = display.get();
    }
    ~DisplayFixture() { display.reset(); }

    Platform::HeadlessPresenter& Presenter() { return window.Headless(); }

    // A windowed display in the format; later surfaces get padded rows so that pitch bugs show.
    int InitWindowed(Format format, int padBytes = 0)
    {
        Presenter().ScriptDesktop(Desktop(format));
        display->mSurfaceFactory.mPadBytes = padBytes;
        return display->Init(&window, true);
    }

    // An opaque surface image of the pixels, its surface built.
    std::unique_ptr<DDImage> MakeImage(int width, int height, const std::vector<uint32_t>& pixels)
    {
        auto image = std::make_unique<DDImage>(display.get());
        image->SetBits(pixels.data(), width, height, true);
        return image;
    }

    std::unique_ptr<DDImage> MakeFilledImage(int width, int height, uint32_t pixel)
    {
        return MakeImage(width, height, std::vector<uint32_t>(size_t(width) * size_t(height), pixel));
    }

    static uint32_t SurfacePixel(const NativeSurface& surface, int x, int y)
    {
        const uint8_t* at = surface.Pixels() + size_t(y) * size_t(surface.Pitch());
        if (surface.Format().bitCount == 16) {
            uint16_t value;
            std::memcpy(&value, at + x * 2, 2);
            return value;
        }
        uint32_t value;
        std::memcpy(&value, at + x * 4, 4);
        return value;
    }

    FakeDisplayHost host;
    Platform::HeadlessWindow window;
    std::unique_ptr<DDInterface> display;

private:
    static Platform::WindowOptions WindowOptions(int width, int height)
    {
        Platform::WindowOptions options;
        options.width = width;
        options.height = height;
        return options;
    }
};

} // namespace Lume::Test
