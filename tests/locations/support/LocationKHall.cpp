/*
 * Builds the objects of hall K1 from their scene definitions, binds them to the handlers of
 * TLocationK and stores most of them in its mK1 members. Order matters: the gate and the secret
 * doors are made first, because the minigame pointers and arrows are attached to them. Failed
 * assertions return from the function at once, leaving the hall partly built.
 */
#include "locations/support/LocationKHall.h"

#include "game/ChangeLocationPtr.h"
#include "game/MinigamePointer.h"
#include "locations/TLocationK.h"
#include "objects/Item.h"
#include "objects/ItemContainer.h"
#include "objects/ItemSlot.h"
#include "registry/Binders.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Lume::Testing {

// Object names run from 1 while the member arrays run from 0, hence the n - 1 at each store.
void BuildK1Hall(TLocationK& k)
{
    // Everything below is created for the current sub-scene, so another one being current ends the
    // set-up before anything is made.
    ASSERT_EQ(k.GetCurrentSubGame(), &k.K1());
    static constexpr const char* kSolvedBy[] = {"HO_Fire", "HO_Fish", "HO_Bird", "HO_Human"};
    // For n = 2 this makes K1Postument2 from K1Postument2Def: it takes items of type Figure,
    // counts as solved by HO_Fish and is stored at index 1.
    for (int n = 1; n <= 4; ++n) {
        const std::string name = "K1Postument" + std::to_string(n);
        std::shared_ptr<ItemSlot> slot = k.CreateItemSlotFromDef(
            "_root", name.c_str(), (name + "Def").c_str(), std::make_unique<ItemTypeCondition>("Figure"),
            std::make_unique<ItemNameCondition>(kSolvedBy[n - 1]),
            BindMember(&TLocationK::mK1OnFigureOK, &k));
        ASSERT_TRUE(slot) << name;
        slot->SetOnChange(BindMember(&TLocationK::mK1OnAnyFigure, &k));
        TakeUseGamesBase::SetUseHandler(slot, BindMember(&TLocationK::mK1PedestalUse, &k));
        slot->mbSwap = true;
        k.mK1Postuments[std::size_t(n - 1)] = slot;
    }
    const auto object = [&k](const std::string& name) {
        return k.CreateActiveObjectFromDef("_root", name.c_str(), (name + "Def").c_str());
    };
    for (int n = 1; n <= 2; ++n) {
        k.mK1Pylons[std::size_t(n - 1)] = TakeUseGamesBase::SetUseHandler(
            object("K1Pylon" + std::to_string(n)),
            n == 1 ? BindMember(&TLocationK::mK1Pylon1Use, &k) : BindMember(&TLocationK::mK1Pylon2Use, &k));
    }
    // SetClickHandler hands the object back, so the use handler can be wrapped around it and one
    // gate gets both.
    k.mK1Gate = TakeUseGamesBase::SetUseHandler(
        TakeUseGamesBase::SetClickHandler(object("K1Gate"), BindMember(&TLocationK::mK1GateClick, &k)),
        BindMember(&TLocationK::mK1GateUse, &k));
    for (int n = 1; n <= 4; ++n)
        TakeUseGamesBase::SetUseHandler(
            TakeUseGamesBase::SetClickHandler(object("K1Painting" + std::to_string(n)),
                                              BindMember(&TLocationK::mK1PaintingClick, &k)),
            BindMember(&TLocationK::mK1PaintingsUse, &k));
    for (int n = 1; n <= 2; ++n) {
        k.mK1SecretDoors[std::size_t(n - 1)] = TakeUseGamesBase::SetClickHandler(
            object("K1SecretDoor" + std::to_string(n)), BindMember(&TLocationK::mK1DoorClick, &k));
        ASSERT_TRUE(k.mK1SecretDoors[std::size_t(n - 1)]);
        k.mK1SecretDoors[std::size_t(n - 1)]->mSetActive(false);
    }
    // Checked here because the gate is the owner handed to the first pointer below.
    ASSERT_TRUE(k.mK1Gate && k.mK1Pylons[0] && k.mK1Pylons[1]);
    // M1 belongs to the gate, M2 to the first secret door and M3 to the second; the arrows pair
    // with the doors in the same order.
    k.mK1MinigamePointers[0] = k.CreateMinigamePointer("M1", k.mK1Gate, false);
    k.mK1MinigamePointers[1] = k.CreateMinigamePointer("M2", k.mK1SecretDoors[0], false);
    k.mK1MinigamePointers[2] = k.CreateMinigamePointer("M3", k.mK1SecretDoors[1], false);
    k.mK1Arrows[0] =
        k.CreateChangeLocationPtr("ArrowK2", "Arrow", "SND_COMMON_LOCATION_PTR", k.mK1SecretDoors[0], false);
    k.mK1Arrows[1] =
        k.CreateChangeLocationPtr("ArrowK3", "Arrow", "SND_COMMON_LOCATION_PTR", k.mK1SecretDoors[1], false);
    // The figures come from the same table as the pedestals' solutions, so each pedestal has its
    // figure in the scene.
    for (const char* figure : kSolvedBy) {
        const std::shared_ptr<Item> item = k.CreateItemFromDef(
            LocationBase::ItemRecord{figure, "Figure", (std::string(figure) + "Def").c_str()}.Names());
        ASSERT_TRUE(item) << figure;
        ASSERT_TRUE(k.PlaceItemOnScreen(item, 0.0f, 0.0f, true)) << figure;
    }
    for (int n = 1; n <= 4; ++n) {
        const std::string name = "K1EssenceB" + std::to_string(n);
        k.mK1EssenceButtons[std::size_t(n - 1)] =
            TakeUseGamesBase::SetClickHandler(object(name), BindMember(&TLocationK::mK1PostumentClick, &k));
        ASSERT_TRUE(k.mK1EssenceButtons[std::size_t(n - 1)]) << name;
        k.mK1EssenceButtons[std::size_t(n - 1)]->mSetActive(false);
    }
    for (const auto& pointer : k.mK1MinigamePointers)
        ASSERT_TRUE(pointer);
    for (const auto& arrow : k.mK1Arrows)
        ASSERT_TRUE(arrow);
}

} // namespace Lume::Testing
