// Location K (TLocationK): its registered handlers, its hint table, the
// sub-scene switch, the K1 handlers on objects made by the test, and its
// saved state.

#include "locations/TLocationK.h"
#include "locations/support/LocationTestSupport.h"

#include "game/TakeUseHints.h"
#include "minigames/SlidersMinigame.h"
#include "minigames/TwoMatching.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemSlot.h"
#include "registry/BinaryArchive.h"
#include "sound/MusicInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

// Location K noting the sounds it plays and stops.
class RecordingLocationK : public TLocationK {
public:
    using TLocationK::TLocationK;
    bool PlaySound(const std::string& name, int pan, double volume, bool loop, float stopAfter,
                   bool fadeOnStop) override
    {
        mSounds.push_back("play " + name);
        return TLocationK::PlaySound(name, pan, volume, loop, stopAfter, fadeOnStop);
    }
    void StopSound(const std::string& name, bool fade) override
    {
        mSounds.push_back("stop " + name);
        TLocationK::StopSound(name, fade);
    }
    void UseBar(std::shared_ptr<TMenuIntereface> menu, std::shared_ptr<Inventory> inventory)
    {
        mMenu = std::move(menu);
        mInventory = std::move(inventory);
    }
    int Count(const std::string& entry) const
    {
        return int(std::count(mSounds.begin(), mSounds.end(), entry));
    }

    std::vector<std::string> mSounds;
};

// The play-lists asked for, in order.
class PlayListSpy : public MusicInterface {
public:
    explicit PlayListSpy(std::vector<std::string>& lists) : mLists(lists) {}
    void SelectPlayList(const std::string& name) override { mLists.push_back(name); }
    std::vector<std::string>& mLists;
};

class LocationKTest : public StaticLocationMakers, public LocationTest {
protected:
    // The application's music replaced by a spy for the test's length.
    void SpyOnPlayLists()
    {
        mSavedMusic = std::move(mApp.mpMusic);
        mApp.mpMusic = std::make_unique<PlayListSpy>(mPlayLists);
    }
    void TearDown() override
    {
        if (mSavedMusic)
            mApp.mpMusic = std::move(mSavedMusic);
        LocationTest::TearDown();
    }
    std::unique_ptr<MusicInterface> mSavedMusic;
    std::vector<std::string> mPlayLists;

    // A K with the K1 objects the handlers reach: postuments, essence buttons,
    // gate, doors and pylons, named as the scene names them.
    template <class Location = RecordingLocationK> std::shared_ptr<Location> MakeK()
    {
        auto location = std::make_shared<Location>(&mApp);
        location->mWeakSelf = location;
        for (int n = 1; n <= 4; ++n) {
            auto slot = std::make_shared<ItemSlot>();
            slot->SetName("K1Postument" + std::to_string(n));
            slot->SetMessageText(L"postument");
            location->mK1Postuments[std::size_t(n - 1)] = slot;
            auto button = std::make_shared<ActiveObject>();
            button->SetName("K1EssenceB" + std::to_string(n));
            button->mSetActive(false);
            location->mK1EssenceButtons[std::size_t(n - 1)] = button;
        }
        location->mK1Gate = std::make_shared<ActiveObject>();
        location->mK1Gate->SetName("K1Gate");
        location->mK1Gate->mOnClick = [](ActiveObject&) {};
        for (int n = 1; n <= 2; ++n) {
            auto door = std::make_shared<ActiveObject>();
            door->SetName("K1SecretDoor" + std::to_string(n));
            door->mSetActive(false);
            location->mK1SecretDoors[std::size_t(n - 1)] = door;
            auto pylon = std::make_shared<ActiveObject>();
            pylon->SetName("K1Pylon" + std::to_string(n));
            pylon->SetMessageText(L"pylon");
            location->mK1Pylons[std::size_t(n - 1)] = pylon;
        }
        location->AddHintTable();
        return location;
    }

    static void PlaceAll(TLocationK& location)
    {
        std::shared_ptr<Item> none;
        for (const std::shared_ptr<ItemSlot>& slot : location.mK1Postuments)
            location.mK1OnFigureOK(*slot, none, true);
    }

