// Taking and using items on the test location: the use walk over the
// sub-scene's objects, points and combo, taking from the scene and from
// containers, the held item and the cursor, warnings.
#include "game/TestLocation.h"

#include "objects/ActiveObject.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemSlot.h"
#include "objects/ObjectsContainer.h"
#include "registry/Binders.h"
#include "support/CapturedLog.h"
#include "widgets/ButtonEx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Lume::Testing {
namespace {

using ItemsStrings = std::vector<std::string>;
using ItemsHooks = std::vector<std::pair<bool, bool>>;

// The objects A, B and C (C created last) on the spare clips, all covering (x, y).
std::vector<std::shared_ptr<ActiveObject>> ItemsMakeWalkObjects(TestLocation& location, LumeVector2 at,
                                                                ItemsStrings& clicks)
{
    std::vector<std::shared_ptr<ActiveObject>> objects;
    // The order of this list is the order of creation, so Spare3 is the last one made and the
    // first the use walk asks.
    for (const char* name : {"Spare1", "Spare2", "Spare3"}) {
        std::shared_ptr<ActiveObject> object =
            location.CreateActiveObject("_root", name, at.x, at.y, 100, 100, L"", {});
        // Uses end in the location's scripted handler, which logs the object in mUses and answers
        // from mAnswers by object name; a name without an entry there answers 0.
        object->mOnUse = BindMember(&TestLocation::mUseOnObject, &location);
        // The name is a pointer to a string literal, so copying it is enough. The list is captured
        // by reference and must still exist whenever one of these buttons is clicked.
        object->GetButton()->mOnClick = [&clicks, name] { clicks.push_back(name); };
        objects.push_back(object);
    }
    return objects;
}

// The key in the hand (taken while the inventory was off).
Item* ItemsHoldKey(TestLocation& location)
{
    Item* key = location.FindItem("Key");
    // With the inventory on, an item taken from the scene goes straight there and the hand stays
    // empty. With it off the item stays in the hand, and the take earns no points and leaves the
    // combo at its starting 5. Switching it back on afterwards lets later steps return the item.
    location.GetInventory()->mSetActive(false);
    location.TakeItem(key);
    location.GetInventory()->mSetActive(true);
    return key;
}

class TakeUseItemsTest : public TakeUseTest {
protected:
    // A new location (the previous one leaves first), with the active test profile.
    std::shared_ptr<TestLocation> FreshLocation()
    {
        // The screen is removed through the raw pointer, so that has to happen before reset()
        // clears it. On the first call there is no location yet and both steps are skipped.
        if (mLocation) {
            mApp.RemoveScreen(mLocation.get());
            mLocation.reset();
        }
        return PushLocation();
    }
    std::vector<std::string> BarCalls(const std::string& prefix)
    {
        std::vector<std::string> calls;
        for (const std::string& call : BarOf(*mLocation)->mCalls)
            if (call.rfind(prefix, 0) == 0)
                calls.push_back(call);
        return calls;
    }
};

TEST_F(TakeUseItemsTest, TheUseWalkTriesObjectsFromTheLastCreatedAndEndsAtTheFirstThatTakesTheItem)
{
    const LumeVector2 inside(600.0f, 150.0f);
    const LumeVector2 barCorner(TestLocation::kBarX + 720.0f, TestLocation::kBarY + 64.0f);
    // One row of the walk table: the scripted answers and positions first, then what the walk must
    // leave behind. The digits in the row names are the answers, in the order asked: 1 is eUseUsed
    // and 2 is eUseWarning.
    struct Case {
        const char* what;
        std::map<std::string, eUseResult> answers;
        // Objects whose handler uses up the item, independently of the answer it gives.
        std::set<std::string> consumeOn;
        LumeVector2 objectsAt;
        LumeVector2 itemAt;
        // Names in the order they were asked. The walk stops at the first non-zero answer or once
        // the item is consumed, so the list may be shorter than three.
        ItemsStrings asked;
        // One event for each object asked. A warning counts as incorrect, just like a 0.
        ItemsStrings stats;
        // The object that ends the walk with a 1 or a 2 also gets its click handler run; a plain 0
        // does not click.
        ItemsStrings clicks;
        ItemsStrings points;
        // Starts at 5: a correct use makes it 6, a warning makes it 0, and a walk with no taker
        // leaves it alone.
        int combo;
        bool held;
        // The first flag says an object took the use, the second that the item went back because
        // it was dropped over the bar. The list stays empty when nothing was hit or the item was
        // consumed.
        ItemsHooks finished;
        bool cantUseMessage;
    };
    // In the first row C answers 0 and B answers 1, so A is not asked; the combo of 5 earns 120
    // points and rises to 6. Three zeros return the item over the bar but show the "does not work
    // here" message elsewhere. A miss, with the item at (900, 100) and the objects at (600, 150),
    // gives neither hook nor message.
    const std::vector<Case> cases = {
        {"C 0, B 1",
         {{"Spare2", eUseUsed}},
         {},
         inside,
         inside,
         {"Spare3", "Spare2"},
         {"ItemActionIncorrect", "ItemActionCorrect"},
         {"Spare2"},
         {"AddPoints 120"},
         6,
         true,
         {{true, false}},
         false},
        {"0, 0, 2",
         {{"Spare1", eUseWarning}},
         {},
         inside,
         inside,
         {"Spare3", "Spare2", "Spare1"},
         {"ItemActionIncorrect", "ItemActionIncorrect", "ItemActionIncorrect"},
         {"Spare1"},
         {},
         0,
         true,
         {{true, false}},
         false},
        {"0, 0, 0 over the bar",
         {},
         {},
         barCorner,
         barCorner,
         {"Spare3", "Spare2", "Spare1"},
         {"ItemActionIncorrect", "ItemActionIncorrect", "ItemActionIncorrect"},
         {},
         {},
         5,
         false,
         {{false, true}},
         false},
        {"0, 0, 0 elsewhere",
         {},
         {},
         inside,
         inside,
         {"Spare3", "Spare2", "Spare1"},
         {"ItemActionIncorrect", "ItemActionIncorrect", "ItemActionIncorrect"},
         {},
         {},
         5,
         true,
         {{false, false}},
         true},
        {"nothing hit", {}, {}, inside, LumeVector2(900.0f, 100.0f), {}, {}, {}, {}, 5, true, {}, false},
        {"consumed on 0",
         {},
         {"Spare3"},
         inside,
         inside,
         {"Spare3"},
         {"ItemActionIncorrect"},
         {},
         {},
         5,
         false,
         {},
         false},
    };
    ActivateTestProfile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new location for each row keeps combo, records and bar calls from leaking into the
        // next one.
        const std::shared_ptr<TestLocation> location = FreshLocation();
        ItemsStrings clicks;
        const auto objects = ItemsMakeWalkObjects(*location, c.objectsAt, clicks);
        location->mAnswers = c.answers;
        location->mConsumeOn = c.consumeOn;
        Item* key = ItemsHoldKey(*location);
        int animations = 0;
        // The counter shows whether the use animation was started; it is expected for the correct
        // use and not for a warning.
        key->SetUseAnimation(
            [&animations](std::shared_ptr<TTransformTree>, TCommandManager&) { ++animations; });
        key->MoveTo(c.itemAt.x, c.itemAt.y);
        // Setup has already taken an item, so the records are emptied here; the result of
        // TakeStatsEvents is dropped for the same reason. What follows then holds the walk's own
        // entries.
        location->mUses.clear();
        location->mMessages.clear();
        TakeStatsEvents();

        // True means that the use was allowed, not that it worked: even the row that hits nothing
        // returns true.
        EXPECT_TRUE(location->UseHeldItem());
        ItemsStrings asked;
        for (const TestLocation::UseRecord& use : location->mUses)
            asked.push_back(use.object);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(TakeStatsEvents(), c.stats);
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(BarCalls("AddPoints"), c.points);
        // Points are earned in the row with a correct use alone, so a non-empty points list also
        // stands for "animated" and "combo timer restarted at 30".
        EXPECT_EQ(animations, c.points.empty() ? 0 : 1);
        EXPECT_EQ(location->GetCombo(), c.combo);
        EXPECT_EQ(location->GetComboTime(), c.points.empty() ? 0.0f : 30.0f);
        EXPECT_EQ(location->GetHeldItem() != nullptr, c.held);
        EXPECT_EQ(location->mUseFinished, c.finished);
        if (c.cantUseMessage) {
            // ASSERT leaves the test at once, so mMessages[0] below is not read from an empty
            // list.
            ASSERT_EQ(location->mMessages.size(), 1u);
            EXPECT_EQ(location->mMessages[0].first, L"That does not work here.");
            EXPECT_EQ(location->mMessages[0].second, 0.2f);
        } else {
            EXPECT_TRUE(location->mMessages.empty());
        }
    }
}

