// A take-and-use location's saved state: saved mid-play, the location gone,
// then read into a fresh, set-up location (as a location reads its state after
// its set-up); the joins to the live screen, a state of another class, and the
// bounds that a damaged file meets.
#include "clips/Scene.h"
#include "game/LocationStateHarness.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseGamesBase.h"
#include "game/TakeUseHints.h"
#include "game/TestLocation.h"
#include "objects/ActiveObject.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemContainer.h"
#include "profiles/NewTrophyInfo.h"
#include "registry/BinaryArchive.h"
#include "registry/SavedState.h"
#include "support/CapturedLog.h"
#include "registry/StoredPointers.h"

#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/string.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace Lume::Testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Saves a played location into a byte vector, drops it, pushes a fresh one and reads the bytes
// into that, so whatever the fresh location then shows came from the bytes. The helpers also find
// and patch single values in saved bytes, or write the start of a state by hand, to build damaged
// input. Loads here go straight into LoadState, so a failing one may leave its location half
// changed; the derived fixture further down tests the load that must not.
class TakeUseStateTest : public TakeUseTest {
protected:
    // Set in the constructor because it must be in force before the first location is pushed: it
    // decides whether the location gets the lever and the pointer, members kept outside the
    // sub-scenes. Tests that want a small state switch it off for a while.
    TakeUseStateTest() { mSavedMembers = true; }

    // An EXPECT does not stop the test, so after a failed save the caller still gets whatever
    // bytes were written. Tests that depend on them check for an empty vector themselves.
    static Bytes Save(TakeUseGamesBase& location)
    {
        Bytes bytes;
        EXPECT_TRUE(location.SaveStateToBytes(bytes));
        return bytes;
    }

    static bool Load(TakeUseGamesBase& location, const Bytes& bytes)
    {
        // The name serves the messages of the load; no file is opened. The answer tells whether
        // the archive was read without a fault, so a state that LoadState turns down because of
        // its class still answers true.
        return LoadFromBytes(bytes, "Tester.locsave", [&](BinaryIArchive& ar) { location.LoadState(ar); });
    }

    // The bytes of the location saved with the given current sub-scene index.
    static Bytes SaveAtIndex(TestLocation& location, unsigned index)
    {
        // Leaves the location at this index after the save. A caller that goes on using it has to
        // set the index it wants.
        location.SetCurrentSubGameByIndex(index);
        return Save(location);
    }

    // Where the saved current sub-scene index lies: the only bytes that differ
    // between states saved at index 0 and at index 1.
    static std::size_t IndexOffset(const Bytes& atZero, const Bytes& atOne)
    {
        EXPECT_EQ(atZero.size(), atOne.size());
        std::size_t first = atZero.size();
        std::size_t differing = 0;
        for (std::size_t i = 0; i < atZero.size() && i < atOne.size(); ++i) {
            if (atZero[i] != atOne[i]) {
                first = std::min(first, i);
                ++differing;
            }
        }
        // The two states differ in an int32 of 0 against 1, whose bytes are 00 00 00 00 and 01 00
        // 00 00. One byte differs, the lowest, and it lies first, so its offset is where the whole
        // number starts. More differences would mean that something else changed between the saves
        // and the offset could not be used.
        EXPECT_EQ(differing, 1u);
        return first;
    }

    // The logged lines but the destructor line of the throwaway screen the archive made.
    static std::vector<std::string> Refusals(const CapturedLog& log)
    {
        std::vector<std::string> lines;
        for (const std::string& line : log.Lines())
            if (line != "Gamebase destructor")
                lines.push_back(line);
        return lines;
    }

    // Takes the key into the bar and the hammer into the hand.
    static void HoldHammer(TestLocation& location)
    {
        ASSERT_TRUE(location.TakeItem(location.FindItem("Key")));
        // The key flies into the bar over several ticks. Waiting until nothing is incoming puts it
        // at rest there; the limit of 300 keeps a broken flight from hanging the test.
        for (int step = 0; step < 300 && !location.GetInventory()->GetIncoming().empty(); ++step)
            location.UpdateTick();
        // With the bar switched off a taken item goes into the hand instead of flying into the
        // bar. The bar is switched on again at once, so the saved state shows an active bar and a
        // held item together.
        location.GetInventory()->mSetActive(false);
        ASSERT_TRUE(location.TakeItem(location.FindItem("Hammer")));
        location.GetInventory()->mSetActive(true);
        ASSERT_NE(location.GetHeldItem(), nullptr);
    }

    // Where b first differs from a; b's size when it does not.
    static std::size_t FirstDifference(const Bytes& a, const Bytes& b)
    {
        // The comparison stops at the end of the shorter vector. If a is longer but begins with
        // all of b, the answer is still b's size, which is why the tests compare the sizes as well
        // before they call two states equal.
        const auto where = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
        return std::size_t(where.second - b.begin());
    }

    static void PutInt32(Bytes& bytes, std::size_t at, std::int32_t value)
    {
        // Writes in the machine's byte order, as the values found by the tests were compared, and
        // copies bytes because the offset need not be aligned. There is no bounds check: callers
        // assert first that four bytes lie at the offset.
        std::memcpy(bytes.data() + at, &value, sizeof(value));
    }

    // The start of a state as SaveState writes it, up to the first sub-scene
    // record, then the object count and the objects given.
    static Bytes StateWithObjects(TakeUseGamesBase& location, std::int32_t count,
                                  const std::vector<std::shared_ptr<BaseObject>>& objects)
    {
        // The values must come in the order and with the types that the load expects, or it would
        // fail before it reaches the objects. The count is written apart from the list, so a count
        // of -1 or 129 can stand before no objects at all. The bytes end there; a load that got
        // past the bad record would run out of data.
        Bytes bytes;
        EXPECT_TRUE(SaveToBytes(bytes, "test", [&](BinaryOArchive& ar) {
            const std::string name = location.GetTypeName();
            ar << name;
            TakeUseGamesBase* const self = &location;
            ar << self;
            ar << location.GetSharedThis();
            ar << location.GetMenu();
            ar << count;
            for (const std::shared_ptr<BaseObject>& object : objects)
                ar << object;
        }));
        return bytes;
    }
};

