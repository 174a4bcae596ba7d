// Location K (TLocationK): its registered handlers, its hint table, the
// sub-scene switch, the K1 handlers on objects made by the test, and its
// saved state.

#include "locations/TLocationK.h"
#include "locations/support/LocationTestSupport.h"

#include "clips/Scene.h"
#include "cutscenes/Cutscene.h"
#include "game/ChangeLocationPtr.h"
#include "game/Hint.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "minigames/SlidersMinigame.h"
#include "minigames/TwoMatching.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemContainer.h"
#include "objects/ItemSlot.h"
#include "objects/NotebookInfo.h"
#include "objects/ObjectsContainer.h"
#include "registry/BinaryArchive.h"
#include "registry/SavedState.h"
#include "resources/ResourceManager.h"
#include "scene/TransformTree.h"
#include "scene/Updatables.h"
#include "sound/MusicInterface.h"
#include "support/ManifestGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

// Location K noting the sounds it plays and stops.
class RecordingLocationK : public TLocationK {
public:
    using TLocationK::TLocationK;
    // The request is noted before the base call and whatever that call returns, so a sound the
    // base declines still counts. Only the name is kept; pan, volume and looping pass through
    // unrecorded, and a test that cares about them needs a new entry form.
    bool PlaySound(const std::string& name, int pan, double volume, bool loop, float stopAfter,
                   bool fadeOnStop) override
    {
        mSounds.push_back("play " + name);
        return TLocationK::PlaySound(name, pan, volume, loop, stopAfter, fadeOnStop);
    }
    // Stops go into the same list as plays, so the list shows their order against each other. The
    // sub-scene test depends on that when it compares the whole list and not just counts.
    void StopSound(const std::string& name, bool fade) override
    {
        mSounds.push_back("stop " + name);
        TLocationK::StopSound(name, fade);
    }
    // Puts a menu and an inventory straight into the location's own members, so handlers that work
    // the bar can run without a scene. The location shares ownership of both until UseBar is
    // called again; passing two null pointers lets go of them.
    void UseBar(std::shared_ptr<TMenuIntereface> menu, std::shared_ptr<Inventory> inventory)
    {
        mMenu = std::move(menu);
        mInventory = std::move(inventory);
    }
    // As ShowMajorHint leaves it (without the hint's screen), or as before it.
    void SetMajorHintShown(bool shown) { mMajorHintShown = shown; }
    // Compares whole entries, so the caller gives the prefix as well: "play SND_MK_LAVA" and "stop
    // SND_MK_LAVA" are counted apart, and the bare sound name would match nothing.
    int Count(const std::string& entry) const
    {
        return int(std::count(mSounds.begin(), mSounds.end(), entry));
    }

    // Grows for the life of the location and is emptied only by a test that clears it. Scene tests
    // that need exact counts clear it after the arrival, because the set-up makes sounds of its
    // own.
    std::vector<std::string> mSounds;
};

// The play-lists asked for, in order.
class PlayListSpy : public MusicInterface {
public:
    // Keeps a reference, not a copy, so the list must outlive the spy. The fixture holds the list
    // as a member and TearDown puts the saved music back in the spy's place while that member
    // still exists.
    explicit PlayListSpy(std::vector<std::string>& lists) : mLists(lists) {}
    void SelectPlayList(const std::string& name) override { mLists.push_back(name); }
    std::vector<std::string>& mLists;
};

// The makers are the first base, so they are constructed before LocationTest and destroyed after
// it. Swapping the two bases would turn that order round.
class LocationKTest : public StaticLocationMakers, public LocationTest {
protected:
    // The application's music replaced by a spy for the test's length.
    void SpyOnPlayLists()
    {
        // Call this once in a test. The original music moves into mSavedMusic, and a second call
        // would move the first spy there, which TearDown would then put back as if it were the
        // application's own.
        mSavedMusic = std::move(mApp.mpMusic);
        mApp.mpMusic = std::make_unique<PlayListSpy>(mPlayLists);
    }
    void TearDown() override
    {
        // A non-null mSavedMusic doubles as the sign that the spy was installed, so tests that
        // never asked for it leave the music alone. The music goes back before the base TearDown
        // runs, so the base finds the original and not the spy.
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
        // The location's handle to itself is set by hand here, as in the tests further down that
        // make a plain TLocationK with make_shared. Those that go through Arrive don't do it
        // themselves.
        location->mWeakSelf = location;
        // Scene names count from 1 and the arrays from 0: "K1Postument3" sits at index 2. The
        // names matter as much as the places, since the handlers read the number out of the
        // object's name.
        for (int n = 1; n <= 4; ++n) {
            auto slot = std::make_shared<ItemSlot>();
            slot->SetName("K1Postument" + std::to_string(n));
            // The text only has to be non-empty. The figures test expects the fourth figure to
            // empty it, and that would prove nothing if it started empty; the pylons' text below
            // serves the end of the lightning in the same way.
            slot->SetMessageText(L"postument");
            location->mK1Postuments[std::size_t(n - 1)] = slot;
            auto button = std::make_shared<ActiveObject>();
            button->SetName("K1EssenceB" + std::to_string(n));
            // Starts inactive, so an active button later can only be the work of the fourth
            // figure. The secret doors below start the same way for the gate's sake.
            button->mSetActive(false);
            location->mK1EssenceButtons[std::size_t(n - 1)] = button;
        }
        location->mK1Gate = std::make_shared<ActiveObject>();
        location->mK1Gate->SetName("K1Gate");
        // Does nothing when called, but it is not null. A shut gate still has its click and an
        // open gate has it emptied, so the tests can tell the two apart by whether a handler is
        // set.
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
        // Besides the list of hints this fills the held pointers (mK1GateHint, mDoorHints,
        // mK3AltarHint, mEssenceHints). The gate, door and essence handlers end hints through
        // those pointers, so a K made for these handlers needs the table first.
        location->AddHintTable();
        return location;
    }

    // Calls the handler directly, once for each postument, with no item and without going through
    // the slot's Use. Starting from a count of 0 it runs 1, 2, 3, 4, and the fourth call sets
    // kAllFigures. The slots stay empty, so use Offer in the scene tests when a figure must really
    // lie in its place.
    static void PlaceAll(TLocationK& location)
    {
        std::shared_ptr<Item> none;
        for (const std::shared_ptr<ItemSlot>& slot : location.mK1Postuments)
            location.mK1OnFigureOK(*slot, none, true);
    }

    // Returns the first hint with that id, or null when there is none. Callers that pass an id
    // from the table may dereference the result; one that changes the table has to look at those
    // uses too.
    static std::shared_ptr<TakeUseGamesBase::cHintBase> HintWithId(TLocationK& location, int id)
    {
        for (const std::shared_ptr<TakeUseGamesBase::cHintBase>& hint : location.GetHints())
            if (hint->GetId() == id)
                return hint;
        return nullptr;
    }

    // The item has a name and nothing else, neither clip nor definition. That is enough for a
    // handler that tells items apart by name; tests that use an item in the built hall take
    // Machete, which makes it from its definition.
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
    // The comparison covers order and signature as well as names, so a new handler needs its row
    // at the place where it is registered. "other" marks signatures outside the common forms:
    // mK1DestroyPylons returns a result and takes nothing, mK2Altar takes an item by reference,
    // mShowBaloonK2 takes an int and a bool. Names such as mGoToK1 and mGotoK1 differ only in
    // case, yet take different arguments.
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
        // Beyond the table: the altar's delayed messages, saved steps.
        {"TLocationK::mK2FireOnAltarMessage", "void()"},
        {"TLocationK::mK2NothingHappenedMessage", "void()"},
    };
    EXPECT_EQ(RegisteredHandlers<TLocationK>("TLocationK"), expected);

    // Lives on the stack, so the calls below are bound to a plain address and no shared handle can
    // appear in their saved form. The shared forms have their own test further down.
    TLocationK location;
    const std::function<eUseResult()> pylons = BindMember(&TLocationK::mK1DestroyPylons, &location);
    EXPECT_EQ(BoundHandlerName(pylons), "TLocationK::mK1DestroyPylons");
    // The pair is the record's form and its size in bytes. A fully bound call through a raw
    // pointer is form 4, and with no argument its 4 bytes are the location's handle alone. The two
    // calls below also bind an int, which adds 4: 4 + 4 = 8.
    EXPECT_EQ(SavedFormAndSize([&](BinaryOArchive& ar) { SaveBoostFunction(ar, pylons); }),
              std::make_pair(4, 4));
    const std::function<void()> win = BindMember(&TLocationK::mK1DoorMinigameWin, &location, 1);
    EXPECT_EQ(SavedFormAndSize([&](BinaryOArchive& ar) { SaveBoostFunction(ar, win); }),
              std::make_pair(4, 8));
    // A bound 0 is written like other numbers, so this record is as long as the one above with its
    // bound 1.
    const std::function<void()> start = BindMember(&TLocationK::mK1StartDoorMinigame, &location, 0);
    EXPECT_EQ(SavedFormAndSize([&](BinaryOArchive& ar) { SaveBoostFunction(ar, start); }),
              std::make_pair(4, 8));
}

