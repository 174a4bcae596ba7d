// The excavation camp played on the whole game from a new profile, on the
// built sample data, with a stand-in for location B. Pictures go to
// playthrough/ in the build tree.
#include "locations/support/PlaythroughScript.h"
#include "platform/ReadPng.h"

#include "locations/TLocationA.h"
#include "locations/TLocationB.h"
#include "objects/Item.h"
#include "profiles/PlayerProfile.h"
#include "screens/MenuScreen.h"
#include "widgets/ButtonEx.h"
#include "screens/LocationFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

class LocationAPlaythroughTest : public ::testing::Test {
protected:
    // A and the real B, whatever other tests of this program put in the
    // factory's table for their names; the table is put back afterwards.
    LocationAPlaythroughTest()
    {
        RegisterLocationClass("TLocationA", &LocationBase::MakeArrival<TLocationA>);
        RegisterLocationClass("TLocationB", &LocationBase::MakeArrival<TLocationB>);
    }
    ~LocationAPlaythroughTest() override { SetLocationMakers(mSavedMakers); }

    bool RunScript(const std::string& name)
    {
        return RunScriptOrFail(mRun, fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / name);
    }

    TLocationA* Camp() const { return dynamic_cast<TLocationA*>(mRun.TopGameScreen()); }

    // B on top, once, A gone with its level ended, and A done for the profile.
    void ExpectHandedOverToB()
    {
        EXPECT_NE(dynamic_cast<TLocationB*>(mRun.TopGameScreen()), nullptr);
        ASSERT_FALSE(mRun.Screens().empty());
        EXPECT_EQ(mRun.Screens().back().find("TLocationA"), std::string::npos) << mRun.Screens().back();
        for (const std::string& stack : mRun.Screens()) {
            const std::size_t first = stack.find("TLocationB");
            EXPECT_TRUE(first == std::string::npos ||
                        stack.find("TLocationB", first + 1) == std::string::npos)
                << stack;
        }
        const std::vector<std::string> lines = mRun.LogLines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) {
                                    return line.find("LevelEvent : LevelEnd on 'TLocationA'") !=
                                           std::string::npos;
                                }),
                  1);
        const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
        ASSERT_NE(profile, nullptr);
        EXPECT_TRUE(profile->HasCompleted("TLocationA"));
    }

    static PngPixels Picture(const char* name)
    {
        return ReadPng((fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / (std::string(name) + ".png")).string());
    }

    // The two colours differ by at most tolerance in each channel.
    static bool CloseColours(uint32_t a, uint32_t b, int tolerance)
    {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
                return false;
        return true;
    }

    const LocationMakerTable mSavedMakers = GetLocationMakers();
    Playthrough mRun{"playthrough-a", LUME_SAMPLE_DATA_DIR, LUME_PLAYTHROUGH_OUTPUT_DIR};
};

// A player who leaves the mouse where Play will appear: the menu's panel
// slides in under the resting pointer, and one click without a move starts
// the camp. The first start makes the profile and finds where Play stands.
TEST_F(LocationAPlaythroughTest, OneClickOnPlayUnderTheRestingPointerStartsTheCamp)
{
    mRun.Start();
    mRun.NewProfile("Ann");
    const auto* menu = dynamic_cast<TMenuScreen*>(mRun.TopGameScreen());
    ASSERT_NE(menu, nullptr);
    ASSERT_NO_THROW(mRun.WaitForStandingButton(*menu->GetPlayButton(), "Play button"));
    const ButtonEx& standing = *menu->GetPlayButton();
    const int x = int(standing.mX) + standing.mWidth / 2;
    const int y = int(standing.mY) + standing.mHeight / 2;

    mRun.ParkPointer(x, y);
    mRun.Reload();
    menu = dynamic_cast<TMenuScreen*>(mRun.TopGameScreen());
    ASSERT_NE(menu, nullptr);
    ASSERT_NO_THROW(mRun.WaitForStandingButton(*menu->GetPlayButton(), "Play button"));
    const ButtonEx& play = *menu->GetPlayButton();
    ASSERT_EQ(int(play.mX) + play.mWidth / 2, x);
    ASSERT_EQ(int(play.mY) + play.mHeight / 2, y);
    mRun.ClickInPlace();
    const auto campPushed = [this] {
        return std::any_of(mRun.Screens().begin(), mRun.Screens().end(), [](const std::string& stack) {
            return stack.find("TLocationA") != std::string::npos;
        });
    };
    EXPECT_NO_THROW(mRun.WaitUntil(campPushed, 10000, "the camp")) << ::testing::PrintToString(mRun.Screens());
}

