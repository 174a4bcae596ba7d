// The showcase's transforms page renders the same picture every time, with the
// arrow sprite turned, stretched and placed where the page puts it.
#include "pages/TransformsPage.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Lume {
namespace {

uint32_t PixelAt(MemoryImage& image, int x, int y)
{
    return image.GetBits()[y * image.mWidth + x];
}

// The arrow is light and warm; the disc around it has little red.
bool IsArrow(uint32_t pixel)
{
    return ((pixel >> 16) & 0xFF) >= 0xC0;
}

TEST(TransformsPage, ArrowsPointWhereTheyWereTurned)
{
    const std::unique_ptr<MemoryImage> page = Showcase::RenderTransformsPage();
    ASSERT_EQ(page->mWidth, Showcase::kTransformsPageWidth);
    ASSERT_EQ(page->mHeight, Showcase::kTransformsPageHeight);

    struct Probe {
        const char* what;
        int x, y;
        bool arrow;
    };
    // Turned sprites sit at (14 + 51 * column, 14 + 50 * row), 32 pixels square.
    const Probe probes[] = {
        {"0 degrees, head on the right", 14 + 16 + 8, 14 + 16, true},
        {"0 degrees, nothing on the left below the shaft", 14 + 16 - 8, 14 + 16 + 6, false},
        {"90 degrees points up", 14 + 6 * 51 + 16, 14 + 16 - 8, true},
        {"90 degrees, nothing to the right", 14 + 6 * 51 + 16 + 8, 14 + 16 - 4, false},
        {"180 degrees points left", 14 + 16 - 8, 64 + 16, true},
        {"270 degrees points down", 14 + 6 * 51 + 16, 64 + 16 + 8, true},
        {"identity matrix copy centred on its position", 360 + 4, 292, true},
        {"filtered stretch, twice as large", 120 + 48 + 12, 248 + 48, true},
    };
    for (const Probe& probe : probes)
        EXPECT_EQ(IsArrow(PixelAt(*page, probe.x, probe.y)), probe.arrow) << probe.what;

    // Fast and filtered stretches of one size differ; the textured mesh covers its panel.
    int differing = 0;
    for (int y = 248; y < 344; ++y)
        for (int x = 0; x < 96; ++x)
            differing += PixelAt(*page, 16 + x, y) != PixelAt(*page, 120 + x, y);
    EXPECT_GT(differing, 500);
    EXPECT_NE(PixelAt(*page, 350 + 60, 364 + 40), PixelAt(*page, 340, 460));

    const size_t pixels = size_t(page->mWidth) * size_t(page->mHeight);
    for (size_t i = 0; i < pixels; ++i)
        ASSERT_EQ(page->GetBits()[i] >> 24, 0xFFu) << i;
    const std::unique_ptr<MemoryImage> again = Showcase::RenderTransformsPage();
    EXPECT_TRUE(std::equal(page->GetBits(), page->GetBits() + pixels, again->GetBits()));
}

} // namespace
} // namespace Lume