TEST_F(TakeUseItemsTest, UseIsRefusedWithNothingHeldWithoutASubSceneOrWhileDisabled)
{
    const std::shared_ptr<TestLocation> location = PushLocation();
    EXPECT_FALSE(location->UseHeldItem());
    ItemsHoldKey(*location);
    // The key is in the hand now, so the refusals below come from the disabled flag. It blocks
    // returning the item as well as using it.
    location->SetUseEnabled(false);
    EXPECT_FALSE(location->UseHeldItem());
    EXPECT_FALSE(location->ReturnHeldItem());
    location->SetUseEnabled(true);
    TakeUseGamesBase::sSubGame* current = location->GetCurrentSubGame();
    // The qualified name calls the base class version directly, without virtual dispatch. It
    // leaves the location with no current sub-scene, which is why the pointer is saved first and
    // set again at the end.
    location->TakeUseGamesBase::Reset();
    EXPECT_FALSE(location->UseHeldItem());
    location->SetCurrentSubGame(current);
}

TEST_F(TakeUseItemsTest, CorrectActionsEarnComboPointsThatAWarningResetsAndTakesNever)
{
    struct Case {
        std::map<std::string, int> variables;
        int points;
    };
    // Points are CORRECT_ACTION_POINTS + COMBO_POINTS * (combo / COMBO_DIVIDER), with the combo
    // starting at COMBO_LENGTH. The first row gives 100 + 10 * (5 / 2) = 120. A zero divider drops
    // the bonus. With 7 and -2 the integer division truncates toward zero to -3, giving 1 - 30 =
    // -29; rounding down would give -39.
    const std::vector<Case> cases = {
        {{{"COMBO_LENGTH", 5}, {"COMBO_DIVIDER", 2}, {"COMBO_POINTS", 10}, {"CORRECT_ACTION_POINTS", 100}},
         120},
        {{}, -132},
        {{{"COMBO_LENGTH", 5}, {"COMBO_DIVIDER", 0}, {"COMBO_POINTS", 10}, {"CORRECT_ACTION_POINTS", 100}},
         100},
        {{{"COMBO_LENGTH", 7}, {"COMBO_DIVIDER", -2}, {"COMBO_POINTS", 10}, {"CORRECT_ACTION_POINTS", 1}},
         -29},
    };
    for (const Case& c : cases) {
        mVariables = c.variables;
        EXPECT_EQ(TestLocation(&mApp).CorrectActionPoints(), c.points) << c.variables.size();
    }

    mVariables = cases[0].variables;
    const std::shared_ptr<TestLocation> location = PushLocation();
    // Points are worked out before the combo grows: at 5 the key earns 100 + 10 * 2 = 120, at 6
    // the hammer earns 100 + 10 * 3 = 130, and the combo ends at 7.
    ASSERT_TRUE(location->TakeItem(location->FindItem("Key")));
    ASSERT_TRUE(location->TakeItem(location->FindItem("Hammer")));
    EXPECT_EQ(BarCalls("AddPoints"), (ItemsStrings{"AddPoints 120", "AddPoints 130"}));
    EXPECT_EQ(location->GetCombo(), 7);
    EXPECT_EQ(location->GetComboTime(), 30.0f);

    // A warning resets the combo; the next correct action earns the bare points.
    ItemsStrings clicks;
    ItemsMakeWalkObjects(*location, LumeVector2(600.0f, 150.0f), clicks);
    location->mAnswers = {{"Spare3", eUseWarning}};
    // Gives the hammer time to land in the inventory, from which the next line takes it. That take
    // adds no points, so it does not disturb the sums checked below.
    mApp.Step(200);
    ASSERT_TRUE(location->TakeItem(location->FindItem("Hammer")));
    ASSERT_NE(location->GetHeldItem(), nullptr);
    location->GetHeldItem()->MoveTo(600.0f, 150.0f);
    // The warning leaves the hammer in the hand and in place, so the second use needs no new take.
    // With the combo at 0 it earns 100 + 10 * (0 / 2) = 100, then the combo becomes 1.
    location->UseHeldItem();
    EXPECT_EQ(location->GetCombo(), 0);
    location->mAnswers = {{"Spare3", eUseUsed}};
    location->UseHeldItem();
    EXPECT_EQ(BarCalls("AddPoints").back(), "AddPoints 100");
    EXPECT_EQ(location->GetCombo(), 1);
}

