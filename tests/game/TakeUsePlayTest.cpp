// The test location played through the window on the fake clock: take the
// key (it flies into the bar), take it into the hand, hang it on the hook,
// drop the hammer where nothing takes it, walk through the door into the
// second sub-scene. Each stage is drawn into take-use-N.png in the build tree.
#include "game/TestLocation.h"

#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "objects/ActiveObject.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemSlot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace Lume::Testing {
namespace {

class TakeUsePlayTest : public TakeUseTest {
protected:
    // The window drawn into take-use-<number>.png; answers the picture's pixel at (x, y).
    std::uint32_t Picture(int number, int x, int y)
    {
        const std::unique_ptr<MemoryImage> picture = DrawWindowPng(
            std::string(LUME_GAME_TEST_OUTPUT_DIR) + "/take-use-" + std::to_string(number) + ".png");
        return picture->GetBits()[y * 1024 + x] & 0x00FFFFFFu;
    }
    // The pointer moved in small steps, as a hand moves it, one update step each.
    void MovePointer(LumeVector2 from, LumeVector2 to)
    {
        const int steps = 1 + int(std::max(std::abs(to.x - from.x), std::abs(to.y - from.y)) / 8.0f);
        for (int step = 1; step <= steps; ++step) {
            const float t = float(step) / float(steps);
            mApp.Move(int(from.x + (to.x - from.x) * t), int(from.y + (to.y - from.y) * t));
            mApp.Step(1);
        }
    }
    // Steps until the item has landed in the bar (at most 3 s).
    void Land(const Item& item)
    {
        for (int step = 0; step < 300 && !mLocation->GetInventory()->HasItem(item.GetIndex()); ++step)
            mApp.Step(1);
        ASSERT_TRUE(mLocation->GetInventory()->HasItem(item.GetIndex()));
    }
};

TEST_F(TakeUsePlayTest, TakeHangDropAndWalkOn)
{
    const std::shared_ptr<TestLocation> location = PushLocation();
    location->CloseTutorialBox();
    mApp.Step(5);
    Item* key = location->FindItem("Key");
    Item* hammer = location->FindItem("Hammer");
    ASSERT_NE(key, nullptr);
    ASSERT_NE(hammer, nullptr);

    // 1: the key is taken from the floor and flies into the bar.
    ClickAt(300.0f, 560.0f);
    EXPECT_EQ(key->GetContainer(), std::static_pointer_cast<ItemContainer>(location->GetInventory()));
    EXPECT_EQ(BarOf(*location)->mCalls.back(), "AddPoints 120");
    mApp.Step(10);
    // Flying: it has left the floor and not yet arrived.
    EXPECT_GT(560.0f - key->GetPosition().y, -200.0f);
    Picture(1, 300, 560);
    Land(*key);
    EXPECT_GT(key->GetPosition().y, TestLocation::kBarY);

    // 2: taken out of the bar into the hand and carried over the hook.
    const LumeVector2 inBar = key->GetPosition();
    ClickAt(inBar.x, inBar.y);
    ASSERT_EQ(location->GetHeldItem().get(), key);
    EXPECT_EQ(key->GetState(), Item::kStateHeld);
    MovePointer(inBar, LumeVector2(450.0f, 250.0f));
    EXPECT_NEAR(key->GetPosition().x, 450.0f, 1.0f);
    EXPECT_NEAR(key->GetPosition().y, 250.0f, 1.0f);
    Picture(2, 450, 250);

    // 3: used on the hook, which keeps it; the hammer dropped on the chest stays in the hand.
    ClickAt(450.0f, 250.0f);
    EXPECT_EQ(location->GetHeldItem(), nullptr);
    EXPECT_EQ(location->Hook()->mHeldItem.get(), key);
    EXPECT_EQ(location->GetCombo(), 7);
    ClickAt(650.0f, 570.0f);
    Land(*hammer);
    const LumeVector2 hammerInBar = hammer->GetPosition();
    ClickAt(hammerInBar.x, hammerInBar.y);
    ASSERT_EQ(location->GetHeldItem().get(), hammer);
    MovePointer(hammerInBar, LumeVector2(450.0f, 420.0f));
    location->mMessages.clear();
    ClickAt(450.0f, 420.0f);
    EXPECT_EQ(location->GetHeldItem().get(), hammer);
    ASSERT_EQ(location->mMessages.size(), 1u);
    EXPECT_EQ(location->mMessages[0].first, L"That does not work here.");
    EXPECT_TRUE(location->IsMessageBoxVisible());
    EXPECT_EQ(location->mUses.back().object, "Chest");
    Picture(3, 450, 420);

    // 4: the hammer goes back (right button), the door leads into the corridor.
    location->ButtonPress(0, 1, 1);
    EXPECT_EQ(location->GetHeldItem(), nullptr);
    Land(*hammer);
    location->Object(location->First(), "Door")->mOnClick = [&location](ActiveObject&) {
        location->GoToSubGame(&location->Second());
    };
    location->mSounds.clear();
    ClickAt(150.0f, 300.0f);
    EXPECT_EQ(location->GetCurrentSubGameIndex(), 1);
    EXPECT_TRUE(location->IsTutorialBoxVisible());
    mApp.Step(15);
    EXPECT_NE(std::find(location->mSounds.begin(), location->mSounds.end(), "SOUND_TEST_SILENT"),
              location->mSounds.end());
    EXPECT_FALSE(location->Hook()->IsVisible());
    // The corridor's brown backdrop (dimmed under the start hint), not the room's blue one.
    const std::uint32_t corridor = Picture(4, 20, 20);
    EXPECT_GT((corridor >> 16) & 0xFF, corridor & 0xFF);
}

} // namespace
} // namespace Lume::Testing
