// The cave reached as a player reaches it from a new profile moved on to it:
// the whole game on the built sample data, Play in the main menu, the set-up
// run; then the machete on the thin stalactite, the melody solved through its
// screen, and the thick stalactite into H2, all through the window; and the
// scripts scripts/TLocationH.txt (on to the chest games) and
// scripts/TLocationH-end.txt (the chests, the trap, the gem search begun),
// scripts/TLocationH-gate.txt (the gems, the keys, the gate open) and
// scripts/TLocationH-exit.txt (the ending and location I). The pictures go
// to playthrough/ in the build tree.
#include "locations/support/Playthrough.h"

#include "locations/TLocationH.h"
#include "locations/TLocationI.h"
#include "locations/support/PlaythroughScript.h"
#include "minigames/H1OrderGame.h"
#include "profiles/PlayerProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

class LocationHPlaythroughTest : public ::testing::Test {
protected:
    TLocationH* Cave() const { return dynamic_cast<TLocationH*>(mRun.TopGameScreen()); }
    // The location anywhere on the stack, under the screens pushed over it.
    TLocationH* CaveOnStack()
    {
        for (const auto& screen : mRun.App().mScreens)
            if (auto* cave = dynamic_cast<TLocationH*>(screen.get()))
                return cave;
        return nullptr;
    }

    Playthrough mRun{"playthrough-h", LUME_SAMPLE_DATA_DIR, LUME_PLAYTHROUGH_OUTPUT_DIR};
};

TEST_F(LocationHPlaythroughTest, TheMacheteTheMelodyAndTheThickStalactiteLeadIntoH2)
{
    try {
        mRun.Start();
        mRun.NewProfileAt("Cave", "TLocationH");
        mRun.PlayUntilSetUp<TLocationH>(60000, "the cave set up");
        mRun.Wait(1000, true);
        mRun.Screenshot("location-h-arrival");
        mRun.CloseBox();
        mRun.TakeFromBar("Machete");
        mRun.UseHeldOn("ThinStal");
        mRun.Wait(500, true);
        mRun.Screenshot("location-h-cut");
        mRun.WaitUntil([this] { return mRun.TopScreenName() == "TH1OrderGame"; }, 6000, "the melody shown");
        mRun.SolveMinigame();
        mRun.WaitUntil([this] { return mRun.TopScreenName() == "TLocationH"; }, 20000, "back in the cave");
        mRun.Wait(1000, true);
        mRun.ClickObject("ThickStal");
        mRun.Wait(500, true);
        mRun.Screenshot("location-h-h2");
    } catch (const PlaythroughError& error) {
        FAIL() << error.what() << "\ntop screen: " << mRun.TopScreenName()
               << "\nlast log lines:" << mRun.LogTail();
    }
    TLocationH* cave = Cave();
    ASSERT_NE(cave, nullptr) << "the cave on top";
    EXPECT_EQ(cave->miStalactitesLeft, 0);
    EXPECT_TRUE(cave->mbStalactitesDone);
    EXPECT_EQ(cave->GetCurrentSubGame(), &cave->H2());
    EXPECT_TRUE(mRun.Played(TLocationH::kMacheteSound));
    const std::vector<std::string> lines = mRun.LogLines();
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("Nie mogę załadować"), std::string::npos) << line;
}

