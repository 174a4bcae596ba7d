// The records of the game objects in a location's saved state: active objects,
// items, item slots, item conditions, the inventory and the objects container.
// Every export registration of these classes lives here, so a program that
// saves or reads any of them links all of them.
//
// Reading trusts nothing beyond what the archive pair checks: an item state
// indexes the four hit masks, a flight place and the place count index the
// bar, and the slot width divides, so each is refused when out of range.
#include "objects/ActiveObject.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemContainer.h"
#include "objects/ItemSlot.h"
#include "objects/ObjectArchive.h"
#include "objects/ObjectsContainer.h"
#include "registry/BinaryArchive.h"
#include "registry/BoundCalls.h"
#include "scene/ImageExRenderable.h"
#include "scene/ParticleSystem.h"
#include "scene/SavedReferences.h"
#include "scene/ValueSerialization.h"

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/weak_ptr.hpp>

#include <cmath>
#include <cstdint>
#include <string>

BOOST_CLASS_EXPORT_IMPLEMENT(ActiveObject)
BOOST_CLASS_EXPORT_IMPLEMENT(Item)
BOOST_CLASS_EXPORT_IMPLEMENT(ItemSlot)
BOOST_CLASS_EXPORT_IMPLEMENT(ItemStringCondition)
BOOST_CLASS_EXPORT_IMPLEMENT(ItemNameCondition)
BOOST_CLASS_EXPORT_IMPLEMENT(ItemTypeCondition)
BOOST_CLASS_EXPORT_IMPLEMENT(Inventory)
BOOST_CLASS_EXPORT_IMPLEMENT(ObjectsContainer)

namespace {

using Lume::BinaryIArchive;
using Lume::BinaryOArchive;

template <class Archive>
constexpr bool kObjectArchiveSaving = Archive::is_saving::value;

template <typename Sig>
void ObjectRecordCall(BinaryOArchive& ar, std::function<Sig>& callable)
{
    Lume::SaveBoostFunction(ar, callable);
}

template <typename Sig>
void ObjectRecordCall(BinaryIArchive& ar, std::function<Sig>& callable)
{
    Lume::LoadBoostFunction(ar, callable);
}

void ObjectRecordParticle(BinaryOArchive& ar, std::shared_ptr<Pfx::pfxParticleSystem>& system)
{
    Lume::SaveParticleRef(ar, system);
}

void ObjectRecordParticle(BinaryIArchive& ar, std::shared_ptr<Pfx::pfxParticleSystem>& system)
{
    Lume::LoadParticleRef(ar, system);
}

// An int32 field that must lie in first..last when read.
void ObjectRecordBoundedInt(BinaryOArchive& ar, std::int32_t& value, std::int32_t, std::int32_t, const char*)
{
    ar << value;
}

void ObjectRecordBoundedInt(BinaryIArchive& ar, std::int32_t& value, std::int32_t first, std::int32_t last,
                            const char* field)
{
    const std::size_t at = ar.GetOffset();
    std::int32_t stored = 0;
    ar >> stored;
    if (stored < first || stored > last)
        throw Lume::SavedStateError(std::string(field) + " " + std::to_string(stored) + " outside " +
                                        std::to_string(first) + ".." + std::to_string(last),
                                    at);
    value = stored;
}

// Where the next field starts, for the refusals of reading.
std::size_t ObjectRecordOffset(BinaryOArchive&)
{
    return 0;
}

std::size_t ObjectRecordOffset(BinaryIArchive& ar)
{
    return ar.GetOffset();
}

// A held object must be there: the containers draw and search what they hold
// without testing for null.
template <class Archive, typename T>
void ObjectRecordHeld(Archive& ar, std::shared_ptr<T>& object, const char* field)
{
    const std::size_t at = ObjectRecordOffset(ar);
    ar& object;
    if constexpr (!kObjectArchiveSaving<Archive>) {
        if (!object)
            throw Lume::SavedStateError(std::string("empty object in ") + field, at);
    }
}

// A collection's count; reading bounds it by the bytes left.
void ObjectRecordCount(BinaryOArchive& ar, std::size_t& count)
{
    const boost::serialization::collection_size_type stored(count);
    ar << stored;
}

void ObjectRecordCount(BinaryIArchive& ar, std::size_t& count)
{
    boost::serialization::collection_size_type stored(0);
    ar >> stored;
    count = stored;
}

// A collection, each element through one function. Reading appends the
// elements one by one, so a failed read leaves no unread element behind.
template <class Archive, typename Element, typename EachElement>
void ObjectRecordElements(Archive& ar, std::vector<Element>& elements, EachElement each)
{
    std::size_t count = elements.size();
    ObjectRecordCount(ar, count);
    if constexpr (kObjectArchiveSaving<Archive>) {
        for (Element& element : elements)
            each(element);
    } else {
        elements.clear();
        for (std::size_t i = 0; i < count; ++i) {
            Element element{};
            each(element);
            elements.push_back(std::move(element));
        }
    }
}

} // namespace

