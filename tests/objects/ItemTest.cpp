// Items on the object screen: the states and what each one shows, sounds and
// the cursor, hit masks, particles, the tooltip and message, drawing, and the
// use animation as the item draws it.
#include "objects/ItemTestSupport.h"

#include "app/LumeAppBase.h"
#include "game/Hint.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "objects/Item.h"
#include "objects/ItemContainer.h"
#include "objects/ItemsUseAnimations.h"
#include "support/CapturedLog.h"
#include "scene/ImageExRenderable.h"
#include "scene/ParticleSystem.h"
#include "scene/Transform.h"
#include "scene/TransformTree.h"
#include "support/RecordingImage.h"
#include "widgets/ButtonEx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

using ItemStrings = std::vector<std::string>;

// What an item's drawing sent to the destination.
struct ItemDrawing {
    // Both lists are copied out, because the recording image they come from is gone when DrawItem
    // returns.
    ItemStrings calls;
    std::vector<LumeMatrix3> matrices;
};

class ItemTest : public ItemScreenTest {
protected:
    // A new target for each drawing keeps the calls of an earlier one out of the result, so an
    // empty list means that this drawing sent nothing.
    static ItemDrawing DrawItem(Item& item)
    {
        TestSupport::RecordingImage target(1024, 768);
        Graphics g(&target);
        item.DrawObject(&g);
        return {target.mCalls, target.mMatrices};
    }
};

// A container that records the items the mouse enters and leaves.
class EnterRecordingContainer : public ItemContainer {
public:
    // The four item methods have to be overridden for the class to be usable here, and they refuse
    // everything. The tests link an item by SetContainer, not by a put.
    bool PutItem(std::shared_ptr<Item>&) override { return false; }
    std::shared_ptr<Item> TakeItem(int) override { return nullptr; }
    bool RemoveItem(int) override { return false; }
    bool HasItem(int) const override { return false; }
    void OnItemEnter(Item& item) override { mEvents.push_back("enter " + item.GetName()); }
    void OnItemLeave(Item& item) override { mEvents.push_back("leave " + item.GetName()); }

    ItemStrings mEvents;
};

// --- States -----------------------------------------------------------------------

TEST_F(ItemTest, EachStateShowsItsImageWithItsDrawingOwnerFilteringAndHitTest)
{
    // Apart from the state, each field is what the item must show after SetState. The image serves
    // twice, as the one drawn and as the button's hit mask.
    struct StateRow {
        int state;
        MemoryImage* image;
        bool ownerDrawn;
        bool filtering;
        bool alphaHit;
    };
    // States 1 and 2 share the icon and differ in who draws it and in the filtering, so the image
    // alone does not tell them apart. Both are hit by their rectangle instead of by alpha.
    const std::vector<StateRow> rows = {
        {0, mLayerImage, false, false, true},
        {1, mIconImage, true, false, false},
        {2, mIconImage, false, true, false},
        {3, mItemImage, true, true, true},
    };
    const std::shared_ptr<Item> item = MakeItem("Obj", "_root", 100.0f, 100.0f);
    // The button is made on the item image.
    ASSERT_NE(item->GetButton(), nullptr);
    EXPECT_EQ(item->GetButton()->mNormalImage, mItemImage);
    // The button's id is the item's index plus 1000, which is how a press on the screen is traced
    // back to the item.
    EXPECT_EQ(item->GetButton()->mId, 1000 + item->GetIndex());
    // Every state from every other one: the row holds whatever came before.
    for (const StateRow& from : rows) {
        // Four states by four give sixteen changes, those from a state to itself included. A flag
        // that one state sets and another forgets to reset would fail in one of them.
        for (const StateRow& row : rows) {
            SCOPED_TRACE(std::to_string(from.state) + " -> " + std::to_string(row.state));
            item->SetState(from.state);
            item->SetState(row.state);
            EXPECT_EQ(item->GetState(), row.state);
            ASSERT_NE(item->mCurrentImage, nullptr);
            EXPECT_EQ(item->mCurrentImage->GetImage(), row.image);
            EXPECT_EQ(item->IsOwnerDrawn(), row.ownerDrawn);
            EXPECT_EQ(item->mCurrentImage->mbFiltering, row.filtering);
            EXPECT_EQ(item->GetAlphaHitTest(), row.alphaHit);
            const std::shared_ptr<ButtonEx>& button = item->GetButton();
            ASSERT_NE(button, nullptr);
            // The button must follow the image, or clicks would be tested against the shape of the
            // state before.
            EXPECT_EQ(button->mHitMaskImage, row.image);
            EXPECT_EQ(button->mAlphaHitTest, row.alphaHit);
            EXPECT_EQ(item->GetWidth(), kItemImageSize);
            EXPECT_EQ(item->GetHeight(), kItemImageSize);
            // The item's position is the centre of its image and the button's is the left edge,
            // half the image size to the left of 100.
            EXPECT_EQ(button->mX, 100 - kItemImageSize / 2);
            EXPECT_EQ(button->mWidth, kItemImageSize);
        }
    }
}