TEST_F(TakeUseItemsTest, TakingFromTheSceneCountsAndSendsTheItemToTheInventory)
{
    const std::shared_ptr<TestLocation> location = PushLocation();
    location->mSounds.clear();
    Item* key = location->FindItem("Key");
    // Items are addressed by button id, which is kButtonIdBase plus the object's index; a bare 5
    // is refused in the next test.
    ASSERT_TRUE(location->TakeItemById(BaseObject::kButtonIdBase + key->GetIndex()));
    EXPECT_EQ(location->GetHeldItem(), nullptr);
    // The first flag says the item came out of a container, the second that it went on to the
    // inventory. A take from the scene gives {false, true}, and the later take from the inventory
    // gives {true, false}.
    EXPECT_EQ(location->mTaken, (ItemsHooks{{false, true}}));
    EXPECT_EQ(key->GetState(), Item::kStateInInventory);
    EXPECT_EQ(key->GetContainer(), std::static_pointer_cast<ItemContainer>(location->GetInventory()));
    EXPECT_EQ(location->mSounds, ItemsStrings{"SND_COMMON_ITEM_COLLECT"});
    // The item must also have left the sub-scene's object list, not just changed its state.
    for (const std::shared_ptr<BaseObject>& object : location->First().mObjectsContainer->GetObjects())
        EXPECT_NE(object.get(), key);

    // From the inventory, once it has landed: no points, the container flag.
    mApp.Step(200);
    ASSERT_TRUE(location->GetInventory()->HasItem(key->GetIndex()));
    // The take from the scene has already added one entry, so the check compares counts instead of
    // expecting none.
    const std::size_t pointsBefore = BarCalls("AddPoints").size();
    ASSERT_TRUE(location->TakeItem(key));
    EXPECT_EQ(location->GetHeldItem().get(), key);
    EXPECT_TRUE(key->mbJustTaken);
    EXPECT_EQ(location->mTaken.back(), (std::pair<bool, bool>(true, false)));
    EXPECT_EQ(BarCalls("AddPoints").size(), pointsBefore);

    // Taking another while holding: the held one goes back first.
    Item* hammer = location->FindItem("Hammer");
    ASSERT_TRUE(location->TakeItem(hammer));
    // The hammer comes from the scene with the inventory on, so it passes through to the inventory
    // as well and the hand ends up empty.
    EXPECT_EQ(location->GetHeldItem(), nullptr);
    EXPECT_FALSE(key->mbJustTaken);
    EXPECT_EQ(key->GetContainer(), std::static_pointer_cast<ItemContainer>(location->GetInventory()));
    EXPECT_EQ(hammer->GetContainer(), std::static_pointer_cast<ItemContainer>(location->GetInventory()));
}

