// Item slots on the object screen: the order of a put's refusals, successes
// and failures with their callbacks, swapping, snapping, the lock, the links
// of slots and their copies, and the slot as a use target.
#include "objects/ItemTestSupport.h"

#include "app/LumeAppBase.h"
#include "graphics/Graphics.h"
#include "objects/Item.h"
#include "objects/ItemContainer.h"
#include "objects/ItemSlot.h"
#include "registry/BoundCalls.h"
#include "registry/FunctionInfo.h"
#include "registry/SavedState.h"
#include "registry/StoredPointers.h"
#include "support/CapturedLog.h"
#include "scene/ParticleSystem.h"
#include "support/RecordingImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

using SlotStrings = std::vector<std::string>;

// A condition with a fixed answer that counts its checks.
class CountingCondition : public ItemCondition {
public:
    // Whether Check passes is fixed here but not for good: mAnswer is public, so a test can hand
    // the condition to a slot and still set the answer for each case.
    explicit CountingCondition(bool answer) : mAnswer(answer) {}
    bool Check(const std::shared_ptr<Item>&) const override
    {
        ++mChecks;
        return mAnswer;
    }

    bool mAnswer;
    // Check is const in the base class, so the count has to be mutable for a check to be counted
    // at all.
    mutable int mChecks = 0;
};

// The callbacks capture the fixture and append to one list, so a test that looks at a later step
// has to clear mCalls first. Comparing the whole list then checks the order of the calls as well
// as their number.
class ItemSlotTest : public ItemScreenTest {
protected:
    // The slot's callbacks write "<callback> <item name> <flag>" into mCalls.
    void RecordCallbacks(ItemSlot& slot)
    {
        // A null item is written as "-", so a callback without an item shows up as a failed
        // comparison instead of a crash.
        slot.SetOnSuccess([this](ItemSlot&, std::shared_ptr<Item>& item, bool put) {
            mCalls.push_back("success " + (item ? item->GetName() : std::string("-")) + (put ? " put" : " take"));
        });
        slot.SetOnChange([this](ItemSlot&, std::shared_ptr<Item>& item, bool put) {
            mCalls.push_back("change " + (item ? item->GetName() : std::string("-")) + (put ? " put" : " take"));
        });
    }
    // A held item, as the player's hand has it.
    std::shared_ptr<Item> HeldItem(const char* name)
    {
        std::shared_ptr<Item> item = MakeItem(name, nullptr, 50.0f, 50.0f);
        // Entering the held state plays the pick sound and hides the cursor, as SetState does for
        // any item. A test that compares sounds therefore drains them after making its items.
        item->SetState(Item::kStateHeld);
        return item;
    }
    int ManagedParticles() const { return mScreen->GetParticleManager()->GetCount(); }

    SlotStrings mCalls;
};

// --- Putting ------------------------------------------------------------------------