TEST_F(TakeUseStateTest, ARoundTripRestoresThePlayAndJoinsTheLiveScreen)
{
    Bytes saved;
    int leverIndex = -1;
    int pointerIndex = -1;
    std::array<int, 4> combo{};
    float comboTime = 0.0f;
    {
        const std::shared_ptr<TestLocation> location = PushLocation(false);
        ASSERT_NE(location->mLever, nullptr);
        ASSERT_NE(location->mPointer, nullptr);
        // The table indexes are noted because the loaded lever and pointer must come back under
        // the same ones, although they are new objects.
        leverIndex = location->mLever->GetIndex();
        pointerIndex = location->mPointer->GetPointerObject()->GetIndex();
        HoldHammer(*location);
        // Each change from here to the pop-up moves one part of the state away from what a fresh
        // set-up gives. A part that the load skipped would then show its set-up value in the
        // checks below.
        location->Object(location->First(), "Chest")->SetDisabled(true);
        location->Object(location->First(), "Lamp")->mSetActive(false);
        location->ResetTimer("Clock");
        location->GetMenu()->SetMode(2);
        // Of the two location hints on id 4095, the last one is done.
        location->GetHints()[4]->SetDone(true);
        GamesBase::GetNoticeQueue().push_back(
            std::make_shared<sNewTrophyInfo>(sNewTrophyInfo{L"Finder", 0.5f}));
        combo = {location->GetCombo(), location->GetComboDivider(), location->GetComboPoints(),
                 location->GetCorrectActionPointsValue()};
        comboTime = location->GetComboTime();
        saved = Save(*location);
        DropLocation();
        // The notice queue belongs to the class, not to the location, so it outlives the drop.
        // Left in place, the old pop-up would be found after the load and hide a state that did
        // not bring it back.
        GamesBase::GetNoticeQueue().clear();
    }
    ASSERT_FALSE(saved.empty());

    // The fresh location's set-up shows the start hint before the load.
    const std::shared_ptr<TestLocation> fresh = PushLocation(true);
    ASSERT_TRUE(fresh->IsMajorHintShown());
    // These shared pointers keep the set-up's objects alive through the load. Without them the
    // replaced objects could be destroyed, and it could not be checked that they gave up their
    // table entries.
    const std::shared_ptr<BaseObject> oldPointerObject = fresh->mPointer->GetPointerObject();
    const std::shared_ptr<ActiveObject> oldLever = fresh->mLever;
    ASSERT_TRUE(Load(*fresh, saved));

    EXPECT_EQ(fresh->mStatesLoaded, 1);
    EXPECT_EQ(GetPendingFixupCount(), 0);
    EXPECT_TRUE(fresh->IsMajorHintShown());
    // The held item in the hand, the cursor override off.
    ASSERT_NE(fresh->GetHeldItem(), nullptr);
    EXPECT_EQ(fresh->GetHeldItem()->GetName(), "Hammer");
    EXPECT_EQ(fresh->GetHeldItem()->GetState(), Item::kStateHeld);
    EXPECT_FALSE(mApp.mbCursorShown);
    EXPECT_EQ(fresh->GetCurrentSubGameIndex(), 0);
    EXPECT_EQ((std::array<int, 4>{fresh->GetCombo(), fresh->GetComboDivider(), fresh->GetComboPoints(),
                                  fresh->GetCorrectActionPointsValue()}),
              combo);
    EXPECT_EQ(fresh->GetComboTime(), comboTime);
    const Item* key = fresh->FindItem("Key");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetState(), Item::kStateInInventory);
    EXPECT_EQ(key->GetContainer(), std::static_pointer_cast<ItemContainer>(fresh->GetInventory()));
    EXPECT_FALSE(fresh->Object(fresh->First(), "Chest")->IsEnabled());
    EXPECT_FALSE(fresh->Object(fresh->First(), "Lamp")->IsActive());
    ASSERT_EQ(fresh->GetTimers().size(), 1u);
    EXPECT_EQ(fresh->GetTimers()[0].name, "Clock");
    // The bar is the live one, read back; the saved pointer to it is the live bar.
    EXPECT_EQ(fresh->GetMenu()->GetMode(), 2);
    // The saved pop-up is queued again.
    ASSERT_EQ(GamesBase::GetNoticeQueue().size(), 1u);
    EXPECT_EQ(GamesBase::GetNoticeQueue()[0]->name, L"Finder");
    EXPECT_EQ(GamesBase::GetNoticeQueue()[0]->delay, 0.5f);
    EXPECT_EQ(fresh->mBar, fresh->GetMenu());

    // The members kept outside the sub-scenes gave their entries to the loaded objects.
    EXPECT_EQ(oldPointerObject->GetIndex(), -1);
    EXPECT_EQ(oldPointerObject->GetButton(), nullptr);
    EXPECT_EQ(oldLever->GetIndex(), -1);
    ASSERT_NE(fresh->mPointer, nullptr);
    EXPECT_EQ(fresh->mPointer->GetPointerObject()->GetIndex(), pointerIndex);
    ASSERT_NE(fresh->mLever, nullptr);
    // The loaded lever is another object but takes over the index, and the table entry at that
    // index points at it. If the old lever had kept its entry, the new one could not have had the
    // saved index.
    EXPECT_NE(fresh->mLever, oldLever);
    EXPECT_EQ(fresh->mLever->GetIndex(), leverIndex);
    EXPECT_EQ(BaseObject::FromIndex(unsigned(leverIndex)), fresh->mLever.get());

    // The hints, their conditions and the table rebuilt from their flags.
    ASSERT_EQ(fresh->GetHints().size(), 5u);
    const std::shared_ptr<TakeUseGamesBase::cHintBase> pick = fresh->GetHints()[0];
    EXPECT_NE(dynamic_cast<TakeUseGamesBase::cPickHint*>(pick.get()), nullptr);
    EXPECT_NE(dynamic_cast<TakeUseGamesBase::cClickHint*>(fresh->GetHints()[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<TakeUseGamesBase::cUseHint*>(fresh->GetHints()[2].get()), nullptr);
    EXPECT_NE(dynamic_cast<TakeUseGamesBase::cLocationHint*>(fresh->GetHints()[3].get()), nullptr);
    EXPECT_EQ(pick->GetCount(), 1) << "the key was taken once";
    EXPECT_NE(pick->GetCondition(), nullptr);
    EXPECT_TRUE(pick->IsConditionMet());
    EXPECT_EQ(pick->GetOwner(), fresh);
    EXPECT_EQ(pick->GetScene(), fresh->First().mScene);
    EXPECT_EQ(fresh->GetHintDone()[4095], 1);
    EXPECT_TRUE(fresh->GetHints()[4]->IsDone());

    // Saving at once gives the loaded bytes.
    const Bytes resaved = Save(*fresh);
    // Equal size and no differing byte make the two states identical. This catches fields that no
    // check above names, including any that the load itself would alter.
    EXPECT_EQ(resaved.size(), saved.size());
    EXPECT_EQ(FirstDifference(resaved, saved), saved.size());

    // The lever's handler reaches the live screen, once the throwaways are gone.
    ASSERT_TRUE(fresh->mLever->mOnClick);
    // The saved call was bound to the location that is gone. One pull counted on the fresh
    // location shows that its target was redirected to the live screen and not left on an object
    // the archive made.
    fresh->mLever->mOnClick(*fresh->mLever);
    EXPECT_EQ(fresh->mLeverPulls, 1);
    // A pick counts into the live table through the hint's owner.
    fresh->CountPick("Key");
    EXPECT_TRUE(pick->IsDone());
    EXPECT_EQ(fresh->GetHintDone()[10], 1);
}

TEST_F(TakeUseStateTest, TheHintTableIsRebuiltFromTheLoadedFlagsTheLastOfAnIdWinning)
{
    // Hints 3 and 4 share id 4095, so their flags compete for one table entry. With true and false
    // the entry ends as 0, with false and true as 1: joining the flags with or would fail the
    // first case.
    const struct {
        bool firstDone;
        bool lastDone;
    } cases[] = {{true, false}, {false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstDone);
        Bytes saved;
        {
            const std::shared_ptr<TestLocation> location = PushLocation(false);
            location->GetHints()[3]->SetDone(c.firstDone);
            location->GetHints()[4]->SetDone(c.lastDone);
            location->GetHints()[1]->SetDone(true);
            saved = Save(*location);
            DropLocation();
        }
        const std::shared_ptr<TestLocation> fresh = PushLocation(false);
        // A mark the saved state knows nothing of. The expected table has 0 at 500, so the load
        // must rebuild the table from nothing and not merge into what the fresh location had.
        fresh->MarkHintDone(500);
        ASSERT_TRUE(Load(*fresh, saved));
        std::array<std::uint8_t, TakeUseGamesBase::kHintDoneSize> expected{};
        expected[11] = 1;
        expected[4095] = c.lastDone ? 1 : 0;
        EXPECT_EQ(fresh->GetHintDone(), expected);
        DropLocation();
    }
}

// A chain of HintNeg nodes, count nodes long with the leaf.
std::shared_ptr<TakeUseGamesBase::HintCondition> NegationChain(int count)
{
    // The leaf counts as a node, so the loop starts at 1: a count of 64 gives 63 negations over
    // one leaf.
    std::shared_ptr<TakeUseGamesBase::HintCondition> condition = MakeRequiredHint(1);
    for (int node = 1; node < count; ++node)
        condition = MakeHintNeg(condition);
    return condition;
}

// And(x, x) on And(y, y) ...: depth nodes on its longest path, 2^depth - 1 visits.
std::shared_ptr<TakeUseGamesBase::HintCondition> AndTower(int depth)
{
    // Each level makes one new node that uses the same child twice, so the memory grows by one
    // while the visits double and add one: 1, 3, 7 and so on. Twelve levels give 4095 visits, just
    // under the limit of 4096; thirteen give 8191, over it, although the depth is far below 64.
    std::shared_ptr<TakeUseGamesBase::HintCondition> condition = MakeRequiredHint(1);
    for (int level = 1; level < depth; ++level)
        condition = MakeAnd(condition, condition);
    return condition;
}

TEST_F(TakeUseStateTest, HintConditionsAreBoundedInDepthAndVisits)
{
    // Each limit is met from both sides. The chains test the depth at 64 and 65 with few visits,
    // the towers test the visits at a small depth, so a load that checked just one of the two
    // would fail a case.
    const struct {
        const char* name;
        std::shared_ptr<TakeUseGamesBase::HintCondition> condition;
        bool loads;
    } cases[] = {
        {"chain of 64", NegationChain(64), true},
        {"chain of 65", NegationChain(65), false},
        {"tower of 12", AndTower(12), true},
        {"tower of 13", AndTower(13), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes saved;
        {
            const std::shared_ptr<TestLocation> location = PushLocation(false);
            // Added after the location's five hints, so it gets index 5. The refusal line names
            // that index and the loaded list has six entries.
            location->AddPickHint(20, &location->First(), "Lamp", 1, c.condition);
            saved = Save(*location);
            DropLocation();
        }
        const std::shared_ptr<TestLocation> fresh = PushLocation(false);
        CapturedLog log;
        EXPECT_EQ(Load(*fresh, saved), c.loads);
        if (c.loads) {
            EXPECT_TRUE(Refusals(log).empty());
            ASSERT_EQ(fresh->GetHints().size(), 6u);
            EXPECT_NE(fresh->GetHints()[5]->GetCondition(), nullptr);
        } else {
            const std::vector<std::string> lines = Refusals(log);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find("hint 5: condition deeper than 64 or over 4096 visits"),
                      std::string::npos)
                << lines[0];
        }
        DropLocation();
    }
}

TEST_F(TakeUseStateTest, ANegationOfItselfFailsTheLoadAndLeavesNoCycle)
{
    Bytes saved;
    {
        const std::shared_ptr<TestLocation> location = PushLocation(false);
        // The node ends up holding a shared pointer to itself, so its count cannot fall to zero by
        // itself. A load that rebuilt this loop and then simply dropped it would leak the node,
        // and a walk without a bound would not end.
        auto negation = std::make_shared<TakeUseGamesBase::HintNeg>();
        *negation = TakeUseGamesBase::HintNeg(negation);
        location->AddPickHint(20, &location->First(), "Lamp", 1, negation);
        saved = Save(*location);
        // Broken again, so that the test leaks nothing itself.
        *negation = TakeUseGamesBase::HintNeg();
        DropLocation();
    }
    ASSERT_FALSE(saved.empty());
    const std::shared_ptr<TestLocation> fresh = PushLocation(false);
    CapturedLog log;
    EXPECT_FALSE(Load(*fresh, saved));
    EXPECT_EQ(Refusals(log).size(), 1u) << log.Text();
}

TEST_F(TakeUseStateTest, AHintIdOutsideTheTableIsClampedWithTheConstructorsLine)
{
    Bytes saved;
    {
        const std::shared_ptr<TestLocation> location = PushLocation(false);
        auto hint =
            std::make_shared<TakeUseGamesBase::cPickHint>(location, 20, &location->First(), "Lamp", 1);
        location->AddHint(hint);
        saved = Save(*location);
        DropLocation();
    }
    // The id's bytes: 20 as the first int32 of the last hint record; patched to 9000.
    const std::int32_t twenty = 20;
    // Starts at the size as the mark for not found. The loop runs to the end and keeps the last
    // match, because the four bytes of a 20 may also occur earlier, while this hint was added
    // last. The condition i + 4 <= size keeps the comparison inside the vector.
    std::size_t at = saved.size();
    for (std::size_t i = 0; i + 4 <= saved.size(); ++i)
        if (std::memcmp(saved.data() + i, &twenty, 4) == 0)
            at = i;
    ASSERT_LT(at, saved.size());
    // An id past the table must not fail the load: 9000 is brought down to 4095, the last entry,
    // and the line about it is logged. An unclamped id would index beyond the table of done flags.
    PutInt32(saved, at, 9000);
    const std::shared_ptr<TestLocation> fresh = PushLocation(false);
    CapturedLog log;
    ASSERT_TRUE(Load(*fresh, saved));
    EXPECT_EQ(Refusals(log), std::vector<std::string>{"Hint ID=9000 is out of <0,4095> range !"});
    ASSERT_EQ(fresh->GetHints().size(), 6u);
    EXPECT_EQ(fresh->GetHints()[5]->GetId(), 4095);
}

TEST_F(TakeUseStateTest, AfterALoadASubSceneNotYetVisitedShowsItsStartHint)
{
    Bytes saved;
    {
        const std::shared_ptr<TestLocation> location = PushLocation(false);
        saved = Save(*location);
        DropLocation();
    }
    // The set-up shows the major hint, then the state is read.
    const std::shared_ptr<TestLocation> fresh = PushLocation(true);
    ASSERT_TRUE(Load(*fresh, saved));
    EXPECT_FALSE(fresh->IsTutorialBoxVisible());
    EXPECT_FALSE(fresh->Second().mbStartHintShown);
    fresh->GoToSubGame(&fresh->Second());
    EXPECT_TRUE(fresh->IsTutorialBoxVisible());
    EXPECT_TRUE(fresh->Second().mbStartHintShown);
}

TEST_F(TakeUseStateTest, AFlightIntoTheBarCutByTheSaveEndsAtItsPlace)
{
    Bytes saved;
    LumeVector2 landed;
    {
        const std::shared_ptr<TestLocation> location = PushLocation(false);
        ASSERT_TRUE(location->TakeItem(location->FindItem("Key")));
        for (int step = 0; step < 5; ++step)
            location->UpdateTick();
        // Five ticks start the flight without ending it, and this makes sure of it: a save after
        // the landing would test nothing about flights.
        ASSERT_FALSE(location->GetInventory()->GetIncoming().empty());
        saved = Save(*location);
        // The original flight is carried on to its end after the save, to learn where the key
        // comes to rest. The loaded flight must end at the same place, though it was cut in the
        // middle.
        for (int step = 0; step < 300 && !location->GetInventory()->GetIncoming().empty(); ++step)
            location->UpdateTick();
        ASSERT_TRUE(location->GetInventory()->GetIncoming().empty());
        landed = PositionOf(*location->FindItem("Key"));
        DropLocation();
    }
    const std::shared_ptr<TestLocation> fresh = PushLocation(false);
    ASSERT_TRUE(Load(*fresh, saved));
    ASSERT_FALSE(fresh->GetInventory()->GetIncoming().empty());
    // Saving at once, still mid-flight, gives the loaded bytes but one: reading
    // an item in the bar's state turns its image's filtering off, which the
    // flight had turned on.
    Bytes resaved = Save(*fresh);
    ASSERT_EQ(resaved.size(), saved.size());
    const std::size_t filteringAt = FirstDifference(resaved, saved);
    ASSERT_LT(filteringAt, saved.size());
    EXPECT_EQ(saved[filteringAt], 1);
    EXPECT_EQ(resaved[filteringAt], 0);
    // Setting the one flag back and saving again gives the saved bytes exactly, which proves that
    // the byte found above was the single difference. FirstDifference alone would not show a
    // second one further on.
    fresh->FindItem("Key")->SetFiltering(true);
    resaved = Save(*fresh);
    EXPECT_EQ(FirstDifference(resaved, saved), saved.size());
    for (int step = 0; step < 300 && !fresh->GetInventory()->GetIncoming().empty(); ++step)
        fresh->UpdateTick();
    EXPECT_TRUE(fresh->GetInventory()->GetIncoming().empty());
    EXPECT_EQ(PositionOf(*fresh->FindItem("Key")), landed);
}

TEST_F(TakeUseStateTest, WithoutACurrentSubSceneTheFirstComesBack)
{
    Bytes saved;
    {
        const std::shared_ptr<TestLocation> location = PushLocation(false);
        // Both locations are first put on the second sub-scene. The saved index is then -1 because
        // it was cleared, and the fresh one can come to the first sub-scene by the load alone, not
        // because it started there.
        location->SetCurrentSubGameByIndex(1);
        location->ClearCurrentSubGame();
        ASSERT_EQ(location->GetCurrentSubGameIndex(), -1);
        saved = Save(*location);
        DropLocation();
    }
    const std::shared_ptr<TestLocation> fresh = PushLocation(false);
    fresh->SetCurrentSubGameByIndex(1);
    ASSERT_TRUE(Load(*fresh, saved));
    EXPECT_EQ(fresh->GetCurrentSubGame(), &fresh->First());
}

TEST_F(TakeUseStateTest, AStateOfAnotherClassIsRefusedWithoutAnyChange)
{
    Bytes saved;
    {
        const std::shared_ptr<TestLocation> other =
            PushMadeLocation(std::make_shared<TestOtherLocation>(&mApp), false);
        saved = Save(*other);
        DropLocation();
    }
    ASSERT_FALSE(saved.empty());
    const std::shared_ptr<TestLocation> location = PushLocation(false);
    HoldHammer(*location);
    // Held as shared pointers, so the comparisons after the load ask for the very same objects.
    // Equal copies read from the state would not pass.
    const std::shared_ptr<Item> held = location->GetHeldItem();
    const std::shared_ptr<ActiveObject> lever = location->mLever;
    const int leverIndex = lever->GetIndex();

    CapturedLog log;
    // The load answers true although nothing was read into the location: a foreign class is not an
    // archive fault. Here the log line and the unchanged members are what tell the refusal from a
    // real load, together with the count of loaded states staying 0.
    EXPECT_TRUE(Load(*location, saved));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0],
              "ERROR : próba załadowania stanu z 'TestOtherLocation' do klasy 'TestLocation' !");
    EXPECT_EQ(location->GetHeldItem(), held);
    EXPECT_EQ(location->mLever, lever);
    EXPECT_EQ(lever->GetIndex(), leverIndex);
    EXPECT_EQ(location->mStatesLoaded, 0);
    EXPECT_EQ(location->Object(location->First(), "Door")->GetIndex() >= 0, true);
}