TEST_F(ItemTest, TakingAndDroppingPlayTheirSoundsAndSwitchTheCursorOverride)
{
    const std::shared_ptr<Item> item = MakeItem("Obj", "_root", 100.0f, 100.0f);
    // TakeSounds returns what was played and empties the list, so each later check sees the sounds
    // of its own step.
    TakeSounds();
    ASSERT_TRUE(mApp.mbCursorShown);

    item->SetState(Item::kStateHeld);
    EXPECT_EQ(TakeSounds(), ItemStrings{kItemPickSound});
    EXPECT_FALSE(mApp.mbCursorShown);

    // Setting the state again is no new pick-up: the sound must not repeat, and the cursor stays
    // hidden.
    item->SetState(Item::kStateHeld);
    EXPECT_TRUE(TakeSounds().empty());
    EXPECT_FALSE(mApp.mbCursorShown);

    item->SetState(Item::kStateInScene);
    EXPECT_EQ(TakeSounds(), ItemStrings{kItemDropSound});
    EXPECT_TRUE(mApp.mbCursorShown);

    // Neither end held: no sound, the cursor as it was.
    item->SetState(Item::kStatePlaced);
    item->SetState(Item::kStateInInventory);
    EXPECT_TRUE(TakeSounds().empty());
    EXPECT_TRUE(mApp.mbCursorShown);

    // No sound ids: nothing played, the cursor still switched.
    item->msPickSound.clear();
    // Only the pick sound's id was cleared, and this change needs just that one. The cursor
    // depends on the state and not on whether a sound was played.
    item->SetState(Item::kStateHeld);
    EXPECT_TRUE(TakeSounds().empty());
    EXPECT_FALSE(mApp.mbCursorShown);
}

TEST_F(ItemTest, StatesOutsideZeroToThreeAreRefusedWithOneLogLine)
{
    const std::shared_ptr<Item> item = MakeItem("Obj", "_root", 100.0f, 100.0f);
    // The held state makes a half-done change visible, since it has the icon as its mask and the
    // cursor hidden. A refused call has to leave both as they are.
    item->SetState(Item::kStateHeld);
    TakeSounds();
    const std::shared_ptr<TImageExRenderable> shown = item->mCurrentImage;
    struct BadState {
        const char* what;
        std::function<void()> call;
    };
    // The values just outside the range at both ends are tried, and ShowStateImage has to check
    // its argument by itself, as it can be called without SetState.
    const std::vector<BadState> calls = {
        {"SetState(4)", [&] { item->SetState(4); }},
        {"SetState(-1)", [&] { item->SetState(-1); }},
        {"ShowStateImage(7)", [&] { item->ShowStateImage(7); }},
    };
    for (const BadState& bad : calls) {
        SCOPED_TRACE(bad.what);
        // The log is captured anew for each case, so one line means one line from this call.
        CapturedLog log;
        bad.call();
        EXPECT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(item->GetState(), Item::kStateHeld);
        EXPECT_EQ(item->mCurrentImage, shown);
        EXPECT_EQ(item->GetButton()->mHitMaskImage, mIconImage);
        EXPECT_TRUE(TakeSounds().empty());
        EXPECT_FALSE(mApp.mbCursorShown);
    }
}

TEST_F(ItemTest, ShowStateImageChangesOnlyTheImageAndTheButton)
{
    const std::shared_ptr<Item> item = MakeItem("Obj", "_root", 100.0f, 100.0f);
    item->SetState(Item::kStateHeld);
    TakeSounds();
    item->ShowStateImage(Item::kStatePlaced);
    EXPECT_EQ(item->mCurrentImage, item->mItemImage);
    EXPECT_EQ(item->GetButton()->mHitMaskImage, mItemImage);
    EXPECT_EQ(item->GetState(), Item::kStateHeld);
    // Placed items are drawn by their owner, but that flag belongs to the state, which is still
    // held. Only the image and its mask have changed.
    EXPECT_FALSE(item->IsOwnerDrawn());
    EXPECT_TRUE(TakeSounds().empty());
    EXPECT_FALSE(mApp.mbCursorShown);
}