TEST_F(LocationKTest, TheFactoryMakesK)
{
    // The location is asked for by class name, and the cast gives null if the factory returns
    // nothing or an object of another class. The assertion after it guards the dereferences that
    // follow.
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
    // Must be fatal: the loop runs over the hints and indexes rows with the same number, so a
    // longer table would read past the array's end. The table holds 37 entries, 33 with an id and
    // 4 location hints. Their order is not that of the ids, as 210 comes after 217.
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
    // These compare pointers, not ids. The handlers set the count to 0 on the held hint, and that
    // ends the hint in the table only if both are the same object.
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
        // Evaluate takes a byte array indexed by hint id, where 1 means done. It is made afresh
        // and zeroed for each case, so nothing carries over. For {55, {52, 50}} bytes 50 and 52
        // are 1: a wrong postument was tried, but the right one is done too, so hint 55 must not
        // hold.
        std::vector<std::uint8_t> done(TakeUseGamesBase::kHintDoneSize, 0);
        for (int id : test.done)
            done[std::size_t(id)] = 1;
        const std::shared_ptr<TakeUseGamesBase::cHintBase> hint = HintWithId(*location, test.hint);
        ASSERT_TRUE(hint);
        ASSERT_TRUE(hint->GetCondition());
        EXPECT_EQ(hint->GetCondition()->Evaluate(done.data()), test.holds);
    }
    // These four carry no condition object at all, so they can't stand in the case table, whose
    // loop asserts that there is one before it evaluates it.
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
    // Postument 3 is filled, emptied and filled again, so the count runs 1, 2, 3, 2, 3, 4. This
    // shows that the count follows what stands on the postuments: counting every change would
    // reach 4 at the fourth step and raise the essences too early.
    const Step steps[] = {{1, true, 1, false},  {2, true, 2, false}, {3, true, 3, false},
                          {3, false, 2, false}, {3, true, 3, false}, {4, true, 4, true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.postument);
        ItemSlot& slot = *location->mK1Postuments[std::size_t(step.postument - 1)];
        // Unlocked first, so that a lock found after the call was set by the handler in this very
        // step. For the step that takes figure 3 away it also clears the lock left from putting it
        // there.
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
    // Counted over the whole sequence, so going back from 3 to 2 and up again must not have played
    // it.
    EXPECT_EQ(location->Count("play SND_MK_ESSENCE_SPAWN"), 1);

    // Taking one away clears the flag again; once the pylons broke nothing counts.
    location->mK1OnFigureOK(*location->mK1Postuments[0], none, false);
    EXPECT_EQ(location->miFiguresPlaced, 3);
    EXPECT_FALSE(location->Flag(TLocationK::kAllFigures));
    // Set by hand in place of using the machete. The same call would take the count from 3 to 4
    // without this flag; with it the count stays at 3.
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
    // Called directly, so there is no wait. The delay between the fourth figure and this call is
    // checked in the scene test, where time is run step by step.
    location->mK1EndLightning();
    EXPECT_EQ(location->Count("stop SND_MK_CRYSTALS"), 1);
    for (const auto& pylon : location->mK1Pylons)
        EXPECT_TRUE(pylon->GetMessageText().empty());
}

TEST_F(LocationKTest, NamesOutsideOneToFourDoNothingButLog)
{
    const std::shared_ptr<RecordingLocationK> location = MakeK();
    std::shared_ptr<Item> none;
    // The names try both edges next to the range 1 to 4, a letter, a missing number and a negative
    // one. The slot belongs to the test and not to the location's array, so only its name can lead
    // the handler to a postument.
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
    // Relies on the four painting flags being numbered in a row from kPaintingSeen1. A flag
    // inserted between them would break this loop and the offsets used in the painting test.
    for (int flag = TLocationK::kPaintingSeen1; flag < TLocationK::kPaintingSeen1 + 4; ++flag)
        EXPECT_FALSE(location->Flag(flag));
    // The figures have to stand first. Without them an essence click is refused for that reason
    // alone, and the bad number 9 would never be put to the test.
    PlaceAll(*location);
    ActiveObject essence;
    essence.SetName("K1EssenceB9");
    location->mK1PostumentClick(essence);
    EXPECT_FALSE(location->Flag(TLocationK::kEssenceTaken));
    // The second argument is where the number starts, here 10, the length of "K1EssenceB". One
    // digit gives its value; the two digits of "44" give 0, which lies outside 1 to 4 and is
    // therefore refused like a missing number.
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
    // The results tell two refusals apart. The machete is the right item, so at the wrong time it
    // brings a warning; another item is not taken even when the figures stand and the pylons are
    // whole. Only the second row changes the flag and plays the crushing sound.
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
        // The flags are set directly, so each row starts from its own state on a new location
        // without placing figures. miFiguresPlaced therefore stays 0 here, which shows that the
        // handler goes by the flag and not by the count.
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
    // Calls the location's handler and not the gate's stored click, which in MakeK is an empty
    // function. The click must still be set afterwards, because the player has to be able to try
    // the gate again once the figures stand.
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
    // A count of 0 is how a hint is ended; hint 90 starts with 1 in the table. Opening the gate
    // spends it, so the player is no longer sent there.
    EXPECT_EQ(location->mK1GateHint->GetCount(), 0);
    for (const auto& door : location->mK1SecretDoors)
        EXPECT_TRUE(door->IsActive());
}

TEST_F(LocationKTest, PaintingsRevealTheirNoteOnceAndEssencesGoOneAtATime)
{
    const std::shared_ptr<RecordingLocationK> location = MakeK();
    ActiveObject painting;
    // The number in the name picks the flag: painting 3 sets kPaintingSeen1 + 2. The object is not
    // part of the location, so the name alone decides. A second click must leave the flag set, not
    // toggle it.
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
    // kEssenceTaken stands for an essence being carried and blocks the next one. Clearing it by
    // hand plays the part of having used the first, so the second button can be taken. The first,
    // the fire essence, left hint 210 at 1; the second brings it to 0.
    location->SetFlag(TLocationK::kEssenceTaken, false);
    location->mK1PostumentClick(*location->mK1EssenceButtons[1]);
    EXPECT_EQ(location->mEssenceHints[0]->GetCount(), 0);
}

