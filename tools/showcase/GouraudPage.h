// The software rasterizer's page: Gouraud triangles with vertex alphas 0, 128 and 255, with
// and without a draw colour, over a pattern, in each of the four destination formats.
#pragma once

#include "Panel.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Lume::Showcase {

inline constexpr int kGouraudFormats[] = {0x8888, 0x888, 0x565, 0x555};
inline constexpr int kGouraudPageWidth = 320;
inline constexpr int kGouraudPageHeight = 216;

// The page drawn in one destination format, as 0xAARRGGBB pixels; 16-bit pixels are widened
// by repeating their top bits.
std::vector<uint32_t> DrawGouraudPage(int formatCode, int width, int height);

// "gouraud-8888.png" and so on.
std::string GouraudPageFileName(int formatCode);

// Shows the page in all four formats, one per quarter of the area.
class GouraudPanel final : public Panel {
public:
    const char* Title() const override { return "SOFTWARE TRIANGLES: 8888 888 565 555"; }
    void Draw(Canvas& canvas, const Rect& area) override;

private:
    // Drawn again only when the quarter's size changes.
    int mWidth = 0;
    int mHeight = 0;
    std::array<std::vector<uint32_t>, 4> mPages;
};

} // namespace Lume::Showcase
