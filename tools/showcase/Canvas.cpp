/*
 * Draws into one array of 32-bit pixels stored row by row, so pixel (x, y) sits at y * width + x.
 * Frames and text are made of FillRect calls and rely on its clipping.
 */
#include "Canvas.h"

#include "TinyFont.h"

#include <algorithm>

namespace Lume::Showcase {

Canvas::Canvas(int width, int height, uint32_t fill)
    : mWidth(width), mHeight(height), mPixels(size_t(width) * size_t(height), fill)
{
}

void Canvas::SetPixel(int x, int y, uint32_t color)
{
    if (x >= 0 && y >= 0 && x < mWidth && y < mHeight)
        mPixels[size_t(y) * size_t(mWidth) + size_t(x)] = color;
}

void Canvas::FillRect(const Rect& rect, uint32_t color)
{
    // Cuts the rectangle to the canvas: x = -3 with width 10 fills columns 0 to 6. One wholly
    // above or below leaves no rows to loop over.
    const int left = std::max(rect.x, 0);
    const int top = std::max(rect.y, 0);
    const int right = std::min(rect.x + rect.width, mWidth);
    const int bottom = std::min(rect.y + rect.height, mHeight);
    for (int y = top; y < bottom; ++y)
        std::fill_n(mPixels.begin() + std::ptrdiff_t(y) * mWidth + left, std::max(right - left, 0), color);
}

void Canvas::FrameRect(const Rect& rect, uint32_t color)
{
    FillRect({rect.x, rect.y, rect.width, 1}, color);
    FillRect({rect.x, rect.y + rect.height - 1, rect.width, 1}, color);
    FillRect({rect.x, rect.y, 1, rect.height}, color);
    FillRect({rect.x + rect.width - 1, rect.y, 1, rect.height}, color);
}

int Canvas::DrawText(int x, int y, std::string_view text, uint32_t color, int scale)
{
    for (const char c : text) {
        const uint8_t* rows = GlyphRows(c);
        for (int row = 0; row < kGlyphHeight; ++row) {
            for (int column = 0; column < kGlyphWidth; ++column) {
                // Bit 0x10 is the leftmost of the five columns, so a row of 0x11 lights columns 0
                // and 4.
                if (rows[row] & (0x10 >> column))
                    FillRect({x + column * scale, y + row * scale, scale, scale}, color);
            }
        }
        x += kGlyphAdvance * scale;
    }
    return x;
}

} // namespace Lume::Showcase
