// The temple entrance (location B) played from a profile that has reached it,
// on the built sample data: the statue, the snakes, the trunk and the locker
// give their stones and crystals, and the three crystals go into their eyes;
// then the lit gate's search of three hidden things, the sliding blocks won by
// their solver, the children's trace and the way on to the memory board.
// Pictures go to playthrough/ in the build tree.
#include "locations/support/PlaythroughScript.h"

#include "clips/Clip.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/ChangeLocationPtr.h"
#include "game/HOSubgame.h"
#include "game/MenuInterface.h"
#include "game/OverlayScreens.h"
#include "locations/TLocationB.h"
#include "objects/ActiveObject.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemSlot.h"
#include "platform/ReadPng.h"
#include "profiles/PlayerProfile.h"
#include "scene/Fader.h"
#include "screens/LocationFactory.h"
#include "widgets/ButtonEx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

    // The fourth right crystal showed B's critical moment over the entrance
    // (location-b-critical-moment.png, 0.7 s after it); it had closed by
    // location-b-eyes.png. Its picture covers the screen's top left corner.
    void ExpectTheCriticalMomentShownAfterTheEyes(TLocationB& entrance)
    {
        ASSERT_NE(entrance.GetScreensManager(), nullptr);
        const auto screen = std::dynamic_pointer_cast<cFadingSceneScreen>(
            entrance.GetScreensManager()->GetScreen("MajorHint"));
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->GetScene(), entrance.GetCriticalMoments());
        EXPECT_EQ(screen->GetAlpha(), 0.0f);
        const fs::path folder(LUME_PLAYTHROUGH_OUTPUT_DIR);
        const PngPixels shown = ReadPng((folder / "location-b-critical-moment.png").string());
        const PngPixels closed = ReadPng((folder / "location-b-eyes.png").string());
        ASSERT_EQ(shown.width, 1024);
        ASSERT_EQ(closed.width, 1024);
        const std::size_t corner = 8 * 1024 + 8;
        EXPECT_NE(shown.pixels[corner], closed.pixels[corner]);
    }

    // The sliding blocks won: their gate risen, the arrow on to C enabled and
    // the gate's tooltip the way in.
    void ExpectSlidersWonAndTheirGateOpen(TLocationB& entrance)
    {
        EXPECT_TRUE(entrance.mSlidersDone);
        EXPECT_FALSE(entrance.mTraceFound);
        EXPECT_TRUE(entrance.ProfileHasCompleted("SlidersMinigame"));
        ASSERT_NE(entrance.mArrowToC, nullptr);
        const auto arrowClip = std::dynamic_pointer_cast<Clip>(
            entrance.MainScene().mScene->FindObject(entrance.mArrowToC->GetClipPath()));
        ASSERT_NE(arrowClip, nullptr) << entrance.mArrowToC->GetClipPath();
        EXPECT_TRUE(arrowClip->IsVisible());
        EXPECT_EQ(entrance.mGateButt->GetTooltipText(), entrance.AppOrGlobal()->GetString("B_ENTER"));
    }

    // The cutscene came over B, and only after it the memory board, with B
    // gone and its level ended once.
    void ExpectHandedOverToTheMemoryBoard()
    {
        ASSERT_NE(mRun.TopGameScreen(), nullptr);
        EXPECT_EQ(mRun.TopGameScreen()->GetTypeName(), "TMemoBoard");
        const std::vector<std::string>& stacks = mRun.Screens();
        ASSERT_FALSE(stacks.empty());
        EXPECT_EQ(stacks.back().find("TLocationB"), std::string::npos) << stacks.back();
        EXPECT_EQ(stacks.back().find("Cutscene"), std::string::npos) << stacks.back();
        const auto cutscene = std::find(stacks.begin(), stacks.end(), "TMenuScreen > TLocationB > Cutscene");
        ASSERT_NE(cutscene, stacks.end()) << ::testing::PrintToString(stacks);
        const auto board = std::find_if(stacks.begin(), stacks.end(), [](const std::string& stack) {
            return stack.find("TMemoBoard") != std::string::npos;
        });
        EXPECT_LT(cutscene, board) << ::testing::PrintToString(stacks);
        EXPECT_TRUE(mRun.Played("SND_COMMON_NEXT_LOCATION"));
        const std::vector<std::string> lines = mRun.LogLines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) {
                                    return line.find("LevelEvent : LevelEnd on 'TLocationB'") !=
                                           std::string::npos;
                                }),
                  1);
    }

    const LocationMakerTable mSavedMakers = GetLocationMakers();
    Playthrough mRun{"playthrough-b", LUME_SAMPLE_DATA_DIR, LUME_PLAYTHROUGH_OUTPUT_DIR};
};

