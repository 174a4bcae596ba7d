/*
 * Holds the player's collected items in a row of places, stacking items of one name in the same
 * place. An item enters either at once through AddItem or by a flight through PutItem, which
 * UpdateIncomingItems moves step by step until Push lands it. LetItemGo is the way out behind both
 * TakeItem and RemoveItem. A place is claimed by its group's name rather than by its contents, so
 * a flight can reserve an empty place before it arrives. Drawing and positioning deal with the
 * front item of each stack, and the number beside it tells how many are there.
 */
#include "objects/Inventory.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "graphics/Color.h"
#include "graphics/Graphics.h"
#include "objects/Item.h"
#include "registry/BoundCalls.h"
#include "scene/ImageExRenderable.h"
#include "scene/Transform.h"
#include "scene/TransformTree.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Ties the text name to the member pointer during static initialization. The text is a plain
// literal, so renaming the method does not change it.
Lume::nsFunctionInfo::cFunctionInfo<void (Inventory::*)(bool)> gInventorySetActiveInfo("Inventory::mSetActive",
                                                                                      &Inventory::mSetActive);

constexpr const char* kDefaultHoverSound = "SND_COMMON_GUI_OVER";
// The flight speed in pixels per frame, and the distance below which it slows
// to a tenth of what is left.
constexpr float kFlightStep = 10.0f;
constexpr float kFlightSlowDistance = 100.0f;
// The fallback when no place has a matching or empty name, and the upper bound for place numbers.
constexpr int kLastPlace = Inventory::kPlaceCount - 1;

Lume::Font* gInventoryCountFont = nullptr;
std::string gInventoryHoverSound = kDefaultHoverSound;

Lume::LumeVector2 WorldPositionOf(const Item& item)
{
    return item.GetTransform()->GetWorldPosition();
}

} // namespace

// The inventory needs a weak link to itself so that items can point back to it, and that link can
// only be set once a shared pointer owns the object. An inventory built any other way hands its
// items an empty container link.
std::shared_ptr<Inventory> Inventory::Create()
{
    auto inventory = std::make_shared<Inventory>();
    inventory->mSelf = inventory;
    return inventory;
}

Inventory::Inventory() = default;

// Items may outlive the inventory through other shared pointers, so their container links are cut
// first.
Inventory::~Inventory()
{
    Clear();
}

void Inventory::SetCountFont(Lume::Font* font)
{
    gInventoryCountFont = font;
}

Lume::Font* Inventory::GetCountFont()
{
    return gInventoryCountFont;
}

void Inventory::SetHoverSound(const std::string& soundId)
{
    gInventoryHoverSound = soundId;
}

const std::string& Inventory::GetHoverSound()
{
    return gInventoryHoverSound;
}

void Inventory::ResetClassValues()
{
    gInventoryCountFont = nullptr;
    gInventoryHoverSound = kDefaultHoverSound;
}

void Inventory::ShowDebugInfo()
{
    Lume::LogFormat("ShowDebugInfo : Inventory");
}

// The passed transform is ignored because the items are already placed in world coordinates from
// mPosition. The activity check is here and not in the other Draw.
void Inventory::Draw(Lume::Graphics* g, const Lume::LumeTransform2D&)
{
    if (mbActive)
        Draw(g);
}

// Only the translation is used. Resting items must be moved at once, while flights pick up the new
// position at their next step because their target is computed afresh each time.
void Inventory::SetTransform(const Lume::LumeTransform2D& m)
{
    mPosition = m.GetTranslation();
    UpdatePositions();
}

// With a slot width of 60, place 2 is centred 2 * 60 + 30 = 150 to the right of the inventory's
// left edge.
Lume::LumeVector2 Inventory::PlaceCentre(int place) const
{
    return {mPosition.x + static_cast<float>(place) * mfSlotWidth + mfSlotWidth / 2.0f, mPosition.y + kItemCentreY};
}

std::weak_ptr<ItemContainer> Inventory::ContainerLink() const
{
    return std::shared_ptr<ItemContainer>(mSelf.lock());
}

// State 1 marks an item that AddItem or PutItem has already taken, so the same item cannot be
// entered twice. LetItemGo sets state 2, which makes it acceptable again.
bool Inventory::Accepts(const std::shared_ptr<Item>& item) const
{
    return mbActive && !mbLocked && item && item->GetState() != 1;
}

// On success the caller's pointer is cleared and the item rests in its place at once. On refusal
// both the pointer and the item stay untouched.
bool Inventory::AddItem(std::shared_ptr<Item>& item)
{
    if (!Accepts(item))
        return false;
    // The name is written before Push, so the group is already claimed when the item joins it.
    const int place = FindPlace(*item);
    mGroups[static_cast<std::size_t>(place)].msName = item->GetName();
    const int used = Push(item, place);
    item->SetContainer(ContainerLink());
    item->SetState(1);
    const Lume::LumeVector2 centre = PlaceCentre(used);
    item->MoveTo(centre.x, centre.y);
    item->SetDisabled(false);
    item->SetJustTaken(false);
    item->StopFloatingParticle();
    item->CreateButton(item->GetIconImage());
    item.reset();
    UpdatePositions();
    return true;
}

