// Location E played as a player plays it from a profile standing there: the
// whole game on the built sample data, its scripts one after another (the
// balance, the lit table, the first and third gates with their minigames won
// by the registered solvers, E3, E5, E4's search, the axe and the root) to
// the second gate's sliding-block puzzle, won by its solver, and through the
// gate to location F. Then the same with the game saved
// and started again after the heavy rock, in the middle of E4's search and
// after the axe. Pictures go to playthrough/ in the build tree.
#include "locations/support/PlaythroughScript.h"

#include "locations/TLocationE.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "profiles/PlayerProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

// The scripts of E, in the order they are played.
constexpr const char* kPieces[] = {"TLocationE.txt", "TLocationE-table.txt", "TLocationE-gates.txt",
                                   "TLocationE-axe.txt", "TLocationE-root.txt"};

class LocationEWholePlaythroughTest : public ::testing::Test {
protected:
    // The game started, a new profile moved on to E, Play, and E set up.
    void ArriveAtE()
    {
        try {
            mRun.Start();
            const std::shared_ptr<PlayerProfile> profile = mRun.NewProfileAt("Ann", "TLocationE");
            ASSERT_TRUE(profile);
            // As a profile that played up to E: the trophy tutorial is behind it.
            profile->AddCompleted("Trophy");
            mRun.PlayUntilSetUp<TLocationE>(60000, "location E set up");
        } catch (const PlaythroughError& error) {
            FAIL() << error.what() << "\ntop screen: " << mRun.TopScreenName();
        }
    }

    // The script; a failing step fails the test with the log's tail and
    // where E stood.
    bool RunScript(const std::string& name)
    {
        return RunScriptOrFail(mRun, fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / name, [this] {
            auto* location = dynamic_cast<TLocationE*>(mRun.TopGameScreen());
            std::ostringstream more;
            if (location == nullptr)
                return more.str();
            more << " (gates " << location->mGateOpen[0] << location->mGateOpen[1] << location->mGateOpen[2]
                 << ", message box " << location->IsMessageBoxVisible() << ", tutorial box "
                 << location->IsTutorialBoxVisible() << ", held "
                 << (location->GetHeldItem() ? location->GetHeldItem()->GetName() : std::string("nothing"))
                 << "; bar:";
            for (int place = 0; place < Inventory::kPlaceCount; ++place)
                for (const std::shared_ptr<Item>& item : location->GetInventory()->GetGroup(place).mItems)
                    if (item)
                        more << " " << item->GetName();
            more << ")";
            return more.str();
        });
    }

    // Saved on the way out, a new start of the game on the same folders,
    // Play, and E set up again from its saved state.
    void SaveAndComeBack()
    {
        try {
            mRun.Save();
            mRun.Reload();
            mRun.PlayUntilSetUp<TLocationE>(60000, "location E set up after the restart");
            mRun.Wait(2000);
        } catch (const PlaythroughError& error) {
            FAIL() << error.what() << "\ntop screen: " << mRun.TopScreenName();
        }
    }

    // The scripts in order, each followed by a save and a restart where
    // restartAfter says so; E as it stands when the last script ends.
    // afterRestart sees the new E once it is set up again.
    std::shared_ptr<TLocationE>
    PlayToTheSecondGate(const std::vector<bool>& restartAfter,
                        const std::function<void(std::size_t piece, TLocationE& location)>& afterRestart = {})
    {
        std::shared_ptr<TakeUseGamesBase> location;
        for (std::size_t piece = 0; piece < std::size(kPieces); ++piece) {
            if (auto* current = dynamic_cast<TLocationE*>(mRun.TopGameScreen()))
                location = current->GetSharedThis();
            if (!RunScript(kPieces[piece]))
                return nullptr;
            if (piece < restartAfter.size() && restartAfter[piece]) {
                // The old E ends with its application: nothing of it is held past that.
                location.reset();
                SaveAndComeBack();
                if (::testing::Test::HasFatalFailure())
                    return nullptr;
                auto* restarted = dynamic_cast<TLocationE*>(mRun.TopGameScreen());
                if (restarted == nullptr) {
                    ADD_FAILURE() << "E is not on top after the restart: " << mRun.TopScreenName();
                    return nullptr;
                }
                if (afterRestart)
                    afterRestart(piece, *restarted);
            }
        }
        return std::dynamic_pointer_cast<TLocationE>(location);
    }