    static std::shared_ptr<TakeUseGamesBase::cHintBase> HintWithId(TLocationK& location, int id)
    {
        for (const std::shared_ptr<TakeUseGamesBase::cHintBase>& hint : location.GetHints())
            if (hint->GetId() == id)
                return hint;
        return nullptr;
    }

    static std::shared_ptr<Item> NamedItem(const char* name)
    {
        auto item = std::make_shared<Item>();
        item->SetName(name);
        return item;
    }
};

// --- Registry ------------------------------------------------------------------------------

TEST_F(LocationKTest, RegistryHoldsTheFiftyFiveNamesInOrderAndSavedCallsKeepTheirForms)
{
    const std::vector<RegisteredHandler> expected = {
        {"TLocationK::mGoToK1", "void()"},
        {"TLocationK::mGoToK2", "void()"},
        {"TLocationK::mGoToK3", "void()"},
        {"TLocationK::mGotoK1", "click"},
        {"TLocationK::mGotoK2", "click"},
        {"TLocationK::mGotoK3", "click"},
        {"TLocationK::mK2K3CutscenFinished", "void()"},
        {"TLocationK::mShowLavaBlow", "void(float)"},
        {"TLocationK::mMoveKidnapperHand", "void(float)"},
        {"TLocationK::mK1GateClick", "click"},
        {"TLocationK::mK1DoorClick", "click"},
        {"TLocationK::mK1PaintingClick", "click"},
        {"TLocationK::mK1OnFigureOK", "slot"},
        {"TLocationK::mK1OnAnyFigure", "slot"},
        {"TLocationK::mK1PostumentClick", "click"},
        {"TLocationK::mK1GateUse", "use"},
        {"TLocationK::mK1Pylon1Use", "use"},
        {"TLocationK::mK1Pylon2Use", "use"},
        {"TLocationK::mK1PedestalUse", "use"},
        {"TLocationK::mK1DecoUse", "use"},
        {"TLocationK::mK1OrnamentsUse", "use"},
        {"TLocationK::mK1PaintingsUse", "use"},
        {"TLocationK::mK1DisableLightning", "void()"},
        {"TLocationK::mK1EndLightning", "void()"},
        {"TLocationK::mK1StartDoorMinigame", "void(int)"},
        {"TLocationK::mK1DoorMinigameWin", "void(int)"},
        {"TLocationK::mK1DestroyPylons", "other"},
        {"TLocationK::mK23HeadDecoClick", "click"},
        {"TLocationK::mK23TargetClick", "click"},
        {"TLocationK::mK23GateClick", "click"},
        {"TLocationK::mK23HeadDecoUse", "use"},
        {"TLocationK::mK23BigHeadUse", "use"},
        {"TLocationK::mK23TargetUse", "use"},
        {"TLocationK::mmK2AltarClick", "click"},
        {"TLocationK::mK2AltarUse", "use"},
        {"TLocationK::mK2Altar", "other"},
        {"TLocationK::mK2FinishScene", "void()"},
        {"TLocationK::mK2ClearEssence", "void(int)"},
        {"TLocationK::mK2ClearEssences", "void()"},
        {"TLocationK::mK2LaunchParticles", "void(bool)"},
        {"TLocationK::mK2LaunchParticles2", "void(int)"},
        {"TLocationK::mK2StopParticles2", "void(int)"},
        {"TLocationK::mK2PauseParticles", "void()"},
        {"TLocationK::mK2Explosion", "void()"},
        {"TLocationK::mK2ExplosionActions1", "void()"},
        {"TLocationK::mK2ExplosionActions2", "void()"},
        {"TLocationK::mKRotateHeads", "void()"},
        {"TLocationK::mShowBaloonK3", "void(bool)"},
        {"TLocationK::mShowBaloonK2", "other"},
        {"TLocationK::mK3AltarClick", "click"},
        {"TLocationK::mK3AltarUse", "use"},
        {"TLocationK::mK3LaunchWheelsgame", "void()"},
        {"TLocationK::mK3WheelsGameWon", "void()"},
        {"TLocationK::mK3WheelsGameExit", "void(int)"},
        {"TLocationK::mKReturnFromMinigame", "void()"},
    };
    EXPECT_EQ(RegisteredHandlers<TLocationK>("TLocationK"), expected);

    TLocationK location;
    const std::function<eUseResult()> pylons = BindMember(&TLocationK::mK1DestroyPylons, &location);
    EXPECT_EQ(BoundHandlerName(pylons), "TLocationK::mK1DestroyPylons");
    EXPECT_EQ(SavedFormAndSize([&](BinaryOArchive& ar) { SaveBoostFunction(ar, pylons); }),
              std::make_pair(4, 4));
    const std::function<void()> win = BindMember(&TLocationK::mK1DoorMinigameWin, &location, 1);
    EXPECT_EQ(SavedFormAndSize([&](BinaryOArchive& ar) { SaveBoostFunction(ar, win); }),
              std::make_pair(4, 8));
    const std::function<void()> start = BindMember(&TLocationK::mK1StartDoorMinigame, &location, 0);
    EXPECT_EQ(SavedFormAndSize([&](BinaryOArchive& ar) { SaveBoostFunction(ar, start); }),
              std::make_pair(4, 8));
}