TEST_F(ItemTest, HitMasksApplyInTheirOwnStateOnly)
{
    const std::shared_ptr<Item> item = MakeItem("Obj", "_root", 100.0f, 100.0f);
    MemoryImage* sceneMask = MakeRoundMask();
    MemoryImage* slotMask = MakeImage(32, 32, 0xFFFFFFFFu);
    // The item lies in the scene, so a mask for that state reaches the button at once.
    item->SetHitMask(Item::kStateInScene, sceneMask);
    EXPECT_EQ(item->GetButton()->mHitMaskImage, sceneMask);
    item->SetHitMask(Item::kStatePlaced, slotMask);
    // The mask for the placed state is kept for later. Applying it now would give the lying item
    // the wrong shape for clicks.
    EXPECT_EQ(item->GetButton()->mHitMaskImage, sceneMask);
    // There are masks for the states 0 to 3. The indexes 4 and -1 lie outside the array, so they
    // must be dropped, and the two masks stored before stay as they were.
    item->SetHitMask(4, slotMask);
    item->SetHitMask(-1, slotMask);
    EXPECT_EQ(item->mHitMasks[0], sceneMask);
    EXPECT_EQ(item->mHitMasks[3], slotMask);
    // Placed, the state's mask replaces the item image as the button's mask.
    item->SetState(Item::kStatePlaced);
    EXPECT_EQ(item->GetButton()->mHitMaskImage, slotMask);
    EXPECT_TRUE(item->GetAlphaHitTest());
}

TEST_F(ItemTest, DestroyingAHeldItemTurnsTheCursorOverrideBackOn)
{
    std::shared_ptr<Item> item = MakeItem("Obj", "_root", 100.0f, 100.0f);
    item->SetState(Item::kStateHeld);
    ASSERT_FALSE(mApp.mbCursorShown);
    // The fixture holds the item as well; without this the reset below would not destroy it, and
    // the cursor would stay hidden.
    mItems.clear();
    item.reset();
    EXPECT_TRUE(mApp.mbCursorShown);
}

// --- Particles ----------------------------------------------------------------------

TEST_F(ItemTest, MovingTheItemMovesItsEmittersAndLeavesLiveParticlesWhereTheyAre)
{
    const std::shared_ptr<Item> item = MakeItem("Obj", "_root", 100.0f, 100.0f);
    item->StartFloatingParticle();
    item->SetExtraParticle("PARTICLE_COMMON_ITEM_PICK_UP");
    ASSERT_NE(item->mFloatingParticle, nullptr);
    ASSERT_NE(item->mExtraParticle, nullptr);
    // The system needs live particles before the move, or there would be nothing to show that they
    // stay behind.
    item->mFloatingParticle->Update(0.2f);
    const int count = item->mFloatingParticle->GetParticleCount();
    ASSERT_GT(count, 0);
    // The records are copied, because GetParticles points to the system's own storage and a move
    // that shifted the particles would change both sides of the comparison.
    const std::vector<Pfx::ParticleRecord> before(item->mFloatingParticle->GetParticles(),
                                                  item->mFloatingParticle->GetParticles() + count);

    item->MoveTo(250.0f, 120.0f);
    EXPECT_EQ(item->GetPosition(), LumeVector2(250.0f, 120.0f));
    EXPECT_EQ(item->GetButton()->mX, 250 - kItemImageSize / 2);
    for (const std::shared_ptr<Pfx::pfxParticleSystem>& system : {item->mFloatingParticle, item->mExtraParticle})
        EXPECT_EQ(system->GetTransform().GetTranslation(), LumeVector2(250.0f, 120.0f));
    // No update runs between the copy and this loop, so the positions must be exactly equal and
    // need no tolerance.
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(item->mFloatingParticle->GetParticles()[i].x, before[size_t(i)].x) << i;
        EXPECT_EQ(item->mFloatingParticle->GetParticles()[i].y, before[size_t(i)].y) << i;
    }
}

