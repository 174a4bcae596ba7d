// The dungeon and the cenote reached on the whole game: a new profile set to
// stand at location G, Play, the arrival in the dungeon and the walk into the
// cenote; then the whole location played by its script to the hand-over, on the
// built sample data. Pictures go to playthrough/ in the build tree.
#include "locations/support/PlaythroughScript.h"

#include "game/GameHost.h"
#include "locations/TLocTest.h"
#include "objects/NotebookInfo.h"
#include "screens/LocationFactory.h"

#include "clips/Scene.h"
#include "game/MinigamePointer.h"
#include "locations/TLocationG.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "profiles/PlayerProfile.h"
#include "scene/ParticleSystem.h"
#include "scene/Updatables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

class LocationGPlaythroughTest : public ::testing::Test {
protected:
    TLocationG* Dungeon() const { return dynamic_cast<TLocationG*>(mRun.TopGameScreen()); }

    bool RunScript(const std::string& name)
    {
        return RunScriptOrFail(mRun, fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / name);
    }

    // The index of the first log line starting with prefix; -1 when there is none.
    int LogIndex(const std::string& prefix) const
    {
        const std::vector<std::string> lines = mRun.LogLines();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind(prefix, 0) == 0)
                return int(i);
        return -1;
    }

    Playthrough mRun{"playthrough-g", LUME_SAMPLE_DATA_DIR, LUME_PLAYTHROUGH_OUTPUT_DIR};
};

TEST_F(LocationGPlaythroughTest, ANewProfileAtGArrivesInTheDungeonAndWalksIntoTheCenote)
{
    try {
        mRun.Start();
        mRun.NewProfileAt("Ann", "TLocationG");
        mRun.PlayUntilSetUp<TLocationG>(10000, "location G set up");
        mRun.Wait(1000, true);
    } catch (const PlaythroughError& error) {
        FAIL() << error.what() << "\ntop screen: " << mRun.TopScreenName();
    }
    TLocationG* location = Dungeon();
    ASSERT_NE(location, nullptr);

    // The dungeon with the machete in the bar, the fire looping and "M1" on.
    EXPECT_EQ(location->GetCurrentSubGame(), &location->Dungeon());
    ASSERT_TRUE(location->GetInventory());
    EXPECT_EQ(location->GetInventory()->GetGroup(0).msName, "Machete");
    EXPECT_TRUE(mRun.Played("SOUND_D_FIRE"));
    ASSERT_TRUE(location->mRiddlePointer);
    EXPECT_TRUE(location->mRiddlePointer->IsEnabled());
    const std::vector<std::string> lines = mRun.LogLines();
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("Nie mogę załadować"), std::string::npos) << line;
    EXPECT_TRUE(fs::exists(mRun.Screenshot("location-g1")));

    // The dungeon's start hint closed, then through the door into the cenote:
    // its start hint shows; closed, the search runs.
    try {
        mRun.CloseBox();
        mRun.Wait(500);
        mRun.ClickObject("Cenote");
        mRun.Wait(500, true);
        mRun.CloseBox();
        mRun.Wait(2000, true);
    } catch (const PlaythroughError& error) {
        FAIL() << error.what() << "\ntop screen: " << mRun.TopScreenName();
    }
    EXPECT_EQ(location->GetCurrentSubGame(), &location->Cenote());
    ASSERT_TRUE(location->mHOList);
    EXPECT_TRUE(location->mHOList->IsRunning());
    EXPECT_TRUE(location->mHOList->IsActive()) << "the bar has turned to the list";
    EXPECT_TRUE(fs::exists(mRun.Screenshot("location-g2")));
}

// --- The whole location by its scripts ----------------------------------------------------

class LocationGScriptTest : public LocationGPlaythroughTest {
protected:
    // Location H's stand-in; a new profile set to stand at G, and Play.
    void StartAtG()
    {
        RegisterLocationClass("TLocationH", &LocationBase::MakeArrival<TLocTest2>);
        try {
            mRun.Start();
            mRun.NewProfileAt("Ann", "TLocationG");
            mRun.Play();
        } catch (const PlaythroughError& error) {
            FAIL() << error.what() << "\ntop screen: " << mRun.TopScreenName();
        }
    }