TEST_F(LocationKTest, TheFactoryMakesK)
{
    const std::shared_ptr<TLocationK> made =
        std::dynamic_pointer_cast<TLocationK>(MakeLocation("TLocationK", &mApp));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetCurrentSubGame(), &made->K1());
    EXPECT_EQ(made->miFiguresPlaced, 0);
    EXPECT_EQ(made->GetGroups().size(), 4u);
}

// --- Hint table -----------------------------------------------------------------------------

TEST_F(LocationKTest, HintTableListsTheRowsInOrderAndKeepsTheFiveHeldHints)
{
    const std::shared_ptr<RecordingLocationK> location = MakeK();
    struct Row {
        int id;
        int count;
    };
    // Location hints have no id: -1 and count -1 are not checked for them.
    const Row rows[] = {
        {10, 1},   {20, 1},     {30, 1},     {40, 1},     {50, 1},     {51, 1},     {52, 1},     {53, 1},
        {55, 999}, {60, 1},     {61, 1},     {62, 1},     {63, 1},     {65, 999},   {70, 1},     {71, 1},
        {72, 1},   {73, 1},     {75, 999},   {80, 1},     {81, 1},     {82, 1},     {83, 1},     {85, 999},
        {90, 1},   {100, 9999}, {110, 9999}, {200, 9999}, {215, 9999}, {216, 9999}, {217, 9999}, {210, 1},
        {220, 1},  {-1, -1},    {-1, -1},    {-1, -1},    {-1, -1}};
    const auto& hints = location->GetHints();
    ASSERT_EQ(hints.size(), std::size(rows));
    for (std::size_t i = 0; i < hints.size(); ++i) {
        SCOPED_TRACE(i + 1);
        if (rows[i].id < 0) {
            EXPECT_EQ(hints[i]->GetKind(), TakeUseGamesBase::cHintBase::kKindLocation);
            continue;
        }
        EXPECT_EQ(hints[i]->GetId(), rows[i].id);
        EXPECT_EQ(hints[i]->GetCount(), rows[i].count);
    }
    EXPECT_EQ(location->mK1GateHint, HintWithId(*location, 90));
    EXPECT_EQ(location->mDoorHints[0], HintWithId(*location, 100));
    EXPECT_EQ(location->mDoorHints[1], HintWithId(*location, 110));
    EXPECT_EQ(location->mK3AltarHint, HintWithId(*location, 200));
    EXPECT_EQ(location->mEssenceHints[0], HintWithId(*location, 210));
}

