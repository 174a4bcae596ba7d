// The software rasterizer's texture page: a checkerboard with a soft-alpha disc turned and
// scaled, point-sampled and bilinear; tinted, faded particles; a quad straddling its clip.
#pragma once

#include "Panel.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Lume::Showcase {

inline constexpr int kTextureFormats[] = {0x8888, 0x888, 0x565, 0x555};
inline constexpr int kTexturePageWidth = 640;
inline constexpr int kTexturePageHeight = 480;

// The clip rectangle of the bottom-right quarter, framed one pixel outside.
inline constexpr Rect kTexturePageClip{360, 280, 240, 160};

// The page drawn in one destination format, kTexturePageWidth x kTexturePageHeight pixels
// 0xAARRGGBB; 16-bit pixels are widened by repeating their top bits.
std::vector<uint32_t> DrawTexturePage(int formatCode);

// "texture-8888.png" and so on.
std::string TexturePageFileName(int formatCode);

// Shows the page in all four formats, one per quarter of the area, scaled down.
class TexturePanel final : public Panel {
public:
    const char* Title() const override { return "TEXTURED TRIANGLES: 8888 888 565 555"; }
    void Draw(Canvas& canvas, const Rect& area) override;

private:
    // The pages never change, so they are drawn on the first frame only.
    std::array<std::vector<uint32_t>, 4> mPages;
};

} // namespace Lume::Showcase