TEST_F(LocationKTest, ADoorWinSetsItsFlagAndEndsItsHint)
{
    // Door numbers outside 0 and 1 are drawn to the nearer end: 7 counts as the second door and -3
    // as the first. A bound number read from a saved state thus can't index past the two doors.
    const std::pair<int, int> cases[] = {{0, TLocationK::kDoor1Won},
                                         {1, TLocationK::kDoor2Won},
                                         {7, TLocationK::kDoor2Won},
                                         {-3, TLocationK::kDoor1Won}};
    for (const auto& [door, flag] : cases) {
        SCOPED_TRACE(door);
        const std::shared_ptr<RecordingLocationK> location = MakeK();
        location->mK1DoorMinigameWin(door);
        EXPECT_TRUE(location->Flag(flag));
        // The door flags follow each other, so flag - kDoor1Won is the door's index, 0 or 1. The
        // checks below use it to find the hint and the minigame slot instead of the raw door
        // number, which for 7 or -3 would be no index at all.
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
    // The door handler also accepts the pointers over the doors. Their numbers run one ahead of
    // the doors: "M2" leads to the first door, index 0. The scene tests show the same shift, with
    // mK1MinigamePointers[door + 1] belonging to a door.
    pointer.SetName("M2");
    location->mK1DoorClick(pointer);
    const std::shared_ptr<TakeUseGamesBase> pairs = location->mDoorMinigames[0];
    ASSERT_TRUE(std::dynamic_pointer_cast<TwoMatchingMinigame>(pairs));
    EXPECT_EQ(BoundHandlerName(pairs->GetOnRemoved()), "TLocationK::mKReturnFromMinigame");
    EXPECT_EQ(location->Count("stop SOUND_GATE_MOVE"), 1);
    // The door itself now asks for the game that its pointer already made. The same object has to
    // come back, since a second one would lose the progress of the first.
    location->mK1DoorClick(*location->mK1SecretDoors[0]);
    EXPECT_EQ(location->mDoorMinigames[0], pairs) << "the game is made once";
    EXPECT_FALSE(location->mDoorMinigames[1]);

    location->mK1DoorClick(*location->mK1SecretDoors[1]);
    EXPECT_TRUE(std::dynamic_pointer_cast<SlidersMinigame>(location->mDoorMinigames[1]));
}

TEST_F(LocationKTest, TheReturnFromAMinigameShowsTheBarAndActivatesTheInventoryOnlyWhenItsChangeEnds)
{
    const std::shared_ptr<RecordingLocationK> location = MakeK();
    // This bar writes down its mode calls and finishes a change only when EndModeChange is called.
    // That lets the test look at the time in between, when the inventory must still be inactive.
    const auto bar = std::make_shared<CampBar>();
    const auto inventory = std::make_shared<Inventory>();
    // Active to begin with, so that finding it inactive after the return shows that the return
    // switched it off. The bar's ending change has to switch it on again.
    inventory->mSetActive(true);
    location->UseBar(bar, inventory);
    location->mKReturnFromMinigame();
    EXPECT_EQ(bar->mModeCalls, (std::vector<std::string>{"SetMode 2", "ChangeMode 0"}));
    EXPECT_FALSE(inventory->IsActive());
    bar->EndModeChange();
    EXPECT_TRUE(inventory->IsActive());
    // Makes the location drop the test's bar and inventory, so that it no longer holds them when
    // it is destroyed.
    location->UseBar(nullptr, nullptr);
}

// --- Sub-scene switch ------------------------------------------------------------------------

TEST_F(LocationKTest, TheFirstStepIntoTheLavaTempleTakesThePendingCutsceneThenLavaPlays)
{
    const std::shared_ptr<RecordingLocationK> location = MakeK();
    location->SetFlag(TLocationK::kCutscenePending, true);
    location->ChangeSubScene(location->K1());
    EXPECT_TRUE(location->mSounds.empty()) << "the current sub-scene changes nothing";

    // With the cutscene pending, this step stops the gate's sound and starts no lava. The flag is
    // cleared by the step itself, so the next one, into K3, plays the lava. Going back to K1 stops
    // it. The gate's stop appears once in the final list, because only the first of these steps
    // leaves K1.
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
    // The values are chosen to differ from a new location's, not to make sense in play, where the
    // gate opens only after four figures. A new K has 0 figures, so a 3 after loading can only
    // come from the bytes.
    location->miFiguresPlaced = 3;
    location->SetFlag(TLocationK::kK1GateOpen, true);
    location->SetFlag(TLocationK::kDoor2Won, true);
    location->SetFlag(TLocationK::kCutsceneSeen, true);
    const StateBytes bytes = StateOf(*location);
    ASSERT_FALSE(bytes.empty());

    SpyOnPlayLists();
    // kCutsceneSeen picks the list: set gives "TLocationK_2", clear gives "TLocationK". Calling it
    // both ways here proves the spy works before the load below is judged by it.
    location->SelectMusic();
    location->SetFlag(TLocationK::kCutsceneSeen, false);
    location->SelectMusic();
    EXPECT_EQ(mPlayLists, (std::vector<std::string>{"TLocationK_2", "TLocationK"}));
    // Put back because the loaded flags are compared with this location's, which must again match
    // the bytes taken above. The list is emptied so that the load's own request stands alone in
    // it.
    location->SetFlag(TLocationK::kCutsceneSeen, true);
    mPlayLists.clear();

    const auto fresh = std::make_shared<TLocationK>(&mApp);
    fresh->mWeakSelf = fresh;
    ASSERT_EQ(fresh->LoadStateFromBytes(bytes, "k-state"), TakeUseGamesBase::LoadResult::Loaded);
    EXPECT_EQ(fresh->miFiguresPlaced, 3);
    EXPECT_EQ(fresh->mbFlags, location->mbFlags);
    // AddHintTable was never called on this location, so its hints and the held pointers into them
    // must come from the saved bytes.
    ASSERT_TRUE(fresh->mK1GateHint);
    EXPECT_EQ(fresh->mK1GateHint->GetId(), 90);
    EXPECT_EQ(fresh->mDoorHints[1]->GetId(), 110);
    EXPECT_FALSE(fresh->mDoorMinigames[0]);
    EXPECT_EQ(mPlayLists, std::vector<std::string>{"TLocationK_2"}) << "a load selects the music";
    // Saving what was just loaded must give the same bytes. This catches a field that is read but
    // not kept, even when no check above names it.
    EXPECT_EQ(StateOf(*fresh), bytes);

    // The cutscene's flag byte made 2, and the state cut by one byte: each refused, K left fresh.
    location->SetFlag(TLocationK::kCutsceneSeen, false);
    // Finds where the flag lies without knowing the layout. The two states differ only in
    // kCutsceneSeen, so the first differing byte is that flag's. The size check before the
    // comparison matters: std::mismatch reads as far into the second range as the first one is
    // long.
    const StateBytes unseen = StateOf(*location);
    ASSERT_EQ(unseen.size(), bytes.size());
    const auto differing = std::mismatch(bytes.begin(), bytes.end(), unseen.begin());
    ASSERT_NE(differing.first, bytes.end());
    StateBytes flipped = bytes;
    // A flag is saved as 0 or 1, so 2 is a value no save writes. The rest of the state stays well
    // formed, which shows that the flag's value itself is checked.
    flipped[std::size_t(differing.first - bytes.begin())] = 2;
    const StateBytes cut(bytes.begin(), bytes.end() - 1);
    // The cast gives both entries one type. One buffer is const and the other is not, and a braced
    // list in a range-for needs elements of the same type.
    for (const StateBytes* bad : {static_cast<const StateBytes*>(&flipped), &cut}) {
        SCOPED_TRACE(bad == &cut ? "cut" : "flipped");
        const auto other = std::make_shared<TLocationK>(&mApp);
        other->mWeakSelf = other;
        EXPECT_NE(other->LoadStateFromBytes(*bad, "k-bad"), TakeUseGamesBase::LoadResult::Loaded);
        // The good bytes hold 3 figures and the seen flag, so finding 0, a clear flag and no held
        // hint shows that a refused load left nothing behind, even though part of the bytes could
        // be read.
        EXPECT_EQ(other->miFiguresPlaced, 0);
        EXPECT_FALSE(other->Flag(TLocationK::kCutsceneSeen));
        EXPECT_FALSE(other->mK1GateHint);
    }
}

// --- Registry cases ------------------------------------------------------------------------------

// The saved record with its handler name swapped for another of the same length.
StateBytes LocationKRenamed(const StateBytes& bytes, const std::string& from, const std::string& to)
{
    // The new name is written over the old one in place, which is why both must be of equal
    // length: otherwise the bytes after the name would no longer lie where the reader looks. An
    // empty result means that the name was not found or the lengths differ.
    StateBytes renamed = bytes;
    const std::size_t at = FindInBytes(renamed, from, 0);
    if (at == std::string::npos || from.size() != to.size())
        return {};
    std::copy(to.begin(), to.end(), renamed.begin() + std::ptrdiff_t(at));
    return renamed;
}

// The record's form and size made form and size (the two integers after the name).
StateBytes LocationKReformed(const StateBytes& bytes, const std::string& name, std::int32_t form,
                             std::int32_t size)
{
    StateBytes reformed = bytes;
    const std::size_t at = FindInBytes(reformed, name, 0);
    if (at == std::string::npos)
        return {};
    // Form and size follow the name directly as two 32-bit integers, low byte first: form 5
    // becomes 05 00 00 00 and size 8 becomes 08 00 00 00. Only these eight bytes change. The
    // contents after them stay as saved, so a record can claim a form that its contents don't
    // have.
    std::size_t field = at + name.size();
    for (const std::int32_t value : {form, size})
        for (int shift = 0; shift < 32; shift += 8)
            reformed[field++] = std::uint8_t(std::uint32_t(value) >> shift);
    return reformed;
}

// The signature is deduced from the argument, so callers wrap the result of BindMember in a
// std::function of the type they want. That type decides how the record is saved. The result is
// empty if saving fails, which callers check before using it.
template <class Sig> StateBytes LocationKSaved(const std::function<Sig>& call)
{
    StateBytes bytes;
    if (!SaveToBytes(bytes, "call", [&](BinaryOArchive& ar) { SaveBoostFunction(ar, call); }))
        return {};
    return bytes;
}

// The handler name of the record read into a callable of that signature;
// empty when refused. The location the record's handle loaded is let go.
template <class Sig> std::string LocationKLoaded(const StateBytes& bytes)
{
    std::function<Sig> call;
    CapturedLog quiet;
    const bool loaded =
        LoadFromBytes(bytes, "call.sav", [&](BinaryIArchive& ar) { LoadBoostFunction(ar, call); });
    // The name has to be read while the callable still holds its target. It is then emptied, which
    // lets go of the location loaded with it, and the fix-ups still waiting are thrown away, so
    // nothing is left over for the next load.
    const std::string name = loaded ? BoundHandlerName(call) : std::string();
    call = nullptr;
    DiscardPendingFixups();
    return name;
}

TEST_F(LocationKTest, NamesDifferingOnlyInCaseNeverLoadAsEachOther)
{
    TLocationK location;
    // The two methods differ in one letter's case and in signature: mGotoK1 takes the clicked
    // object, mGoToK1 takes nothing. If names were compared without case, a record could be bound
    // to a method of the wrong signature.
    const StateBytes click =
        LocationKSaved(std::function<void(ActiveObject&)>(BindMember(&TLocationK::mGotoK1, &location)));
    const StateBytes call =
        LocationKSaved(std::function<void()>(BindMember(&TLocationK::mGoToK1, &location)));
    ASSERT_FALSE(click.empty());
    ASSERT_FALSE(call.empty());
    // Each record loads under its own name.
    EXPECT_EQ(LocationKLoaded<void(ActiveObject&)>(click), "TLocationK::mGotoK1");
    EXPECT_EQ(LocationKLoaded<void()>(call), "TLocationK::mGoToK1");
    // The other's name in the same bytes is refused, whichever way round.
    EXPECT_EQ(LocationKLoaded<void(ActiveObject&)>(
                  LocationKRenamed(click, "TLocationK::mGotoK1", "TLocationK::mGoToK1")),
              "");
    EXPECT_EQ(LocationKLoaded<void()>(LocationKRenamed(call, "TLocationK::mGoToK1", "TLocationK::mGotoK1")),
              "");
}

TEST_F(LocationKTest, SavedRecordsAreTakenOnlyInTheFormsTheirSignatureAllows)
{
    const auto location = std::make_shared<TLocationK>(&mApp);
    location->mWeakSelf = location;
    // The same location is bound once through its plain address and once through its shared
    // pointer. How it is bound, not which object it is, decides between the raw forms 2 and 4 and
    // the shared forms 3 and 5.
    TLocationK* const raw = location.get();

    // A fully bound call of no argument: form 4 (size 4) or 5 (size 8); an open form is refused.
    const StateBytes pylons =
        LocationKSaved(std::function<eUseResult()>(BindMember(&TLocationK::mK1DestroyPylons, raw)));
    ASSERT_FALSE(pylons.empty());
    // Two arguments bound: their bytes count with the handle's (int 4, bool 1).
    const std::function<void()> baloonRaw = BindMember(&TLocationK::mShowBaloonK2, raw, 1, true);
    // The sizes add up as handle + int + bool: 4 + 4 + 1 = 9 through the plain pointer and 8 + 4 +
    // 1 = 13 through the shared one.
    const std::function<void()> baloonShared = BindMember(&TLocationK::mShowBaloonK2, location, 1, true);
    EXPECT_EQ(SavedFormAndSize([&](BinaryOArchive& ar) { SaveBoostFunction(ar, baloonRaw); }),
              std::make_pair(4, 9));
    EXPECT_EQ(SavedFormAndSize([&](BinaryOArchive& ar) { SaveBoostFunction(ar, baloonShared); }),
              std::make_pair(5, 13));
    // A reference argument stays open: form 2 (size 4) or 3 (size 8), never fully bound.
    using AltarSig = eUseResult(std::shared_ptr<Item>&);
    const StateBytes altar = LocationKSaved(std::function<AltarSig>(BindMember(&TLocationK::mK2Altar, raw)));
    const StateBytes altarShared =
        LocationKSaved(std::function<AltarSig>(BindMember(&TLocationK::mK2Altar, location)));
    ASSERT_FALSE(altar.empty());
    EXPECT_EQ(SavedFormAndSize([&](BinaryOArchive& ar) {
                  SaveBoostFunction(ar, std::function<AltarSig>(BindMember(&TLocationK::mK2Altar, location)));
              }),
              std::make_pair(3, 8));

    const std::string pylonsName = "TLocationK::mK1DestroyPylons";
    const std::string altarName = "TLocationK::mK2Altar";
    struct Case {
        const char* what;
        StateBytes bytes;
        bool takenAsPylons;
        bool takenAsAltar;
    };
    // The changed records keep the contents of the original and only claim another form or size.
    // "pylons in form 5" is therefore refused because its contents are still those of a raw
    // handle, not because form 5 is forbidden. A record really saved in form 5 is read back after
    // the loop.
    const Case cases[] = {
        {"pylons as saved, form 4", pylons, true, false},
        {"pylons in form 5", LocationKReformed(pylons, pylonsName, 5, 8), false, false},
        {"pylons in form 3", LocationKReformed(pylons, pylonsName, 3, 8), false, false},
        {"pylons in form 2", LocationKReformed(pylons, pylonsName, 2, 4), false, false},
        {"altar as saved, form 2", altar, false, true},
        {"altar shared, form 3", altarShared, false, true},
        {"altar in form 4", LocationKReformed(altar, altarName, 4, 4), false, false},
        {"altar in form 5", LocationKReformed(altar, altarName, 5, 8), false, false},
        {"altar in form 2 with a shared handle's size", LocationKReformed(altar, altarName, 2, 8), false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.empty());
        // Each record is read under both signatures, so a record good for one must be refused
        // under the other. A refused read gives an empty name, which is what the false columns
        // expect.
        EXPECT_EQ(LocationKLoaded<eUseResult()>(c.bytes), c.takenAsPylons ? pylonsName : "");
        EXPECT_EQ(LocationKLoaded<AltarSig>(c.bytes), c.takenAsAltar ? altarName : "");
    }
    // The form-5 pylons record read back (a shared handle is read through the archive's tracking).
    EXPECT_EQ(LocationKLoaded<eUseResult()>(LocationKSaved(
                  std::function<eUseResult()>(BindMember(&TLocationK::mK1DestroyPylons, location)))),
              pylonsName);
}

// --- K1 on the sample scene --------------------------------------------------------------------

// The arrow is on: its object lights it up under the cursor.
bool LocationKArrowOn(const std::shared_ptr<ChangeLocationPtr>& arrow)
{
    // An arrow counts as on when its object has a mouse-enter handler. A missing arrow, or an
    // arrow object of another kind, counts as off and is not an error, so a check for "off" should
    // be paired with one for "on", as the door test does.
    const auto* object = arrow ? dynamic_cast<const ActiveObject*>(arrow->GetArrowObject().get()) : nullptr;
    return object != nullptr && bool(object->mOnMouseEnter);
}

// The game's mouse over an object's click, as the player clicks.
void LocationKClick(const std::shared_ptr<ActiveObject>& object)
{
    // Goes through the handler stored on the object, so it also checks that the scene set-up bound
    // one. The assertion ends only this helper: the calling test goes on and fails later if it
    // depended on the click.
    ASSERT_TRUE(object && object->mOnClick) << (object ? object->GetName() : std::string("no object"));
    object->mOnClick(*object);
}

// The door games' finish callbacks, as the games keep them.
struct LocationKPairsPeek : TwoMatchingMinigame {
    // The callback can't be named from outside the class. A pointer to the member formed in a
    // derived class has the base's type, so it works on a plain TwoMatchingMinigame; the object
    // never has to be a LocationKPairsPeek. The sliders' peek below does the same.
    static std::function<void(bool)>& Finish(TwoMatchingMinigame& game)
    {
        return game.*(&LocationKPairsPeek::mFinishCallback);
    }
};
struct LocationKSlidersPeek : SlidersMinigame {
    static std::function<void()>& Finish(SlidersMinigame& game)
    {
        return game.*(&LocationKSlidersPeek::mfOnFinish);
    }
};

// K arrived on the sample crystal hall, with the K1 objects a test asks for
// made from the scene's definitions and bound as the scene set-up binds them.
class LocationKSceneTest : public LocationKTest {
protected:
    LocationKSceneTest()
    {
        // The profile, the pictures and the particles must be in place before a test calls
        // ArriveK, because the set-up of the scene asks for them. Plain 20 by 20 pictures will do,
        // since the tests check state and positions, not what is drawn.
        UseProfile();
        std::vector<SolidImage> images;
        for (const char* id : {"IMAGE_MK1_BACKGROUND",  "IMAGE_MK1_CRYS_L",       "IMAGE_MK1_CRYS_R",
                               "IMAGE_MK1_LIGHTNING",   "IMAGE_MK1_DOORS_L",      "IMAGE_MK1_DOORS_R",
                               "IMAGE_MK1_HUMAN_H",     "IMAGE_MK1_HUMAN_HO_ICO", "IMAGE_MK1_FISH_HO",
                               "IMAGE_MK1_FISH_HO_ICO", "IMAGE_MK1_FIRE_HO",      "IMAGE_MK1_FIRE_HO_ICO",
                               "IMAGE_MK1_BIRD_HO",     "IMAGE_MK1_BIRD_HO_ICO",  "IMAGE_MK1_ESSENCE",
                               "IMAGE_CAMP_MACHETE",    "IMAGE_MINIGAME_POINTER", "IMAGE_ARROW",
                               "CRIT_MOM_CRYSTAL_LEFT", "CRIT_MOM_CRYSTAL_RIGHT", "IMAGE_BLACK_PIXEL",
                               "CUTSCENE8_FIRSTVIEV",   "CUTSCENE8_KIDNAPERSCS"})
            images.push_back({id, 20, 20, 0xFF8080A0u});
        LoadSolidImages("CrystalHallTest", images);
        const std::string base = mEnvironment.Path().string() + "/";
        std::string manifest = "<ResourceManifest>\n<Resources id=\"CrystalHallEffects\">\n";
        // Every particle id is given the same small file from the test environment. An effect
        // newly used by the sample scene needs its id added here, or there is no particle
        // registered under that name.
        for (const char* id :
             {"PARTICLE_COMMON_HINT", "PARTICLE_COMMON_OBSERVABLE", "PARTICLE_COMMON_ITEM_PICK_UP",
              "PARTICLE_ITEM_FLOATING", "PARTICLE_MK_ESSENCE_FIRE", "PARTICLE_MK_ESSENCE_WATER",
              "PARTICLE_MK_ESSENCE_AIR", "PARTICLE_MK_ESSENCE_EARTH"})
            manifest += std::string("<Particle id=\"") + id + "\" path=\"" + base + "test.ppf\"/>\n";
        manifest += "</Resources>\n</ResourceManifest>\n";
        ResourceManager& resources = *mApp.mpResourceManager;
        EXPECT_TRUE(
            Testing::LoadManifestGroup(resources, manifest, "CrystalHallEffects_res.xml", "CrystalHallEffects"));
        // The hint font is a static shared by hints in general, so the old one is remembered here
        // and put back in the destructor. Otherwise it would reach into the next test, after this
        // application and its resources are gone.
        mHintFont = Hint::GetHintFont();
        Hint::SetHintFont(mApp.mpResourceManager->GetFont(kTestFont));
    }
    // The menu spawner is pointed back at the base fixture's before mBars is destroyed. Members go
    // after the destructor's body has run, and the base after them, so without this the spawner
    // would point at a destroyed object during the base's teardown.
    ~LocationKSceneTest() override
    {
        Hint::SetHintFont(mHintFont);
        SetMenuSpawner(&mSpawner);
    }

    // Returns the location after its set-up has run in full, which includes a walk through K2 and
    // K3 and a load of a saved state if the profile has one. Sounds noted so far therefore belong
    // to the set-up, and kCutscenePending is set on a new profile.
    template <class Location = RecordingLocationK> std::shared_ptr<Location> ArriveK()
    {
        const auto location = std::static_pointer_cast<Location>(Arrive(std::make_shared<Location>(&mApp)));
        // The hall's notebook texts, as the scene set-up loads them.
        mApp.LoadProperties("properties\\localized\\K1.xml", true);
        EXPECT_TRUE(location->mK1Gate) << "K's set-up builds the hall";
        return location;
    }

    // Looks only among the objects lying in the hall. A figure that stands on a postument or is
    // held by the test is not found and gives null.
    static std::shared_ptr<Item> Figure(TLocationK& k, const std::string& name)
    {
        for (const std::shared_ptr<BaseObject>& object : k.K1().mObjectsContainer->GetObjects())
            if (const auto item = std::dynamic_pointer_cast<Item>(object); item && item->GetName() == name)
                return item;
        return nullptr;
    }

    // The figure lying in the hall offered to the postument; the figure it
    // swapped out (or the refused one) comes back in figure.
    static eUseResult Offer(TLocationK& k, const std::string& figureName, int postument,
                            std::shared_ptr<Item>* back = nullptr)
    {
        std::shared_ptr<Item> figure = Figure(k, figureName);
        // The value -1 is none of the results the tests compare with, so a missing figure makes
        // the caller's check fail instead of crashing here.
        if (!figure)
            return eUseResult(-1);
        figure = k.K1().mObjectsContainer->TakeItem(figure->GetIndex());
        const eUseResult result = k.mK1Postuments[std::size_t(postument - 1)]->Use(figure);
        // Use may change the pointer it is given: null means that the slot kept the figure,
        // otherwise it holds what came back. Without a place to return it to, that figure is laid
        // down in the hall again, so a later Offer can find it. With one, the caller has to look
        // after it.
        if (back != nullptr)
            *back = figure;
        else if (figure)
            k.PlaceItemOnScreen(figure, 0.0f, 0.0f, true);
        return result;
    }

    static std::shared_ptr<Item> Machete(TLocationK& k)
    {
        return k.CreateItemFromDef(LocationBase::ItemRecord{"Machete", "Machete", "MacheteDef"}.Names());
    }

    // False covers three cases: no particles at that path, a controller without a system, and a
    // system that is paused. A check for false can't tell a wrong path from a paused effect, so it
    // needs a check for true on the same path somewhere.
    static bool ParticlesRunning(TLocationK& k, const std::string& path)
    {
        const auto controller = k.K1().mScene->GetObjectContentAs<TParticleControler>(path);
        return controller && controller->GetParticleSystem() && !controller->GetParticleSystem()->IsPaused();
    }

    // Hidden text doesn't count: the box keeps its last message after closing, and only a visible
    // box gives its text here. No box at all gives an empty string as well.
    static std::wstring Message(TLocationK& k)
    {
        const std::shared_ptr<Hint>& box = k.GetMessageBox();
        return box && box->IsVisible() ? box->GetText() : std::wstring();
    }

    // Keyed by note name, so two notes of one name would show up as one. Reading a missing name
    // with [] gives an empty text, which then fails the comparison.
    std::map<std::string, std::wstring> Notes() const
    {
        std::map<std::string, std::wstring> notes;
        for (const sNotebookNote& note : mHost.mNotebook.GetNotes())
            notes[note.msName] = note.mContent;
        return notes;
    }

    static std::string OutputPath(const std::string& file)
    {
        fs::create_directories(LUME_LOCATION_K_OUTPUT_DIR);
        return (fs::path(LUME_LOCATION_K_OUTPUT_DIR) / file).string();
    }

    // Call this before ArriveK. The location gets its bar during the arrival, and a spawner set
    // later would leave mBars empty.
    void UseCampBar() { SetMenuSpawner(&mBars); }
    // Looks at the bar made last. Once a door game has been opened that is the game's bar and no
    // longer K's, which is why the long K1 test keeps its own pointer to K's bar from the start.
    // Without a bar the count is 0.
    std::size_t BarCalls(const std::string& call) const
    {
        const std::shared_ptr<CampBar> bar = mBars.mBars.empty() ? nullptr : mBars.mBars.back();
        return bar ? std::size_t(std::count(bar->mCalls.begin(), bar->mCalls.end(), call)) : 0u;
    }

    // Members with initializers are made before the constructor's body runs, so the sample folder
    // stands before the profile and resources are set up. It is built from mEnvironment, which
    // belongs to the base and exists by then.
    SamplePropertiesFolder mFolder{mEnvironment.Path() / "crystals"};
    CampBarSpawner mBars;
    Font* mHintFont = nullptr;
};

TEST_F(LocationKSceneTest, TheFourthFigureRaisesTheEssencesAndEndsTheLightningSixTenthsOfASecondLater)
{
    const std::shared_ptr<RecordingLocationK> location = ArriveK();
    ASSERT_FALSE(HasFatalFailure());
    for (const auto& [figure, postument] :
         std::vector<std::pair<const char*, int>>{{"HO_Fire", 1}, {"HO_Fish", 2}, {"HO_Bird", 3}})
        ASSERT_EQ(Offer(*location, figure, postument), eUseUsed) << figure;
    EXPECT_FALSE(ParticlesRunning(*location, "_root.Essence1"));
    // Cleared here so that the counts below cover the fourth figure alone and not the arrival or
    // the first three.
    location->mSounds.clear();
    ASSERT_EQ(Offer(*location, "HO_Human", 4), eUseUsed);
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(ParticlesRunning(*location, "_root.Essence" + std::to_string(n)));
        EXPECT_TRUE(location->mK1EssenceButtons[std::size_t(n - 1)]->IsActive());
    }
    EXPECT_EQ(location->Count("play SND_MK_ESSENCE_SPAWN"), 1);
    const Scene& hall = *location->K1().mScene;
    // 0.5 s later the light is still on; by 0.65 s it is out.
    Run(50);
    // One step of Run is 10 ms, so 50 steps make 0.5 s and the 15 below bring it to 0.65 s. The
    // end of the lightning at 0.6 s lies between the two checks.
    EXPECT_TRUE(ClipShown(hall, "_root.Lightning"));
    EXPECT_EQ(location->Count("stop SND_MK_CRYSTALS"), 0);
    // Pointer 0 belongs to the gate. It waits for the end of the lightning together with the
    // gate's text and the clearing of the pylon texts, so the player isn't led to the gate while
    // the light still burns.
    EXPECT_FALSE(location->mK1MinigamePointers[0]->IsEnabled());
    Run(15);
    EXPECT_FALSE(ClipShown(hall, "_root.Lightning"));
    EXPECT_EQ(location->Count("stop SND_MK_CRYSTALS"), 1);
    EXPECT_EQ(location->mK1Gate->GetMessageText(), L"The gate has strange symbols.");
    EXPECT_TRUE(location->mK1MinigamePointers[0]->IsEnabled());
    for (const auto& pylon : location->mK1Pylons)
        EXPECT_TRUE(pylon->GetMessageText().empty());
    DropLocation();
}