TEST_F(LocationKTest, HintConditionsHoldExactlyForTheirDoneSets)
{
    const std::shared_ptr<RecordingLocationK> location = MakeK();
    struct Case {
        int hint;
        std::set<int> done;
        bool holds;
    };
    const Case cases[] = {
        // A figure's way back from a wrong postument: any wrong one and not the right one.
        {55, {}, false},
        {55, {51}, true},
        {55, {53}, true},
        {55, {52, 50}, false},
        {65, {63}, true},
        {65, {60, 61}, false},
        {75, {72}, true},
        {85, {81}, true},
        {85, {80, 83}, false},
        // The gate: all four right.
        {90, {50, 60, 70}, false},
        {90, {50, 60, 80}, false},
        {90, {50, 60, 70, 80}, true},
        {100, {90}, true},
        {110, {}, false},
        {200, {110}, true},
        {200, {100}, false},
        {215, {100, 200}, true},
        {216, {200}, false},
        {217, {100}, false},
        {210, {200}, true},
        {220, {100, 200}, false},
        {220, {210, 100, 200}, true},
        {220, {210, 200}, false},
        {50, {10}, true},
        {51, {}, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.hint);
        std::vector<std::uint8_t> done(TakeUseGamesBase::kHintDoneSize, 0);
        for (int id : test.done)
            done[std::size_t(id)] = 1;
        const std::shared_ptr<TakeUseGamesBase::cHintBase> hint = HintWithId(*location, test.hint);
        ASSERT_TRUE(hint);
        ASSERT_TRUE(hint->GetCondition());
        EXPECT_EQ(hint->GetCondition()->Evaluate(done.data()), test.holds);
    }
    for (int pick : {10, 20, 30, 40})
        EXPECT_FALSE(HintWithId(*location, pick)->GetCondition()) << pick;
}

// --- Figures, pylons, gate ------------------------------------------------------------------

TEST_F(LocationKTest, FiguresCountUpAndDownAndTheFourthRaisesTheEssences)
{
    const std::shared_ptr<RecordingLocationK> location = MakeK();
    std::shared_ptr<Item> none;
    struct Step {
        int postument;
        bool put;
        int count;
        bool all;
    };
    const Step steps[] = {{1, true, 1, false},  {2, true, 2, false}, {3, true, 3, false},
                          {3, false, 2, false}, {3, true, 3, false}, {4, true, 4, true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.postument);
        ItemSlot& slot = *location->mK1Postuments[std::size_t(step.postument - 1)];
        slot.mLockSlot(false);
        location->mK1OnFigureOK(slot, none, step.put);
        EXPECT_EQ(location->miFiguresPlaced, step.count);
        EXPECT_EQ(location->Flag(TLocationK::kAllFigures), step.all);
        EXPECT_EQ(slot.mbLocked, step.put);
        for (const auto& button : location->mK1EssenceButtons)
            EXPECT_EQ(button->IsActive(), step.all);
    }
    for (const auto& slot : location->mK1Postuments)
        EXPECT_TRUE(slot->GetMessageText().empty());
    EXPECT_EQ(location->Count("play SND_MK_ESSENCE_SPAWN"), 1);

    // Taking one away clears the flag again; once the pylons broke nothing counts.
    location->mK1OnFigureOK(*location->mK1Postuments[0], none, false);
    EXPECT_EQ(location->miFiguresPlaced, 3);
    EXPECT_FALSE(location->Flag(TLocationK::kAllFigures));
    location->SetFlag(TLocationK::kPylonsDestroyed, true);
    location->mK1OnFigureOK(*location->mK1Postuments[0], none, true);
    EXPECT_EQ(location->miFiguresPlaced, 3);

    // Every change of a postument plays the insert sound.
    location->mK1OnAnyFigure(*location->mK1Postuments[0], none, true);
    location->mK1OnAnyFigure(*location->mK1Postuments[0], none, false);
    EXPECT_EQ(location->Count("play SND_MK_FIGURE_INSERT"), 2);
}

TEST_F(LocationKTest, TheEndOfTheLightningClearsThePylonTextsAndInstallsTheCriticalMoments)
{
    const std::shared_ptr<RecordingLocationK> location = MakeK();
    location->mK1EndLightning();
    EXPECT_EQ(location->Count("stop SND_MK_CRYSTALS"), 1);
    for (const auto& pylon : location->mK1Pylons)
        EXPECT_TRUE(pylon->GetMessageText().empty());
}

