// The showcase's "drawing" page: rectangles, lines, tinted and additive sprites,
// polygons, a nine-part box and wrapped colour-coded text, all drawn in software
// through a drawing context on a memory image.
#pragma once

#include "graphics/MemoryImage.h"

#include <memory>

namespace Lume::Showcase {

inline constexpr int kDrawingPageWidth = 640;
inline constexpr int kDrawingPageHeight = 480;

// An opaque kDrawingPageWidth x kDrawingPageHeight picture, the same on every run.
std::unique_ptr<MemoryImage> RenderDrawingPage();

} // namespace Lume::Showcase