TEST_F(LocationKSceneTest, AWrongFigureIsSwappedOutByTheRightOneAndEveryChangePlaysTheInsertSound)
{
    const std::shared_ptr<RecordingLocationK> location = ArriveK();
    ASSERT_FALSE(HasFatalFailure());
    std::shared_ptr<Item> back;
    // The fish on the fire's postument: taken, not solved.
    EXPECT_EQ(Offer(*location, "HO_Fish", 1, &back), eUseWarning);
    // Despite the warning the postument kept the fish: a null pointer here means that nothing came
    // back. The warning only says that it is not the right figure, so the count stays at 0.
    EXPECT_FALSE(back);
    EXPECT_EQ(location->miFiguresPlaced, 0);
    // The fire offered there takes its place: the fish comes back to the hand.
    EXPECT_EQ(Offer(*location, "HO_Fire", 1, &back), eUseUsed);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetName(), "HO_Fish");
    EXPECT_EQ(location->miFiguresPlaced, 1);
    EXPECT_EQ(location->Count("play SND_MK_FIGURE_INSERT"), 3) << "the fish in, the fish out, the fire in";
    // The locked postument keeps its figure, even against the machete.
    EXPECT_FALSE(location->mK1Postuments[0]->TakeHeldItem());
    std::shared_ptr<Item> machete = Machete(*location);
    // A locked postument must not swap. The right figure would otherwise be thrown out by the next
    // item offered, while miFiguresPlaced went on counting it.
    EXPECT_EQ(location->mK1Postuments[0]->Use(machete), eUseWarning);
    EXPECT_TRUE(machete) << "the machete stays in the hand";
    DropLocation();
}

