// The showcase's "tree" page: one three-level transform tree (a rotated root,
// scaled and moved children, a grandchild both children share) drawn twice,
// on the left through Draw (caller x local x parent) and on the right through
// DrawTree (parent x local), so the two products can be compared.
#pragma once

#include "graphics/MemoryImage.h"

#include <memory>

namespace Lume::Showcase {

inline constexpr int kTreePageWidth = 640;
inline constexpr int kTreePageHeight = 480;

// An opaque kTreePageWidth x kTreePageHeight picture, the same on every run.
std::unique_ptr<MemoryImage> RenderTreePage();

} // namespace Lume::Showcase
