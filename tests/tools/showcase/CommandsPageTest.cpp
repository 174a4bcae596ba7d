// The showcase's commands page, drawn directly.
#include "TimedPages.h"
#include "pages/CommandsPage.h"

#include "common/TempFolder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Lume::Showcase {
namespace {

TEST(CommandsPage, TheBarsFillAndTheMoverArrives)
{
    std::string error;
    const std::unique_ptr<TimedPage> page = MakeCommandsPage(LUME_SAMPLE_DATA_DIR, error);
    ASSERT_NE(page, nullptr) << error;
    // Near the right end of the bar that fills from the left, and where the
    // moved square ends (it starts 120 px to the left).
    std::vector<uint32_t> bar, mover;
    RunTimedPage(*page, {0, 2000}, [&](int, MemoryImage& picture) {
        bar.push_back(picture.GetBits()[350 * picture.GetWidth() + 220]);
        mover.push_back(picture.GetBits()[250 * picture.GetWidth() + 170]);
    });
    ASSERT_EQ(bar.size(), 2u);
    EXPECT_NE(bar[0], bar[1]);
    EXPECT_NE(mover[0], mover[1]);

    const Testing::TempFolder empty("commands-page-empty");
    EXPECT_EQ(MakeCommandsPage(empty.Path().string(), error), nullptr);
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace Lume::Showcase