TEST_F(ItemTest, StoppingTheSparkleKeepsItUntilItsParticlesAreGone)
{
    const std::shared_ptr<Item> item = MakeItem("Obj", "_root", 100.0f, 100.0f);
    item->StartFloatingParticle();
    // A second pointer to the system, so that it can still be looked at after the item has taken a
    // new one.
    const std::shared_ptr<Pfx::pfxParticleSystem> sparkle = item->mFloatingParticle;
    ASSERT_NE(sparkle, nullptr);
    // An infinite system would go on for ever, so stopping has to take this back. Setting it here
    // makes sure that the later check sees a change.
    sparkle->SetInfinite(true);
    sparkle->Update(0.2f);
    const int count = sparkle->GetParticleCount();
    ASSERT_GT(count, 0);

    item->StopFloatingParticle();
    EXPECT_EQ(item->mFloatingParticle, sparkle);
    EXPECT_FALSE(sparkle->IsInfinite());
    EXPECT_FALSE(sparkle->CanEmit());
    // Stopping removes no particle: those alive play to their end, and the sparkle fades out
    // instead of vanishing.
    EXPECT_EQ(sparkle->GetParticleCount(), count);

    // A new sparkle stops the old one first; a hidden item starts none.
    item->StartFloatingParticle();
    EXPECT_NE(item->mFloatingParticle, sparkle);
    item->SetHidden(true);
    const std::shared_ptr<Pfx::pfxParticleSystem> second = item->mFloatingParticle;
    // A refused start leaves the pointer to the earlier system in place, so the comparison is with
    // that one and not with null.
    item->StartFloatingParticle();
    EXPECT_EQ(item->mFloatingParticle, second);
}

TEST_F(ItemTest, AnItemWithoutOwnerStartsNoEffectsAndPlaysNoAnimation)
{
    const std::shared_ptr<Item> item = MakeItem("Obj", "_root", 100.0f, 100.0f);
    // Effects and animations run on the owner's managers, so without an owner the item has nowhere
    // to start them and must do nothing.
    item->SetOwner(nullptr);
    item->StartFloatingParticle();
    item->SetExtraParticle(kItemFloatingParticle);
    EXPECT_EQ(item->mFloatingParticle, nullptr);
    EXPECT_EQ(item->mExtraParticle, nullptr);
    item->SetUseAnimation(&ItemsUseAnimations::mHammerAnim);
    item->PlayUseAnimation();
    // A running animation hangs its rig below the item's transform as a child, so a count of zero
    // means that none was set up.
    EXPECT_EQ(item->GetTransform()->GetChildCount(), 0);
    // An owner without animation: nothing either.
    item->SetOwner(mScreen.get());
    item->SetUseAnimation(nullptr);
    item->PlayUseAnimation();
    EXPECT_EQ(item->GetTransform()->GetChildCount(), 0);
    // The steps of an animation run as commands of the screen. None may be left behind for an item
    // that has nothing to play.
    EXPECT_TRUE(mScreen->GetCommandManager().GetCommands().empty());
}

// --- Mouse --------------------------------------------------------------------------

TEST_F(ItemTest, TheTooltipShowsForFourSecondsUnlessTheItemIsHeldOrJustTaken)
{
    const std::shared_ptr<Item> item = MakeItem("Obj", "_root", 100.0f, 100.0f);
    item->SetTooltipText(L"OK");
    // The nine seconds have no effect on what is shown: the check below expects four.
    item->SetTooltipTime(9.0f);
    const std::shared_ptr<Hint>& box = mScreen->GetTooltipBox();
    ASSERT_NE(box, nullptr);
    struct TooltipCase {
        const char* what;
        int state;
        bool justTaken;
        bool shown;
    };
    const std::vector<TooltipCase> cases = {
        {"lying", Item::kStateInScene, false, true},
        {"placed", Item::kStatePlaced, false, true},
        {"held", Item::kStateHeld, false, false},
        {"just taken", Item::kStateInScene, true, false},
    };
    for (const TooltipCase& test : cases) {
        SCOPED_TRACE(test.what);
        item->SetState(test.state);
        item->mbJustTaken = test.justTaken;
        // The box counts its shows over the whole test, so each case compares with the count it
        // started from.
        const int shows = box->GetShowCount();
        mApp.Move(100, 100);
        EXPECT_TRUE(item->IsMouseOver());
        EXPECT_EQ(box->GetShowCount(), shows + (test.shown ? 1 : 0));
        if (test.shown) {
            // The duration of the box includes fading in and out. Taking the two fades off leaves
            // the 4000 milliseconds of full display.
            EXPECT_EQ(box->GetDuration() - int(2.0f * box->GetFadeTime()), 4000);
            EXPECT_TRUE(box->IsVisible());
        }
        // Leaving the item hides the box and also prepares the next case, since the tooltip comes
        // with entering and not with staying over the item.
        mApp.Move(700, 700);
        EXPECT_FALSE(item->IsMouseOver());
        EXPECT_FALSE(box->IsVisible());
    }
}

