// The showcase's tree page draws one tree by Draw on the left and by DrawTree
// on the right; the roots meet their places on both, the children do not.
#include "pages/TreePage.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Lume {
namespace {

uint32_t PixelAt(MemoryImage& image, int x, int y)
{
    return image.GetBits()[y * image.mWidth + x] & 0xFFFFFF;
}

TEST(TreePage, DrawsTheSameTreeByBothProductsTheSameEveryTime)
{
    const std::unique_ptr<MemoryImage> page = Showcase::RenderTreePage();
    ASSERT_EQ(page->mWidth, Showcase::kTreePageWidth);
    ASSERT_EQ(page->mHeight, Showcase::kTreePageHeight);
    const std::unique_ptr<MemoryImage> again = Showcase::RenderTreePage();
    EXPECT_TRUE(std::equal(page->GetBits(), page->GetBits() + 640 * 480, again->GetBits()));

    // Each node marks its origin with a dot in its colour.
    constexpr uint32_t kRed = 0xF06060, kGreen = 0x60DC78;
    EXPECT_EQ(PixelAt(*page, 150, 240), kRed) << "Draw: the caller's matrix places the root";
    EXPECT_EQ(PixelAt(*page, 478, 240), kRed) << "DrawTree: the context places the root";
    EXPECT_EQ(PixelAt(*page, 180, 140), kGreen) << "Draw: the child's offset is not turned";
    EXPECT_NE(PixelAt(*page, 478 + 30, 240 - 100), kGreen) << "DrawTree: it is turned and scaled";
}

} // namespace
} // namespace Lume