    // TLocationG-end.txt, then H's stand-in on top.
    bool RunEndScriptToH()
    {
        if (!RunScript("TLocationG-end.txt"))
            return false;
        try {
            mRun.WaitUntil([this] { return mRun.TopScreenName() == "TLocTest2"; }, 10000, "H's stand-in");
            return true;
        } catch (const PlaythroughError& error) {
            ADD_FAILURE() << error.what() << "\ntop screen: " << mRun.TopScreenName();
            return false;
        }
    }

    // The rope's sparkle at the face runs until the rope is picked up.
    void PickRope()
    {
        TLocationG* location = Dungeon();
        ASSERT_NE(location, nullptr);
        const auto sparkle =
            location->Dungeon().mScene->GetObjectContentAs<TParticleControler>(TLocationG::kRopeParticlePath);
        ASSERT_TRUE(sparkle && sparkle->GetParticleSystem());
        EXPECT_FALSE(sparkle->GetParticleSystem()->IsPaused()) << "fired by the third figure";
        try {
            mRun.PickItem("Rope");
        } catch (const PlaythroughError& error) {
            FAIL() << error.what() << "\ntop screen: " << mRun.TopScreenName();
        }
        EXPECT_TRUE(sparkle->GetParticleSystem()->IsPaused()) << "paused once the rope is taken";
    }

    // The next-location sound, the cutscene over G, then G and the cutscene
    // gone with G's level ended, the closing note in the notebook, and the pictures.
    void ExpectLeftThroughTheCutscene(const std::vector<std::string>& pictures)
    {
        EXPECT_TRUE(mRun.Played(LocationBase::kNextLocationSound));
        const std::vector<std::string>& screens = mRun.Screens();
        EXPECT_TRUE(std::any_of(screens.begin(), screens.end(), [](const std::string& s) {
            return s.find("TLocationG > Cutscene") != std::string::npos;
        })) << ::testing::PrintToString(screens);
        ASSERT_FALSE(screens.empty());
        EXPECT_EQ(screens.back().find("TLocationG"), std::string::npos) << "G removed: " << screens.back();
        EXPECT_EQ(screens.back().find("Cutscene"), std::string::npos)
            << "the cutscene removed: " << screens.back();
        EXPECT_GE(LogIndex("LevelEvent : LevelEnd on 'TLocationG'"), 0);
        NotebookInfo* notebook = GetGameHost().GetNotebookInfo();
        ASSERT_NE(notebook, nullptr);
        EXPECT_TRUE(std::any_of(notebook->GetNotes().begin(), notebook->GetNotes().end(),
                                [](const sNotebookNote& note) { return note.msName == "CUTSCENE5_TEXT"; }));
        for (const std::string& picture : pictures)
            EXPECT_TRUE(fs::exists(fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / (picture + ".png"))) << picture;
    }
};

TEST_F(LocationGScriptTest, TheScriptPlaysGThroughItsPuzzlesAndTheClosingCutsceneToH)
{
    ASSERT_NO_FATAL_FAILURE(StartAtG());
    ASSERT_TRUE(RunScript("TLocationG.txt"));
    ASSERT_NO_FATAL_FAILURE(PickRope());
    ASSERT_TRUE(RunEndScriptToH());
    ExpectLeftThroughTheCutscene({"location-g-wheel", "location-g-figures", "location-g-raft"});
}

TEST_F(LocationGScriptTest, SavedAfterTheFiguresAndReloadedTheScriptEndsTheSameWay)
{
    ASSERT_NO_FATAL_FAILURE(StartAtG());
    ASSERT_TRUE(RunScript("TLocationG.txt"));
    ASSERT_NO_FATAL_FAILURE(PickRope());
    try {
        mRun.Save();
        mRun.Reload();
        mRun.PlayUntilSetUp<TLocationG>(30000, "location G set up again");
        mRun.Wait(2000);
        if (Dungeon()->IsTutorialBoxVisible() || Dungeon()->IsMessageBoxVisible())
            mRun.CloseBox();
    } catch (const PlaythroughError& error) {
        FAIL() << error.what() << "\ntop screen: " << mRun.TopScreenName();
    }
    TLocationG* location = Dungeon();
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->miFiguresInPlace, 3);
    EXPECT_TRUE(location->mbStoneMoved);
    ASSERT_TRUE(RunEndScriptToH());
    ExpectLeftThroughTheCutscene({"location-g-raft"});
}

} // namespace
} // namespace Lume::Testing
