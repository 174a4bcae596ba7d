// A place in a scene where the player can put an item (a keyhole, a hook, a
// pedestal). Used with an item that no use handler takes, the slot tries to
// hold the item itself; its conditions decide whether it takes the item and
// whether the placement counts as a success, and callbacks tell the location.
#pragma once

#include "graphics/Vector.h"
#include "objects/ActiveObject.h"
#include "objects/ItemContainer.h"

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include <functional>
#include <memory>
#include <string>

class Item;
class Scene;

class ItemSlot : public ActiveObject, public ItemContainer {
public:
    // Told of puts (true) and takes (false).
    using SlotCallback = std::function<void(ItemSlot&, std::shared_ptr<Item>&, bool)>;
    using AcceptTest = std::function<bool(std::shared_ptr<Item>&)>;

    // Loading only: no success particle.
    ItemSlot();
    ItemSlot(const char* name, const char* clipPath, const std::shared_ptr<Scene>& scene);
    // Shares the held item, the conditions and copies of the callbacks; like
    // every object copy it owns no button or delegate, and it leaves the held
    // item's link to the original alone.
    ItemSlot(const ItemSlot& other);
    ItemSlot& operator=(const ItemSlot&) = delete;
    // Clears the held item's container link first.
    ~ItemSlot() override;

    static std::shared_ptr<ItemSlot> Create(const char* name, const char* clipPath,
                                            const std::shared_ptr<Scene>& scene);
    // The slot as its items' container link; empty once the slot is no longer owned.
    std::shared_ptr<ItemContainer> GetSharedContainer() const;

    void SetOnSuccess(SlotCallback callback) { mOnSuccess = std::move(callback); }
    void SetOnChange(SlotCallback callback) { mOnChange = std::move(callback); }
    // Registered: a locked slot neither takes nor gives items.
    void mLockSlot(bool locked) { mbLocked = locked; }

    // --- Object operations ---
    std::shared_ptr<Lume::TClipContent> Clone() const override { return nullptr; }
    void ShowDebugInfo() override;
    // A snapping slot takes its item along (to the same point, without the shift).
    void SetPosition(float x, float y) override;
    void DrawObject(Lume::Graphics* g) override;
    // The slot's own handler first; otherwise the slot tries to hold the item:
    // 1 when it did so successfully, else 2, never 0.
    eUseResult Use(std::shared_ptr<Item>& item) override;
    // Into the cursor (state 2), with the callbacks of a take.
    virtual std::shared_ptr<Item> TakeHeldItem();

    // --- ItemContainer ---
    bool PutItem(std::shared_ptr<Item>& item) override;
    std::shared_ptr<Item> TakeItem(int objectIndex) override;
    // Works on a locked slot too; no callbacks.
    bool RemoveItem(int objectIndex) override;
    bool HasItem(int objectIndex) const override;
    using BaseObject::Draw;
    // The slot draws its item itself.
    void Draw(Lume::Graphics* g) override {}
    // The slot and its item.
    void SetHidden(bool hidden) override;

    std::shared_ptr<ItemCondition> mAcceptCondition;
    std::shared_ptr<ItemCondition> mSuccessCondition;
    AcceptTest mAcceptTest;
    bool mbLocked = false;
    bool mbRefused = false;
    std::shared_ptr<Item> mHeldItem;
    bool mbSuccess = false;
    bool mbSwap = false;
    bool mbSnapItem = false;
    bool mbShowParticle = true;
    Lume::LumeVector2 mItemShift;
    SlotCallback mOnSuccess;
    SlotCallback mOnChange;
    std::string msSuccessParticle = "PARTICLE_COMMON_ITEM_PICK_UP";

private:
    // The held item leaves the slot into the cursor's state, without callbacks.
    std::shared_ptr<Item> ReleaseHeldItem();

    // False for copies: only the slot that holds the item clears its link.
    bool mbOwnsItemLink = true;

    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

BOOST_CLASS_EXPORT_KEY2(ItemSlot, "ItemSlot")