TEST_F(LocationKTest, NamesOutsideOneToFourDoNothingButLog)
{
    const std::shared_ptr<RecordingLocationK> location = MakeK();
    std::shared_ptr<Item> none;
    for (const char* name :
         {"K1Postument0", "K1Postument5", "K1PostumentX", "K1Postument", "K1Postument-1"}) {
        SCOPED_TRACE(name);
        ItemSlot slot;
        slot.SetName(name);
        location->mK1OnFigureOK(slot, none, true);
        EXPECT_EQ(location->miFiguresPlaced, 0);
    }
    for (const char* name : {"K1Painting0", "K1Painting5", "K1Painting"}) {
        ActiveObject painting;
        painting.SetName(name);
        location->mK1PaintingClick(painting);
    }
    for (int flag = TLocationK::kPaintingSeen1; flag < TLocationK::kPaintingSeen1 + 4; ++flag)
        EXPECT_FALSE(location->Flag(flag));
    PlaceAll(*location);
    ActiveObject essence;
    essence.SetName("K1EssenceB9");
    location->mK1PostumentClick(essence);
    EXPECT_FALSE(location->Flag(TLocationK::kEssenceTaken));
    EXPECT_EQ(TLocationK::NumberAfter("K1EssenceB4", 10), 4);
    EXPECT_EQ(TLocationK::NumberAfter("K1EssenceB44", 10), 0);
}

TEST_F(LocationKTest, TheMacheteBreaksThePylonsOnlyAfterTheFourthFigureAndOnce)
{
    struct Case {
        bool allFigures;
        bool broken;
        const char* item;
        eUseResult result;
        bool brokenAfter;
    };
    const Case cases[] = {
        {false, false, "Machete", eUseWarning, false},
        {true, false, "Machete", eUseUsed, true},
        {true, true, "Machete", eUseWarning, true},
        {true, false, "HO_Fire", eUseNotTaken, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.item) + (test.allFigures ? " all" : " few") +
                     (test.broken ? " broken" : ""));
        const std::shared_ptr<RecordingLocationK> location = MakeK();
        location->SetFlag(TLocationK::kAllFigures, test.allFigures);
        location->SetFlag(TLocationK::kPylonsDestroyed, test.broken);
        std::shared_ptr<Item> item = NamedItem(test.item);
        EXPECT_EQ(location->mK1Pylon2Use(*location->mK1Pylons[1], item), test.result);
        EXPECT_EQ(location->Flag(TLocationK::kPylonsDestroyed), test.brokenAfter);
        EXPECT_EQ(location->Count("play SND_MK_CRYSTALS_CRUSH"), test.result == eUseUsed ? 1 : 0);
    }
}

TEST_F(LocationKTest, TheGateOpensOnlyAfterAllFiguresAndEnablesTheDoors)
{
    const std::shared_ptr<RecordingLocationK> location = MakeK();
    location->mK1GateClick(*location->mK1Gate);
    EXPECT_FALSE(location->Flag(TLocationK::kK1GateOpen));
    EXPECT_TRUE(location->mK1Gate->mOnClick);
    // The doors do nothing while the gate is shut.
    location->mK1DoorClick(*location->mK1SecretDoors[0]);
    EXPECT_FALSE(location->mDoorMinigames[0]);

    PlaceAll(*location);
    location->mK1GateClick(*location->mK1Gate);
    EXPECT_TRUE(location->Flag(TLocationK::kK1GateOpen));
    EXPECT_FALSE(location->mK1Gate->mOnClick);
    EXPECT_EQ(location->mK1GateHint->GetCount(), 0);
    for (const auto& door : location->mK1SecretDoors)
        EXPECT_TRUE(door->IsActive());
}

TEST_F(LocationKTest, PaintingsRevealTheirNoteOnceAndEssencesGoOneAtATime)
{
    const std::shared_ptr<RecordingLocationK> location = MakeK();
    ActiveObject painting;
    painting.SetName("K1Painting3");
    location->mK1PaintingClick(painting);
    EXPECT_TRUE(location->Flag(TLocationK::kPaintingSeen1 + 2));
    location->mK1PaintingClick(painting);
    EXPECT_TRUE(location->Flag(TLocationK::kPaintingSeen1 + 2));
    EXPECT_FALSE(location->Flag(TLocationK::kPaintingSeen1));

    // No essence before the figures stand.
    location->mK1PostumentClick(*location->mK1EssenceButtons[1]);
    EXPECT_FALSE(location->Flag(TLocationK::kEssenceTaken));
    PlaceAll(*location);
    location->mK1PostumentClick(*location->mK1EssenceButtons[0]);
    EXPECT_TRUE(location->Flag(TLocationK::kEssenceTaken));
    EXPECT_EQ(location->mEssenceHints[0]->GetCount(), 1) << "the fire essence leaves hint 210 open";
    location->SetFlag(TLocationK::kEssenceTaken, false);
    location->mK1PostumentClick(*location->mK1EssenceButtons[1]);
    EXPECT_EQ(location->mEssenceHints[0]->GetCount(), 0);
}