TEST_F(LocationHPlaythroughTest, TheScriptWinsTheChestsFindsTheGemsOpensTheGateAndHandsOverToI)
{
    try {
        mRun.Start();
        const std::shared_ptr<PlayerProfile> profile = mRun.NewProfileAt("Cave", "TLocationH");
        ASSERT_TRUE(profile);
        // As a profile that played the earlier locations: the trophy tutorial is behind it.
        profile->AddCompleted("Trophy");
        mRun.PlayUntilSetUp<TLocationH>(60000, "the cave set up");
    } catch (const PlaythroughError& error) {
        FAIL() << error.what() << "\ntop screen: " << mRun.TopScreenName();
    }
    const auto describe = [this] {
        TLocationH* cave = CaveOnStack();
        if (cave == nullptr)
            return std::string("\nno cave on the stack");
        const char* sub = cave->GetCurrentSubGame() == &cave->H1()   ? "H1"
                          : cave->GetCurrentSubGame() == &cave->H2() ? "H2"
                          : cave->GetCurrentSubGame() == &cave->H3() ? "H3"
                                                                     : "none";
        return "\nsub-scene " + std::string(sub) + ", stairs " + std::to_string(cave->miStairsBuilt) +
               ", chests open " + std::to_string(cave->mbChestOpen[0]) +
               std::to_string(cave->mbChestOpen[1]) + std::to_string(cave->mbChestOpen[2]) + ", statues " +
               std::to_string(cave->miStatuesPlaced) + ", trap won " + std::to_string(cave->mbTrapWon) +
               ", gate state " + std::to_string(int(cave->meGateState));
    };
    ASSERT_TRUE(RunScriptOrFail(mRun, fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / "TLocationH.txt", describe));
    EXPECT_EQ(mRun.TopScreenName(), "TRotateGame");
    TLocationH* cave = CaveOnStack();
    ASSERT_NE(cave, nullptr) << "the cave beneath chest 3's game";
    EXPECT_EQ(cave->GetCurrentSubGame(), &cave->H2());
    EXPECT_EQ(cave->miStairsBuilt, 4);
    EXPECT_TRUE(mRun.Played(TLocationH::kStairsSound));
    const std::vector<std::wstring>& messages = mRun.Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), L"StairsFinished"), messages.end());
    ASSERT_TRUE(cave->mChestGames[2]);
    EXPECT_EQ(cave->mChestGames[2]->GetTypeName(), "TRotateGame");
    EXPECT_TRUE(fs::exists(fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / "h2-chests.png"));

    ASSERT_TRUE(RunScriptOrFail(mRun, fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / "TLocationH-end.txt", describe));
    EXPECT_EQ(mRun.TopScreenName(), "TLocationH");
    cave = CaveOnStack();
    ASSERT_NE(cave, nullptr) << "the cave back on top";
    EXPECT_TRUE(cave->mbChestOpen[0] && cave->mbChestOpen[1] && cave->mbChestOpen[2]);
    EXPECT_EQ(cave->miStatuesPlaced, 4);
    EXPECT_TRUE(cave->mbTrapWon);
    EXPECT_EQ(cave->GetCurrentSubGame(), &cave->H3());
    EXPECT_TRUE(cave->mbGemSearchStarted);
    EXPECT_TRUE(mRun.App().Logged("LevelEvent : LevelRemove on 'TRotateGame'"));
    EXPECT_TRUE(fs::exists(fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / "h3-gem-search.png"));

    // The gems, the keys and the gate, while H still lives (its sounds go with it).
    ASSERT_TRUE(
        RunScriptOrFail(mRun, fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / "TLocationH-gate.txt", describe));
    cave = Cave();
    ASSERT_NE(cave, nullptr) << "the cave on top with the gate open";
    EXPECT_EQ(cave->GetCurrentSubGame(), &cave->H3());
    EXPECT_TRUE(cave->mbGemSearchDone);
    EXPECT_EQ(cave->meGateState, 2);
    EXPECT_EQ(cave->miKeysLeft, 0);
    EXPECT_EQ(cave->mbKeyPlaced, (std::array<bool, 3>{true, true, true}));
    EXPECT_TRUE(cave->mbH1ChestOpen);
    EXPECT_EQ(cave->GetHeldItem(), nullptr);
    for (const char* sound : {TLocationH::kJewelSound, TLocationH::kKeySound, TLocationH::kGateSound})
        EXPECT_TRUE(mRun.Played(sound)) << sound;
    for (const wchar_t* text : {L"KeysGate", L"GateUnlocked"})
        EXPECT_NE(std::find(messages.begin(), messages.end(), text), messages.end()) << text;
    for (const char* picture : {"h3-gems-found", "h3-gate-open"})
        EXPECT_TRUE(fs::exists(fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / (std::string(picture) + ".png")))
            << picture;

    // The ending: Cutscene6 over H, then I in H's place and H's level ended once.
    ASSERT_TRUE(
        RunScriptOrFail(mRun, fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / "TLocationH-exit.txt", describe));
    EXPECT_EQ(mRun.TopScreenName(), "TLocationI");
    EXPECT_NE(dynamic_cast<TLocationI*>(mRun.TopGameScreen()), nullptr);
    EXPECT_EQ(CaveOnStack(), nullptr) << "H gone";
    const std::vector<std::string>& screens = mRun.Screens();
    EXPECT_NE(std::find(screens.begin(), screens.end(), "TMenuScreen > TLocationH > Cutscene"), screens.end())
        << ::testing::PrintToString(screens);
    EXPECT_EQ(screens.back(), "TMenuScreen > TLocationI") << ::testing::PrintToString(screens);
    const std::vector<std::string> lines = mRun.LogLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("LevelEvent : LevelEnd on 'TLocationH'") !=
                                       std::string::npos;
                            }),
              1);
    EXPECT_TRUE(mRun.App().Logged("AddedToManager - TLocationI"));
    EXPECT_TRUE(fs::exists(fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / "i-after-h.png"));
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("Nie mogę załadować"), std::string::npos) << line;
}

} // namespace
} // namespace Lume::Testing
