/*
 * Holds at most one item, tests what is offered and reports changes through two callbacks. Use and
 * direct callers enter through PutItem, which may swap the old item out by way of TakeHeldItem.
 * Items leave through ReleaseHeldItem, but only TakeHeldItem runs the callbacks; RemoveItem is
 * silent. mbSuccess remembers whether the last item stored met the success condition.
 */
#include "objects/ItemSlot.h"

#include "common/Log.h"
#include "objects/Item.h"
#include "registry/BoundCalls.h"

namespace {

Lume::nsFunctionInfo::cFunctionInfo<void (ItemSlot::*)(bool)> gLockSlotInfo("ItemSlot::mLockSlot",
                                                                            &ItemSlot::mLockSlot);

} // namespace

ItemSlot::ItemSlot() : msSuccessParticle() {}

ItemSlot::ItemSlot(const char* name, const char* clipPath, const std::shared_ptr<Scene>& scene)
    : ActiveObject(name, clipPath, scene)
{
}

ItemSlot::ItemSlot(const ItemSlot& other)
    : ActiveObject(other),
      ItemContainer(other),
      mAcceptCondition(other.mAcceptCondition),
      mSuccessCondition(other.mSuccessCondition),
      mAcceptTest(other.mAcceptTest),
      mbLocked(other.mbLocked),
      mbRefused(other.mbRefused),
      mHeldItem(other.mHeldItem),
      mbSuccess(other.mbSuccess),
      mbSwap(other.mbSwap),
      mbSnapItem(other.mbSnapItem),
      mbShowParticle(other.mbShowParticle),
      mItemShift(other.mItemShift),
      mOnSuccess(other.mOnSuccess),
      mOnChange(other.mOnChange),
      msSuccessParticle(other.msSuccessParticle),
      mbOwnsItemLink(false)
{
}

ItemSlot::~ItemSlot()
{
    // A copied slot shares the held item but not its link, which belongs to the slot it was copied
    // from, so the copy must not clear it.
    if (mHeldItem && mbOwnsItemLink)
        mHeldItem->SetContainer({});
}

std::shared_ptr<ItemSlot> ItemSlot::Create(const char* name, const char* clipPath,
                                           const std::shared_ptr<Scene>& scene)
{
    auto slot = std::make_shared<ItemSlot>(name, clipPath, scene);
    slot->SetSelf(slot);
    return slot;
}

std::shared_ptr<ItemContainer> ItemSlot::GetSharedContainer() const
{
    return std::dynamic_pointer_cast<ItemSlot>(mSelf.lock());
}

void ItemSlot::ShowDebugInfo()
{
    Lume::LogFormat("ShowDebugInfo : ItemSlot");
}

void ItemSlot::SetPosition(float x, float y)
{
    ActiveObject::SetPosition(x, y);
    if (mbSnapItem && mHeldItem)
        mHeldItem->SetPosition(x, y);
}

void ItemSlot::DrawObject(Lume::Graphics* g)
{
    if (!mDrawable || !mActive || !mVisible)
        return;
    ActiveObject::DrawObject(g);
    // A placed item is drawn by its holder, so it appears only through this call, on top of the
    // slot.
    if (mHeldItem)
        mHeldItem->DrawOwned(g);
}

eUseResult ItemSlot::Use(std::shared_ptr<Item>& item)
{
    const eUseResult handled = ActiveObject::Use(item);
    if (handled != eUseNotTaken)
        return handled;
    // A warning does not prove refusal: an item that fails only the success condition stays in the
    // slot.
    return PutItem(item) ? eUseUsed : eUseWarning;
}

std::shared_ptr<Item> ItemSlot::TakeHeldItem()
{
    if (!mActive || mbLocked || !mHeldItem)
        return nullptr;
    std::shared_ptr<Item> item = ReleaseHeldItem();
    // The slot is already empty when the callbacks run; false tells them the item is leaving.
    // mbSuccess still describes that item.
    if (mbSuccess && mOnSuccess)
        mOnSuccess(*this, item, false);
    if (mOnChange)
        mOnChange(*this, item, false);
    return item;
}

bool ItemSlot::PutItem(std::shared_ptr<Item>& item)
{
    if (!IsActive())
        return false;
    if (!item || item->GetContainer() || mbLocked)
        return false;
    // Cleared before the tests and read in the final return, so a callback that sets it turns the
    // answer to false.
    mbRefused = false;
    if (mAcceptTest && !mAcceptTest(item))
        return false;
    if (mAcceptCondition && !mAcceptCondition->Check(item))
        return false;
    if (mHeldItem && !mbSwap)
        return false;

    std::shared_ptr<Item> incoming = std::move(item);
    item.reset();
    // The newcomer goes first: leaving state 2 switches the cursor override on, then the old item
    // entering state 2 switches it off. Reversed, a swap would end with the override on while an
    // item is held.
    incoming->SetState(Item::kStatePlaced);
    if (mHeldItem)
        item = TakeHeldItem();

    mHeldItem = incoming;
    mHeldItem->SetContainer(GetSharedContainer());
    mHeldItem->StopFloatingParticle();
    if (mbSnapItem) {
        const Lume::LumeVector2 at = GetPosition();
        // A slot at (100, 40) with a shift of (5, -10) puts the item at (105, 30).
        mHeldItem->SetPosition(at.x + mItemShift.x, at.y + mItemShift.y);
    }
    mbSuccess = !mSuccessCondition || mSuccessCondition->Check(mHeldItem);
    if (mbSuccess && mOnSuccess) {
        if (mbShowParticle)
            mHeldItem->SpawnParticles(msSuccessParticle.c_str(), true);
        mOnSuccess(*this, mHeldItem, true);
    }
    // The success callback may have emptied the slot, hence the second test of mHeldItem.
    if (mOnChange && mHeldItem)
        mOnChange(*this, mHeldItem, true);
    return mbSuccess && !mbRefused;
}

std::shared_ptr<Item> ItemSlot::TakeItem(int objectIndex)
{
    if (!mActive || mbLocked || !HasItem(objectIndex))
        return nullptr;
    return TakeHeldItem();
}

bool ItemSlot::RemoveItem(int objectIndex)
{
    // Unlike TakeItem, this works on a locked slot.
    if (!mActive || !HasItem(objectIndex))
        return false;
    ReleaseHeldItem();
    return true;
}

std::shared_ptr<Item> ItemSlot::ReleaseHeldItem()
{
    // Needs a held item, since the pointer is used unchecked; both callers test for one first.
    std::shared_ptr<Item> item = std::move(mHeldItem);
    mHeldItem.reset();
    item->SetState(Item::kStateHeld);
    item->SetContainer({});
    return item;
}

bool ItemSlot::HasItem(int objectIndex) const
{
    return mHeldItem && mHeldItem->GetIndex() == objectIndex;
}

void ItemSlot::SetHidden(bool hidden)
{
    BaseObject::SetHidden(hidden);
    if (mHeldItem)
        mHeldItem->SetHidden(hidden);
}