TEST_F(TakeUseStateTest, AClassWithoutItsOwnFieldsWritesTheTakeUseFieldsTwice)
{
    Bytes saved;
    {
        const std::shared_ptr<TestLocation> other =
            PushMadeLocation(std::make_shared<TestOtherLocation>(&mApp), false);
        HoldHammer(*other);
        saved = Save(*other);
        DropLocation();
    }
    // Both sides are the same class this time, so the state is accepted. The load has to consume
    // every part in the order the save wrote it; if it read one copy of the repeated fields too
    // few, what follows would be misread or the second save would differ.
    const std::shared_ptr<TestLocation> fresh =
        PushMadeLocation(std::make_shared<TestOtherLocation>(&mApp), false);
    ASSERT_TRUE(Load(*fresh, saved));
    ASSERT_NE(fresh->GetHeldItem(), nullptr);
    EXPECT_EQ(fresh->GetHeldItem()->GetName(), "Hammer");
    const Bytes resaved = Save(*fresh);
    EXPECT_EQ(resaved.size(), saved.size());
    EXPECT_EQ(FirstDifference(resaved, saved), saved.size());
}

TEST_F(TakeUseStateTest, ACurrentSubSceneIndexOutsideTheRecordsFailsTheLoad)
{
    Bytes atZero;
    Bytes atOne;
    {
        const std::shared_ptr<TestLocation> location = PushLocation(false);
        // Both states come from one location with nothing else done in between, so that the index
        // is their sole difference. Two separate locations might differ in more.
        atZero = SaveAtIndex(*location, 0);
        atOne = SaveAtIndex(*location, 1);
        DropLocation();
    }
    const std::size_t at = IndexOffset(atZero, atOne);
    ASSERT_LT(at + 4, atZero.size());
    // The sub-scenes have the indexes 0 and 1, and -1 stands for none. So 2 is the first value too
    // high and -2 the first too low.
    for (const std::int32_t index : {2, -2}) {
        SCOPED_TRACE(index);
        Bytes bad = atZero;
        PutInt32(bad, at, index);
        const std::shared_ptr<TestLocation> fresh = PushLocation(false);
        CapturedLog log;
        EXPECT_FALSE(Load(*fresh, bad));
        const std::vector<std::string> lines = Refusals(log);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("current sub-scene index " + std::to_string(index)), std::string::npos)
            << lines[0];
        DropLocation();
    }
    // -1 and an existing record load.
    for (const std::int32_t index : {-1, 1}) {
        Bytes good = atZero;
        PutInt32(good, at, index);
        const std::shared_ptr<TestLocation> fresh = PushLocation(false);
        EXPECT_TRUE(Load(*fresh, good));
        // -1 does not leave the location without a sub-scene: the first one becomes current, as in
        // the test of the cleared sub-scene. 1 picks the second record.
        EXPECT_EQ(fresh->GetCurrentSubGame(), index == 1 ? &fresh->Second() : &fresh->First());
        DropLocation();
    }
}