TEST_F(ItemTest, AContainedItemTellsItsContainerAndAnInactiveItemIgnoresTheMouse)
{
    const std::shared_ptr<Item> item = MakeItem("Obj", "_root", 100.0f, 100.0f);
    item->SetTooltipText(L"OK");
    // The item's link to its container is weak, so the test owns the container for as long as the
    // mouse moves.
    auto container = std::make_shared<EnterRecordingContainer>();
    item->SetContainer(container);
    mApp.Move(100, 100);
    mApp.Move(700, 700);
    EXPECT_EQ(container->mEvents, (ItemStrings{"enter Obj", "leave Obj"}));

    // Inactive: neither hook does anything.
    container->mEvents.clear();
    item->mSetActive(false);
    const int shows = mScreen->GetTooltipBox()->GetShowCount();
    mApp.Move(100, 100);
    // The hooks are also called directly, so that they are tested even where the screen's mouse
    // handling passes over an inactive item.
    item->OnMouseEnter();
    EXPECT_FALSE(item->IsMouseOver());
    item->OnMouseLeave();
    mApp.Move(700, 700);
    EXPECT_TRUE(container->mEvents.empty());
    EXPECT_EQ(mScreen->GetTooltipBox()->GetShowCount(), shows);
}

TEST_F(ItemTest, APressShowsTheMessageForTheTimeOfItsText)
{
    const std::shared_ptr<Item> item = MakeItem("Obj", "_root", 100.0f, 100.0f);
    item->SetMessageText(L"OK OK");
    // The seven seconds do not reach the message. The press hands on -1, which leaves the time to
    // the text, and the item's own time reads -1 afterwards.
    item->SetMessageTime(7);
    mApp.Click(100, 100);
    ASSERT_EQ(mScreen->mMessages.size(), 1u);
    EXPECT_EQ(mScreen->mMessages[0].text, L"OK OK");
    EXPECT_EQ(mScreen->mMessages[0].seconds, -1);
    EXPECT_FLOAT_EQ(mScreen->mMessages[0].fade, 0.2f);
    EXPECT_EQ(item->GetMessageTime(), -1);
    // The press reached the screen too: taking the item is its business.
    EXPECT_EQ(mScreen->mPressedIds, std::vector<int>{1000 + item->GetIndex()});

    // Without a text no message; the press still counts.
    item->SetMessageText(L"");
    // The handler is called directly here instead of through a click, so the screen's list of
    // pressed ids plays no part in this half.
    item->OnLeftDown();
    EXPECT_EQ(mScreen->mMessages.size(), 1u);
    EXPECT_TRUE(item->IsPressed());
}

// --- Drawing ------------------------------------------------------------------------

TEST_F(ItemTest, TheImageIsDrawnTintedAndScaledAtTheItemAndOnlyWhileDrawableVisibleAndActive)
{
    const std::shared_ptr<Item> item = MakeItem("Obj", "_root", 100.0f, 100.0f);
    item->mColor = Color(10, 20, 30, 200);
    item->mfScale = 2.0f;
    item->mfScale2 = 0.75f;
    ItemDrawing drawn = DrawItem(*item);
    ASSERT_EQ(drawn.matrices.size(), 1u);
    // Both scales are multiplied, 2.0 by 0.75, which gives 1.5. The scale stands on the right and
    // is applied first, about the item's centre; the other way round the position would be scaled
    // too, from 100 to 150.
    const LumeMatrix3 expected = MakeTranslationTransform(100.0f, 100.0f) * MakeScaleTransform(1.5f, 1.5f);
    EXPECT_EQ(drawn.matrices[0], expected);
    ASSERT_EQ(drawn.calls.size(), 1u);
    // The tint is searched for in the text of the call, as the matrices do not carry it.
    EXPECT_NE(drawn.calls[0].find("10,20,30,200"), std::string::npos) << drawn.calls[0];

    struct Hidden {
        const char* what;
        std::function<void(bool)> set;
    };
    const std::vector<Hidden> switches = {
        {"drawable", [&](bool on) { item->SetDrawable(on); }},
        {"visible", [&](bool on) { item->SetHidden(!on); }},
        {"active", [&](bool on) { item->mSetActive(on); }},
    };
    // Each switch is turned off alone and then on again. The second drawing shows that it can be
    // undone, and it leaves the next case with no other switch off.
    for (const Hidden& hidden : switches) {
        SCOPED_TRACE(hidden.what);
        hidden.set(false);
        EXPECT_TRUE(DrawItem(*item).calls.empty());
        hidden.set(true);
        EXPECT_EQ(DrawItem(*item).calls.size(), 1u);
    }
}

