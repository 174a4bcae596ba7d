// The inventory bar: where places and drops lie, how items fly in, how stacks
// form and break up, what a locked or switched-off bar refuses, and what the
// bar draws.
#include "graphics/Graphics.h"
#include "graphics/Matrix.h"
#include "graphics/MemoryImage.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemContainer.h"
#include "scene/ImageExRenderable.h"
#include "scene/ParticleSystem.h"
#include "scene/TransformTree.h"
#include "support/FakeFont.h"
#include "support/RecordingImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Lume::LumeVector2;

// Drives an inventory bar of twelve places without a running application: items are made with
// plain images, handed to the bar either at once or from a drop point, and moved by calling the
// frame update by hand. An accepted drop first sits in the incoming list, already aimed at a
// place, and enters that place's stack when its flight ends. The tests then look at places,
// owners, states and active flags, or at the calls that drawing leaves on a recording target. The
// fixture moves the bar to (100, 700), and the expected world positions build on that corner.
class InventoryTest : public ::testing::Test {
protected:
    InventoryTest()
    {
        // SetCountFont is static, so its value would outlive a test. Resetting before and after
        // gives each test the same start, which the drawing test without a count font relies on.
        Inventory::ResetClassValues();
        for (Lume::MemoryImage* image : {&mLayer, &mIcon, &mPicture})
            image->Create(20, 20);
        mBar->SetTransform(Lume::MakeTranslationTransform(100.0f, 700.0f));
    }
    ~InventoryTest() override { Inventory::ResetClassValues(); }

    std::shared_ptr<Item> MakeItem(const std::string& name)
    {
        return Item::Create(name.c_str(), "_root", nullptr, &mLayer, &mIcon, &mPicture, "", "");
    }
    // An item stored at once; the bar owns it, the test keeps a pointer.
    std::shared_ptr<Item> Add(const std::string& name)
    {
        std::shared_ptr<Item> item = MakeItem(name);
        // The bar empties the pointer it is handed when it accepts an item, so a copy is given
        // away and the caller still gets a usable one.
        std::shared_ptr<Item> given = item;
        // A fatal ASSERT cannot be used in a function that returns a value, so a refusal is
        // reported with the name and the helper carries on.
        EXPECT_TRUE(mBar->AddItem(given)) << name;
        EXPECT_FALSE(given);
        return item;
    }
    // An item put down at (x, y), flying in.
    std::shared_ptr<Item> Put(const std::string& name, float x, float y)
    {
        std::shared_ptr<Item> item = MakeItem(name);
        // The move must come before PutItem: the item's position at that moment picks the target
        // place and is where the flight starts. The coordinates are world ones, so callers add the
        // bar's 100 and 700 themselves.
        item->MoveTo(x, y);
        std::shared_ptr<Item> given = item;
        EXPECT_TRUE(mBar->PutItem(given)) << name;
        return item;
    }
    static LumeVector2 At(const std::shared_ptr<Item>& item) { return item->GetTransform()->GetWorldPosition(); }
    // Compares pointers, so two items of one name are told apart. Only stored stacks are searched,
    // so an item still in flight gives -1, as does one the bar does not hold.
    int PlaceOf(const std::shared_ptr<Item>& item) const
    {
        for (int place = 0; place < Inventory::kPlaceCount; ++place)
            for (const auto& stored : mBar->GetGroup(place).mItems)
                if (stored == item)
                    return place;
        return -1;
    }
    // The bar as its base type, to compare with what an item's GetContainer returns.
    const ItemContainer* Bar() const { return mBar.get(); }

    Lume::MemoryImage mLayer;
    Lume::MemoryImage mIcon;
    Lume::MemoryImage mPicture;
    // Declared after the images, so it is destroyed before them; the items it holds were made with
    // the images' addresses.
    std::shared_ptr<Inventory> mBar = Inventory::Create();
};

// --- Geometry -------------------------------------------------------------------

