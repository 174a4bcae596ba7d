// Location D's side rooms played on the whole game from a new profile that
// stands in D with three black rubies: the faces, the doors, the riddle chest
// and the pair matching behind the two cubby-holes (won by their solvers),
// then the search for the ten buttons of D3 and the wheel behind its doors.
// Then the whole location by its scripts from a new profile standing in D:
// the fire, the side rooms, the wheels, the wheel puzzle, the gate and the
// exit through the closing cutscene to location E, also across a save and a
// reload after the wheel puzzle; and E, arrived over D's saved state, played
// a little, saved and read back. Pictures go to playthrough/ in the build tree.
#include "locations/support/PlaythroughScript.h"

#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/GameHost.h"
#include "locations/TLocationD.h"
#include "locations/TLocationE.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/NotebookInfo.h"
#include "objects/ObjectsContainer.h"
#include "profiles/PlayerProfile.h"
#include "scene/Fader.h"
#include "screens/LocationFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

class LocationDHallPlaythroughTest : public ::testing::Test {
protected:
    // A new profile's Play enters the first location: here it is D.
    LocationDHallPlaythroughTest()
    {
        RegisterLocationClass("TLocationA", &LocationBase::MakeArrival<TLocationD>);
    }

    bool RunScript(const std::string& name)
    {
        return RunScriptOrFail(mRun, fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / name, [this] {
            const GamesBase* top = mRun.TopGameScreen();
            std::ostringstream more;
            more << " (message box " << (top != nullptr && top->IsMessageBoxVisible()) << ", tutorial box "
                 << (top != nullptr && top->IsTutorialBoxVisible()) << ", mask sound "
                 << mRun.Played("SOUND_D_RUBY_INTO_MASK") << ")";
            return more.str();
        });
    }

    Playthrough mRun{"playthrough-d-hall", LUME_SAMPLE_DATA_DIR, LUME_PLAYTHROUGH_OUTPUT_DIR};
};

TEST_F(LocationDHallPlaythroughTest, TheRubiesOpenTheDoorsAndTheSideRoomsGiveThreeWheels)
{
    mRun.Start();
    mRun.NewProfile("Ann");
    mRun.Play();
    mRun.WaitUntil([this] { return mRun.TopScreenName() == "TLocationD"; }, 30000, "location D");
    mRun.Wait(2000);
    auto* location = dynamic_cast<TLocationD*>(mRun.TopGameScreen());
    ASSERT_NE(location, nullptr);
    // A player who has met the trophy tutorial before (in the locations before D).
    location->MarkProfileCompleted("Trophy");
    // The three black rubies the fire would have given.
    for (int ruby = 0; ruby < 3; ++ruby) {
        std::shared_ptr<Item> black;
        ASSERT_TRUE(location->GiveItem(TLocationD::kBlackRuby.Names(), black));
    }
    ASSERT_TRUE(RunScript("TLocationD-hall.txt"));
    std::shared_ptr<Item> wheel;
    for (const std::shared_ptr<BaseObject>& object : location->D3().mObjectsContainer->GetObjects())
        if (const auto item = std::dynamic_pointer_cast<Item>(object); item && item->msType == "Wheel")
            wheel = item;
    ASSERT_TRUE(wheel) << "the wheel behind D3's doors";
    // The trophy pop-up holds the screen a while; the first click closes it, the second takes the wheel.
    const LumeVector2 at = wheel->GetPosition();
    mRun.Wait(3000);
    mRun.ClickAt(int(at.x), int(at.y));
    mRun.Wait(1000);
    mRun.ClickAt(int(at.x), int(at.y));
    mRun.Wait(1500);
    EXPECT_EQ(wheel->GetState(), Item::kStateInInventory);

    EXPECT_EQ(location->GetCurrentSubGame(), &location->D3());
    EXPECT_EQ(location->miButtonsPressed, 10);
    EXPECT_FALSE(location->mHOList) << "the list finished and released";
    EXPECT_EQ(location->miWheelsPicked, 3);
    EXPECT_TRUE(location->GetInventory()->IsActive()) << "the bar is back on the inventory";
    int wheels = 0;
    for (int place = 0; place < Inventory::kPlaceCount; ++place)
        for (const std::shared_ptr<Item>& item : location->GetInventory()->GetGroup(place).mItems)
            wheels += item && item->msType == "Wheel" ? 1 : 0;
    EXPECT_EQ(wheels, 3);
    for (const char* picture : {"location-d-doors-open", "location-d-buttons-pressed", "location-d-d3-open"})
        EXPECT_TRUE(fs::exists(fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / (std::string(picture) + ".png")))
            << picture;
}

