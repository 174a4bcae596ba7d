// The temple wall reached as a player reaches it from a new profile moved on
// to it: the whole game on the built sample data, Play in the main menu, the
// wall's groups loaded, its set-up run; then its script played through the
// lockers' minigames, the chest, the gold search and the gate, out through
// the labyrinth to the location after it, straight on and across a save and a
// new start of the game. The pictures go to playthrough/ in the build tree.
#include "locations/support/Playthrough.h"

#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "locations/TLocationF.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ObjectsContainer.h"
#include "profiles/PlayerProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

class LocationFPlaythroughTest : public ::testing::Test {
protected:
    // A new profile moved on to the wall, as a profile saved there reads, then Play.
    void ArriveAtTheWall()
    {
        mRun.NewProfileAt("Wall", "TLocationF");
        mRun.PlayUntilSetUp<TLocationF>(60000, "the wall set up");
    }

    // The script run; a failing step fails the test with its file and line.
    bool RunScript(const std::string& name)
    {
        try {
            mRun.RunScript(fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / name);
            return true;
        } catch (const PlaythroughError& error) {
            Report(error);
            return false;
        }
    }

    void Report(const PlaythroughError& error)
    {
        ADD_FAILURE() << error.what() << "\ntop screen: " << mRun.TopScreenName()
                      << "\nlast log lines:" << mRun.LogTail()
                      << "\nscreens: " << ::testing::PrintToString(mRun.Screens())
                      << "\nmessages: " << ::testing::PrintToString(mRun.Messages());
        try {
            mRun.Screenshot("location-f-failure");
        } catch (const PlaythroughError&) {
        }
    }

    // The index of the first log line holding part at or after from; -1 without one.
    int LogIndex(const std::string& part, int from = 0) const
    {
        const std::vector<std::string> lines = mRun.LogLines();
        for (int i = std::max(from, 0); i < int(lines.size()); ++i)
            if (lines[std::size_t(i)].find(part) != std::string::npos)
                return i;
        return -1;
    }

    TLocationF* Wall() const { return dynamic_cast<TLocationF*>(mRun.TopGameScreen()); }

    Playthrough mRun{"playthrough-f", LUME_SAMPLE_DATA_DIR, LUME_PLAYTHROUGH_OUTPUT_DIR};
};

TEST_F(LocationFPlaythroughTest, PlayFromAProfileAtTheWallArrivesWithTheMacheteAndTheGoldOutOfReach)
{
    try {
        mRun.Start();
        // A new profile moved on to the wall, as a profile saved there reads.
        const std::shared_ptr<PlayerProfile> profile = mRun.NewProfileAt("Wall", "TLocationF");
        ASSERT_TRUE(profile);
        ASSERT_EQ(profile->msCurLocation, "TLocationF");
        mRun.PlayUntilSetUp<TLocationF>(60000, "the wall set up");
        mRun.Wait(1000, true);
    } catch (const PlaythroughError& error) {
        FAIL() << error.what() << "\ntop screen: " << mRun.TopScreenName()
               << "\nlast log lines:" << mRun.LogTail();
    }
    TLocationF* wall = Wall();
    ASSERT_NE(wall, nullptr);

    std::vector<std::string> held;
    for (int place = 0; place < Inventory::kPlaceCount; ++place)
        for (const std::shared_ptr<Item>& item : wall->GetInventory()->GetGroup(place).mItems)
            held.push_back(item->GetName());
    EXPECT_EQ(held, std::vector<std::string>{"Machete"}) << "the machete alone in the bar";

    std::vector<std::shared_ptr<Item>> lying;
    for (const std::shared_ptr<BaseObject>& object : wall->MainScene().mObjectsContainer->GetObjects())
        if (const auto item = std::dynamic_pointer_cast<Item>(object))
            lying.push_back(item);
    ASSERT_EQ(lying.size(), 7u);
    EXPECT_EQ(lying[0]->GetName(), "Bowl");
    EXPECT_TRUE(lying[0]->mbTakeable);
    for (std::size_t index = 1; index < lying.size(); ++index) {
        EXPECT_EQ(lying[index]->msType, "Gold");
        EXPECT_FALSE(lying[index]->mbTakeable);
        EXPECT_FALSE(lying[index]->IsGlimmering());
        EXPECT_EQ(lying[index]->mColor.mAlpha, 96);
    }
    EXPECT_FALSE(wall->mChest->IsActive());
    for (const auto& stair : wall->mStairs)
        EXPECT_FALSE(stair->IsActive());
    for (const auto& pointer : wall->mLockerPointers) {
        ASSERT_TRUE(pointer);
        EXPECT_FALSE(pointer->IsEnabled());
    }
    const auto& hints = wall->GetHints();
    const auto first = std::find_if(hints.begin(), hints.end(), [](const auto& hint) {
        return !hint->IsDone() && hint->IsConditionMet();
    });
    ASSERT_NE(first, hints.end());
    EXPECT_EQ((*first)->GetId(), 1) << "the web first";

    const std::vector<std::string> lines = mRun.LogLines();
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("Nie mogę załadować") != std::string::npos;
    }));
    const fs::path picture = mRun.Screenshot("location-f-arrival");
    EXPECT_TRUE(fs::exists(picture));
}