TEST_F(ItemSlotTest, PutsAreRefusedInTheirOrderAndOnlyTheLaterRefusalsClearTheRefusedFlag)
{
    // Every case fails at its own step and at every later one: the first
    // failing step refuses, and the tests after it are never asked.
    enum Step { kInactive, kEmpty, kContained, kLocked, kAcceptTest, kAcceptCondition, kOccupied, kStepCount };
    // The names stand in the order of Step, since the loop uses the step's value as the index.
    const char* const names[] = {"inactive", "empty pointer", "in a container", "locked",
                                 "accept test", "accept condition", "occupied without swap"};
    for (int first = 0; first < kStepCount; ++first) {
        SCOPED_TRACE(names[first]);
        const std::shared_ptr<ItemSlot> slot = MakeSlot("Box", "_root.Shelf", 500.0f, 400.0f);
        std::shared_ptr<Item> inSlot = HeldItem("Before");
        // The slot is filled while it is still open, before any obstacle is set, because the
        // occupied step needs an item in it. The put empties inSlot, so the item is later found by
        // its name.
        ASSERT_TRUE(slot->PutItem(inSlot));
        const std::shared_ptr<Item> given = HeldItem("Given");
        // An item holds its container weakly, so this pointer has to live to the end of the case.
        // A temporary would expire at once and the item would count as free again.
        auto elsewhere = std::make_shared<ItemSlot>();
        int acceptTests = 0;
        auto condition = std::make_shared<CountingCondition>(true);
        // With first at kLocked, which is 3, the steps 3 to 6 fail and 0 to 2 pass. A slot that
        // asked its questions in another order would then refuse at the wrong step, and the flag
        // or the counters would show it.
        const auto failsFrom = [&](int step) { return step >= first; };

        if (failsFrom(kInactive))
            slot->mSetActive(false);
        if (failsFrom(kContained) && first != kEmpty)
            given->SetContainer(elsewhere);
        slot->mbLocked = failsFrom(kLocked);
        // The answer is captured by value, while the counter is captured by reference so that the
        // calls can be read after the put.
        slot->mAcceptTest = [&, fail = failsFrom(kAcceptTest)](std::shared_ptr<Item>&) {
            ++acceptTests;
            return !fail;
        };
        condition->mAnswer = !failsFrom(kAcceptCondition);
        slot->mAcceptCondition = condition;
        // The last step fails in every case, so the slot never swaps here and "Before" has to stay
        // in it.
        slot->mbSwap = !failsFrom(kOccupied);
        // The flag starts as true so that a refusal which clears it can be told from one that
        // leaves it alone.
        slot->mbRefused = true;
        // The recorders go in after the first put, so that the calls for "Before" are not in the
        // list.
        RecordCallbacks(*slot);

        // An empty hand is needed for the empty pointer case, and the inactive case before it must
        // fail there too, so both pass null. From kContained on, the hand holds the given item.
        std::shared_ptr<Item> hand = first <= kEmpty ? nullptr : given;
        EXPECT_FALSE(slot->PutItem(hand));
        EXPECT_EQ(hand, first <= kEmpty ? nullptr : given);
        EXPECT_EQ(given->GetState(), Item::kStateHeld);
        EXPECT_EQ(slot->mHeldItem->GetName(), "Before");
        // Refusals up to the lock leave the flag as it was, true. From the accept test on it is
        // cleared: with first at 3 it stays true, with first at 4 it is false.
        EXPECT_EQ(slot->mbRefused, first <= kLocked);
        // The step that refuses has itself been asked, hence one call from kAcceptTest on and not
        // from the step after it. The condition's count follows the same rule one step later.
        EXPECT_EQ(acceptTests, first >= kAcceptTest ? 1 : 0);
        EXPECT_EQ(condition->mChecks, first >= kAcceptCondition ? 1 : 0);
        EXPECT_TRUE(mCalls.empty());
        // The fixture keeps its own pointers to the slots and items. Without clearing them, those
        // of one case would still be on the screen in the next.
        mSlots.clear();
        mItems.clear();
    }
}

TEST_F(ItemSlotTest, AnOpenSlotTakesAnyFreeItemAndShowsTheParticleOnlyForASuccessHandler)
{
    struct ParticleCase {
        const char* what;
        bool onSuccess;
        bool showParticle;
        int particles;
    };
    const std::vector<ParticleCase> cases = {
        {"no success handler", false, true, 0},
        {"success handler", true, true, 1},
        {"particle off", true, false, 0},
    };
    for (const ParticleCase& test : cases) {
        SCOPED_TRACE(test.what);
        const std::shared_ptr<ItemSlot> slot = MakeSlot("Box", "_root.Shelf", 500.0f, 400.0f);
        // This sets the success and the change handler together, so the case without a success
        // handler expects no calls whatever.
        if (test.onSuccess)
            RecordCallbacks(*slot);
        slot->mbShowParticle = test.showParticle;
        const std::shared_ptr<Item> given = HeldItem("Given");
        // The sparkle is started first so that the put has something to stop. The item keeps the
        // system afterwards, but it can no longer emit.
        given->StartFloatingParticle();
        ASSERT_NE(given->mFloatingParticle, nullptr);
        // The count is taken after the sparkle has started, so the difference holds just what the
        // put added to the manager.
        const int before = ManagedParticles();
        std::shared_ptr<Item> hand = given;
        EXPECT_TRUE(slot->PutItem(hand));
        EXPECT_EQ(hand, nullptr);
        EXPECT_EQ(slot->mHeldItem, given);
        EXPECT_EQ(given->GetState(), Item::kStatePlaced);
        EXPECT_EQ(given->GetContainer(), slot->GetSharedContainer());
        EXPECT_FALSE(given->mFloatingParticle->CanEmit());
        EXPECT_TRUE(slot->mbSuccess);
        EXPECT_EQ(ManagedParticles() - before, test.particles);
        EXPECT_EQ(mCalls, (test.onSuccess ? SlotStrings{"success Given put", "change Given put"} : SlotStrings{}));
        mCalls.clear();
        mSlots.clear();
        mItems.clear();
    }
}