TEST_F(LocationBPlaythroughTest, TheEntrancePuzzleTheSearchAndTheSlidersLeadToTheMemoryBoard)
{
    ASSERT_NO_FATAL_FAILURE(ArriveAtB());
    ASSERT_TRUE(RunScript("TLocationB.txt"));
    ASSERT_TRUE(RunScript("TLocationB-eyes.txt"));
    TLocationB* entrance = Entrance();
    ASSERT_NE(entrance, nullptr);
    ExpectTheCriticalMomentShownAfterTheEyes(*entrance);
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

    // The lit gate opens the search; its three finds bring the player back
    // to the entrance with the search done, and once the trophy pop-up that
    // holds the game is gone, the risen gate takes clicks again.
    ASSERT_TRUE(RunScript("TLocationB-search.txt"));
    EXPECT_TRUE(entrance->mHoDone);
    EXPECT_EQ(entrance->GetCurrentSubGame(), &entrance->MainScene());
    EXPECT_TRUE(entrance->mGateButt->IsActive());

    ASSERT_TRUE(RunScript("TLocationB-sliders.txt"));
    ExpectSlidersWonAndTheirGateOpen(*entrance);

    ASSERT_TRUE(RunScript("TLocationB-end.txt"));
    ExpectHandedOverToTheMemoryBoard();
    for (const char* picture : {"location-b-open-gate", "location-b-trace-prompt"})
        EXPECT_TRUE(fs::exists(fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / (std::string(picture) + ".png")))
            << picture;
}

// Saved twice and each time the game started again on the same player
// folders: mid-puzzle, with the green and blue eyes filled and the other two
// crystals in the bar, and with the sliding blocks won and their gate risen.
// Play brings the entrance back as it was each time, and the eyes, the trace
// and the way on follow as in an unbroken game.
TEST_F(LocationBPlaythroughTest, SavedMidPuzzleAndAfterTheSlidersItGoesOnToTheSameHandOver)
{
    ASSERT_NO_FATAL_FAILURE(ArriveAtB());
    ASSERT_TRUE(RunScript("TLocationB.txt"));
    ASSERT_TRUE(RunScript("TLocationB-resume.txt"));
    TLocationB* entrance = Entrance();
    ASSERT_NE(entrance, nullptr);
    EXPECT_EQ(entrance->mInsertedCrystals, 2);
    EXPECT_EQ(entrance->mCorrectCrystals, 2);
    // The green and blue eyes hold their crystals, locked; the orange and
    // white crystals wait in the bar (TLocationB-eyes.txt takes them from there).
    struct Expected {
        TLocationB::Eye eye;
        const char* held;
        bool locked;
    };
    for (const Expected& e :
         {Expected{TLocationB::kGreenEye, "GreenCrys", true}, Expected{TLocationB::kBlueEye, "BlCrys", true},
          Expected{TLocationB::kOrangeEye, nullptr, false},
          Expected{TLocationB::kWhiteEye, nullptr, false}}) {
        SCOPED_TRACE(int(e.eye));
        const std::shared_ptr<ItemSlot>& eye = entrance->mEyeSlots[e.eye];
        ASSERT_NE(eye, nullptr);
        EXPECT_EQ(eye->mbLocked, e.locked);
        EXPECT_EQ(eye->mHeldItem ? eye->mHeldItem->GetName() : std::string(), e.held ? e.held : "");
    }
    // The machete in the bar still swings when used: its animation was saved by name.
    const std::vector<BaseObject*> machetes = mRun.ObjectsNamed("Machete");
    ASSERT_EQ(machetes.size(), 1u);
    const auto* machete = dynamic_cast<const Item*>(machetes.front());
    ASSERT_NE(machete, nullptr);
    EXPECT_TRUE(machete->mUseAnimation);
    ASSERT_TRUE(RunScript("TLocationB-eyes.txt"));
    entrance = Entrance();
    ASSERT_NE(entrance, nullptr);
    ExpectTheCriticalMomentShownAfterTheEyes(*entrance);
    EXPECT_EQ(entrance->mCorrectCrystals, 4);

    ASSERT_TRUE(RunScript("TLocationB-search.txt"));
    ASSERT_TRUE(RunScript("TLocationB-sliders.txt"));
    ASSERT_TRUE(RunScript("TLocationB-resume.txt"));
    entrance = Entrance();
    ASSERT_NE(entrance, nullptr);
    EXPECT_TRUE(entrance->mHoDone);
    ExpectSlidersWonAndTheirGateOpen(*entrance);
    const std::vector<std::string> lines = mRun.LogLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Wczytano stan gry!"), 2)
        << "each restart read B's state";

    ASSERT_TRUE(RunScript("TLocationB-end.txt"));
    ExpectHandedOverToTheMemoryBoard();
}

