// The showcase's "transforms" page: a soft-alpha sprite rotated, placed at
// quarter pixels, stretched fast and filtered, and drawn through a matrix and as
// textured triangles, all in software through a drawing context.
#pragma once

#include "Panel.h"

#include "graphics/MemoryImage.h"

#include <memory>

namespace Lume::Showcase {

inline constexpr int kTransformsPageWidth = 640;
inline constexpr int kTransformsPageHeight = 480;

// The sprite every part of the page draws: 32 x 32, a soft-edged disc with an
// arrow pointing right, so that turns and mirrors show.
std::unique_ptr<MemoryImage> MakeArrowSprite();

// An opaque kTransformsPageWidth x kTransformsPageHeight picture, the same on every run.
std::unique_ptr<MemoryImage> RenderTransformsPage();

// Shows the page fitted to the panel with the nearest-pixel stretch.
class TransformsPanel final : public Panel {
public:
    const char* Title() const override { return "TRANSFORMED BLITS: ROTATED, STRETCHED, MATRIX, TRIANGLES"; }
    void Draw(Canvas& canvas, const Rect& area) override;

private:
    std::unique_ptr<MemoryImage> mPage;
    std::unique_ptr<MemoryImage> mFitted;
};

} // namespace Lume::Showcase