// --- The whole location by its scripts -------------------------------------------------

class LocationDScriptTest : public ::testing::Test {
protected:
    // A new profile standing in D, Play, and the start; a player who has met
    // the trophy tutorial before (in the locations before D).
    void StartAtD()
    {
        try {
            mRun.Start();
            mRun.NewProfileAt("Ann", "TLocationD");
            mRun.PlayUntilSetUp<TLocationD>(30000, "location D set up")->MarkProfileCompleted("Trophy");
            mRun.Wait(2000);
        } catch (const PlaythroughError& error) {
            FAIL() << error.what() << "\ntop screen: " << mRun.TopScreenName();
        }
    }

    bool RunScript(const std::string& name)
    {
        return RunScriptOrFail(mRun, fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / name, [this] {
            auto* location = dynamic_cast<TLocationD*>(mRun.TopGameScreen());
            std::ostringstream more;
            if (location == nullptr)
                return more.str();
            more << " (gate open " << location->mbGateOpen << ", trace found "
                 << location->mbScratchTraceFound << ", message box " << location->IsMessageBoxVisible()
                 << ", held "
                 << (location->GetHeldItem() ? location->GetHeldItem()->GetName() : std::string("nothing"))
                 << "; bar:";
            for (int place = 0; place < Inventory::kPlaceCount; ++place)
                for (const std::shared_ptr<Item>& item : location->GetInventory()->GetGroup(place).mItems)
                    if (item)
                        more << " " << item->GetName() << "@" << int(item->GetPosition().x) << ","
                             << int(item->GetPosition().y);
            more << ")";
            return more.str();
        });
    }

    // The state the wheel puzzle's win leaves: the wheels on their axes, the
    // black rubies all out of the fire, the gate up and the exit open.
    void ExpectGateOpen()
    {
        auto* location = dynamic_cast<TLocationD*>(mRun.TopGameScreen());
        ASSERT_NE(location, nullptr);
        EXPECT_EQ(location->miBlackRubiesTaken, 3);
        EXPECT_EQ(location->miWheelsOnAxes, 3);
        EXPECT_TRUE(location->mbGateOpen);
        EXPECT_FALSE(location->mbWheelsReady) << "the table takes no more clicks";
        // The placed wheels stay shown on the board.
        for (int axis = 2; axis <= 4; ++axis) {
            const std::shared_ptr<ClipBase> clip =
                location->D1().mScene->FindObject("_root.WheelOnBoard" + std::to_string(axis));
            ASSERT_NE(clip, nullptr);
            const auto fader = std::dynamic_pointer_cast<TFaderInf>(clip->GetContent());
            ASSERT_NE(fader, nullptr);
            EXPECT_FLOAT_EQ(fader->GetAlpha(), 1.0f) << "the wheel on axis " << axis;
        }
        EXPECT_TRUE(mRun.Played("SOUND_D_RUBY_FROM_FIRE"));
        EXPECT_TRUE(mRun.Played("SOUND_GATE_MOVE"));
    }

    // The exit script: the scratch's trace shown on the way out, without
    // points, then the departure.
    void LeaveByTheExit()
    {
        const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
        ASSERT_NE(profile, nullptr);
        const int points = profile->miPoints;
        ASSERT_TRUE(RunScript("TLocationD-exit.txt"));
        EXPECT_EQ(profile->miPoints, points) << "the trace from the exit gives no points";
        EXPECT_NE(std::find(mRun.Messages().begin(), mRun.Messages().end(), std::wstring(L"Deep scratches, as if something heavy was dragged across the floor.")),
                  mRun.Messages().end());
        ExpectLeftThroughTheCutscene();
    }