TEST_F(TakeUseStateTest, ABadObjectRecordOfASubSceneFailsTheLoad)
{
    const std::shared_ptr<TestLocation> location = PushLocation(false);
    HoldHammer(*location);
    // The key, in the bar, still holds its table entry.
    const std::shared_ptr<BaseObject> item = location->FindItem("Key")->GetSelf().lock();
    ASSERT_NE(item, nullptr);
    ASSERT_GE(item->GetIndex(), 0);
    // The two bad counts come with no objects, so the line naming the count shows that it is
    // turned down before any object is read. The last case has a good count and a real object of
    // the wrong kind: an item is a BaseObject and can be written to the list, but a sub-scene
    // takes active objects there.
    const struct {
        const char* name;
        std::int32_t count;
        std::vector<std::shared_ptr<BaseObject>> objects;
        const char* logged;
    } cases[] = {
        {"negative count", -1, {}, "sub-scene object count -1"},
        {"count above the table", 129, {}, "sub-scene object count 129"},
        {"an item", 1, {item}, "sub-scene object 0 is not an active object"},
    };
    // All written first: a failed load has reset the location.
    std::vector<Bytes> states;
    for (const auto& c : cases)
        states.push_back(StateWithObjects(*location, c.count, c.objects));
    for (std::size_t i = 0; i < states.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const Bytes& bad = states[i];
        CapturedLog log;
        EXPECT_FALSE(Load(*location, bad));
        const std::vector<std::string> lines = Refusals(log);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
    }
}