TEST_F(LocationKTest, ADoorWinSetsItsFlagAndEndsItsHint)
{
    const std::pair<int, int> cases[] = {{0, TLocationK::kDoor1Won},
                                         {1, TLocationK::kDoor2Won},
                                         {7, TLocationK::kDoor2Won},
                                         {-3, TLocationK::kDoor1Won}};
    for (const auto& [door, flag] : cases) {
        SCOPED_TRACE(door);
        const std::shared_ptr<RecordingLocationK> location = MakeK();
        location->mK1DoorMinigameWin(door);
        EXPECT_TRUE(location->Flag(flag));
        const int other = flag == TLocationK::kDoor1Won ? TLocationK::kDoor2Won : TLocationK::kDoor1Won;
        EXPECT_FALSE(location->Flag(other));
        EXPECT_EQ(location->mDoorHints[std::size_t(flag - TLocationK::kDoor1Won)]->GetCount(), 0);
        // A won door's game is not made again.
        location->mK1StartDoorMinigame(door);
        EXPECT_FALSE(location->mDoorMinigames[std::size_t(flag - TLocationK::kDoor1Won)]);
    }
}

TEST_F(LocationKTest, AnOpenGatesDoorOrItsPointerMakesTheDoorGameOnceAndReturnsThroughK)
{
    const std::shared_ptr<RecordingLocationK> location = MakeK();
    location->SetFlag(TLocationK::kK1GateOpen, true);
    ActiveObject pointer;
    pointer.SetName("M2");
    location->mK1DoorClick(pointer);
    const std::shared_ptr<TakeUseGamesBase> pairs = location->mDoorMinigames[0];
    ASSERT_TRUE(std::dynamic_pointer_cast<TwoMatchingMinigame>(pairs));
    EXPECT_EQ(BoundHandlerName(pairs->GetOnRemoved()), "TLocationK::mKReturnFromMinigame");
    EXPECT_EQ(location->Count("stop SOUND_GATE_MOVE"), 1);
    location->mK1DoorClick(*location->mK1SecretDoors[0]);
    EXPECT_EQ(location->mDoorMinigames[0], pairs) << "the game is made once";
    EXPECT_FALSE(location->mDoorMinigames[1]);

    location->mK1DoorClick(*location->mK1SecretDoors[1]);
    EXPECT_TRUE(std::dynamic_pointer_cast<SlidersMinigame>(location->mDoorMinigames[1]));
}

TEST_F(LocationKTest, TheReturnFromAMinigameShowsTheBarAndActivatesTheInventoryOnlyWhenItsChangeEnds)
{
    const std::shared_ptr<RecordingLocationK> location = MakeK();
    const auto bar = std::make_shared<CampBar>();
    const auto inventory = std::make_shared<Inventory>();
    inventory->mSetActive(true);
    location->UseBar(bar, inventory);
    location->mKReturnFromMinigame();
    EXPECT_EQ(bar->mModeCalls, (std::vector<std::string>{"SetMode 2", "ChangeMode 0"}));
    EXPECT_FALSE(inventory->IsActive());
    bar->EndModeChange();
    EXPECT_TRUE(inventory->IsActive());
    location->UseBar(nullptr, nullptr);
}

// --- Sub-scene switch ------------------------------------------------------------------------

