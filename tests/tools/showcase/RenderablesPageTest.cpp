// The showcase's renderables page, drawn directly.
#include "TimedPages.h"
#include "pages/RenderablesPage.h"

#include "common/TempFolder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Lume::Showcase {
namespace {

// Every panel but the texts and the widget shows a sprite of the cell sheet:
// below its title, the panel is not all one colour.
TEST(RenderablesPage, EveryImagePanelDraws)
{
    std::string error;
    const std::unique_ptr<TimedPage> page = MakeRenderablesPage(LUME_SAMPLE_DATA_DIR, error);
    ASSERT_NE(page, nullptr) << error;
    for (int step = 0; step < 50; ++step)
        page->Update(0.01f);
    MemoryImage& picture = page->Draw();
    const int width = kRenderablesPageWidth / 4;
    const int height = kRenderablesPageHeight / 3;
    const uint32_t* bits = picture.GetBits();
    for (const int panel : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10}) {
        const int left = panel % 4 * width + 8;
        const int top = panel / 4 * height + 30;
        const uint32_t background = bits[top * kRenderablesPageWidth + left];
        int other = 0;
        for (int y = top; y < top + height - 40; ++y)
            for (int x = left; x < left + width - 16; ++x)
                other += bits[y * kRenderablesPageWidth + x] != background;
        EXPECT_GT(other, 100) << "panel " << panel;
    }
}

TEST(RenderablesPage, MissingArchivesAreNamed)
{
    std::string error;
    const Testing::TempFolder empty("renderables-no-data");
    EXPECT_EQ(MakeRenderablesPage(empty.Path().string(), error), nullptr);
    EXPECT_EQ(error, "missing " + (empty.Path() / "2dGame/data/Game.pak").string());
}

} // namespace
} // namespace Lume::Showcase