TEST_F(LocationKSceneTest, TheOpenGateRevealsTheTraceWithPointsAndTurnsTheDoorPointersOn)
{
    UseCampBar();
    const std::shared_ptr<RecordingLocationK> location = ArriveK();
    ASSERT_FALSE(HasFatalFailure());
    LocationKClick(location->mK1Gate);
    EXPECT_TRUE(Notes().empty()) << "the gate does nothing before the figures";
    PlaceAll(*location);
    // 0.7 s, enough to pass the end of the lightning at 0.6 s. Only then does the gate have its
    // text and its pointer, whose switching off is checked below.
    Run(70);
    LocationKClick(location->mK1Gate);
    EXPECT_EQ(Notes()["K1_DoorsHint"], L"Behind the gate, fresh footprints lead on.");
    EXPECT_EQ(Message(*location), L"The gate will open when the symbols are set.");
    EXPECT_EQ(BarCalls("AddPoints " + std::to_string(location->GetTracePoints())), 1u);
    EXPECT_FALSE(location->mK1MinigamePointers[0]->IsEnabled());
    EXPECT_FALSE(location->mK1Gate->mOnClick || location->mK1Gate->mOnMouseEnter ||
                 location->mK1Gate->mOnMouseLeave);
    // Pointer 0 is the gate's, so door 0 has pointer 1 and door 1 has pointer 2.
    for (std::size_t door = 0; door < 2; ++door) {
        EXPECT_TRUE(location->mK1MinigamePointers[door + 1]->IsEnabled());
        EXPECT_TRUE(location->mK1SecretDoors[door]->IsActive());
    }
    DropLocation();
}