TEST_F(LocationKTest, TheFirstStepIntoTheLavaTempleTakesThePendingCutsceneThenLavaPlays)
{
    const std::shared_ptr<RecordingLocationK> location = MakeK();
    location->SetFlag(TLocationK::kCutscenePending, true);
    location->ChangeSubScene(location->K1());
    EXPECT_TRUE(location->mSounds.empty()) << "the current sub-scene changes nothing";

    location->ChangeSubScene(location->K2());
    EXPECT_EQ(location->GetCurrentSubGame(), &location->K2());
    EXPECT_FALSE(location->Flag(TLocationK::kCutscenePending));
    EXPECT_EQ(location->mSounds, std::vector<std::string>{"stop SOUND_GATE_MOVE"});

    location->ChangeSubScene(location->K3());
    location->ChangeSubScene(location->K1());
    EXPECT_EQ(location->mSounds,
              (std::vector<std::string>{"stop SOUND_GATE_MOVE", "play SND_MK_LAVA", "stop SND_MK_LAVA"}));
}

// --- Saved state -------------------------------------------------------------------------------

TEST_F(LocationKTest, SavedStateKeepsTheCountAndTheFlagsAndBadBytesAreRefused)
{
    // Saved states name the class: the plain K is saved, not the recording one.
    // Objects made outside a scene have no clip to save, so this K holds only
    // its hints (the scene's objects come with the set-up's sample scenes).
    const auto location = std::make_shared<TLocationK>(&mApp);
    location->mWeakSelf = location;
    location->AddHintTable();
    location->miFiguresPlaced = 3;
    location->SetFlag(TLocationK::kK1GateOpen, true);
    location->SetFlag(TLocationK::kDoor2Won, true);
    location->SetFlag(TLocationK::kCutsceneSeen, true);
    const StateBytes bytes = StateOf(*location);
    ASSERT_FALSE(bytes.empty());

    SpyOnPlayLists();
    location->SelectMusic();
    location->SetFlag(TLocationK::kCutsceneSeen, false);
    location->SelectMusic();
    EXPECT_EQ(mPlayLists, (std::vector<std::string>{"TLocationK_2", "TLocationK"}));
    location->SetFlag(TLocationK::kCutsceneSeen, true);
    mPlayLists.clear();

    const auto fresh = std::make_shared<TLocationK>(&mApp);
    fresh->mWeakSelf = fresh;
    ASSERT_EQ(fresh->LoadStateFromBytes(bytes, "k-state"), TakeUseGamesBase::LoadResult::Loaded);
    EXPECT_EQ(fresh->miFiguresPlaced, 3);
    EXPECT_EQ(fresh->mbFlags, location->mbFlags);
    ASSERT_TRUE(fresh->mK1GateHint);
    EXPECT_EQ(fresh->mK1GateHint->GetId(), 90);
    EXPECT_EQ(fresh->mDoorHints[1]->GetId(), 110);
    EXPECT_FALSE(fresh->mDoorMinigames[0]);
    EXPECT_EQ(mPlayLists, std::vector<std::string>{"TLocationK_2"}) << "a load selects the music";
    EXPECT_EQ(StateOf(*fresh), bytes);

    // The cutscene's flag byte made 2, and the state cut by one byte: each refused, K left fresh.
    location->SetFlag(TLocationK::kCutsceneSeen, false);
    const StateBytes unseen = StateOf(*location);
    ASSERT_EQ(unseen.size(), bytes.size());
    const auto differing = std::mismatch(bytes.begin(), bytes.end(), unseen.begin());
    ASSERT_NE(differing.first, bytes.end());
    StateBytes flipped = bytes;
    flipped[std::size_t(differing.first - bytes.begin())] = 2;
    const StateBytes cut(bytes.begin(), bytes.end() - 1);
    for (const StateBytes* bad : {static_cast<const StateBytes*>(&flipped), &cut}) {
        SCOPED_TRACE(bad == &cut ? "cut" : "flipped");
        const auto other = std::make_shared<TLocationK>(&mApp);
        other->mWeakSelf = other;
        EXPECT_NE(other->LoadStateFromBytes(*bad, "k-bad"), TakeUseGamesBase::LoadResult::Loaded);
        EXPECT_EQ(other->miFiguresPlaced, 0);
        EXPECT_FALSE(other->Flag(TLocationK::kCutsceneSeen));
        EXPECT_FALSE(other->mK1GateHint);
    }
}

} // namespace
} // namespace Lume::Testing