    // Where the scripts leave E: all three gates open, both statues
    // complete, both searches done, the root cut by the axe's three blows,
    // the level's end reported and location F on top in E's place.
    void ExpectPastTheSecondGate(const TLocationE& location)
    {
        EXPECT_EQ(mRun.TopScreenName(), "TLocationF");
        const auto& screens = mRun.App().mScreens;
        EXPECT_TRUE(std::none_of(screens.begin(), screens.end(), [&location](const auto& screen) {
            return screen.get() == &location;
        })) << "E has left the stack";
        EXPECT_TRUE(Logged("LevelEvent : LevelEnd on 'TLocationE'"));
        EXPECT_TRUE(location.mGateOpen[0]);
        EXPECT_TRUE(location.mGateOpen[1]);
        EXPECT_TRUE(location.mGateOpen[2]);
        EXPECT_TRUE(location.mButtonPressed);
        EXPECT_FALSE(location.mTableCovered);
        EXPECT_TRUE(location.mE2RootCut);
        EXPECT_TRUE(location.mStatue1Hand && location.mStatue1Bowl);
        EXPECT_TRUE(location.mStatue2Hat && location.mStatue2Fruits);
        EXPECT_EQ(location.mTableOpenings, 2);
        EXPECT_TRUE(location.mE5Done);
        EXPECT_FALSE(location.mE4SearchActive);
        EXPECT_EQ(location.mAxeBlows, 3);
        EXPECT_EQ(location.GetCurrentSubGame(), nullptr) << "E let its sub-scenes go when it left";
        for (std::size_t sub = 0; sub < location.mNewSubScene.size(); ++sub)
            EXPECT_FALSE(location.mNewSubScene[sub]) << "sub-scene E" << sub + 1 << " visited";
        // Every item made in E has been used up: the machete alone stays in the bar.
        EXPECT_EQ(Bar(location), std::vector<std::string>{"Machete"});
        EXPECT_TRUE(location.GetInventory()->IsActive()) << "the bar is back on the inventory";
        EXPECT_FALSE(Logged("Nie mogę załadować"));
    }

    // The names of the items in the bar, place by place.
    static std::vector<std::string> Bar(const TLocationE& location)
    {
        std::vector<std::string> bar;
        for (int place = 0; place < Inventory::kPlaceCount; ++place)
            for (const std::shared_ptr<Item>& item : location.GetInventory()->GetGroup(place).mItems)
                if (item)
                    bar.push_back(item->GetName());
        return bar;
    }