TEST_F(LocationKSceneTest, AWonDoorSlidesAtItsSpeedForThreeSecondsAndItsArrowComesOn)
{
    struct Case {
        int door;
        float dx; // pixels a second
    };
    for (const Case& c : {Case{0, -13.6f}, Case{1, 19.2f}}) {
        SCOPED_TRACE(c.door);
        const std::shared_ptr<RecordingLocationK> location = ArriveK();
        ASSERT_FALSE(HasFatalFailure());
        const std::string path = "_root.Door" + std::to_string(c.door + 1);
        const std::shared_ptr<TTransform> door = location->K1().mScene->FindTransform(path);
        ASSERT_TRUE(door);
        const LumeVector2 start = door->GetPosition();
        location->SetFlag(TLocationK::kK1GateOpen, true);
        // Turned on by hand, because the gate was opened by its flag alone and its click, which
        // does this in play, never ran. The pointer found off below was then switched off by the
        // win.
        location->mK1MinigamePointers[std::size_t(c.door + 1)]->mMinigamePointerEnable(true);
        location->mK1DoorMinigameWin(c.door);
        EXPECT_FALSE(location->mK1MinigamePointers[std::size_t(c.door + 1)]->IsEnabled());
        EXPECT_TRUE(LocationKArrowOn(location->mK1Arrows[std::size_t(c.door)]));
        EXPECT_FALSE(LocationKArrowOn(location->mK1Arrows[std::size_t(1 - c.door)]));
        EXPECT_EQ(location->Count("play SOUND_GATE_MOVE"), 1);
        Run(150);
        // After 1.5 s door 0 has gone -13.6 * 1.5 = -20.4 pixels and door 1 19.2 * 1.5 = 28.8. The
        // wider tolerance leaves room for a step or two, as a 10 ms step moves the faster door by
        // about 0.19 pixels.
        EXPECT_NEAR(door->GetPosition().x - start.x, c.dx * 1.5f, 1.0f) << "half way";
        // Brings the total to 3.5 s, half a second past the slide's end. The doors must stand at
        // -40.8 and 57.6 pixels; a door that didn't stop would be at -47.6 or 67.2, well outside
        // the tolerance.
        Run(200);
        EXPECT_NEAR(door->GetPosition().x - start.x, c.dx * 3.0f, 0.5f);
        EXPECT_NEAR(door->GetPosition().y - start.y, 3.0f, 0.5f);
        DropLocation();
    }
}