TEST_F(TakeUseItemsTest, WithTheInventoryOffATakenItemStaysInTheHandAndAnotherTakeIsRefused)
{
    const std::shared_ptr<TestLocation> location = PushLocation();
    location->GetInventory()->mSetActive(false);
    Item* key = location->FindItem("Key");
    ASSERT_TRUE(location->TakeItem(key));
    EXPECT_EQ(location->GetHeldItem().get(), key);
    EXPECT_EQ(key->GetState(), Item::kStateHeld);
    EXPECT_TRUE(key->mbJustTaken);
    EXPECT_TRUE(BarCalls("AddPoints").empty());
    EXPECT_EQ(location->GetCombo(), 5);
    // The held key cannot go back to an inventory that is off, so the second take fails and the
    // key stays where it was.
    EXPECT_FALSE(location->TakeItem(location->FindItem("Hammer")));
    EXPECT_EQ(location->GetHeldItem().get(), key);

    // Not takeable, not an item, no item: refused.
    location->GetInventory()->mSetActive(true);
    // Empties the hand, so the refusals below are due to the argument and not to an item already
    // held.
    ASSERT_TRUE(location->ReturnHeldItem());
    Item* hammer = location->FindItem("Hammer");
    hammer->mbTakeable = false;
    EXPECT_FALSE(location->TakeItem(hammer));
    EXPECT_FALSE(location->TakeItemById(BaseObject::kButtonIdBase +
                                        location->Object(location->First(), "Door")->GetIndex()));
    EXPECT_FALSE(location->TakeItem(nullptr));
    EXPECT_FALSE(location->TakeItemById(5));

    // A put the inventory refuses (locked) keeps the item in the hand, its points counted.
    hammer->mbTakeable = true;
    location->GetInventory()->SetLocked(true);
    // A locked inventory differs from one that is off: the item stays in the hand in both cases,
    // but here the take still counts. The combo is still 5, because the earlier take and the
    // refusals added nothing, so it earns 120 and moves to 6.
    ASSERT_TRUE(location->TakeItem(hammer));
    EXPECT_EQ(location->GetHeldItem().get(), hammer);
    EXPECT_EQ(hammer->GetState(), Item::kStateHeld);
    EXPECT_TRUE(hammer->mbJustTaken);
    EXPECT_EQ(BarCalls("AddPoints"), ItemsStrings{"AddPoints 120"});
    EXPECT_EQ(location->GetCombo(), 6);
}

