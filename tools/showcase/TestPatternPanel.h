// The test pattern: colour bars, grey and channel ramps, a checkerboard, a
// border and diagonals, for checking colours, scaling and letterboxing.
#pragma once

#include "Panel.h"

namespace Lume::Showcase {

// Depends only on the area's size, so a test can draw the same pattern again.
void DrawTestPattern(Canvas& canvas, const Rect& area);

class TestPatternPanel final : public Panel {
public:
    const char* Title() const override { return "TEST PATTERN"; }
    void Draw(Canvas& canvas, const Rect& area) override { DrawTestPattern(canvas, area); }
};

} // namespace Lume::Showcase