template <class Archive>
void ActiveObject::serialize(Archive& ar, const unsigned int)
{
    SerializeArchiveGuard(ar);
    ar& boost::serialization::base_object<BaseObject>(*this);
    SerializeArchiveGuard(ar);
    ar& mbReserved;
    ar& mbShowMessage;
    ar& msClickSound;
    // The process-wide flag travels with every active object; nothing reads it.
    std::uint8_t flag = gActiveObjectSavedFlag;
    ar& flag;
    gActiveObjectSavedFlag = flag;
    ObjectRecordCall(ar, mOnUse);
    ObjectRecordCall(ar, mOnClick);
    ObjectRecordCall(ar, mOnRightClick);
    ObjectRecordCall(ar, mOnMouseEnter);
    ObjectRecordCall(ar, mOnMouseLeave);
    SerializeArchiveGuard(ar);
}

template <class Archive>
void Item::serialize(Archive& ar, const unsigned int)
{
    SerializeArchiveGuard(ar);
    ar& boost::serialization::base_object<BaseObject>(*this);
    SerializeArchiveGuard(ar);
    ar& mItemImage;
    ar& mIconImage;
    ar& mLayerImage;
    ObjectRecordParticle(ar, mExtraParticle);
    ObjectRecordParticle(ar, mFloatingParticle);
    ar& mCurrentImage;
    ar& msType;
    ar& mbJustTaken;
    ar& mbTakeable;
    // The state picks one of the four hit masks.
    ObjectRecordBoundedInt(ar, miState, 0, 3, "item state");
    for (Lume::Image*& mask : mHitMasks)
        Lume::SerializeImageRef(ar, mask);
    ar& msPickSound;
    ar& msDropSound;
    ar& msGatherSound;
    ar& mfScale;
    ar& mfScale2;
    ar& mColor;
    ObjectRecordCall(ar, mUseAnimation);
    SerializeArchiveGuard(ar);
    if constexpr (!kObjectArchiveSaving<Archive>) {
        if (miState == 1)
            SetFiltering(false);
    }
}

template <class Archive>
void ItemSlot::serialize(Archive& ar, const unsigned int)
{
    ar& boost::serialization::base_object<ActiveObject>(*this);
    ar& boost::serialization::base_object<ItemContainer>(*this);
    SerializeArchiveGuard(ar);
    ar& mAcceptCondition;
    ar& mSuccessCondition;
    ObjectRecordCall(ar, mAcceptTest);
    ar& mbLocked;
    ar& mbRefused;
    ar& mHeldItem;
    ar& mbSuccess;
    ar& mbSwap;
    ar& mbSnapItem;
    ar& mbShowParticle;
    ar& mItemShift;
    ObjectRecordCall(ar, mOnSuccess);
    ObjectRecordCall(ar, mOnChange);
    ar& msSuccessParticle;
    // A slot that nothing owns (a copy) has no link to give.
    if (std::shared_ptr<ItemContainer> link = GetSharedContainer(); mHeldItem && link)
        mHeldItem->SetContainer(link);
    SerializeArchiveGuard(ar);
}

template <class Archive>
void ItemStringCondition::serialize(Archive& ar, const unsigned int)
{
    ar& boost::serialization::base_object<ItemCondition>(*this);
    ar& msValue;
}