TEST_F(ItemSlotTest, AFailedPlacementIsStoredAndAnsweredAsAWarning)
{
    const std::shared_ptr<ItemSlot> slot = MakeSlot("Box", "_root.Shelf", 500.0f, 400.0f);
    RecordCallbacks(*slot);
    // The success condition does not decide whether the slot takes the item, only whether the
    // placement counts as right. "Stone" fails it and is stored all the same.
    slot->mSuccessCondition = std::make_shared<ItemNameCondition>("Key");
    std::shared_ptr<Item> hand = HeldItem("Stone");
    EXPECT_FALSE(slot->PutItem(hand));
    // PutItem answers false here although the slot took the item. A caller has to look at the
    // hand, not at the answer, to know who holds the item now.
    EXPECT_EQ(hand, nullptr);
    EXPECT_EQ(slot->mHeldItem->GetName(), "Stone");
    EXPECT_FALSE(slot->mbSuccess);
    EXPECT_EQ(mCalls, SlotStrings{"change Stone put"});

    // Taken back: no success call, since the put was none.
    mCalls.clear();
    hand = slot->TakeItem(slot->mHeldItem->GetIndex());
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->GetState(), Item::kStateHeld);
    EXPECT_EQ(hand->GetContainer(), nullptr);
    EXPECT_EQ(mCalls, SlotStrings{"change Stone take"});

    // Used on the slot: stored, and a warning.
    EXPECT_EQ(slot->Use(hand), eUseWarning);
    EXPECT_EQ(hand, nullptr);

    // The right item succeeds, but a callback may still call it a wrong move.
    slot->RemoveItem(slot->mHeldItem->GetIndex());
    std::shared_ptr<Item> key = HeldItem("Key");
    // This replaces the recorder. The handler runs inside PutItem, after the item is stored, and
    // the flag it sets turns the answer to false while mbSuccess stays true.
    slot->SetOnChange([](ItemSlot& self, std::shared_ptr<Item>&, bool) { self.mbRefused = true; });
    EXPECT_FALSE(slot->PutItem(key));
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(slot->mHeldItem->GetName(), "Key");
    EXPECT_TRUE(slot->mbSuccess);
}

TEST_F(ItemSlotTest, UseNeverAnswersNotTakenAndTheSlotsOwnHandlerComesFirst)
{
    // The last two fields belong together: an item is stored exactly when the hand comes back
    // empty. The handler's answer has no effect in the rows without a handler.
    struct UseCase {
        const char* what;
        bool handler;
        eUseResult handlerAnswer;
        bool refuse;
        eUseResult answer;
        bool stored;
    };
    const std::vector<UseCase> cases = {
        {"no handler, stored", false, eUseNotTaken, false, eUseUsed, true},
        {"no handler, refused", false, eUseNotTaken, true, eUseWarning, false},
        {"handler not taking", true, eUseNotTaken, false, eUseUsed, true},
        {"handler using", true, eUseUsed, false, eUseUsed, false},
        {"handler warning", true, eUseWarning, false, eUseWarning, false},
    };
    for (const UseCase& test : cases) {
        SCOPED_TRACE(test.what);
        const std::shared_ptr<ItemSlot> slot = MakeSlot("Box", "_root.Shelf", 500.0f, 400.0f);
        // An answer of eUseNotTaken lets the slot go on to its own put. The other two answers end
        // the use there, and the item stays in the hand.
        if (test.handler)
            slot->mOnUse = [answer = test.handlerAnswer](ActiveObject&, std::shared_ptr<Item>&) { return answer; };
        // The lock stands for any refusal: the put fails with the item still in the hand, and Use
        // turns that into a warning.
        slot->mbLocked = test.refuse;
        std::shared_ptr<Item> hand = HeldItem("Given");
        EXPECT_EQ(slot->Use(hand), test.answer);
        EXPECT_EQ(slot->mHeldItem != nullptr, test.stored);
        EXPECT_EQ(hand == nullptr, test.stored);
        mSlots.clear();
        mItems.clear();
    }
}