    // The next-location sound, the cutscene over D, then E with D and the
    // cutscene gone, D's level ended, the closing note in the notebook and
    // the pictures.
    void ExpectLeftThroughTheCutscene()
    {
        EXPECT_TRUE(mRun.Played(LocationBase::kNextLocationSound));
        const std::vector<std::string>& screens = mRun.Screens();
        EXPECT_TRUE(std::any_of(screens.begin(), screens.end(), [](const std::string& s) {
            return s.find("TLocationD > Cutscene") != std::string::npos;
        })) << ::testing::PrintToString(screens);
        ASSERT_FALSE(screens.empty());
        EXPECT_EQ(screens.back(), "TMenuScreen > TLocationE");
        EXPECT_TRUE(mRun.App().Logged("LevelEvent : LevelEnd on 'TLocationD'"));
        NotebookInfo* notebook = GetGameHost().GetNotebookInfo();
        ASSERT_NE(notebook, nullptr);
        EXPECT_TRUE(std::any_of(notebook->GetNotes().begin(), notebook->GetNotes().end(),
                                [](const sNotebookNote& note) { return note.msName == "CUTSCENE3_TEXT"; }));
        for (const char* picture :
             {"location-d-fire-slots", "location-d-axes-filled", "location-d-gate-raised"})
            EXPECT_TRUE(fs::exists(fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / (std::string(picture) + ".png")))
                << picture;
    }

    Playthrough mRun{"playthrough-d-whole", LUME_SAMPLE_DATA_DIR, LUME_PLAYTHROUGH_OUTPUT_DIR};
};

TEST_F(LocationDScriptTest, TheScriptPlaysTheHallToTheGateAndLeavesThroughCutsceneThreeToE)
{
    ASSERT_NO_FATAL_FAILURE(StartAtD());
    ASSERT_TRUE(RunScript("TLocationD-whole.txt"));
    ASSERT_NO_FATAL_FAILURE(ExpectGateOpen());
    ASSERT_NO_FATAL_FAILURE(LeaveByTheExit());
}

TEST_F(LocationDScriptTest, SavedAfterTheWheelPuzzleAndReloadedTheScriptLeavesTheSameWay)
{
    ASSERT_NO_FATAL_FAILURE(StartAtD());
    ASSERT_TRUE(RunScript("TLocationD-whole.txt"));
    try {
        mRun.Save();
        mRun.Reload();
        mRun.PlayUntilSetUp<TLocationD>(30000, "location D set up again");
        mRun.Wait(2000);
    } catch (const PlaythroughError& error) {
        FAIL() << error.what() << "\ntop screen: " << mRun.TopScreenName();
    }
    ASSERT_NO_FATAL_FAILURE(ExpectGateOpen());
    ASSERT_NO_FATAL_FAILURE(LeaveByTheExit());
}

// E comes after D in the one state file of the profile: its arrival reads
// D's state, refuses it and builds itself fresh; its own state then saves
// and reads back across a new start of the game.
TEST_F(LocationDScriptTest, EArrivesFreshOverDsStateAndThenKeepsItsOwn)
{
    ASSERT_NO_FATAL_FAILURE(StartAtD());
    ASSERT_TRUE(RunScript("TLocationD-whole.txt"));
    ASSERT_NO_FATAL_FAILURE(LeaveByTheExit());
    try {
        mRun.WaitUntil(
            [this] {
                auto* court = dynamic_cast<TLocationE*>(mRun.TopGameScreen());
                return court != nullptr && court->GetSetUpCount() > 0;
            },
            30000, "location E set up");
    } catch (const PlaythroughError& error) {
        FAIL() << error.what() << "\ntop screen: " << mRun.TopScreenName();
    }
    ASSERT_TRUE(RunScriptOrFail(mRun, fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / "TLocationE.txt"));
    EXPECT_TRUE(mRun.App().Logged("ERROR : próba załadowania stanu z 'TLocationD' do klasy 'TLocationE' !"));
    try {
        mRun.Save();
        mRun.Reload();
        mRun.PlayUntilSetUp<TLocationE>(60000, "location E set up after the restart");
        mRun.Wait(2000);
    } catch (const PlaythroughError& error) {
        FAIL() << error.what() << "\ntop screen: " << mRun.TopScreenName();
    }
    auto* court = dynamic_cast<TLocationE*>(mRun.TopGameScreen());
    ASSERT_NE(court, nullptr);
    EXPECT_FALSE(mRun.App().Logged("do klasy")) << "the new start reads E's own state";
    EXPECT_TRUE(mRun.App().Logged("Wczytano stan gry!"));
    EXPECT_EQ(court->GetCurrentSubGame(), &court->mE2);
    EXPECT_TRUE(court->mScaleOnBalance && court->mRockOnBalance);
    EXPECT_EQ(court->mHammerBlowsLeft, 0);
}

} // namespace
} // namespace Lume::Testing