// A drop over an unnamed place or one of the same name goes there; a drop elsewhere or over
// another name falls back to FindPlace. The item stays disabled until it lands, and the caller's
// pointer is cleared only on success.
bool Inventory::PutItem(std::shared_ptr<Item>& item)
{
    if (!Accepts(item))
        return false;
    int place = PlaceUnder(*item);
    if (place < 0) {
        place = FindPlace(*item);
    } else {
        const std::string& name = mGroups[static_cast<std::size_t>(place)].msName;
        if (!name.empty() && name != item->GetName())
            place = FindPlace(*item);
    }
    // Naming the place now reserves it during the flight: FindPlace no longer sees it as free, and
    // further items of this name are sent to it.
    mGroups[static_cast<std::size_t>(place)].msName = item->GetName();
    mIncoming.push_back(sFloating{item, place});
    item->SetContainer(ContainerLink());
    item->SetDisabled(true);
    item->SetState(1);
    item->SetFiltering(true);
    item->CreateButton(item->GetIconImage());
    item.reset();
    return true;
}

// Returns null when inactive, locked or without such an item at rest; items still in flight are
// not found.
std::shared_ptr<Item> Inventory::LetItemGo(int objectIndex, bool switchOn)
{
    int place = 0;
    int position = 0;
    if (!mbActive || mbLocked || !FindItem(objectIndex, place, position))
        return nullptr;
    // This copy keeps the item alive when RemoveFromPlace erases the stack's own pointer.
    std::shared_ptr<Item> item = mGroups[static_cast<std::size_t>(place)].mItems[static_cast<std::size_t>(position)];
    item->SetState(2);
    // An item from behind the front was switched off by Push, so a taken one has to be switched on
    // again.
    if (switchOn)
        item->mSetActive(true);
    RemoveFromPlace(place, position);
    // The new front item may never have been moved to the centre while it was behind another.
    UpdatePositions();
    return item;
}

std::shared_ptr<Item> Inventory::TakeItem(int objectIndex)
{
    return LetItemGo(objectIndex, true);
}

bool Inventory::RemoveItem(int objectIndex)
{
    return LetItemGo(objectIndex, false) != nullptr;
}

bool Inventory::HasItem(int objectIndex) const
{
    int place = 0;
    int position = 0;
    return FindItem(objectIndex, place, position);
}

// Flights are drawn first and so pass beneath the resting items. Only the front of a stack is
// drawn, with a count from two items upwards.
void Inventory::Draw(Lume::Graphics* g)
{
    for (const sFloating& flying : mIncoming)
        flying.mItem->DrawOwned(g);
    // A missing count font leaves the graphics' own font alone.
    if (gInventoryCountFont != nullptr)
        g->SetFont(gInventoryCountFont);
    for (int place = 0; place < kPlaceCount; ++place) {
        const sGroup& group = mGroups[static_cast<std::size_t>(place)];
        if (group.mItems.empty())
            continue;
        group.mItems.front()->DrawOwned(g);
        if (gInventoryCountFont == nullptr || group.mItems.size() < 2)
            continue;
        const Lume::Color saved = g->GetColor();
        g->SetColor(Lume::Color(255, 255, 255, 255));
        char count[16];
        std::snprintf(count, sizeof(count), "%d", static_cast<int>(group.mItems.size()));
        const std::string narrow = count;
        // With the inventory at x 100 and a slot width of 60, the count of place 2 starts at 100 +
        // 120 + 5 = 225.
        const int x = static_cast<int>(mPosition.x + static_cast<float>(place) * mfSlotWidth + 5.0f);
        const int y = static_cast<int>(mPosition.y) + 43;
        g->DrawString(std::wstring(narrow.begin(), narrow.end()), x, y);
        g->SetColor(saved);
    }
}

void Inventory::OnItemEnter(Item& item)
{
    if (mbActive && item.IsEnabled() && Lume::gApplication != nullptr)
        Lume::gApplication->PlaySoundByName(gInventoryHoverSound);
}

void Inventory::mSetActive(bool active)
{
    for (const sFloating& flying : mIncoming)
        flying.mItem->mSetActive(active);
    for (const sGroup& group : mGroups)
        for (const std::shared_ptr<Item>& item : group.mItems)
            item->mSetActive(active);
    mbActive = active;
}