TEST_F(ItemSlotTest, ASwappingSlotGivesItsItemBackWithTheTakeCallbacksFirst)
{
    const std::shared_ptr<ItemSlot> slot = MakeSlot("Box", "_root.Shelf", 500.0f, 400.0f);
    slot->mbSwap = true;
    RecordCallbacks(*slot);
    std::shared_ptr<Item> hand = HeldItem("A");
    // PutItem changes the pointer it is given, so the test keeps its own to compare with later.
    const std::shared_ptr<Item> a = hand;
    ASSERT_TRUE(slot->PutItem(hand));
    const std::shared_ptr<Item> b = HeldItem("B");
    hand = b;
    mCalls.clear();
    // Drops the sounds of making and placing the two items, so that the next call returns those of
    // the swap alone.
    TakeSounds();

    EXPECT_TRUE(slot->PutItem(hand));
    EXPECT_EQ(mCalls, (SlotStrings{"success A take", "change A take", "success B put", "change B put"}));
    EXPECT_EQ(hand, a);
    EXPECT_EQ(a->GetState(), Item::kStateHeld);
    EXPECT_EQ(a->GetContainer(), nullptr);
    EXPECT_EQ(slot->mHeldItem, b);
    EXPECT_EQ(b->GetState(), Item::kStatePlaced);
    EXPECT_EQ(b->GetContainer(), slot->GetSharedContainer());
    // B left the hand, A came into it: the hand holds an item again.
    EXPECT_EQ(TakeSounds(), (SlotStrings{kItemDropSound, kItemPickSound}));
    // The order of the two state changes matters for the cursor too. Dropping B turns it on and
    // picking up A turns it off again; the other way round it would be shown over a held item.
    EXPECT_FALSE(mApp.mbCursorShown);
}

TEST_F(ItemSlotTest, ASnappingSlotPlacesItsItemWithTheShiftAndMovesItWithoutIt)
{
    const std::shared_ptr<ItemSlot> slot = MakeSlot("Box", "_root.Shelf", 200.0f, 100.0f);
    slot->mbSnapItem = true;
    slot->mItemShift = LumeVector2(10.0f, 0.0f);
    std::shared_ptr<Item> hand = HeldItem("Given");
    const std::shared_ptr<Item> given = hand;
    ASSERT_TRUE(slot->PutItem(hand));
    // The put adds the shift to the slot's position: 200 + 10 gives 210.
    EXPECT_EQ(given->GetPosition(), LumeVector2(210.0f, 100.0f));
    slot->SetPosition(300.0f, 100.0f);
    // Moving the slot sets the item to the slot's new position itself, so x is 300 and not 310.
    EXPECT_EQ(given->GetPosition(), LumeVector2(300.0f, 100.0f));
    // Without snapping the item stays where it was put.
    slot->mbSnapItem = false;
    slot->SetPosition(400.0f, 100.0f);
    EXPECT_EQ(given->GetPosition(), LumeVector2(300.0f, 100.0f));
}