// The wall played through by its script: both lockers, the chest, the gold
// search, the gate, then the labyrinth by its solver on to the next location.
TEST_F(LocationFPlaythroughTest, TheScriptPlaysTheWallThroughTheLabyrinthToTheNextLocation)
{
    mRun.Start();
    try {
        ArriveAtTheWall();
    } catch (const PlaythroughError& error) {
        Report(error);
        return;
    }
    ASSERT_TRUE(RunScript("TLocationF.txt"));

    // Saved before the fade; the labyrinth over the menu with F gone and F's
    // level completed; leaving the labyrinth brings the next location.
    const int saved = LogIndex("Zapisano stan gry!", LogIndex("LevelEvent : LevelStart on 'TLocationF'"));
    const int ended = LogIndex("LevelEvent : LevelEnd on 'TLocationF'");
    const int labyrinth = LogIndex("AddedToManager - TLabirynth");
    ASSERT_GE(saved, 0);
    EXPECT_LT(saved, ended);
    EXPECT_GE(labyrinth, 0);
    EXPECT_GE(LogIndex("AddedToManager - TLocationG", labyrinth), 0);
    const std::vector<std::string>& stacks = mRun.Screens();
    EXPECT_NE(std::find(stacks.begin(), stacks.end(), "TMenuScreen > TLabirynth"), stacks.end())
        << ::testing::PrintToString(stacks);
    EXPECT_EQ(stacks.back(), "TMenuScreen > TLocationG");
    for (const char* picture : {"location-f-lockers-open", "location-f-gold-search", "location-f-gate-open"})
        EXPECT_TRUE(fs::exists(fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / (std::string(picture) + ".png")))
            << picture;
}

// Saved after the gold search and read back by a new start of the game, the
// wall plays on the same way.
TEST_F(LocationFPlaythroughTest, SavedAfterTheGoldSearchTheWallPlaysOnInANewStartOfTheGame)
{
    mRun.Start();
    try {
        ArriveAtTheWall();
    } catch (const PlaythroughError& error) {
        Report(error);
        return;
    }
    ASSERT_TRUE(RunScript("TLocationF-resume.txt"));
    EXPECT_EQ(mRun.Screens().back(), "TMenuScreen > TLocationG");
    const int second = LogIndex("AddedToManager - TLocationF", LogIndex("AddedToManager - TLocationF") + 1);
    ASSERT_GE(second, 0) << "the wall came back";
    EXPECT_GE(LogIndex("LevelEvent : LevelEnd on 'TLocationF'", second), 0);
}

// Saved while the bar turns back from a locker's minigame (the game closed at
// that moment) and read back by a new start: the bar takes items again.
TEST_F(LocationFPlaythroughTest, SavedWhileTheBarTurnsBackFromALockerTheInventoryComesBackOn)
{
    mRun.Start();
    try {
        ArriveAtTheWall();
    } catch (const PlaythroughError& error) {
        Report(error);
        return;
    }
    ASSERT_TRUE(RunScript("TLocationF-locker.txt"));
    ASSERT_NE(Wall(), nullptr);
    ASSERT_TRUE(Wall()->GetMenu()->IsModeChanging());
    ASSERT_FALSE(Wall()->GetInventory()->IsActive());
    try {
        mRun.Save();
        mRun.Reload();
        mRun.PlayUntilSetUp<TLocationF>(60000, "the wall set up after the restart");
        mRun.WaitUntilReady(5000);
    } catch (const PlaythroughError& error) {
        Report(error);
        return;
    }
    TLocationF* wall = Wall();
    ASSERT_NE(wall, nullptr);
    EXPECT_TRUE(wall->mbLockerOpen[1]);
    EXPECT_EQ(wall->GetMenu()->GetMode(), 0);
    EXPECT_TRUE(wall->GetInventory()->IsActive()) << "the bar takes items again";
}

} // namespace
} // namespace Lume::Testing