// The camp's arrival queues its picture groups ("RotateGame", "CampGame"):
// the loading screen covers the camp until they are in, then the opening
// cutscene plays over the camp, and the script plays on into the search. The
// search's trophy turns its pop-up into the tutorial at the hat, which opens
// the trophy room over the camp; its Exit comes back to the camp, where the
// chest key from the bar opens the chest, and the casket's puzzle (its
// tutorial too) is won. The shed, the torch and the path then lead to B.
TEST_F(LocationAPlaythroughTest, ANewProfileLearnsTheCampAndPlaysOnToLocationB)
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

    // The key from the bar opened the chest, and its machete is in the bar;
    // the won puzzle opened the casket, and its shed key flew into the bar.
    EXPECT_TRUE(camp->mbChestOpened);
    ASSERT_NE(camp->mMachete, nullptr);
    EXPECT_EQ(camp->mMachete->GetState(), Item::kStateInInventory);
    EXPECT_TRUE(camp->mbCasketOpened);
    ASSERT_NE(camp->mShedKey, nullptr);
    EXPECT_EQ(camp->mShedKey->GetState(), Item::kStateInInventory);
    EXPECT_TRUE(camp->ProfileHasCompleted("TRotateGame"));

    // The wall ruins, observed once, taught observing for the profile.
    ASSERT_NE(camp->mWallRuins, nullptr);
    EXPECT_FALSE(camp->mWallRuins->mOnClick) << "observed once";
    EXPECT_TRUE(camp->ProfileHasCompleted("ObservationTutorial"));

    ASSERT_TRUE(RunScript("TLocationA-end.txt"));
    ExpectHandedOverToB();
    for (const char* picture : {"location-a-search", "location-a-casket", "location-a-path"})
        EXPECT_TRUE(fs::exists(fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / (std::string(picture) + ".png")))
            << picture;

    // The critical moment's picture (the opened shed's doors, top left, under
    // its caption) lay over the camp while it showed, and was gone by the
    // path's picture, which shows the camp's backdrop there.
    const PngPixels critical = Picture("location-a-critical-moment");
    const PngPixels path = Picture("location-a-path");
    ASSERT_EQ(critical.width, 1024);
    ASSERT_EQ(path.width, 1024);
    const auto at = [](const PngPixels& picture, int x, int y) {
        return picture.pixels[std::size_t(y) * std::size_t(picture.width) + std::size_t(x)];
    };
    const uint32_t doors = at(critical, 32, 50);
    // The placeholder shades a little across.
    EXPECT_TRUE(CloseColours(at(critical, 50, 40), doors, 16)) << std::hex << at(critical, 50, 40) << " " << doors;
    EXPECT_FALSE(CloseColours(at(path, 32, 50), doors, 8)) << std::hex << at(path, 32, 50);
}

// Saved with the casket just opened, the game started again on the same
// player folders: Play brings the camp back as it was (the shed key in the
// bar, the puzzle not offered again). Saved again while the opened shed's
// critical moment shows (its close, which gives the torch, is not saved) and
// started again: the torch is given on loading, and the path reaches B.
TEST_F(LocationAPlaythroughTest, SavedAfterTheCasketAndDuringTheCriticalMomentItGoesOnToTheSameHandOver)
{
    mRun.Start();
    ASSERT_TRUE(RunScript("TLocationA.txt"));
    ASSERT_TRUE(RunScript("TLocationA-resume.txt"));
    TLocationA* camp = Camp();
    ASSERT_NE(camp, nullptr);
    EXPECT_TRUE(camp->mbCasketOpened);
    EXPECT_TRUE(camp->mbTutorialDone);
    ASSERT_NE(camp->mShedKey, nullptr);
    EXPECT_EQ(camp->mShedKey->GetState(), Item::kStateInInventory);
    const std::vector<std::string> lines = mRun.LogLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Wczytano stan gry!"), 1)
        << "the restart read A's state";
    ASSERT_TRUE(RunScript("TLocationA-critical-resume.txt"));
    const std::vector<std::string> linesAfter = mRun.LogLines();
    EXPECT_EQ(std::count(linesAfter.begin(), linesAfter.end(), "Wczytano stan gry!"), 2)
        << "the second restart read A's state";
    const std::vector<std::wstring>& messages = mRun.Messages();
    EXPECT_EQ(std::find(messages.begin(), messages.end(), L"It's too dark in there. I need a torch."), messages.end())
        << "the torch was given on loading";
    ExpectHandedOverToB();
}

} // namespace
} // namespace Lume::Testing