TEST_F(ItemSlotTest, ALockedSlotKeepsItsItemButRemovingItStillWorks)
{
    const std::shared_ptr<ItemSlot> slot = MakeSlot("Box", "_root.Shelf", 500.0f, 400.0f);
    RecordCallbacks(*slot);
    std::shared_ptr<Item> hand = HeldItem("A");
    const std::shared_ptr<Item> a = hand;
    ASSERT_TRUE(slot->PutItem(hand));
    EXPECT_TRUE(slot->HasItem(a->GetIndex()));
    // The slot answers for the index of the item it holds, so being occupied is not enough.
    EXPECT_FALSE(slot->HasItem(a->GetIndex() + 1));
    slot->mLockSlot(true);
    EXPECT_TRUE(slot->mbLocked);
    mCalls.clear();

    EXPECT_EQ(slot->TakeItem(a->GetIndex()), nullptr);
    EXPECT_EQ(slot->TakeHeldItem(), nullptr);
    std::shared_ptr<Item> other = HeldItem("B");
    EXPECT_FALSE(slot->PutItem(other));
    // A refused put must leave the item in the hand, or the player would lose it.
    EXPECT_NE(other, nullptr);
    EXPECT_EQ(slot->Use(other), eUseWarning);
    EXPECT_EQ(slot->mHeldItem, a);

    // Asking for an item that is not in the slot changes nothing, so the next line still finds A
    // there.
    EXPECT_FALSE(slot->RemoveItem(other->GetIndex()));
    // RemoveItem passes by the lock and calls no handler, unlike TakeItem. The item is still
    // released properly: it is held again and has no container.
    EXPECT_TRUE(slot->RemoveItem(a->GetIndex()));
    EXPECT_EQ(slot->mHeldItem, nullptr);
    EXPECT_EQ(a->GetState(), Item::kStateHeld);
    EXPECT_EQ(a->GetContainer(), nullptr);
    EXPECT_FALSE(slot->HasItem(a->GetIndex()));
    EXPECT_TRUE(mCalls.empty());
    EXPECT_FALSE(slot->RemoveItem(a->GetIndex()));

    // An inactive slot removes nothing.
    slot->mLockSlot(false);
    hand = a;
    ASSERT_TRUE(slot->PutItem(hand));
    // The item is placed before the slot is switched off, so the two refusals come from the
    // inactive slot and not from an empty one.
    slot->mSetActive(false);
    EXPECT_FALSE(slot->RemoveItem(a->GetIndex()));
    EXPECT_EQ(slot->TakeItem(a->GetIndex()), nullptr);
}

TEST_F(ItemSlotTest, DestroyingTheSlotClearsTheLinkAndDestroyingACopyDoesNot)
{
    std::shared_ptr<ItemSlot> slot = MakeSlot("Box", "_root.Shelf", 500.0f, 400.0f);
    std::shared_ptr<Item> hand = HeldItem("A");
    const std::shared_ptr<Item> a = hand;
    ASSERT_TRUE(slot->PutItem(hand));
    {
        // The copy shares the item, but the item's link still names the first slot. If the copy
        // cleared the link when it dies, the item would count as free while the first slot still
        // shows it.
        const ItemSlot copy(*slot);
        EXPECT_EQ(copy.mHeldItem, a);
        EXPECT_TRUE(copy.HasItem(a->GetIndex()));
    }
    EXPECT_EQ(a->GetContainer(), slot->GetSharedContainer());
    // The slot's button is its own still.
    EXPECT_NE(slot->GetButton(), nullptr);

    // The fixture and the local variable both own the slot, so both have to let go before its
    // destructor runs.
    mSlots.clear();
    slot.reset();
    EXPECT_EQ(a->GetContainer(), nullptr);
    EXPECT_TRUE(a->mContainer.expired());
    // A free item again: another slot takes it.
    const std::shared_ptr<ItemSlot> other = MakeSlot("Other", "_root", 300.0f, 200.0f);
    hand = a;
    EXPECT_TRUE(other->PutItem(hand));
}

