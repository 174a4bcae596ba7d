// The excavation camp played on the whole game from a new profile, on the
// built sample data, with a stand-in for location B. Pictures go to
// playthrough/ in the build tree.
#include "locations/support/PlaythroughScript.h"

#include "locations/TLocTest.h"
#include "locations/TLocationA.h"
#include "objects/Item.h"
#include "profiles/PlayerProfile.h"
#include "screens/LocationFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

class LocationAPlaythroughTest : public ::testing::Test {
protected:
    // Location A stays the program's own; B is a stand-in until it exists.
    LocationAPlaythroughTest() { RegisterLocationClass("TLocationB", &LocationBase::MakeArrival<TLocTest2>); }

    bool RunScript(const std::string& name)
    {
        return RunScriptOrFail(mRun, fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / name);
    }

    TLocationA* Camp() const { return dynamic_cast<TLocationA*>(mRun.TopGameScreen()); }

    Playthrough mRun{"playthrough-a", LUME_SAMPLE_DATA_DIR, LUME_PLAYTHROUGH_OUTPUT_DIR};
};

// The camp's arrival queues its picture groups ("RotateGame", "CampGame"):
// the loading screen covers the camp until they are in, then the opening
// cutscene plays over the camp, and the script plays on into the search. The
// search's trophy turns its pop-up into the tutorial at the hat, which opens
// the trophy room over the camp; its Exit comes back to the camp, where the
// chest key from the bar opens the chest.
TEST_F(LocationAPlaythroughTest, ANewProfileLearnsTheCampAndPlaysOnToTheMachete)
{
    mRun.Start();
    ASSERT_TRUE(RunScript("TLocationA.txt"));
    TLocationA* camp = Camp();
    ASSERT_NE(camp, nullptr);
    EXPECT_TRUE(camp->mbTutorialDone);
    EXPECT_TRUE(camp->GetHoSubgame().IsFinished());

    // The loading screen came once, over the camp, and left before the cutscene.
    const std::vector<std::string>& stacks = mRun.Screens();
    const auto loading = std::find(stacks.begin(), stacks.end(), "TMenuScreen > TLocationA > Widget");
    ASSERT_NE(loading, stacks.end()) << ::testing::PrintToString(stacks);
    EXPECT_EQ(std::count(stacks.begin(), stacks.end(), *loading), 1);
    const auto cutscene = std::find(loading, stacks.end(), "TMenuScreen > TLocationA > Cutscene");
    ASSERT_NE(cutscene, stacks.end()) << ::testing::PrintToString(stacks);
    EXPECT_NE(std::find(loading, cutscene, "TMenuScreen > TLocationA"), cutscene);
    const std::vector<std::string> lines = mRun.LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Loading ended"), lines.end());

    // The hat's tutorial is done for this profile, its box gone; the room came
    // once, after the cutscene, and the camp was on top again after it.
    EXPECT_TRUE(camp->ProfileHasCompleted("Trophy"));
    EXPECT_FALSE(camp->IsTutorialBoxVisible());
    const auto room = std::find(cutscene, stacks.end(), "TMenuScreen > TLocationA > TTrophyRoom");
    ASSERT_NE(room, stacks.end()) << ::testing::PrintToString(stacks);
    EXPECT_EQ(std::count(stacks.begin(), stacks.end(), *room), 1);
    EXPECT_EQ(stacks.back(), "TMenuScreen > TLocationA");

    // The key from the bar opened the chest, and its machete is in the bar.
    EXPECT_TRUE(camp->mbChestOpened);
    ASSERT_NE(camp->mMachete, nullptr);
    EXPECT_EQ(camp->mMachete->GetState(), Item::kStateInInventory);
}

} // namespace
} // namespace Lume::Testing