TEST_F(TakeUseItemsTest, CreatedItemsArePlacedAndTakenOrGivenToTheInventory)
{
    const std::shared_ptr<TestLocation> location = PushLocation();
    std::shared_ptr<Item> placed;
    // The new item does not stay at (500, 500): it is taken at once, ends up with the inventory as
    // its container and earns the points of a normal take.
    ASSERT_TRUE(location->CreateItemOnScreen({"Key2", "Key", "KeyDef"}, 500, 500, placed, false));
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->GetContainer(), std::static_pointer_cast<ItemContainer>(location->GetInventory()));
    EXPECT_EQ(BarCalls("AddPoints"), ItemsStrings{"AddPoints 120"});

    std::shared_ptr<Item> given;
    ASSERT_TRUE(location->GiveItem({"Key3", "Key", "KeyDef"}, given));
    // Checked without stepping the app, so a given item is in the inventory as soon as the call
    // returns.
    EXPECT_TRUE(location->GetInventory()->HasItem(given->GetIndex()));

    // With the inventory off the created item stays in the hand, and the refusal is logged.
    location->GetInventory()->mSetActive(false);
    // Has to exist before the call below, whose log line it is to catch. The call still succeeds,
    // since the item was created and is in the hand.
    CapturedLog log;
    ASSERT_TRUE(location->CreateAndPlaceItem({"Key4", "Key", "KeyDef"}, 500, 500, false));
    ASSERT_NE(location->GetHeldItem(), nullptr);
    EXPECT_EQ(location->GetHeldItem()->GetName(), "Key4");
    EXPECT_EQ(std::count(log.Lines().begin(), log.Lines().end(),
                         "Nie mogłem przenieść przedmiotu 'Key4' do ekwipunku !"),
              1);
    EXPECT_FALSE(location->CreateAndPlaceItem({"Key5", "Key", "NoSuchDef"}, 500, 500, false));
}