TEST_F(TakeUseStateTest, SavedScreenClassesAreMadeByTheirExportKey)
{
    const std::shared_ptr<TakeUseGamesBase> screen = TakeUseGamesBase::CreateSavedScreen("TestOtherLocation");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetTypeName(), "TestOtherLocation");
    // A screen made from its key must already know its own shared pointer, since a state is saved
    // with it. An unknown key gives null rather than a screen of some default class.
    EXPECT_EQ(screen->GetSharedThis(), screen);
    EXPECT_EQ(TakeUseGamesBase::CreateSavedScreen("NoSuchLocation"), nullptr);
}

// --- The transactional load ---------------------------------------------------------

// What a load that fails or is refused must leave as it was.
struct LiveSnapshot {
    // The bytes cover all that a save writes. The other fields are for what such bytes cannot
    // show: resets, objects replaced by equal ones, and values that live outside the location.
    Bytes state;
    int resets = 0;
    // Compared by address, so an entry that was emptied and refilled with an identical copy still
    // counts as a change. The same holds for the queued pop-ups, whose shared pointers are
    // compared and not their texts.
    std::array<BaseObject*, kClicableMapSize> table{};
    std::vector<std::shared_ptr<sNewTrophyInfo>> notices;
    GamesBase* current = nullptr;
    bool cursorShown = true;
    std::uint8_t activeObjectFlag = 0;
    std::int32_t instances = 0;

