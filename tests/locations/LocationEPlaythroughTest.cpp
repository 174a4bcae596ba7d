// Location E played on the whole game from a new profile, on the built sample
// data: it is entered in place of the camp, the balance of E2 is solved and
// the heavy rock brought back to the court's button. Pictures go to
// playthrough/ in the build tree.
#include "locations/support/PlaythroughScript.h"

#include "locations/TLocationE.h"
#include "objects/Item.h"
#include "objects/ItemSlot.h"
#include "screens/LocationFactory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

class LocationEPlaythroughTest : public ::testing::Test {
protected:
    // A new profile's Play enters the first location: here it is E.
    LocationEPlaythroughTest()
    {
        RegisterLocationClass("TLocationA", &LocationBase::MakeArrival<TLocationE>);
    }

    bool RunScript(const std::string& name)
    {
        return RunScriptOrFail(mRun, fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / name);
    }

    Playthrough mRun{"playthrough-e", LUME_SAMPLE_DATA_DIR, LUME_PLAYTHROUGH_OUTPUT_DIR};
};

TEST_F(LocationEPlaythroughTest, TheBalanceGivesTheHeavyRockThatLightsTheTable)
{
    mRun.Start();
    mRun.NewProfile("Ann");
    mRun.Play();
    // E's pictures load behind the loading screen; then the fade and the set-up,
    // whose box the script waits for.
    mRun.WaitUntil([this] { return mRun.TopScreenName() == "TLocationE"; }, 30000, "location E");
    ASSERT_TRUE(RunScript("TLocationE.txt"));
    ASSERT_TRUE(RunScript("TLocationE-table.txt"));
    auto* location = dynamic_cast<TLocationE*>(mRun.TopGameScreen());
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->GetCurrentSubGame(), &location->mE1);
    EXPECT_FALSE(location->mNewSubScene[TLocationE::kE2]);
    EXPECT_TRUE(location->mNewSubScene[TLocationE::kE3]);
    EXPECT_TRUE(location->mScaleOnBalance);
    EXPECT_TRUE(location->mRockOnBalance);
    EXPECT_EQ(location->mHammerBlowsLeft, 0);
    EXPECT_FALSE(location->mTableCovered);
    EXPECT_TRUE(location->mButtonPressed);
    ASSERT_TRUE(location->mE1ButtonSlot && location->mE1ButtonSlot->mHeldItem);
    EXPECT_EQ(location->mE1ButtonSlot->mHeldItem->GetName(), "BetterRock");

    // Every picture of the five scenes and the location's groups was found.
    for (const std::string& line : mRun.LogLines())
        EXPECT_EQ(line.find("Nie mogę załadować"), std::string::npos) << line;
    for (const char* picture : {"e-arrival", "e2-balance", "e-table-active"})
        EXPECT_TRUE(fs::exists(fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / (std::string(picture) + ".png")))
            << picture;
}

} // namespace
} // namespace Lume::Testing