TEST_F(TakeUseItemsTest, TheHeldItemIsCentredOnThePointerAndFollowsTheStoredCursor)
{
    const std::shared_ptr<TestLocation> location = PushLocation();
    Item* key = ItemsHoldKey(*location);
    ASSERT_EQ(key->GetWidth(), 40);
    ASSERT_EQ(key->GetHeight(), 30);
    key->MoveTo(100.0f, 200.0f);
    // The offset is relative to the item's own corner, and half its size is taken off: x = 100 + 5
    // - 40 / 2 = 85 and y = 200 + 7 - 30 / 2 = 192.
    location->MoveHeldItemToCursor(BaseObject::kButtonIdBase + key->GetIndex(), 5, 7);
    EXPECT_EQ(PositionOf(*key).x, 85.0f);
    EXPECT_EQ(PositionOf(*key).y, 192.0f);

    mApp.Move(300, 400);
    mApp.Step(1);
    // The arguments have no say in the position: the item goes to the stored pointer position
    // (300, 400), with its corner there and no centring.
    location->FollowStoredCursor(0, 1, 1);
    EXPECT_EQ(PositionOf(*key).x, 300.0f);
    EXPECT_EQ(PositionOf(*key).y, 400.0f);
    // Moved away first, so that the checks below prove MouseMove put it back. It too uses the
    // stored position and not the (10, 10) passed in.
    key->MoveTo(0.0f, 0.0f);
    location->MouseMove(10, 10);
    EXPECT_EQ(PositionOf(*key).x, 300.0f);
    EXPECT_EQ(PositionOf(*key).y, 400.0f);
}

TEST_F(TakeUseItemsTest, RefreshForcesTheHeldItemBackAndRestoresTheThreeFlags)
{
    const std::shared_ptr<TestLocation> location = PushLocation();
    Item* key = ItemsHoldKey(*location);
    // Each flag is set to the value that would keep the item in the hand: inventory off, inventory
    // locked, use disabled. The refresh must get past all three and still leave them as they were.
    location->GetInventory()->mSetActive(false);
    location->GetInventory()->SetLocked(true);
    location->SetUseEnabled(false);
    location->RefreshHeldItem();
    EXPECT_EQ(location->GetHeldItem(), nullptr);
    EXPECT_EQ(key->GetContainer(), std::static_pointer_cast<ItemContainer>(location->GetInventory()));
    EXPECT_FALSE(location->GetInventory()->IsActive());
    EXPECT_TRUE(location->GetInventory()->IsLocked());
    EXPECT_FALSE(location->IsUseEnabled());
}

TEST_F(TakeUseItemsTest, AWarningShowsTheKeyedTextWhenTheNameOrTypeMatches)
{
    const std::shared_ptr<TestLocation> location = PushLocation();
    location->GetInventory()->mSetActive(false);
    ASSERT_TRUE(location->TakeItem(location->FindItem("Hammer")));
    const std::shared_ptr<Item> hammer = location->GetHeldItem();
    struct Case {
        const char* name;
        bool compareType;
        bool warns;
    };
    // The hammer's name is "Hammer" and its type is "Tool". The flag picks which of the two is
    // compared, so swapping either string or flag alone gives no warning.
    for (const Case& c : {Case{"Hammer", false, true}, Case{"Tool", true, true}, Case{"Tool", false, false},
                          Case{"Hammer", true, false}}) {
        location->mMessages.clear();
        EXPECT_EQ(location->WarnIfItemIs(hammer, c.name, "HammerWarning", c.compareType), c.warns) << c.name;
        EXPECT_EQ(location->mMessages.size(), c.warns ? 1u : 0u) << c.name;
        if (c.warns) {
            EXPECT_EQ(location->mMessages[0].first, L"Not with the hammer!");
            EXPECT_EQ(location->mMessages[0].second, 0.2f);
        }
    }
    // A null item is answered with false instead of being read.
    EXPECT_FALSE(location->WarnIfItemIs(nullptr, "Hammer", "HammerWarning", false));

    // The lamp's handler warns of the hammer and answers 2.
    hammer->MoveTo(750.0f, 250.0f);
    location->mMessages.clear();
    location->UseHeldItem();
    EXPECT_EQ(location->mUses.back().object, "Lamp");
    EXPECT_EQ(location->GetCombo(), 0);
    EXPECT_EQ(location->mMessages.size(), 1u);
}

} // namespace
} // namespace Lume::Testing
