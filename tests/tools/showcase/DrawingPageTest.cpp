// The showcase's drawing page renders the same picture every time, with each
// kind of drawing where the page puts it.
#include "pages/DrawingPage.h"

#include <gtest/gtest.h>

namespace Lume {
namespace {

uint32_t PixelAt(MemoryImage& image, int x, int y)
{
    return image.GetBits()[y * image.mWidth + x];
}

TEST(DrawingPage, RendersEachPartWhereItBelongs)
{
    const std::unique_ptr<MemoryImage> page = Showcase::RenderDrawingPage();
    ASSERT_EQ(page->mWidth, Showcase::kDrawingPageWidth);
    ASSERT_EQ(page->mHeight, Showcase::kDrawingPageHeight);
    const size_t pixels = size_t(page->mWidth) * size_t(page->mHeight);
    EXPECT_EQ(page->GetBits()[pixels], kBitsSentinel);

    struct Probe {
        const char* what;
        int x, y;
        uint32_t expected;
    };
    const Probe probes[] = {
        {"background", 5, 5, 0xFF202830},
        {"opaque rectangle", 25, 25, 0xFFDC3C3C},
        {"white at half over the red one", 45, 40, 0xFFED9D9D},
        {"outline", 14, 100, 0xFFFFFFFF},
        {"hard star centre", 480, 80, 0xFFFFC828},
        {"nine-part box rim", 221, 321, 0xFFC8D8E8},
        {"nine-part box centre", 425, 460, 0xFF2C3C4C},
    };
    for (const Probe& probe : probes)
        EXPECT_EQ(PixelAt(*page, probe.x, probe.y), probe.expected) << probe.what;

    // Every pixel stays opaque: the page is a finished picture.
    for (size_t i = 0; i < pixels; ++i)
        ASSERT_EQ(page->GetBits()[i] >> 24, 0xFFu) << i;

    const std::unique_ptr<MemoryImage> again = Showcase::RenderDrawingPage();
    EXPECT_TRUE(std::equal(page->GetBits(), page->GetBits() + pixels, again->GetBits()));
}

} // namespace
} // namespace Lume
