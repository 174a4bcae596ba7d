// Location D played on the whole game from a new profile, on the built sample
// data: it is entered in place of the camp, and its sub-scene arrows are
// clicked there and back. Pictures go to playthrough/ in the build tree.
#include "locations/support/PlaythroughScript.h"

#include "locations/TLocationD.h"
#include "screens/LocationFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

class LocationDPlaythroughTest : public ::testing::Test {
protected:
    // A new profile's Play enters the first location: here it is D.
    LocationDPlaythroughTest()
    {
        RegisterLocationClass("TLocationA", &LocationBase::MakeArrival<TLocationD>);
    }

    bool RunScript(const std::string& name)
    {
        return RunScriptOrFail(mRun, fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / name);
    }

    Playthrough mRun{"playthrough-d", LUME_SAMPLE_DATA_DIR, LUME_PLAYTHROUGH_OUTPUT_DIR};
};

TEST_F(LocationDPlaythroughTest, TheHallAndItsTwoSideRoomsAreShownThroughTheArrows)
{
    mRun.Start();
    ASSERT_TRUE(RunScript("TLocationD.txt"));
    auto* location = dynamic_cast<TLocationD*>(mRun.TopGameScreen());
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->GetCurrentSubGame(), &location->D1());
    EXPECT_FALSE(location->mbD1NotVisited);
    EXPECT_FALSE(location->mbD2NotVisited);
    EXPECT_FALSE(location->mbD3NotVisited);
    // Each sub-scene showed its start box once, on its first visit.
    EXPECT_EQ(mRun.Messages(), (std::vector<std::wstring>(3, L"Look around: something here will help me on.")));
    EXPECT_TRUE(mRun.Played("SOUND_D_FIRE"));

    // Every picture of the three scenes and the location's groups was found.
    const std::vector<std::string> lines = mRun.LogLines();
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("Nie mogę załadować"), std::string::npos) << line;
    for (const char* picture : {"location-d-d1", "location-d-d2", "location-d-d3", "location-d-back"})
        EXPECT_TRUE(fs::exists(fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / (std::string(picture) + ".png")))
            << picture;
}

} // namespace
} // namespace Lume::Testing