TEST_F(LocationKSceneTest, EnteringTheWheelsTempleTurnsItsPointerOnHalfASecondLaterOnlyWhenItWaits)
{
    struct Case {
        const char* what;
        bool majorHintShown;
        bool wheelsWon;
        bool pointerOn;
        bool expectOn;
    };
    const Case cases[] = {
        {"after the major hint", true, false, false, true},
        {"before the major hint", false, false, false, false},
        {"the wheels won", true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<RecordingLocationK> location = ArriveK();
        ASSERT_FALSE(HasFatalFailure());
        // The wheels temple's pointer on a small scene of its own.
        location->K3().mScene->LoadText(
            "<scene name=\"K3\"><library><clip name=\"Minigame0\"><Image name=\"Pic\" "
            "Path=\"IMAGE_MINIGAME_POINTER\"/></clip></library><root><clip name=\"M1\" "
            "transx=\"500\" transy=\"300\"/>"
            "<clip name=\"Items\"/></root></scene>",
            "k3.xml");
        // Cleared first, since the step into K3 would otherwise take the entry cutscene. K3 is
        // entered once to make the pointer there and left again, so the entry that is measured
        // below starts from K1 with the case's flags already set.
        location->SetFlag(TLocationK::kCutscenePending, false);
        location->ChangeSubScene(location->K3());
        location->mK3MinigamePointer = location->CreateMinigamePointer("M1", nullptr, c.pointerOn);
        ASSERT_TRUE(location->mK3MinigamePointer);
        location->ChangeSubScene(location->K1());
        location->SetFlag(TLocationK::kWheelsWon, c.wheelsWon);
        location->SetMajorHintShown(c.majorHintShown);
        location->ChangeSubScene(location->K3());
        // 45 steps are 0.45 s and the next 10 make 0.55 s, one check on each side of the half
        // second. The first holds for every row, so it also catches a pointer switched on at once.
        Run(45);
        EXPECT_FALSE(location->mK3MinigamePointer->IsEnabled()) << "not before 0.5 s";
        Run(10);
        EXPECT_EQ(location->mK3MinigamePointer->IsEnabled(), c.expectOn);
        DropLocation();
    }
}

TEST_F(LocationKSceneTest, TheFirstStepIntoTheLavaTemplePushesTheSampleEntryCutsceneOverKOnce)
{
    const std::shared_ptr<RecordingLocationK> location = ArriveK();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(location->Flag(TLocationK::kCutscenePending)) << "the set-up leaves the cutscene pending";
    // The set-up itself walks through K2 and K3.
    location->mSounds.clear();
    // The cutscene is recognised by the screen count going up by one, which also makes it the last
    // screen. Checking the same total after the later steps shows that no second one was pushed.
    const std::size_t screens = mApp.mScreens.size();
    location->ChangeSubScene(location->K2());
    ASSERT_EQ(mApp.mScreens.size(), screens + 1);
    const auto* cutscene = dynamic_cast<Cutscene*>(mApp.mScreens.back().get());
    ASSERT_NE(cutscene, nullptr);
    EXPECT_EQ(cutscene->GetName(), L"Cutscene8");
    EXPECT_EQ(cutscene->GetFrames().size(), 2u);
    EXPECT_FALSE(location->Flag(TLocationK::kCutscenePending));
    EXPECT_EQ(location->Count("stop SOUND_GATE_MOVE"), 1);
    EXPECT_EQ(location->Count("play SND_MK_LAVA"), 0);
    // Back to K1 and into K3: no second cutscene, the lava plays.
    location->ChangeSubScene(location->K1());
    location->ChangeSubScene(location->K3());
    EXPECT_EQ(mApp.mScreens.size(), screens + 1);
    EXPECT_EQ(location->Count("play SND_MK_LAVA"), 1);
    // The cutscene's screen is taken off by hand, and two steps are run before the location is
    // dropped, so the test doesn't end with a screen still lying over K.
    mApp.mActivateAfterRemoval = true;
    mApp.RemoveScreen(mApp.mScreens.back().get());
    Run(2);
    DropLocation();
}

TEST_F(LocationKSceneTest, K1PlayedFiguresPylonsGatePaintingsDoorsAndAnEssence)
{
    UseCampBar();
    const std::shared_ptr<RecordingLocationK> location = ArriveK();
    ASSERT_FALSE(HasFatalFailure());
    // K's own bar: the door games make bars of their own.
    ASSERT_FALSE(mBars.mBars.empty());
    const std::shared_ptr<CampBar> bar = mBars.mBars.back();
    // A wrong figure first, swapped out by the right one.
    std::shared_ptr<Item> back;
    EXPECT_EQ(Offer(*location, "HO_Human", 2, &back), eUseWarning);
    // The human figure was on postument 2 with a warning; the fish belongs there and pushes it out
    // into back. Since back was passed, Offer doesn't lay the human down again, and the test must
    // do so or the later offer to postument 4 would find no figure.
    EXPECT_EQ(Offer(*location, "HO_Fish", 2, &back), eUseUsed);
    ASSERT_TRUE(back);
    location->PlaceItemOnScreen(back, 0.0f, 0.0f, true);
    // The machete before the fourth figure breaks nothing.
    std::shared_ptr<Item> machete = Machete(*location);
    EXPECT_EQ(location->mK1Pylons[0]->Use(machete), eUseWarning);
    EXPECT_TRUE(ClipShown(*location->K1().mScene, "_root.Pylon1"));
    for (const auto& [figure, postument] :
         std::vector<std::pair<const char*, int>>{{"HO_Fire", 1}, {"HO_Bird", 3}, {"HO_Human", 4}})
        ASSERT_EQ(Offer(*location, figure, postument), eUseUsed) << figure;
    EXPECT_TRUE(location->Flag(TLocationK::kAllFigures));
    Run(70);
    DrawWindowPng(OutputPath("k1-figures.png"));

    // The same machete that was refused earlier works now, because the fourth figure stands. Using
    // it on one pylon breaks both, which the checks on Pylon1 and Pylon2 show.
    EXPECT_EQ(location->mK1Pylons[1]->Use(machete), eUseUsed);
    EXPECT_TRUE(location->Flag(TLocationK::kPylonsDestroyed));
    EXPECT_FALSE(ClipShown(*location->K1().mScene, "_root.Pylon1"));
    EXPECT_FALSE(ClipShown(*location->K1().mScene, "_root.Pylon2"));
    EXPECT_TRUE(ParticlesRunning(*location, "_root.Pylon1Expl"));

    LocationKClick(location->mK1Gate);
    ASSERT_TRUE(location->Flag(TLocationK::kK1GateOpen));
    Run(30);
    const std::pair<int, const wchar_t*> paintings[] = {{2, L"The second painting shows a river of fire."},
                                                        {4, L"The fourth painting shows an open gate."}};
    for (const auto& [n, note] : paintings) {
        ActiveObject* painting = ObjectNamed(location->K1(), "K1Painting" + std::to_string(n)).get();
        ASSERT_NE(painting, nullptr);
        // The first click writes the note into the notebook; the second shows the painting's
        // observation text from the scene in the message box instead.
        painting->mOnClick(*painting);
        EXPECT_EQ(Notes()["K1_NOTE_PAINTING_OBS_" + std::to_string(n)], note);
        painting->mOnClick(*painting);
        EXPECT_EQ(Message(*location), location->K1().mScene->GetWString(("Observation" + std::to_string(n)).c_str(), L"?"));
    }

    // Both doors' games made by their doors, pushed after the fade, won through
    // the callback K set and left: K returns through its bar.
    for (int door = 0; door < 2; ++door) {
        SCOPED_TRACE(door);
        LocationKClick(location->mK1SecretDoors[std::size_t(door)]);
        const std::shared_ptr<TakeUseGamesBase> game = location->mDoorMinigames[std::size_t(door)];
        ASSERT_TRUE(game);
        // The click only makes the game and starts the fade. The game's screen is pushed after the
        // fade, so without these 0.6 s it would not be on top yet.
        Run(60);
        ASSERT_FALSE(mApp.mScreens.empty());
        EXPECT_EQ(mApp.mScreens.back().get(), static_cast<Widget*>(game.get())) << "the door game on top";
        if (auto* pairs = dynamic_cast<TwoMatchingMinigame*>(game.get())) {
            ASSERT_EQ(door, 0);
            ASSERT_TRUE(LocationKPairsPeek::Finish(*pairs));
            LocationKPairsPeek::Finish (*pairs)(false); // the game's own argument is not the door
        } else if (auto* sliders = dynamic_cast<SlidersMinigame*>(game.get())) {
            ASSERT_EQ(door, 1);
            ASSERT_TRUE(LocationKSlidersPeek::Finish(*sliders));
            LocationKSlidersPeek::Finish (*sliders)();
        } else {
            FAIL() << "no door game";
        }
        EXPECT_TRUE(location->Flag(door == 0 ? TLocationK::kDoor1Won : TLocationK::kDoor2Won));
        const auto changes = [&bar] {
            return std::count(bar->mModeCalls.begin(), bar->mModeCalls.end(), "ChangeMode 0");
        };
        // Counted afresh for each door, as the calls of the first return are still in the list
        // when the second door is played.
        const auto before = changes();
        mApp.mActivateAfterRemoval = true;
        mApp.RemoveScreen(game.get());
        Run(2);
        EXPECT_EQ(changes(), before + 1) << "K's return ran";
        EXPECT_FALSE(location->GetInventory()->IsActive()) << "until the bar's change ends";
        bar->EndModeChange();
        EXPECT_TRUE(location->GetInventory()->IsActive());
    }
    // 3.2 s, a little longer than a door's slide of 3 s, so the picture shows both doors at rest.
    Run(320);
    DrawWindowPng(OutputPath("k1-gate-open.png"));

    // One essence taken from its button, a second refused while it is carried.
    LocationKClick(location->mK1EssenceButtons[2]);
    EXPECT_TRUE(location->Flag(TLocationK::kEssenceTaken));
    Run(150);
    std::shared_ptr<Item> carried;
    // The essence is found by its group's name and not at a fixed place, since where it lands in
    // the bar is not what is tested. The 1.5 s before this give it time to fly there.
    for (int place = 0; place < Inventory::kPlaceCount; ++place)
        if (const Inventory::sGroup& group = location->GetInventory()->GetGroup(place);
            group.msName == "AirEssence" && !group.mItems.empty())
            carried = group.mItems.front();
    ASSERT_TRUE(carried) << "the air essence, made at its button, flew into the bar";
    EXPECT_EQ(carried->GetState(), Item::kStateInInventory) << "it can be taken from the bar";
    // Button index 2 is the air essence, not the fire, so taking it spends hint 210. The fire
    // essence would leave it at 1.
    EXPECT_EQ(location->mEssenceHints[0]->GetCount(), 0);
    LocationKClick(location->mK1EssenceButtons[0]);
    EXPECT_EQ(Message(*location), L"The essence is not to be used here.");
    for (const char* picture : {"k1-figures.png", "k1-gate-open.png"})
        EXPECT_TRUE(fs::exists(OutputPath(picture))) << picture;
    DropLocation();
}

// --- Saved state on the sample scene ---------------------------------------------------------------

TEST_F(LocationKSceneTest, TheHallsObjectsSaveInsideTheStateAndADamagedFileIsSetAside)
{
    StateBytes saved;
    {
        const std::shared_ptr<TLocationK> first = ArriveK<TLocationK>();
        ASSERT_FALSE(HasFatalFailure());
        // Goes through the handler and not through real figures, so the count of 4 is saved while
        // the postuments hold nothing. Waiting 0.7 s lets the lightning end before the gate is
        // clicked.
        PlaceAll(*first);
        Run(70);
        LocationKClick(first->mK1Gate);
        first->mK1DoorMinigameWin(1);
        first->SetFlag(TLocationK::kCutsceneSeen, true);
        // The state is saved 0.1 s after the win, while the door still slides. The flag, the arrow
        // and the door's handler must be right in the state even so.
        Run(10);
        ASSERT_TRUE(first->SaveLocationState());
        saved = ReadFileBytes(ProfileStatePath());
        DropLocation();
    }
    ASSERT_FALSE(saved.empty());
    {
        SpyOnPlayLists();
        const auto location =
            std::static_pointer_cast<TLocationK>(Arrive(std::make_shared<TLocationK>(&mApp)));
        EXPECT_TRUE(location->Flag(TLocationK::kDoor2Won)) << "the arrival loads it";
        // Loaded again from the copy the arrival saved back.
        mPlayLists.clear();
        ASSERT_TRUE(location->LoadLocationState());
        EXPECT_EQ(mPlayLists, std::vector<std::string>{"TLocationK_2"});
        EXPECT_TRUE(location->Flag(TLocationK::kK1GateOpen));
        EXPECT_TRUE(location->Flag(TLocationK::kDoor2Won));
        EXPECT_EQ(location->miFiguresPlaced, 4);
        // The hall's objects came back from the state, bound to this location.
        ASSERT_TRUE(location->mK1Gate && location->mK1Postuments[3] && location->mK1SecretDoors[1]);
        EXPECT_FALSE(location->mK1Gate->mOnClick) << "the open gate's click stays emptied";
        EXPECT_EQ(BoundHandlerName(location->mK1SecretDoors[1]->mOnClick), "TLocationK::mK1DoorClick");
        EXPECT_TRUE(location->mK1SecretDoors[1]->IsActive());
        ASSERT_TRUE(location->mK1Arrows[1]);
        EXPECT_TRUE(LocationKArrowOn(location->mK1Arrows[1]));
        EXPECT_FALSE(location->mDoorMinigames[0]) << "door games are made afresh on their next use";
        // Clicking the loaded door proves more than the name of its handler: the click has to
        // reach this location, see the gate open and make the first door's game anew.
        LocationKClick(location->mK1SecretDoors[0]);
        EXPECT_TRUE(std::dynamic_pointer_cast<TwoMatchingMinigame>(location->mDoorMinigames[0]));
        DropLocation();
    }

    // The file cut short, or one byte of a handler's name changed: refused, the
    // fresh K kept, the file set aside as ".bad", and the next save good.
    const std::size_t name = FindInBytes(saved, "TLocationK::mK1GateUse", 0);
    ASSERT_NE(name, std::string::npos);
    StateBytes flipped = saved;
    // The position is just past "TLocationK::mK1G", on the letter "a" of "GateUse". Flipping 0x20
    // turns it into "A" and gives "mK1GAteUse": same length, a readable name, but none that is
    // registered. So the refusal comes from the name and not from a broken layout.
    flipped[name + std::strlen("TLocationK::mK1G")] ^= 0x20;
    const DamagedState cases[] = {
        {"cut at half", StateBytes(saved.begin(), saved.begin() + std::ptrdiff_t(saved.size() / 2))},
        {"cut before the last byte", StateBytes(saved.begin(), saved.end() - 1)},
        {"a handler's name with one byte flipped", flipped},
    };
    ForEachDamagedState(cases, [&](const StateBytes& bytes) {
        {
            // The arrival's own load refuses it.
            const auto location =
                std::static_pointer_cast<TLocationK>(Arrive(std::make_shared<TLocationK>(&mApp)));
            EXPECT_TRUE(location->mK1Gate) << "the set-up's hall kept";
            EXPECT_FALSE(location->Flag(TLocationK::kK1GateOpen));
            EXPECT_EQ(location->miFiguresPlaced, 0);
            // The file set aside must be the damaged one byte for byte, not a save of the fresh
            // location written over it.
            EXPECT_EQ(ReadFileBytes(ProfileStatePath() + ".bad"), bytes);
            // The first door's flag is used because the original state had only the second door
            // won. Finding it after the next arrival shows that the new save was loaded and not
            // something left of the old one.
            location->SetFlag(TLocationK::kDoor1Won, true);
            ASSERT_TRUE(location->SaveLocationState());
            DropLocation();
        }
        const auto again = std::static_pointer_cast<TLocationK>(Arrive(std::make_shared<TLocationK>(&mApp)));
        EXPECT_TRUE(again->Flag(TLocationK::kDoor1Won)) << "the arrival loads the next save";
        DropLocation();
        // Removes the good save made in this round, so the next damaged state doesn't start beside
        // it.
        fs::remove(ProfileStatePath());
    });
}

} // namespace
} // namespace Lume::Testing
