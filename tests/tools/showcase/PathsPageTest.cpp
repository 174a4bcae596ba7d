// The showcase's paths page, drawn directly.
#include "TimedPages.h"
#include "pages/PathsPage.h"

#include "common/TempFolder.h"
#include "scene/SimplePhysic.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Lume::Showcase {
namespace {

// The pixels that differ from the first picture, in a rectangle.
int Changed(const MemoryImage& now, const std::vector<uint32_t>& before, int left, int top, int width, int height)
{
    int changed = 0;
    // GetBits is called on a non-const picture, so the constness is cast away; the pixels are just
    // read.
    const uint32_t* bits = const_cast<MemoryImage&>(now).GetBits();
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            if (bits[y * kPathsPageWidth + x] != before[size_t(y) * kPathsPageWidth + x])
                ++changed;
    return changed;
}

TEST(PathsPage, EveryPanelMovesAndTheSharedFloorComesBack)
{
    // Read before the page exists. The block below ends the page's life, so the check after it
    // sees whether the shared floor was put back.
    const float floorY = TSimplePhysic::GetFloorY();
    {
        std::string error;
        const std::unique_ptr<TimedPage> page = MakePathsPage(LUME_SAMPLE_DATA_DIR, error);
        ASSERT_NE(page, nullptr) << error;
        MemoryImage& picture = page->Draw();
        ASSERT_EQ(picture.GetWidth(), kPathsPageWidth);
        ASSERT_EQ(picture.GetHeight(), kPathsPageHeight);
        // A copy, because the later Draw is expected to paint over the same image: its return
        // value is dropped and the new pixels are read through picture.
        const std::vector<uint32_t> start(picture.GetBits(), picture.GetBits() + kPathsPageWidth * kPathsPageHeight);
        for (int step = 0; step < 150; ++step)
            page->Update(0.01f);
        page->Draw();
        const int quarter = kPathsPageWidth / 4;
        // The top half holds four panels, each a quarter wide. The bottom half is split unevenly,
        // at 480 and 720. The 150 steps make 1.5 s, time enough for more than 50 pixels of each to
        // change.
        for (int panel = 0; panel < 4; ++panel)
            EXPECT_GT(Changed(picture, start, panel * quarter, 0, quarter, 276), 50) << "top panel " << panel;
        EXPECT_GT(Changed(picture, start, 0, 276, 480, 276), 50) << "falling bodies";
        EXPECT_GT(Changed(picture, start, 480, 276, 240, 276), 50) << "transform commands";
        EXPECT_GT(Changed(picture, start, 720, 276, 240, 276), 50) << "fader";
    }
    EXPECT_EQ(TSimplePhysic::GetFloorY(), floorY);

    const Testing::TempFolder empty("paths-page-empty");
    std::string error;
    EXPECT_EQ(MakePathsPage(empty.Path().string(), error), nullptr);
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

} // namespace
} // namespace Lume::Showcase
