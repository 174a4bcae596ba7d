// A 32-bit picture in memory that the showcase draws into with a few integer
// primitives and a small built-in font, before any drawing layer exists.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace Lume::Showcase {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class Canvas {
public:
    Canvas(int width, int height, uint32_t fill = 0xFF000000);

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    const uint32_t* Pixels() const { return mPixels.data(); }
    uint32_t Pixel(int x, int y) const { return mPixels[size_t(y) * size_t(mWidth) + size_t(x)]; }

    // Everything is clipped to the canvas.
    void SetPixel(int x, int y, uint32_t color);
    void FillRect(const Rect& rect, uint32_t color);
    void FrameRect(const Rect& rect, uint32_t color);
    // Text in the built-in 5x7 font, scaled by a whole factor; lower case is
    // shown as upper case and unknown characters as '?'. Returns the x after the text.
    int DrawText(int x, int y, std::string_view text, uint32_t color, int scale = 1);

    static constexpr int kGlyphWidth = 5;
    static constexpr int kGlyphHeight = 7;
    static constexpr int kGlyphAdvance = 6;

private:
    int mWidth;
    int mHeight;
    std::vector<uint32_t> mPixels;
};

} // namespace Lume::Showcase
