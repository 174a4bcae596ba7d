// The showcase's widgets page: after its scripted input the picture shows what
// the manager decided: the pressed box still down and captured, the focus moved
// by Tab, the box below the modal panel left alone, the overlay over everything.
#include "pages/WidgetsPage.h"

#include "widgets/Widget.h"

#include <gtest/gtest.h>

namespace Lume {
namespace {

uint32_t PixelAt(MemoryImage& image, const TPoint<int>& point)
{
    return image.GetBits()[point.mY * image.mWidth + point.mX];
}

TPoint<int> Inside(const Widget* widget, int dx, int dy)
{
    const TPoint<int> position = widget->GetAbsPos();
    return TPoint<int>(position.mX + dx, position.mY + dy);
}

TEST(WidgetsPage, ShowsWhatTheManagerDecided)
{
    const std::unique_ptr<MemoryImage> page = Showcase::RenderWidgetsPage();
    ASSERT_EQ(page->mWidth, Showcase::kWidgetsPageWidth);
    ASSERT_EQ(page->mHeight, Showcase::kWidgetsPageHeight);

    // The same layout as the page's, to find where things are.
    const Showcase::WidgetsScene scene;
    struct Probe {
        const char* what;
        TPoint<int> point;
        uint32_t color;
        bool equal;
    };
    const Probe probes[] = {
        {"the pressed box, dragged off, is still down", Inside(scene.mPressedBox, 20, 20), Showcase::kBoxDownColor,
         true},
        {"Tab moved the focus to its neighbour", Inside(scene.mTabbedBox, 1, 20), Showcase::kBoxFocusBorderColor,
         true},
        {"the box below the modal panel is not over, though the mouse is on it",
         Inside(scene.mBoxBelowModal, scene.mBoxBelowModal->mWidth / 4, scene.mBoxBelowModal->mHeight / 4),
         Showcase::kBoxOverColor, false},
        {"the disabled box", Inside(scene.mDisabledBox, 20, 20), Showcase::kBoxDisabledColor, true},
        {"the overlay lies over the top-most panel", scene.mOverlayPoint, Showcase::kOverlayColor, true},
    };
    for (const Probe& probe : probes) {
        if (probe.equal)
            EXPECT_EQ(PixelAt(*page, probe.point), probe.color) << probe.what;
        else
            EXPECT_NE(PixelAt(*page, probe.point), probe.color) << probe.what;
    }
    EXPECT_NE(PixelAt(*page, Inside(scene.mBoxBelowModal, 20, 20)), Showcase::kBoxDownColor);
}

} // namespace
} // namespace Lume