TEST_F(InventoryTest, PlacesLieAlongTheBar)
{
    // Places are 60 wide and 48 high, so a centre is at 100 + 60 * place + 30 across and 700 + 24
    // down: 130 for place 0 and 100 + 660 + 30 = 790 for place 11.
    EXPECT_EQ(mBar->PlaceCentre(0), LumeVector2(130.0f, 724.0f));
    EXPECT_EQ(mBar->PlaceCentre(11), LumeVector2(790.0f, 724.0f));
    const auto stone = Add("Stone");
    const auto stick = Add("Stick");
    EXPECT_EQ(At(stone), LumeVector2(130.0f, 724.0f));
    EXPECT_EQ(At(stick), LumeVector2(190.0f, 724.0f));
    // Moving the bar's clip moves the stored items with it.
    mBar->SetTransform(Lume::MakeTranslationTransform(0.0f, 600.0f));
    EXPECT_EQ(At(stick), LumeVector2(90.0f, 624.0f));
}

// A drop inside the bar goes to the place under it if that place is free or already has the item's
// name; otherwise it goes to the name's own place. The bounds are half open: 719 across falls in
// place 11 and 720 is outside, 47 down is inside and 48 is not. At 200 across, 200 / 60 gives
// place 3. "Stone" dropped at 719 starts a second stack in 11, although place 0 has its name.
TEST_F(InventoryTest, ADropAimsAtThePlaceUnderIt)
{
    struct Case {
        // Offsets from the bar's top left corner, not world coordinates.
        float dx, dy;
        const char* name;
        int place;
    };
    // Place 0 holds "Stone", so a new name's own place is 1.
    const Case cases[] = {
        {719.0f, 10.0f, "Shell", 11}, {720.0f, 10.0f, "Shell", 1}, {130.0f, 48.0f, "Shell", 1},
        {-1.0f, 10.0f, "Shell", 1},   {130.0f, -1.0f, "Shell", 1}, {200.0f, 47.0f, "Shell", 3},
        {30.0f, 10.0f, "Shell", 1},   {30.0f, 10.0f, "Stone", 0},  {719.0f, 10.0f, "Stone", 11},
    };
    for (const Case& c : cases) {
        // A fresh bar for each case, since an earlier drop would leave its name on a place and
        // shift the next result.
        mBar = Inventory::Create();
        mBar->SetTransform(Lume::MakeTranslationTransform(100.0f, 700.0f));
        Add("Stone");
        const auto item = Put(c.name, 100.0f + c.dx, 700.0f + c.dy);
        ASSERT_EQ(mBar->GetIncoming().size(), 1u);
        EXPECT_EQ(mBar->GetIncoming()[0].miGroup, c.place) << c.dx << "," << c.dy << " " << c.name;
        // The place takes the name as soon as the drop is accepted, before the item lands.
        EXPECT_EQ(mBar->GetGroup(c.place).msName, c.name);
    }
}

// --- Flight ---------------------------------------------------------------------

