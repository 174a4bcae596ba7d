// Location I played as a player plays it from a profile standing there: the
// whole game on the built sample data, the script of scripts/TLocationI.txt
// from the arrival, through a save and a new start of the game, the trap and
// both doors' games won by their solvers. The pictures go to playthrough/ in
// the build tree.
#include "locations/support/PlaythroughScript.h"

#include "locations/TLocationI.h"
#include "profiles/PlayerProfile.h"
#include "resources/ResourceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

class LocationIPlaythroughTest : public ::testing::Test {
protected:
    // The game started, a new profile moved on to I, Play, and I set up.
    void ArriveAtI()
    {
        mRun.Start();
        const std::shared_ptr<PlayerProfile> profile = mRun.NewProfileAt("Cave", "TLocationI");
        ASSERT_TRUE(profile);
        // As a profile that played up to I: the trophy and search tutorials are behind it.
        profile->AddCompleted("Trophy");
        profile->AddCompleted("HOTutorial");
        mRun.PlayUntilSetUp<TLocationI>(60000, "location I set up");
    }

    bool Logged(const std::string& text) const
    {
        const std::vector<std::string> lines = mRun.LogLines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    Playthrough mRun{"playthrough-i", LUME_SAMPLE_DATA_DIR, LUME_PLAYTHROUGH_OUTPUT_DIR};
};

TEST_F(LocationIPlaythroughTest, TheCaveComesBackAfterARestartAndItsTrapAndBothDoorsAreWonByTheSolvers)
{
    ASSERT_NO_FATAL_FAILURE(ArriveAtI());
    ASSERT_TRUE(RunScriptOrFail(mRun, fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / "TLocationI.txt"));
    ASSERT_EQ(mRun.TopScreenName(), "TLocationI");
    const auto* location = dynamic_cast<TLocationI*>(mRun.TopGameScreen());
    ASSERT_NE(location, nullptr);
    EXPECT_TRUE(location->mbTrapWon);
    EXPECT_TRUE(location->mbDoorOpen[0]) << "the sliding blocks opened the first door";
    EXPECT_TRUE(location->mbDoorOpen[1]) << "the rotation game opened the second door";
    // Each game was pushed over I and went off the stack once won.
    const std::vector<std::string>& stacks = mRun.Screens();
    ASSERT_FALSE(stacks.empty());
    for (const char* game : {"TrapMiniGame", "SlidersMinigame", "TRotateGame"}) {
        EXPECT_TRUE(std::any_of(stacks.begin(), stacks.end(), [game](const std::string& stack) {
            return stack.find(std::string("TLocationI > ") + game) != std::string::npos;
        })) << game;
        EXPECT_EQ(stacks.back().find(game), std::string::npos) << stacks.back();
    }
    const std::vector<std::string> lines = mRun.LogLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Wczytano stan gry!"), 1)
        << "the restart read I's state";
    EXPECT_FALSE(Logged("Nie mogę załadować"));
    EXPECT_FALSE(Logged("has no definition"));
    for (const char* picture : {"i-arrival.png", "i-trap-won.png", "i-doors-open.png"})
        EXPECT_TRUE(fs::exists(fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / picture)) << picture;
    // The sounds of I2 and I3 come with the location's resource group.
    ResourceManager& resources = *mRun.App().mpResourceManager;
    for (const char* sound : {"SND_MI_MBRIDGE_REPAIR", "SND_MI_STALS_ISLANDS", "SND_MI_ROOTS_STALS",
                              "SND_MI_PLANK_RAFT", "SND_MI_SWIM", "SND_COMMON_BUSH_CUT_01"})
        EXPECT_GE(resources.GetSound(sound), 0) << sound;
}

} // namespace
} // namespace Lume::Testing