    // Compares each member in turn, so a field added to the snapshot takes part without further
    // work. It has to be filled in by Snapshot, or both sides hold the default and the check says
    // nothing.
    bool operator==(const LiveSnapshot&) const = default;
};

// Tests LoadStateFromBytes, which answers Loaded, Refused or Failed. The usual course is to take a
// snapshot of a played location, feed it the bytes and compare a second snapshot with the first.
// The location is played beforehand so that a stray change has something to disturb: an item in
// the bar, one in the hand and a waiting pop-up.
class TakeUseTransactionalLoadTest : public TakeUseStateTest {
protected:
    LiveSnapshot Snapshot(TestLocation& location)
    {
        LiveSnapshot snapshot;
        // Taking a snapshot saves the location, so the save itself must change nothing that is
        // compared here. Otherwise two snapshots in a row would already differ.
        snapshot.state = Save(location);
        snapshot.resets = location.mResets;
        snapshot.table = ClicableMap;
        snapshot.notices = GamesBase::GetNoticeQueue();
        snapshot.current = GamesBase::GetCurrent();
        snapshot.cursorShown = mApp.mbCursorShown;
        snapshot.activeObjectFlag = gActiveObjectSavedFlag;
        snapshot.instances = GamesBase::GetInstanceCount();
        return snapshot;
    }

    // A location mid-play: the key in the bar, the hammer held, a pop-up queued.
    std::shared_ptr<TestLocation> PlayedLocation()
    {
        const std::shared_ptr<TestLocation> location = PushLocation(false);
        HoldHammer(*location);
        GamesBase::GetNoticeQueue().push_back(
            std::make_shared<sNewTrophyInfo>(sNewTrophyInfo{L"Finder", 0.5f}));
        return location;
    }

    // Every entry of the table belongs to the location.
    static void ExpectOnlyOwnEntries(const TestLocation& location)
    {
        // The pointer is converted to the owner base first, because that part of the location may
        // lie at another address than the whole. Empty entries are skipped; an entry owned by a
        // throwaway screen would be reported with its index.
        const GameObjectOwner* const owner = &location;
        for (std::size_t i = 0; i < ClicableMap.size(); ++i)
            if (ClicableMap[i] != nullptr)
                EXPECT_EQ(ClicableMap[i]->GetOwner(), owner) << "entry " << i;
    }
};

TEST_F(TakeUseTransactionalLoadTest, AStateSavedMidPlayLoadsIntoAFreshLocation)
{
    Bytes saved;
    int leverIndex = -1;
    {
        const std::shared_ptr<TestLocation> location = PlayedLocation();
        leverIndex = location->mLever->GetIndex();
        location->GetMenu()->SetMode(2);
        saved = Save(*location);
        DropLocation();
        GamesBase::GetNoticeQueue().clear();
    }
    const std::shared_ptr<TestLocation> fresh = PushLocation(true);
    // Read after the push, so that the fresh location is already counted. The load may raise the
    // number by one and no more.
    const int instances = GamesBase::GetInstanceCount();
    EXPECT_EQ(fresh->LoadStateFromBytes(saved, "Tester.locsave"), TakeUseGamesBase::LoadResult::Loaded);

    EXPECT_EQ(fresh->mStatesLoaded, 1);
    EXPECT_EQ(GetPendingFixupCount(), 0);
    EXPECT_EQ(GamesBase::GetCurrent(), fresh.get());
    EXPECT_EQ(GamesBase::GetInstanceCount(), instances + 1) << "the live read's throwaway screen only";
    ExpectOnlyOwnEntries(*fresh);
    ASSERT_NE(fresh->GetHeldItem(), nullptr);
    EXPECT_EQ(fresh->GetHeldItem()->GetName(), "Hammer");
    EXPECT_FALSE(mApp.mbCursorShown);
    EXPECT_EQ(fresh->GetMenu()->GetMode(), 2);
    EXPECT_EQ(fresh->mBar, fresh->GetMenu());
    ASSERT_EQ(GamesBase::GetNoticeQueue().size(), 1u);
    EXPECT_EQ(GamesBase::GetNoticeQueue()[0]->name, L"Finder");
    ASSERT_NE(fresh->mLever, nullptr);
    EXPECT_EQ(fresh->mLever->GetIndex(), leverIndex);
    const Bytes resaved = Save(*fresh);
    EXPECT_EQ(FirstDifference(resaved, saved), saved.size());
    EXPECT_EQ(resaved.size(), saved.size());
    fresh->mLever->mOnClick(*fresh->mLever);
    EXPECT_EQ(fresh->mLeverPulls, 1);
}

TEST_F(TakeUseTransactionalLoadTest, AStateOfAnotherClassIsRefusedUntouched)
{
    Bytes saved;
    {
        const std::shared_ptr<TestLocation> other =
            PushMadeLocation(std::make_shared<TestOtherLocation>(&mApp), false);
        saved = Save(*other);
        DropLocation();
    }
    const std::shared_ptr<TestLocation> location = PlayedLocation();
    // Taken before the log is captured, so that lines a save might write do not end up in the
    // exact comparison below.
    const LiveSnapshot before = Snapshot(*location);
    CapturedLog log;
    EXPECT_EQ(location->LoadStateFromBytes(saved, "Tester.locsave"), TakeUseGamesBase::LoadResult::Refused);
    EXPECT_EQ(log.Lines(),
              std::vector<std::string>{
                  "ERROR : próba załadowania stanu z 'TestOtherLocation' do klasy 'TestLocation' !"});
    EXPECT_TRUE(Snapshot(*location) == before);
    EXPECT_EQ(location->mStatesLoaded, 0);
}

// The offset of the first occurrence of the text; the size when none.
std::size_t FindText(const Bytes& bytes, const std::string& text)
{
    const auto at = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
    return std::size_t(at - bytes.begin());
}

