// The software rasterizer's showcase page: textured, filtered, tinted and clipped triangles drawn
// into a destination of one pixel format, returned as 0xAARRGGBB for display.
#pragma once

#include <cstdint>
#include <vector>

namespace Lume {

constexpr int kRasterPageWidth = 640;
constexpr int kRasterPageHeight = 480;

// Four panels: a checkerboard with a soft-alpha disc turned and scaled, point-sampled (top left)
// and bilinear (top right); 500 tinted, faded particles (bottom left); a quad straddling a clip
// rectangle, which is framed (bottom right). 16-bit formats are widened for display.
std::vector<uint32_t> DrawRasterShowcasePage(int formatCode);

// The clip rectangle of the bottom-right panel: nothing is drawn between it and its frame.
struct RasterPageClip {
  int x, y, width, height;
};
constexpr RasterPageClip kRasterPageClip{360, 280, 240, 160};

}  // namespace Lume