TEST_F(ItemTest, DuringAUseAnimationTheItemIsDrawnAtTheDeepestNode)
{
    const std::shared_ptr<Item> item = MakeItem("Obj", "_root", 100.0f, 100.0f);
    item->mfScale = 2.0f;
    item->SetUseAnimation(&ItemsUseAnimations::mHammerAnim);
    item->PlayUseAnimation();
    // The rig is there as soon as the animation is played, before the first update of the
    // commands.
    ASSERT_EQ(item->GetTransform()->GetChildCount(), 1);
    // 0.4 s of 10 ms steps: the pivot at (140, 140) has turned by -48 degrees.
    for (int step = 0; step < 40; ++step)
        mScreen->GetCommandManager().Update(0.01f);
    ItemDrawing drawn = DrawItem(*item);
    ASSERT_EQ(drawn.matrices.size(), 1u);
    // The item's place, turned about (140, 140).
    TTransform pivot;
    // The expected matrix is built from a separate transform, so it does not depend on the rig
    // that the item is drawn with.
    pivot.SetTranslation(140.0f, 140.0f);
    pivot.Rotate(-48.0f);
    // Seen from the pivot the item lies at 100 - 140 = -40 on both axes. Read from the right, the
    // image is scaled by 2, moved to that place and then turned with the pivot.
    const LumeMatrix3 expected =
        pivot.GetLocalTransform() * MakeTranslationTransform(-40.0f, -40.0f) * MakeScaleTransform(2.0f, 2.0f);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_NEAR(drawn.matrices[0].m[row][column], expected.m[row][column], 1e-3) << row << "," << column;

    // The rig goes with the pass that ends the last turn (see the animation tests).
    for (int step = 40; step < 101; ++step)
        mScreen->GetCommandManager().Update(0.01f);
    // After 101 steps of 10 ms the rig has been taken off the item's transform. If it stayed, the
    // item would go on being drawn in the turned place.
    EXPECT_EQ(item->GetTransform()->GetChildCount(), 0);
    drawn = DrawItem(*item);
    ASSERT_EQ(drawn.matrices.size(), 1u);
    // The matrix is compared exactly again, since no rotation is left in it.
    EXPECT_EQ(drawn.matrices[0], MakeTranslationTransform(100.0f, 100.0f) * MakeScaleTransform(2.0f, 2.0f));
}

// --- Conditions ---------------------------------------------------------------------

TEST_F(ItemTest, ConditionsCompareTheWholeNameOrTypeCaseSensitively)
{
    const std::shared_ptr<Item> key = MakeItem("Key", nullptr, 0.0f, 0.0f);
    key->msType = "Tool";
    // The second item differs from the first in the case of its letters alone, in the name as well
    // as in the type.
    const std::shared_ptr<Item> lower = MakeItem("key", nullptr, 0.0f, 0.0f);
    lower->msType = "tool";
    const ItemNameCondition byName("Key");
    const ItemTypeCondition byType("Tool");
    EXPECT_TRUE(byName.Check(key));
    EXPECT_FALSE(byName.Check(lower));
    // A slot may ask about no item at all, so null has to be answered with false and must not be
    // read from.
    EXPECT_FALSE(byName.Check(nullptr));
    EXPECT_TRUE(byType.Check(key));
    EXPECT_FALSE(byType.Check(lower));
    EXPECT_FALSE(byType.Check(nullptr));
    // The name is not the type, nor the reverse.
    EXPECT_FALSE(ItemNameCondition("Tool").Check(key));
    // Name and type of the key are different words, so a condition that looked at the wrong field
    // would pass here.
    EXPECT_FALSE(ItemTypeCondition("Key").Check(key));
}

} // namespace
} // namespace Lume::Testing