TEST_F(InventoryTest, AnItemFliesInAndSlowsDownOverItsLastHundredPixels)
{
    // Left of the bar, so it flies to its own place, the first.
    const LumeVector2 centre = mBar->PlaceCentre(0);
    auto item = MakeItem("Shell");
    // Level with the centre, so the flight is purely horizontal and the change in x is the whole
    // step.
    item->MoveTo(centre.x - 300.0f, centre.y);
    item->SetJustTaken(true);
    auto sparkle = std::make_shared<Pfx::pfxParticleSystem>(true);
    // An endless, running effect, so that the checks after landing can see it being ended.
    sparkle->SetInfinite(true);
    sparkle->Start();
    item->mFloatingParticle = sparkle;
    // Off beforehand, to show that the flight switches filtering on and the landing switches it
    // off again.
    item->SetFiltering(false);
    std::shared_ptr<Item> given = item;
    ASSERT_TRUE(mBar->PutItem(given));
    EXPECT_FALSE(given);

    // In flight: owned by the bar, but disabled and out of reach.
    EXPECT_EQ(item->GetState(), 1);
    EXPECT_EQ(item->GetContainer().get(), Bar());
    EXPECT_FALSE(item->IsEnabled());
    EXPECT_TRUE(item->mCurrentImage->mbFiltering);
    EXPECT_FALSE(mBar->HasItem(item->GetIndex()));
    // A flying item cannot be taken back: the lookup by index covers stored items only.
    EXPECT_FALSE(mBar->TakeItem(item->GetIndex()));
    EXPECT_EQ(PlaceOf(item), -1);

    std::vector<float> steps;
    int frames = 0;
    // The frame limit keeps a flight that never lands from hanging the test.
    while (!mBar->GetIncoming().empty() && frames < 200) {
        const float before = At(item).x;
        mBar->UpdateIncomingItems();
        steps.push_back(At(item).x - before);
        EXPECT_EQ(At(item).y, centre.y);
        ++frames;
    }
    ASSERT_TRUE(mBar->GetIncoming().empty());
    ASSERT_GE(steps.size(), 22u);
    // Steps are 10 pixels while at least 100 remain, then a tenth of the distance left. From 300
    // away, 20 steps leave 100, the 21st is still 10 and leaves 90, and so the 22nd is 9.
    for (std::size_t frame = 0; frame < 21; ++frame)
        EXPECT_EQ(steps[frame], 10.0f) << "frame " << frame + 1;
    EXPECT_EQ(steps[21], 9.0f);
    // The last step snaps the item onto the centre from at most a pixel away.
    EXPECT_LE(steps.back(), 1.0f);
    EXPECT_EQ(At(item), centre);
    EXPECT_EQ(PlaceOf(item), 0);
    EXPECT_TRUE(item->IsEnabled());
    EXPECT_FALSE(item->mbJustTaken);
    EXPECT_FALSE(item->mCurrentImage->mbFiltering);
    EXPECT_FALSE(sparkle->IsInfinite());
    EXPECT_TRUE(sparkle->IsEmissionStopped());
    EXPECT_TRUE(mBar->HasItem(item->GetIndex()));
}

TEST_F(InventoryTest, AFlightWhosePlaceWasFreedOnTheWayNamesItAgain)
{
    const auto stone = Add("Stone");
    const auto second = Put("Stone", 100.0f + 30.0f, 700.0f + 10.0f);
    ASSERT_EQ(mBar->GetIncoming()[0].miGroup, 0);
    // Taking the only stored item clears the name of place 0, although a flight is still heading
    // there.
    ASSERT_TRUE(mBar->TakeItem(stone->GetIndex()));
    EXPECT_EQ(mBar->GetGroup(0).msName, "");
    // The drop is only 14 pixels above the centre, at y 710 against 724, so fifty frames leave
    // ample room.
    for (int frame = 0; frame < 50 && !mBar->GetIncoming().empty(); ++frame)
        mBar->UpdateIncomingItems();
    EXPECT_EQ(PlaceOf(second), 0);
    EXPECT_EQ(mBar->GetGroup(0).msName, "Stone");
    // So a new name does not join it.
    const auto shell = Add("Shell");
    EXPECT_EQ(PlaceOf(shell), 1);
}

TEST_F(InventoryTest, AFlightWhosePlaceWentToAnotherNameOnTheWayLandsByItsOwnName)
{
    const auto first = Add("a");
    // Far from the bar: it flies to the place of its name.
    const auto second = Put("a", 0.0f, 0.0f);
    ASSERT_EQ(mBar->GetIncoming()[0].miGroup, 0);
    ASSERT_TRUE(mBar->TakeItem(first->GetIndex()));
    // Place 0 is empty and unnamed again, and a flight on its way does not reserve it, so the new
    // name gets it.
    const auto other = Add("n");
    ASSERT_EQ(PlaceOf(other), 0);
    for (int frame = 0; frame < 200 && !mBar->GetIncoming().empty(); ++frame)
        mBar->UpdateIncomingItems();
    ASSERT_TRUE(mBar->GetIncoming().empty());
    EXPECT_EQ(mBar->GetGroup(0).msName, "n");
    EXPECT_EQ(mBar->GetGroup(0).mItems.size(), 1u);
    // On landing the item looks for a place by its own name, finds none, and takes the lowest free
    // one instead of joining "n".
    EXPECT_EQ(PlaceOf(second), 1);
    EXPECT_EQ(mBar->GetGroup(1).msName, "a");
    EXPECT_EQ(At(second), mBar->PlaceCentre(1));
    EXPECT_TRUE(second->IsActive());
    EXPECT_TRUE(second->IsEnabled());
}