template <class Archive>
void ItemNameCondition::serialize(Archive& ar, const unsigned int)
{
    ar& boost::serialization::base_object<ItemStringCondition>(*this);
}

template <class Archive>
void ItemTypeCondition::serialize(Archive& ar, const unsigned int)
{
    ar& boost::serialization::base_object<ItemStringCondition>(*this);
}

template <class Archive>
void Inventory::serialize(Archive& ar, const unsigned int)
{
    constexpr bool saving = kObjectArchiveSaving<Archive>;
    ar& boost::serialization::base_object<Lume::TUpdatable>(*this);
    ar& boost::serialization::base_object<ItemContainer>(*this);
    std::size_t at = ObjectRecordOffset(ar);
    ar& mfSlotWidth;
    // Places are found by dividing by the width.
    if (!saving && !(std::isfinite(mfSlotWidth) && mfSlotWidth > 0.0f))
        throw Lume::SavedStateError("inventory slot width " + std::to_string(mfSlotWidth) + " not finite and positive",
                                    at);
    ar& mbLocked;
    ar& mbActive;
    ar& mPosition;
    at = ObjectRecordOffset(ar);
    ar& miWidth;
    ar& miHeight;
    if (!saving && (miWidth < 0 || miHeight < 0))
        throw Lume::SavedStateError("inventory bar size " + std::to_string(miWidth) + " x " +
                                        std::to_string(miHeight) + " negative",
                                    at);
    if constexpr (saving)
        ar << mSelf;
    else
        Lume::LoadWeakPtr(ar, mSelf);

    at = ObjectRecordOffset(ar);
    // An inventory that nothing owns has no link to give its items.
    const std::weak_ptr<ItemContainer> link = ContainerLink();
    std::size_t places = kPlaceCount;
    ObjectRecordCount(ar, places);
    if (places != kPlaceCount)
        throw Lume::SavedStateError("inventory place count " + std::to_string(places) + " where 12 was expected", at);
    for (sGroup& group : mGroups) {
        ObjectRecordElements(ar, group.mItems,
                             [&](std::shared_ptr<Item>& item) { ObjectRecordHeld(ar, item, "an inventory place"); });
        ar& group.msName;
        if (!link.expired())
            for (const std::shared_ptr<Item>& item : group.mItems)
                item->SetContainer(link);
    }

    ObjectRecordElements(ar, mIncoming, [&](sFloating& flying) {
        ObjectRecordHeld(ar, flying.mItem, "an inventory flight");
        ObjectRecordBoundedInt(ar, flying.miGroup, 0, kPlaceCount - 1, "inventory flight place");
    });
    if (!link.expired())
        for (const sFloating& flying : mIncoming)
            flying.mItem->SetContainer(link);
}

template <class Archive>
void ObjectsContainer::serialize(Archive& ar, const unsigned int)
{
    ar& boost::serialization::base_object<Lume::TRenderable>(*this);
    ObjectRecordElements(ar, mObjects, [&](std::shared_ptr<BaseObject>& object) {
        ObjectRecordHeld(ar, object, "an objects container");
    });
}

#define LUME_OBJECT_ARCHIVE_INSTANTIATE(Class)                                  \
    template void Class::serialize(Lume::BinaryOArchive&, const unsigned int); \
    template void Class::serialize(Lume::BinaryIArchive&, const unsigned int);

LUME_OBJECT_ARCHIVE_INSTANTIATE(ActiveObject)
LUME_OBJECT_ARCHIVE_INSTANTIATE(Item)
LUME_OBJECT_ARCHIVE_INSTANTIATE(ItemSlot)
LUME_OBJECT_ARCHIVE_INSTANTIATE(ItemStringCondition)
LUME_OBJECT_ARCHIVE_INSTANTIATE(ItemNameCondition)
LUME_OBJECT_ARCHIVE_INSTANTIATE(ItemTypeCondition)
LUME_OBJECT_ARCHIVE_INSTANTIATE(Inventory)
LUME_OBJECT_ARCHIVE_INSTANTIATE(ObjectsContainer)

#undef LUME_OBJECT_ARCHIVE_INSTANTIATE
