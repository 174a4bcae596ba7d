// Location L played as a player plays it from a profile standing there: the
// whole game on the built sample data, the script of scripts/TLocationL.txt
// through the toolbox, the doormat, the outer doors, the fence, the chest's
// rotation game and the inner door's trap game (each by its registered
// solver), the handle on the inner door, then the closing cutscene and the
// credits to the menu beneath. The pictures go to playthrough/ in the build
// tree.
#include "locations/support/PlaythroughScript.h"

#include "locations/TLocationL.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "profiles/PlayerProfile.h"
#include "profiles/TrophyBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

class LocationLPlaythroughTest : public ::testing::Test {
protected:
    TLocationL* Yard() const { return dynamic_cast<TLocationL*>(mRun.TopGameScreen()); }

    // The game started, a new profile moved on to L, Play.
    void ArriveWithNewProfile()
    {
        mRun.Start();
        mProfile = mRun.NewProfileAt("Yard", "TLocationL");
        ASSERT_TRUE(mProfile);
        // As a profile that played up to L: the trophy and rotation tutorials are behind it.
        mProfile->AddCompleted("Trophy");
        mProfile->AddCompleted("TRotateGame");
        mRun.Play();
    }

    // L on top with its fence cut and its chest opened, the handle in the bar.
    void ExpectHandleFromTheChest()
    {
        TLocationL* yard = Yard();
        ASSERT_NE(yard, nullptr);
        const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
        ASSERT_TRUE(profile);
        EXPECT_TRUE(profile->GetBool(TLocationL::kCutsceneSeen, false));
        EXPECT_TRUE(yard->mbFlags[TLocationL::kChestGameWon]);
        ASSERT_TRUE(yard->mL1Objects[TLocationL::kFence]);
        EXPECT_FALSE(yard->mL1Objects[TLocationL::kFence]->IsActive());
        std::vector<std::string> held;
        for (int place = 0; place < Inventory::kPlaceCount; ++place)
            for (const std::shared_ptr<Item>& item : yard->GetInventory()->GetGroup(place).mItems)
                held.push_back(item->GetName());
        EXPECT_NE(std::find(held.begin(), held.end(), "DoorHandle"), held.end())
            << ::testing::PrintToString(held) << mRun.LogTail(60);
    }

    std::ptrdiff_t Count(const std::string& line) const
    {
        const std::vector<std::string> lines = mRun.LogLines();
        return std::count(lines.begin(), lines.end(), line);
    }

    bool Logged(const std::string& text) const
    {
        const std::vector<std::string> lines = mRun.LogLines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    Playthrough mRun{"playthrough-l", LUME_SAMPLE_DATA_DIR, LUME_PLAYTHROUGH_OUTPUT_DIR};
    std::shared_ptr<PlayerProfile> mProfile;
};

TEST_F(LocationLPlaythroughTest, LPlayedToTheCreditsEndsOnTheMenuWithTheFinishedProfileReset)
{
    ASSERT_NO_FATAL_FAILURE(ArriveWithNewProfile());
    ASSERT_TRUE(RunScriptOrFail(mRun, fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / "TLocationL.txt"));
    // Let the last deferred calls run: L is gone and the menu it stood on is on top.
    mRun.Wait(1000);
    EXPECT_EQ(mRun.TopScreenName(), "TMenuScreen") << mRun.LogTail(60);
    EXPECT_EQ(Yard(), nullptr);

    // The way there: the trap over L, then the closing cutscene and the
    // credits over L, and at the end the menu alone.
    const std::vector<std::string>& screens = mRun.Screens();
    const auto firstAt = [&screens](const std::string& stack) {
        return std::find(screens.begin(), screens.end(), stack) - screens.begin();
    };
    const std::ptrdiff_t trap = firstAt("TMenuScreen > TLocationL > TrapMiniGame");
    ASSERT_LT(trap, std::ssize(screens)) << ::testing::PrintToString(screens);
    const auto cutsceneAfterTrap =
        std::find(screens.begin() + trap, screens.end(), "TMenuScreen > TLocationL > Cutscene");
    EXPECT_NE(cutsceneAfterTrap, screens.end()) << ::testing::PrintToString(screens);
    EXPECT_EQ(screens.back(), "TMenuScreen") << ::testing::PrintToString(screens);
    // Cutscene9 (skipped), Cutscene10 and the credits: each made once, and no
    // location built after L.
    EXPECT_EQ(Count("AddedToManager - Cutscene"), 3);
    EXPECT_EQ(Count("AddedToManager - TLocationL"), 1);
    EXPECT_FALSE(Logged("Nie mogę załadować"));
    EXPECT_TRUE(mRun.Played("SND_COMMON_NEXT_LOCATION"));

    // The finished game: the profile starts over, its won trophies kept, and
    // L's level is reported ended once.
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile, mProfile);
    EXPECT_EQ(profile->msCurLocation, "");
    EXPECT_TRUE(profile->m_vars.empty()) << ::testing::PrintToString(profile->m_vars);
    EXPECT_FALSE(profile->GetBool(TLocationL::kCutsceneSeen, false));
    EXPECT_TRUE(std::any_of(profile->mTrophies.begin(), profile->mTrophies.end(), [](const auto& trophy) {
        const auto* base = dynamic_cast<const TrophyBase*>(trophy.get());
        return base != nullptr && base->bFinished;
    })) << "the trophy the chest's game won is kept";
    for (const fs::directory_entry& entry : fs::directory_iterator(mRun.AppDataFolder()))
        EXPECT_NE(entry.path().extension(), ".locsave") << entry.path();
    std::ptrdiff_t levelEnds = 0;
    for (const std::string& line : mRun.LogLines())
        levelEnds += line.find("LevelEnd on 'TLocationL'") != std::string::npos ? 1 : 0;
    EXPECT_EQ(levelEnds, 1);

    for (const char* picture : {"l-arrival", "l1-start", "l1-fence-cut", "l1-inner-door-open", "l-credits"})
        EXPECT_TRUE(fs::exists(fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / (std::string(picture) + ".png")))
            << picture;
}

TEST_F(LocationLPlaythroughTest, SavedAfterTheFenceAndReloadedLResumesWithoutItsCutsceneToTheSameEnd)
{
    ASSERT_NO_FATAL_FAILURE(ArriveWithNewProfile());
    ASSERT_TRUE(RunScriptOrFail(mRun, fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / "TLocationL-resume.txt"));
    ASSERT_NO_FATAL_FAILURE(ExpectHandleFromTheChest());
    EXPECT_EQ(Count("AddedToManager - Cutscene"), 1) << "no Cutscene9 on the way back";
    EXPECT_EQ(Count("Wczytano stan gry!"), 1) << "the restart read L's state";
}

} // namespace
} // namespace Lume::Testing