TEST_F(TakeUseTransactionalLoadTest, BadBytesFailAndLeaveTheLiveLocationUntouched)
{
    // All the bad states are built first, from locations that are dropped again, and are then fed
    // one after another to a single live location. Each failure must therefore leave it fit for
    // the next case, and a fault shows under the name of the case that caused it.
    std::vector<std::pair<std::string, Bytes>> cases;
    const auto add = [&](std::string name, Bytes bytes) {
        cases.emplace_back(std::move(name), std::move(bytes));
    };
    add("no bytes", {});
    add("hello", Bytes{'h', 'e', 'l', 'l', 'o'});
    const std::string profile =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
        "<!DOCTYPE boost_serialization>\n<boost_serialization signature=\"serialization::archive\" "
        "version=\"19\">\n<Profile class_id=\"0\" tracking_level=\"0\" version=\"0\">\n";
    add("a profile file", Bytes(profile.begin(), profile.end()));
    // One byte over the limit, so the size alone must be enough to fail it.
    add("32 MiB and one byte", Bytes(TakeUseGamesBase::kMaxLocationStateBytes + 1, 0));
    {
        // Written by other locations, which then go.
        const std::shared_ptr<TestLocation> source = PlayedLocation();
        const Bytes good = Save(*source);
        Bytes guard = good;
        // The guard word in the order its bytes are stored, lowest first. The first match is
        // changed from 0x78 to 0x87 in its first byte, and the rest of the state stays whole, so
        // the load can notice the damage just by checking the word.
        const std::array<std::uint8_t, 4> word{0x78, 0x56, 0x34, 0x12};
        const auto guardAt = std::search(guard.begin(), guard.end(), word.begin(), word.end());
        ASSERT_NE(guardAt, guard.end());
        *guardAt ^= 0xff;
        add("an object's guard word changed", guard);
        Bytes handler = good;
        const std::size_t handlerAt = FindText(handler, "TestLocation::mOnLever");
        ASSERT_LT(handlerAt, handler.size());
        // Offset 20 is the second e of mOnLever, so the name becomes TestLocation::mOnLevXr. Its
        // length is unchanged and everything after it still lines up; the one thing wrong is that
        // no function has this name.
        handler[handlerAt + 20] = 'X';
        add("an unknown handler name", handler);
        const std::shared_ptr<BaseObject> item = source->FindItem("Key")->GetSelf().lock();
        add("129 objects", StateWithObjects(*source, 129, {}));
        add("an item among the objects", StateWithObjects(*source, 1, {item}));
        const Bytes atZero = SaveAtIndex(*source, 0);
        const Bytes atOne = SaveAtIndex(*source, 1);
        Bytes index = atZero;
        PutInt32(index, IndexOffset(atZero, atOne), 2);
        add("sub-scene index 2", index);
        // Back to the first sub-scene, as the saves for the index left the second one current. The
        // deep condition is added last because it stays in the location: any state saved after it
        // would fail for that reason and no longer test its own damage.
        source->SetCurrentSubGameByIndex(0);
        source->AddPickHint(20, &source->First(), "Lamp", 1, NegationChain(65));
        add("a condition 65 deep", Save(*source));
        DropLocation();
    }
    {
        const std::shared_ptr<TestLocation> source = PushLocation(false);
        auto negation = std::make_shared<TakeUseGamesBase::HintNeg>();
        *negation = TakeUseGamesBase::HintNeg(negation);
        source->AddPickHint(20, &source->First(), "Lamp", 1, negation);
        add("a negation of itself", Save(*source));
        *negation = TakeUseGamesBase::HintNeg();
        DropLocation();
    }

    {
        // A float of the "Lamp" object's record in the small state (the fuzzer's
        // "small" seed) made NaN or infinite: the rect of a NaN is undefined.
        mSavedMembers = false;
        // Pushed while the members are switched off, which keeps the state small. The switch is
        // set back once the location is dropped, before the played location is made.
        const std::shared_ptr<TestLocation> source = PushLocation(false);
        LocationStateHarness::AddOneHintOfEachKind(*source);
        const std::shared_ptr<ActiveObject> lamp = source->Object(source->First(), "Lamp");
        ASSERT_TRUE(lamp);
        // A value found once in the bytes marks where the float is.
        constexpr float kMark = 1234.5f;
        // 1234.5 is exact in a float, so its four bytes can be searched for without rounding
        // trouble. The second search, from one byte after the match, proves that the mark occurs
        // once and that the damage will hit this position and nothing else.
        lamp->SetPosition(kMark, 250.25f);
        const Bytes small = Save(*source);
        DropLocation();
        mSavedMembers = true;
        std::array<std::uint8_t, 4> mark{};
        std::memcpy(mark.data(), &kMark, sizeof kMark);
        const auto at = std::search(small.begin(), small.end(), mark.begin(), mark.end());
        ASSERT_NE(at, small.end());
        ASSERT_EQ(std::search(at + 1, small.end(), mark.begin(), mark.end()), small.end());
        // The bytes are stored lowest first: 00 00 80 7F is 0x7F800000, infinity, and with FF at
        // the end it is 0xFF800000, minus infinity. All bits set is a NaN, which fails each
        // comparison, so a plain range check written as two rejections would let it pass.
        const std::pair<const char*, std::array<std::uint8_t, 4>> damages[] = {
            {"a float of the Lamp FF FF FF FF (NaN)", {0xFF, 0xFF, 0xFF, 0xFF}},
            {"a float of the Lamp made infinite", {0x00, 0x00, 0x80, 0x7F}},
            {"a float of the Lamp made minus infinity", {0x00, 0x00, 0x80, 0xFF}},
        };
        for (const auto& [what, bytes] : damages) {
            Bytes damaged = small;
            std::copy(bytes.begin(), bytes.end(), damaged.begin() + (at - small.begin()));
            add(what, damaged);
        }
    }

    const std::shared_ptr<TestLocation> location = PlayedLocation();
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const LiveSnapshot before = Snapshot(*location);
        CapturedLog log;
        EXPECT_EQ(location->LoadStateFromBytes(bytes, "Tester.locsave"),
                  TakeUseGamesBase::LoadResult::Failed);
        // One line of the load (a saved call of an unknown function adds the bound calls' own).
        const std::vector<std::string> lines = Refusals(log);
        ASSERT_FALSE(lines.empty());
        // rfind from position 0 matches only at the start of a line, so this counts the lines that
        // the load itself wrote under the state's name. It must be one, and with the bound calls'
        // line for the unknown handler there may be two in all.
        EXPECT_EQ(
            std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.rfind("Tester.locsave: ", 0) == 0; }),
            1)
            << log.Text();
        EXPECT_LE(lines.size(), 2u) << log.Text();
        EXPECT_EQ(log.Text().find("still held"), std::string::npos) << log.Text();
        EXPECT_TRUE(Snapshot(*location) == before);
        EXPECT_EQ(GetPendingFixupCount(), 0);
        EXPECT_EQ(location->mStatesLoaded, 0);
    }
}