    bool Logged(const std::string& text) const
    {
        const std::vector<std::string> lines = mRun.LogLines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    Playthrough mRun{"playthrough-e-whole", LUME_SAMPLE_DATA_DIR, LUME_PLAYTHROUGH_OUTPUT_DIR};
};

TEST_F(LocationEWholePlaythroughTest, TheGatesTheStatuesTheSearchesAndTheAxeLeadThroughTheSecondGateToF)
{
    ASSERT_NO_FATAL_FAILURE(ArriveAtE());
    const std::shared_ptr<TLocationE> location = PlayToTheSecondGate({});
    ASSERT_TRUE(location);
    ExpectPastTheSecondGate(*location);
    for (const char* picture :
         {"e5-search-running", "e3-figure-free", "e4-search-running", "e4-axe", "e-root-cut"})
        EXPECT_TRUE(fs::exists(fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / (std::string(picture) + ".png")))
            << picture;
}

TEST_F(LocationEWholePlaythroughTest, SavedAfterTheHeavyRockMidSearchAndAfterTheAxeItGoesOnThroughTheSameGate)
{
    ASSERT_NO_FATAL_FAILURE(ArriveAtE());
    // After the heavy rock is taken, after the first half of E4's search and
    // after the axe: each time E comes back where it was, with its bar and panel.
    std::vector<std::size_t> restarts;
    const auto cameBack = [&restarts](std::size_t piece, TLocationE& location) {
        restarts.push_back(piece);
        SCOPED_TRACE("restarted after " + std::string(kPieces[piece]));
        if (piece == 0) {
            EXPECT_EQ(location.GetCurrentSubGame(), &location.mE2);
            EXPECT_TRUE(location.mScaleOnBalance && location.mRockOnBalance);
            EXPECT_EQ(location.mHammerBlowsLeft, 0);
            EXPECT_TRUE(location.mTableCovered);
            const std::vector<std::string> bar = Bar(location);
            EXPECT_NE(std::find(bar.begin(), bar.end(), "BetterRock"), bar.end());
            EXPECT_EQ(std::find(bar.begin(), bar.end(), "Hammer"), bar.end())
                << "the fifth blow took the hammer";
            EXPECT_TRUE(location.GetInventory()->IsActive());
        } else if (piece == 2) {
            EXPECT_EQ(location.GetCurrentSubGame(), &location.mE4);
            EXPECT_TRUE(location.mE4SearchActive);
            ASSERT_TRUE(location.mHOListE4);
            EXPECT_TRUE(location.mHOListE4->IsRunning());
            EXPECT_EQ(location.mHOListE4->GetRemaining(), 6) << "the bats and birds stay found";
            EXPECT_TRUE(location.mHOListE4->IsActive()) << "the panel shows the list";
            EXPECT_FALSE(location.GetInventory()->IsActive());
        } else if (piece == 3) {
            EXPECT_EQ(location.GetCurrentSubGame(), &location.mE4);
            EXPECT_FALSE(location.mE4SearchActive);
            const std::vector<std::string> bar = Bar(location);
            EXPECT_NE(std::find(bar.begin(), bar.end(), "Axe"), bar.end());
            EXPECT_TRUE(location.GetInventory()->IsActive()) << "the panel shows the bar";
        }
    };
    const std::shared_ptr<TLocationE> location = PlayToTheSecondGate({true, false, true, true}, cameBack);
    EXPECT_EQ(restarts, (std::vector<std::size_t>{0, 2, 3}));
    ASSERT_TRUE(location);
    ExpectPastTheSecondGate(*location);
    const std::vector<std::string> lines = mRun.LogLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Wczytano stan gry!"), 3)
        << "each restart read E's state";
    EXPECT_FALSE(Logged("a damaged location state"));
}

TEST_F(LocationEWholePlaythroughTest, AHastyDepartureSavedUnderTheCutsceneComesBackAndFTakesItsOwnBar)
{
    ASSERT_NO_FATAL_FAILURE(ArriveAtE());
    for (std::size_t piece = 0; piece + 1 < std::size(kPieces); ++piece)
        ASSERT_TRUE(RunScript(kPieces[piece]));
    // The gate clicked and the box closed at once: E is covered, and so
    // saved, with its bar sliding and the footprints flying to the notebook.
    ASSERT_TRUE(RunScript("TLocationE-root-hasty.txt"));
    // The game closed under the cutscene and started again: E reads its state,
    // and the departure saved with it goes on to its cutscene.
    std::shared_ptr<TakeUseGamesBase> location;
    try {
        mRun.Save();
        mRun.Reload();
        location = mRun.PlayUntilSetUp<TLocationE>(60000, "location E set up after the restart")->GetSharedThis();
        mRun.Wait(2000);
    } catch (const PlaythroughError& error) {
        FAIL() << error.what() << "\ntop screen: " << mRun.TopScreenName();
    }
    const auto* e = dynamic_cast<const TLocationE*>(location.get());
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(Logged("a damaged location state"));
    EXPECT_TRUE(e->mGateOpen[0] && e->mGateOpen[1] && e->mGateOpen[2]);
    EXPECT_EQ(e->mAxeBlows, 3);
    EXPECT_TRUE(e->mFootprintsFound);

    // F builds a bar of its own, whatever E's was doing when it left.
    ASSERT_TRUE(RunScript("TLocationE-leave-resumed.txt"));
    auto* wall = dynamic_cast<TakeUseGamesBase*>(mRun.TopGameScreen());
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->GetTypeName(), "TLocationF");
    EXPECT_TRUE(wall->GetInventory()->IsActive());
    const std::vector<std::wstring>& messages = mRun.Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), L"The web is cut."), messages.end())
        << "the machete cut the web";
}

TEST_F(LocationEWholePlaythroughTest, SavedWhileTheBarTurnsBackFromAMinigameTheInventoryComesBackOn)
{
    ASSERT_NO_FATAL_FAILURE(ArriveAtE());
    ASSERT_TRUE(RunScript("TLocationE.txt"));
    ASSERT_TRUE(RunScript("TLocationE-table.txt"));
    ASSERT_TRUE(RunScript("TLocationE-first-gate.txt"));
    auto* location = dynamic_cast<TLocationE*>(mRun.TopGameScreen());
    ASSERT_NE(location, nullptr);
    ASSERT_TRUE(location->GetMenu()->IsModeChanging());
    ASSERT_FALSE(location->GetInventory()->IsActive());

    // The game closed at that moment and started again.
    ASSERT_NO_FATAL_FAILURE(SaveAndComeBack());
    location = dynamic_cast<TLocationE*>(mRun.TopGameScreen());
    ASSERT_NE(location, nullptr);
    EXPECT_TRUE(location->mGateOpen[0]);
    mRun.WaitUntilReady(5000);
    EXPECT_EQ(location->GetMenu()->GetMode(), 0);
    EXPECT_TRUE(location->GetInventory()->IsActive()) << "the bar takes items again";
}

} // namespace
} // namespace Lume::Testing
