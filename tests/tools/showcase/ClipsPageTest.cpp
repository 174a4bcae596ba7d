// The showcase's clips page, drawn directly.
#include "pages/ClipsPage.h"
#include "TimedPages.h"

#include "common/TempFolder.h"
#include "scene/SimplePhysic.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Lume::Showcase {
namespace {

using Pixels = std::vector<uint32_t>;

// The pixels of panel (column, row) that are not the panel's own colour.
int Drawn(const Pixels& picture, int column, int row)
{
    int drawn = 0;
    // The inset of 20 rows at the top and 8 pixels on the other sides keeps the panel's rim out of
    // the count. In row 1, y runs from kClipsPanelHeight + 20 to 2 * kClipsPanelHeight - 9.
    for (int y = row * kClipsPanelHeight + 20; y < (row + 1) * kClipsPanelHeight - 8; ++y)
        for (int x = column * kClipsPanelWidth + 8; x < (column + 1) * kClipsPanelWidth - 8; ++x)
            if (picture[size_t(y) * kClipsPageWidth + x] != kClipsPanelColor)
                ++drawn;
    return drawn;
}

// Unlike Drawn, this covers the panel right to its edges, so 0 means the two panels are identical.
// Both pictures must hold a full page.
int Differing(const Pixels& a, const Pixels& b, int column, int row)
{
    int differing = 0;
    for (int y = row * kClipsPanelHeight; y < (row + 1) * kClipsPanelHeight; ++y)
        for (int x = column * kClipsPanelWidth; x < (column + 1) * kClipsPanelWidth; ++x)
            if (a[size_t(y) * kClipsPageWidth + x] != b[size_t(y) * kClipsPageWidth + x])
                ++differing;
    return differing;
}

TEST(ClipsPage, EveryPanelDrawsAndTheObjectIsPlacedAtOneSecond)
{
    // Read before the page exists and compared after the inner block has destroyed it, so a floor
    // height left changed by the page shows up.
    const float floorY = TSimplePhysic::GetFloorY();
    {
        std::string error;
        const std::unique_ptr<TimedPage> page = MakeClipsPage(LUME_SAMPLE_DATA_DIR, error);
        ASSERT_NE(page, nullptr) << error;
        std::map<int, Pixels> at;
        RunTimedPage(*page, {500, 990, 1000}, [&](int ms, MemoryImage& picture) {
            ASSERT_EQ(picture.GetWidth(), kClipsPageWidth);
            ASSERT_EQ(picture.GetHeight(), kClipsPageHeight);
            at[ms].assign(picture.GetBits(), picture.GetBits() + kClipsPageWidth * kClipsPageHeight);
        });
        // A fatal assertion inside the callback leaves only the callback. Without this count,
        // at[...] would insert an empty picture and Drawn would read past its end.
        ASSERT_EQ(at.size(), 3u);
        // At 500 ms the fader is well up, so its subtree shows too.
        for (int panel = 0; panel < 8; ++panel)
            EXPECT_GT(Drawn(at[500], panel % 4, panel / 4), 400) << "panel " << panel;
        // The placeholder stands still until it is replaced at 1000 ms.
        const Pixels& before = at[990];
        const Pixels& after = at[1000];
        // Column 3, row 1 is panel 7, the last one.
        EXPECT_EQ(Differing(at[500], before, 3, 1), 0);
        EXPECT_GT(Differing(before, after, 3, 1), 400);
    }
    EXPECT_EQ(TSimplePhysic::GetFloorY(), floorY);

    const Testing::TempFolder empty("clips-page-empty");
    std::string error;
    EXPECT_EQ(MakeClipsPage(empty.Path().string(), error), nullptr);
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

} // namespace
} // namespace Lume::Showcase