TEST_F(TakeUseTransactionalLoadTest, AStateCutAtAnyByteFailsAndLeavesTheLocationUntouched)
{
    // A small state: no members kept outside the sub-scenes, one hint of each kind.
    mSavedMembers = false;
    Bytes saved;
    {
        const std::shared_ptr<TestLocation> source = PushLocation(false);
        LocationStateHarness::AddOneHintOfEachKind(*source);
        saved = Save(*source);
        DropLocation();
    }
    mSavedMembers = true;
    const std::shared_ptr<TestLocation> location = PlayedLocation();
    const LiveSnapshot before = Snapshot(*location);
    // Runs through each length from no bytes up to one byte short of the whole, so the end of the
    // data falls once inside or between any two fields. The whole state is left out because it
    // must load, which the end of the test checks.
    for (std::size_t size = 0; size < saved.size(); ++size) {
        const Bytes cut(saved.begin(), saved.begin() + std::ptrdiff_t(size));
        CapturedLog log;
        ASSERT_EQ(location->LoadStateFromBytes(cut, "Tester.locsave"), TakeUseGamesBase::LoadResult::Failed)
            << size << " of " << saved.size();
        ASSERT_EQ(log.Text().find("still held"), std::string::npos) << size << ": " << log.Text();
    }
    // One comparison after all the cuts is enough to show a lasting change, since it would still
    // be there. The full state then loads into the same location, which proves that the earlier
    // failures came from the cuts and that they left nothing in the way.
    EXPECT_TRUE(Snapshot(*location) == before);
    EXPECT_EQ(location->LoadStateFromBytes(saved, "Tester.locsave"), TakeUseGamesBase::LoadResult::Loaded);
}

// A hint's record holds its owner, so reading one outside a location load
// reads a whole location: the pointer fix-ups of that read end with it, and
// the next location load never walks them (their slots are gone by then).
TEST_F(TakeUseTransactionalLoadTest, AHintReadOutsideALoadLeavesNothingForTheNextLoad)
{
    Bytes hintBytes;
    Bytes saved;
    {
        const std::shared_ptr<TestLocation> location = PlayedLocation();
        const std::shared_ptr<TakeUseGamesBase::cHintBase> hint = location->GetHints()[0];
        ASSERT_TRUE(SaveToBytes(hintBytes, "hint", [&](BinaryOArchive& ar) { ar << hint; }));
        saved = Save(*location);
        DropLocation();
        GamesBase::GetNoticeQueue().clear();
    }
    {
        // Declared in a block of its own, so the hint and the location read along with it are let
        // go before the fresh location is pushed. Fix-ups left over from this read would then
        // point at slots that no longer exist.
        std::shared_ptr<TakeUseGamesBase::cHintBase> read;
        ASSERT_TRUE(LoadFromBytes(hintBytes, "hint.sav", [&](BinaryIArchive& ar) { ar >> read; }));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(GetPendingFixupCount(), 0);
    }
    const std::shared_ptr<TestLocation> fresh = PushLocation(true);
    EXPECT_EQ(fresh->LoadStateFromBytes(saved, "Tester.locsave"), TakeUseGamesBase::LoadResult::Loaded);
    EXPECT_EQ(GetPendingFixupCount(), 0);
    ASSERT_NE(fresh->GetHeldItem(), nullptr);
    EXPECT_EQ(fresh->GetHeldItem()->GetName(), "Hammer");
}

// Calls bound to a sub-scene's scene by a raw pointer (the arrows' highlight)
// are never redirected: the loaded scene is the live one, which its sub-scene
// owns. Each reload must let the scenes of the one before go.
TEST_F(TakeUseTransactionalLoadTest, ReloadsReleaseWhatTheReloadBeforeRead)
{
    Bytes saved;
    {
        const std::shared_ptr<TestLocation> location = PlayedLocation();
        saved = Save(*location);
        DropLocation();
        GamesBase::GetNoticeQueue().clear();
    }
    const std::shared_ptr<TestLocation> fresh = PushLocation(true);
    // A weak pointer watches the scene without keeping it alive. A shared one would itself hold
    // the old scene and make the check below fail in any case.
    std::weak_ptr<Scene> earlierScene;
    const int kept = GetKeptLoadedObjectCount();
    for (int reload = 0; reload < 4; ++reload) {
        SCOPED_TRACE(reload);
        ASSERT_EQ(fresh->LoadStateFromBytes(saved, "Tester.locsave"), TakeUseGamesBase::LoadResult::Loaded);
        EXPECT_EQ(GetPendingFixupCount(), 0);
        EXPECT_EQ(GetKeptLoadedObjectCount(), kept);
        // An empty weak pointer counts as expired, so the first pass checks nothing here. The next
        // three each ask whether the scene noted in the pass before is gone, now that a new one
        // has replaced it.
        EXPECT_TRUE(earlierScene.expired()) << "the scene the reload before read is still allocated";
        earlierScene = fresh->First().mScene;
        ASSERT_FALSE(earlierScene.expired());
    }
}

TEST_F(TakeUseTransactionalLoadTest, AFaultOfTheLiveReadRestartsTheLocation)
{
    Bytes saved;
    {
        const std::shared_ptr<TestLocation> location = PlayedLocation();
        saved = Save(*location);
        DropLocation();
    }
    const std::shared_ptr<TestLocation> location = PushLocation(false);
    const int setUps = location->mSetUps;
    // Makes this location's own fields fail while they are read. The bytes themselves are good, so
    // the fault comes after the live location has begun to change, where it cannot simply be left
    // as it was.
    location->mFailLoadFields = true;
    CapturedLog log;
    EXPECT_EQ(location->LoadStateFromBytes(saved, "Tester.locsave"), TakeUseGamesBase::LoadResult::Failed);
    EXPECT_NE(log.Text().find("the test's load failure"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("the location restarts"), std::string::npos) << log.Text();
    EXPECT_EQ(location->mStatesLoaded, 0);
    EXPECT_EQ(GetPendingFixupCount(), 0);
    // Switched off before the steps, so that the fault belongs to the one load. The loop then
    // steps the application until the set-up counter rises, with 300 steps as the limit.
    location->mFailLoadFields = false;
    for (int step = 0; step < 300 && location->mSetUps == setUps; ++step)
        mApp.Step(1);
    EXPECT_GT(location->mSetUps, setUps) << "the set-up ran again";
    // The saved state had the hammer in the hand, so an empty hand shows that the restart kept
    // nothing of the half-read state. The table check after it does the same for the objects that
    // the failed read had made.
    EXPECT_EQ(location->GetHeldItem(), nullptr);
    ExpectOnlyOwnEntries(*location);
}

} // namespace
} // namespace Lume::Testing
