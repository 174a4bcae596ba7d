// The temple entrance (location B) played from a profile that has reached it,
// on the built sample data: the statue, the snakes, the trunk and the locker
// give their stones and crystals, and the three crystals go into their eyes;
// then the lit gate's search of three hidden things. Pictures go to
// playthrough/ in the build tree.
#include "locations/support/PlaythroughScript.h"

#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "locations/TLocationB.h"
#include "objects/ActiveObject.h"
#include "objects/ItemSlot.h"
#include "profiles/PlayerProfile.h"
#include "scene/Fader.h"
#include "screens/LocationFactory.h"
#include "widgets/ButtonEx.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

class LocationBPlaythroughTest : public ::testing::Test {
protected:
    // The real B, whatever other tests of this program put in the factory's
    // table for its name; the table is put back afterwards.
    LocationBPlaythroughTest()
    {
        RegisterLocationClass("TLocationB", &LocationBase::MakeArrival<TLocationB>);
    }
    ~LocationBPlaythroughTest() override { SetLocationMakers(mSavedMakers); }

    // The game started, a new profile moved on to B, Play, and B set up.
    void ArriveAtB()
    {
        mRun.Start();
        const std::shared_ptr<PlayerProfile> profile = mRun.NewProfileAt("Gate", "TLocationB");
        ASSERT_TRUE(profile);
        // As a profile that played A: the trophy tutorial is behind it.
        profile->AddCompleted("Trophy");
        mRun.PlayUntilSetUp<TLocationB>(60000, "location B set up");
        mRun.Wait(1000);
    }

    bool RunScript(const std::string& name)
    {
        return RunScriptOrFail(mRun, fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / name);
    }

    TLocationB* Entrance() const { return dynamic_cast<TLocationB*>(mRun.TopGameScreen()); }

    const LocationMakerTable mSavedMakers = GetLocationMakers();
    Playthrough mRun{"playthrough-b", LUME_SAMPLE_DATA_DIR, LUME_PLAYTHROUGH_OUTPUT_DIR};
};

TEST_F(LocationBPlaythroughTest, TheEntrancePuzzleLightsTheGateAndItsSearchIsPlayedThrough)
{
    ASSERT_NO_FATAL_FAILURE(ArriveAtB());
    ASSERT_TRUE(RunScript("TLocationB.txt"));
    TLocationB* entrance = Entrance();
    ASSERT_NE(entrance, nullptr);
    EXPECT_EQ(entrance->mInsertedCrystals, 4);
    EXPECT_EQ(entrance->mCorrectCrystals, 4);
    for (const std::shared_ptr<ItemSlot>& eye : entrance->mEyeSlots) {
        ASSERT_NE(eye, nullptr);
        EXPECT_TRUE(eye->mbLocked) << eye->GetName();
    }
    const std::shared_ptr<ClipBase> glowClip =
        entrance->MainScene().mScene->FindObject("_root.Gate.GateGlow");
    ASSERT_NE(glowClip, nullptr);
    const auto gateGlow = std::dynamic_pointer_cast<Lume::TFaderInf>(glowClip->GetContent());
    ASSERT_NE(gateGlow, nullptr);
    // The glow has faded in and stands lit.
    EXPECT_TRUE(gateGlow->GetRising());
    EXPECT_GT(gateGlow->GetAlpha(), gateGlow->GetMinAlpha()) << gateGlow->GetAlpha();
    EXPECT_EQ(entrance->mGateButt->GetMessageText(), L"");
    EXPECT_EQ(entrance->mGateButt->GetButton()->mOverCursor, TLocationB::kLitGateCursor);
    EXPECT_TRUE(fs::exists(fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / "location-b-eyes.png"));

    // The lit gate opens the search; its three finds bring the player back
    // to the entrance with the search done.
    ASSERT_TRUE(RunScript("TLocationB-search.txt"));
    EXPECT_TRUE(entrance->mHoDone);
    EXPECT_EQ(entrance->GetCurrentSubGame(), &entrance->MainScene());
}

} // namespace
} // namespace Lume::Testing