// Saved in the second after the search, while the bar still turns from the
// list back to the inventory: the bar was switched off for the turn and only
// the turn's end switches it on. Started again, the entrance comes back with
// the bar taking items, and the sliding blocks and the way on follow.
TEST_F(LocationBPlaythroughTest, SavedWhileTheBarTurnsBackFromTheSearchTheBarTakesItemsAgain)
{
    ASSERT_NO_FATAL_FAILURE(ArriveAtB());
    ASSERT_TRUE(RunScript("TLocationB.txt"));
    ASSERT_TRUE(RunScript("TLocationB-eyes.txt"));
    for (const char* step : {"GateButt", "Element1", "Element2", "Element3"}) {
        SCOPED_TRACE(step);
        mRun.ClickObjectWhenReady(step, 3000);
        if (std::string(step) == "GateButt") {
            mRun.WaitForBox(3000);
            mRun.CloseBox();
        }
    }
    mRun.WaitUntil(
        [this] {
            TLocationB* entrance = Entrance();
            return entrance != nullptr && entrance->mHoDone && entrance->GetMenu() &&
                   entrance->GetMenu()->IsModeChanging();
        },
        10000, "the search done and the bar turning back");
    ASSERT_FALSE(Entrance()->GetInventory()->IsActive()) << "saved before the turn has ended";

    ASSERT_TRUE(RunScript("TLocationB-resume.txt"));
    TLocationB* entrance = Entrance();
    ASSERT_NE(entrance, nullptr);
    EXPECT_TRUE(entrance->mHoDone);
    mRun.WaitUntil(
        [this] {
            const TLocationB* loaded = Entrance();
            return loaded != nullptr && loaded->GetInventory() && loaded->GetInventory()->IsActive();
        },
        5000, "the bar taking items again");
    // The search's trophy pop-up, shown when the state was saved, shows again.
    mRun.AwaitTrophyPopUp(5000);

    ASSERT_TRUE(RunScript("TLocationB-sliders.txt"));
    ExpectSlidersWonAndTheirGateOpen(*Entrance());
    ASSERT_TRUE(RunScript("TLocationB-end.txt"));
    ExpectHandedOverToTheMemoryBoard();
}

// Saved as the lit gate opens the search, while the bar still turns to the
// list: the list's names are hidden until the turn ends. Started again, the
// search shows its names, and its three finds bring the player back.
TEST_F(LocationBPlaythroughTest, SavedWhileTheBarTurnsToTheSearchListTheListShowsItsNames)
{
    ASSERT_NO_FATAL_FAILURE(ArriveAtB());
    ASSERT_TRUE(RunScript("TLocationB.txt"));
    ASSERT_TRUE(RunScript("TLocationB-eyes.txt"));
    mRun.ClickObjectWhenReady("GateButt", 3000);
    mRun.WaitUntil(
        [this] {
            TLocationB* entrance = Entrance();
            return entrance != nullptr && entrance->GetCurrentSubGame() == &entrance->GetHoSubgame().GetSubGame() &&
                   entrance->GetMenu() && entrance->GetMenu()->IsModeChanging();
        },
        10000, "the search entered and the bar turning to its list");
    ASSERT_NE(Entrance()->GetHoSubgame().GetList(), nullptr);
    ASSERT_FALSE(Entrance()->GetHoSubgame().GetList()->IsActive()) << "saved before the turn has ended";

    ASSERT_TRUE(RunScript("TLocationB-resume.txt"));
    ASSERT_NE(Entrance(), nullptr);
    mRun.WaitUntil(
        [this] {
            TLocationB* loaded = Entrance();
            if (loaded == nullptr || !loaded->GetHoSubgame().GetList())
                return false;
            const HiddenObjectsList& list = *loaded->GetHoSubgame().GetList();
            return list.IsActive() && list.IsRunning();
        },
        5000, "the search list showing its names");
    for (const char* element : {"Element1", "Element2", "Element3"})
        mRun.ClickObjectWhenReady(element, 3000);
    mRun.WaitUntil([this] { return Entrance() != nullptr && Entrance()->mHoDone; }, 10000, "the search done");
}

} // namespace
} // namespace Lume::Testing