// Advances each flight by one step per call, whether or not the inventory is active.
void Inventory::UpdateIncomingItems()
{
    bool arrived = false;
    std::size_t k = 0;
    while (k < mIncoming.size()) {
        const std::shared_ptr<Item> item = mIncoming[k].mItem;
        const int target = mIncoming[k].miGroup;
        const Lume::LumeVector2 to = PlaceCentre(target);
        const Lume::LumeVector2 from = WorldPositionOf(*item);
        const float dx = to.x - from.x;
        const float dy = to.y - from.y;
        const float distance = std::sqrt(dx * dx + dy * dy);
        // At distance 250 the step is 10, at 60 it is 6, and at 8 the minimum of 1 applies.
        // Without that minimum the steps would shrink forever and the item would never arrive.
        const float step = distance < kFlightSlowDistance ? std::max(1.0f, distance / 10.0f) : kFlightStep;
        // A step that reaches the target counts as arrival. Distance 0 also ends here, since the
        // step is then 1, so the division below never sees zero.
        if (step < distance) {
            item->MoveTo(from.x + dx / distance * step, from.y + dy / distance * step);
            ++k;
            continue;
        }
        // The target may have been emptied on the way and taken by another
        // name: the place is chosen again, as for a drop over it.
        int landing = target < 0 || target > kLastPlace ? kLastPlace : target;
        const std::string& targetName = mGroups[static_cast<std::size_t>(landing)].msName;
        if (!targetName.empty() && targetName != item->GetName()) {
            landing = FindPlace(*item);
            mGroups[static_cast<std::size_t>(landing)].msName = item->GetName();
        }
        const int place = Push(item, landing);
        // The next flight slides into index k, so k is not advanced after a landing.
        mIncoming.erase(mIncoming.begin() + static_cast<std::ptrdiff_t>(k));
        const Lume::LumeVector2 centre = PlaceCentre(place);
        item->MoveTo(centre.x, centre.y);
        item->SetDisabled(false);
        item->SetJustTaken(false);
        item->StopFloatingParticle();
        item->SetFiltering(false);
        arrived = true;
    }
    if (arrived)
        UpdatePositions();
}

void Inventory::Clear()
{
    for (const sFloating& flying : mIncoming)
        flying.mItem->SetContainer({});
    for (sGroup& group : mGroups) {
        for (const std::shared_ptr<Item>& item : group.mItems)
            item->SetContainer({});
        group.mItems.clear();
    }
    mIncoming.clear();
}

// A place of the same name wins even over an earlier free one: with "key", a free place and
// "rope", another rope goes to place 2, not 1. When nothing matches and nothing is free, the last
// place takes the item.
int Inventory::FindPlace(const Item& item) const
{
    const std::string& name = item.GetName();
    for (int place = 0; place < kPlaceCount; ++place)
        if (mGroups[static_cast<std::size_t>(place)].msName == name)
            return place;
    for (int place = 0; place < kPlaceCount; ++place)
        if (mGroups[static_cast<std::size_t>(place)].msName.empty())
            return place;
    return kLastPlace;
}

// Returns the place really used, which callers need for positioning because an out-of-range number
// is redirected to the last place. An item joining a stack is switched off, as the front one
// represents it.
int Inventory::Push(const std::shared_ptr<Item>& item, int place)
{
    if (place < 0 || place > kLastPlace)
        place = kLastPlace;
    sGroup& group = mGroups[static_cast<std::size_t>(place)];
    if (!group.mItems.empty())
        item->mSetActive(false);
    else if (group.msName.empty())
        // The place of a flight was freed while the item was on its way.
        group.msName = item->GetName();
    group.mItems.push_back(item);
    return place;
}

// Taking the last item clears the name and so frees the place for another kind; otherwise the item
// now in front is switched on. Positions are left to the caller.
void Inventory::RemoveFromPlace(int place, int position)
{
    if (place < 0 || place >= kPlaceCount)
        return;
    sGroup& group = mGroups[static_cast<std::size_t>(place)];
    if (position < 0 || static_cast<std::size_t>(position) >= group.mItems.size())
        return;
    group.mItems[static_cast<std::size_t>(position)]->SetContainer({});
    group.mItems.erase(group.mItems.begin() + position);
    if (!group.mItems.empty())
        group.mItems.front()->mSetActive(true);
    else
        group.msName.clear();
}

void Inventory::UpdatePositions()
{
    for (int place = 0; place < kPlaceCount; ++place) {
        const sGroup& group = mGroups[static_cast<std::size_t>(place)];
        if (group.mItems.empty())
            continue;
        const Lume::LumeVector2 centre = PlaceCentre(place);
        group.mItems.front()->MoveTo(centre.x, centre.y);
    }
}

// Searches resting items only. The output arguments are written only when the result is true.
bool Inventory::FindItem(int objectIndex, int& place, int& position) const
{
    for (int p = 0; p < kPlaceCount; ++p) {
        const auto& items = mGroups[static_cast<std::size_t>(p)].mItems;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i]->GetIndex() == objectIndex) {
                place = p;
                position = static_cast<int>(i);
                return true;
            }
        }
    }
    return false;
}

// Gives -1 outside the row or its drop band. With a slot width of 60, an offset of 130 gives place
// 2.
int Inventory::PlaceUnder(const Item& item) const
{
    const Lume::LumeVector2 at = WorldPositionOf(item);
    const float dx = at.x - mPosition.x;
    const float dy = at.y - mPosition.y;
    // Written as a negated range test so that a NaN coordinate also counts as outside.
    if (!(dx >= 0.0f && dx < static_cast<float>(kPlaceCount) * mfSlotWidth && dy >= 0.0f && dy < kDropBandHeight))
        return -1;
    // The clamp covers a quotient rounded up to kPlaceCount just inside the right edge.
    return std::clamp(static_cast<int>(dx / mfSlotWidth), 0, kLastPlace);
}
