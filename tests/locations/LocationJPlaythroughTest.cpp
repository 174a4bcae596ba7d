// Location J played as a player plays it from a profile standing there: the
// whole game on the built sample data, the script of scripts/TLocationJ.txt
// through the ten pieces, the gate's search, the trace and the labyrinth (by
// its registered solver) to the next location, here a stand-in under its
// name. The pictures go to playthrough/ in the build tree.
#include "locations/support/PlaythroughScript.h"

#include "game/GamesBase.h"
#include "locations/TLocationJ.h"
#include "minigames/Labirynth.h"
#include "profiles/PlayerProfile.h"
#include "screens/LocationFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

// Stands in for the location the labyrinth leads to from J.
class LocationKStandIn : public GamesBase {
public:
    using GamesBase::GamesBase;
    std::string GetTypeName() const override { return "TLocationK"; }
    void Start() override {}
    void Leave() override {}
};

class LocationJPlaythroughTest : public ::testing::Test {
protected:
    LocationJPlaythroughTest()
    {
        RegisterLocationClass("TLocationK",
                              [](LumeAppBase* app) { return std::make_shared<LocationKStandIn>(app); });
    }

    TLocationJ* Court() const { return dynamic_cast<TLocationJ*>(mRun.TopGameScreen()); }

    // The game started, a new profile moved on to J, Play, and J set up.
    void ArriveAtJ()
    {
        mRun.Start();
        const std::shared_ptr<PlayerProfile> profile = mRun.NewProfileAt("Court", "TLocationJ");
        ASSERT_TRUE(profile);
        // As a profile that played up to J: the trophy, search and labyrinth
        // tutorials (the labyrinth's first level comes after F) are behind it.
        profile->AddCompleted("Trophy");
        profile->AddCompleted("HOTutorial");
        profile->AddCompleted(TLabirynth::kTypeName);
        mRun.PlayUntilSetUp<TLocationJ>(60000, "location J set up");
        mRun.Wait(1000);
    }

    // The script; a failing step fails the test with the log's tail.
    bool RunScript(const std::string& name)
    {
        return RunScriptOrFail(mRun, fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / name);
    }

    // The labyrinth on top, on J's level and leading to K, solved by its
    // registered solver until K is on top.
    void SolveLabyrinthToK()
    {
        auto* labyrinth = dynamic_cast<TLabirynth*>(mRun.TopGameScreen());
        ASSERT_NE(labyrinth, nullptr);
        EXPECT_EQ(labyrinth->GetLevelFile(), TLocationJ::kLabyrinthLevel);
        ASSERT_TRUE(labyrinth->mNextScreen);
        EXPECT_TRUE(dynamic_cast<LocationKStandIn*>(labyrinth->mNextScreen.get())) << "K, made by name";
        try {
            mRun.SolveMinigame();
            mRun.WaitUntil([this] { return mRun.TopScreenName() == "TLocationK"; }, 60000,
                           "location K on top");
        } catch (const PlaythroughError& error) {
            FAIL() << error.what()
                   << "\nscreens: " << (mRun.Screens().empty() ? std::string() : mRun.Screens().back());
        }
    }

    bool Logged(const std::string& text) const
    {
        const std::vector<std::string> lines = mRun.LogLines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    Playthrough mRun{"playthrough-j", LUME_SAMPLE_DATA_DIR, LUME_PLAYTHROUGH_OUTPUT_DIR};
};

TEST_F(LocationJPlaythroughTest, TheStatuesTheSearchTheTraceAndTheLabyrinthLeadToK)
{
    ASSERT_NO_FATAL_FAILURE(ArriveAtJ());
    const std::weak_ptr<TakeUseGamesBase> court = Court()->GetSharedThis();
    ASSERT_TRUE(RunScript("TLocationJ.txt"));
    EXPECT_TRUE(court.expired()) << "J is gone once the labyrinth is up";
    ASSERT_NO_FATAL_FAILURE(SolveLabyrinthToK());
    EXPECT_EQ(mRun.TopScreenName(), "TLocationK");
    ASSERT_FALSE(mRun.Screens().empty());
    EXPECT_EQ(mRun.Screens().back().find("TLocationJ"), std::string::npos)
        << "J gone: " << mRun.Screens().back();
    EXPECT_FALSE(Logged("Nie mogę załadować"));
    EXPECT_TRUE(Logged("LevelEvent : LevelEnd on 'TLocationJ'")) << "J's level completed";
    for (const char* picture : {"j-arrival", "j-gate-shown", "j-search"})
        EXPECT_TRUE(fs::exists(fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / (std::string(picture) + ".png")))
            << picture;
}

TEST_F(LocationJPlaythroughTest, SavedAfterSixPiecesAndMidSearchAndReloadedItGoesOnToTheSameEnd)
{
    ASSERT_NO_FATAL_FAILURE(ArriveAtJ());
    ASSERT_TRUE(RunScript("TLocationJ-resume.txt"));
    ASSERT_NO_FATAL_FAILURE(SolveLabyrinthToK());
    EXPECT_EQ(mRun.TopScreenName(), "TLocationK");
    const std::vector<std::string> lines = mRun.LogLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Wczytano stan gry!"), 2)
        << "each restart read J's state";
    EXPECT_TRUE(Logged("LevelEvent : LevelEnd on 'TLocationJ'")) << "J's level completed";
}

} // namespace
} // namespace Lume::Testing