// Random sequences of adds, drops far away and over the bar, takes and flight
// frames: whatever the order, every stored item lies in a place of its own
// name, and no item is lost or doubled. Drops land over the first six places
// only, so four names never fill all twelve (where the last place may mix).
TEST_F(InventoryTest, RandomWalksKeepEveryStackToOneName)
{
    const char* const kNames[] = {"a", "b", "c", "n"};
    // Fixed seeds make a failing walk repeatable.
    for (const unsigned seed : {1u, 2u, 3u, 5u, 8u, 13u, 21u, 34u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        mBar = Inventory::Create();
        mBar->SetTransform(Lume::MakeTranslationTransform(100.0f, 700.0f));
        std::vector<std::shared_ptr<Item>> owned;
        unsigned state = seed;
        const auto next = [&state](unsigned range) {
            // A linear congruential generator; unsigned overflow wraps, which is well defined. The
            // result is taken from the upper bits because the low bits of such a generator repeat
            // after short cycles.
            state = state * 1103515245u + 12345u;
            return (state >> 16) % range;
        };
        // Records the operations so far, so that a failure message shows how the bar got there.
        std::string trail;
        // Stops at the first failure, which leaves the trail ending at the operation that broke
        // the rule.
        for (int op = 0; op < 150 && !HasFailure(); ++op) {
            const char* name = kNames[next(4)];
            switch (next(5)) {
            case 0:
                owned.push_back(Add(name));
                trail += std::string(" add ") + name;
                break;
            case 1:
                owned.push_back(Put(name, 0.0f, 0.0f));
                trail += std::string(" put-far ") + name;
                break;
            case 2: {
                const int place = int(next(6));
                owned.push_back(Put(name, 100.0f + float(place) * 60.0f + 30.0f, 710.0f));
                trail += std::string(" put-over-") + std::to_string(place) + " " + name;
                break;
            }
            case 3: {
                // Collected from the places alone, since TakeItem refuses items in flight.
                std::vector<std::shared_ptr<Item>> stored;
                for (int place = 0; place < Inventory::kPlaceCount; ++place)
                    for (const auto& item : mBar->GetGroup(place).mItems)
                        stored.push_back(item);
                // A range of zero would divide by zero in next. The break leaves only the switch,
                // so the checks below still run.
                if (stored.empty())
                    break;
                const std::shared_ptr<Item> item = stored[next(unsigned(stored.size()))];
                ASSERT_EQ(mBar->TakeItem(item->GetIndex()), item);
                std::erase(owned, item);
                trail += " take " + item->GetName();
                break;
            }
            default: {
                // Between 1 and 40 frames, so flights from far away are often still in the air
                // when the next operation changes the places.
                const unsigned frames = 1 + next(40);
                for (unsigned frame = 0; frame < frames; ++frame)
                    mBar->UpdateIncomingItems();
                trail += " fly " + std::to_string(frames);
                break;
            }
            }
            // Flying and stored items are counted together and must match what the test handed
            // over and has not taken back; a lost item makes the sum too small, a doubled one too
            // large.
            std::size_t held = mBar->GetIncoming().size();
            for (int place = 0; place < Inventory::kPlaceCount; ++place) {
                const Inventory::sGroup& group = mBar->GetGroup(place);
                held += group.mItems.size();
                for (const auto& item : group.mItems)
                    EXPECT_EQ(item->GetName(), group.msName) << "place " << place << " after" << trail;
            }
            EXPECT_EQ(held, owned.size()) << trail;
        }
        mBar->Clear();
    }
}

// --- Stacks ---------------------------------------------------------------------

TEST_F(InventoryTest, ItemsOfOneNameStackAndTheNextTakesOverWhenTheTopLeaves)
{
    const auto first = Add("Stone");
    const auto second = Add("Stone");
    EXPECT_EQ(PlaceOf(first), 0);
    EXPECT_EQ(PlaceOf(second), 0);
    EXPECT_TRUE(first->IsActive());
    // Only the first of a stack is active; the others wait, hidden, but belong to the bar just the
    // same.
    EXPECT_FALSE(second->IsActive());
    EXPECT_EQ(second->GetContainer().get(), Bar());
    Add("Stick");

    const std::shared_ptr<Item> taken = mBar->TakeItem(first->GetIndex());
    ASSERT_EQ(taken, first);
    // The states seen in these tests are 0 for a new item, 1 for one stored or flying, and 2 for
    // one that has left the bar.
    EXPECT_EQ(first->GetState(), 2);
    EXPECT_TRUE(first->IsActive());
    EXPECT_EQ(first->GetContainer(), nullptr);
    EXPECT_TRUE(second->IsActive());
    EXPECT_EQ(At(second), mBar->PlaceCentre(0));
    EXPECT_EQ(mBar->GetGroup(0).msName, "Stone");

    // The last one frees the name: the next new name takes the lowest free place.
    ASSERT_EQ(mBar->TakeItem(second->GetIndex()), second);
    EXPECT_EQ(mBar->GetGroup(0).msName, "");
    const auto shell = Add("Shell");
    EXPECT_EQ(PlaceOf(shell), 0);
}

// Unlike taking the last item of a stack, which frees the name, Clear lets go of the items and
// leaves the names on their places.
TEST_F(InventoryTest, AfterClearNamesKeepTheirPlaces)
{
    const auto stone = Add("Stone");
    const auto stick = Add("Stick");
    const auto flying = Put("Shell", 0.0f, 0.0f);
    mBar->Clear();
    for (const auto& item : {stone, stick, flying})
        EXPECT_EQ(item->GetContainer(), nullptr) << item->GetName();
    EXPECT_TRUE(mBar->GetIncoming().empty());
    EXPECT_TRUE(mBar->GetGroup(0).mItems.empty());
    EXPECT_EQ(mBar->GetGroup(1).msName, "Stick");

    EXPECT_EQ(PlaceOf(Add("Stick")), 1);
    // Place 2 is empty but still has the name "Shell" from the cleared flight, so a new name goes
    // to 3.
    EXPECT_EQ(PlaceOf(Add("Feather")), 3);
}

// Switching on does not restore the earlier flags: the second "Stone" was hidden before and is
// active afterwards.
TEST_F(InventoryTest, SwitchingTheBarSwitchesEveryItem)
{
    const auto first = Add("Stone");
    const auto second = Add("Stone");
    const auto flying = Put("Shell", 0.0f, 0.0f);
    mBar->mSetActive(false);
    EXPECT_FALSE(mBar->IsActive());
    for (const auto& item : {first, second, flying})
        EXPECT_FALSE(item->IsActive()) << item->GetName();
    mBar->mSetActive(true);
    EXPECT_TRUE(mBar->IsActive());
    // Every member of the stack, not only the one shown.
    for (const auto& item : {first, second, flying})
        EXPECT_TRUE(item->IsActive()) << item->GetName();
}

TEST_F(InventoryTest, ALockedOrSwitchedOffBarRefusesItems)
{
    struct Case {
        const char* what;
        bool locked;
        bool active;
    };
    for (const Case& c : {Case{"locked", true, true}, Case{"switched off", false, false}}) {
        mBar = Inventory::Create();
        // Stored before the bar is locked or switched off, since either one would refuse it.
        const auto stored = Add("Stone");
        mBar->SetLocked(c.locked);
        if (!c.active)
            mBar->mSetActive(false);
        std::shared_ptr<Item> added = MakeItem("Stick");
        // The address shows that a refused item stays with the caller, with the pointer neither
        // emptied nor replaced.
        const Item* before = added.get();
        EXPECT_FALSE(mBar->AddItem(added)) << c.what;
        EXPECT_EQ(added.get(), before) << c.what;
        EXPECT_FALSE(mBar->PutItem(added)) << c.what;
        EXPECT_EQ(added.get(), before) << c.what;
        EXPECT_EQ(added->GetState(), 0) << c.what;
        EXPECT_FALSE(mBar->TakeItem(stored->GetIndex())) << c.what;
        EXPECT_FALSE(mBar->RemoveItem(stored->GetIndex())) << c.what;
        EXPECT_TRUE(mBar->HasItem(stored->GetIndex())) << c.what;
        EXPECT_TRUE(mBar->GetIncoming().empty()) << c.what;
    }
}

TEST_F(InventoryTest, AnItemAlreadyInTheBarOrNoItemIsRefused)
{
    std::shared_ptr<Item> item = MakeItem("Stone");
    // Set by hand on an item that is in no bar: the state alone is enough for a refusal.
    item->SetState(1);
    EXPECT_FALSE(mBar->AddItem(item));
    EXPECT_FALSE(mBar->PutItem(item));
    EXPECT_TRUE(item);
    std::shared_ptr<Item> none;
    EXPECT_FALSE(mBar->AddItem(none));
    EXPECT_FALSE(mBar->PutItem(none));
    // A flying item is in state 1 as well.
    const auto flying = Put("Shell", 0.0f, 0.0f);
    std::shared_ptr<Item> again = flying;
    EXPECT_FALSE(mBar->AddItem(again));
    EXPECT_EQ(mBar->GetIncoming().size(), 1u);
}

TEST_F(InventoryTest, RemoveItemLeavesTheActiveFlagAlone)
{
    const auto first = Add("Stone");
    const auto second = Add("Stone");
    // The hidden item of the stack is removed, so its flag is already off and must stay off, while
    // the one on show is not disturbed.
    ASSERT_TRUE(mBar->RemoveItem(second->GetIndex()));
    EXPECT_FALSE(second->IsActive());
    EXPECT_EQ(second->GetState(), 2);
    EXPECT_EQ(second->GetContainer(), nullptr);
    EXPECT_TRUE(first->IsActive());
    // Once it has left, its index is unknown to the bar, and both ways of getting it out fail.
    EXPECT_FALSE(mBar->RemoveItem(second->GetIndex()));
    EXPECT_FALSE(mBar->TakeItem(second->GetIndex()));
}

// With twelve names placed, none is free, so the new item goes under the one already in place 11.
// The place takes the newcomer's name, so this stack holds two different names, and the newcomer
// stays hidden because it is not the first.
TEST_F(InventoryTest, AThirteenthNameJoinsTheLastPlace)
{
    std::vector<std::shared_ptr<Item>> items;
    for (int i = 0; i < Inventory::kPlaceCount; ++i)
        items.push_back(Add("Name" + std::to_string(i)));
    const auto thirteenth = Add("Thirteenth");
    EXPECT_EQ(PlaceOf(thirteenth), 11);
    EXPECT_EQ(mBar->GetGroup(11).msName, "Thirteenth");
    EXPECT_EQ(mBar->GetGroup(11).mItems.size(), 2u);
    EXPECT_FALSE(thirteenth->IsActive());
    EXPECT_EQ(thirteenth->GetContainer().get(), Bar());
}

// --- Drawing --------------------------------------------------------------------

class InventoryDrawingTest : public InventoryTest {
protected:
    // Fills places 0 to 2 with stacks of one, two and three. The fourth name is dropped above the
    // bar, so it heads for its own place, 3; one frame moves it off its drop point but leaves it
    // far from landing.
    InventoryDrawingTest()
    {
        Add("One");
        for (int i = 0; i < 2; ++i)
            Add("Two");
        for (int i = 0; i < 3; ++i)
            Add("Three");
        mFlying = Put("Four", 400.0f, 500.0f);
        mBar->UpdateIncomingItems();
    }

    // Keeps the recorded calls that copy an image, leaving out anything else the target recorded.
    std::vector<std::string> Blits() const
    {
        std::vector<std::string> blits;
        for (const std::string& call : mTarget.mCalls)
            if (call.find("Blt") != std::string::npos)
                blits.push_back(call);
        return blits;
    }

    std::shared_ptr<Item> mFlying;
    // Must be declared before the graphics object, which is built on its address.
    Lume::TestSupport::RecordingImage mTarget{1024, 768};
    Lume::Graphics mGraphics{&mTarget};
    Lume::TestSupport::FakeFont mFont;
};

TEST_F(InventoryDrawingTest, StacksOfTwoOrMoreShowTheirCountInWhite)
{
    Inventory::SetCountFont(&mFont);
    // An unusual colour, so that the check at the end can tell that Draw put it back after writing
    // in white.
    mGraphics.SetColor(Lume::Color(1, 2, 3, 4));
    mBar->Draw(&mGraphics, Lume::LumeTransform2D());
    // The flying item first, then one item per place.
    EXPECT_EQ(Blits().size(), 4u);
    ASSERT_EQ(mFont.mDrawn.size(), 2u);
    EXPECT_EQ(mFont.mDrawn[0].text, L"2");
    EXPECT_EQ(mFont.mDrawn[1].text, L"3");
    // Five pixels in from the place's left edge: 100 + 2 * 60 + 5 = 225, and 165 for place 1.
    EXPECT_EQ(mFont.mDrawn[1].x, 225);
    EXPECT_EQ(mFont.mDrawn[1].y, 743);
    EXPECT_EQ(mFont.mDrawn[0].x, 165);
    // Drawn where they are: the flying item first, then the places in order.
    ASSERT_EQ(mTarget.mMatrices.size(), 4u);
    const LumeVector2 flying = At(mFlying);
    // The third column of the matrix holds the translation, which is the item's world position.
    EXPECT_EQ(mTarget.mMatrices[0].m[0][2], flying.x);
    EXPECT_EQ(mTarget.mMatrices[0].m[1][2], flying.y);
    for (int place = 0; place < 3; ++place) {
        EXPECT_EQ(mTarget.mMatrices[static_cast<std::size_t>(place) + 1].m[0][2], mBar->PlaceCentre(place).x);
        EXPECT_EQ(mTarget.mMatrices[static_cast<std::size_t>(place) + 1].m[1][2], 724.0f);
    }
    EXPECT_EQ(mFont.mDrawn[1].color, Lume::Color(255, 255, 255, 255));
    EXPECT_EQ(mGraphics.GetColor(), Lume::Color(1, 2, 3, 4));
    // The font is not put back as the colour is: the count font stays set on the graphics object.
    EXPECT_EQ(mGraphics.GetFont(), &mFont);
}

TEST_F(InventoryDrawingTest, WithoutTheCountFontOrWhileOffOnlyItemsOrNothing)
{
    mBar->Draw(&mGraphics, Lume::LumeTransform2D());
    EXPECT_EQ(Blits().size(), 4u);
    EXPECT_TRUE(mFont.mDrawn.empty());
    // Forgets the first drawing, so that the next check sees only what the switched-off bar draws.
    mTarget.mCalls.clear();
    // With a font set, missing counts can only come from the bar being off.
    Inventory::SetCountFont(&mFont);
    mBar->mSetActive(false);
    mBar->Draw(&mGraphics, Lume::LumeTransform2D());
    EXPECT_TRUE(Blits().empty());
    EXPECT_TRUE(mFont.mDrawn.empty());
}

} // namespace