TEST_F(ItemSlotTest, TheSlotDrawsAndHidesItsItem)
{
    const std::shared_ptr<ItemSlot> slot = MakeSlot("Box", "_root.Shelf", 500.0f, 400.0f);
    slot->mbSnapItem = true;
    std::shared_ptr<Item> hand = HeldItem("A");
    const std::shared_ptr<Item> a = hand;
    ASSERT_TRUE(slot->PutItem(hand));
    // Each call draws to a fresh target, so the matrices returned are those of one drawing and an
    // empty list means that nothing was drawn.
    const auto drawSlot = [&] {
        TestSupport::RecordingImage target(1024, 768);
        Graphics g(&target);
        slot->DrawObject(&g);
        return target.mMatrices;
    };
    const std::vector<LumeMatrix3> drawn = drawSlot();
    // One matrix shows that the item is drawn once; a container that drew it as well would add a
    // second.
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0], MakeTranslationTransform(500.0f, 400.0f));
    // The container's own drawing leaves the item to the slot.
    TestSupport::RecordingImage target(1024, 768);
    Graphics g(&target);
    static_cast<ItemContainer&>(*slot).Draw(&g);
    EXPECT_TRUE(target.mCalls.empty());

    // Hiding through the container side has to reach the slot and the item in it, or the item
    // would be left on the screen alone.
    static_cast<ItemContainer&>(*slot).SetHidden(true);
    EXPECT_FALSE(slot->IsVisible());
    EXPECT_FALSE(a->IsVisible());
    EXPECT_TRUE(drawSlot().empty());
    static_cast<ItemContainer&>(*slot).SetHidden(false);
    EXPECT_TRUE(a->IsVisible());
    slot->mSetActive(false);
    EXPECT_TRUE(drawSlot().empty());

    CapturedLog log;
    slot->ShowDebugInfo();
    EXPECT_EQ(log.Lines(), SlotStrings{"ShowDebugInfo : ItemSlot"});
}

TEST_F(ItemSlotTest, TheLockIsSavedByNameWithItsValueBoundOrOpen)
{
    // A saved call is found again by this name, so renaming the method's entry would break the
    // saves that hold it.
    EXPECT_NE(nsFunctionInfo::FindFunctionInfoByName("ItemSlot::mLockSlot"), nullptr);
    std::shared_ptr<ItemSlot> slot = MakeSlot("Box", "_root.Shelf", 500.0f, 400.0f);
    // With the value bound the call takes no argument, without it the caller gives the flag. The
    // two become different binder types, which is why both are saved.
    std::function<void()> bound = BindMember(&ItemSlot::mLockSlot, slot, true);
    std::function<void(bool)> open = BindMember(&ItemSlot::mLockSlot, slot);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(SaveToBytes(bytes, "slot calls", [&](BinaryOArchive& ar) {
        SaveBoostFunction(ar, bound);
        SaveBoostFunction(ar, open);
    }));
    // The slot the calls were saved with is gone when they are loaded, as
    // when a location is read back: its table entry is free for the copy.
    mSlots.clear();
    slot.reset();
    // Each call owns the slot through its binder, so the slot would live on if they were not
    // emptied as well.
    bound = nullptr;
    open = nullptr;

    std::function<void()> loadedBound;
    std::function<void(bool)> loadedOpen;
    // The calls are read in the order they were written, each into a function of its own
    // signature.
    ASSERT_TRUE(LoadFromBytes(bytes, "slot calls.sav", [&](BinaryIArchive& ar) {
        LoadBoostFunction(ar, loadedBound);
        LoadBoostFunction(ar, loadedOpen);
    }));
    ClearPendingFixups();
    ASSERT_TRUE(loadedBound);
    ASSERT_TRUE(loadedOpen);
    // The loaded slot is reached through the binder inside the function. target returns null for
    // any other type, so this also checks which binder was restored.
    const std::shared_ptr<ItemSlot> loaded =
        loadedBound.target<SharedBoundMemberBinder<void (ItemSlot::*)(bool)>>()->target;
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetName(), "Box");
    // Loading restores the call without making it: the lock changes with the call on the next
    // line.
    EXPECT_FALSE(loaded->mbLocked);
    loadedBound();
    EXPECT_TRUE(loaded->mbLocked);
    loadedOpen(false);
    const std::shared_ptr<ItemSlot> openTarget =
        loadedOpen.target<SharedMemberBinder<void (ItemSlot::*)(bool)>>()->target;
    EXPECT_FALSE(openTarget->mbLocked);
    // Both calls must lead to one loaded slot. With a copy for each, the second call would unlock
    // one slot and leave the other locked.
    EXPECT_EQ(openTarget, loaded);
}

} // namespace
} // namespace Lume::Testing
